#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/engine.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const rulo::app::ParseResult parsed = rulo::app::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "rulo: %s\n%s", parsed.error.c_str(), rulo::app::Usage());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(rulo::app::Usage(), stdout);
    return 0;
  }
  rulo::Engine engine;
  const int frames = parsed.options.frames.value_or(60);
  for (int i = 0; i < frames; ++i) engine.Step(1.0f / 60.0f);
  return 0;
}
