// Font assets: the file read once into memory, opened by FreeType (rasterising) and HarfBuzz (shaping).
#include <atomic>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "platform/data/resources.h"
#include "platform/text/text_engine.h"

namespace rulo {

// Opens a font's bytes with two libraries and answers which glyphs a text becomes. DecodeFont
// checks the data through FreeType, sets HarfBuzz over the same bytes, then fills lookup tables
// for digits and a few signs, so that ShapeFromAlone can replace a run of the shaper for them.
// Measures leave here in em, and callers multiply by their size. Shape works in the font's one
// HarfBuzz buffer even though it is const, so calls on the same Font must not overlap.
Font::~Font() {
  if (buffer) hb_buffer_destroy(buffer);
  if (hbFont) hb_font_destroy(hbFont);
  if (hbFace) hb_face_destroy(hbFace);
  if (blob) hb_blob_destroy(blob);
  // Faces go before the library: FT_Done_FreeType frees the faces still open in it, which would
  // leave this handle dangling.
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
}

bool Font::Has(char32_t codepoint) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 is the font's missing-glyph shape, so a mapping to it counts as not having the
  // character.
  return hb_font_get_nominal_glyph(hbFont, codepoint, &glyph) && glyph != 0;
}

std::vector<ShapedGlyph> Font::Shape(std::string_view utf8) const {
  // Also drops the direction, script and language of the previous text, so that the guess below
  // starts afresh.
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(hbFont, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<ShapedGlyph> glyphs(count);
  // Positions come in font units because DecodeFont sets the scale to units per em: an advance of
  // 600 at 1000 units becomes 0.6.
  const float em = 1.0f / unitsPerEm;
  // After shaping, HarfBuzz's codepoint field holds a glyph index, no longer a character.
  for (unsigned i = 0; i < count; ++i)
    glyphs[i] = {infos[i].codepoint, positions[i].x_advance * em, positions[i].x_offset * em,
                 positions[i].y_offset * em};
  return glyphs;
}

namespace {

// What counting labels show; every triple of them is checked at load, so the set stays small.
constexpr std::string_view kContextFreeCandidates = "0123456789.,%+-";

// Same glyph at the same place; positions within float rounding of em units (the tables add in floats).
bool SameShape(const ShapedGlyph& a, const ShapedGlyph& b) {
  constexpr float kTolerance = 1e-5f;
  return a.glyph == b.glyph && std::abs(a.advance - b.advance) <= kTolerance &&
         std::abs(a.offsetX - b.offsetX) <= kTolerance && std::abs(a.offsetY - b.offsetY) <= kTolerance;
}

unsigned Index(char c) { return static_cast<unsigned char>(c); }

// Shapes a pair and, when it is the two glyphs alone with only the first one's advance changed, notes the
// change as their kerning.
bool LearnPair(Font& font, char a, char b) {
  const char pair[2] = {a, b};
  const auto glyphs = font.Shape(std::string_view(pair, 2));
  // Both characters need their entry in alone before this runs. A ligature fails on the count, a
  // contextual form on the glyph.
  if (glyphs.size() != 2 || !SameShape(glyphs[1], font.alone[Index(b)])) return false;
  ShapedGlyph first = glyphs[0];
  // An advance of 0.55 in the pair against 0.60 alone gives a kerning of -0.05.
  const float kern = first.advance - font.alone[Index(a)].advance;
  // With the lone advance put back, the comparison below can fail only on the glyph or its
  // offsets.
  first.advance = font.alone[Index(a)].advance;
  if (!SameShape(first, font.alone[Index(a)])) return false;
  // One row of 128 per first character: '1' then '2' lands at 49 * 128 + 50 = 6322.
  font.kerning[Index(a) * 128 + Index(b)] = kern;
  return true;
}

// Every triple of taken characters must shape as the tables say, or the shaper keeps them all.
bool TriplesAgree(const Font& font, const std::string& taken) {
  std::vector<ShapedGlyph> fromTables;
  for (char a : taken)
    for (char b : taken)
      for (char c : taken) {
        // With all 15 candidates taken this shapes 3375 triples for each font loaded.
        const char triple[3] = {a, b, c};
        const std::string_view text(triple, 3);
        const auto shaped = font.Shape(text);
        if (!font.ShapeFromAlone(text, fromTables) || shaped.size() != 3) return false;
        for (int i = 0; i < 3; ++i)
          if (!SameShape(shaped[i], fromTables[i])) return false;
      }
  return true;
}

// Candidates, digits first, that shape to one glyph alone and pair with themselves and every candidate
// taken before them by kerning only.
void FindContextFreeCharacters(Font& font) {
  font.contextFree.assign(128, false);
  font.alone.assign(128, ShapedGlyph{});
  font.kerning.assign(128 * 128, 0.0f);
  std::string taken;
  for (char c : kContextFreeCandidates) {
    const auto glyphs = font.Shape(std::string_view(&c, 1));
    if (glyphs.size() != 1 || glyphs[0].glyph == 0) continue;
    // Stored before the pairs are tried, since LearnPair compares against it. A candidate refused
    // later leaves its entries behind, but they go unread while its flag stays false.
    font.alone[Index(c)] = glyphs[0];
    bool pairs = LearnPair(font, c, c);
    for (std::size_t i = 0; pairs && i < taken.size(); ++i)
      pairs = LearnPair(font, c, taken[i]) && LearnPair(font, taken[i], c);
    if (pairs) taken += c;
  }
  // The flags come before the check: TriplesAgree goes through ShapeFromAlone, which refuses
  // unflagged characters.
  for (char c : taken) font.contextFree[Index(c)] = true;
  if (!TriplesAgree(font, taken)) font.contextFree.assign(128, false);
}

}  // namespace

// On false, out is untouched and the caller has to use Shape. The whole text is checked before
// anything is written.
bool Font::ShapeFromAlone(std::string_view text, std::vector<ShapedGlyph>& out) const {
  if (contextFree.empty()) return false;
  for (char c : text)
    if (Index(c) >= 128 || !contextFree[Index(c)]) return false;
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(alone[Index(text[i])]);
    // Kerning goes into the advance of the earlier glyph, so the last one keeps its lone advance.
    if (i + 1 < text.size()) out.back().advance += kerning[Index(text[i]) * 128 + Index(text[i + 1])];
  }
  return true;
}

