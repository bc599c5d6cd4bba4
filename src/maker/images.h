// The pictures of a level: the full picture at the game's 100 pixels a unit, every roll's strip as its sprite
// shows it, and the silhouette.
#pragma once

#include <optional>
#include <string>

#include "app/shared/screenshot.h"
#include "maker/layout.h"

namespace rulo::maker {

using rulo::app::Image;  // rows bottom up

constexpr int kPixelsPerUnit = 100;
// The largest picture that the game's board and camera framing hold, in units.
constexpr float kMaxWidth = 4, kMaxHeight = 6;

using rulo::app::ReadPng;  // a PNG file as an image, or none with `error` naming the file

// The size, in pixels, FitToBoard gives a source of this size.
struct PixelSize {
  int width = 0, height = 0;
};
PixelSize FittedSize(int sourceWidth, int sourceHeight);

// The source scaled to fit the board (aspect kept), over white, at kPixelsPerUnit; `picture` gets its size.
Image FitToBoard(const Image& source, Picture& picture);

// The strip of roll `index` in its roll's frame: the picture where this strip is the top one in the correct
// order, and plain paper where a later strip covers it (so that a wrong order shows paper).
Image RenderStrip(const Layout& layout, std::size_t index, const Image& fitted, const Picture& picture);

// The silhouette: the shape of `mask` (its alpha, or its dark pixels when it is opaque) scaled to the picture, or
// the picture's rounded rectangle without a mask.
Image RenderSilhouette(const std::optional<Image>& mask, const Picture& picture);

// The mean colour, for a board that goes with the picture.
rulo::Color MeanColour(const Image& image);

}  // namespace rulo::maker
