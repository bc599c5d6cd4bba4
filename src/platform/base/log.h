// Engine log: information, warning and error lines on stderr and, optionally, a log file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rulo {

enum class LogLevel { Info, Warning, Error };

// Writes "[info] text", "[warning] text" or "[error] text" as one line.
void Log(LogLevel level, std::string_view text);
inline void LogInfo(std::string_view text) { Log(LogLevel::Info, text); }
inline void LogWarning(std::string_view text) { Log(LogLevel::Warning, text); }
inline void LogError(std::string_view text) { Log(LogLevel::Error, text); }

// Also append every line to this file (empty path: stop). Returns false, with the reason in `error`, when it
// cannot be opened or is not a regular file. A file that stops taking lines (a full disk) is dropped with one
// warning.
bool SetLogFile(const std::string& path, std::string* error = nullptr);

// Lines go to stderr unless silenced (tests silence it and read a capture instead).
void SetLogToStderr(bool on);

// Every line is also handed to this sink while one is set (tests capture lines this way).
using LogSink = std::function<void(LogLevel, std::string_view)>;
void SetLogSink(LogSink sink);

// While one lives, every log line goes to its sink alone, not to stderr, the log file or the sink above (a check
// that plays the game keeps the game's own lines to itself). The one before it comes back when it ends.
class LogDiversion {
 public:
  explicit LogDiversion(LogSink sink);
  ~LogDiversion();
  LogDiversion(const LogDiversion&) = delete;
  LogDiversion& operator=(const LogDiversion&) = delete;

 private:
  LogSink previous_;
};

// Trace lines for --trace: "[trace] <frame> <text>" on stdout, only while tracing is on.
void SetTraceEnabled(bool on);
bool TraceEnabled();
void Trace(std::string_view text);
// Every trace line is also handed to this sink while one is set (tests read traces this way).
void SetTraceSink(std::function<void(std::string_view line)> sink);

// Control characters shown escaped (\n, \t, \x1b, \x00): a logged text cannot forge a line or
// drive a terminal.
std::string EscapeControls(std::string_view text);
// A line as it is written, for tests that compare text.
std::string FormatLogLine(LogLevel level, std::string_view text);

}  // namespace rulo
