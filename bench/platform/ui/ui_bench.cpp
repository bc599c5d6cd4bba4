// A UI frame of a heavy screen (60 nodes, 15 labels): layout, a hit test and the draw list, when nothing
// changed, when every label's text changed, and when every node moved; and one tap routed through the
// pointer input to a button. No GL: this is the toolkit's share of a frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/input/gestures.h"
#include "platform/data/resources.h"
#include "platform/ui/ui.h"

namespace rulo {
namespace {

struct HeavyScreen {
  Engine engine;
  std::vector<UiLabel*> labels;
  std::vector<UiRect*> rows;
  UiButton* button = nullptr;
  std::size_t nodes = 0;
  UiDrawList list;

  HeavyScreen() {
    engine.Screen().width = 1080;
    engine.Screen().height = 1920;
    engine.Service<Content>().SetRoot(RULO_DEFAULT_CONTENT_DIR);
    Content& content = engine.Service<Content>();
    auto panel = content.Load<Texture>("ui/panel.png");
    auto ring = content.Load<Texture>("ui/ring.png");
    auto coin = content.Load<Texture>("ui/coin.png");
    GameObject* root = engine.CreateObject("Screen");
    root->AddComponent<CanvasScalar>();
    root->AddComponent<UiCanvas>();
    // Five rows of twelve nodes: a panel, a title, a button with its label, an icon, a bar and its fill,
    // a badge with its icon, a radial ring, a value label and a divider.
    for (int r = 0; r < 5; ++r) {
      UiRect* row = Node(root, "Row", {0, 400 - r * 200.0f}, {680, 180});
      rows.push_back(row);
      Image(row, panel, UiImageType::Sliced);
      labels.push_back(Label(Node(&row->Object(), "Title", {-150, 50}, {340, 50}), "Upgrade speed"));
      UiRect* b = Node(&row->Object(), "Button", {220, -30}, {200, 80});
      Image(b, panel, UiImageType::Sliced);
      button = b->Object().AddComponent<UiButton>();
      labels.push_back(Label(Node(&b->Object(), "Label", {0, 0}, {180, 70}), "$ 250"));
      Image(Node(&row->Object(), "Icon", {-290, 0}, {72, 72}), coin, UiImageType::Simple);
      UiRect* bar = Node(&row->Object(), "Bar", {-80, -40}, {300, 24});
      Image(bar, panel, UiImageType::Sliced);
      Image(Node(&bar->Object(), "Fill", {0, 0}, {300, 24}), panel, UiImageType::Filled)->SetFillAmount(0.6f);
      UiRect* badge = Node(&row->Object(), "Badge", {300, 60}, {48, 48});
      Image(badge, coin, UiImageType::Simple);
      Image(Node(&badge->Object(), "BadgeIcon", {0, 0}, {32, 32}), coin, UiImageType::Simple);
      UiImage* radial = Image(Node(&row->Object(), "Ring", {100, 40}, {64, 64}), ring, UiImageType::Filled);
      radial->fillMethod = UiFillMethod::Radial360;
      radial->SetFillAmount(0.7f);
      labels.push_back(Label(Node(&row->Object(), "Value", {100, -40}, {120, 40}), "Lv 3"));
      Image(Node(&row->Object(), "Divider", {0, -88}, {640, 4}), nullptr, UiImageType::Simple);
    }
    nodes = 5 * 12;
    Frame();
  }

  UiRect* Node(GameObject* parent, const char* name, Vec2 position, Vec2 size) {
    GameObject* object = engine.CreateObject(name, parent);
    UiRect* rect = object->AddComponent<UiRect>();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
  }
  UiRect* Node(UiRect* parent, const char* name, Vec2 position, Vec2 size) {
    return Node(&parent->Object(), name, position, size);
  }
  UiImage* Image(UiRect* rect, std::shared_ptr<Texture> texture, UiImageType type) {
    UiImage* image = rect->Object().AddComponent<UiImage>();
    image->sprite.texture = std::move(texture);
    image->type = type;
    image->border = {24, 24, 24, 24};
    return image;
  }
  UiLabel* Label(UiRect* rect, const char* text) {
    UiLabel* label = rect->Object().AddComponent<UiLabel>();
    label->SetText(text);
    label->fontSize = 32;
    return label;
  }

  // The toolkit's work in one frame: layout, a hit test, the draw list.
  void Frame() {
    UiSystem& ui = engine.Service<UiSystem>();
    ui.UpdateLayout();
    benchmark::DoNotOptimize(ui.Raycast({540, 960}));
    ui.BuildDrawList(list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
};

void BM_UiFrameUnchanged(benchmark::State& state) {
  HeavyScreen screen;
  for (auto _ : state) screen.Frame();
  state.counters["nodes"] = static_cast<double>(screen.nodes);
  state.counters["labels"] = static_cast<double>(screen.labels.size());
  state.counters["vertices"] = static_cast<double>(screen.list.vertices.size());
}

// Every label gets a text it has not shown before (money and level figures), so each is shaped again.
void BM_UiFrameEveryLabelChanged(benchmark::State& state) {
  HeavyScreen screen;
  constexpr int kTexts = 4000;
  std::vector<std::string> texts;
  for (int n = 0; n < kTexts; ++n) texts.push_back("$ " + std::to_string(100000 + n * 7919 % 900000));
  // Every glyph in the atlas before timing.
  for (const std::string& t : texts) {
    screen.labels[0]->SetText(t);
    screen.Frame();
  }
  std::size_t next = 0;
  for (auto _ : state) {
    for (UiLabel* label : screen.labels) {
      label->SetText(texts[next]);
      next = (next + 1) % texts.size();
    }
    screen.Frame();
  }
}

// Every row slides (as a screen's entry tween would move it): transforms change, text does not.
void BM_UiFrameEveryRowMoved(benchmark::State& state) {
  HeavyScreen screen;
  float x = 0;
  for (auto _ : state) {
    x = x > 100 ? 0 : x + 1;
    for (UiRect* row : screen.rows) row->SetAnchoredPosition({x, row->AnchoredPosition().y});
    screen.Frame();
  }
}

// A tap on a button through the pointer input, the UI's hit test and its click, in one engine frame.
void BM_UiTapRouted(benchmark::State& state) {
  HeavyScreen screen;
  int clicks = 0;
  screen.button->onClick.AddListener([&] { ++clicks; });
  const Rect r = screen.button->GetComponent<UiRect>()->PixelRect();
  const Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
  PointerInput& input = screen.engine.Service<PointerInput>();
  for (auto _ : state) {
    input.Push({PointerEvent::Kind::Down, 1, at});
    input.Push({PointerEvent::Kind::Up, 1, at});
    screen.engine.Step(1.0f / 60.0f);
  }
  if (clicks != static_cast<int>(state.iterations())) state.SkipWithError("a tap missed the button");
}

BENCHMARK(BM_UiFrameUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameEveryLabelChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameEveryRowMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiTapRouted)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rulo

BENCHMARK_MAIN();
