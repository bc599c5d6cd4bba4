#include "maker/seams.h"

#include <algorithm>
#include <cmath>

namespace rulo::maker {
namespace {

constexpr float kStep = 0.02f;       // board units between samples
// A strip one slab up (0.11) seen at the play framing's slant moves about this far up the board.
constexpr float kShift = 0.04f;

rulo::Color PictureAt(const Image& fitted, const Picture& picture, float x, float y) {
  const int px = std::clamp(static_cast<int>((x + picture.width / 2) * kPixelsPerUnit), 0, fitted.width - 1);
  const int py = std::clamp(static_cast<int>((y + picture.height / 2) * kPixelsPerUnit), 0, fitted.height - 1);
  return fitted.Pixel(px, py);
}

float Step(rulo::Color a, rulo::Color b) { return (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b)) / 3; }

}  // namespace

double SeamDetail(const Layout& layout, const Image& fitted, const Picture& picture) {
  double sum = 0;
  int seams = 0;
  for (float y = -picture.height / 2 + kStep / 2; y < picture.height / 2 - kStep; y += kStep)
    for (float x = -picture.width / 2 + kStep / 2; x < picture.width / 2 - kStep; x += kStep) {
      const int here = TopStripAt(layout, x, y);
      for (const auto& [dx, dy] : {std::pair{kStep, 0.0f}, std::pair{0.0f, kStep}}) {
        if (TopStripAt(layout, x + dx, y + dy) == here) continue;
        // The picture either side of the seam against itself one step's shift away.
        sum += Step(PictureAt(fitted, picture, x, y), PictureAt(fitted, picture, x, y + kShift)) +
               Step(PictureAt(fitted, picture, x + dx, y + dy), PictureAt(fitted, picture, x + dx, y + dy + kShift));
        seams += 2;
      }
    }
  // Per unit of seam length: a layout is not worse for having more seams across plain colour.
  return seams ? sum * kStep / 2 : 0;
}

const Layout& QuietestSeams(const std::vector<Layout>& layouts, const Image& fitted, const Picture& picture) {
  std::size_t best = 0;
  double lowest = SeamDetail(layouts.front(), fitted, picture);
  for (std::size_t i = 1; i < layouts.size(); ++i) {
    const double detail = SeamDetail(layouts[i], fitted, picture);
    if (detail < lowest) lowest = detail, best = i;
  }
  return layouts[best];
}

}  // namespace rulo::maker
