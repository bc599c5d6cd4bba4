#include "puzzle/siluet_cont.h"

#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<SiluetCont> kRegistration("SiluetCont", [](FieldTable<SiluetCont>& f) {
  f.Add("SiluetSprite", &SiluetCont::SiluetSprite);
  f.Add("SiluetShadowSprite", &SiluetCont::SiluetShadowSprite);
});

}  // namespace

void SiluetCont::OnFirstFrame() {
  // The shadow takes the image only; its tint and placement stay the template's.
  const SpriteRenderer* silhouette = SiluetSprite.Get();
  SpriteRenderer* shadow = SiluetShadowSprite.Get();
  if (silhouette && shadow) shadow->sprite = silhouette->sprite;
}

}  // namespace rulo
