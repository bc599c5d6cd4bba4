// Draws a contact sheet of every level of the game: each level at its start and 3 s into its reveal, as the
// window shows them. Needs a display (xvfb-run). Usage: contact_sheet OUT.png [content dir]
//
// For each level: autoplay plays it headless with --trace (taps and the completion frame), the taps become a
// pointer script, and the window replays it twice, for a screenshot at the start and one during the reveal.
// Exits 1 when a level does not complete under autoplay or in the window's replay.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shared/screenshot.h"
#include "platform/data/prefs.h"


namespace {

namespace fs = std::filesystem;
using rulo::app::Image;

constexpr int kShotWidth = 270, kShotHeight = 480;  // the window; halved on the sheet
constexpr int kCellWidth = kShotWidth / 2, kCellHeight = kShotHeight / 2;
constexpr int kGap = 8, kLevelsPerRow = 5;
constexpr double kStartAt = 1.3;         // seconds: the rolls built, the tutorial hand on its way
constexpr double kRevealSeconds = 3.0;   // after the completion

std::vector<std::string> Run(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return lines;
  std::array<char, 4096> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe)) {
    std::string line = buffer.data();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

void StoreLevel(const fs::path& data, int level) {
  fs::remove_all(data);
  rulo::Prefs::Open(data.string())->SetInt("LevelNumber", level);
}

int LevelCount(const fs::path& content) {
  const nlohmann::json game = nlohmann::json::parse(std::ifstream(content / "scenes/game.json"));
  for (const nlohmann::json& object : game.at("objects"))
    for (const nlohmann::json& component : object.value("components", nlohmann::json::array()))
      if (component.at("type") == "M_Level") return static_cast<int>(component.at("LevelPrefabs").size());
  return 0;
}

// Autoplay's taps as a pointer script (down, two frames held, up), and the frame of GameComplete.
struct Played {
  std::string script;
  int completeFrame = -1;
};

Played PlayHeadless(const std::string& game, const std::string& common) {
  Played played;
  std::ostringstream script;
  for (const std::string& line : Run(game + " --headless --autoplay --trace " + common)) {
    int frame = 0, roll = 0, x = 0, y = 0;
    if (std::sscanf(line.c_str(), "[trace] %d autoplay tap roll %d at %d %d", &frame, &roll, &x, &y) == 4) {
      // Autoplay taps whole pixels well inside the roll's visible area, so the traced point is the one it tapped.
      // Half a frame late, so that summed frame times never bring a tap forward into the frame before, while
      // the last roll still moves and touches are ignored.
      script << (frame + 0.5) / 60.0 << " down " << x << " " << y << "\n"
             << (frame + 2.5) / 60.0 << " up " << x << " " << y << "\n";
    } else if (std::sscanf(line.c_str(), "[trace] %d GameComplete", &frame) == 1 && line.ends_with(" GameComplete")) {
      played.completeFrame = frame;
    }
  }
  played.script = script.str();
  return played;
}

bool Completed(const std::vector<std::string>& traceLines) {
  for (const std::string& line : traceLines)
    if (int frame = 0; std::sscanf(line.c_str(), "[trace] %d GameComplete", &frame) == 1 && line.ends_with(" GameComplete"))
      return true;
  return false;
}

void Fill(Image& sheet, int x0, int y0, int w, int h, std::array<std::uint8_t, 3> c) {
  for (int y = std::max(0, y0); y < std::min(sheet.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(sheet.width, x0 + w); ++x) {
      std::uint8_t* p = &sheet.rgba[(static_cast<std::size_t>(y) * sheet.width + x) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
}

// Halves the shot into the sheet with its bottom-left corner at (x0, y0).
void Paste(Image& sheet, const Image& shot, int x0, int y0) {
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const int sx = std::min(2 * x + dx, shot.width - 1), sy = std::min(2 * y + dy, shot.height - 1);
          const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(sy) * shot.width + sx) * 4];
          for (int k = 0; k < 3; ++k) sum[k] += p[k];
        }
      Fill(sheet, x0 + x, y0 + y, 1, 1,
           {static_cast<std::uint8_t>(sum[0] / 4), static_cast<std::uint8_t>(sum[1] / 4), static_cast<std::uint8_t>(sum[2] / 4)});
    }
}

