/*
 * Checks how a command line becomes settings: argument lists go through ParseOptions, and the
 * ParseResult that comes back holds either an empty error with usable options, or an error text.
 * Accepted and refused command lines sit in two tables, each walked by one loop, so a new rule
 * usually means a new row. A row is parsed by a call of its own and depends on no row before it.
 * The last test looks only at the help text from Usage.
 */
#include "app/shared/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace rulo::app {
namespace {

using ::testing::HasSubstr;

// One accepted command line and the checks on what it sets. A row checks only the fields it is
// about, so a change to another option's default leaves it alone.
struct GoodCase {
  // The arguments as the shell would hand them over, already split and without the program name:
  // "0 1" is one argument with a space in it.
  std::vector<std::string> args;
  // Runs only after the row parsed without an error. It returns nothing, and its EXPECT failures
  // are counted against the running test.
  std::function<void(const Options&)> check;
};

TEST(Options, NoArgumentsGiveTheDefaults) {
  const ParseResult r = ParseOptions({});
  // ASSERT rather than EXPECT: the fields below say nothing about defaults if the empty command
  // line was refused.
  ASSERT_EQ(r.error, "");
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.frames);
  EXPECT_FALSE(r.options.seed);  // the frontend chooses: 1 headless, fresh in a player's window
  EXPECT_EQ(r.options.windowWidth, 540);
  EXPECT_EQ(r.options.windowHeight, 960);
  EXPECT_TRUE(r.options.dataDir.empty());
  // No time is set by default, which lets the parser tell a missing --at from a given one when
  // --screenshot or --overdraw asks for it.
  EXPECT_FALSE(r.options.screenshotAt);
}

