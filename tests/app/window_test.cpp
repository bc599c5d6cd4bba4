// The window frontend's pieces: pointer conversion, frame timing, the screen following a resized
// window, and the binary's behaviour without a display or with a screenshot to take.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "app/gl/gl_renderer.h"
#include "app/shared/frame_clock.h"
#include "app/desktop/sdl_gl_window.h"
#include "support/gl_suite.h"
#include "app/desktop/sdl_pointer.h"
#include "app/desktop/sdl_window_events.h"
#include "app/gl/gl_read_back.h"
#include "app/shared/letterbox.h"
#include "platform/render/render.h"

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

using Kind = PointerEvent::Kind;

// Zero-fills the event, so fields not set here read as 0. `which` names the source device: the
// default 0 stands for an ordinary mouse, while SDL_TOUCH_MOUSEID marks a mouse event that SDL
// made up from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.x = x;
  e.button.y = y;
  e.button.button = button;
  e.button.which = which;
  return e;
}

// `state` is a mask of all buttons held during the motion, unlike the single button number of a
// press, so 0 means the mouse is only hovering.
SDL_Event MouseMotion(int x, int y, Uint32 state, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  e.motion.which = which;
  return e;
}

// Finger coordinates are fractions of the window from 0 to 1, not points as for the mouse. The
// default touch device 1 is an ordinary one; SDL_MOUSE_TOUCHID marks a touch that SDL made up from
// the mouse.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID finger, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.fingerId = finger;
  e.tfinger.touchId = touch;
  return e;
}

// A window of 100x200 points drawn at twice the density: 200x400 render pixels.
TEST(PointerFromSdlEvent, ConvertsToRenderPixelsFromTheBottomLeft) {
  // A mouse position names a whole point, so its centre is converted: x 0 becomes (0 + 0.5) * 2 =
  // 1, and y 0 becomes 400 - 0.5 * 2 = 399 because y is flipped to count from the bottom. Fingers
  // have no half-point shift: 0.25 gives 0.25 * 200 = 50 across and 400 - 0.25 * 400 = 300 up.
  const PixelSize window{100, 200}, drawable{200, 400};
  struct Case {
    const char* name;
    SDL_Event event;
    // Empty where the event must not become a pointer at all. The made-up events belong here
    // because SDL also sends the real one, and taking both would count one press twice.
    std::optional<PointerEvent> expected;
  };
  const Case cases[] = {
      {"mouse down, top left pixel", MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0), PointerEvent{Kind::Down, -1, {1, 399}}},
      {"mouse up, bottom right pixel", MouseButton(SDL_MOUSEBUTTONUP, 99, 199), PointerEvent{Kind::Up, -1, {199, 1}}},
      {"drag with the button held", MouseMotion(50, 100, SDL_BUTTON_LMASK), PointerEvent{Kind::Move, -1, {101, 199}}},
      {"hovering is no finger", MouseMotion(50, 100, 0), std::nullopt},
      {"right button is no finger", MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), std::nullopt},
      {"mouse made up from a touch", MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
       std::nullopt},
      {"finger down, normalised", Finger(SDL_FINGERDOWN, 0.25f, 0.25f, 7), PointerEvent{Kind::Down, 7, {50, 300}}},
      {"finger moves", Finger(SDL_FINGERMOTION, 1, 1, 7), PointerEvent{Kind::Move, 7, {200, 0}}},
      {"finger up", Finger(SDL_FINGERUP, 0, 0, 8), PointerEvent{Kind::Up, 8, {0, 400}}},
      {"touch made up from the mouse", Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 1, SDL_MOUSE_TOUCHID), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto actual = PointerFromSdlEvent(c.event, window, drawable);
    // Fatal on a mismatch, because the checks below dereference both optionals.
    ASSERT_EQ(actual.has_value(), c.expected.has_value()) << c.name;
    if (!actual) continue;
    EXPECT_EQ(actual->kind, c.expected->kind) << c.name;
    EXPECT_EQ(actual->pointerId, c.expected->pointerId) << c.name;
    EXPECT_NEAR(actual->position.x, c.expected->position.x, 1e-4f) << c.name;
    EXPECT_NEAR(actual->position.y, c.expected->position.y, 1e-4f) << c.name;
  }
}

