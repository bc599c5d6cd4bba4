// PNG pictures as textures: the "png" asset loader of the content folder, and the decoder behind it.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/png_decoder.h"
#include "platform/render/render.h"

namespace rulo {

// A PNG image from its bytes (file names it in messages); ContentError when it is not one, is
// damaged or is larger than 8192 pixels a side. `stats`, when given, says what the decoder held.
std::shared_ptr<Texture> DecodePng(std::string_view bytes, const std::string& file, PngDecodeStats* stats = nullptr);

// The file with only the chunks a picture needs (header, palette, transparency, image data, end): what a
// texture keeps of it.
std::string EssentialPngChunks(std::string_view bytes);

}  // namespace rulo
