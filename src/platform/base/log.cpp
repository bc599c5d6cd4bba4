/*
 * Sends log and trace lines to their outputs, all reading one process-wide state. A log message
 * has its control characters escaped, then goes either to the diversion alone or to stderr, the
 * sink and the file in that order. Trace lines take a separate path to stdout and their own sink,
 * so a diversion does not catch them. Nothing here locks the state.
 */
#include "platform/base/log.h"

#include <utility>

#include "platform/base/engine.h"

#include <cstdio>

#include "platform/base/checked_files.h"

namespace rulo {
namespace {

struct LogState {
  bool toStderr = true;
  OutputFile file;
  LogSink sink;
  LogSink diverted;
  bool trace = false;
  std::function<void(std::string_view)> traceSink;
};

LogState& State() {
  // Built on first use, so a line logged during another file's static initialization finds it
  // ready.
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, count as printable rather than as
    // negative values.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte != 0x7f) {
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      // High half first: byte 0x1b gives digits 1 and b, so "\x1b".
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string FormatLogLine(LogLevel level, std::string_view text) {
  std::string line = "[";
  line += LevelName(level);
  line += "] ";
  line += EscapeControls(text);
  return line;
}

namespace {

// A log file that stops taking lines is closed with one warning; the lines still go to stderr.
void CloseLogFile(LogState& state) {
  if (!state.file.IsOpen()) return;
  if (state.file.Close()) return;
  // Relies on the file no longer being open after a failed Close: this call would otherwise write
  // to it again.
  Log(LogLevel::Warning, "cannot write the log file " + state.file.Path() + " (" + state.file.Error() +
                             "); its lines go to stderr only");
}

}  // namespace

void Log(LogLevel level, std::string_view text) {
  LogState& state = State();
  // One line a message, whatever a save, a script or a file name holds.
  const std::string escaped = EscapeControls(text);
  // An empty diversion counts as none, and lines then take the usual outputs.
  if (state.diverted) return state.diverted(level, escaped);
  const std::string line = FormatLogLine(level, text) + "\n";
  if (state.toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
  if (state.sink) state.sink(level, escaped);
  if (state.file.IsOpen() && !(state.file.Write(line) && state.file.Flush())) CloseLogFile(state);
}

bool SetLogFile(const std::string& path, std::string* error) {
  LogState& state = State();
  // The previous file is given up first, so a failed open leaves no log file at all.
  CloseLogFile(state);
  if (path.empty()) return true;
  if (state.file.Open(path, OutputFile::Mode::Append)) return true;
  if (error) *error = state.file.Error();
  return false;
}

void SetLogToStderr(bool on) { State().toStderr = on; }

void SetLogSink(LogSink sink) { State().sink = std::move(sink); }

// Each diversion holds the one it replaced, so nested ones must end in reverse order of creation.
LogDiversion::LogDiversion(LogSink sink) : previous_(std::exchange(State().diverted, std::move(sink))) {}
LogDiversion::~LogDiversion() { State().diverted = std::move(previous_); }

void SetTraceEnabled(bool on) { State().trace = on; }
bool TraceEnabled() { return State().trace; }

void Trace(std::string_view text) {
  LogState& state = State();
  if (!state.trace) return;
  // Frame 0 stands in when no engine is current.
  const int frame = Engine::HasCurrent() ? Engine::Current().Time().frameCount : 0;
  std::string line = "[trace] " + std::to_string(frame) + " ";
  line += EscapeControls(text);
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
  if (state.traceSink) state.traceSink(line);
}

void SetTraceSink(std::function<void(std::string_view)> sink) { State().traceSink = std::move(sink); }

}  // namespace rulo
