/*
 * Turns the text of a pointer script into steps in time order and replays them against a running
 * engine. ParseScript gives each line to a LineReader together with the time of the last step
 * kept, so the steps it returns never go back in time, and Feed relies on that to stop at the
 * first one not yet due. A bad line or file travels up as ContentError, which LoadScriptOption
 * turns into a log line and false. Playback keeps an index that only moves forward and at most one
 * press under way, which holds back the steps after it.
 */
#include "app/shared/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/base/checked_files.h"
#include "platform/base/compat.h"
#include "platform/base/log.h"

namespace rulo::app {

namespace {

// Counts bytes of the quoted text alone: 100 are shown whole, while a text of 101 shows its first
// 100 and then three dots.
constexpr std::size_t kMaxQuotedLine = 100;

// The whole field must be used up, so "12px" is refused. A NaN must not get through: both
// comparisons in ReadTime would be false for it.
std::optional<float> ParseFloat(std::string_view text) {
  float value = 0;
  const auto [end, error] = FromChars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The parser itself accepts a minus sign, so "-1" is refused by the range test; a number too large
// for 64 bits comes back as an error.
std::optional<std::int64_t> ParseFinger(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<PointerEvent::Kind> ParseKind(std::string_view text) {
  if (text == "down") return PointerEvent::Kind::Down;
  if (text == "move") return PointerEvent::Kind::Move;
  if (text == "up") return PointerEvent::Kind::Up;
  return std::nullopt;
}

// The fields are views into the caller's text and live only as long as it does. The last field has
// no space after it, so the search gives npos and min cuts that back to the text's size.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  constexpr std::string_view kSpace = " \t\v\f";
  for (std::size_t at = text.find_first_not_of(kSpace); at != std::string_view::npos;
       at = text.find_first_not_of(kSpace, at)) {
    const std::size_t end = std::min(text.find_first_of(kSpace, at), text.size());
    fields.push_back(text.substr(at, end - at));
    at = end;
  }
  return fields;
}

std::string FormatSeconds(float seconds) {
  std::ostringstream out;
  out << seconds;
  return out.str();
}

std::string Quoted(std::string_view text) {
  // Appended piece by piece: GCC 12 at -O3 misreads `"\"" + std::string(...)` as an overlapping copy.
  const bool cut = text.size() > kMaxQuotedLine;
  std::string quoted(1, '"');
  quoted.append(cut ? text.substr(0, kMaxQuotedLine) : text);
  quoted.append(cut ? "...\"" : "\"");
  return quoted;
}

// Reads one line of a script; throws with the line's place and text when it does not parse.
class LineReader {
 public:
  LineReader(const std::string& name, int number, std::string_view text) : name_(name), number_(number), text_(text) {}

  [[noreturn]] void Fail(std::string_view expected, std::string_view found) const {
    throw ContentError(name_ + ": line " + std::to_string(number_) + ": expected " + std::string(expected) +
                       ", found " + std::string(found) + " in " + Quoted(text_));
  }

  template <class T>
  T Require(std::optional<T> value, std::string_view expected, std::string_view field) const {
    if (!value) Fail(expected, Quoted(field));
    return *value;
  }

  std::optional<ScriptStep> Read(float earliest) const {
    // Without a '#', find gives npos and substr keeps the whole line. The cut comes before the
    // split, so "1 up 5 5#end" still has four fields.
    const std::string_view content = text_.substr(0, text_.find('#'));
    const std::vector<std::string_view> fields = Fields(content);
    if (fields.empty()) return std::nullopt;
    // Tested before the field count, since a press has three fields and an event at least four. A
    // name containing a space makes four, and the line then fails on its kind.
    if (fields.size() == 3 && fields[1] == "press") return ReadPress(fields, earliest);
    if (fields.size() < 4 || fields.size() > 5)
      Fail("\"<seconds> down|move|up <x> <y> [finger]\"", std::to_string(fields.size()) + " fields");

    ScriptStep step = ReadTime(fields[0], earliest);
    step.event.kind = Require(ParseKind(fields[1]), "down, move or up", fields[1]);
    step.event.position.x = Require(ParseFloat(fields[2]), "an x position in pixels", fields[2]);
    step.event.position.y = Require(ParseFloat(fields[3]), "a y position in pixels", fields[3]);
    if (fields.size() == 5)
      step.event.pointerId = Require(ParseFinger(fields[4]), "a finger id (an integer of at least 0)", fields[4]);
    else
      step.event.pointerId = 0;
    return step;
  }

 private:
  ScriptStep ReadTime(std::string_view field, float earliest) const {
    ScriptStep step;
    step.line = number_;
    step.seconds = Require(ParseFloat(field), "a time in seconds", field);
    if (step.seconds < 0) Fail("a time of at least 0", Quoted(field));
    // Equal times pass, and such steps play in the order of their lines.
    if (step.seconds < earliest)
      Fail("a time of at least " + FormatSeconds(earliest) + " (times may not go backwards)", Quoted(field));
    return step;
  }

  ScriptStep ReadPress(const std::vector<std::string_view>& fields, float earliest) const {
    ScriptStep step = ReadTime(fields[0], earliest);
    step.press = std::string(fields[2]);
    // Checked while parsing, so a bad entry is reported with its line before anything is played.
    if (!IsPressEntry(step.press)) Fail("an object name or wait:SECONDS", Quoted(fields[2]));
    return step;
  }

  // A reference and a view, not copies: the reader must not outlive the name and line it was
  // given. ParseScript uses it only as a temporary.
  const std::string& name_;
  int number_;
  std::string_view text_;
};

}  // namespace

std::vector<ScriptStep> ParseScript(std::istream& in, const std::string& name) {
  std::vector<ScriptStep> steps;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // getline removes only the newline. The carriage return of a CRLF file is not among the spaces
    // of Fields, so "480\r" would fail as a number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const float earliest = steps.empty() ? 0.0f : steps.back().seconds;
    if (auto step = LineReader(name, number, line).Read(earliest)) steps.push_back(*step);
  }
  // End of file and a read error both end the loop; only bad() tells a script cut short from a
  // complete one.
  if (in.bad()) throw ContentError(name + ": cannot read the script");
  return steps;
}

ScriptPlayer ScriptPlayer::Load(const std::string& path) {
  // A regular file only: a FIFO would hold the run before its first frame for ever, and a folder or a device
  // is no script.
  const FileRead read = ReadRegularFile(path, kMaxScriptBytes);
  switch (read.status) {
    case FileRead::Status::Ok: break;
    case FileRead::Status::TooLarge:
      throw ContentError(path + ": expected a script of at most " + std::to_string(kMaxScriptBytes >> 20) +
                         " MiB, found a larger file");
    case FileRead::Status::Refused:
    case FileRead::Status::Failed: throw ContentError(path + ": cannot open the script (" + read.reason + ")");
  }
  std::istringstream lines(read.bytes);
  return ScriptPlayer(ParseScript(lines, path));
}

void ScriptPlayer::Feed(Engine& engine, float frameSeconds) {
  // The game time the coming Step will reach, computed the way the engine computes it.
  const float frameDelta = frameSeconds * engine.Time().timeScale;
  const float frameTime = engine.Time().time + frameDelta;
  // A press from an earlier frame goes first. Once it is over, the loop below catches up on the
  // steps that fell due meanwhile. A failed press stays in press_, where Failed reads it, and
  // nothing after it is played.
  if (press_) {
    press_->BeforeFrame(engine);
    if (!press_->Done() || press_->Failed()) return;
    press_.reset();
  }
  // From time 0 with a 1/60 s frame at scale 1, a step at 0.01 is played now and one at 0.02 in
  // the next frame.
  while (next_ < steps_.size() && steps_[next_].seconds <= frameTime) {
    const ScriptStep& step = steps_[next_++];
    if (step.press.empty()) {
      engine.Service<PointerInput>().Push(step.event);
      continue;
    }
    press_.emplace(std::vector<std::string>{step.press});
    press_->BeforeFrame(engine);
    if (!press_->Done() || press_->Failed()) return;
    press_.reset();
  }
}

bool LoadScriptOption(const std::string& path, std::optional<ScriptPlayer>& player) {
  // Cleared first, so a failed load leaves no earlier player behind.
  player.reset();
  if (path.empty()) return true;
  try {
    player = ScriptPlayer::Load(path);
    return true;
  } catch (const ContentError& e) {
    LogError(e.what());
    return false;
  }
}

}  // namespace rulo::app
