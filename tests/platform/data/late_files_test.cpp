// Files that come after the start (late.json): their assets stand in at the index's size until the file is
// written and announced, then hold the file's own data; a file that is not what the index says, and a bad
// index, fail with the file and the place named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data/resources.h"
#include "platform/media/audio.h"
#include "platform/render/png_texture.h"
#include "platform/render/render.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

// A component whose one field is a texture, so a template that names it depends on a picture the
// index can list.
class PictureUser : public Component {
 public:
  std::shared_ptr<Texture> picture;
};
// Registered during static initialisation, before a test runs; the two strings must match the type
// and field names in the fixture's level.json.
const ComponentRegistration<PictureUser> kPictureUser("PictureUser", [](FieldTable<PictureUser>& f) {
  f.Add("picture", &PictureUser::picture);
});

const std::string kFixtures = std::string(RULO_SOURCE_DIR) + "/tests/fixtures";
const std::string kPicture = kFixtures + "/content/pictures/two_rows.png";  // 2x2, 75 bytes
const std::string kSound = kFixtures + "/sounds/tone_440.wav";              // 44144 bytes

std::string Bytes(const std::string& file) { return ReadBoundedFile(file, kMaxAssetBytes, "a file"); }

class LateFiles : public ::testing::Test {
 protected:
  LateFiles() : root_(testing::UniqueTempDir("rulo-late-files")) {
    Write("level.json", R"({"components": [{"type": "PictureUser", "picture": {"asset": "pictures/late.png"}}]})");
  }
  ~LateFiles() override { fs::remove_all(root_); }

