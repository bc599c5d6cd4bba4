/*
 * Decodes a PNG, wraps its pixels in an SDL surface and hands that to the window as its icon.
 */
#include "app/desktop/sdl_window_icon.h"

#include <SDL.h>
#include <stb_image.h>

#include "platform/base/log.h"

namespace rulo::app {

bool SetWindowIcon(SdlGlWindow& window, const std::string& pngPath) {
  int width = 0, height = 0, channels = 0;
  // Forcing four channels makes rows width * 4 bytes, as the surface's pitch and format expect.
  stbi_uc* pixels = stbi_load(pngPath.c_str(), &width, &height, &channels, 4);
  if (!pixels) {
    LogWarning(pngPath + ": cannot read the window icon (" + stbi_failure_reason() + ")");
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface) {
    SDL_SetWindowIcon(window.Native(), surface);
    SDL_FreeSurface(surface);
  }
  // The surface only borrows these pixels, so they are freed after it.
  stbi_image_free(pixels);
  return surface != nullptr;
}

}  // namespace rulo::app
