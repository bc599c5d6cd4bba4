#include "maker/images.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace rulo::maker {
namespace {

using rulo::Color;

// Covered parts of a strip: card with a faint diagonal hatch, plainly not part of any picture.
constexpr Color kPaper{0.93f, 0.9f, 0.84f, 1};
constexpr Color kHatch{0.84f, 0.8f, 0.72f, 1};
constexpr Color kSilhouette{0.16f, 0.2f, 0.3f, 1};

Image Blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  return image;
}

void Put(Image& image, int x, int y, Color c) {
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
  p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b), p[3] = byte(c.a);
}

Color Add(Color a, Color b, float weight) {
  return {a.r + b.r * weight, a.g + b.g * weight, a.b + b.b * weight, a.a + b.a * weight};
}

// Bilinear sample at a point of the image in pixels (pixel centres at +0.5), clamped to the edge.
Color Sample(const Image& image, float px, float py) {
  const float fx = std::clamp(px - 0.5f, 0.0f, static_cast<float>(image.width - 1));
  const float fy = std::clamp(py - 0.5f, 0.0f, static_cast<float>(image.height - 1));
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  const float tx = fx - x0, ty = fy - y0;
  const Color a = rulo::Lerp(image.Pixel(x0, y0), image.Pixel(x1, y0), tx);
  const Color b = rulo::Lerp(image.Pixel(x0, y1), image.Pixel(x1, y1), tx);
  return rulo::Lerp(a, b, ty);
}

// The picture at a point in units.
Color PictureAt(const Image& fitted, const Picture& picture, float x, float y) {
  return Sample(fitted, (x + picture.width / 2) * kPixelsPerUnit, (y + picture.height / 2) * kPixelsPerUnit);
}

Color PaperAt(float x, float y) {
  return std::fmod(std::fabs(x + y + 100), 0.25f) < 0.05f ? kHatch : kPaper;
}

// The picture runs on this far (units) under the strip that covers it, so that the texture's filtering at the
// seam blends picture with picture, never with the card: a pale line would show along the covering strip's edge.
constexpr float kBleed = 0.03f;

// Along the picture's outline too: there a strip covered by the ones above shows the foot of its side below
// theirs, which must be the picture's colour, not the card's.
bool ShowsPictureNear(const Layout& layout, std::size_t index, float x, float y) {
  const int own = static_cast<int>(index);
  if (TopStripAt(layout, x, y) == own) return true;
  for (float dy : {-kBleed, 0.0f, kBleed})
    for (float dx : {-kBleed, 0.0f, kBleed})
      if (dx != 0 || dy != 0) {
        const int top = TopStripAt(layout, x + dx, y + dy);
        if (top == own || top < 0) return true;
      }
  return false;
}

}  // namespace

Image FitToBoard(const Image& source, Picture& picture) {
  const float scale = std::min(kMaxWidth / source.width, kMaxHeight / source.height);  // units a source pixel
  const int width = std::max(1, static_cast<int>(std::lround(source.width * scale * kPixelsPerUnit)));
  const int height = std::max(1, static_cast<int>(std::lround(source.height * scale * kPixelsPerUnit)));
  picture.width = static_cast<float>(width) / kPixelsPerUnit;
  picture.height = static_cast<float>(height) / kPixelsPerUnit;
  picture.sourceWidth = source.width;
  picture.sourceHeight = source.height;
  Image fitted = Blank(width, height);
  if (width == source.width && height == source.height) {
    // Already at the game's size: every pixel kept, only laid on white.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Color c = source.Pixel(x, y);
        Put(fitted, x, y, {c.r * c.a + 1 - c.a, c.g * c.a + 1 - c.a, c.b * c.a + 1 - c.a, 1});
      }
    return fitted;
  }
  // Each output pixel averages the source over its footprint (4 x 4 bilinear taps), then lies on white.
  const float sx = static_cast<float>(source.width) / width, sy = static_cast<float>(source.height) / height;
  constexpr int kTaps = 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Color sum{0, 0, 0, 0};
      for (int j = 0; j < kTaps; ++j)
        for (int i = 0; i < kTaps; ++i) {
          const Color c = Sample(source, (x + (i + 0.5f) / kTaps) * sx, (y + (j + 0.5f) / kTaps) * sy);
          sum = Add(sum, {c.r * c.a, c.g * c.a, c.b * c.a, c.a}, 1.0f / (kTaps * kTaps));
        }
      Put(fitted, x, y, {sum.r + (1 - sum.a), sum.g + (1 - sum.a), sum.b + (1 - sum.a), 1});
    }
  return fitted;
}

