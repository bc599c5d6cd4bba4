// The overdraw view's picture: per-pixel write counts (the red channel of RenderOverdraw's image)
// as colours, with a legend band below, and the counts summed up for a log line.
#pragma once

#include <array>
#include <string>

#include "app/shared/screenshot.h"

namespace rulo::app {

// The legend's buckets: written 0, 1, ... 5 times, and 6 or more.
constexpr int kOverdrawBuckets = 7;

Color OverdrawColor(int writes);

// The counts as a heat map, the legend (a swatch and its count per bucket) in a band under the picture.
Image OverdrawHeatMap(const Image& counts);

struct OverdrawSummary {
  double meanWrites = 0;                          // writes per pixel
  std::array<double, kOverdrawBuckets> share{};  // of the pixels, per bucket
};
OverdrawSummary SummarizeOverdraw(const Image& counts);
// "1.84 writes a pixel; 0: 1.0%, 1: 40.2%, ..., 6+: 0.0%"
std::string DescribeOverdraw(const OverdrawSummary& summary);

}  // namespace rulo::app
