// The open board as the window draws it, against the level's own picture: board or card showing inside the
// picture's area (gaps), how far the picture's edges jump where two open strips meet (offsets), and isolated
// light pixels on the rolls (specks). Measured on a frame rendered at the play camera, bottom row first.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "app/shared/screenshot.h"
#include "platform/geometry/physics.h"
#include "platform/render/render.h"

namespace rulo::testing {

using app::Image;

struct BoardLook {
  int gaps = 0;            // pixels inside the picture showing the board or the card instead of the picture
  double offset = 0;       // the largest shift, in pixels, between the picture's edges on two sides of a seam
  int offsetPairs = 0;     // seams with enough detail on both sides to measure
  int specks = 0;          // isolated pixels much lighter than all eight neighbours, on the rolls
};

namespace board_look {

// The plane the first open layer's picture face lies on.
constexpr float kFacePlane = 0.1f;
// Board points this close to the picture's outline are not inside it: the outline itself moves with the stacks.
constexpr float kOutlineMargin = 0.06f;
// A pixel is a gap only where no picture colour within this reach (units) matches it.
constexpr float kPictureReach = 0.1f;
// Colours within this distance per channel count as the same.
constexpr float kSameColour = 0.07f;
// The grid of strips seen from above, and the bands beside a seam that the offset compares.
constexpr float kGrid = 0.02f;
constexpr float kBandNear = 0.03f, kBandFar = 0.3f;
constexpr int kSearch = 12;  // pixels of shift searched either way
// Card and hatch of the strips' covered parts (tools/make_level), the board's own colour is read off the frame.
constexpr Color kPaper{0.93f, 0.9f, 0.84f, 1}, kHatch{0.84f, 0.8f, 0.72f, 1};

inline bool Same(Color a, Color b, float tolerance = kSameColour) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

inline float Luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

inline Color PictureColour(const Texture& picture, float x, float y) {
  const int px = std::clamp(static_cast<int>((x + picture.width / 200.0f) * 100), 0, picture.width - 1);
  const int py = std::clamp(static_cast<int>((y + picture.height / 200.0f) * 100), 0, picture.height - 1);
  return picture.Pixel(px, py);
}

// Where the ray through a pixel's centre meets the face plane.
inline bool BoardPoint(const Camera& camera, int x, int y, Vec2& point) {
  const Ray ray = camera.ScreenPointToRay({x + 0.5f, y + 0.5f});
  if (ray.direction.z > -1e-4f) return false;
  const float t = (kFacePlane - ray.origin.z) / ray.direction.z;
  point = {ray.origin.x + ray.direction.x * t, ray.origin.y + ray.direction.y * t};
  return true;
}

// The strip on top at each grid point of the picture, seen from straight above (-1: none).
struct StripGrid {
  int columns = 0, rows = 0;
  float left = 0, bottom = 0;
  std::vector<int> strip;
  int At(Vec2 p) const {
    const int c = static_cast<int>(std::floor((p.x - left) / kGrid)), r = static_cast<int>(std::floor((p.y - bottom) / kGrid));
    return c < 0 || r < 0 || c >= columns || r >= rows ? -1 : strip[static_cast<std::size_t>(r * columns + c)];
  }
};

inline StripGrid StripsFromAbove(Physics& physics, float width, float height, const std::vector<const GameObject*>& rolls) {
  constexpr std::uint32_t kRollMask = 1u << 8;  // layer "Rulo"
  StripGrid grid;
  grid.columns = static_cast<int>(width / kGrid), grid.rows = static_cast<int>(height / kGrid);
  grid.left = -width / 2, grid.bottom = -height / 2;
  grid.strip.assign(static_cast<std::size_t>(grid.columns * grid.rows), -1);
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c) {
      RaycastHit hit;
      const Vec3 origin{grid.left + (c + 0.5f) * kGrid, grid.bottom + (r + 0.5f) * kGrid, 10};
      if (!physics.Raycast(Ray{origin, {0, 0, -1}}, hit, 50, kRollMask)) continue;
      const auto found = std::find(rolls.begin(), rolls.end(), hit.object);
      if (found != rolls.end()) grid.strip[static_cast<std::size_t>(r * grid.columns + c)] = static_cast<int>(found - rolls.begin());
    }
  return grid;
}

// The nearest other strip within the band beside a seam, or -1.
inline int NeighbourAcrossSeam(const StripGrid& grid, Vec2 p, int own) {
  static const std::array<Vec2, 8> kDirections = {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1},
                                                  Vec2{0.7071f, 0.7071f}, Vec2{-0.7071f, 0.7071f},
                                                  Vec2{0.7071f, -0.7071f}, Vec2{-0.7071f, -0.7071f}};
  for (float d = kGrid; d <= kBandFar; d += kGrid)
    for (const Vec2& direction : kDirections) {
      const int other = grid.At(p + direction * d);
      if (other >= 0 && other != own) return d < kBandNear ? -1 : other;
    }
  return -1;
}

