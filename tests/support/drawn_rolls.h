// What the player sees of the rolls: every roll's drawn mesh (the mesh its renderer shows, placed by its
// object's world matrix) projected through the main camera at the screen's size and rasterised with a depth
// test into an id map, one sample per cell of `cell` pixels. It uses neither colliders nor the game's pick,
// so it can judge them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/base/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"

namespace rulo::testing {

class DrawnRolls {
 public:
  static constexpr int kNone = -1;

  // rolls[i] is drawn as id i; a missing or hidden roll draws nothing.
  DrawnRolls(Engine& engine, const std::vector<const GameObject*>& rolls, int cell) : cell_(cell) {
    const ScreenState& screen = engine.Screen();
    const Camera* camera = Camera::Main();
    Draw(rolls, camera ? camera->ProjectionMatrix() * camera->ViewMatrix() : Mat4(0), std::max(1, screen.width / cell),
         std::max(1, screen.height / cell), {static_cast<float>(screen.width), static_cast<float>(screen.height)});
  }
  // The board seen from straight above, `cellSize` board units a cell, over the square of `halfSize` around the
  // origin: the roll on top at each point. With `only`, that roll alone.
  static DrawnRolls FromAbove(const std::vector<const GameObject*>& rolls, float cellSize, float halfSize, int only = kNone) {
    DrawnRolls drawn;
    const int cells = static_cast<int>(2 * halfSize / cellSize);
    const Mat4 view = glm::lookAt(Vec3(0, 0, 50), Vec3(0, 0, 0), Vec3(0, 1, 0));
    const Mat4 projection = glm::ortho(-halfSize, halfSize, -halfSize, halfSize, 1.0f, 100.0f);
    std::vector<const GameObject*> drawnRolls = rolls;
    if (only != kNone)
      for (std::size_t i = 0; i < drawnRolls.size(); ++i)
        if (static_cast<int>(i) != only) drawnRolls[i] = nullptr;
    drawn.Draw(drawnRolls, projection * view, cells, cells, {static_cast<float>(cells), static_cast<float>(cells)});
    return drawn;
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Cell() const { return cell_; }
  int IdAt(int x, int y) const { return ids_[static_cast<std::size_t>(y * width_ + x)]; }
  // The screen point at the centre of a cell.
  Vec2 ScreenPoint(int x, int y) const { return {(x + 0.5f) * cell_, (y + 0.5f) * cell_}; }

  // Where a finger would tap roll `id` as the player sees it: the middle of its visible area, the cell farthest
  // (in cells, counting diagonal steps as one) from anything else (another roll, the board, the UI that would
  // take the finger, the screen's edge). None when the roll shows nowhere a finger reaches.
  struct Target {
    Vec2 point{0, 0};
    int margin = 0;  // cells from the cell to the nearest cell that is not this roll's
  };
  std::optional<Target> VisibleMiddle(int id, UiSystem& ui) const {
    // Chamfer distance to the nearest cell that is not the roll's, in two passes.
    std::vector<int> distance(ids_.size(), 0);
    const auto at = [&](int x, int y) -> int& { return distance[static_cast<std::size_t>(y * width_ + x)]; };
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width_ && y < height_; };
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (IdAt(x, y) == id && !ui.Raycast(ScreenPoint(x, y))) at(x, y) = std::numeric_limits<int>::max() / 2;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        if (at(x, y) == 0) continue;
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {-1, -1}, {1, -1}})
          at(x, y) = std::min(at(x, y), inside(x + dx, y + dy) ? at(x + dx, y + dy) + 1 : 1);
      }
    std::optional<Target> best;
    for (int y = height_ - 1; y >= 0; --y)
      for (int x = width_ - 1; x >= 0; --x) {
        if (at(x, y) == 0) continue;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {-1, 1}})
          at(x, y) = std::min(at(x, y), inside(x + dx, y + dy) ? at(x + dx, y + dy) + 1 : 1);
        if (!best || at(x, y) > best->margin) best = Target{ScreenPoint(x, y), at(x, y)};
      }
    return best;
  }

 private:
  DrawnRolls() = default;

  // Every roll through viewProjection onto a grid of width x height cells that spans `extent` pixels.
  void Draw(const std::vector<const GameObject*>& rolls, const Mat4& viewProjection, int width, int height, Vec2 extent) {
    width_ = width;
    height_ = height;
    if (cell_ == 0) cell_ = 1;
    ids_.assign(static_cast<std::size_t>(width_ * height_), kNone);
    depth_.assign(ids_.size(), std::numeric_limits<float>::infinity());
    if (viewProjection == Mat4(0)) return;
    for (std::size_t i = 0; i < rolls.size(); ++i)
      if (rolls[i] && rolls[i]->ActiveInHierarchy()) DrawRoll(*rolls[i], viewProjection, static_cast<int>(i), extent);
  }

  void DrawRoll(const GameObject& roll, const Mat4& viewProjection, int id, Vec2 extent) {
    const auto* filter = roll.GetComponent<MeshFilter>();
    const auto* renderer = roll.GetComponent<MeshRenderer>();
    if (!filter || !filter->mesh || (renderer && !renderer->Enabled())) return;
    const Mesh& mesh = *filter->mesh;
    const Mat4 mvp = viewProjection * roll.LocalToWorld();
    std::vector<Vec3> projected(mesh.vertices.size());
    std::vector<bool> inFront(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
      const Vec4 clip = mvp * Vec4(mesh.vertices[v], 1);
      inFront[v] = clip.w > 0;
      const Vec3 ndc = clip.w != 0 ? Vec3(clip) / clip.w : Vec3(0);
      // In cells: the cell (x, y) covers [x, x + 1) and is sampled at its centre.
      projected[v] = {(ndc.x + 1) * 0.5f * extent.x / cell_, (ndc.y + 1) * 0.5f * extent.y / cell_, ndc.z};
    }
    for (const std::vector<std::uint32_t>& sub : mesh.subMeshes)
      for (std::size_t t = 0; t + 2 < sub.size(); t += 3) {
        const std::uint32_t a = sub[t], b = sub[t + 1], c = sub[t + 2];
        if (a >= projected.size() || b >= projected.size() || c >= projected.size()) continue;
        if (!inFront[a] || !inFront[b] || !inFront[c]) continue;
        Triangle(projected[a], projected[b], projected[c], id);
      }
  }

  void Triangle(Vec3 a, Vec3 b, Vec3 c, int id) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) > 0)) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) - 0.5f)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) - 0.5f)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) - 0.5f)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        // Barycentric weights, either winding: the nearest surface of a closed strip faces the camera anyway.
        const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const float z = wa * a.z + wb * b.z + wc * c.z;
        const std::size_t k = static_cast<std::size_t>(y * width_ + x);
        if (z < -1 || z >= depth_[k]) continue;
        depth_[k] = z;
        ids_[k] = id;
      }
  }

  int cell_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<int> ids_;
  std::vector<float> depth_;
};

}  // namespace rulo::testing
