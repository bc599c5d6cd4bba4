/*
 * Loads good, absent and damaged font files through Content, then checks fallback between two
 * fonts, figure shaping and UTF-8 reading. The fixture points Content at a temporary folder, so a
 * test can write a file there and read back the error its loading gives. The later tests take the
 * shipped fonts straight from LoadFont and need no such folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/data/resources.h"
#include "platform/text/text_engine.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace rulo {
namespace {

const std::string kFonts = std::string(RULO_SOURCE_DIR) + "/content/fonts/";

// A content folder of its own, holding one good copy of the display font and whatever a test writes.
class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::UniqueTempDir("text_font");
    fs::create_directories(dir_ / "fonts");
    fs::copy_file(kFonts + "Comfortaa-Bold.ttf", dir_ / "fonts/good.ttf");
    engine_.Service<Content>().SetRoot(dir_.string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a test loads it. Binary mode keeps newline bytes as given.
    std::ofstream(dir_ / "fonts" / name, std::ios::binary) << bytes;
  }
  std::string GoodBytes() {
    std::ifstream in(dir_ / "fonts/good.ttf", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Turns the outcome into text to match on: "loaded" holds no path, so an unexpected success
  // fails the callers' checks. An exception of another type is not caught and fails the test.
  std::string LoadError(const std::string& path) {
    try {
      engine_.Service<Content>().Load<Font>(path);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "loaded";
  }

  fs::path dir_;
  Engine engine_;
};

TEST_F(FontFiles, AGoodFontLoadsOnceThroughContent) {
  auto& content = engine_.Service<Content>();
  const auto font = content.Load<Font>("fonts/good.ttf");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->Has('A'));
  EXPECT_GT(font->ascender, 0);
  EXPECT_LT(font->descender, 0);
  // The first pointer is still held, so equality means the same Font object came back, not a
  // second parse.
  EXPECT_EQ(content.Load<Font>("fonts/good.ttf"), font);
}

TEST_F(FontFiles, AMissingFontIsAContentErrorNamingTheFile) {
  EXPECT_THAT(LoadError("fonts/absent.ttf"), ::testing::HasSubstr((dir_ / "fonts/absent.ttf").string()));
}

TEST_F(FontFiles, ACorruptFontIsAContentErrorNamingTheFile) {
  const std::string good = GoodBytes();
  // A TrueType file opens with a 12-byte header, followed by its table directory. header.ttf
  // therefore announces tables that are not there, and scrambled.ttf keeps the header and the full
  // length but has 0x5A bytes for everything after it.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.ttf", ""},
      {"text.ttf", "this is not a font\n"},
      {"header.ttf", good.substr(0, 12)},
      {"half.ttf", good.substr(0, good.size() / 2)},
      {"scrambled.ttf", good.substr(0, 12) + std::string(good.size() - 12, '\x5a')},
  };
  for (const auto& [name, bytes] : files) {
    Write(name, bytes);
    const std::string error = LoadError("fonts/" + name);
    EXPECT_THAT(error, ::testing::HasSubstr((dir_ / "fonts" / name).string())) << name;
    EXPECT_THAT(error, ::testing::HasSubstr("expected a TrueType or OpenType font")) << name;
  }
}

// The display font lacks the star; the fallback draws it, in a glyph of its own font.
TEST(FontFallback, AGlyphTheDisplayFontLacksComesFromTheFallback) {
  const auto display = LoadFont(kFonts + "Comfortaa-Bold.ttf");
  const auto fallback = LoadFont(kFonts + "DejaVuSans.ttf");
  // The premise of the test: if the display font had the star, the fallback would not be needed.
  ASSERT_FALSE(display->Has(U'\u2605'));
  ASSERT_TRUE(fallback->Has(U'\u2605'));

  TextEngine withFallback(display, fallback);
  TextEngine withoutFallback(display, nullptr);
  TextStyle style;
  style.size = 40;
  const TextMesh star = withFallback.Layout(style, "\u2605", {200, 100});
  const TextMesh missing = withoutFallback.Layout(style, "\u2605", {200, 100});
  ASSERT_EQ(star.quads.size(), 1u);
  // The display font's own "missing glyph" box is not what the fallback draws.
  ASSERT_EQ(missing.quads.size(), 1u);
  // Subtracting the corners compares the quads' sizes, so where each layout puts its glyph does
  // not matter.
  EXPECT_NE(star.quads[0].max - star.quads[0].min, missing.quads[0].max - missing.quads[0].min);

  // Mixed text: each glyph from the font that has it, on one line.
  const TextMesh mixed = withFallback.Layout(style, "5\u26058", {400, 100});
  ASSERT_EQ(mixed.quads.size(), 3u);
  EXPECT_LT(mixed.quads[0].max.x, mixed.quads[2].min.x);
  // The star's own font must not make the line taller than figures from the display font alone.
  EXPECT_NEAR(mixed.extent.y, withFallback.Layout(style, "58", {400, 100}).extent.y, 0.01f);
}

// Figures skip the shaper only where that changes nothing: for every shipped font, money figures built
// from each character alone plus pair kerning shape exactly as the shaper does them.
TEST(FontShaping, FiguresFromCharactersAloneMatchTheShaper) {
  for (const char* file : {"Comfortaa-Bold.ttf", "DejaVuSans.ttf"}) {
    const auto font = LoadFont(kFonts + file);
    for (char digit = '0'; digit <= '9'; ++digit) ASSERT_TRUE(font->contextFree[digit]) << file << " " << digit;
    for (std::string_view figure : {"1,234,567", "100%", "-5", "12:30", "$9.99", "1/2", "7777", "1.1", "717"}) {
      std::vector<ShapedGlyph> fromTables;
      // False means the shortcut declines the figure, which leaves nothing to compare. Whatever it
      // accepts must match the shaper in glyphs and advances.
      if (!font->ShapeFromAlone(figure, fromTables)) continue;
      const auto shaped = font->Shape(figure);
      ASSERT_EQ(shaped.size(), fromTables.size()) << file << " " << figure;
      for (std::size_t i = 0; i < shaped.size(); ++i) {
        EXPECT_EQ(shaped[i].glyph, fromTables[i].glyph) << file << " " << figure;
        EXPECT_FLOAT_EQ(shaped[i].advance, fromTables[i].advance) << file << " " << figure << " " << i;
      }
    }
    std::vector<ShapedGlyph> unused;
    // One letter makes the call refuse the whole text, even after two digits.
    EXPECT_FALSE(font->ShapeFromAlone("12a", unused)) << file;
  }
}

TEST(Utf8, MalformedBytesReadAsReplacementCharacters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\x80\xFFz\xE2\x82";
  std::vector<char32_t> read;
  // NextCodepoint moves the position itself, and must do so on bad bytes too or this loop would
  // not end.
  for (std::size_t at = 0; at < text.size();) read.push_back(NextCodepoint(text, at));
  // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. The lone FF costs one replacement and leaves the z
  // after it intact; the cut-off E2 82 at the end gives two, one for each byte.
  EXPECT_EQ(read, (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600, 0xC0, 0xFFFD, U'z', 0xFFFD, 0xFFFD}));
}

}  // namespace
}  // namespace rulo
