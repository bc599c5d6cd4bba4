/*
 * Copies framebuffer pixels into an RGBA image, bottom row first as GL delivers them; a size
 * without area gives an empty image.
 */
#include "app/gl/gl_read_back.h"

#include "app/gl/gl_api.h"

namespace rulo::app {

Image ReadFramebuffer(int width, int height) {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Rows must be unpadded to fit the buffer: an alignment of 8 would stretch a 3-pixel row from 12
  // to 16 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  return image;
}

}  // namespace rulo::app
