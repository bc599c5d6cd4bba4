// rulo --check-content: every file the content refers to is read and checked without playing, one line per
// problem, exit 2 when there is any.
#include "app/shared/check_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

const fs::path kGameContent = fs::path(RULO_SOURCE_DIR) / "content";

// Gives each test its own full copy of the game's content, so a test can break files without
// touching the source tree.
class CheckContentTest : public ::testing::Test {
 protected:
  // Stderr logging stays off until TearDown turns it back on. Without the recursive option the
  // copy would leave out subfolders such as levels and fonts.
  void SetUp() override {
    SetLogToStderr(false);
    dir = testing::UniqueTempDir("rulo-check-content");
    fs::create_directories(dir);
    fs::copy(kGameContent, dir / "content", fs::copy_options::recursive);
  }
  void TearDown() override {
    fs::remove_all(dir);
    SetLogToStderr(true);
  }
  // Replaces the whole file. The temporary stream is flushed and closed at the end of the
  // statement, so a check run next reads the new text.
  void Write(const std::string& path, const std::string& text) { std::ofstream(dir / "content" / path) << text; }
  // A file of the copy edited in place.
  void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(dir / "content" / path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first occurrence is replaced. When there is none, the assertion below marks the
    // test failed but returns from this helper alone, so the calling test runs on.
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    Write(path, text.replace(at, from.size(), to));
  }
  std::string Full(const std::string& path) const { return (dir / "content" / path).string(); }

  fs::path dir;
};

TEST_F(CheckContentTest, TheGamesContentHasNoProblems) {
  EXPECT_THAT(app::ContentProblems(""), IsEmpty());
  const testing::GameRun run = testing::RunGame("--check-content");
  EXPECT_EQ(run.status, 0);
  // Fatal, because the next line indexes run.lines[0]. The pattern there leaves the number of
  // files open, so adding content does not break the test.
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_THAT(run.lines[0], ::testing::MatchesRegex("\\[info\\] content checked: [0-9]+ files, no problems"));
}

// Broken files of every kind the content refers to, each found once, also behind one another in the same file
// and in files that only code names (the screens) or that only a headless run never opens (the fonts).
TEST_F(CheckContentTest, EveryBrokenFileIsOneLine) {
  Write("pictures/level03_rulo_1.png", "not a picture");
  Write("sounds/confetti_0.wav", "not a sound");
  Write("screens/Screen_Shop.json", "{\"children\": [");
  Write("data/UnlockSystemData.json", R"({"UnlockAssets": []})");
  Replace("levels/Level_02.json", R"("name": "Rulo_0",)", R"("name": "Rulo_0", "active": false,)");
  // The first brace in the file opens the root object, so the extra field lands at the top level
  // and is reported as /shine.
  Replace("materials/roll_side.json", "{", R"({"shine": 1, )");
  // mkfifo fails on a path that exists, so the font goes first. Opening a FIFO for reading
  // normally blocks until someone opens it for writing, so a check that opened the file before
  // looking at its type would hang here.
  fs::remove(dir / "content/fonts/Comfortaa-Bold.ttf");
  ASSERT_EQ(::mkfifo(Full("fonts/Comfortaa-Bold.ttf").c_str(), 0600), 0);
  const std::vector<std::string> expected = {
      Full("pictures/level03_rulo_1.png") + ": expected a PNG image, found data that is not PNG",
      Full("sounds/confetti_0.wav") + ": not a readable WAV file",
      Full("screens/Screen_Shop.json") +
          ": line 1, column 15: expected JSON, found syntax error while parsing value - unexpected end of input; "
          "expected '[', '{', or a literal",
      Full("data/UnlockSystemData.json") +
          ": /UnlockAssets: expected at least one unlockable item in UnlockAssets, found an empty list",
      Full("levels/Level_02.json") +
          ": /: expected rolls that are shown (active, under active parents), found \"RuloCont/Rulo_0\" hidden",
      Full("materials/roll_side.json") + ": /shine: expected a field of Material",
      Full("fonts/Comfortaa-Bold.ttf") + ": /: expected a content file, found a FIFO",
  };
  const std::vector<std::string> problems = app::ContentProblems((dir / "content").string());
  // Seven expected starts with seven different paths, and seven problems in all: no line can serve
  // two entries, so this count and the loop below together rule out an extra or repeated problem.
  // Order is left free.
  EXPECT_EQ(problems.size(), expected.size()) << ::testing::PrintToString(problems);
  for (const std::string& line : expected) EXPECT_THAT(problems, ::testing::Contains(::testing::StartsWith(line)));

  const testing::GameRun run = testing::RunGame("--check-content " + (dir / "content").string());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.lines.size(), expected.size()) << ::testing::PrintToString(run.lines);
  for (const std::string& line : run.lines) EXPECT_THAT(line, ::testing::StartsWith("[error] "));
}