TEST(FrameClock, MeasuredFramesAreClampedAndScriptedFramesFixed) {
  FrameClock measured(false), fixed(true);
  // The first frame has no predecessor and counts as 1/60 s. The gap of 0.02 s passes unchanged,
  // the gap of 0.5 s is cut to 1/15 s, and two frames starting at the same moment give 0. The
  // fixed clock gets the same starts and must ignore them.
  const double starts[] = {10.0, 10.02, 10.52, 10.52};
  const double expectedMeasured[] = {1.0 / 60, 0.02, 1.0 / 15, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(measured.FrameSeconds(starts[i]), expectedMeasured[i], 1e-9) << "frame " << i;
    EXPECT_DOUBLE_EQ(fixed.FrameSeconds(starts[i]), 1.0 / 60) << "frame " << i;
  }
}

// WaitSeconds is static and works from its arguments alone: frame start, current time, target
// rate, vsync and refresh rate. No real time passes here.
TEST(FrameClock, WaitsOnlyWhereVsyncDoesNotPace) {
  struct Case {
    const char* name;
    int target;
    bool vsync;
    int refresh;
    double expected;  // after a frame that began at 0 and took 5 ms
  };
  // The wait is the frame's budget less the 5 ms already spent: at 60 fps 16.7 - 5 = 11.7 ms, at
  // 30 fps 33.3 - 5 = 28.3 ms. Vsync replaces the wait only when the display is no faster than the
  // target. At 300 fps the budget of 3.3 ms is already used up, and the result is 0 rather than
  // negative.
  const Case cases[] = {
      {"no vsync, 60 fps", 60, false, 60, 1.0 / 60 - 0.005},
      {"vsync at 60 paces 60 fps", 60, true, 60, 0},
      {"vsync at 60 is too fast for 30 fps", 30, true, 60, 1.0 / 30 - 0.005},
      {"vsync, unknown refresh taken as 60", 60, true, 0, 0},
      {"no cap", 0, false, 60, 0},
      {"frame already late", 300, false, 60, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(FrameClock::WaitSeconds(0, 0.005, c.target, c.vsync, c.refresh), c.expected, 1e-9) << c.name;
}

// The tests share one real window and renderer, so the window's size and any queued events carry
// over from one test to the next. Each test therefore sets the size it needs and pumps events
// before it measures anything.
class WindowTest : public ::testing::Test {
 protected:
  // One window for the suite, closed at its end.
  static void SetUpTestSuite() {
    const std::string error =
        testing::OpenGlSuite("window test", window_, renderer_, {.width = 120, .height = 240, .hidden = false});
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    testing::CloseGlSuite(window_, renderer_);
  }
  void SetUp() override {
    // Runs before each test, so that without a renderer the body is skipped instead of
    // dereferencing null pointers.
    if (!renderer_) GTEST_SKIP() << "no OpenGL window";
  }
  // Static because the suite's set-up and tear-down are static and gtest builds a new fixture
  // object for each test.
  static SdlGlWindow* window_;
  static GlRenderer* renderer_;
};
SdlGlWindow* WindowTest::window_ = nullptr;
GlRenderer* WindowTest::renderer_ = nullptr;

TEST_F(WindowTest, PumpHandsOnPointersAndReportsClosing) {
  window_->Resize(100, 200);
  // The resize takes effect only once the window system has answered, and pumping is what receives
  // the answer. The loop gives up after 100 rounds of 10 ms, about one second, so a window that
  // never changes cannot hang the test.
  for (int i = 0; i < 100 && window_->WindowSize() != PixelSize{100, 200}; ++i) {
    PumpWindowEvents(*window_, [](const PointerEvent&) {});
    SDL_Delay(10);
  }
  // Read from the window rather than assumed, because the pixel density depends on the display.
  const PixelSize drawable = window_->DrawableSize();
  SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, 49, 0);
  SDL_Event hover = MouseMotion(10, 10, 0);
  // The hover goes in first and must be swallowed without a callback, which is why exactly one
  // pointer is expected from two queued events.
  SDL_PushEvent(&hover);
  SDL_PushEvent(&down);
  std::vector<PointerEvent> received;
  // True means the window should stay open; the quit event pushed further down turns the result to
  // false.
  EXPECT_TRUE(PumpWindowEvents(*window_, [&](const PointerEvent& p) { received.push_back(p); }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].kind, Kind::Down);
  // The window is 200 points high, so the centre of the top row lies half a point, or 1/400 of the
  // height, below the top edge. With 400 drawable pixels that is 400 - 1 = 399.
  EXPECT_NEAR(received[0].position.y, drawable.height - drawable.height / 400.0f, 1e-3f) << "top row, from the bottom";

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(PumpWindowEvents(*window_, [](const PointerEvent&) {}));
}

// Red pixels of the row and of the column through the middle of the window's last frame.
std::pair<int, int> RedExtent(const Image& image) {
  // Counts pixels whose red is above one half; each comparison adds 0 or 1. The lines cross in the
  // middle of the image, so the shape must cover the centre for the counts to be its width and
  // height.
  int across = 0, down = 0;
  for (int x = 0; x < image.width; ++x) across += image.Pixel(x, image.height / 2).r > 0.5f;
  for (int y = 0; y < image.height; ++y) down += image.Pixel(image.width / 2, y).r > 0.5f;
  return {across, down};
}

TEST_F(WindowTest, ScreenAndPictureFollowAResizedWindow) {
  Engine engine;
  Camera* camera = engine.CreateObject("Camera")->AddComponent<Camera>();
  camera->Object().SetPosition({0, 0, 10});
  camera->clearColor = {0, 0, 0, 1};
  auto mesh = std::make_shared<Mesh>();
  // A square of 2 by 2 units around the origin, facing the camera at z = 10. The two triangles
  // below share the diagonal from corner 0 to corner 2.
  mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  mesh->subMeshes = {{0, 1, 2, 0, 2, 3}};
  GameObject* square = engine.CreateObject("Square");
  square->AddComponent<MeshFilter>()->mesh = mesh;
  auto material = std::make_shared<Material>();
  material->color = {1, 0, 0, 1};
  // Without lighting the square keeps its full red, which the threshold in RedExtent relies on.
  material->lit = false;
  square->AddComponent<MeshRenderer>()->materials = {material};
  // From here on engine.Step also draws, through the suite's shared renderer.
  renderer_->Attach(engine);

  // The first size is wider than 9:16 and the second, at 1:2, slightly narrower, so both sides of
  // the framing rule are tried.
  for (auto [w, h] : {std::pair{300, 150}, std::pair{150, 300}}) {
    window_->Resize(w, h);
    // The window system answers a resize asynchronously.
    for (int i = 0; i < 100 && window_->WindowSize() != PixelSize{w, h}; ++i) {
      PumpWindowEvents(*window_, [](const PointerEvent&) {});
      SDL_Delay(10);
    }
    // Handles whatever is still queued once the size matches, so that the screen is set from a
    // settled window.
    PumpWindowEvents(*window_, [](const PointerEvent&) {});
    FollowWindow(engine.Screen(), *window_);
    const PixelSize drawable = window_->DrawableSize();
    // A window wider than 9:16 keeps the portrait game frame in its middle.
    const PresentRect frame = GameFrame(drawable.width, drawable.height);
    ASSERT_EQ(engine.Screen().width, frame.width);
    ASSERT_EQ(engine.Screen().height, frame.height);
    // The camera must take its aspect from the game frame, not from the whole window, or the
    // square would be stretched.
    EXPECT_FLOAT_EQ(camera->Aspect(), static_cast<float>(frame.width) / static_cast<float>(frame.height));
    // The renderer is told the full drawable size, while the engine's screen holds only the game
    // frame inside it.
    renderer_->SetPresentSize(drawable.width, drawable.height);
    // The driver takes up the new size at a swap, so judge the frame after the first.
    engine.Step(1.0f / 60);  // renders in the frame's rendering phase
    window_->Swap();
    engine.Step(1.0f / 60);
    // Read before the swap, because the contents of a back buffer are undefined after it.
    const auto [across, down] = RedExtent(ReadFramebuffer(drawable.width, drawable.height));
    // Guards the comparison below: an empty picture would give 0 and 0, which also counts as
    // square.
    EXPECT_GT(across, 5) << w << "x" << h << " drawable " << drawable.width << "x" << drawable.height;
    EXPECT_NEAR(across, down, 2) << w << "x" << h << ": a square stays square";
    window_->Swap();
  }
  // The renderer belongs to the suite and outlives this test's engine, so it has to let go before
  // the engine is destroyed.
  renderer_->Detach();
}

// The status is the program's exit code, or -1 if there was none; no test expects -1, so a crash
// cannot pass for a result.
struct GameRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

// Runs the game binary with a shell prefix (environment changes) and its arguments.
GameRun RunGame(const std::string& prefix, const std::string& args, const std::filesystem::path& dir) {
  // The shell's redirection creates the file but not its folder, so `dir` must exist before the
  // call.
  const std::filesystem::path out = dir / "output.txt";
  // Leak checks stay on in sanitizer builds: closing the window must leave nothing behind, the GL driver's
  // own allocations included.
  const std::string command = prefix + " " + RULO_BINARY + " --data-dir " +
                              (dir / "data").string() + " " + args + " >" + out.string() + " 2>&1";
  GameRun run;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so the code has to be unpacked. It
  // exists only after a normal exit; an end by signal leaves -1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

// Each test starts the real binary as a separate process and judges it by exit code, output and
// written files. Everything it reads or writes lies in a folder of its own, removed afterwards.
class GameBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("rulo_window_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of the same name, since process ids are reused.
    std::filesystem::remove_all(dir_);
    // Neither Write nor the output redirection creates folders, so they are made here along with
    // `dir_` itself.
    std::filesystem::create_directories(dir_ / "content" / "scenes");
    std::filesystem::create_directories(dir_ / "content" / "pictures");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Content of one scene: a blue sky and a red square sprite above the middle of the screen.
  void WriteSkyAndSquare() {
    Image red{2, 2, std::vector<std::uint8_t>(16, 0)};
    // Four bytes per pixel: byte 0 is red and byte 3 alpha, so each of the four pixels becomes
    // opaque red while green and blue stay 0.
    for (std::size_t i = 0; i < 16; i += 4) red.rgba[i] = red.rgba[i + 3] = 255;
    std::string error;
    ASSERT_TRUE(WritePng((dir_ / "content/pictures/red.png").string(), red, error)) << error;
    Write("content/scenes.json", R"({"scenes": ["scenes/boot.json"]})");
    Write("content/layers.json", "{}");
    // At one pixel per unit the 2x2 picture is 2 units wide and high. Centred at y = 3 it spans y
    // from 2 to 4, wholly above the middle of the view, and the white tint leaves its red
    // unchanged.
    Write("content/scenes/boot.json", R"({"objects": [
      {"name": "Camera", "transform": {"position": [0, 0, 10]},
       "components": [{"type": "Camera", "clearColor": "#0000ff"}]},
      {"name": "Square", "transform": {"position": [0, 3, 0]},
       "components": [{"type": "SpriteRenderer", "color": [1, 1, 1, 1],
                       "sprite": {"texture": {"asset": "pictures/red.png"}, "pixelsPerUnit": 1}}]}]})");
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // game process can read it. An existing file is replaced, which lets a test swap in its own
  // scene.
  void Write(const std::string& path, const std::string& text) { std::ofstream(dir_ / path) << text; }

  std::filesystem::path dir_;
};

TEST_F(GameBinaryTest, WithoutADisplayItSaysSoAndSuggestsHeadless) {
  // Both variables are removed, so neither an X11 nor a Wayland display can be found.
  const GameRun run = RunGame("env -u DISPLAY -u WAYLAND_DISPLAY", "", dir_);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
}

TEST_F(GameBinaryTest, BadScriptStopsTheRunNamingTheFile) {
  WriteSkyAndSquare();
  Write("bad.script", "0.5 press 10 10\n");
  const std::string script = (dir_ / "bad.script").string();
  const GameRun run = RunGame("", "--content " + (dir_ / "content").string() + " --script " + script, dir_);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find(script + ": line 1"), std::string::npos) << run.output;
}

