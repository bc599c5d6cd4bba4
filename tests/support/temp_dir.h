// A fresh folder for one test. ctest runs every test in a process of its own, many at once, so the
// name carries the process id and the test's name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace rulo::testing {

// GCC 12 at -O3 sees an overlap that cannot happen in `"-" + std::string` (a known false -Wrestrict).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
inline std::filesystem::path UniqueTempDir(std::string_view prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name(prefix);
  name += "-" + std::to_string(::getpid());
  if (info) name += std::string("-") + info->test_suite_name() + "-" + info->name();
  // Parameterised tests have slashes in their names: one folder all the same.
  std::replace(name.begin(), name.end(), '/', '_');
  std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  return dir;
}
#pragma GCC diagnostic pop

}  // namespace rulo::testing
