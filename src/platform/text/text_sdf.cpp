// Signed distance fields from FreeType's anti-aliased coverage: an exact Euclidean distance transform to the
// nearest pixel of the other side, refined by coverage on the edge pixels themselves.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/text_engine.h"

namespace rulo {

namespace {

constexpr float kFar = 1e20f;

// Squared distance to the nearest site along one line (f: 0 at sites, kFar elsewhere), in place.
void DistanceLine(float* f, int n, int stride, std::vector<float>& d, std::vector<int>& v, std::vector<float>& z) {
  d.resize(n);
  v.resize(n);
  z.resize(n + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<float>::infinity();
  z[1] = std::numeric_limits<float>::infinity();
  for (int q = 1; q < n; ++q) {
    const float fq = f[q * stride] + static_cast<float>(q) * q;
    float s = 0;
    while (true) {  // z[0] is minus infinity, so this stops at k == 0 at the latest
      const int p = v[k];
      s = (fq - (f[p * stride] + static_cast<float>(p) * p)) / (2.0f * (q - p));
      if (s > z[k]) break;
      --k;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<float>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const float dq = static_cast<float>(q - v[k]);
    d[q] = dq * dq + f[v[k] * stride];
  }
  for (int q = 0; q < n; ++q) f[q * stride] = d[q];
}

// Squared distances over a w x h grid of coverage to the nearest cell inside the glyph (or outside it).
std::vector<float> DistanceTransform(const std::vector<float>& coverage, bool toInside, int w, int h) {
  std::vector<float> f(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) f[i] = (coverage[i] >= 0.5f) == toInside ? 0.0f : kFar;
  std::vector<float> d;
  std::vector<int> v;
  std::vector<float> z;
  for (int x = 0; x < w; ++x) DistanceLine(f.data() + x, h, w, d, v, z);
  for (int y = 0; y < h; ++y) DistanceLine(f.data() + static_cast<std::size_t>(y) * w, w, 1, d, v, z);
  return f;
}

}  // namespace

std::vector<std::uint8_t> DistanceField(const std::uint8_t* coverage, int width, int height, int pitch,
                                        int spread) {
  const int w = width + 2 * spread, h = height + 2 * spread;
  // Padded coverage in 0..1, bottom row first.
  std::vector<float> c(static_cast<std::size_t>(w) * h, 0.0f);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      c[static_cast<std::size_t>(spread + height - 1 - y) * w + spread + x] =
          coverage[static_cast<std::ptrdiff_t>(y) * pitch + x] / 255.0f;
  const std::vector<float> toInside = DistanceTransform(c, true, w, h);
  const std::vector<float> toOutside = DistanceTransform(c, false, w, h);

  std::vector<std::uint8_t> field(c.size());
  const float scale = 127.0f / static_cast<float>(spread);
  for (std::size_t i = 0; i < c.size(); ++i) {
    // The edge lies about half a pixel from the nearest pixel of the other side; on a pixel the edge
    // crosses, its coverage says where.
    float d = c[i] >= 0.5f ? std::sqrt(toOutside[i]) - 0.5f : 0.5f - std::sqrt(toInside[i]);
    if (c[i] > 0.0f && c[i] < 1.0f) d = c[i] - 0.5f;
    field[i] = static_cast<std::uint8_t>(std::clamp(128.0f + d * scale, 0.0f, 255.0f));
  }
  return field;
}

}  // namespace rulo