TEST(Options, GoodCommandLines) {
  // Rows also hold edges that must stay accepted: 0 frames, 10 rolls, and the seed
  // 18446744073709551615, the largest 64-bit unsigned value, whose successor is refused in the
  // other table. An option given twice is no error and the last one counts, so seeds 5 and then 6
  // give 6.
  const GoodCase cases[] = {
      {{"--headless", "--frames", "120", "--trace", "--debug"},
       [](const Options& o) {
         EXPECT_TRUE(o.headless && o.trace && o.debug);
         // --frames takes the argument after it, and parsing goes on at --trace. Were 120 left in
         // the list, it would be read as an option of its own and refused, as level1.json is.
         EXPECT_EQ(o.frames, 120);
       }},
      {{"--frames", "0"}, [](const Options& o) { EXPECT_EQ(o.frames, 0); }},
      {{"--picture", "me.jpg"},
       [](const Options& o) {
         EXPECT_EQ(o.pictureFile, "me.jpg");
         // The count of rolls when --picture comes without --rolls.
         EXPECT_EQ(o.rolls, 5);
       }},
      {{"--picture", "me.jpg", "--rolls", "10"}, [](const Options& o) { EXPECT_EQ(o.rolls, 10); }},
      {{"--seed", "18446744073709551615"}, [](const Options& o) { EXPECT_EQ(o.seed, 18446744073709551615ull); }},
      {{"--data-dir", "/tmp/d", "--content", "c", "--log", "run.log", "--script", "s.txt", "--profile", "p.csv"},
       [](const Options& o) {
         // Five path options in one row, each with a different value, so a value stored in the
         // wrong field shows up.
         EXPECT_EQ(o.profileFile, "p.csv");
         EXPECT_EQ(o.dataDir, "/tmp/d");
         EXPECT_EQ(o.contentDir, "c");
         EXPECT_EQ(o.logFile, "run.log");
         EXPECT_EQ(o.scriptFile, "s.txt");
       }},
      {{"--window", "1080x1920"},
       [](const Options& o) {
         EXPECT_EQ(o.windowWidth, 1080);
         EXPECT_EQ(o.windowHeight, 1920);
       }},
      {{"--safe-area", "47,0,34,0"},
       [](const Options& o) { EXPECT_EQ(o.safeArea, (ScreenInsets{47, 0, 34, 0})); }},
      {{"--at", "2.5", "--screenshot", "shot.png"},
       [](const Options& o) {
         EXPECT_EQ(o.screenshotFile, "shot.png");
         // An exact comparison is fine here, since 2.5 has an exact binary form. --at stands
         // before --screenshot in this row, so whether the two belong together can be judged only
         // once the whole line is read.
         EXPECT_EQ(o.screenshotAt, 2.5f);
       }},
      {{"--overdraw", "heat.png", "--at", "3"},
       [](const Options& o) {
         EXPECT_EQ(o.overdrawFile, "heat.png");
         // --at is satisfied by --overdraw alone, and asking for the heat map does not ask for a
         // screenshot too.
         EXPECT_TRUE(o.screenshotFile.empty());
         EXPECT_EQ(o.screenshotAt, 3.0f);
       }},
      {{"--help"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
      {{"-h"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
      {{"--seed", "5", "--seed", "6"}, [](const Options& o) { EXPECT_EQ(o.seed, 6u); }},
      {{"--headless", "--autoplay"},
       [](const Options& o) {
         EXPECT_TRUE(o.autoplay);
         // The field is tested for truth here and compared with a vector below, so "not given" is
         // a state of its own, apart from any list.
         EXPECT_FALSE(o.taps) << "without --taps the container order is played";
       }},
      {{"--taps", "2,0,1", "--headless", "--autoplay"},
       [](const Options& o) { EXPECT_EQ(o.taps, (std::vector<int>{2, 0, 1})); }},
      {{"--headless", "--autoplay", "--taps", "3"}, [](const Options& o) { EXPECT_EQ(o.taps, std::vector<int>{3}); }},
      {{"--headless", "--autoplay"},
       [](const Options& o) {
         EXPECT_EQ(o.levels, 1);
         EXPECT_FALSE(o.levelEnd) << "without --level-end the quickest presses are made";
       }},
      {{"--headless", "--autoplay", "--levels", "3", "--level-end",
        "Button_LevelEndMultiplyCollectedMoney_Claim,Button_RewardedWatched"},
       [](const Options& o) {
         EXPECT_EQ(o.levels, 3);
         // The list is cut at the commas and keeps its order.
         EXPECT_EQ(o.levelEnd,
                   (std::vector<std::string>{"Button_LevelEndMultiplyCollectedMoney_Claim", "Button_RewardedWatched"}));
       }},
      {{"--headless", "--autoplay", "--before-play", "Button_Shop,wait:5,Button_UpgradeSystem_Speed,wait:0"},
       [](const Options& o) {
         // Wait entries stay in the list as typed, in their place among the names; wait:0 is the
         // shortest one accepted.
         EXPECT_EQ(o.beforePlay,
                   (std::vector<std::string>{"Button_Shop", "wait:5", "Button_UpgradeSystem_Speed", "wait:0"}));
       }},
      {{"--headless", "--autoplay", "--level-end", "wait:0.5,Button_LevelEndCompleteAnimation_NextLevel,wait:3600"},
       [](const Options& o) {
         // Fractions are allowed, and wait:3600 is the longest accepted: the other table refuses
         // wait:3600.5.
         EXPECT_EQ(o.levelEnd,
                   (std::vector<std::string>{"wait:0.5", "Button_LevelEndCompleteAnimation_NextLevel", "wait:3600"}));
       }},
  };
  for (const GoodCase& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    // EXPECT lets the loop go on to the remaining rows, and the printed arguments tell which row
    // failed, as the line number is the same for all.
    EXPECT_EQ(r.error, "") << ::testing::PrintToString(c.args);
    if (r.error.empty()) c.check(r.options);
  }
}

// One refused command line and a piece of the message it must give.
struct BadCase {
  std::vector<std::string> args;
  const char* error;
};

TEST(Options, BadCommandLinesAreRefusedWithTheReason) {
  // Three kinds of refusal are mixed here: unknown arguments, values that are missing or out of
  // form or range, and options given without the one they depend on. Numbers must be used up
  // whole, so 12x is no count, and 99999999999 does not fit a 32-bit int. The nan rows matter
  // because nan compares false with everything, so a check like "above 3600" alone would let it
  // through.
  const BadCase cases[] = {
      {{"--fullscreen"}, "unknown option: --fullscreen"},
      {{"--picture"}, "--picture needs a PNG or JPEG file"},
      {{"--picture", "a.jpg", "--rolls", "0"}, "--rolls needs a count of rolls from 1 to 10"},
      {{"--picture", "a.jpg", "--rolls", "11"}, "--rolls needs a count of rolls from 1 to 10"},
      {{"--picture", "a.jpg", "--rolls", "three"}, "--rolls needs a count of rolls from 1 to 10"},
      {{"--rolls", "5"}, "--rolls needs --picture FILE"},
      {{"level1.json"}, "unknown option: level1.json"},
      {{"--frames"}, "--frames needs a count of frames"},
      {{"--frames", "-1"}, "--frames needs a count of frames"},
      {{"--frames", "12x"}, "--frames needs a count of frames"},
      {{"--frames", "99999999999"}, "--frames needs a count of frames"},
      {{"--seed", "-1"}, "--seed needs a non-negative integer"},
      {{"--seed", "18446744073709551616"}, "--seed needs a non-negative integer"},
      {{"--data-dir"}, "--data-dir needs a folder"},
      {{"--data-dir", ""}, "--data-dir needs a folder"},
      {{"--content"}, "--content needs a folder"},
      {{"--log", ""}, "--log needs a file"},
      {{"--profile"}, "--profile needs a file"},
      {{"--window", "540"}, "--window needs WxH"},
      {{"--safe-area", "47"}, "--safe-area needs four insets"},
      {{"--safe-area", "47,0,0"}, "--safe-area needs four insets"},
      {{"--safe-area", "47,0,0,0,0"}, "--safe-area needs four insets"},
      {{"--safe-area", "-1,0,0,0"}, "--safe-area needs four insets"},
      {{"--safe-area", "47,,0,0"}, "--safe-area needs four insets"},
      {{"--safe-area", "1e3,0,0,0"}, "--safe-area needs four insets"},
      {{"--window", "0x960"}, "--window needs WxH"},
      {{"--window", "540x-960"}, "--window needs WxH"},
      {{"--window", "540x960x2"}, "--window needs WxH"},
      {{"--window", "99999x960"}, "--window needs WxH"},
      {{"--screenshot", "a.png"}, "--screenshot needs --at SECONDS"},
      {{"--at", "1"}, "--at needs --screenshot FILE or --overdraw FILE"},
      {{"--overdraw", "a.png"}, "--overdraw needs --at SECONDS"},
      {{"--overdraw"}, "--overdraw needs a file"},
      {{"--headless", "--overdraw", "a.png", "--at", "1"}, "--overdraw needs a window"},
      {{"--screenshot", "a.png", "--at", "-1"}, "--at needs a time in seconds"},
      {{"--screenshot", "a.png", "--at", "soon"}, "--at needs a time in seconds"},
      {{"--screenshot", "a.png", "--at", "nan"}, "--at needs a time in seconds"},
      {{"--screenshot", "a.png", "--at", "inf"}, "--at needs a time in seconds"},
      {{"--script"}, "--script needs a file"},
      {{"--headless", "--autoplay", "--taps"}, "--taps needs roll indices"},
      {{"--headless", "--autoplay", "--taps", ""}, "--taps needs roll indices"},
      {{"--headless", "--autoplay", "--taps", "0,,1"}, "--taps needs roll indices"},
      {{"--headless", "--autoplay", "--taps", "0,1,"}, "--taps needs roll indices"},
      {{"--headless", "--autoplay", "--taps", "0,-1"}, "--taps needs roll indices"},
      {{"--headless", "--autoplay", "--taps", "0 1"}, "--taps needs roll indices"},
      {{"--headless", "--autoplay", "--taps", "99999999999"}, "--taps needs roll indices"},
      {{"--headless", "--taps", "0"}, "--taps needs --autoplay"},
      {{"--autoplay"}, "--autoplay needs --headless"},
      {{"--headless", "--autoplay", "--levels", "0"}, "--levels needs a count of at least 1"},
      {{"--headless", "--autoplay", "--levels", "two"}, "--levels needs a count of at least 1"},
      {{"--headless", "--autoplay", "--levels"}, "--levels needs a count of at least 1"},
      {{"--headless", "--levels", "2"}, "--levels needs --autoplay"},
      {{"--headless", "--autoplay", "--level-end", ""}, "--level-end needs button names"},
      {{"--headless", "--autoplay", "--level-end", "A,,B"}, "--level-end needs button names"},
      {{"--headless", "--autoplay", "--level-end", "A B"}, "--level-end needs button names"},
      {{"--headless", "--level-end", "A"}, "--level-end needs --autoplay"},
      {{"--headless", "--autoplay", "--before-play", "A,wait:soon"}, "--before-play needs object names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--before-play", "wait:-1"}, "--before-play needs object names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--before-play", "wait:inf"}, "--before-play needs object names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--before-play", "A,"}, "--before-play needs object names or wait:SECONDS"},
      {{"--headless", "--before-play", "A"}, "--before-play needs --autoplay"},
      // A wait is a finite number of seconds, at most an hour, for both lists.
      {{"--headless", "--autoplay", "--before-play", "wait:3600.5"}, "--before-play needs object names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--before-play", "wait:1e39"}, "--before-play needs object names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--before-play", "wait:nan"}, "--before-play needs object names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--level-end", "A,wait:soon"}, "--level-end needs button names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--level-end", "wait:-1"}, "--level-end needs button names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--level-end", "wait:inf"}, "--level-end needs button names or wait:SECONDS"},
      {{"--headless", "--autoplay", "--level-end", "wait:86400"}, "--level-end needs button names or wait:SECONDS"},
  };
  for (const BadCase& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    // A substring is enough, so "--level-end needs button names" also matches the longer message
    // that goes on with "or wait:SECONDS". A row that is wrongly accepted fails too, because its
    // empty error contains none of these texts.
    EXPECT_THAT(r.error, HasSubstr(c.error)) << ::testing::PrintToString(c.args);
  }
}

TEST(Options, UsageListsEveryOption) {
  const std::string usage = Usage();
  // The names are kept by hand: a new option is covered only once it is added here.
  for (const char* option : {"--headless", "--frames", "--data-dir", "--content", "--seed", "--trace", "--debug",
                             "--log", "--window", "--safe-area", "--screenshot", "--at", "--script", "--autoplay", "--taps", "--levels",
                             "--level-end", "--before-play", "--scene", "--profile", "--picture", "--rolls", "--help"})
    EXPECT_THAT(usage, HasSubstr(option));
}

}  // namespace
}  // namespace rulo::app
