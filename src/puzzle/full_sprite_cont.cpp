// The picture build: the level's full picture becomes one hidden, extruded slab while the level starts.
#include "puzzle/full_sprite_cont.h"

#include "core/m_observer.h"
#include "platform/base/log.h"
#include "platform/data/scene_data.h"
#include "puzzle/sliced_mesh_build.h"

namespace rulo {
namespace {

const ComponentRegistration<FullSpriteCont> kRegistration("FullSpriteCont", [](FieldTable<FullSpriteCont>& f) {
  f.Add("PictureRenderer", &FullSpriteCont::PictureRenderer);
});

constexpr std::string_view kPictureLayer = "FullSpriteCont";

}  // namespace

void FullSpriteCont::OnCreated() {
  const int layer = GetEngine().LayerFromName(kPictureLayer);
  // A negative index means the name is unknown; the object then keeps its current layer and the
  // build still runs.
  if (layer >= 0)
    Object().SetLayer(layer);
  else
    LogWarning(Object().Name() + ": no layer named \"FullSpriteCont\"; the picture stays on layer " +
               std::to_string(Object().Layer()));
  // The handler starts CompletionReveal, which enables the renderer that Build leaves hidden.
  Subscribe(M_Observer::OnGameComplete, &FullSpriteCont::GameComplete);
}

void FullSpriteCont::OnFirstFrame() { StartRoutine(Build()); }

// Spreads the work over six end-of-frame waits; the steps must keep this order, as each works on
// what the one before left on the picture.
Routine FullSpriteCont::Build() {
  GameObject& picture = Object();
  co_await EndOfFrame();

  const sliced_mesh::BeginPose pose = sliced_mesh::MoveToOrigin(picture);
  beginPosition_ = pose.position;
  beginLocalEulerAngles_ = pose.localEulerAngles;
  sliced_mesh::CutBands(picture, pose);
  co_await EndOfFrame();
  co_await EndOfFrame();

  pieces_ = sliced_mesh::ConvertPieces(picture, kThickness);
  co_await EndOfFrame();

  sliced_mesh::CombinePieces(picture, pieces_);
  co_await EndOfFrame();

  // Needs the pose taken before the cut and the piece handles, so the list is emptied only
  // afterwards.
  sliced_mesh::RestoreAndTurn(picture, pose, pieces_);
  pieces_.clear();
  co_await EndOfFrame();

  auto* renderer = picture.GetComponent<MeshRenderer>();
  // Without a renderer the handle is empty, and the reveal skips showing the picture.
  PictureRenderer = Handle<MeshRenderer>(renderer);
  if (renderer) renderer->SetEnabled(false);
}

}  // namespace rulo
