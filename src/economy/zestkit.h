// The analytics facade: accepts the level start and finish reports and appends each as one JSON
// line to analytics.jsonl in the data directory. It sends nothing anywhere.
#pragma once

#include <map>
#include <string>

namespace rulo {

class Zestkit {
 public:
  static void OnGameStarted(const std::string& levelNumber);
  static void OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                             const std::map<std::string, std::string>& eventProperties = {});

  // Where the reports go; empty (the default) means analytics.jsonl beside the persistent settings
  // store, and nowhere for an in-memory store.
  static void SetOutputPath(std::string path);
  static std::string OutputPath();
};

}  // namespace rulo
