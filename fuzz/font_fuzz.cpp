// Opens arbitrary bytes as a font, then shapes and rasterises a few characters as a label would.
#include <cmath>

#include "fuzz_support.h"
#include "platform/text/text_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rulo::fuzz::QuietLog();
  try {
    const auto font = rulo::DecodeFont(rulo::fuzz::Text(data, size), "fuzz.ttf");
    rulo::GlyphPacker packer(64, 64);
    for (const rulo::ShapedGlyph& glyph : font->Shape("Ag 0,9%")) {
      if (!std::isfinite(glyph.advance)) __builtin_trap();
      packer.Get(*font, glyph.glyph);
    }
  } catch (const rulo::ContentError&) {
  }
  return 0;
}
