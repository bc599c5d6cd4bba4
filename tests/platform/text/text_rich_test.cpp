/*
 * Feeds markup strings to ParseRichText and compares the returned list of runs with one written
 * out by hand. The small builders below make the expected runs, and one parameterised test serves
 * two tables: markup that is understood, and markup that must come back untouched. The comparison
 * is exact, so the number of runs, their order, their text and their attributes all count.
 */
#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace rulo {
namespace {

constexpr Color kRed{1, 0, 0, 1};
// Built with the same division by 255 because the runs are compared without tolerance: hex 80 is
// 128, so the channel has to be exactly 128 / 255.0f, not a rounded 0.5.
constexpr Color kTeal{0, 128 / 255.0f, 128 / 255.0f, 1};

TextRun Plain(std::string text) { return TextRun{std::move(text)}; }
TextRun Bold(std::string text) { return TextRun{std::move(text), true}; }
TextRun Colored(std::string text, Color c, bool bold = false) { return TextRun{std::move(text), bold, c}; }
// The fields are filled by position, so the colour slot needs an explicit nullopt to reach the
// size: the markup set no colour here.
TextRun Sized(std::string text, float size) { return TextRun{std::move(text), false, std::nullopt, size}; }

struct RichCase {
  const char* markup;
  std::vector<TextRun> runs;
};

class RichTextParse : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextParse, GivesTheRunsOfGoodMarkupAndTheTextAsWrittenOtherwise) {
  EXPECT_EQ(ParseRichText(GetParam().markup), GetParam().runs) << GetParam().markup;
}

INSTANTIATE_TEST_SUITE_P(
    Good, RichTextParse,
    ::testing::Values(RichCase{"", {}}, RichCase{"Claim 2x", {Plain("Claim 2x")}},
                      RichCase{"<b>Claim</b> 2x", {Bold("Claim"), Plain(" 2x")}},
                      RichCase{"<color=#FF0000>-50</color>", {Colored("-50", kRed)}},
                      RichCase{"<color=#008080>ok</color>", {Colored("ok", kTeal)}},
                      RichCase{"<size=48>7</size>/9", {Sized("7", 48), Plain("/9")}},
                      RichCase{"<size=12.5>x</size>", {Sized("x", 12.5f)}},
                      // Nested tags add up; closing the inner one goes back to the outer attributes.
                      RichCase{"<b>a<color=#ff0000>b</color>c</b>", {Bold("a"), Colored("b", kRed, true), Bold("c")}},
                      RichCase{"<b></b>", {}},
                      // Same attributes on both sides of a tag pair make one run.
                      RichCase{"a<b></b>b", {Plain("ab")}},
                      RichCase{"{0}% completed!", {Plain("{0}% completed!")}}));

// One bad tag spoils the whole string: it comes back as a single plain run with its tags still in
// it, and no part is styled. For crossed tags, "<b><color=#ff0000>x</b></color>" gives neither
// bold nor red, although each tag is well formed.
INSTANTIATE_TEST_SUITE_P(
    Bad, RichTextParse,
    ::testing::Values(RichCase{"<b>unclosed", {Plain("<b>unclosed")}},
                      RichCase{"stray</b>", {Plain("stray</b>")}},
                      RichCase{"<i>unknown</i>", {Plain("<i>unknown</i>")}},
                      RichCase{"<B>case</B>", {Plain("<B>case</B>")}},
                      RichCase{"<color=red>x</color>", {Plain("<color=red>x</color>")}},
                      RichCase{"<color=#FF00>x</color>", {Plain("<color=#FF00>x</color>")}},
                      RichCase{"<color=#GG0000>x</color>", {Plain("<color=#GG0000>x</color>")}},
                      RichCase{"<size=0>x</size>", {Plain("<size=0>x</size>")}},
                      RichCase{"<size=-4>x</size>", {Plain("<size=-4>x</size>")}},
                      RichCase{"<size=1e9>x</size>", {Plain("<size=1e9>x</size>")}},
                      RichCase{"<size=nan>x</size>", {Plain("<size=nan>x</size>")}},
                      RichCase{"<size=>x</size>", {Plain("<size=>x</size>")}},
                      RichCase{"<b=1>x</b>", {Plain("<b=1>x</b>")}},
                      RichCase{"<b><color=#ff0000>x</b></color>", {Plain("<b><color=#ff0000>x</b></color>")}},
                      RichCase{"a < b", {Plain("a < b")}},
                      RichCase{"<b>x</b", {Plain("<b>x</b")}},
                      RichCase{"<>", {Plain("<>")}}));

}  // namespace
}  // namespace rulo