namespace {

[[noreturn]] void NotAFont(const std::string& file, const std::string& found) {
  throw ContentError(file + ": expected a TrueType or OpenType font, found " + found);
}

}  // namespace

std::shared_ptr<Font> LoadFont(const std::string& file) {
  return DecodeFont(ReadBoundedFile(file, kMaxAssetBytes, "a font file"), file);
}

std::shared_ptr<Font> DecodeFont(std::string bytes, const std::string& file) {
  auto font = std::make_shared<Font>();
  font->file = file;
  static std::atomic<std::uint64_t> nextId{1};
  // Ids start at 1 because the layout key uses 0 for a style without a font. Loading the same file
  // twice gives two ids.
  font->id = nextId++;
  // Moved in before anything opens it: FreeType and HarfBuzz read this memory in place, so it must
  // stay unchanged as long as they live.
  font->bytes = std::move(bytes);
  if (font->bytes.empty()) NotAFont(file, "an empty file");
  if (FT_Init_FreeType(&font->library)) throw ContentError(file + ": expected a font engine, found none");
  if (FT_New_Memory_Face(font->library, reinterpret_cast<const FT_Byte*>(font->bytes.data()),
                         static_cast<FT_Long>(font->bytes.size()), 0, &font->face))
    NotAFont(file, "data that is not a font");
  // The zero check also protects the divisions by units per em further down.
  if (!FT_IS_SCALABLE(font->face) || font->face->units_per_EM == 0) NotAFont(file, "a font without outlines");
  if (FT_Set_Pixel_Sizes(font->face, 0, kSdfBaseSize)) NotAFont(file, "a font that cannot be sized");
  // A font whose table of characters is damaged opens but draws nothing: refuse it here.
  if (FT_Get_Char_Index(font->face, '0') == 0 && FT_Get_Char_Index(font->face, 'A') == 0 &&
      FT_Get_Char_Index(font->face, 0x25A1) == 0)
    NotAFont(file, "a font without a usable character map");

  // The blob borrows the bytes and has no destroy callback, so releasing it leaves them to the
  // Font.
  font->blob = hb_blob_create(font->bytes.data(), static_cast<unsigned>(font->bytes.size()),
                              HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  font->hbFace = hb_face_create(font->blob, 0);
  font->hbFont = hb_font_create(font->hbFace);
  font->unitsPerEm = static_cast<float>(font->face->units_per_EM);
  const int upem = static_cast<int>(font->face->units_per_EM);
  hb_font_set_scale(font->hbFont, upem, upem);
  font->buffer = hb_buffer_create();

  const float em = 1.0f / font->unitsPerEm;
  font->ascender = font->face->ascender * em;
  font->descender = font->face->descender * em;
  font->lineHeight = font->face->height * em;
  if (font->ascender <= font->descender || font->lineHeight <= 0) NotAFont(file, "a font with broken line metrics");
  hb_codepoint_t space = 0;
  if (hb_font_get_nominal_glyph(font->hbFont, ' ', &space))
    font->spaceAdvance = hb_font_get_glyph_h_advance(font->hbFont, space) * em;
  // Comes last because it shapes text, which needs hbFont, its scale, the buffer and unitsPerEm.
  FindContextFreeCharacters(*font);
  return font;
}

// Needs at < text.size(). Malformed input yields U+FFFD and moves on by one byte, so a caller's
// loop always advances and can pick up at the next valid lead byte.
char32_t NextCodepoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits. For E2 82 AC, length 3 gives mask 0x0F and 0x2;
  // the next bytes make it 0x82, then 0x20AC.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return cp;
}

namespace {
// A font keeps its file's bytes: they count against the folder's font budget.
std::shared_ptr<Font> LoadCharged(Content& content, const std::string& file) {
  std::shared_ptr<Font> font = LoadFont(file);
  content.Charge(kFontDataBudget, font->bytes.size(), file);
  return font;
}
const AssetLoaderRegistration<Font> kTtfLoader("ttf", &LoadCharged);
const AssetLoaderRegistration<Font> kOtfLoader("otf", &LoadCharged);
}  // namespace

}  // namespace rulo
