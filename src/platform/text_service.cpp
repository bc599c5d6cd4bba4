/*
 * Keeps the glyph atlas in a private object owned by the service; layout yields an empty mesh, and
 * markup comes back whole as one run.
 */
#include "platform/text.h"

namespace rulo {

class TextEngine {
 public:
  GlyphAtlas atlas;
};

TextService::TextService(Engine& engine) : engine_(engine), impl_(std::make_unique<TextEngine>()) {}
TextService::~TextService() = default;

TextMesh TextService::Layout(const TextStyle&, std::string_view, Vec2) { return {}; }
const GlyphAtlas& TextService::Atlas() const { return impl_->atlas; }

std::vector<TextRun> ParseRichText(std::string_view markup) { return {TextRun{std::string(markup)}}; }

}  // namespace rulo
