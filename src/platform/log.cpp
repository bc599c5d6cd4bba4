/*
 * Formats log lines and hands each to up to three outputs: stderr, a file and a sink. All settings
 * sit in one shared state that the setters change and Log reads.
 */
#include "platform/log.h"

#include <cstdio>
#include <fstream>

namespace rulo {
namespace {

struct LogState {
  bool toStderr = true;
  std::ofstream file;
  LogSink sink;
};

LogState& State() {
  // Built on first use, so logging from another file's static initialisers works.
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

std::string FormatLogLine(LogLevel level, std::string_view text) {
  std::string line = "[";
  line += LevelName(level);
  line += "] ";
  line += text;
  return line;
}

void Log(LogLevel level, std::string_view text) {
  LogState& state = State();
  const std::string line = FormatLogLine(level, text);
  if (state.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
  if (state.file.is_open()) state.file << line << '\n' << std::flush;
  // The sink gets the level and the bare text, without the "[warning] " prefix.
  if (state.sink) state.sink(level, text);
}

bool SetLogFile(const std::string& path) {
  LogState& state = State();
  // Opening a stream that is still open would fail.
  if (state.file.is_open()) state.file.close();
  if (path.empty()) return true;
  state.file.open(path, std::ios::app);
  return state.file.is_open();
}

void SetLogToStderr(bool on) { State().toStderr = on; }

void SetLogSink(LogSink sink) { State().sink = std::move(sink); }

}  // namespace rulo
