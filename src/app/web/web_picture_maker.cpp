// A player's picture made into a level in the page's worker (shell/picture_worker.js), which runs this same
// module on its own memory and never starts the game: the proof plays a whole game, which must not share the
// page's. The browser decodes the picture and scales it to the board's size; the level's files land in
// kMadeFolder, for the worker to hand to the page.
#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "maker/images.h"
#include "maker/player_level.h"
#include "maker/player_picture.h"

namespace {

constexpr const char* kMadeFolder = "/made";
constexpr const char* kContentFolder = "/content";

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The browser's pixels, top row first, as the maker's image (bottom row first).
rulo::maker::Image FromBrowser(const std::uint8_t* rgba, int width, int height) {
  rulo::maker::Image image;
  image.width = width;
  image.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  image.rgba.resize(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(image.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row,
                rgba + static_cast<std::size_t>(y) * row, row);
  return image;
}

}  // namespace

extern "C" {

// Room for the browser's pixels of one picture, kept until the next call.
EMSCRIPTEN_KEEPALIVE std::uint8_t* rulo_picture_pixels(int bytes) {
  static std::vector<std::uint8_t> pixels;
  pixels.assign(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, 0);
  pixels.shrink_to_fit();
  return pixels.data();
}

// The size the maker fits a picture of this size to, width * 65536 + height: the browser scales it to that.
EMSCRIPTEN_KEEPALIVE int rulo_picture_fitted_size(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const rulo::maker::PixelSize fitted = rulo::maker::FittedSize(width, height);
  return fitted.width * 65536 + fitted.height;
}

// Makes and proves the level of a picture the browser decoded (`originalWidth` x `originalHeight`, handed over
// at `width` x `height`, RGBA, top row first) as made level `number`. JSON: {"ok": true, "level":
// "levels/Player_0007.json", "folder": "/made", "ms": ...} or {"ok": false, "error": "<name>: ..."}.
EMSCRIPTEN_KEEPALIVE const char* rulo_picture_make(const char* name, const std::uint8_t* rgba, int width, int height,
                                                   int originalWidth, int originalHeight, int rolls, int number) {
  static std::string out;
  const auto start = std::chrono::steady_clock::now();
  const std::string picture = name ? name : "the picture";
  nlohmann::json result;
  std::string error = rulo::maker::SmallPictureRefusal(picture, originalWidth, originalHeight);
  std::optional<rulo::maker::PlayerLevel> level;
  if (error.empty() && (!rgba || width <= 0 || height <= 0))
    error = picture + ": expected a picture, found no pixels";
  if (error.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(kMadeFolder, ignored);
    // The maker reads the game's HUD from the content a run would read: here the module's own.
    setenv("RULO_CONTENT_DIR", kContentFolder, 1);
    try {
      level = rulo::maker::MakePlayerLevel(FromBrowser(rgba, width, height), picture, rolls, kMadeFolder,
                                           kContentFolder, error, number);
    } catch (const std::exception& e) {
      error = picture + ": no level could be made of it (" + e.what() + ")";
    }
  }
  if (level)
    result = {{"ok", true}, {"level", level->templatePath}, {"folder", kMadeFolder}, {"ms", Milliseconds(start)}};
  else
    result = {{"ok", false}, {"error", error}};
  out = result.dump();
  return out.c_str();
}

}  // extern "C"
