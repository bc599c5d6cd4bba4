// The sliced-mesh build shared by the rolls and the full picture: a sliceable picture sprite under
// an object is cut into 200 thin bands, each band becomes a slab, and the slabs are merged into one
// mesh on the object, laid into the object's local XZ plane. Each step is one frame of the caller's
// routine; pieces that disappear between steps are skipped.
#pragma once

#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo::sliced_mesh {

// Where the object stood before the build moved it to the origin.
struct BeginPose {
  Vec3 position{0, 0, 0};        // world
  Vec3 localEulerAngles{0, 0, 0};
  Vec2 up{0, 1};                 // world up and right of the object at the origin, on the board plane
  Vec2 right{1, 0};
};

// Cut positions along the object's up: g = -10, -9.9, ... while g < 10, in single precision.
std::vector<float> CutOffsets();
// Half the length of every cut, along the object's right.
inline constexpr float kCutHalfLength = 10;

// Remembers the pose, then puts the object at the world origin with zero local rotation.
BeginPose MoveToOrigin(GameObject& object);
// Cuts the sliceables whose parent is the object, across its up, centred on the remembered position.
void CutBands(GameObject& object, const BeginPose& pose);
// Every shown sliceable below the object, at any depth, turned into a slab of the given thickness.
std::vector<Handle<GameObject>> ConvertPieces(GameObject& object, float thickness);
// Merges the pieces into the object's own mesh and turns its vertices by -90 degrees about X.
void CombinePieces(GameObject& object, const std::vector<Handle<GameObject>>& pieces);
// Puts the object back, turns it +90 degrees about its own X (cancelling the vertex turn) and
// destroys the pieces.
void RestoreAndTurn(GameObject& object, const BeginPose& pose, const std::vector<Handle<GameObject>>& pieces);

// (x, y, z) becomes (x, z, -y).
Vec3 TurnMinus90AboutX(Vec3 v);

}  // namespace rulo::sliced_mesh
