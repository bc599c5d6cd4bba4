// The PNG decoder: a file's rows inflated, unfiltered and turned into RGBA one at a time (an interlaced file a
// pass at a time), so that beside the file and the picture's RGBA it holds only two rows and an inflater.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rulo {

// The most pixels a side of a picture the game decodes.
constexpr std::uint32_t kMaxPngSide = 8192;

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size from the header, checked before anything is decoded; ContentError when the bytes are not a PNG or
// it is larger than 8192 pixels a side.
PngSize ReadPngSize(std::string_view bytes, const std::string& file);

// What one decode held beside the file and the pixels it gave.
struct PngDecodeStats {
  std::size_t workingBytes = 0;     // the most held at once: rows, inflater
  std::uint64_t inflatedBytes = 0;  // the image data's size once inflated
};

// The picture's pixels as RGBA, 8 bits a sample, the bottom row first, into `rgba` (width * height * 4 bytes);
// ContentError naming `file` when it is damaged.
void DecodePngInto(std::string_view bytes, const std::string& file, PngSize size, std::uint8_t* rgba,
                   PngDecodeStats* stats = nullptr);

}  // namespace rulo
