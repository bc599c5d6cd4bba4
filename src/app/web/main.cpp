// The page's game: the command line comes from the page (shell/app.js passes the URL's few options),
// the content from the preloaded data file, settings.db from IndexedDB where the browser keeps it.
#include <cstdio>
#include <string>
#include <vector>

#include "app/shared/launch_seed.h"
#include "app/shared/options.h"
#include "app/web/web_frontend.h"
#include "app/web/web_page.h"
#include "platform/base/log.h"

int main(int argc, char** argv) {
  using namespace rulo::app;
  const std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "rulo: %s\n", parsed.error.c_str());
    return 2;
  }
  Options& options = parsed.options;
  // A fixed-step page (tests, measurements) repeats like headless; a player's page gets a fresh seed.
  options.seed = LaunchSeed(options.seed, web::CurrentPageOptions().fixedStep);
  options.contentDir = "/content";
  if (web::StorageAvailable()) {
    options.dataDir = web::kPersistentDataDir;
  } else {
    options.dataDir = web::kMemoryDataDir;
    rulo::LogWarning("this browser keeps no storage for the page; progress will not be kept");
    web::ShowNotice("This browser keeps no data for this page: progress is not saved.");
  }
  return web::RunWeb(options);
}