// The board's colour: the most common colour of the frame just outside the picture's outline.
inline Color BoardColour(const Image& frame, const Camera& camera, float width, float height) {
  std::map<std::array<int, 3>, int> counts;
  for (int y = 0; y < frame.height; y += 2)
    for (int x = 0; x < frame.width; x += 2) {
      Vec2 p;
      if (!BoardPoint(camera, x, y, p)) continue;
      const float outside = std::max(std::fabs(p.x) - width / 2, std::fabs(p.y) - height / 2);
      if (outside < 0.1f || outside > 0.2f) continue;
      const Color c = frame.Pixel(x, y);
      ++counts[{static_cast<int>(c.r * 32), static_cast<int>(c.g * 32), static_cast<int>(c.b * 32)}];
    }
  if (counts.empty()) return {0, 0, 0, 1};
  const auto most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return {(most->first[0] + 0.5f) / 32, (most->first[1] + 0.5f) / 32, (most->first[2] + 0.5f) / 32, 1};
}

// Every picture pixel within reach: an edge drawn a pixel wide (a mix of the colours it parts) is the picture's too.
inline bool PictureHasNear(const Texture& picture, Vec2 p, Color c) {
  constexpr int kReach = static_cast<int>(kPictureReach * 100 + 0.5f);
  for (int dy = -kReach; dy <= kReach; ++dy)
    for (int dx = -kReach; dx <= kReach; ++dx)
      if (Same(PictureColour(picture, p.x + dx * 0.01f, p.y + dy * 0.01f), c, 2 * kSameColour)) return true;
  return false;
}

// The picture's own mixes within reach: any point between four neighbouring picture pixels, as a texture sampled
// between its pixels shows it (a strip's picture may lie a fraction of a pixel off the full one).
inline bool PictureMixHasNear(const Texture& picture, Vec2 p, Color c) {
  constexpr int kReach = static_cast<int>(kPictureReach * 100 + 0.5f), kSteps = 8;
  constexpr float kMixMatch = 0.03f;
  const int cx = static_cast<int>((p.x + picture.width / 200.0f) * 100), cy = static_cast<int>((p.y + picture.height / 200.0f) * 100);
  const auto at = [&](int x, int y) { return picture.Pixel(std::clamp(x, 0, picture.width - 1), std::clamp(y, 0, picture.height - 1)); };
  for (int y = cy - kReach; y < cy + kReach; ++y)
    for (int x = cx - kReach; x < cx + kReach; ++x) {
      const Color a = at(x, y), b = at(x + 1, y), d = at(x, y + 1), e = at(x + 1, y + 1);
      for (int v = 0; v <= kSteps; ++v)
        for (int u = 0; u <= kSteps; ++u) {
          const float s = static_cast<float>(u) / kSteps, t = static_cast<float>(v) / kSteps;
          const auto mix = [&](float pa, float pb, float pd, float pe) {
            return (pa * (1 - s) + pb * s) * (1 - t) + (pd * (1 - s) + pe * s) * t;
          };
          if (Same({mix(a.r, b.r, d.r, e.r), mix(a.g, b.g, d.g, e.g), mix(a.b, b.b, d.b, e.b), 1}, c, kMixMatch)) return true;
        }
    }
  return false;
}

