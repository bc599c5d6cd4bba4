/*
 * Turns the command line into an Options record, or into a message about the first thing wrong
 * with it. ParseOptions walks the arguments once from left to right, and the small parsers above
 * it turn value texts into numbers, sizes and lists. Rules between options are checked only after
 * that walk, so the order in which options are given does not matter to them. On an error the
 * options hold whatever was read up to then, so the error has to be tested first.
 */
#include "app/shared/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/shared/press_by_name.h"
#include "platform/base/compat.h"

namespace rulo::app {
namespace {

// The number must use up the whole text: "12" passes, while "12px" stops before the end and fails.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = FromChars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Splits at the first x, so "540x960x2" leaves "960x2" for the height, which is refused. The width
// may already be written when the height fails.
bool ParseSize(const std::string& text, int& width, int& height) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) && width > 0 &&
         height > 0 && width <= 16384 && height <= 16384;
}

// "T,R,B,L": four insets in whole pixels from 0 to 16384, as CSS lists a box's edges.
bool ParseInsets(const std::string& text, ScreenInsets& out) {
  std::vector<int> values;
  std::size_t start = 0;
  // Stopping at a fifth value is enough to know the list is too long; the size test below then
  // refuses it. A trailing comma, as in "1,2,3,4,", leaves an empty item that fails as a number.
  while (values.size() < 5) {
    const std::size_t comma = text.find(',', start);
    int value = 0;
    if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), value) ||
        value < 0 || value > 16384)
      return false;
    values.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (values.size() != 4) return false;
  // Same order as in ChooseFrame: top, right, bottom, left.
  out = {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]),
         static_cast<float>(values[3])};
  return true;
}

