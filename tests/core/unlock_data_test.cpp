// The unlock data asset: a good file loads in order; an empty list or a count below 1 stops at load
// with one line naming the file and the field, since the unlock screen divides by the count and
// takes the first item.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/m_data.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

// Each test writes its own data file into a temporary content root and loads it through the
// engine's Content service, so the checks made while loading run on real files.
class UnlockDataTest : public ::testing::Test {
 protected:
  UnlockDataTest() {
    SetLogToStderr(false);
    // The folder must exist before Write is called, because opening a file stream in a missing
    // folder fails without an exception.
    std::filesystem::create_directories(root / "data");
    engine.Service<Content>().SetRoot(root.string());
  }
  ~UnlockDataTest() override {
    SetLogToStderr(true);
    std::filesystem::remove_all(root);
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // Load reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(root / "data" / name) << text; }
  std::shared_ptr<UnlockSystemData> Load(const std::string& name) {
    return engine.Service<Content>().Load<UnlockSystemData>("data/" + name);
  }

  std::filesystem::path root = testing::UniqueTempDir("rulo-unlock-data");
  Engine engine;
};

TEST_F(UnlockDataTest, ItemsLoadInUnlockOrder) {
  // The second item leaves out both pictures and still loads: they are optional in the file, while
  // the count is checked.
  Write("good.json", R"({"UnlockAssets": [
      {"UnlockLevelCount": 5, "UnlockStrokeSprite": {"pixelsPerUnit": 50}, "UnlockColourfulSprite": {}},
      {"UnlockLevelCount": 10}]})");
  const auto data = Load("good.json");
  ASSERT_EQ(data->UnlockAssets.size(), 2u);
  EXPECT_EQ(data->UnlockAssets[0].UnlockLevelCount, 5);
  EXPECT_EQ(data->UnlockAssets[0].UnlockStrokeSprite.pixelsPerUnit, 50);
  EXPECT_EQ(data->UnlockAssets[1].UnlockLevelCount, 10);
}

TEST_F(UnlockDataTest, BadFilesStopAtLoadNamingTheFileAndTheField) {
  // The middle part of each message is the path to the field inside the JSON, with positions
  // counted from 0, so /UnlockAssets/1 is the second item. An empty list and a missing one are
  // told apart, and an unknown field is refused even when the items are good.
  const struct {
    std::string text;
    std::string error;  // after "<root>/data/bad.json: "
  } cases[] = {
      {R"({"UnlockAssets": []})", "/UnlockAssets: expected at least one unlockable item in UnlockAssets, found an empty list"},
      {R"({})", "/UnlockAssets: expected at least one unlockable item in UnlockAssets, found no UnlockAssets"},
      {R"({"UnlockAssets": [{"UnlockLevelCount": 5}, {"UnlockLevelCount": 0}]})",
       "/UnlockAssets/1/UnlockLevelCount: expected an UnlockLevelCount of at least 1, found 0"},
      {R"({"UnlockAssets": [{"UnlockLevelCount": -3}]})",
       "/UnlockAssets/0/UnlockLevelCount: expected an UnlockLevelCount of at least 1, found -3"},
      {R"({"UnlockAssets": [{"UnlockLevelCount": 2}], "Extra": 1})",
       "/Extra: expected a field of UnlockSystemData (UnlockAssets), found \"Extra\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    engine.Service<Content>().SetRoot(root.string());  // forget what the last case cached
    Write("bad.json", c.text);
    try {
      Load("bad.json");
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.what(), (root / "data" / "bad.json").string() + ": " + c.error);
    }
  }
}

// Loads the content the game itself uses instead of a written sample, so an edit to that data that
// drops an item or a picture fails here.
TEST(UnlockContentTest, TheGameOffersAtLeastFourItemsWithBothPictures) {
  SetLogToStderr(false);
  Engine engine;
  engine.Service<Content>().SetRoot(std::string(RULO_SOURCE_DIR) + "/content");
  const auto data = engine.Service<Content>().Load<UnlockSystemData>("data/UnlockSystemData.json");
  ASSERT_GE(data->UnlockAssets.size(), 4u);
  for (const UnlockAssets& item : data->UnlockAssets) {
    EXPECT_GE(item.UnlockLevelCount, 1);
    // Asserted, not just expected, because the textures are dereferenced in the size comparison
    // below.
    ASSERT_TRUE(item.UnlockStrokeSprite.texture);
    ASSERT_TRUE(item.UnlockColourfulSprite.texture);
    EXPECT_EQ(item.UnlockStrokeSprite.texture->width, item.UnlockColourfulSprite.texture->width)
        << "the colour picture fills over its outline, so both are one size";
  }
  SetLogToStderr(true);
}

}  // namespace
}  // namespace rulo