TEST_F(CheckContentTest, AFolderWithoutASceneListIsOneLine) {
  // The whole line is compared here, not just its start, and a second problem would fail the test.
  fs::remove(dir / "content/scenes.json");
  EXPECT_THAT(app::ContentProblems((dir / "content").string()),
              ElementsAreArray({Full("scenes.json") + ": /: expected a content file, found none"}));
}

// Levels that read well but that no one can complete: each is made from the game's first level by one change in
// code, and the check must find it by playing the level as a player would, not by a list of bad values.
struct Unplayable {
  // Also the last part of the test's name, so it must be unique and hold only letters, digits and
  // underscores: 1e-30 is written 1e_30, and -50 is written minus_50.
  const char* name;
  std::function<void(nlohmann::json& level)> change;
};

// Returns a reference into the level, so edits through it change the level itself. A name that is
// not found throws, so a renamed object fails its case instead of silently leaving the level as it
// was.
nlohmann::json& Child(nlohmann::json& object, const std::string& name) {
  for (nlohmann::json& child : object.at("children"))
    if (child.at("name") == name) return child;
  throw std::runtime_error("no child " + name);
}
nlohmann::json& Component(nlohmann::json& object, const std::string& type) {
  for (nlohmann::json& component : object.at("components"))
    if (component.at("type") == type) return component;
  throw std::runtime_error("no component " + type);
}
void RemoveComponent(nlohmann::json& object, const std::string& type) {
  auto& list = object.at("components");
  // Erasing invalidates the iterator, so the loop must end right there. The cast to void discards
  // the iterator that erase returns.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->at("type") == type) return void(list.erase(it));
}
nlohmann::json& Cont(nlohmann::json& level) { return Child(level, "RuloCont"); }
nlohmann::json& Roll(nlohmann::json& level) { return Child(Cont(level), "Rulo_0"); }
nlohmann::json& Strip(nlohmann::json& level) { return Child(Roll(level), "Strip"); }
void SetZ(nlohmann::json& object, double z) {
  // Indexing creates missing keys as null. A missing position becomes the origin first; otherwise
  // writing index 2 into null would give [null, null, z]. An existing position keeps its x and y.
  nlohmann::json& position = object["transform"]["position"];
  if (position.is_null()) position = {0, 0, 0};
  position[2] = z;
}