// A pixel on an edge between two picture colours takes a mix of them: not a gap, whatever the mix looks like.
inline bool MixOfNeighbours(const Image& frame, int x, int y, Color c) {
  static const int kOpposite[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  for (const auto& d : kOpposite) {
    const Color a = frame.Pixel(x + d[0], y + d[1]), b = frame.Pixel(x - d[0], y - d[1]);
    if (Same(a, c) || Same(b, c)) continue;
    const Vec3 va{a.r, a.g, a.b}, vb{b.r, b.g, b.b}, vc{c.r, c.g, c.b};
    const Vec3 ab = vb - va;
    const float along = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(vc - va, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
    if (glm::length(va + ab * along - vc) < 0.05f) return true;
  }
  return false;
}

// Pixels of one side of a seam: the frame's colour and the picture's at the pixel's board point.
struct Band {
  std::vector<std::array<int, 2>> pixels;
};

// Mean difference (0 to 255 per channel) of the frame against the picture as it would lie shifted by (dx, dy) pixels.
inline double BandScore(const Band& band, const Image& frame, const std::vector<Color>& expected, int dx, int dy) {
  double sum = 0;
  int n = 0;
  for (const auto& [x, y] : band.pixels) {
    const int ex = x - dx, ey = y - dy;
    if (ex < 0 || ey < 0 || ex >= frame.width || ey >= frame.height) continue;
    const Color want = expected[static_cast<std::size_t>(ey * frame.width + ex)];
    if (want.a <= 0) continue;
    const Color seen = frame.Pixel(x, y);
    sum += std::fabs(seen.r - want.r) + std::fabs(seen.g - want.g) + std::fabs(seen.b - want.b);
    ++n;
  }
  return n ? 255 * sum / (3 * n) : std::numeric_limits<double>::infinity();
}

// The shifts that fit a band about as well as its best one; none when the band has too little detail to tell.
inline std::vector<std::array<int, 2>> FittingShifts(const Band& band, const Image& frame, const std::vector<Color>& expected) {
  std::vector<double> scores;
  double best = std::numeric_limits<double>::infinity(), worst = 0;
  for (int dy = -kSearch; dy <= kSearch; ++dy)
    for (int dx = -kSearch; dx <= kSearch; ++dx) {
      scores.push_back(BandScore(band, frame, expected, dx, dy));
      best = std::min(best, scores.back());
      if (std::isfinite(scores.back())) worst = std::max(worst, scores.back());
    }
  std::vector<std::array<int, 2>> fitting;
  // Featureless: any shift fits.
  if (!(worst - best > 6)) return fitting;
  const double limit = best + std::max(0.5, 0.1 * (worst - best));
  std::size_t i = 0;
  for (int dy = -kSearch; dy <= kSearch; ++dy)
    for (int dx = -kSearch; dx <= kSearch; ++dx, ++i)
      if (scores[i] <= limit) fitting.push_back({dx, dy});
  return fitting;
}

// Isolated light pixels: lighter by 0.25 than every one of the eight around them, where rolls are drawn.
inline int Specks(const Image& frame, const std::vector<bool>& onRolls) {
  int specks = 0;
  for (int y = 1; y + 1 < frame.height; ++y)
    for (int x = 1; x + 1 < frame.width; ++x) {
      if (!onRolls[static_cast<std::size_t>(y * frame.width + x)]) continue;
      const float own = Luminance(frame.Pixel(x, y));
      bool isolated = true;
      for (int dy = -1; dy <= 1 && isolated; ++dy)
        for (int dx = -1; dx <= 1 && isolated; ++dx)
          if ((dx || dy) && own - Luminance(frame.Pixel(x + dx, y + dy)) < 0.25f) isolated = false;
      specks += isolated;
    }
  return specks;
}

}  // namespace board_look

// The open board in `frame` (rendered through `camera` at the engine's screen size) against `picture` (centred on
// the origin, 100 pixels a unit). `rolls` in opening order.
inline BoardLook LookAtOpenBoard(const Image& frame, const Camera& camera, Physics& physics, const Texture& picture,
                                 const std::vector<const GameObject*>& rolls, Image* marked = nullptr) {
  using namespace board_look;
  BoardLook look;
  const float width = picture.width / 100.0f, height = picture.height / 100.0f;
  const StripGrid grid = StripsFromAbove(physics, width, height, rolls);
  const Color board = BoardColour(frame, camera, width, height);
  std::vector<Color> expected(static_cast<std::size_t>(frame.width * frame.height), Color{0, 0, 0, 0});
  std::vector<bool> onRolls(expected.size(), false);
  std::map<std::pair<int, int>, Band> bands;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      Vec2 p;
      if (!BoardPoint(camera, x, y, p)) continue;
      if (std::fabs(p.x) > width / 2 || std::fabs(p.y) > height / 2) continue;
      const std::size_t i = static_cast<std::size_t>(y * frame.width + x);
      expected[i] = PictureColour(picture, p.x, p.y);
      onRolls[i] = true;
      if (std::fabs(p.x) > width / 2 - kOutlineMargin || std::fabs(p.y) > height / 2 - kOutlineMargin) continue;
      const Color seen = frame.Pixel(x, y);
      if ((Same(seen, board) || Same(seen, kPaper) || Same(seen, kHatch)) && !PictureHasNear(picture, p, seen) &&
          !MixOfNeighbours(frame, x, y, seen) && !PictureMixHasNear(picture, p, seen)) {
        ++look.gaps;
        if (marked) std::copy_n(std::array<std::uint8_t, 4>{255, 0, 255, 255}.begin(), 4, &marked->rgba[i * 4]);
      }
      const int own = grid.At(p);
      if (own < 0 || (x + y) % 2) continue;
      const int other = NeighbourAcrossSeam(grid, p, own);
      if (other >= 0) bands[{own, other}].pixels.push_back({x, y});
    }
  std::map<std::pair<int, int>, std::vector<std::array<int, 2>>> fits;
  for (const auto& [pair, band] : bands)
    if (band.pixels.size() >= 200) fits[pair] = FittingShifts(band, frame, expected);
  for (const auto& [pair, mine] : fits) {
    if (pair.first > pair.second) continue;
    const auto theirs = fits.find({pair.second, pair.first});
    if (theirs == fits.end() || mine.empty() || theirs->second.empty()) continue;
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& a : mine)
      for (const auto& b : theirs->second) nearest = std::min(nearest, std::hypot(a[0] - b[0], a[1] - b[1]));
    look.offset = std::max(look.offset, nearest);
    ++look.offsetPairs;
  }
  look.specks = Specks(frame, onRolls);
  return look;
}

}  // namespace rulo::testing
