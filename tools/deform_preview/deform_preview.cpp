// Draws a side view (strip length across, height up) of a roll's strip rolled 0%, 50% and 100%,
// and half rolled over a raised drape, as a PNG, to look at the deformation without the game.
//
//   deform_preview [OUTPUT.png]    (default: deform_preview.png)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/geometry/deform.h"
#include "platform/base/engine.h"

namespace {

using rulo::Vec3;

constexpr float kLength = 10;
constexpr float kWidth = 2;
constexpr float kThickness = 0.1f;
constexpr int kBands = 200;
constexpr int kImageWidth = 1200;
constexpr int kPanelHeight = 230;
constexpr float kPixelsPerUnit = 105;
constexpr float kBoardLine = 30;  // pixels above the panel's bottom

struct Rgb {
  std::uint8_t r, g, b;
};

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height * 3, 255) {}

  void Line(float x0, float y0, float x1, float y1, Rgb c) {
    const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Put(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }
  bool Write(const std::string& path) const {
    return stbi_write_png(path.c_str(), width_, height_, 3, pixels_.data(), width_ * 3) != 0;
  }

 private:
  void Put(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

struct Panel {
  const char* label;
  float rolled;  // fraction of the strip rolled up
  bool draped;
  float zoom = 1;  // magnified about the reference node
};

// Side view of one shape: mesh Z to the right, mesh Y (up off the board) upwards.
void DrawPanel(Canvas& canvas, int index, const rulo::Mesh& shape, const rulo::Mesh& source, float reference,
               float zoom) {
  const float top = static_cast<float>(index * kPanelHeight);
  const float board = top + kPanelHeight - kBoardLine;
  const float scale = kPixelsPerUnit * zoom;
  const float centre = zoom == 1 ? 0 : reference;
  auto px = [=](float z) { return kImageWidth / 2.0f + (z - centre) * scale; };
  auto py = [=](float y) { return board - (y + kThickness) * scale; };  // the board at the back face
  canvas.Line(0, board + 1, kImageWidth, board + 1, {150, 150, 150});
  canvas.Line(px(reference), board + 4, px(reference), board + 14, {220, 30, 30});
  for (const auto& triangles : shape.subMeshes) {
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const bool picture = source.normals[triangles[t]].y > 0;  // the back face looks down
      const Rgb colour = picture ? Rgb{30, 80, 200} : Rgb{230, 130, 20};
      for (int e = 0; e < 3; ++e) {
        const Vec3 a = shape.vertices[triangles[t + e]];
        const Vec3 b = shape.vertices[triangles[t + (e + 1) % 3]];
        canvas.Line(px(a.z), py(a.y), px(b.z), py(b.y), colour);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string output = argc > 1 ? argv[1] : "deform_preview.png";
  const Panel panels[] = {
      {"0% rolled", 0, false},
      {"50% rolled", 0.5f, false},
      {"100% rolled", 1, false},
      {"50% rolled over a raised drape", 0.5f, true},
      {"100% rolled, magnified 3 times", 1, false, 3},
  };
  const int count = static_cast<int>(std::size(panels));
  Canvas canvas(kImageWidth, kPanelHeight * (count + 1));

  rulo::Engine engine;
  rulo::GameObject* roll = engine.CreateObject("Rulo");
  auto* filter = roll->AddComponent<rulo::MeshFilter>();
  const auto source = rulo::MakeStripMesh(kWidth, kLength, kThickness, kBands);
  filter->mesh = source;
  auto* bend = roll->AddComponent<rulo::BendModifier>();
  auto* curve = roll->AddComponent<rulo::CurveDeformModifier>();
  auto* host = roll->AddComponent<rulo::DeformHost>();

  for (int i = 0; i < count; ++i) {
    const Panel& panel = panels[i];
    // The reference node runs from BoundMax (flat) to BoundMin (rolled).
    const float reference = kLength / 2 - panel.rolled * kLength;
    bend->SetOffset({-reference, -0.18f, 0});
    rulo::Curve drape;
    if (panel.draped) drape = rulo::Curve({{0, 0, 0, 0}, {0.35f, 0, 0, 0}, {0.45f, 0.3f, 0, 0}, {1, 0.3f, 0, 0}});
    curve->SetCurve(drape);
    engine.Step(1.0f / 60);
    engine.Step(1.0f / 60);
    // The magnified panel is twice as tall.
    DrawPanel(canvas, i == count - 1 ? i + 1 : i, *host->WorkingMesh(), *source, reference, panel.zoom);
    std::printf("panel %d: %s, reference node at z = %.2f\n", i + 1, panel.label, reference);
  }
  if (!canvas.Write(output)) {
    std::fprintf(stderr, "deform_preview: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("wrote %s\n", output.c_str());
  return 0;
}
