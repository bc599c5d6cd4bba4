// Reads arbitrary bytes as a scene and as a template against the game's own content folder, so
// placed templates and assets resolve the way they do in play.
#include <memory>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/base/engine.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rulo;
  fuzz::QuietLog();
  static Engine* engine = [] {
    auto* e = new Engine();
    e->Service<Content>().SetRoot(std::string(RULO_SOURCE_DIR) + "/content");
    return e;
  }();
  Content& content = engine->Service<Content>();
  const std::string file = content.FullPath("fuzz.json");
  try {
    const Json document = Content::ParseJson(fuzz::Text(data, size), file);
    try {
      ParseContext context(content, file);
      ReadSceneDocument(document, context);
    } catch (const ContentError&) {
    }
    ParseContext context(content, file);
    ReadObjectDocument(document, context);
  } catch (const ContentError&) {
  }
  return 0;
}