// "i,j,k": non-negative roll indices, at least one.
bool ParseIndexList(const std::string& text, std::vector<int>& out) {
  // Starts from an empty list, but a failure part-way leaves the items read before it. "0,2,1"
  // gives three entries in that order, repeats are kept, and "0,2," fails on its empty last item.
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int index = 0;
    if (!ParseNumber(item, index) || index < 0) return false;
    out.push_back(index);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// "A,B,C": names without blanks, at least one.
bool ParseNameList(const std::string& text, std::vector<std::string>& out) {
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // A comma always separates, so no name can contain one; blanks are refused rather than
    // trimmed.
    if (item.empty() || item.find_first_of(" \t") != std::string::npos) return false;
    out.push_back(std::move(item));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// "A,wait:1,B": names to press and waits, as press_by_name.h reads them.
bool ParsePressList(const std::string& text, std::vector<std::string>& out) {
  if (!ParseNameList(text, out)) return false;
  // One bad entry refuses the whole list. The list cannot be empty here, since ParseNameList
  // accepts no empty item.
  return std::all_of(out.begin(), out.end(), IsPressEntry);
}

}  // namespace

// This text is kept by hand apart from the chain of tests in ParseOptions, so a new option has to
// be added in both.
const char* Usage() {
  return "usage: rulo [--headless] [--frames N] [--data-dir DIR] [--content DIR] [--seed N] [--trace]\n"
         "            [--debug] [--log FILE] [--window WxH] [--safe-area T,R,B,L] [--screenshot FILE --at SECONDS]\n"
         "            [--overdraw FILE --at SECONDS] [--script FILE] [--scene N] [--profile FILE] [--autoplay [--taps I,J,K] [--levels N]\n"
         "            [--level-end NAME,...] [--before-play NAME,...]] [--picture FILE [--rolls N]] [--made-level N]\n"
         "            [--check-content [DIR]] [--help]\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // Stores the message and returns a copy of the result, so that "return fail(...)" ends the parse
  // in one statement.
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  // The defaults of levels (1) and rolls (5) are also values a user may give, so the numbers alone
  // cannot tell whether the option was present. The checks after the loop need to know.
  bool levelsGiven = false, rollsGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one that begins with "--", and moves i past it so
    // the loop does not read it as an option. False when the option is the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--debug") {
      o.debug = true;
    } else if (a == "--help" || a == "-h") {
      // Only sets the flag: parsing goes on, so a wrong option after --help still gives an error.
      o.help = true;
    } else if (a == "--frames") {
      int n = 0;
      // 0 is accepted, and differs from leaving the option out, which keeps the optional empty.
      if (!value(v) || !ParseNumber(v, n) || n < 0) return fail("--frames needs a count of frames");
      o.frames = n;
    } else if (a == "--seed") {
      unsigned long long seed = 0;
      if (!value(v) || !ParseNumber(v, seed)) return fail("--seed needs a non-negative integer");
      o.seed = seed;
    } else if (a == "--data-dir") {
      // Read straight into the options. An empty argument is refused because an empty string there
      // already means that no folder was given; the file options below follow the same rule.
      if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a folder");
    } else if (a == "--content") {
      if (!value(o.contentDir) || o.contentDir.empty()) return fail("--content needs a folder");
    } else if (a == "--log") {
      if (!value(o.logFile) || o.logFile.empty()) return fail("--log needs a file");
    } else if (a == "--profile") {
      if (!value(o.profileFile) || o.profileFile.empty()) return fail("--profile needs a file");
    } else if (a == "--safe-area") {
      if (!value(v) || !ParseInsets(v, o.safeArea))
        return fail("--safe-area needs four insets in pixels, top,right,bottom,left, like 47,0,0,0");
    } else if (a == "--window") {
      if (!value(v) || !ParseSize(v, o.windowWidth, o.windowHeight)) return fail("--window needs WxH, like 540x960");
    } else if (a == "--screenshot") {
      if (!value(o.screenshotFile) || o.screenshotFile.empty()) return fail("--screenshot needs a file");
    } else if (a == "--overdraw") {
      if (!value(o.overdrawFile) || o.overdrawFile.empty()) return fail("--overdraw needs a file");
    } else if (a == "--at") {
      float at = 0;
      // The finite test is needed beside the sign test: a NaN is not less than 0 and would pass
      // that one.
      if (!value(v) || !ParseNumber(v, at) || !std::isfinite(at) || at < 0) return fail("--at needs a time in seconds");
      // Being optional, a time of 0 still counts as given in the checks below.
      o.screenshotAt = at;
    } else if (a == "--script") {
      if (!value(o.scriptFile) || o.scriptFile.empty()) return fail("--script needs a file");
    } else if (a == "--scene") {
      if (!value(v) || !ParseNumber(v, o.scene) || o.scene < 0) return fail("--scene needs a scene's build index");
    } else if (a == "--picture") {
      if (!value(o.pictureFile) || o.pictureFile.empty()) return fail("--picture needs a PNG or JPEG file");
    } else if (a == "--rolls") {
      if (!value(v) || !ParseNumber(v, o.rolls) || o.rolls < 1 || o.rolls > 10)
        return fail("--rolls needs a count of rolls from 1 to 10");
      rollsGiven = true;
    } else if (a == "--made-level") {
      // 0 is refused because it stands for no made level in Options.
      if (!value(v) || !ParseNumber(v, o.madeLevel) || o.madeLevel < 1)
        return fail("--made-level needs the number of a made level (1 or more)");
    } else if (a == "--check-content") {
      o.checkContent = true;
      // The folder is optional, so the next argument is taken only when it does not begin with
      // "--". In "--check-content --trace" the second stays for the next turn of the loop; in
      // "--check-content DIR" the folder lands in the same field as --content's, and whichever
      // comes later wins.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        o.contentDir = args[++i];
        if (o.contentDir.empty()) return fail("--check-content needs a folder, or nothing for --content's");
      }
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--taps") {
      // Parsed into a local list first, so o.taps is set only by a list that is good as a whole.
      std::vector<int> taps;
      if (!value(v) || !ParseIndexList(v, taps)) return fail("--taps needs roll indices, like 0,2,1");
      o.taps = std::move(taps);
    } else if (a == "--levels") {
      if (!value(v) || !ParseNumber(v, o.levels) || o.levels < 1) return fail("--levels needs a count of at least 1");
      levelsGiven = true;
    } else if (a == "--level-end") {
      std::vector<std::string> entries;
      if (!value(v) || !ParsePressList(v, entries))
        return fail("--level-end needs button names or wait:SECONDS (0 to 3600), like "
                    "Button_LevelEndMultiplyCollectedMoney_LoseIt,wait:1");
      o.levelEnd = std::move(entries);
    } else if (a == "--before-play") {
      std::vector<std::string> entries;
      if (!value(v) || !ParsePressList(v, entries))
        return fail("--before-play needs object names or wait:SECONDS (0 to 3600), like Button_Settings,wait:0.5");
      o.beforePlay = std::move(entries);
    } else {
      return fail("unknown option: " + a);
    }
  }
  // From here on the options are judged together, and the first broken rule is the one reported.
  // One --at serves both the screenshot and the overdraw view, so either of them satisfies it.
  if (!o.screenshotFile.empty() && !o.screenshotAt) return fail("--screenshot needs --at SECONDS");
  if (!o.overdrawFile.empty() && !o.screenshotAt) return fail("--overdraw needs --at SECONDS");
  if (o.screenshotAt && o.screenshotFile.empty() && o.overdrawFile.empty())
    return fail("--at needs --screenshot FILE or --overdraw FILE");
  if (!o.overdrawFile.empty() && o.headless) return fail("--overdraw needs a window (no --headless)");
  if (o.taps && !o.autoplay) return fail("--taps needs --autoplay");
  if (levelsGiven && !o.autoplay) return fail("--levels needs --autoplay");
  if (o.levelEnd && !o.autoplay) return fail("--level-end needs --autoplay");
  if (o.beforePlay && !o.autoplay) return fail("--before-play needs --autoplay");
  if (rollsGiven && o.pictureFile.empty()) return fail("--rolls needs --picture FILE");
  if (o.madeLevel && !o.pictureFile.empty()) return fail("--made-level and --picture each choose the first level: give one");
  // Comes after the rules that ask for --autoplay: --taps alone is told to add --autoplay, and
  // only with that added is it told to add --headless.
  if (o.autoplay && !o.headless) return fail("--autoplay needs --headless");
  // The error is still empty here, which is how callers know the command line is good.
  return result;
}

}  // namespace rulo::app
