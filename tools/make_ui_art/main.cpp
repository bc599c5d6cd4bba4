// Draws the screens' art: rounded panels and pills for nine-slicing, a soft shadow, the switch
// track and knob, the coin, the white icons the screens tint, the video badge and the window icon.
// Usage: make_ui_art [content dir]; writes pictures/ui/*.png.
//        make_ui_art --desktop-icons DIR; writes the window icon at the sizes desktops ask for,
//        DIR/hicolor/<N>x<N>/apps/rulo.png (packaging/icons).
//        make_ui_art --web-icons DIR; writes the browser manifest's icons, DIR/icon-192.png,
//        DIR/icon-512.png and DIR/icon-maskable-512.png (src/app/web/shell).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/sdf_art.h"

namespace {

using rulo::Color;
using rulo::Vec2;
using namespace rulo::art;
using Shape = Distance;

// A white shape, anti-aliased by the sampling.
std::function<Color(Vec2)> White(Shape shape) {
  return [shape](Vec2 p) { return shape(p) < 0 ? Color{1, 1, 1, 1} : Color{1, 1, 1, 0}; };
}

// A rounded rectangle filling the picture with this corner radius (in picture units).
Shape Panel(float radius) { return [radius](Vec2 p) { return RoundBox(p, {0, 0}, {0.98f, 0.98f}, radius); }; }

// A soft dark blur around a rounded rectangle, for a card's drop shadow.
Color Shadow(Vec2 p) {
  const float d = RoundBox(p, {0, 0}, {0.6f, 0.6f}, 0.3f);
  const float a = std::exp(-std::max(d, 0.0f) * std::max(d, 0.0f) * 18.0f) * 0.55f;
  return {0.05f, 0.07f, 0.15f, a};
}

Color Coin(Vec2 p) {
  const float rim = Circle(p, {0, 0}, 0.95f);
  if (rim > 0) return {0, 0, 0, 0};
  const Color gold = Hex(0xf7c948), deep = Hex(0xd99a1e), light = Hex(0xffe8a3);
  if (Circle(p, {0, 0}, 0.74f) > 0) return Mix(deep, gold, 0.5f + 0.5f * p.y);
  // A dollar sign: an S of two arcs and a bar.
  const float s = Union(Union(Arc(p, {0, 0.2f}, 0.2f, 0.13f, 0.0f, 1.5f * kPi),
                              Arc(p, {0, -0.2f}, 0.2f, 0.13f, -kPi, 0.5f * kPi)),
                        Segment(p, {0, -0.56f}, {0, 0.56f}, 0.1f));
  if (s < 0) return deep;
  return Mix(gold, light, 0.4f + 0.4f * p.y);
}

// The rewarded-video badge: a purple rounded box with a white play sign.
Color VideoBadge(Vec2 p) {
  if (RoundBox(p, {0, 0}, {0.95f, 0.72f}, 0.3f) > 0) return {0, 0, 0, 0};
  if (Polygon(p, {{-0.25f, -0.38f}, {-0.25f, 0.38f}, {0.42f, 0}}) < 0) return {1, 1, 1, 1};
  return Mix(Hex(0x7b4fe0), Hex(0xa47cff), 0.5f + 0.6f * p.y);
}

// The window icon: a roll half unrolled over a warm square.
Color AppIcon(Vec2 p) {
  if (RoundBox(p, {0, 0}, {0.96f, 0.96f}, 0.36f) > 0) return {0, 0, 0, 0};
  const Color back = Mix(Hex(0xff9a6b), Hex(0xffcf6b), 0.5f + 0.5f * p.y);
  if (RoundBox(p, {0.14f, -0.32f}, {0.56f, 0.2f}, 0.04f) < 0) return Mix(Hex(0x4fb6a6), Hex(0x8fd3c7), p.x + 0.5f);
  if (Circle(p, {-0.38f, -0.1f}, 0.36f) < 0) {
    const float r = glm::length(p - Vec2(-0.38f, -0.1f));
    const float swirl = std::sin(r * 38.0f + std::atan2(p.y + 0.1f, p.x + 0.38f));
    return Mix(Hex(0x2e8c7e), Hex(0x8fd3c7), 0.5f + 0.5f * swirl);
  }
  if (Circle(p, {0.42f, 0.42f}, 0.16f) < 0) return Hex(0xfff4d6);
  return back;
}

float Gear(Vec2 p) {
  const float angle = std::atan2(p.y, p.x);
  const float teeth = 0.72f + 0.14f * std::clamp(std::cos(angle * 8) * 3.0f, -1.0f, 1.0f);
  return Cut(glm::length(p) - teeth, Circle(p, {0, 0}, 0.28f));
}

float Cart(Vec2 p) {
  const float basket = Polygon(p, {{-0.55f, 0.35f}, {0.75f, 0.35f}, {0.55f, -0.25f}, {-0.4f, -0.25f}});
  const float handle = Segment(p, {-0.85f, 0.6f}, {-0.55f, 0.35f}, 0.12f);
  const float wheels = Union(Circle(p, {-0.3f, -0.55f}, 0.14f), Circle(p, {0.4f, -0.55f}, 0.14f));
  return Union(Union(basket, handle), wheels);
}

float Back(Vec2 p) {
  return Union(Segment(p, {-0.55f, 0}, {0.6f, 0}, 0.2f),
               Union(Segment(p, {-0.55f, 0}, {-0.1f, 0.45f}, 0.2f), Segment(p, {-0.55f, 0}, {-0.1f, -0.45f}, 0.2f)));
}

float Close(Vec2 p) {
  return Union(Segment(p, {-0.45f, -0.45f}, {0.45f, 0.45f}, 0.22f), Segment(p, {-0.45f, 0.45f}, {0.45f, -0.45f}, 0.22f));
}

float Music(Vec2 p) {
  const float heads = Union(Circle(p, {-0.42f, -0.5f}, 0.22f), Circle(p, {0.42f, -0.36f}, 0.22f));
  const float stems = Union(Segment(p, {-0.24f, -0.5f}, {-0.24f, 0.6f}, 0.1f), Segment(p, {0.6f, -0.36f}, {0.6f, 0.74f}, 0.1f));
  const float beam = Polygon(p, {{-0.29f, 0.45f}, {-0.29f, 0.7f}, {0.65f, 0.84f}, {0.65f, 0.59f}});
  return Union(Union(heads, stems), beam);
}

float Speaker(Vec2 p) {
  const float body = Polygon(p, {{-0.75f, -0.25f}, {-0.75f, 0.25f}, {-0.4f, 0.25f}, {0.0f, 0.62f}, {0.0f, -0.62f}, {-0.4f, -0.25f}});
  const float waves = Union(Arc(p, {0.0f, 0}, 0.36f, 0.1f, -0.9f, 0.9f), Arc(p, {0.0f, 0}, 0.66f, 0.1f, -0.9f, 0.9f));
  return Union(body, waves);
}

float Vibration(Vec2 p) {
  const float phone = Cut(RoundBox(p, {0, 0}, {0.3f, 0.58f}, 0.1f), RoundBox(p, {0, 0.04f}, {0.2f, 0.42f}, 0.04f));
  const float waves = Union(Union(Segment(p, {-0.55f, 0.3f}, {-0.55f, -0.3f}, 0.09f), Segment(p, {-0.75f, 0.2f}, {-0.75f, -0.2f}, 0.09f)),
                            Union(Segment(p, {0.55f, 0.3f}, {0.55f, -0.3f}, 0.09f), Segment(p, {0.75f, 0.2f}, {0.75f, -0.2f}, 0.09f)));
  return Union(phone, waves);
}

float Play(Vec2 p) { return Polygon(p, {{-0.4f, -0.62f}, {-0.4f, 0.62f}, {0.62f, 0}}); }

float Retry(Vec2 p) {
  const float arc = Arc(p, {0, 0}, 0.52f, 0.18f, 0.5f, 2 * kPi - 0.1f);
  const float head = Polygon(p, {{0.2f, 0.22f}, {0.78f, 0.28f}, {0.62f, 0.8f}});
  return Union(arc, head);
}

float Shield(Vec2 p) {
  const float outline = Polygon(p, {{0, 0.82f}, {0.66f, 0.56f}, {0.58f, -0.12f}, {0, -0.82f}, {-0.58f, -0.12f}, {-0.66f, 0.56f}});
  const float tick = Union(Segment(p, {-0.28f, 0.0f}, {-0.06f, -0.24f}, 0.13f), Segment(p, {-0.06f, -0.24f}, {0.32f, 0.26f}, 0.13f));
  return Cut(outline, tick);
}

float Lightning(Vec2 p) {
  return Polygon(p, {{0.12f, 0.85f}, {-0.5f, -0.05f}, {-0.05f, -0.05f}, {-0.18f, -0.85f}, {0.5f, 0.12f}, {0.05f, 0.12f}});
}

float Fist(Vec2 p) {
  // A dumbbell: a bar and two weights.
  return Union(Segment(p, {-0.5f, 0}, {0.5f, 0}, 0.16f),
               Union(Union(RoundBox(p, {-0.55f, 0}, {0.12f, 0.42f}, 0.06f), RoundBox(p, {0.55f, 0}, {0.12f, 0.42f}, 0.06f)),
                     Union(RoundBox(p, {-0.78f, 0}, {0.08f, 0.26f}, 0.04f), RoundBox(p, {0.78f, 0}, {0.08f, 0.26f}, 0.04f))));
}

float Gem(Vec2 p) {
  return Polygon(p, {{-0.7f, 0.3f}, {-0.35f, 0.7f}, {0.35f, 0.7f}, {0.7f, 0.3f}, {0, -0.75f}});
}

float Flag(Vec2 p) {
  return Union(Segment(p, {-0.5f, -0.8f}, {-0.5f, 0.75f}, 0.12f),
               Polygon(p, {{-0.45f, 0.75f}, {0.65f, 0.5f}, {-0.45f, 0.2f}}));
}


// The menu entry's icon: the window icon drawn afresh at each size of the desktops' icon theme.
int WriteDesktopIcons(const std::filesystem::path& dir) {
  bool ok = true;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    ok &= Write(dir / "hicolor" / folder / "apps" / "rulo.png", Render(size, AppIcon));
  }
  return ok ? 0 : 1;
}