  // Parent folders are made as needed, so a name such as pictures/late.png works in an empty root.
  // The temporary stream closes at the end of its statement, so the text is on disk when this
  // returns.
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  // The index of this fixture with one field of the picture's entry changed.
  void WriteIndex(const std::string& picture = R"("path": "pictures/late.png", "bytes": 75, "width": 2, "height": 2)") {
    // The argument is spliced between the entry's braces, so it is a bare list of JSON members.
    // The sound's entry is fixed at the size of tone_440.wav.
    Write(kLateFilesIndex, R"({"packs": [{"name": "level_02", "files": [{)" + picture +
                               R"(}]}, {"name": "sounds", "files": [{"path": "sounds/late.wav", "bytes": 44144}]}]})");
  }
  // The index must be written before this call: ABadIndexNamesItsPlace expects the ContentError to
  // come from here. Tests call it again after rewriting the index to have the new one read.
  Content& Start() {
    Content& content = engine_.Service<Content>();
    content.SetRoot(root_.string());
    return content;
  }
  // Gives the error's text, or an empty string when the file was taken. A search for the expected
  // words in an empty string finds nothing, so a wrongly accepted file still fails its test.
  std::string ArrivalError(Content& content, const std::string& path) {
    try {
      content.FileArrived(path);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }

  // The destructor's body deletes this folder while engine_ still exists; the members themselves
  // are destroyed afterwards.
  fs::path root_;
  Engine engine_;
};

// Holds on to the same texture and clip pointers from before the arrival to after it, which shows
// that the data is filled into the objects already handed out and not into new ones.
TEST_F(LateFiles, AssetsStandInAtTheIndexsSizeUntilTheirFilesArriveThenHoldTheirData) {
  WriteIndex();
  Content& content = Start();
  std::vector<std::string> wanted;
  // The handler is given the name of a pack, not of a file, so wanting the level reports level_02,
  // the pack that lists its picture.
  content.SetWantHandler([&](const std::string& pack) { wanted.push_back(pack); });
  const std::shared_ptr<Template> level = content.LoadTemplate("level.json");
  const auto picture = content.Load<Texture>("pictures/late.png");
  const auto sound = content.Load<AudioClip>("sounds/late.wav");
  // No picture exists on disk yet, so 2x2 can only come from the index.
  EXPECT_EQ(picture->width, 2);
  EXPECT_EQ(picture->height, 2);
  EXPECT_TRUE(picture->Pixels().empty());
  EXPECT_EQ(sound->name, "late");
  EXPECT_TRUE(sound->samples.empty());
  EXPECT_TRUE(content.Waiting(*level));
  content.Want(*level);
  content.Want(sound.get());
  EXPECT_EQ(wanted, (std::vector<std::string>{"level_02", "sounds"}));

  // Read before the arrival, since the arrival changes this very object.
  const std::uint64_t version = picture->version;
  fs::create_directories(root_ / "pictures");
  // The file has to be complete in its place before FileArrived is called, because that call
  // checks and reads it.
  fs::copy_file(kPicture, root_ / "pictures/late.png");
  content.FileArrived("pictures/late.png");
  EXPECT_FALSE(content.Waiting(*level));
  EXPECT_GT(picture->version, version) << "a renderer uploads it again";
  // Compared with a separate decoding of the fixture, so the pixels are checked and not just their
  // number.
  EXPECT_EQ(picture->Pixels(), DecodePng(Bytes(kPicture), kPicture)->rgba);
  EXPECT_EQ(content.Load<Texture>("pictures/late.png"), picture) << "the same asset, loaded once";

  fs::create_directories(root_ / "sounds");
  fs::copy_file(kSound, root_ / "sounds/late.wav");
  // The picture's arrival leaves the sound waiting: each file is announced by itself.
  EXPECT_TRUE(content.Waiting(sound.get()));
  content.FileArrived("sounds/late.wav");
  EXPECT_FALSE(content.Waiting(sound.get()));
  EXPECT_EQ(sound->samples, LoadWav(kSound)->samples);
}

// Where the data file brought the file after all (or the index lists one never used), it loads as any file.
TEST_F(LateFiles, AListedFileAlreadyThereLoadsAsUsual) {
  WriteIndex();
  fs::create_directories(root_ / "pictures");
  fs::copy_file(kPicture, root_ / "pictures/late.png");
  Content& content = Start();
  const std::shared_ptr<Template> level = content.LoadTemplate("level.json");
  EXPECT_FALSE(content.Waiting(*level));
  // Two by two pixels of four bytes each make 16.
  EXPECT_EQ(content.Load<Texture>("pictures/late.png")->Pixels().size(), 16u);
}

TEST_F(LateFiles, AFileNotAsTheIndexSaysIsRefusedWithItsName) {
  struct Case {
    const char* what;
    std::string entry;   // the picture's entry in the index
    std::string file;    // what arrives
    std::string expected;
  };
  const std::string picture = Bytes(kPicture);
  // The damaged picture keeps 40 real bytes and gets 35 of filler, 75 in all, so it passes the
  // size check and fails in the decoder. The one without PNG data is also 75 bytes long for that
  // reason.
  const std::vector<Case> cases = {
      {"another size in bytes", R"("path": "pictures/late.png", "bytes": 76, "width": 2, "height": 2)", picture,
       "pictures/late.png: /: expected 76 bytes, as late.json says, found 75"},
      {"another width and height", R"("path": "pictures/late.png", "bytes": 75, "width": 3, "height": 2)", picture,
       "pictures/late.png: /: expected a PNG image of 3x2, as late.json says, found 2x2"},
      {"damaged data", R"("path": "pictures/late.png", "bytes": 75, "width": 2, "height": 2)",
       picture.substr(0, 40) + std::string(35, 'x'), "pictures/late.png: expected a PNG image, found a damaged one"},
      {"no PNG at all", R"("path": "pictures/late.png", "bytes": 75, "width": 2, "height": 2)", std::string(75, 'x'),
       "pictures/late.png: expected a PNG image, found data that is not PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The picture of the case before must go first; found at the start, it would load as an
    // ordinary file and nothing would be left to arrive.
    fs::remove_all(root_ / "pictures");
    WriteIndex(c.entry);
    Content& content = Start();
    const std::shared_ptr<Template> level = content.LoadTemplate("level.json");
    Write("pictures/late.png", c.file);
    const std::string error = ArrivalError(content, "pictures/late.png");
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find(root_.string()), std::string::npos) << "names the file: " << error;
  }
  // Only files the index lists, once each, and never one outside the folder.
  WriteIndex();
  Content& content = Start();
  // level.json does exist in the folder, so it is refused for not being listed, not for being
  // absent.
  EXPECT_NE(ArrivalError(content, "level.json").find("expected a file listed in late.json"), std::string::npos);
  EXPECT_NE(ArrivalError(content, "../late.png").find("expected a path inside the content folder"), std::string::npos);
}

TEST_F(LateFiles, ABadIndexNamesItsPlace) {
  struct Case {
    std::string index;
    std::string expected;
  };
  // Places inside the index are given as paths of keys and positions counted from 0. The first
  // text ends after 11 characters, hence column 12. In the last case ./x.png and x.png count as
  // one path, so the second entry is a repeat.
  const std::vector<Case> cases = {
      {R"({"packs": [)", "late.json: line 1, column 12: expected JSON"},
      {R"({"files": []})", "late.json: /: expected an object with a list of packs"},
      {R"({"packs": [{"name": "a", "files": [{"path": "x.png"}]}]})",
       "late.json: /packs/0/files/0: expected a file with a path and a size in bytes"},
      {R"({"packs": [{"name": "a", "files": [{"path": "../x.png", "bytes": 5}]}]})",
       "late.json: /packs/0/files/0/path: expected a path inside the content folder"},
      {R"({"packs": [{"name": "a", "files": [{"path": "x.png", "bytes": -5}]}]})",
       "late.json: /packs/0/files/0/bytes: expected a size of 1 to"},
      {R"({"packs": [{"name": "a", "files": [{"path": "x.png", "bytes": 5}, {"path": "./x.png", "bytes": 5}]}]})",
       "late.json: /packs/0/files/1/path: expected a file listed once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Write(kLateFilesIndex, c.index);
    try {
      Start();
      // Reached only if Start accepts the index; the failure is recorded without an exception, so
      // the catch below does not hide it.
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// The index cannot promise what the asset cannot stand in for: a picture without a size, a template.
TEST_F(LateFiles, WhatCannotStandInFailsWhenItIsNamed) {
  // Without width and height the entry gives no size to stand in at, and the load fails when the
  // template names the picture, not when the index is read.
  WriteIndex(R"("path": "pictures/late.png", "bytes": 75)");
  Content& content = Start();
  try {
    content.LoadTemplate("level.json");
    ADD_FAILURE() << "accepted a picture of 0x0";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("pictures/late.png: /: expected a picture of 1 to 8192 pixels a side"),
              std::string::npos) << e.what();
  }
  Write(kLateFilesIndex, R"({"packs": [{"name": "a", "files": [{"path": "level.json", "bytes": 5}]}]})");
  // Moved away because a listed file that is already there would load as usual, and the refusal
  // would not be reached.
  fs::rename(root_ / "level.json", root_ / "kept.json");
  try {
    Start().Load<Material>("level.json");
    ADD_FAILURE() << "accepted a material that comes later";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot come later"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace rulo
