// The rich-text subset: <b>, <color=#RRGGBB>, <size=N>, each closed by its own closing tag and properly
// nested. Text whose markup is not well formed shows exactly as written, tags and all.
#include <charconv>
#include <optional>

#include "platform/base/compat.h"
#include "platform/text/text.h"

namespace rulo {

namespace {

// Turns markup into a flat list of runs, each holding its text and the bold, colour and size in
// force there. ParseRichText passes the string to ParseWellFormed, which cuts it at the angle
// brackets, reads each tag with ParseTag and keeps a stack of open tags beside a stack of
// attributes. A colour or size no tag has set stays empty, for the caller to fill. A Tag's name is
// a view into the markup and must not outlive it.
struct Tag {
  std::string_view name;
  bool closing = false;
  bool bold = false;
  std::optional<Color> color;
  std::optional<float> size;
};

constexpr float kMaxTagSize = 1000.0f;

std::optional<Color> ParseHexColor(std::string_view value) {
  if (value.size() != 7 || value[0] != '#') return std::nullopt;
  float channels[3];
  for (int i = 0; i < 3; ++i) {
    unsigned byte = 0;
    const char* first = value.data() + 1 + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, byte, 16);
    // from_chars stops quietly at the first character that is not a hex digit, so "1G" is caught
    // only by the end check.
    if (error != std::errc() || end != first + 2) return std::nullopt;
    channels[i] = static_cast<float>(byte) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], 1.0f};
}

std::optional<float> ParseSize(std::string_view value) {
  float size = 0;
  const auto [end, error] = FromChars(value.data(), value.data() + value.size(), size);
  // The end check refuses trailing text such as "12px"; the negated range also refuses NaN.
  if (error != std::errc() || end != value.data() + value.size() || !(size > 0 && size <= kMaxTagSize))
    return std::nullopt;
  return size;
}

// The tag between '<' and '>' (exclusive), or none when it is not one of ours.
std::optional<Tag> ParseTag(std::string_view body) {
  Tag tag;
  if (!body.empty() && body.front() == '/') {
    tag.closing = true;
    tag.name = body.substr(1);
    if (tag.name == "b" || tag.name == "color" || tag.name == "size") return tag;
    return std::nullopt;
  }
  const auto equals = body.find('=');
  tag.name = body.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view{} : body.substr(equals + 1);
  // Tests for the sign itself, not for an empty value, so "b=" is refused.
  if (tag.name == "b" && equals == std::string_view::npos) {
    tag.bold = true;
    return tag;
  }
  // The assignment is tested for holding a value; a bad colour falls through to the final nullopt.
  if (tag.name == "color" && (tag.color = ParseHexColor(value))) return tag;
  if (tag.name == "size" && (tag.size = ParseSize(value))) return tag;
  return std::nullopt;
}

void Append(std::vector<TextRun>& runs, std::string_view text, const TextRun& attributes) {
  if (text.empty()) return;
  // Equal neighbours merge, so "a<b></b>b" gives the single run "ab" and its letters can be shaped
  // together.
  if (!runs.empty() && runs.back().bold == attributes.bold && runs.back().color == attributes.color &&
      runs.back().size == attributes.size) {
    runs.back().text += text;
    return;
  }
  TextRun run = attributes;
  run.text = std::string(text);
  runs.push_back(std::move(run));
}

// The runs of well-formed markup, or none at the first fault.
std::optional<std::vector<TextRun>> ParseWellFormed(std::string_view markup) {
  std::vector<TextRun> runs;
  std::vector<Tag> open;
  // Holds one entry more than open, the plain base, so back() is valid even outside every tag.
  std::vector<TextRun> attributes{TextRun{}};
  std::size_t at = 0;
  while (at < markup.size()) {
    const auto lt = markup.find('<', at);
    Append(runs, markup.substr(at, lt == std::string_view::npos ? std::string_view::npos : lt - at),
           attributes.back());
    if (lt == std::string_view::npos) break;
    const auto gt = markup.find('>', lt);
    if (gt == std::string_view::npos) return std::nullopt;
    const auto tag = ParseTag(markup.substr(lt + 1, gt - lt - 1));
    if (!tag) return std::nullopt;
    if (tag->closing) {
      // Only the innermost open tag may close: "<b><size=20>x</b>" fails here.
      if (open.empty() || open.back().name != tag->name) return std::nullopt;
      open.pop_back();
      attributes.pop_back();
    } else {
      // Starts from the enclosing attributes, so an inner tag overrides only what it names and
      // popping restores the rest.
      TextRun inner = attributes.back();
      inner.bold = inner.bold || tag->bold;
      if (tag->color) inner.color = tag->color;
      if (tag->size) inner.size = tag->size;
      open.push_back(*tag);
      attributes.push_back(inner);
    }
    at = gt + 1;
  }
  if (!open.empty()) return std::nullopt;
  // Empty markup gives an empty list, which still counts as success.
  return runs;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view markup) {
  if (auto runs = ParseWellFormed(markup)) return *std::move(runs);
  return {TextRun{std::string(markup)}};
}

}  // namespace rulo