// The level number in a 3 x 5 pixel font, each pixel a 3 x 3 block, on a dark tab.
void Label(Image& sheet, int number, int x0, int y0) {
  static const char* kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
                                    "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"};
  const std::string text = std::to_string(number);
  const int scale = 3, width = static_cast<int>(text.size()) * 4 * scale + scale;
  Fill(sheet, x0, y0 - 7 * scale, width, 7 * scale, {40, 44, 60});
  for (std::size_t i = 0; i < text.size(); ++i)
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (kDigits[text[i] - '0'][row * 3 + col] == '1')
          Fill(sheet, x0 + scale + (static_cast<int>(i) * 4 + col) * scale, y0 - (row + 2) * scale, scale, scale, {255, 255, 255});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: contact_sheet OUT.png [content dir]   (needs a display: xvfb-run -a ...)\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path content = argc > 2 ? fs::path(argv[2]) : fs::path(RULO_DEFAULT_CONTENT_DIR);
  const std::string game = (fs::canonical("/proc/self/exe").parent_path() / "rulo").string();
  const fs::path work = fs::temp_directory_path() / ("rulo-contact-sheet-" + std::to_string(getpid()));
  const fs::path data = work / "data", script = work / "taps.txt";
  fs::create_directories(work);
  const std::string window = " --window " + std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight);
  const std::string common = "--content " + content.string() + " --data-dir " + data.string() + window;

  const int levels = LevelCount(content);
  const int rows = (levels + kLevelsPerRow - 1) / kLevelsPerRow;
  Image sheet;
  sheet.width = kGap + kLevelsPerRow * (2 * kCellWidth + 2 + kGap);
  sheet.height = kGap + rows * (kCellHeight + kGap);
  sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
  Fill(sheet, 0, 0, sheet.width, sheet.height, {236, 232, 224});

  for (int level = 0; level < levels; ++level) {
    StoreLevel(data, level);
    const Played played = PlayHeadless(game, common);
    if (played.completeFrame < 0) {
      std::fprintf(stderr, "[error] level %d did not complete under autoplay\n", level + 1);
      return 1;
    }
    std::ofstream(script) << played.script;
    const double revealAt = played.completeFrame / 60.0 + kRevealSeconds;
    const int x0 = kGap + (level % kLevelsPerRow) * (2 * kCellWidth + 2 + kGap);
    const int y0 = sheet.height - (level / kLevelsPerRow + 1) * (kCellHeight + kGap);
    int column = 0;
    for (const double at : {kStartAt, revealAt}) {
      StoreLevel(data, level);
      const fs::path shot = work / "shot.png";
      fs::remove(shot);
      const std::vector<std::string> lines = Run(game + " " + common + " --trace --script " + script.string() + " --screenshot " +
                                                 shot.string() + " --at " + std::to_string(at));
      // The reveal shot shows a solved level only if the window's replay of the taps completed it.
      if (at == revealAt && !Completed(lines)) {
        std::fprintf(stderr, "[error] level %d did not complete in the window replaying autoplay's taps\n", level + 1);
        return 1;
      }
      std::string error;
      const std::optional<Image> image = rulo::app::ReadPng(shot.string(), error);
      if (!image) {
        std::fprintf(stderr, "[error] no screenshot of level %d at %.2f s (is there a display?): %s\n", level + 1, at,
                     error.c_str());
        return 1;
      }
      Paste(sheet, *image, x0 + column * (kCellWidth + 2), y0);
      ++column;
    }
    Label(sheet, level + 1, x0, y0 + kCellHeight);
    std::printf("level %d: complete at frame %d\n", level + 1, played.completeFrame);
    std::fflush(stdout);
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
