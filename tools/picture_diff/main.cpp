// Compares two screenshots of the same moment, pixel by pixel: the largest difference in any channel, the
// share of pixels that differ by more than a threshold (2/255 unless given) and the box they lie in, and
// optionally a picture of where (differing pixels white on black).
// Usage: picture_diff BEFORE.png AFTER.png [--threshold N] [--diff OUT.png]
// Exit 0 when compared (whatever the difference), 2 on bad input.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shared/screenshot.h"

namespace {

using rulo::app::Image;

struct Difference {
  int maxChannel = 0;
  long long over = 0;  // pixels with a channel differing by more than the threshold
  int left = 0, bottom = 0, right = -1, top = -1;  // their box, rows bottom-up
  Image map;
};

int ChannelDifference(const Image& a, const Image& b, std::size_t pixel) {
  int largest = 0;
  for (std::size_t c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(a.rgba[pixel * 4 + c]) - int(b.rgba[pixel * 4 + c])));
  return largest;
}

Difference Compare(const Image& a, const Image& b, int threshold) {
  Difference d;
  d.map.width = a.width;
  d.map.height = a.height;
  d.map.rgba.assign(a.rgba.size(), 0);
  d.left = a.width;
  d.bottom = a.height;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(x);
      const int difference = ChannelDifference(a, b, pixel);
      d.maxChannel = std::max(d.maxChannel, difference);
      std::uint8_t* out = &d.map.rgba[pixel * 4];
      out[3] = 255;
      if (difference <= threshold) continue;
      ++d.over;
      out[0] = out[1] = out[2] = 255;
      d.left = std::min(d.left, x);
      d.right = std::max(d.right, x);
      d.bottom = std::min(d.bottom, y);
      d.top = std::max(d.top, y);
    }
  return d;
}

int Usage() {
  std::fprintf(stderr, "usage: picture_diff BEFORE.png AFTER.png [--threshold N] [--diff OUT.png]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  int threshold = 2;
  std::string diffFile;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threshold" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end || value < 0 || value > 255) return Usage();
      threshold = static_cast<int>(value);
    } else if (arg == "--diff" && i + 1 < argc) {
      diffFile = argv[++i];
    } else {
      return Usage();
    }
  }
  std::string error;
  const auto before = rulo::app::ReadPng(argv[1], error);
  const auto after = before ? rulo::app::ReadPng(argv[2], error) : std::nullopt;
  if (!before || !after) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return 2;
  }
  if (before->width != after->width || before->height != after->height) {
    std::fprintf(stderr, "[error] %s is %dx%d, %s is %dx%d: not the same moment\n", argv[1], before->width,
                 before->height, argv[2], after->width, after->height);
    return 2;
  }
  const Difference d = Compare(*before, *after, threshold);
  const double pixels = static_cast<double>(before->width) * before->height;
  std::printf("%s: max channel difference %d/255; %lld pixels (%.3f%%) differ by more than %d/255", argv[2],
              d.maxChannel, d.over, pixels > 0 ? 100.0 * static_cast<double>(d.over) / pixels : 0.0, threshold);
  // The box in screen terms: x from the left, y from the top.
  if (d.over > 0)
    std::printf(", within x %d..%d, y %d..%d from the top", d.left, d.right, before->height - 1 - d.top,
                before->height - 1 - d.bottom);
  std::printf("\n");
  if (!diffFile.empty() && !rulo::app::WritePng(diffFile, d.map, error)) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return 2;
  }
  return 0;
}
