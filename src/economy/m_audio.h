// Sound effects on one audio player: the add-part sounds, which climb in pitch over a quick run,
// and the confetti; plus the stored sound and music settings.
#pragma once

#include <memory>
#include <vector>

#include "platform/media/audio.h"
#include "platform/base/engine.h"

namespace rulo {

class M_Audio : public Component {
 public:
  Handle<AudioSource> SoundSource;
  std::vector<std::shared_ptr<AudioClip>> AddPartPancakeAC;  // its length also sets the pitch steps
  float AddPartPancakeVolume = 0.5f;
  std::vector<std::shared_ptr<AudioClip>> AddPartFruitAC;
  float AddPartFruitVolume = 0.5f;
  std::vector<std::shared_ptr<AudioClip>> ConfettiAC;
  float ConfettiVolume = 0.5f;
  float ConfettiPitch = 1;

  static inline Handle<M_Audio> II;
  // The scene must hold "M_Audio": a setup error otherwise.
  static M_Audio* I();

  // On when the stored value is 1.
  bool IsSoundFxActive() const;
  void IsSoundFxActive(bool on);
  bool IsMusicActive() const;
  void IsMusicActive(bool on);

  void AddPartPlay(bool isFruit);
  void ConfettiPlay();

  std::string_view TypeName() const override { return "M_Audio"; }

 protected:
  void OnCreated() override;

 private:
  Routine PlayConfetti();
  const std::shared_ptr<AudioClip>& PickClip(const std::vector<std::shared_ptr<AudioClip>>& clips);

  float addPartPitchResetTime = 1;
  float timeCountAddPart = 0;
  int indexAddPart = 0;
};

}  // namespace rulo
