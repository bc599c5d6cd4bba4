/*
 * Lays out short labels and checks the quads and extent that come back: wrapping, line spacing,
 * unusable input, alignment, markup and atlas reuse. The two fonts are loaded once and shared by
 * the suite, while each test has its own TextEngine and atlas. Expected heights are multiples of
 * the display font's line height, so no font metric is written into the tests. In the mesh y grows
 * upwards from the bottom of the box, so the first line has the largest y.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/text/text_engine.h"

namespace rulo {
namespace {

const std::string kFonts = std::string(RULO_SOURCE_DIR) + "/content/fonts/";

class TextLayout : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, which matters because engine_ is initialised
  // from these pointers.
  static void SetUpTestSuite() {
    display_ = LoadFont(kFonts + "Comfortaa-Bold.ttf");
    fallback_ = LoadFont(kFonts + "DejaVuSans.ttf");
  }
  static void TearDownTestSuite() { display_.reset(), fallback_.reset(); }

  TextStyle Style(float size = 36) const {
    TextStyle style;
    style.size = size;
    return style;
  }
  // The font's lineHeight is per unit of text size, so size 72 gives twice the height of size 36.
  float LineHeight(float size = 36) const { return display_->lineHeight * size; }

  // Quads grouped by line: quads of one line share their bottom edge's baseline region.
  static std::vector<std::vector<GlyphQuad>> Lines(const TextMesh& mesh, float lineHeight) {
    std::map<int, std::vector<GlyphQuad>, std::greater<int>> byLine;
    // The key is the band, one line height tall, that holds the quad's top edge. With a line
    // height of 40, tops at 395 and 385 both fall in band 9 and a top at 355 in band 8. Tops of
    // one line that straddled a band's border would count as two lines. The map's descending order
    // puts the top line first.
    for (const GlyphQuad& q : mesh.quads) byLine[static_cast<int>(std::floor(q.max.y / lineHeight))].push_back(q);
    std::vector<std::vector<GlyphQuad>> lines;
    for (auto& [key, quads] : byLine) lines.push_back(quads);
    return lines;
  }

  static inline std::shared_ptr<Font> display_, fallback_;
  TextEngine engine_{display_, fallback_};
};

TEST_F(TextLayout, WrapsWordsToTheBoxWidthInLinesGoingDown) {
  const Vec2 box{260, 400};
  const std::string text = "Every level you pass earns coins";
  TextStyle style = Style();
  style.alignH = TextAlignH::Left;
  style.alignV = TextAlignV::Top;
  const TextMesh mesh = engine_.Layout(style, text, box);

  // 5 + 5 + 3 + 4 + 5 + 5 letters.
  EXPECT_EQ(mesh.quads.size(), 27u);  // letters only: spaces draw nothing
  const auto lines = Lines(mesh, LineHeight());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(mesh.extent.y, 3 * LineHeight(), 0.01f);
  EXPECT_LE(mesh.extent.x, box.x);
  // Rules out breaking far too early, which the upper limit alone would let pass.
  EXPECT_GT(mesh.extent.x, box.x / 2);
  for (const auto& line : lines) {
    for (std::size_t i = 1; i < line.size(); ++i) EXPECT_GT(line[i].min.x, line[i - 1].min.x);
    // The distance field's padding reaches a little past the glyphs; the glyphs stay inside the box.
    EXPECT_GT(line.front().min.x, -kSdfSpread);
    EXPECT_LT(line.back().max.x, box.x + kSdfSpread);
  }
  // The third line starts two line heights below the top of the box.
  EXPECT_LT(lines.back().front().max.y, box.y - 2 * LineHeight() + kSdfSpread);

  style.wrap = false;
  const TextMesh single = engine_.Layout(style, text, box);
  EXPECT_EQ(Lines(single, LineHeight()).size(), 1u);
  // Without wrapping the extent reports the real width, not one cut to the box.
  EXPECT_GT(single.extent.x, box.x);
  EXPECT_NEAR(single.extent.y, LineHeight(), 0.01f);
}

TEST_F(TextLayout, WrittenLineBreaksAndLineSpacingSetTheBlockHeight) {
  TextStyle style = Style();
  // The empty line between two breaks takes full height, and below, a break at the end opens a
  // second line.
  EXPECT_NEAR(engine_.Layout(style, "a\n\nb", {300, 300}).extent.y, 3 * LineHeight(), 0.01f);
  EXPECT_NEAR(engine_.Layout(style, "a\n", {300, 300}).extent.y, 2 * LineHeight(), 0.01f);
  EXPECT_EQ(engine_.Layout(style, "", {300, 300}).quads.size(), 0u);
  style.lineSpacing = 1.5f;
  const TextMesh spaced = engine_.Layout(style, "a\nb", {300, 300});
  // Spacing scales each line, the last included: 2 * 1.5 = 3 line heights. Spacing out just the
  // gap between them would give 2.5.
  EXPECT_NEAR(spaced.extent.y, 3 * LineHeight(), 0.01f);
  ASSERT_EQ(spaced.quads.size(), 2u);
  // Upper line minus lower line, as y grows upwards. The bottoms of two different letters need not
  // be exactly level, hence the wider tolerance.
  EXPECT_NEAR(spaced.quads[0].min.y - spaced.quads[1].min.y, 1.5f * LineHeight(), 0.5f);
}

TEST_F(TextLayout, DegenerateInputsLayOutNothingOrSomethingSaneAndNeverCrash) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float size : {0.0f, -12.0f, nan, std::numeric_limits<float>::infinity()}) {
    const TextMesh mesh = engine_.Layout(Style(size), "Claim 2x", {300, 100});
    EXPECT_TRUE(mesh.quads.empty()) << size;
    // Exact equality also rejects a NaN extent, since NaN equals nothing.
    EXPECT_EQ(mesh.extent, Vec2(0, 0)) << size;
  }
  // No box: one line per written line, however long.
  EXPECT_NEAR(engine_.Layout(Style(), "a long line of words\nb", {0, 0}).extent.y, 2 * LineHeight(), 0.01f);
  // Malformed UTF-8 and "\r\n" line ends.
  EXPECT_NEAR(engine_.Layout(Style(), "a\xFF\xC3" "b\r\nc", {300, 100}).extent.y, 2 * LineHeight(), 0.01f);
  // A word wider than the box overflows on its own line rather than vanishing.
  const TextMesh wide = engine_.Layout(Style(), "a 1234567890123 b", {100, 100});
  // 1 + 13 + 1 characters: the long word keeps all its digits.
  EXPECT_EQ(wide.quads.size(), 15u);
  EXPECT_NEAR(wide.extent.y, 3 * LineHeight(), 0.01f);
  EXPECT_GT(wide.extent.x, 100);
}

TEST_F(TextLayout, AlignsTheBlockInTheBox) {
  const Vec2 box{400, 200};
  // Returns the whole mesh. Text, style and box are otherwise the same, so differences between the
  // results come from alignment alone.
  const auto firstQuad = [&](TextAlignH h, TextAlignV v) {
    TextStyle style = Style();
    style.alignH = h;
    style.alignV = v;
    return engine_.Layout(style, "Claim 2x", box);
  };
  const TextMesh leftTop = firstQuad(TextAlignH::Left, TextAlignV::Top);
  const TextMesh centre = firstQuad(TextAlignH::Center, TextAlignV::Middle);
  const TextMesh rightBottom = firstQuad(TextAlignH::Right, TextAlignV::Bottom);
  // The room the text leaves in the box. A block 160 wide in 400 leaves 240, so centring moves it
  // by 120 and right alignment by 240. Vertically the top-aligned block has the larger y, so the
  // subtractions below are turned round.
  const Vec2 slack = box - leftTop.extent;
  const Vec2 a = leftTop.quads[0].min, b = centre.quads[0].min, c = rightBottom.quads[0].min;
  EXPECT_NEAR(c.x - a.x, slack.x, 0.01f);
  EXPECT_NEAR(b.x - a.x, slack.x / 2, 0.01f);
  EXPECT_NEAR(a.y - c.y, slack.y, 0.01f);
  EXPECT_NEAR(a.y - b.y, slack.y / 2, 0.01f);
  // Right-aligned text ends at the box's edge (within the field's padding).
  EXPECT_NEAR(rightBottom.quads.back().max.x, box.x, kSdfSpread + 2);
}

TEST_F(TextLayout, RichTextSetsSizeColourAndWeightOfItsGlyphs) {
  const TextStyle style = Style(36);
  const TextMesh mesh = engine_.Layout(style, "l<size=72>l</size><color=#00FF00>l</color><b>l</b>", {600, 200});
  ASSERT_EQ(mesh.quads.size(), 4u);
  const auto height = [&](int i) { return mesh.quads[i].max.y - mesh.quads[i].min.y; };
  // The size tag is absolute: 72 against the style's 36 doubles the quad, padding included.
  EXPECT_NEAR(height(1), 2 * height(0), 0.01f);
  EXPECT_EQ(mesh.quads[0].color, style.color);
  EXPECT_EQ(mesh.quads[2].color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(mesh.quads[0].weight, 0.0f);
  EXPECT_GT(mesh.quads[3].weight, 0.0f);
  // The big glyph makes its line taller; bold glyphs take more room.
  EXPECT_NEAR(mesh.extent.y, LineHeight(72), 0.01f);
  EXPECT_GT(engine_.Layout(style, "<b>lll</b>", {600, 200}).extent.x, engine_.Layout(style, "lll", {600, 200}).extent.x);
  // Markup off: the tags are text.
  TextStyle plain = style;
  plain.richText = false;
  // With markup off, each of the 8 characters of "<b>l</b>" draws a quad.
  EXPECT_EQ(engine_.Layout(plain, "<b>l</b>", {600, 200}).quads.size(), 8u);
}

TEST_F(TextLayout, AChangedLabelOfSeenGlyphsAddsNothingToTheAtlas) {
  const TextStyle style = Style();
  const TextMesh first = engine_.Layout(style, "1,234,567,890", {400, 80});
  // Read after the first layout, which may place glyphs; from here on a changed version would mean
  // the atlas was written again.
  const std::uint64_t version = engine_.Atlas().version;
  const TextMesh again = engine_.Layout(style, "1,234,567,890", {400, 80});
  EXPECT_EQ(engine_.Atlas().version, version);
  ASSERT_EQ(again.quads.size(), first.quads.size());
  for (std::size_t i = 0; i < first.quads.size(); ++i) {
    EXPECT_EQ(again.quads[i].min, first.quads[i].min);
    EXPECT_EQ(again.quads[i].uvMin, first.quads[i].uvMin);
  }
  // The products run from 997000 to 1095703. The texts differ, but the first label already used
  // all ten digits, so no new glyph is needed.
  for (int coins = 1000; coins < 1100; ++coins) engine_.Layout(style, std::to_string(coins * 997), {400, 80});
  EXPECT_EQ(engine_.Atlas().version, version);
}

}  // namespace
}  // namespace rulo
