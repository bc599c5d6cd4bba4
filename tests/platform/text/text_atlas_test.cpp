#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/text/text_engine.h"

namespace rulo {
namespace {

const std::string kFonts = std::string(RULO_SOURCE_DIR) + "/content/fonts/";

std::uint8_t At(const GlyphAtlas& atlas, int x, int y) {
  return atlas.pixels[static_cast<std::size_t>(y) * atlas.width + x];
}

TEST(GlyphAtlas, GrowingKeepsEveryPlacedGlyphsTexelsWhereTheyWere) {
  GlyphPacker packer(32, 16);
  struct Placed {
    AtlasGlyph where;
    std::uint8_t fill;
  };
  std::vector<Placed> placed;
  std::uint64_t version = packer.Atlas().version;
  // Different sizes, one of them wider than the first atlas, so it grows both ways.
  for (int i = 0; i < 40; ++i) {
    const int w = 5 + (i * 7) % 13 + (i == 20 ? 40 : 0), h = 4 + (i * 5) % 11;
    const auto fill = static_cast<std::uint8_t>(10 + i * 6);
    placed.push_back({packer.Place(std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, fill), w, h), fill});
    EXPECT_GT(packer.Atlas().version, version);
    version = packer.Atlas().version;
  }
  const GlyphAtlas& atlas = packer.Atlas();
  EXPECT_GE(atlas.width, 64);
  EXPECT_GT(atlas.height, 16);
  for (const Placed& p : placed) {
    ASSERT_GT(p.where.width, 0);
    for (int y = 0; y < p.where.height; ++y)
      for (int x = 0; x < p.where.width; ++x)
        ASSERT_EQ(At(atlas, p.where.x + x, p.where.y + y), p.fill) << "glyph filled with " << int(p.fill);
  }
}

// Through layout: after the atlas grows, a label laid out before points at the same texels, which still
// hold its glyphs; laid out again its uv names those texels in the larger atlas.
TEST(GlyphAtlas, LabelsLaidOutBeforeGrowthStillFindTheirGlyphs) {
  TextEngine engine(LoadFont(kFonts + "Comfortaa-Bold.ttf"), LoadFont(kFonts + "DejaVuSans.ttf"));
  TextStyle style;
  const TextMesh before = engine.Layout(style, "Ab", {300, 100});
  const GlyphAtlas old = engine.Atlas();
  std::string many;
  for (char32_t cp = 0x410; cp < 0x450; ++cp) {  // Cyrillic, as UTF-8
    many += static_cast<char>(0xC0 | (cp >> 6));
    many += static_cast<char>(0x80 | (cp & 0x3F));
  }
  engine.Layout(style, many + " ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", {2000, 900});
  const GlyphAtlas& grown = engine.Atlas();
  ASSERT_GT(grown.width * grown.height, old.width * old.height);

  const TextMesh after = engine.Layout(style, "Ab", {300, 100});
  ASSERT_EQ(after.quads.size(), before.quads.size());
  for (std::size_t i = 0; i < before.quads.size(); ++i) {
    const int x0 = static_cast<int>(std::lround(before.quads[i].uvMin.x * old.width));
    const int y0 = static_cast<int>(std::lround(before.quads[i].uvMin.y * old.height));
    const int x1 = static_cast<int>(std::lround(before.quads[i].uvMax.x * old.width));
    const int y1 = static_cast<int>(std::lround(before.quads[i].uvMax.y * old.height));
    EXPECT_EQ(std::lround(after.quads[i].uvMin.x * grown.width), x0);
    EXPECT_EQ(std::lround(after.quads[i].uvMin.y * grown.height), y0);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ASSERT_EQ(At(grown, x, y), At(old, x, y)) << "texel " << x << "," << y;
  }
}

// A filled square: the field is 128 on its edge, rises inside, falls outside, and saturates a spread away.
TEST(DistanceField, IsInsideAboveTheEdgeAboveOutside) {
  constexpr int kSide = 20, kSpread = 6;
  std::vector<std::uint8_t> square(kSide * kSide, 255);
  const auto field = DistanceField(square.data(), kSide, kSide, kSide, kSpread);
  const int w = kSide + 2 * kSpread;
  ASSERT_EQ(field.size(), static_cast<std::size_t>(w * w));
  const int mid = w / 2;
  const auto row = [&](int x) { return field[static_cast<std::size_t>(mid) * w + x]; };
  EXPECT_LT(row(0), 20);  // half a texel short of the spread
  EXPECT_GT(row(mid), 200);
  for (int x = 1; x <= mid; ++x) EXPECT_GE(row(x), row(x - 1)) << x;
  EXPECT_LT(row(kSpread - 1), 128);  // last pixel outside
  EXPECT_GT(row(kSpread), 128);      // first pixel inside
  EXPECT_NEAR((row(kSpread - 1) + row(kSpread)) / 2.0, 128, 2);
}

// The transform against brute force on an irregular shape: every texel's distance to the nearest texel of
// the other side, by trying them all.
TEST(DistanceField, MatchesABruteForceDistanceOnAnIrregularShape) {
  constexpr int kW = 17, kH = 13, kSpread = 4;
  std::vector<std::uint8_t> coverage(kW * kH, 0);
  std::uint32_t seed = 12345;
  for (auto& c : coverage) {
    seed = seed * 1664525u + 1013904223u;
    c = (seed >> 24) < 110 ? 255 : 0;  // full or empty, so the edge refinement stays out of it
  }
  const auto field = DistanceField(coverage.data(), kW, kH, kW, kSpread);
  const int w = kW + 2 * kSpread, h = kH + 2 * kSpread;
  const auto inside = [&](int x, int y) {  // padded, bottom row first
    const int cx = x - kSpread, cy = kH - 1 - (y - kSpread);
    return cx >= 0 && cx < kW && cy >= 0 && cy < kH && coverage[cy * kW + cx] == 255;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float nearest = 1e9f;
      for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
          if (inside(u, v) != inside(x, y)) nearest = std::min(nearest, std::hypot(float(u - x), float(v - y)));
      const float d = inside(x, y) ? nearest - 0.5f : 0.5f - nearest;
      const float expected = std::clamp(128.0f + d * 127.0f / kSpread, 0.0f, 255.0f);
      ASSERT_NEAR(field[y * w + x], expected, 1.0f) << x << "," << y;
    }
}

TEST(DistanceField, ARealGlyphHasItsStrokeInsideAndItsHoleOutside) {
  const auto font = LoadFont(kFonts + "Comfortaa-Bold.ttf");
  TextEngine engine(font, nullptr);
  TextStyle style;
  style.size = kSdfBaseSize;
  const TextMesh mesh = engine.Layout(style, "O", {200, 200});
  ASSERT_EQ(mesh.quads.size(), 1u);
  const GlyphAtlas& atlas = engine.Atlas();
  const int x0 = static_cast<int>(std::lround(mesh.quads[0].uvMin.x * atlas.width));
  const int x1 = static_cast<int>(std::lround(mesh.quads[0].uvMax.x * atlas.width));
  const int y0 = static_cast<int>(std::lround(mesh.quads[0].uvMin.y * atlas.height));
  const int y1 = static_cast<int>(std::lround(mesh.quads[0].uvMax.y * atlas.height));
  const int midY = (y0 + y1) / 2;
  // Across the middle row: outside, the left stroke, the hole, the right stroke, outside.
  std::vector<bool> inside;
  for (int x = x0; x < x1; ++x) {
    const bool in = At(atlas, x, midY) > 128;
    if (inside.empty() || inside.back() != in) inside.push_back(in);
  }
  EXPECT_EQ(inside, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_LT(At(atlas, (x0 + x1) / 2, midY), 64);
  EXPECT_EQ(At(atlas, x0, y0), 0);
}

}  // namespace
}  // namespace rulo
