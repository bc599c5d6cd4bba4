// Collects the engine log's warning lines for one test and keeps them off stderr.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/log.h"

namespace rulo::testing {

class CapturedWarnings {
 public:
  CapturedWarnings() {
    SetLogToStderr(false);
    SetLogSink([this](LogLevel level, std::string_view text) {
      if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
  }
  ~CapturedWarnings() {
    SetLogSink(nullptr);
    SetLogToStderr(true);
  }
  CapturedWarnings(const CapturedWarnings&) = delete;
  CapturedWarnings& operator=(const CapturedWarnings&) = delete;

  std::vector<std::string> warnings;
};

}  // namespace rulo::testing
