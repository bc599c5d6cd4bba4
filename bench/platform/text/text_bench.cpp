// The text engine's share of a UI frame: laying out a label that did not change, one whose money figure
// changed, a screen of 15 labels that all changed, and rasterising a glyph the atlas has not seen; and
// the one-off cost of opening a font.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text/text_engine.h"

namespace rulo {
namespace {

const std::string kFonts = std::string(RULO_DEFAULT_CONTENT_DIR) + "/fonts/";

struct Fonts {
  std::shared_ptr<Font> display = LoadFont(kFonts + "Comfortaa-Bold.ttf");
  std::shared_ptr<Font> fallback = LoadFont(kFonts + "DejaVuSans.ttf");
};
const Fonts& SharedFonts() {
  static const Fonts fonts;
  return fonts;
}

TextStyle MoneyStyle() {
  TextStyle style;
  style.size = 48;
  return style;
}

// "1,234,567 $"-like, 10 characters, different for each n.
std::string MoneyLabel(int n) {
  std::string digits = std::to_string(1000000 + n % 9000000);
  return digits.substr(0, 1) + "," + digits.substr(1, 3) + "," + digits.substr(4, 3) + " $";
}

void BM_LayoutUnchangedLabel(benchmark::State& state) {
  TextEngine engine(SharedFonts().display, SharedFonts().fallback);
  const TextStyle style = MoneyStyle();
  const std::string text = "<b>Claim</b> 2x";
  engine.Layout(style, text, {300, 90});
  for (auto _ : state) benchmark::DoNotOptimize(engine.Layout(style, text, {300, 90}));
}

// Inputs are made before timing, many more than the engine's caches hold, so none is seen twice while it
// could still be cached.
constexpr int kRing = 2000;

// New words every time: shaping is paid, glyphs come from the atlas.
void BM_LayoutChangedMoneyLabel(benchmark::State& state) {
  TextEngine engine(SharedFonts().display, SharedFonts().fallback);
  const TextStyle style = MoneyStyle();
  engine.Layout(style, "0123456789,$", {400, 90});
  std::vector<std::string> labels;
  for (int n = 0; n < 10 * kRing; ++n) labels.push_back(MoneyLabel(n * 7919));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.Layout(style, labels[next], {400, 90}));
    next = (next + 1) % labels.size();
  }
}

// The heaviest screen's worst frame: its 15 labels all get new text.
void BM_LayoutFifteenChangedLabels(benchmark::State& state) {
  TextEngine engine(SharedFonts().display, SharedFonts().fallback);
  const TextStyle style = MoneyStyle();
  const std::vector<std::string> words = {"Level", "completed!", "Claim", "2x", "No,", "thanks", "Coins", "Shop"};
  for (const auto& w : words) engine.Layout(style, w + " 0123456789,$%", {400, 90});
  std::vector<std::string> frames;  // 15 labels a frame
  for (int frame = 0; frame < kRing; ++frame)
    for (int i = 0; i < 15; ++i)
      frames.push_back(i % 3 == 0   ? MoneyLabel(frame * 131 + i)
                       : i % 3 == 1 ? std::to_string(frame * 15 + i) + "% completed!"
                                    : "<b>" + words[i % words.size()] + "</b> " + std::to_string(frame * 15 + i));
  std::size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < 15; ++i) benchmark::DoNotOptimize(engine.Layout(style, frames[next + i], {400, 90}));
    next = (next + 15) % frames.size();
  }
}

// One glyph rasterised at the base size, turned into a distance field and packed.
void BM_FirstRasterisationOfAGlyph(benchmark::State& state) {
  const Font& font = *SharedFonts().fallback;
  auto packer = std::make_unique<GlyphPacker>();
  std::uint32_t glyph = 36;  // past the notdef and control glyphs
  for (auto _ : state) {
    if (glyph >= 2036) {
      state.PauseTiming();
      packer = std::make_unique<GlyphPacker>();
      glyph = 36;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(packer->Get(font, glyph++));
  }
}

// Opening the display font, with the check of its figures' pairs and triples against the shaper.
void BM_LoadDisplayFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadFont(kFonts + "Comfortaa-Bold.ttf"));
}

BENCHMARK(BM_LayoutUnchangedLabel);
BENCHMARK(BM_LayoutChangedMoneyLabel);
BENCHMARK(BM_LayoutFifteenChangedLabels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstRasterisationOfAGlyph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDisplayFont)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rulo

BENCHMARK_MAIN();
