/*
 * Throws a burst of small coloured quads when the object is shown and animates them until they
 * vanish. Showing creates the pieces as child objects and records each one's handle, velocity and
 * age; every update moves, ages and shrinks them and destroys those whose time is up. Hiding, or
 * showing again, removes what is left.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/data/scene_data.h"
#include "platform/render/render_fields.h"

namespace rulo {
namespace {

constexpr float kTwoPi = 6.28318530718f;

const ComponentRegistration<ParticleBurst> kRegistration("ParticleBurst", [](FieldTable<ParticleBurst>& f) {
  f.Add("Count", &ParticleBurst::Count);
  f.Add("Speed", &ParticleBurst::Speed);
  f.Add("Lifetime", &ParticleBurst::Lifetime);
  f.Add("Size", &ParticleBurst::Size);
  f.Add("Gravity", &ParticleBurst::Gravity);
  f.Add("Colors", &ParticleBurst::Colors);
});

}  // namespace

// The materials are made on the first call and then reused, so later edits to Colors do not reach
// them. Pieces take them in turn: with 3 colours, piece 4 gets the second. An empty Colors yields
// one default colour, which keeps the modulo from dividing by zero.
std::shared_ptr<Material> ParticleBurst::MaterialFor(std::size_t index) {
  if (materials_.empty()) {
    const std::vector<Color> colors = Colors.empty() ? std::vector<Color>{Color{}} : Colors;
    for (const Color& c : colors) {
      auto m = std::make_shared<Material>();
      m->name = "particle";
      m->color = c;
      m->lit = false;
      m->doubleSided = true;
      materials_.push_back(m);
    }
  }
  return materials_[index % materials_.size()];
}

void ParticleBurst::OnShown() {
  Clear();
  Random& random = GetEngine().Rand();
  const int count = std::max(Count, 0);
  for (int i = 0; i < count; ++i) {
    GameObject* piece = GetEngine().CreateObject("Particle", &Object());
    piece->SetLocalScale({Size, Size, Size});
    // Each piece draws from the engine's generator in a fixed order: spin, angle, speed, depth
    // speed. Adding or moving a draw changes every later result for the same seed.
    piece->SetLocalEulerAngles({0, 0, random.Range(0.0f, 360.0f)});
    piece->AddComponent<MeshFilter>()->mesh = data::PrimitiveMesh("quad");
    piece->AddComponent<MeshRenderer>()->materials.push_back(MaterialFor(static_cast<std::size_t>(i)));
    // Outwards in the board plane and up towards the viewer, at a spread of speeds.
    const float angle = random.Range(0.0f, kTwoPi);
    // A Speed of 4 gives 2 to 4 in the plane and 0 to 2 along z.
    const float speed = Speed * random.Range(0.5f, 1.0f);
    const Vec3 velocity{std::cos(angle) * speed, std::sin(angle) * speed, random.Range(0.0f, Speed * 0.5f)};
    pieces_.push_back({Handle<GameObject>(piece), velocity, 0});
  }
}

void ParticleBurst::OnUpdate() {
  const float dt = GetEngine().Time().deltaTime;
  for (Piece& p : pieces_) {
    GameObject* object = p.object.Get();
    if (!object) continue;
    p.age += dt;
    // Velocity changes before position, so gravity already acts on the first step.
    p.velocity += Gravity * dt;
    object->SetLocalPosition(object->LocalPosition() + p.velocity * dt);
    // The share of life left, which also scales the piece: age 0.5 of 2 s leaves 0.75. A Lifetime
    // of 0 or less ends the piece at its first update and avoids the division.
    const float left = Lifetime > 0 ? std::clamp(1 - p.age / Lifetime, 0.0f, 1.0f) : 0;
    object->SetLocalScale(Vec3(Size * left));
    if (left <= 0) GetEngine().Destroy(object);
  }
  // Erasing waits until the loop is over because it would invalidate the loop's iterators. It also
  // drops pieces that something else destroyed.
  std::erase_if(pieces_, [](const Piece& p) { return !p.object || p.object->Destroying(); });
}

void ParticleBurst::OnHidden() { Clear(); }

void ParticleBurst::Clear() {
  for (Piece& p : pieces_)
    if (GameObject* object = p.object.Get()) GetEngine().Destroy(object);
  pieces_.clear();
}

}  // namespace rulo
