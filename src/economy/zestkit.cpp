/*
 * Turns level starts and finishes into JSON lines in a file. Both reports pass through Append,
 * which asks OutputPath afresh each time, so a changed path counts from the next report. An empty
 * path drops the report silently.
 */
#include "economy/zestkit.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/data/prefs.h"

namespace rulo {
namespace {

// Built on first use, so it is ready even for a call during static initialisation.
std::string& ConfiguredPath() {
  static std::string path;
  return path;
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void Append(nlohmann::json report) {
  const std::string path = Zestkit::OutputPath();
  if (path.empty()) return;
  report["time"] = UtcNow();
  std::ofstream out(path, std::ios::app);
  // Flushed and closed here: a full disk shows only then, and a destructor would swallow it.
  if (out) out << report.dump() << '\n' << std::flush;
  if (out) out.close();
  // A failed open, write or close all leave the stream in a failed state, so one check covers
  // them.
  if (!out) LogWarning("analytics: cannot write " + path);
}

}  // namespace

void Zestkit::SetOutputPath(std::string path) { ConfiguredPath() = std::move(path); }

std::string Zestkit::OutputPath() {
  // A configured path wins even when the store is in memory only.
  if (!ConfiguredPath().empty()) return ConfiguredPath();
  const Prefs& prefs = Prefs::Current();
  if (!prefs.IsPersistent()) return {};
  return (std::filesystem::path(prefs.Path()).parent_path() / "analytics.jsonl").string();
}

void Zestkit::OnGameStarted(const std::string& levelNumber) {
  Append({{"event", "GameStarted"}, {"level", levelNumber}});
}

void Zestkit::OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                             const std::map<std::string, std::string>& eventProperties) {
  nlohmann::json report{{"event", "GameFinished"}, {"level", levelNumber}, {"levelComplete", levelComplete},
                        {"score", score}};
  // Without properties the key is left out, not written as an empty object.
  if (!eventProperties.empty()) report["properties"] = eventProperties;
  Append(std::move(report));
}

}  // namespace rulo
