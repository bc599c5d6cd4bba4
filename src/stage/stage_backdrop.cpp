/*
 * Paints a vertical gradient into the first material of the cylinder's renderer when a level
 * becomes ready. The level's colour first passes through the light calculation, then At blends
 * each row from that shade towards white. The texture is created once and repainted in place
 * afterwards.
 */
#include "stage/stage_backdrop.h"

#include <algorithm>
#include <cmath>

#include "core/m_color.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<StageBackdrop> kRegistration("StageBackdrop", [](FieldTable<StageBackdrop>& f) {
  f.Add("CylinderRenderer", &StageBackdrop::CylinderRenderer);
  f.Add("tintToWhite", &StageBackdrop::tintToWhite);
  f.Add("riseHeight", &StageBackdrop::riseHeight);
});

constexpr int kTextureHeight = 128;

}  // namespace

// Up is +z here: a light pointing straight down gives facing 1, one from the side or below gives 0
// and leaves only ambient. A channel of 0.5 with ambient 0.4, light 0.8, intensity 1 and facing 1
// becomes 0.5 * 1.2 = 0.6.
Color AsLitFacingUp(const Engine& engine, Color colour) {
  const Light* light = engine.FindComponent<Light>();
  if (!light) return colour;
  const Vec3 direction = light->Object().TransformDirection({0, 0, -1});
  const float facing = glm::length(direction) > 0 ? std::max(0.0f, -glm::normalize(direction).z) : 0.0f;
  const auto channel = [&](float c, float ambient, float lightColour) {
    return std::clamp(c * (ambient + facing * lightColour * light->intensity), 0.0f, 1.0f);
  };
  return {channel(colour.r, light->ambient.r, light->color.r), channel(colour.g, light->ambient.g, light->color.g),
          channel(colour.b, light->ambient.b, light->color.b), 1};
}

Color StageBackdrop::At(float v, Color floorAsLit) const {
  // The cylinder stands centred on the board, so its middle height is the floor line.
  const float t = std::clamp((v - 0.5f) / std::max(riseHeight, 1e-3f), 0.0f, 1.0f);
  const float eased = t * t * (3 - 2 * t);
  const Color top = Lerp(floorAsLit, Color{1, 1, 1, 1}, tintToWhite);
  Color c = Lerp(floorAsLit, top, eased);
  c.a = 1;
  return c;
}

void StageBackdrop::OnShown() { SubscribeWhileShown(M_Observer::OnGameReady, &StageBackdrop::GameReady); }

void StageBackdrop::GameReady() {
  MeshRenderer* renderer = CylinderRenderer.Get();
  if (!renderer || renderer->materials.empty() || !renderer->materials[0]) return;
  const Color floor = AsLitFacingUp(GetEngine(), M_Color::I()->ColorForLevel(M_Level::LevelNumber(), 0));
  if (!texture_) {
    texture_ = std::make_shared<Texture>();
    texture_->width = 2;
    texture_->height = kTextureHeight;
    texture_->rgba.assign(static_cast<std::size_t>(2 * kTextureHeight * 4), 255);
  }
  for (int y = 0; y < kTextureHeight; ++y) {
    const Color c = At((static_cast<float>(y) + 0.5f) / kTextureHeight, floor);
    for (int x = 0; x < 2; ++x) texture_->SetPixel(x, y, c);
  }
  // The texture object stays the same between levels, so the version is what marks its pixels as
  // changed.
  ++texture_->version;
  renderer->materials[0]->texture = texture_;
}

}  // namespace rulo
