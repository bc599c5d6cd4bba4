/*
 * Turns an image of per-pixel write counts into a coloured picture with a legend, and into shares
 * and a mean for a log line. BucketOf sorts counts for both, so the colours and the percentages
 * agree on what each bucket holds. Image rows run bottom-up, which is why the legend band fills
 * the first rows of the map and the picture follows it.
 */
#include "app/gl/overdraw_heat_map.h"

#include <algorithm>
#include <cstdio>

namespace rulo::app {
namespace {

// Cold to hot: nothing drawn is black, one write blue, six or more red.
constexpr std::array<std::array<std::uint8_t, 3>, kOverdrawBuckets> kColors{{
    {0, 0, 0}, {30, 60, 170}, {0, 160, 200}, {50, 180, 60}, {240, 220, 40}, {245, 130, 20}, {215, 25, 35}}};

// Digits 0 to 6 and '+' in a 5x7 grid, top row first.
constexpr int kGlyphWidth = 5, kGlyphHeight = 7;
// The index is the digit itself, so a bucket number picks its own label. DrawGlyph reads
// kGlyphWidth characters from each row without checking, so no row may be shorter.
const char* const kGlyphs[8][kGlyphHeight] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."},
    {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}};
constexpr int kPlusGlyph = 7;

// Keeps table indexes in range: 9 writes fall in bucket 6, a negative count in bucket 0.
int BucketOf(int writes) { return std::clamp(writes, 0, kOverdrawBuckets - 1); }

// Pixels outside the image are dropped, so a label may overhang a very small picture.
void Put(Image& image, int x, int y, const std::array<std::uint8_t, 3>& rgb) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
  p[0] = rgb[0];
  p[1] = rgb[1];
  p[2] = rgb[2];
  p[3] = 255;
}

// One glyph with its top left corner at (left, top); rows of the image run bottom-up.
void DrawGlyph(Image& image, int glyph, int left, int top, int scale, const std::array<std::uint8_t, 3>& rgb) {
  // Each '#' becomes a scale x scale square, going down as y falls: with top 20 and scale 2, row 3
  // covers y = 14 and 13.
  for (int row = 0; row < kGlyphHeight; ++row)
    for (int column = 0; column < kGlyphWidth; ++column) {
      if (kGlyphs[glyph][row][column] != '#') continue;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) Put(image, left + column * scale + dx, top - row * scale - dy, rgb);
    }
}

// The band's swatches, left to right, each labelled with its count ("6+" for the last).
void DrawLegend(Image& image, int bandHeight) {
  // The division's remainder goes to the last swatch: at width 540 six swatches are 77 wide and
  // the last is 78.
  const int swatchWidth = image.width / kOverdrawBuckets;
  // The largest scale at which two glyphs fit the swatch and one fits the band's height. A 77
  // pixel swatch and a 40 pixel band both allow 5, which is capped at 3.
  const int scale = std::clamp(std::min(swatchWidth / (2 * (kGlyphWidth + 1) + 2), (bandHeight - 4) / kGlyphHeight), 1, 3);
  for (int bucket = 0; bucket < kOverdrawBuckets; ++bucket) {
    const int left = bucket * swatchWidth;
    const int right = bucket == kOverdrawBuckets - 1 ? image.width : left + swatchWidth;
    for (int y = 0; y < bandHeight; ++y)
      for (int x = left; x < right; ++x) Put(image, x, y, kColors[static_cast<std::size_t>(bucket)]);
    const bool last = bucket == kOverdrawBuckets - 1;
    // A glyph takes 5 columns plus a gap, less the gap after the last one: 5 columns for a digit,
    // 11 for "6+", times the scale.
    const int labelWidth = ((last ? 2 : 1) * (kGlyphWidth + 1) - 1) * scale;
    const int x0 = left + (right - left - labelWidth) / 2;
    // Centres the label: in a band of 40 at scale 3 the top is 29, so the 21 rows run down to 9.
    const int top = (bandHeight + kGlyphHeight * scale) / 2 - 1;
    // Dark labels on the light swatches, light ones on the dark.
    const bool lightSwatch = bucket >= 2 && bucket <= 5;
    const std::array<std::uint8_t, 3> ink = lightSwatch ? std::array<std::uint8_t, 3>{0, 0, 0}
                                                        : std::array<std::uint8_t, 3>{255, 255, 255};
    DrawGlyph(image, bucket, x0, top, scale, ink);
    if (last) DrawGlyph(image, kPlusGlyph, x0 + (kGlyphWidth + 1) * scale, top, scale, ink);
  }
}

int WritesAt(const Image& counts, std::size_t pixel) { return counts.rgba[pixel * 4]; }

}  // namespace

Color OverdrawColor(int writes) {
  const auto& rgb = kColors[static_cast<std::size_t>(BucketOf(writes))];
  return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1};
}

Image OverdrawHeatMap(const Image& counts) {
  // A 24th of the height within limits: 960 gives 40, while 120 would give 5 and is raised to 9,
  // enough for a 7 row glyph.
  const int bandHeight = std::clamp(counts.height / 24, 9, 40);
  Image map;
  map.width = counts.width;
  map.height = counts.height + bandHeight;
  // Filling with 255 makes the map opaque, since the loop below writes only the three colour
  // bytes.
  map.rgba.assign(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height) * 4, 255);
  const std::size_t pixels = static_cast<std::size_t>(counts.width) * static_cast<std::size_t>(counts.height);
  const std::size_t bandPixels = static_cast<std::size_t>(bandHeight) * static_cast<std::size_t>(map.width);
  // The second test stops at the end of the data when it is shorter than width x height.
  for (std::size_t i = 0; i < pixels && i * 4 < counts.rgba.size(); ++i) {
    const auto& rgb = kColors[static_cast<std::size_t>(BucketOf(WritesAt(counts, i)))];
    std::copy(rgb.begin(), rgb.end(), map.rgba.begin() + static_cast<std::ptrdiff_t>((bandPixels + i) * 4));
  }
  DrawLegend(map, bandHeight);
  return map;
}

OverdrawSummary SummarizeOverdraw(const Image& counts) {
  OverdrawSummary summary;
  const std::size_t pixels = counts.rgba.size() / 4;
  // An empty image returns all zeros instead of dividing by zero.
  if (pixels == 0) return summary;
  std::uint64_t writes = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    // The mean takes the count before bucketing: pixels written 0, 2 and 10 times average 4,
    // though the last is shared out as "6+".
    writes += static_cast<std::uint64_t>(WritesAt(counts, i));
    summary.share[static_cast<std::size_t>(BucketOf(WritesAt(counts, i)))] += 1;
  }
  for (double& share : summary.share) share /= static_cast<double>(pixels);
  summary.meanWrites = static_cast<double>(writes) / static_cast<double>(pixels);
  return summary;
}

std::string DescribeOverdraw(const OverdrawSummary& summary) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.2f writes a pixel", summary.meanWrites);
  std::string line = text;
  for (int bucket = 0; bucket < kOverdrawBuckets; ++bucket) {
    // Bucket 0 opens the list with a semicolon and the rest follow with commas, as in "; 0: 1.0%,
    // 1: 40.2%".
    std::snprintf(text, sizeof(text), "%s %d%s: %.1f%%", bucket == 0 ? ";" : ",", bucket,
                  bucket == kOverdrawBuckets - 1 ? "+" : "", summary.share[static_cast<std::size_t>(bucket)] * 100);
    line += text;
  }
  return line;
}

}  // namespace rulo::app
