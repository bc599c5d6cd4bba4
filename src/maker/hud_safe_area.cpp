#include "maker/hud_safe_area.h"

#include <vector>

namespace rulo::maker {
namespace {

struct SafeArea {
  const char* button;
  Box box;  // board units
};

// Each button's rectangle of the game screen at the reference layout (720 x 1280), cast through the play
// framing's camera onto the board from its floor up to a rolled roll's top (0.5 above it), and 0.1 more all
// round. Both buttons sit in the top row above the board, so a picture of at most 4 x 6 units keeps clear of
// them; a HUD that moves a button over the board needs its area here. The level proof measures the real
// clearance of every level.
const std::vector<SafeArea> kSafeAreas = {
    {"the settings button", {-100, 3.79f, -1.91f, 100}},
    {"the shop button", {-2.15f, 3.79f, -0.9f, 100}},
};

bool Overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

}  // namespace

std::optional<std::string> RolledUnderHud(const Strip& strip) {
  for (const SafeArea& area : kSafeAreas)
    if (Overlap(strip.RolledEnd(), area.box)) return area.button;
  return std::nullopt;
}

}  // namespace rulo::maker
