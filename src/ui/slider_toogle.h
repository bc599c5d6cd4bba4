// The settings switches: a UI slider used as an on/off switch. A tap flips it; a sideways drag
// turns it on when it ends to the right of where it began, off otherwise. Each subclass stores the
// value in its persistent flag and shows what the store then holds.
#pragma once

#include "core/settings.h"
#include "platform/base/engine.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_system.h"

namespace rulo {

class SliderToogle : public Component, public UiPointerHandler {
 public:
  Handle<UiSlider> slider;  // the slider of its own object when unset
  bool isClick = true;
  float dragX = 0;

  bool HandlesDrag() const override { return true; }
  void OnPointerDown(const UiPointerData& data) override;
  void OnBeginDrag(const UiPointerData& data) override;
  void OnEndDrag(const UiPointerData& data) override;
  void OnPointerClick(const UiPointerData& data) override;

  virtual void SliderValueChanged(float) {}

  std::string_view TypeName() const override { return "SliderToogle"; }

 protected:
  void OnCreated() override;
  void SetSliderValue(float value);
  float SliderValue() const;
};

// Shows a stored setting when shown and stores the switch's value in it.
class SliderToogleFlag : public SliderToogle {
 public:
  void SliderValueChanged(float value) override;

 protected:
  void OnShown() override;
  virtual OnOffSetting& Setting() const = 0;
};

class SliderToogleMusic : public SliderToogleFlag {
 public:
  std::string_view TypeName() const override { return "SliderToogleMusic"; }

 protected:
  OnOffSetting& Setting() const override { return Settings::Music; }
};

class SliderToogleSoundFX : public SliderToogleFlag {
 public:
  std::string_view TypeName() const override { return "SliderToogleSoundFX"; }

 protected:
  OnOffSetting& Setting() const override { return Settings::SoundFx; }
};

class SliderToogleVibration : public SliderToogleFlag {
 public:
  std::string_view TypeName() const override { return "SliderToogleVibration"; }

 protected:
  OnOffSetting& Setting() const override { return Settings::Haptic; }
};

}  // namespace rulo
