/*
 * Parses the command line and hands over to a content check, the windowless run or the window,
 * whose result becomes the exit status. A bad command line, a level that cannot be prepared, or a
 * windowed run in a build without one ends with status 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/headless/headless_frontend.h"
#include "app/shared/check_content.h"
#include "app/shared/options.h"
#include "maker/picture_option.h"
#include "platform/base/log.h"
#if RULO_DESKTOP
#include "app/desktop/window_frontend.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const rulo::app::ParseResult parsed = rulo::app::ParseOptions(args);
  if (!parsed.error.empty()) {
    // The error quotes the command line: escaped, as every line the game prints.
    std::fprintf(stderr, "rulo: %s\n%s", rulo::EscapeControls(parsed.error).c_str(), rulo::app::Usage());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(rulo::app::Usage(), stdout);
    return 0;
  }
  if (parsed.options.checkContent) return rulo::app::CheckContentOption(parsed.options.contentDir);
  rulo::app::Options options = parsed.options;
#if RULO_DESKTOP
  // Works on the mutable copy and must come before either frontend, which starts from these
  // options.
  if (!rulo::maker::PreparePlayerLevel(options)) return 2;
  return options.headless ? rulo::app::RunHeadless(options) : rulo::app::RunWindow(options);
#else
  // Checked first, so no level is prepared for a run that cannot start.
  if (!options.headless) {
    std::fputs("rulo: this build has no window; run it with --headless\n", stderr);
    return 2;
  }
  if (!rulo::maker::PreparePlayerLevel(options)) return 2;
  return rulo::app::RunHeadless(options);
#endif
}
