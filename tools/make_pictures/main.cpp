// Draws the pictures of the levels: the full picture, the strip of every roll (as the roll's
// sprite shows it, turned with the roll) and the silhouette. Usage: make_pictures [content dir]
#include <cstdio>
#include <string>
#include <vector>

#include "picture.h"
#include "scenes.h"

namespace {

using namespace make_pictures;

// One level's pictures; each strip is the view of its roll in levels/Level_<number>.json.
struct LevelPictures {
  std::string prefix;  // "level01": level01.png, level01_siluet.png, level01_rulo_<i>.png
  Scene picture;
  bool (*silhouette)(Vec2);
  std::vector<View> strips;  // roll centre, turn about Z, strip size; in container order
};

const std::vector<LevelPictures>& Levels() {
  static const std::vector<LevelPictures> levels = {
      // Left column, middle band over it rolled at the right, right column rolled at the bottom.
      {"level01", Scene01, Scene01Silhouette, {{{-1, 0}, 0, {2, 6}}, {{0, -0.5f}, -90, {2, 4}}, {{1, 0}, 180, {2, 6}}}},
      // Bottom band rolled at the bottom, left column over it, middle band rolled at the right, right column.
      {"level02",
       Scene02,
       Scene02Silhouette,
       {{{0, -2}, 180, {4, 2}}, {{-1, 0.5f}, 0, {2, 5}}, {{0, 0.5f}, -90, {2, 4}}, {{1, 0.5f}, 0, {2, 5}}}},
      // The middle first, then a pinwheel round it, each strip rolled at its own edge of the picture.
      {"level03",
       Scene03,
       Scene03Silhouette,
       {{{0, 0}, 0, {2.4f, 3.6f}},
        {{-0.25f, 2.25f}, 0, {3.5f, 1.5f}},
        {{1.4f, 0.5f}, -90, {5, 1.2f}},
        {{0.25f, -2.25f}, 180, {3.5f, 1.5f}},
        {{-1.4f, -0.75f}, 90, {4.5f, 1.2f}}}},
  };
  return levels;
}

bool Write(const std::string& path, const View& view, const Scene& scene) {
  std::string error;
  if (!rulo::app::WritePng(path, Render(view, scene), error, rulo::app::PngAlpha::Keep)) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = std::string(argc > 1 ? argv[1] : RULO_DEFAULT_CONTENT_DIR) + "/pictures/";
  const View whole{{0, 0}, 0, {4, 6}};
  for (const LevelPictures& level : Levels()) {
    const auto silhouette = [&level](Vec2 p) {
      return level.silhouette(p) ? Color{0.16f, 0.2f, 0.3f, 1} : Color{0, 0, 0, 0};
    };
    if (!Write(dir + level.prefix + ".png", whole, level.picture)) return 1;
    if (!Write(dir + level.prefix + "_siluet.png", whole, silhouette)) return 1;
    for (std::size_t i = 0; i < level.strips.size(); ++i)
      if (!Write(dir + level.prefix + "_rulo_" + std::to_string(i) + ".png", level.strips[i], level.picture)) return 1;
  }
  return 0;
}
