// Every level's open board as the window draws it at 540 x 960, just before the reveal: no board or card shows
// inside the picture, the picture's edges run on across every seam within 2 pixels, and no isolated light pixel
// sits on the rolls. RULO_BOARD_LOOK_DIR=DIR also writes each frame there as levelNN_open.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/desktop/sdl_gl_window.h"
#include "app/gl/gl_renderer.h"
#include "maker/maker.h"
#include "maker/player_picture.h"
#include "puzzle/full_sprite_cont.h"
#include "support/board_look.h"
#include "support/gl_suite.h"
#include "support/level_proof.h"
#include "support/temp_dir.h"

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 540, kHeight = 960;
// GameComplete comes half a second after the level is complete; the frame is taken 0.1 s before it.
constexpr float kLookAfterComplete = 0.4f;
// Up to 3067 with open strips stacked a slab apart; 1 to 14 on seven levels while the sides of two stacked strips
// cut along one line tied in depth and the earlier strip's card side showed through as a hairline.
constexpr int kMostGaps = 0;
constexpr double kMostOffset = 2;
constexpr int kMostSpecks = 1;

const fs::path& GameContent() {
  static const fs::path content = fs::path(RULO_SOURCE_DIR) / "content";
  return content;
}

class BoardLookTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { testing::OpenGlSuite("board look test", window_, renderer_); }
  static void TearDownTestSuite() { testing::CloseGlSuite(window_, renderer_); }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no OpenGL context";
  }
  ~BoardLookTest() override { fs::remove_all(dir); }

  static SdlGlWindow* window_;
  static GlRenderer* renderer_;
  fs::path dir = testing::UniqueTempDir("rulo-board-look");
};

SdlGlWindow* BoardLookTest::window_ = nullptr;
GlRenderer* BoardLookTest::renderer_ = nullptr;

// Plays the level by autoplay's taps in the window's size and looks at the open board 0.1 s before the reveal.
testing::BoardLook PlayAndLookAtTheOpenBoard(GlRenderer& renderer, const fs::path& content, const fs::path& data, int index,
                                             const std::string& picturePath, const std::string& shotName) {
  testing::BoardLook look;
  testing::ProofSession session(content.string(), data, index, kWidth, kHeight);
  EXPECT_TRUE(session.Booted());
  if (!session.Booted()) return look;
  Engine& engine = session.GetEngine();
  renderer.Attach(engine);
  Autoplay autoplay(AutoplayPlan{});
  const bool complete = session.StepUntil(
      [&] {
        autoplay.BeforeFrame(engine);
        return M_Observer::IsGameComplete;
      },
      60 * 60);
  EXPECT_TRUE(complete) << "autoplay did not complete level " << index + 1;
  const float lookAt = engine.Time().time + kLookAfterComplete;
  while (engine.Time().time + 1e-4f < lookAt) session.Frame();
  const Image frame = renderer.RenderToImage(engine, kWidth, kHeight);
  std::vector<const GameObject*> rolls;
  for (const Handle<Rulo>& roll : testing::ProofSession::Control()->AllRulo) rolls.push_back(roll ? &roll->Object() : nullptr);
  const std::shared_ptr<Texture> picture = engine.Service<Content>().Load<Texture>(picturePath);
  const Camera* camera = Camera::Main();
  EXPECT_TRUE(picture && camera);
  Image marked = frame;
  if (picture && camera) look = testing::LookAtOpenBoard(frame, *camera, engine.Service<Physics>(), *picture, rolls, &marked);
  if (const char* out = std::getenv("RULO_BOARD_LOOK_DIR")) {
    std::string error;
    EXPECT_TRUE(WritePng((fs::path(out) / (shotName + "_open.png")).string(), frame, error)) << error;
    EXPECT_TRUE(WritePng((fs::path(out) / (shotName + "_gaps.png")).string(), marked, error)) << error;
  }
  renderer.Detach();
  return look;
}

void ExpectWholeAndUnbroken(const testing::BoardLook& look, const std::string& what) {
  std::printf("%s: gaps %d px, offset %.1f px over %d seams, specks %d\n", what.c_str(), look.gaps, look.offset,
              look.offsetPairs, look.specks);
  EXPECT_LE(look.gaps, kMostGaps) << what;
  EXPECT_LE(look.offset, kMostOffset) << what;
  EXPECT_LE(look.specks, kMostSpecks) << what;
}

TEST_P(BoardLookTest, TheOpenBoardShowsItsPictureWholeAndUnbroken) {
  const std::string templatePath = testing::LevelTemplatePaths(GameContent()).at(static_cast<std::size_t>(GetParam()));
  const testing::LevelFacts facts = testing::ReadLevelFacts(GameContent(), templatePath);
  char name[24];
  std::snprintf(name, sizeof name, "level%02d", GetParam() + 1);
  const testing::BoardLook look = PlayAndLookAtTheOpenBoard(*renderer_, GameContent(), dir, GetParam(), facts.picture, name);
  ExpectWholeAndUnbroken(look, "level " + std::to_string(GetParam() + 1));
}

