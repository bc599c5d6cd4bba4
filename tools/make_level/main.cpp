// Makes a level from any picture: its strips from a layout (or a proposed one), written in the content format.
// Usage in docs/levels.md.
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "maker/files.h"
#include "maker/maker.h"

namespace {

using namespace rulo::maker;

constexpr const char* kUsage =
    "usage: make_level --picture PNG --name NAME (--layout JSON | --rolls N [--difficulty 1-5] [--seed N])\n"
    "                  [--content DIR] [--pictures PREFIX] [--silhouette PNG] [--board-color #rrggbb]\n"
    "                  [--write-layout JSON] [--check]\n";

// Result of Parse, read by main in the order help, error, then Run. Run relies on error being
// empty, since only then are the options it reads with at() sure to be present.
struct Arguments {
  // Keyed by the option with its dashes, such as "--name". An absent key means the option was not
  // given, and a repeated option keeps its last value.
  std::map<std::string, std::string> values;
  bool check = false;
  bool help = false;
  std::string error;
};

// Stops at the first help flag or bad argument, so the checks on required options run only when
// the whole command line was read.
Arguments Parse(int argc, char** argv) {
  static const std::vector<std::string> kValued = {"--picture", "--name",  "--layout",     "--rolls",      "--difficulty",
                                                   "--seed",    "--content", "--pictures", "--silhouette", "--board-color",
                                                   "--write-layout"};
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      a.help = true;
      return a;
    } else if (arg == "--check") {
      a.check = true;
    } else if (std::find(kValued.begin(), kValued.end(), arg) != kValued.end() && i + 1 < argc) {
      // Steps past the value so that the loop does not read it as an option. A valued option in
      // last place has nothing to take and ends up in the error branch.
      a.values[arg] = argv[++i];
    } else {
      a.error = "unknown option or missing value: " + arg;
      return a;
    }
  }
  if (!a.values.count("--picture") || !a.values.count("--name")) a.error = "--picture and --name are needed";
  else if (a.values.count("--layout") == a.values.count("--rolls")) a.error = "give either --layout or --rolls";
  return a;
}

// Accepts the text only if stoi used all of it: "12" gives 12, while "12x" stops after 2 of 3
// characters and gives nothing. Empty or out-of-range text makes stoi throw, which also gives
// nothing.
std::optional<int> Integer(const std::string& text) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<rulo::Color> HexColour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned value = 0;
  if (std::sscanf(text.c_str() + 1, "%6x", &value) != 1) return std::nullopt;
  // Each byte is scaled to 0..1, with alpha fixed at 1: "#ff8000" gives 1, about 0.502 and 0.
  return rulo::Color{((value >> 16) & 255) / 255.0f, ((value >> 8) & 255) / 255.0f, (value & 255) / 255.0f, 1};
}

// Returns the process exit status. Each stage returns at its first failure, so WriteLevel is
// reached only with a layout that passed Check.
int Run(const Arguments& args) {
  const auto& v = args.values;
  const std::string name = v.at("--name");
  const std::string prefix = v.count("--pictures") ? v.at("--pictures") : PicturePrefix(name);
  if (!SafeName(name) || !SafeName(prefix)) {
    PrintError("--name and --pictures take letters, digits, '_' and '-' only");
    return kBadCommandLine;
  }
  std::string error;
  const std::optional<Image> source = ReadPng(v.at("--picture"), error);
  if (!source) {
    PrintError(error);
    return kRefused;
  }
  Picture picture;
  // Comes before the layout branches because reading, proposing, checking and writing a layout all
  // take picture.
  const Image fitted = FitToBoard(*source, picture);

  Layout layout;
  std::string layoutName;
  if (v.count("--layout")) {
    layoutName = v.at("--layout");
    const std::optional<nlohmann::json> json = ReadLayoutJson(layoutName, error);
    if (!json) {
      PrintError(error);
      return kRefused;
    }
    // Caught here so that a bad layout is reported under its file name as kRefused, not as an
    // internal error by main.
    try {
      layout = ReadLayout(*json, picture);
    } catch (const std::exception& e) {
      PrintError(layoutName + ": " + e.what());
      return kRefused;
    }
  } else {
    const std::optional<int> rolls = Integer(v.at("--rolls"));
    // The default applies only when the option is absent; a malformed value stays empty and is
    // rejected below.
    const std::optional<int> difficulty = v.count("--difficulty") ? Integer(v.at("--difficulty")) : 3;
    const std::optional<int> seed = v.count("--seed") ? Integer(v.at("--seed")) : 1;
    if (!rolls || *rolls < 1 || *rolls > 16 || !difficulty || *difficulty < 1 || *difficulty > 5 || !seed) {
      PrintError("--rolls takes 1 to 16, --difficulty 1 to 5, --seed a whole number");
      return kBadCommandLine;
    }
    // A negative seed is allowed and wraps to a large unsigned value.
    const std::optional<Layout> proposed = ProposeLayout(fitted, picture, *rolls, *difficulty, static_cast<unsigned>(*seed));
    if (!proposed) {
      PrintError("no playable layout of " + std::to_string(*rolls) +
                 " strips found on this picture; try fewer rolls or give a layout");
      return kRefused;
    }
    layout = *proposed;
    layoutName = "proposed layout";
  }

  // Given and proposed layouts both pass through here, and warnings are printed even when a
  // refusal follows.
  const Findings findings = Check(layout, picture);
  for (const std::string& warning : findings.warnings) PrintWarning(layoutName + ": " + warning);
  if (!findings.refusal.empty()) {
    PrintError(layoutName + ": " + findings.refusal);
    return kRefused;
  }
  // Placed after the refusal, so a refused layout is not saved, and before the --check exit, so
  // --check still saves an accepted one.
  if (v.count("--write-layout")) {
    const std::string& file = v.at("--write-layout");
    if (!WriteWholeFile(file, Pretty(WriteLayout(layout, picture)), error)) {
      PrintError(error);
      return kNotWritten;
    }
    PrintWritten(file);
  }
  if (args.check) return 0;

  // Stays empty without --silhouette, and WriteLevel receives it that way.
  std::optional<Image> mask;
  if (v.count("--silhouette")) {
    mask = ReadPng(v.at("--silhouette"), error);
    if (!mask) {
      PrintError(error);
      return kRefused;
    }
  }
  rulo::Color board = DefaultBoardColour(fitted);
  if (v.count("--board-color")) {
    const std::optional<rulo::Color> colour = HexColour(v.at("--board-color"));
    if (!colour) {
      PrintError("--board-color takes #rrggbb");
      return kBadCommandLine;
    }
    board = *colour;
  }

  const std::filesystem::path content = v.count("--content") ? v.at("--content") : RULO_DEFAULT_CONTENT_DIR;
  if (!WriteLevel(content, LevelNames{name, prefix}, layout, fitted, picture, mask, board, error)) {
    PrintError(error);
    return kNotWritten;
  }
  // What was written must load as the game loads it, the new level included even before a scene names it.
  return ProveLevel(content, name);
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = Parse(argc, argv);
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Tested after help, so asking for help succeeds even when required options are absent.
  if (!args.error.empty()) {
    PrintError(args.error);
    std::fputs(kUsage, stderr);
    return kBadCommandLine;
  }
  // Whatever fails, one line and a failure status, never an abort.
  try {
    return Run(args);
  } catch (const std::exception& e) {
    PrintError(std::string("internal error: ") + e.what());
    return 1;
  }
}
