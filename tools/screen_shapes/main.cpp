// Draws a contact sheet of the game on the screen shapes players bring: level 1 and a late level in play, as a
// window of each size shows them (9:16, 9:19.5, 9:20, 3:4, the old 9:16 phone, a turned phone, a desktop window,
// and a tall phone under a 47-pixel notch), each scaled to one height. Needs a display (xvfb-run).
// Usage: screen_shapes OUT.png [content dir]
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/shared/screenshot.h"
#include "platform/data/prefs.h"

namespace {

namespace fs = std::filesystem;
using rulo::app::Image;

struct Shape {
  int width, height;
  int topInset;
};
const std::vector<Shape> kShapes = {{540, 960, 0},   {1170, 2532, 0}, {1080, 2400, 0}, {720, 1600, 0},
                                    {1536, 2048, 0}, {640, 1136, 0},  {2532, 1170, 0}, {1280, 720, 0},
                                    {1170, 2532, 47}};
const std::vector<int> kLevels = {0, 15};  // level 1 and level 16
constexpr int kCellHeight = 400, kGap = 10;
constexpr double kShotAt = 2.5;  // seconds: play on, the camera settled

int CellWidth(const Shape& s) { return static_cast<int>(std::lround(static_cast<double>(s.width) * kCellHeight / s.height)); }

void Fill(Image& sheet, int x0, int y0, int w, int h, std::array<std::uint8_t, 3> c) {
  for (int y = std::max(0, y0); y < std::min(sheet.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(sheet.width, x0 + w); ++x) {
      std::uint8_t* p = &sheet.rgba[(static_cast<std::size_t>(y) * sheet.width + x) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
}

// The shot averaged down into a w x h cell of the sheet from (x0, y0).
void Paste(Image& sheet, const Image& shot, int x0, int y0, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx0 = x * shot.width / w, sx1 = std::max(sx0 + 1, (x + 1) * shot.width / w);
      const int sy0 = y * shot.height / h, sy1 = std::max(sy0 + 1, (y + 1) * shot.height / h);
      long sum[3] = {0, 0, 0}, count = 0;
      for (int sy = sy0; sy < std::min(sy1, shot.height); ++sy)
        for (int sx = sx0; sx < std::min(sx1, shot.width); ++sx, ++count) {
          const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(sy) * shot.width + sx) * 4];
          for (int k = 0; k < 3; ++k) sum[k] += p[k];
        }
      if (count == 0) continue;
      Fill(sheet, x0 + x, y0 + y, 1, 1,
           {static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
            static_cast<std::uint8_t>(sum[2] / count)});
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_shapes OUT.png [content dir]   (needs a display: xvfb-run -a ...)\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path content = argc > 2 ? fs::path(argv[2]) : fs::path(RULO_DEFAULT_CONTENT_DIR);
  const std::string game = (fs::canonical("/proc/self/exe").parent_path() / "rulo").string();
  const fs::path work = fs::temp_directory_path() / ("rulo-screen-shapes-" + std::to_string(getpid()));
  const fs::path data = work / "data", script = work / "fixed-frames.txt", shot = work / "shot.png";
  fs::create_directories(work);
  std::ofstream(script) << "";  // a script, even an empty one, steps fixed 1/60 s frames

  Image sheet;
  sheet.width = kGap;
  for (const Shape& s : kShapes) sheet.width += CellWidth(s) + kGap;
  sheet.height = kGap + static_cast<int>(kLevels.size()) * (kCellHeight + kGap);
  sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
  Fill(sheet, 0, 0, sheet.width, sheet.height, {236, 232, 224});

  for (std::size_t row = 0; row < kLevels.size(); ++row) {
    int x0 = kGap;
    for (const Shape& s : kShapes) {
      fs::remove_all(data);
      rulo::Prefs::Open(data.string())->SetInt("LevelNumber", kLevels[row]);
      fs::remove(shot);
      const std::string command = game + " --content " + content.string() + " --data-dir " + data.string() +
                                  " --window " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                  (s.topInset ? " --safe-area " + std::to_string(s.topInset) + ",0,0,0" : "") +
                                  " --script " + script.string() + " --screenshot " + shot.string() + " --at " +
                                  std::to_string(kShotAt) + " >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      std::string error;
      const std::optional<Image> image = rulo::app::ReadPng(shot.string(), error);
      if (status != 0 || !image) {
        std::fprintf(stderr, "[error] no screenshot of level %d at %dx%d (is there a display?): %s\n", kLevels[row] + 1,
                     s.width, s.height, error.c_str());
        return 1;
      }
      // Rows count from the bottom of the picture: level 1 on top.
      const int y0 = sheet.height - static_cast<int>(row + 1) * (kCellHeight + kGap);
      Paste(sheet, *image, x0, y0, CellWidth(s), kCellHeight);
      std::printf("level %d at %dx%d%s\n", kLevels[row] + 1, s.width, s.height, s.topInset ? " under a notch" : "");
      std::fflush(stdout);
      x0 += CellWidth(s) + kGap;
    }
  }
  fs::remove_all(work);
  std::string error;
  if (!rulo::app::WritePng(out.string(), sheet, error)) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
