// Memory of a window run over many levels: autoplay plays LEVELS levels in a row in a 540x960 window,
// the renderer drawing every frame (fixed 1/60 s steps, unpaced), and after each level one line gives
// the process's resident memory now and at its peak and the textures (count and pixel bytes) and meshes the renderer holds.
//   window_levels LEVELS DATA_DIR
// Exits 1 when a level did not complete.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/desktop/sdl_gl_window.h"
#include "app/desktop/sdl_window_events.h"
#include "app/gl/gl_renderer.h"
#include "app/shared/autoplay.h"
#include "app/shared/options.h"
#include "app/shared/session.h"

namespace {

// "VmRSS 123 MB, VmHWM 130 MB" from the kernel's account of this process.
std::string Memory() {
  std::ifstream status("/proc/self/status");
  std::string text;
  for (std::string line; std::getline(status, line);) {
    for (const char* key : {"VmRSS:", "VmHWM:"}) {
      if (line.rfind(key, 0) != 0) continue;
      const double kb = std::stod(line.substr(std::string(key).size()));
      char part[64];
      std::snprintf(part, sizeof part, "%s%s %.1f MB", text.empty() ? "" : ", ", std::string(key, 5).c_str(), kb / 1024);
      text += part;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_levels LEVELS DATA_DIR\n");
    return 2;
  }
  rulo::app::Options options;
  options.autoplay = true;
  options.levels = std::stoi(argv[1]);
  options.dataDir = argv[2];
  rulo::app::Session session(options);
  std::string error;
  const auto window = rulo::app::SdlGlWindow::Create({.width = options.windowWidth, .height = options.windowHeight}, error);
  if (!window) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const auto renderer = rulo::app::GlRenderer::Create(error);
  if (!renderer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  rulo::Engine& engine = session.GetEngine();
  rulo::app::FollowWindow(engine.Screen(), *window);
  renderer->Attach(engine);
  renderer->SetPresentSize(options.windowWidth, options.windowHeight);
  if (!session.Boot()) return session.ExitCode().value_or(2);
  rulo::app::Autoplay autoplay(rulo::app::AutoplayPlan{options.taps, options.levels, options.levelEnd});
  for (int frame = 0; frame < 60 * 60 * options.levels && !session.ExitCode(); ++frame) {
    autoplay.BeforeFrame(engine);
    for (const std::string& line : autoplay.TakeLines())
      std::printf("%s; %s, %zu textures, %.1f MB of them, %zu meshes\n", line.c_str(), Memory().c_str(),
                  renderer->Resources().TextureCount(), static_cast<double>(renderer->Resources().TextureBytes()) / 1e6,
                  renderer->Resources().MeshCount());
    std::fflush(stdout);
    if (autoplay.Finished()) return autoplay.Failed() || autoplay.LevelsNotComplete() > 0 ? 1 : 0;
    session.Frame(1.0f / 60.0f);
    window->Swap();
  }
  return session.Finish(session.ExitCode().value_or(1));
}