TEST_F(GameBinaryTest, ScreenshotIsThePictureAtTheWindowsSizeTopRowFirst) {
  WriteSkyAndSquare();
  const std::filesystem::path shot = dir_ / "shot.png";
  const GameRun run = RunGame("", "--content " + (dir_ / "content").string() + " --window 270x480 --screenshot " +
                                  shot.string() + " --at 0.5",
                          dir_);
  ASSERT_EQ(run.status, 0) << run.output;
  int width = 0, height = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, which the step of 4 in the
  // mean relies on; `channels` receives the file's own count.
  stbi_uc* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(width, 270);
  EXPECT_EQ(height, 480);
  // Mean of a box, with y counted from the top as in the file.
  auto mean = [&](int x0, int y0, int size) {
    Vec3 sum(0);
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x) {
        const stbi_uc* p = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        sum += Vec3(p[0], p[1], p[2]) / 255.0f;
      }
    return sum / static_cast<float>(size * size);
  };
  // Both boxes are centred on x = 135, half of 270. Rows 105 to 124 lie above the middle row 240,
  // where the square is, and rows 380 to 399 below it. In a file stored bottom row first the upper
  // box would hold sky and the checks would fail.
  const Vec3 square = mean(125, 105, 20), sky = mean(125, 380, 20);
  stbi_image_free(pixels);
  EXPECT_GT(square.x, 0.9f);
  EXPECT_LT(square.z, 0.1f);
  EXPECT_LT(sky.x, 0.1f);
  EXPECT_GT(sky.z, 0.9f);
}

