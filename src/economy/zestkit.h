// The analytics facade: accepts the level start and finish reports, logs each as "analytics: <json>" and
// appends it as one JSON line to analytics.jsonl in the data directory, a regular file kept under
// kMaxFileBytes by dropping its oldest lines. It sends nothing anywhere.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace rulo {

class Zestkit {
 public:
  // A player's own level (customLevel) is reported with "customLevel": true; the game's own without the field.
  static void OnGameStarted(const std::string& levelNumber, bool customLevel = false);
  static void OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                             const std::map<std::string, std::string>& eventProperties = {}, bool customLevel = false);

  // Where the reports go; empty (the default) means analytics.jsonl beside the persistent settings
  // store, and nowhere for an in-memory store.
  static void SetOutputPath(std::string path);
  static std::string OutputPath();

  // Past this size the file keeps only its newest whole lines within kKeptBytes (about 1 500 reports).
  static constexpr std::size_t kMaxFileBytes = std::size_t{128} << 10;
  static constexpr std::size_t kKeptBytes = std::size_t{96} << 10;
};

}  // namespace rulo