const Unplayable kUnplayable[] = {
    {"roll_scale_0", [](auto& l) { Roll(l)["transform"]["scale"] = {0, 0, 0}; }},
    {"roll_scale_1e_30", [](auto& l) { Roll(l)["transform"]["scale"] = {1e-30, 1e-30, 1e-30}; }},
    {"container_scale_0", [](auto& l) { Cont(l)["transform"]["scale"] = {0, 0, 0}; }},
    {"container_scale_1e_30", [](auto& l) { Cont(l)["transform"]["scale"] = {1e-30, 1e-30, 1e-30}; }},
    {"roll_z_1000", [](auto& l) { SetZ(Roll(l), 1000); }},
    {"container_z_1e6", [](auto& l) { SetZ(Cont(l), 1e6); }},
    {"level_root_scale_0", [](auto& l) { l["transform"]["scale"] = {0, 0, 0}; }},
    {"strip_inactive", [](auto& l) { Strip(l)["active"] = false; }},
    {"strip_removed",
     [](auto& l) {
       // The erase goes by position, so this case matches its name only while Strip comes first
       // among the roll's children.
       auto& children = Roll(l).at("children");
       children.erase(children.begin());
     }},
    {"strip_scale_0", [](auto& l) { Strip(l)["transform"]["scale"] = {0, 0, 0}; }},
    {"strip_z_minus_50", [](auto& l) { SetZ(Strip(l), -50); }},
    {"strip_without_sprite_renderer", [](auto& l) { RemoveComponent(Strip(l), "SpriteRenderer"); }},
    {"strip_without_texture", [](auto& l) { Component(Strip(l), "SpriteRenderer")["sprite"].erase("texture"); }},
    {"roll_collider_disabled", [](auto& l) { Component(Roll(l), "MeshCollider")["enabled"] = false; }},
    {"roll_layer_mask_0", [](auto& l) { Component(l, "RuloControl")["RuloLayerMask"] = 0; }},
    {"roll_on_layer_default", [](auto& l) { Roll(l)["layer"] = "Default"; }},
    {"roll_depth_0", [](auto& l) { Component(Roll(l), "Rulo")["depth"] = 0; }},
    {"roll_depth_minus_1", [](auto& l) { Component(Roll(l), "Rulo")["depth"] = -1; }},
    {"null_mesh_collider", [](auto& l) { Component(Roll(l), "Rulo")["MeshCollider"] = nullptr; }},
    {"null_mesh_filter", [](auto& l) { Component(Roll(l), "Rulo")["MeshFilter"] = nullptr; }},
    {"null_offset_referans", [](auto& l) { Component(Roll(l), "Rulo")["OffsetReferans"] = nullptr; }},
    {"null_rulo_cont", [](auto& l) { Component(l, "RuloControl")["RuloCont"] = nullptr; }},
    {"null_deform_host", [](auto& l) { Component(Roll(l), "Rulo")["deformHost"] = nullptr; }},
    {"touch_control_disabled", [](auto& l) { Component(l, "RuloControl")["enabled"] = false; }},
    {"bend_axis_out_of_range", [](auto& l) { Component(Roll(l), "BendModifier")["axis"] = 7; }},
};

// CheckContentTest already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UnplayableLevelTest : public CheckContentTest, public ::testing::WithParamInterface<Unplayable> {};

TEST_P(UnplayableLevelTest, IsFoundByTheCheckNamingTheLevel) {
  const std::string path = "levels/Level_01.json";
  nlohmann::json level = nlohmann::json::parse(std::ifstream(dir / "content" / path));
  GetParam().change(level);
  Write(path, level.dump(2));
  // Only the changed level is passed to the check, and the first problem must name it. The wording
  // after the path is not asserted; it is printed below for each case.
  const std::vector<std::string> problems = app::ContentProblems((dir / "content").string(), {path});
  ASSERT_FALSE(problems.empty());
  EXPECT_THAT(problems[0], ::testing::StartsWith(Full(path) + ": ")) << ::testing::PrintToString(problems);
  std::printf("%s\n", problems[0].c_str());
}

INSTANTIATE_TEST_SUITE_P(Levels, UnplayableLevelTest, ::testing::ValuesIn(kUnplayable),
                         [](const auto& info) { return std::string(info.param.name); });

// The same first level as it is passes the play proof, and so does every level of the game (above).
TEST_F(CheckContentTest, TheFirstLevelAsItIsPassesThePlayProof) {
  // The control for the cases above: same call, same file, no change. Without it, a check that
  // refused every level would pass them all.
  EXPECT_THAT(app::ContentProblems((dir / "content").string(), {"levels/Level_01.json"}), IsEmpty());
}

}  // namespace
}  // namespace rulo