TEST_F(GameBinaryTest, ScreenshotDueWhileTheRewardedPanelStopsGameTimeIsStillTaken) {
  WriteSkyAndSquare();
  // A button that asks for a rewarded video: the panel comes up and the time scale goes to 0 for good.
  Write("content/scenes/boot.json", R"({"objects": [
    {"name": "Camera", "transform": {"position": [0, 0, 10]}, "components": [{"type": "Camera"}]},
    {"name": "M_Haptic", "components": [{"type": "M_Haptic"}]},
    {"name": "M_Ads", "components": [{"type": "M_Ads", "RewardedAdsContainer": {"ref": "Panel"}, "RWreloadedTime": 0}]},
    {"name": "Panel", "active": false},
    {"name": "Canvas", "components": [{"type": "UiCanvas"}, {"type": "CanvasScalar", "referenceResolution": [720, 1280]}],
     "children": [{"name": "Button_StartWithPlusXXItems", "components": [
       {"type": "UiRect", "sizeDelta": [300, 300]}, {"type": "UiImage"}, {"type": "UiButton"},
       {"type": "Button_StartWithPlusXXItems"}]}]}]})");
  // The press comes at 0.2 s and the screenshot is due at 1 s. Game time stops in between, so a
  // due time measured by game time alone would never be reached.
  Write("panel.script", "0.2 press Button_StartWithPlusXXItems\n");
  const std::filesystem::path shot = dir_ / "shot.png";
  // Without an end the run would wait forever: the shell's timeout turns that into a failure.
  const GameRun run = RunGame("timeout 60 env", "--content " + (dir_ / "content").string() + " --window 270x480 --script " +
                                                (dir_ / "panel.script").string() + " --trace --screenshot " + shot.string() +
                                                " --at 1",
                              dir_);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot)) << run.output;
  // Shows that the button was really hit; without the click time would run on and the screenshot
  // would prove nothing.
  EXPECT_NE(run.output.find("click Button_StartWithPlusXXItems"), std::string::npos) << run.output;
}