// The completion reveal's card, landed: the full picture, cut into bands like a roll, shows no light pixel of its
// side card through the hairlines between its bands (level 10 showed 6 to 9 before the cut walls took the picture).
TEST_F(BoardLookTest, TheLandedCardShowsNoSpecks) {
  constexpr int kLevel10 = 9;
  constexpr float kLandedAfter = 3.5f;  // seconds after GameComplete: landed, and swaying
  testing::ProofSession session(GameContent().string(), dir, kLevel10, kWidth, kHeight);
  ASSERT_TRUE(session.Booted());
  Engine& engine = session.GetEngine();
  renderer_->Attach(engine);
  Autoplay autoplay(AutoplayPlan{});
  ASSERT_TRUE(session.StepUntil(
      [&] {
        autoplay.BeforeFrame(engine);
        return M_Observer::IsGameComplete;
      },
      60 * 60));
  const float lookAt = engine.Time().time + 0.5f + kLandedAfter;
  while (engine.Time().time + 1e-4f < lookAt) session.Frame();
  const Image frame = renderer_->RenderToImage(engine, kWidth, kHeight);
  const FullSpriteCont* card = engine.FindComponent<FullSpriteCont>();
  ASSERT_TRUE(card && card->PictureRenderer);
  const GameObject& object = card->PictureRenderer->Object();
  const Mesh& mesh = *object.GetComponent<MeshFilter>()->mesh;
  const Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  // The card's box on the screen, from its mesh's corners, a pixel in.
  float left = kWidth, right = 0, bottom = kHeight, top = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 local{corner & 1 ? mesh.bounds.max.x : mesh.bounds.min.x, corner & 2 ? mesh.bounds.max.y : mesh.bounds.min.y,
                     corner & 4 ? mesh.bounds.max.z : mesh.bounds.min.z};
    const Vec3 screen = camera->WorldToScreenPoint(object.TransformPoint(local));
    left = std::min(left, screen.x), right = std::max(right, screen.x);
    bottom = std::min(bottom, screen.y), top = std::max(top, screen.y);
  }
  std::vector<bool> onCard(static_cast<std::size_t>(kWidth * kHeight), false);
  for (int y = std::max(0, static_cast<int>(bottom) + 1); y < std::min(kHeight, static_cast<int>(top)); ++y)
    for (int x = std::max(0, static_cast<int>(left) + 1); x < std::min(kWidth, static_cast<int>(right)); ++x)
      onCard[static_cast<std::size_t>(y * kWidth + x)] = true;
  const int specks = testing::board_look::Specks(frame, onCard);
  std::printf("landed card of level 10: specks %d\n", specks);
  EXPECT_EQ(specks, 0);
  renderer_->Detach();
}

std::vector<int> LevelIndices() {
  std::vector<int> indices;
  for (std::size_t i = 0; i < testing::LevelTemplatePaths(GameContent()).size(); ++i) indices.push_back(static_cast<int>(i));
  return indices;
}

INSTANTIATE_TEST_SUITE_P(Levels, BoardLookTest, ::testing::ValuesIn(LevelIndices()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param + 1); });

// Photographs (tests/fixtures/photos: desktop backgrounds of the Debian package mate-backgrounds, GPL-2+), made
// into levels by the maker's own steps as a player's picture is: read with its limits, fitted, laid out, written.
struct Photo {
  const char* file;
  int rolls, difficulty, seed;
};

const Photo kPhotos[] = {{"freshflower.jpg", 8, 4, 3}, {"greenmeadow.jpg", 6, 3, 5}, {"aqua.jpg", 6, 4, 2}};

class PhotoBoardLookTest : public BoardLookTest {};

TEST_P(PhotoBoardLookTest, APhotoMadeIntoALevelOpensWholeAndUnbroken) {
  const Photo& photo = kPhotos[GetParam()];
  const std::string name = fs::path(photo.file).stem().string();
  const fs::path content = dir / "content";
  fs::create_directories(dir);
  fs::copy(GameContent(), content, fs::copy_options::recursive);
  std::string error;
  const std::optional<maker::Image> source =
      maker::ReadPlayerPicture((fs::path(RULO_SOURCE_DIR) / "tests/fixtures/photos" / photo.file).string(), error);
  ASSERT_TRUE(source) << error;
  maker::Picture picture;
  const maker::Image fitted = maker::FitToBoard(*source, picture);
  const std::optional<maker::Layout> layout =
      maker::ProposeLayout(fitted, picture, photo.rolls, photo.difficulty, static_cast<unsigned>(photo.seed));
  ASSERT_TRUE(layout) << "no layout of " << photo.rolls << " strips on " << photo.file;
  const maker::LevelNames names{"Photo", name};
  ASSERT_TRUE(maker::WriteLevel(content, names, *layout, fitted, picture, std::nullopt, maker::DefaultBoardColour(fitted), error))
      << error;
  // The made level goes last in the game's list, past the tutorial levels.
  const int index = testing::AddLevelToGame(content, "levels/Photo.json");
  ASSERT_GE(index, 5);
  const testing::BoardLook look =
      PlayAndLookAtTheOpenBoard(*renderer_, content, dir / "data", index, "pictures/" + name + ".png", name);
  ExpectWholeAndUnbroken(look, photo.file);
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoBoardLookTest, ::testing::Range(0, static_cast<int>(std::size(kPhotos))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return fs::path(kPhotos[info.param].file).stem().string();
                         });

}  // namespace
}  // namespace rulo::app
