// A drop-down list: a caption showing the chosen option; a click opens the list above everything else,
// a click on an option chooses it (and raises onValueChanged when it changed), a click elsewhere closes it.
#pragma once

#include <string>
#include <vector>

#include "platform/data/scene_data.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_system.h"

namespace rulo {

class UiLabel;

class UiDropdown : public Component, public UiPointerHandler {
 public:
  bool interactable = true;
  std::vector<std::string> options;
  Handle<UiLabel> captionText;  // shows the chosen option; the list's items take its font and size
  float itemHeight = 64;        // reference pixels
  Color listColor{0.16f, 0.17f, 0.22f, 0.96f};
  Color itemColor{1, 1, 1, 0};
  Color selectedColor{1, 1, 1, 0.18f};
  Color itemTextColor{1, 1, 1, 1};
  UiEvent<int> onValueChanged;

  int Value() const { return value_; }
  // Kept within the options; raises onValueChanged when it changes.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  void AddOptions(const std::vector<std::string>& more);
  void ClearOptions();
  // Writes the chosen option into the caption.
  void RefreshShownValue();

  bool IsOpen() const;
  void Show();
  void Hide();
  // The list's items while open, in option order.
  std::vector<GameObject*> Items() const;

  bool TakesPointer() const override { return interactable; }
  void OnPointerClick(const UiPointerData&) override;

  std::string_view TypeName() const override { return "UiDropdown"; }
  static void Describe(FieldTable<UiDropdown>& fields);

 protected:
  void OnCreated() override;
  void OnHidden() override;

 private:
  int Clamped(int value) const;
  int value_ = 0;
  Handle<GameObject> list_;
  Handle<GameObject> blocker_;
};

}  // namespace rulo