// One sprite under one camera: each frame one draw of two triangles, the sprite program alone bound (no mesh
// is drawn), one texture bound; its 2x2 picture goes up once, on the first frame drawn.
TEST_F(GameBinaryTest, ProfileCountsEachFramesDrawsBindsAndUploads) {
  WriteSkyAndSquare();
  const std::filesystem::path csv = dir_ / "profile.csv";
  const GameRun run = RunGame("", "--content " + (dir_ / "content").string() + " --window 270x480 --frames 10 --profile " +
                                  csv.string(),
                          dir_);
  ASSERT_EQ(run.status, 0) << run.output;
  // The byte figure is left open here and checked frame by frame in the table below.
  EXPECT_NE(run.output.find("render per frame, median / max: draw calls 1 / 1, triangles 2 / 2, program binds 1 / 1, "
                            "texture binds 1 / 1, bytes uploaded "),
            std::string::npos)
      << run.output;
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line,
            "frame,game_time,logic_ms,render_ms,ui_ms,present_ms,draw_calls,triangles,program_binds,texture_binds,"
            "mesh_bytes,texture_bytes,ui_bytes");
  std::vector<std::string> counts;  // from draw_calls on
  while (std::getline(in, line)) {
    std::size_t at = 0;
    // Skips the six columns from frame to present_ms, whose timings differ from run to run. Each
    // round moves `at` just past the next comma, so after six it stands at draw_calls.
    for (int comma = 0; comma < 6; ++comma) at = line.find(',', at) + 1;
    counts.push_back(line.substr(at));
  }
  ASSERT_EQ(counts.size(), 10u);
  // The 16 texture bytes are 2 x 2 pixels of 4 bytes. In later rows this column must be 0 while
  // the draw and bind counts stay the same.
  EXPECT_EQ(counts[0], "1,2,1,1,0,16,0");
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], "1,2,1,1,0,0,0") << "frame " << i;
}

TEST_F(GameBinaryTest, ScreenshotThatCannotBeWrittenNamesTheFile) {
  WriteSkyAndSquare();
  // The folder is never created, so opening the file for writing has to fail.
  const std::string shot = (dir_ / "missing-folder" / "shot.png").string();
  const GameRun run = RunGame("", "--content " + (dir_ / "content").string() + " --screenshot " + shot + " --at 0", dir_);
  // A different code from the 2 that a missing display or a bad script gives.
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_NE(run.output.find(shot + ": cannot write the screenshot"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace rulo::app
