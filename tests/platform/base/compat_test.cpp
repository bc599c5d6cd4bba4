#include "platform/base/compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace rulo {
namespace {

// The browser build parses floats with the strtof fallback; here it must agree with libstdc++'s
// std::from_chars on value, stop position and error for every kind of text the game reads.
TEST(FloatFromChars, AgreesWithTheStandardLibrary) {
  const std::string_view cases[] = {
      "0",       "1.5",   "-2.25",    "12",      "0.1",      "3.4028235e38", "1e39", "-1e39", "1e-50",
      "7.5x",    "1.5.2", "",         "-",       "+1",       " 1",           "\t2",  "abc",   ".5",
      "5.",      "1e",    "1e+",      "2E3",     "0x1A",     "-0x1",         "inf",  "-inf",  "nan",
      "1,5",     "42 ",   "00012.50", "-0",      "1e-45",    "9999999999999999999999",
  };
  for (std::string_view text : cases) {
    float expected = -123.0f;
    float actual = -123.0f;
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto got = compat_detail::FloatFromChars(text.data(), text.data() + text.size(), actual);
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(got.ec, want.ec);
    EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data());
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual));
    } else {
      EXPECT_EQ(actual, expected);
      EXPECT_EQ(std::signbit(actual), std::signbit(expected));
    }
  }
}

TEST(FromChars, ReadsIntegersInAnyBase) {
  const std::string_view text = "ff";
  unsigned value = 0;
  const auto result = FromChars(text.data(), text.data() + text.size(), value, 16);
  EXPECT_EQ(result.ec, std::errc());
  EXPECT_EQ(value, 255u);
}

}  // namespace
}  // namespace rulo