// A home screen may cut an icon to any shape within its middle circle (40 % of the size from the
// centre): the window icon's picture without its rounded corners, full bleed, its content inside that
// circle.
Color MaskableIcon(Vec2 p) {
  constexpr float kSafe = 0.78f;
  const Vec2 inner = p / kSafe;
  if (RoundBox(inner, {0, 0}, {0.96f, 0.96f}, 0.36f) <= 0) return AppIcon(inner);
  return Mix(Hex(0xff9a6b), Hex(0xffcf6b), 0.5f + 0.5f * inner.y);
}

int WriteWebIcons(const std::filesystem::path& dir) {
  bool ok = Write(dir / "icon-192.png", Render(192, AppIcon));
  ok &= Write(dir / "icon-512.png", Render(512, AppIcon));
  ok &= Write(dir / "icon-maskable-512.png", Render(512, MaskableIcon));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--web-icons") {
    if (argc != 3) {
      std::fprintf(stderr, "usage: make_ui_art --web-icons DIR\n");
      return 2;
    }
    return WriteWebIcons(argv[2]);
  }
  if (argc > 1 && std::string(argv[1]) == "--desktop-icons") {
    if (argc != 3) {
      std::fprintf(stderr, "usage: make_ui_art --desktop-icons DIR\n");
      return 2;
    }
    return WriteDesktopIcons(argv[2]);
  }
  const std::filesystem::path out = std::filesystem::path(argc > 1 ? argv[1] : RULO_DEFAULT_CONTENT_DIR) / "pictures/ui";
  bool ok = true;
  // Nine-sliced in the screens: a 128 px panel with 40 px corners, a pill with round ends.
  ok &= Write(out / "panel.png", Render(128, White(Panel(0.62f))));
  ok &= Write(out / "pill.png", Render(128, White(Panel(0.96f))));
  ok &= Write(out / "circle.png", Render(128, White([](Vec2 p) { return Circle(p, {0, 0}, 0.96f); })));
  ok &= Write(out / "shadow.png", Render(128, Shadow));
  ok &= Write(out / "coin.png", Render(128, Coin));
  ok &= Write(out / "video_badge.png", Render(128, 96, VideoBadge));
  ok &= Write(out / "app_icon.png", Render(256, AppIcon));
  const std::vector<std::pair<const char*, Shape>> icons = {
      {"icon_gear", Gear},         {"icon_cart", Cart},     {"icon_back", Back},       {"icon_close", Close},
      {"icon_music", Music},       {"icon_sound", Speaker}, {"icon_vibration", Vibration}, {"icon_play", Play},
      {"icon_retry", Retry},       {"icon_shield", Shield}, {"icon_speed", Lightning}, {"icon_power", Fist},
      {"icon_asdf", Gem},          {"icon_flag", Flag},
  };
  for (const auto& [name, shape] : icons) ok &= Write(out / (std::string(name) + ".png"), Render(128, White(shape)));
  return ok ? 0 : 1;
}
