// Decodes arbitrary bytes as a PNG picture.
#include "fuzz_support.h"
#include "platform/render/render.h"
#include "platform/data/resources.h"
#include "platform/render/png_texture.h"

// Bytes may be refused with ContentError, but a picture that decodes must carry its whole pixel
// buffer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rulo::fuzz::QuietLog();
  try {
    const auto texture = rulo::DecodePng(rulo::fuzz::Text(data, size), "fuzz.png");
    // Four bytes a pixel, so 3 by 2 needs 24; widening first keeps the product out of int.
    if (texture->rgba.size() != static_cast<std::size_t>(texture->width) * texture->height * 4) __builtin_trap();
  } catch (const rulo::ContentError&) {
  }
  return 0;
}
