#include <cstdio>
#include <string>
#include <vector>

#include "app/check_content.h"
#include "app/frontends.h"
#include "app/options.h"
#include "platform/base/log.h"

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
  return parsed.options.headless ? rulo::app::RunHeadless(parsed.options) : rulo::app::RunWindow(parsed.options);
}