Image RenderStrip(const Layout& layout, std::size_t index, const Image& fitted, const Picture& picture) {
  const Strip& strip = layout.strips[index];
  const float w = strip.LocalWidth(), l = strip.LocalLength();
  const int width = std::max(1, static_cast<int>(std::lround(w * kPixelsPerUnit)));
  const int height = std::max(1, static_cast<int>(std::lround(l * kPixelsPerUnit)));
  const float radians = strip.Degrees() * 3.14159265f / 180;
  const float c = std::cos(radians), s = std::sin(radians);
  const float cx = (strip.box.x0 + strip.box.x1) / 2, cy = (strip.box.y0 + strip.box.y1) / 2;
  // A point of the strip's sprite (local units from its centre, +y towards the rolled end) on the picture.
  const auto colourAt = [&](float lx, float ly) {
    const float x = cx + c * lx - s * ly, y = cy + s * lx + c * ly;
    return ShowsPictureNear(layout, index, x, y) ? PictureAt(fitted, picture, x, y) : PaperAt(x, y);
  };
  Image image = Blank(width, height);
  constexpr int kSamples = 3;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      Color sum{0, 0, 0, 0};
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i)
          sum = Add(sum,
                    colourAt((px + (i + 0.5f) / kSamples) / kPixelsPerUnit - w / 2,
                             (py + (j + 0.5f) / kSamples) / kPixelsPerUnit - l / 2),
                    1.0f / (kSamples * kSamples));
      Put(image, px, py, {sum.r, sum.g, sum.b, 1});
    }
  return image;
}

Image RenderSilhouette(const std::optional<Image>& mask, const Picture& picture) {
  const int width = static_cast<int>(std::lround(picture.width * kPixelsPerUnit));
  const int height = static_cast<int>(std::lround(picture.height * kPixelsPerUnit));
  Image image = Blank(width, height);
  bool opaque = true;
  if (mask)
    for (std::size_t i = 3; i < mask->rgba.size(); i += 4) opaque = opaque && mask->rgba[i] == 255;
  constexpr float kCorner = 0.3f;  // units
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float alpha = 1;
      if (mask) {
        const Color m = Sample(*mask, (x + 0.5f) * mask->width / width, (y + 0.5f) * mask->height / height);
        alpha = opaque ? std::clamp((0.6f - (0.3f * m.r + 0.59f * m.g + 0.11f * m.b)) * 5, 0.0f, 1.0f) : m.a;
      } else {
        const float ux = (x + 0.5f) / kPixelsPerUnit, uy = (y + 0.5f) / kPixelsPerUnit;
        const float dx = std::max({kCorner - ux, 0.0f, ux - (picture.width - kCorner)});
        const float dy = std::max({kCorner - uy, 0.0f, uy - (picture.height - kCorner)});
        alpha = std::clamp((kCorner - std::hypot(dx, dy)) * kPixelsPerUnit, 0.0f, 1.0f);
      }
      Put(image, x, y, {kSilhouette.r, kSilhouette.g, kSilhouette.b, alpha});
    }
  return image;
}

Color MeanColour(const Image& image) { return image.Mean(0, 0, image.width, image.height); }

}  // namespace rulo::maker
