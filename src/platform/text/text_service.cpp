// The per-engine text service: the game's default fonts from content, and the one atlas every label shares.
#include "platform/data/resources.h"
#include "platform/text/text_engine.h"

namespace rulo {

namespace {

constexpr const char* kDisplayFont = "fonts/Comfortaa-Bold.ttf";
constexpr const char* kFallbackFont = "fonts/DejaVuSans.ttf";

// From the engine's content folder, else from the game's own, so a test's scratch content still has text.
// Only a font missing from the folder falls back: a link out of it, a FIFO or a folder in its place is an
// error about that file.
std::shared_ptr<Font> LoadDefaultFont(Content& content, const char* path) {
  const std::string builtIn = RULO_DEFAULT_CONTENT_DIR;
  // A packaged build has no other content: the folder's own file, or its error.
  if (content.Locate(path) != ContentPlace::Missing || builtIn.empty()) return content.Load<Font>(path);
  RequireFileInFolder(builtIn, path, "a font file");
  return LoadFont(builtIn + "/" + path);
}

}  // namespace

TextService::TextService(Engine& engine) : engine_(engine), impl_(std::make_unique<TextEngine>()) {}
TextService::~TextService() = default;

void TextService::LoadFonts() {
  if (impl_->HasFonts()) return;
  Content& content = engine_.Service<Content>();
  impl_->SetFonts(LoadDefaultFont(content, kDisplayFont), LoadDefaultFont(content, kFallbackFont));
}

TextMesh TextService::Layout(const TextStyle& style, std::string_view text, Vec2 boxSize) {
  LoadFonts();
  return impl_->Layout(style, text, boxSize);
}

const GlyphAtlas& TextService::Atlas() const { return impl_->Atlas(); }

}  // namespace rulo
