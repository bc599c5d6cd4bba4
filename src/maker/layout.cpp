/*
 * Turns strip rectangles in source pixels into boxes in picture units and back, judges whether the
 * strips can be opened in their stored order, and searches at random for layouts that pass. Index
 * order is opening order and also stacking order, a later strip lying on top of an earlier one,
 * and both the checks and the search rest on that. The search builds strips on a coarse grid of
 * cells, drops poor sets with cheap cell counts and hands the survivors to Check. What passes is
 * ranked by how many pairs of strips overlap, and the difficulty picks a place in that ranking.
 */
#include "maker/layout.h"

#include "maker/hud_safe_area.h"
#include "maker/images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "platform/base/log.h"

namespace rulo::maker {
namespace {

// A strip's edge on a whole pixel of the picture, counted from its left or bottom edge: the strip's sprite is whole
// pixels, so an edge between pixels would leave the sprite a fraction of a pixel off its strip, out of the picture.
float OnPixel(float fromEdge) { return std::round(fromEdge * kPixelsPerUnit) / kPixelsPerUnit; }

// The origin is the picture's centre, so edges are measured from the left and bottom before
// rounding and shifted back afterwards. In a picture 3.33 wide the left edge is -1.665: it lies 0
// from itself and stays put, whereas rounding the centred value would move it half a pixel.
Box OnPixels(float x0, float y0, float x1, float y1, const Picture& picture) {
  const float left = -picture.width / 2, bottom = -picture.height / 2;
  return {left + OnPixel(x0 - left), bottom + OnPixel(y0 - bottom), left + OnPixel(x1 - left), bottom + OnPixel(y1 - bottom)};
}

// The rolled-up roll stands on a band this deep along its rolled edge (a 6-unit strip rolls to about 0.36 across).
constexpr float kRolledDepth = 0.4f;
// In units, so the same limit holds for any source size: on 400 px over 4 units it is 50 px.
constexpr float kMinSide = 0.5f;
constexpr float kSampleStep = 0.05f;  // checks sample the picture on this grid
// Touch control probes an open roll along these fractions of its width, from its rolled end to 0.96 of its
// length: a later strip lies on it where it crosses one of these lines.
constexpr float kProbeFractions[] = {-0.49f, 0, 0.49f};
constexpr float kProbeReach = 0.96f;
constexpr float kMinProbedOverlap = 0.5f;

// Text past 511 characters is cut, still with its terminator. The values go straight to snprintf,
// so their types must match the format: strings as c_str(), a std::size_t as %zu.
std::string Format(const char* format, auto... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// Moves the origin from the centre to the left edge, then scales: with 4 units and 400 px, x = -1
// gives (-1 + 2) * 100 = 100.
float PixelX(const Picture& p, float x) { return (x + p.width / 2) * p.sourceWidth / p.width; }
// Pixel rows count down from the top while y points up, hence the flip: in a 6-unit, 600 px
// picture y = 3 is row 0 and y = -3 is row 600.
float PixelY(const Picture& p, float y) { return (p.height / 2 - y) * p.sourceHeight / p.height; }

// The box's upper edge y1 has the smaller pixel row, so it gives the rectangle's y, and the height
// is the row of y0 less the row of y1.
std::string PixelRect(const Picture& p, const Box& b) {
  return Format("[%.0f, %.0f, %.0f, %.0f] px", PixelX(p, b.x0), PixelY(p, b.y1), PixelX(p, b.x1) - PixelX(p, b.x0),
                PixelY(p, b.y0) - PixelY(p, b.y1));
}

// Boxes that merely share an edge have an intersection of no width or no height and count as
// apart, so strips lying side by side do not cross.
std::optional<Box> Intersection(const Box& a, const Box& b) {
  const Box i{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  if (i.Width() <= 0 || i.Height() <= 0) return std::nullopt;
  return i;
}

bool Vertical(Unroll u) { return u == Unroll::Down || u == Unroll::Up; }

// Whether `upper` lies on one of the lines along which touch control looks for something on `lower`.
bool LiesAcross(const Strip& upper, const Strip& lower) {
  const std::optional<Box> both = Intersection(upper.box, lower.box);
  if (!both) return false;
  const Box& b = lower.box;
  const bool vertical = Vertical(lower.unroll);
  const float length = vertical ? b.Height() : b.Width();
  // The probed span along the length, from the rolled end.
  float from = 0, to = 0;
  // The rolled end is opposite the unroll direction, so Down is probed from its top edge. A Down
  // strip from y = 3 to -3 has length 6 and is probed from 3 to 3 - 5.76 = -2.76.
  switch (lower.unroll) {
    case Unroll::Down: from = b.y1 - kProbeReach * length, to = b.y1; break;
    case Unroll::Up: from = b.y0, to = b.y0 + kProbeReach * length; break;
    case Unroll::Left: from = b.x1 - kProbeReach * length, to = b.x1; break;
    case Unroll::Right: from = b.x0, to = b.x0 + kProbeReach * length; break;
  }
  const float alongLo = vertical ? both->y0 : both->x0, alongHi = vertical ? both->y1 : both->x1;
  // Probes stand every 0.04 of the length: an overlap shorter than half a unit may fall between them.
  if (std::min(alongHi, to) - std::max(alongLo, from) < kMinProbedOverlap) return false;
  // The probe lines run along the strip, so what counts is which of them the overlap spans
  // crosswise. On a strip 2 wide centred on 0 they stand at -0.98, 0 and 0.98: an overlap from 0.2
  // to 0.9 touches none of them, however long it is.
  const float centre = vertical ? (b.x0 + b.x1) / 2 : (b.y0 + b.y1) / 2;
  const float width = vertical ? b.Width() : b.Height();
  const float acrossLo = vertical ? both->x0 : both->y0, acrossHi = vertical ? both->x1 : both->y1;
  for (float f : kProbeFractions) {
    const float line = centre + f * width;
    if (line > acrossLo && line < acrossHi) return true;
  }
  return false;
}

// Sample points of a box on the check grid (cell centres, at least one).
template <class F>
void ForSamples(const Box& box, F&& visit) {
  // The box is divided evenly into a whole number of cells, so the real step is only close to
  // kSampleStep. A 4 x 6 board gives 80 x 120 points, and a rolled end of 2 x 0.4 gives 40 x 8.
  const int nx = std::max(1, static_cast<int>(std::round(box.Width() / kSampleStep)));
  const int ny = std::max(1, static_cast<int>(std::round(box.Height() / kSampleStep)));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) visit(box.x0 + (i + 0.5f) * box.Width() / nx, box.y0 + (j + 0.5f) * box.Height() / ny);
}

// On each axis at most one of the two differences is positive, and the 0 takes over between the
// edges, so a point inside the box has distance 0.
float DistanceToBox(const Box& b, float x, float y) {
  const float dx = std::max({b.x0 - x, 0.0f, x - b.x1}), dy = std::max({b.y0 - y, 0.0f, y - b.y1});
  return std::hypot(dx, dy);
}

}  // namespace

// Positive angles turn counterclockwise, so -90 carries the local top to the right edge, which is
// where a strip that unrolls to the left starts.
float Strip::Degrees() const {
  switch (unroll) {
    case Unroll::Down: return 0;
    case Unroll::Up: return 180;
    case Unroll::Left: return -90;
    case Unroll::Right: return 90;
  }
  return 0;
}

// The band is cut to the strip's length, so that it never reaches out of the box. A Down strip
// whose top is at y = 3 gets the band from 2.6 to 3.
Box Strip::RolledEnd() const {
  const float d = std::min(kRolledDepth, Vertical(unroll) ? box.Height() : box.Width());
  switch (unroll) {
    case Unroll::Down: return {box.x0, box.y1 - d, box.x1, box.y1};
    case Unroll::Up: return {box.x0, box.y0, box.x1, box.y0 + d};
    case Unroll::Left: return {box.x1 - d, box.y0, box.x1, box.y1};
    case Unroll::Right: return {box.x0, box.y0, box.x0 + d, box.y1};
  }
  return box;
}

// A sideways strip swaps its sides: a Left strip 3 wide and 1 high has local width 1 and local
// length 3.
float Strip::LocalWidth() const { return Vertical(unroll) ? box.Width() : box.Height(); }
float Strip::LocalLength() const { return Vertical(unroll) ? box.Height() : box.Width(); }

// The match is exact, so "Down" or a name with a space gives none.
std::optional<Unroll> UnrollFromName(const std::string& name) {
  static const std::map<std::string, Unroll> names = {
      {"down", Unroll::Down}, {"up", Unroll::Up}, {"left", Unroll::Left}, {"right", Unroll::Right}};
  const auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

// These spellings must stay equal to the keys in UnrollFromName, or ReadLayout would refuse what
// WriteLayout wrote.
const char* UnrollName(Unroll unroll) {
  switch (unroll) {
    case Unroll::Down: return "down";
    case Unroll::Up: return "up";
    case Unroll::Left: return "left";
    case Unroll::Right: return "right";
  }
  return "down";
}

// Throws at the first fault, with a path such as /strips/2/rect/1 in front. Only the form is
// judged here: a rectangle outside the picture is read without complaint and is left to Check.
// Unknown keys are refused inside a strip but ignored beside "strips".
Layout ReadLayout(const nlohmann::json& json, const Picture& picture) {
  if (!json.is_object() || !json.contains("strips") || !json.at("strips").is_array())
    throw std::runtime_error("/: expected an object with an array \"strips\"");
  Layout layout;
  const float sx = picture.width / picture.sourceWidth, sy = picture.height / picture.sourceHeight;
  for (std::size_t i = 0; i < json.at("strips").size(); ++i) {
    const nlohmann::json& s = json.at("strips").at(i);
    const std::string where = "/strips/" + std::to_string(i);
    if (!s.is_object() || !s.contains("rect") || !s.at("rect").is_array() || s.at("rect").size() != 4)
      throw std::runtime_error(where + "/rect: expected [x, y, width, height] in pixels");
    float r[4];
    for (int k = 0; k < 4; ++k) {
      if (!s.at("rect").at(k).is_number()) throw std::runtime_error(where + "/rect/" + std::to_string(k) + ": expected a number");
      r[k] = s.at("rect").at(k).get<float>();
    }
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(r[2] > 0) || !(r[3] > 0)) throw std::runtime_error(where + "/rect: expected a positive width and height");
    // A missing value, one that is not a string and an unknown name all end up as none and share
    // one message.
    const std::optional<Unroll> unroll =
        s.contains("unroll") && s.at("unroll").is_string() ? UnrollFromName(s.at("unroll").get<std::string>()) : std::nullopt;
    if (!unroll) throw std::runtime_error(where + "/unroll: expected \"down\", \"up\", \"left\" or \"right\"");
    for (const auto& [key, value] : s.items())
      if (key != "rect" && key != "unroll")  // escaped: a NUL in the key would cut the message short
        throw std::runtime_error(where + "/" + rulo::EscapeControls(key) + ": expected rect or unroll");
    Strip strip;
    // The rectangle's lower side, r[1] + r[3], becomes y0 because pixel rows run downwards. On 4 x
    // 6 units and 400 x 600 px, [100, 0, 200, 300] gives x from -1 to 1 and y from 0 to 3.
    strip.box = OnPixels(r[0] * sx - picture.width / 2, picture.height / 2 - (r[1] + r[3]) * sy,
                         (r[0] + r[2]) * sx - picture.width / 2, picture.height / 2 - r[1] * sy, picture);
    strip.unroll = *unroll;
    layout.strips.push_back(strip);
  }
  if (layout.strips.empty()) throw std::runtime_error("/strips: expected at least one strip");
  return layout;
}

nlohmann::json WriteLayout(const Layout& layout, const Picture& picture) {
  nlohmann::json strips = nlohmann::json::array();
  for (const Strip& s : layout.strips) {
    const auto px = [](float v) {
      // Rounds to a tenth of a source pixel and writes whole values as integers: 133.333 becomes
      // 133.3 and 100.04 becomes 100.
      const double r = std::round(static_cast<double>(v) * 10) / 10 + 0.0;
      return r == std::round(r) ? nlohmann::json(static_cast<int>(r)) : nlohmann::json(r);
    };
    // The top left corner in pixels is (x0, y1) in units. Width and height are taken from these
    // unrounded values, so that rounding happens once for each number.
    const float x = PixelX(picture, s.box.x0), y = PixelY(picture, s.box.y1);
    strips.push_back({{"rect", {px(x), px(y), px(PixelX(picture, s.box.x1) - x), px(PixelY(picture, s.box.y0) - y)}},
                      {"unroll", UnrollName(s.unroll)}});
  }
  return {{"strips", strips}};
}

// Searches from the last strip down, so the first hit is the topmost. Edges belong to the box, so
// on a shared edge the later strip wins.
int TopStripAt(const Layout& layout, float x, float y) {
  for (int i = static_cast<int>(layout.strips.size()) - 1; i >= 0; --i)
    if (layout.strips[static_cast<std::size_t>(i)].box.Contains(x, y)) return i;
  return -1;
}

// The first broken rule ends the check, so the order of the rules decides which message the user
// sees: bounds and size of every strip, then coverage, then the rules of each strip in opening
// order. Warnings found before a refusal stay in the result.
Findings Check(const Layout& layout, const Picture& picture) {
  Findings f;
  const std::vector<Strip>& strips = layout.strips;
  // Slack for edges that rounding has pushed slightly past the picture: 0.005 units at 400 px over
  // 4 units.
  const float halfPixel = 0.5f * picture.width / picture.sourceWidth;
  const Box board{-picture.width / 2, -picture.height / 2, picture.width / 2, picture.height / 2};
  for (std::size_t i = 0; i < strips.size(); ++i) {
    const Box& b = strips[i].box;
    if (b.x0 < board.x0 - halfPixel || b.y0 < board.y0 - halfPixel || b.x1 > board.x1 + halfPixel || b.y1 > board.y1 + halfPixel) {
      f.refusal = Format("strip %zu leaves the board: %s reaches past the picture (%d x %d px)", i,
                         PixelRect(picture, b).c_str(), picture.sourceWidth, picture.sourceHeight);
      return f;
    }
    if (b.Width() < kMinSide || b.Height() < kMinSide) {
      f.refusal = Format("strip %zu is too small to roll: %s is under %.0f px a side", i, PixelRect(picture, b).c_str(),
                         kMinSide * picture.sourceWidth / picture.width);
      return f;
    }
  }
  // Coverage, and how much of the picture each strip shows.
  std::vector<int> shown(strips.size(), 0);
  std::optional<std::pair<float, float>> hole;
  // One pass serves two rules: it finds the first uncovered point, going row by row from the
  // bottom, and counts for each strip the points where it is on top.
  ForSamples(board, [&](float x, float y) {
    const int top = TopStripAt(layout, x, y);
    if (top < 0 && !hole) hole = {x, y};
    if (top >= 0) ++shown[static_cast<std::size_t>(top)];
  });
  if (hole) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < strips.size(); ++i)
      if (DistanceToBox(strips[i].box, hole->first, hole->second) < DistanceToBox(strips[nearest].box, hole->first, hole->second))
        nearest = i;
    f.refusal = Format("the strips leave part of the picture uncovered, around pixel (%.0f, %.0f); the nearest is strip %zu",
                       PixelX(picture, hole->first), PixelY(picture, hole->second), nearest);
    return f;
  }
  for (std::size_t k = 0; k < strips.size(); ++k) {
    // At its turn the strips before it are open: its rolled end must not lie under them all.
    int samples = 0, buried = 0;
    std::set<std::size_t> over;
    // A point under several earlier strips counts once as buried, but each of those strips goes
    // into `over`, so that the message can name them all.
    ForSamples(strips[k].RolledEnd(), [&](float x, float y) {
      ++samples;
      bool covered = false;
      for (std::size_t j = 0; j < k; ++j)
        if (strips[j].box.Contains(x, y)) covered = true, over.insert(j);
      if (covered) ++buried;
    });
    std::string names;
    for (std::size_t j : over) names += (names.empty() ? "" : ", ") + std::to_string(j);
    // Being partly buried is only worth a warning. ForSamples visits at least one point, so the
    // first strip, which has nothing before it, can never match here with 0 of 0.
    if (buried == samples) {
      f.refusal = Format("strip %zu cannot be opened in its turn: its rolled end (unrolling %s) lies under strip %s, opened before it",
                         k, UnrollName(strips[k].unroll), names.c_str());
      return f;
    }
    if (const std::optional<std::string> button = RolledUnderHud(strips[k])) {
      f.refusal = Format("strip %zu lies rolled under %s of the game screen: move its rolled end (unrolling %s) away from "
                         "the board's corner there", k, button->c_str(), UnrollName(strips[k].unroll));
      return f;
    }
    if (buried > 0)
      f.warnings.push_back(Format("strip %zu: part of its rolled end lies under strip %s, which will drape over the roll", k,
                                  names.c_str()));
    // The counts come from the coverage pass, with all strips in place, so a strip is judged by
    // what is left of it in the finished picture.
    if (shown[k] == 0) {
      f.refusal = Format("strip %zu shows nothing of the picture: the strips opened after it cover it whole", k);
      return f;
    }
    bool crosses = false;
    for (std::size_t j = 0; j < k; ++j)
      if (Intersection(strips[k].box, strips[j].box)) crosses = true;
    if (k > 0 && !crosses)
      f.warnings.push_back(Format("strip %zu crosses no strip opened before it, so its place in the order does not matter", k));
  }
  return f;
}

namespace {

// A strip on a grid of cells: [cx0, cx1) x [cy0, cy1).
struct CellStrip {
  int cx0, cy0, cx1, cy1;
  Unroll unroll;
};

// Random search for layouts of a fixed number of strips. All draws come from the one generator, so
// the picture, the roll count and the seed together fix the results; an added or reordered draw
// changes every later layout of a seed.
class Proposer {
 public:
  // Cells are about half a unit: 4 x 6 units give 8 x 12 cells. The minimum of 2 keeps the lower
  // bound of the clamp in RandomStrip from exceeding its upper one.
  Proposer(const Picture& picture, int rolls, unsigned seed)
      : picture_(picture), rolls_(rolls), rng_(seed),
        cellsX_(std::max(2, static_cast<int>(std::round(picture.width / 0.5f)))),
        cellsY_(std::max(2, static_cast<int>(std::round(picture.height / 0.5f)))) {}

  std::vector<Layout> Candidates(int wanted, int tries) {
    std::vector<Layout> found;
    std::set<std::string> seen;
    for (int t = 0; t < tries && static_cast<int>(found.size()) < wanted; ++t) {
      std::optional<std::vector<CellStrip>> cells = Attempt();
      if (!cells) continue;
      std::string key;
      for (const CellStrip& c : *cells)
        key += Format("%d,%d,%d,%d,%d;", c.cx0, c.cy0, c.cx1, c.cy1, static_cast<int>(c.unroll));
      // The key is stored before Check runs, so a layout that was refused once is not checked
      // again when it turns up later.
      if (!seen.insert(key).second) continue;
      Layout layout;
      for (const CellStrip& c : *cells) layout.strips.push_back(ToStrip(c));
      if (!Check(layout, picture_).refusal.empty()) continue;
      found.push_back(layout);
    }
    return found;
  }

 private:
  // Both ends are included, and hi must not be below lo. The remainder of an mt19937 draw is the
  // same with every standard library, which std::uniform_int_distribution does not promise.
  int Uniform(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)); }

  // The picture is split evenly, so a cell need not be exactly 0.5: a width of 3.3 gives 7 cells
  // of about 0.471. Strips that meet at a cell line compute the same rounded edge, so no gap opens
  // between them.
  Strip ToStrip(const CellStrip& c) const {
    const float w = picture_.width / cellsX_, h = picture_.height / cellsY_;
    return {OnPixels(c.cx0 * w - picture_.width / 2, c.cy0 * h - picture_.height / 2, c.cx1 * w - picture_.width / 2,
                     c.cy1 * h - picture_.height / 2, picture_),
            c.unroll};
  }

  CellStrip RandomStrip() {
    const auto unroll = static_cast<Unroll>(Uniform(0, 3));
    const bool vertical = Vertical(unroll);
    const int along = vertical ? cellsY_ : cellsX_, across = vertical ? cellsX_ : cellsY_;
    // On 8 x 12 cells a vertical strip is 4 to 12 cells long and a sideways one 4 to 8.
    const int length = Uniform(std::min(along, std::max(4, along / 3)), along);
    // About 1.7 times the picture shared out among the rolls, so that strips overlap.
    const float target = 1.7f * cellsX_ * cellsY_ / rolls_;
    const float scale = 0.6f + 0.8f * static_cast<float>(rng_() % 1000) / 1000;
    // Longer strips come out narrower, to keep the area near the target. With 96 cells and 6 rolls
    // the target is 27.2: at length 8 and scale 1 the width is 3.4, rounded to 3.
    const int width = std::clamp(static_cast<int>(std::round(target / length * scale)), 2, across);
    // A quarter of the draws go to the near edge and a quarter to the far one, so the picture's
    // border gets covered more often than with an even draw.
    const auto place = [this](int size, int room) {
      const int r = Uniform(0, 3);
      return r == 0 ? 0 : r == 1 ? room - size : Uniform(0, room - size);
    };
    const int a = place(length, along), b = place(width, across);
    return vertical ? CellStrip{b, a, b + width, a + length, unroll} : CellStrip{a, b, a + length, b + width, unroll};
  }

  // Places the strips one after another in opening order, then judges the set by counting cells. A
  // strip that finds no place in 40 draws ends the whole attempt; earlier strips are not moved.
  std::optional<std::vector<CellStrip>> Attempt() {
    std::vector<CellStrip> cells;
    std::vector<Strip> strips;
    for (int i = 0; i < rolls_; ++i) {
      bool placed = false;
      for (int attempt = 0; attempt < 40 && !placed; ++attempt) {
        const CellStrip c = RandomStrip();
        const Strip s = ToStrip(c);
        const Box end = s.RolledEnd();
        bool buried = false;
        // Stricter than Check, which refuses only a rolled end that is buried whole: here any
        // overlap with an earlier strip discards the draw.
        for (const Strip& earlier : strips)
          if (Intersection(end, earlier.box)) buried = true;
        // Each strip after the first must lie across a probe line of the one just before it, which
        // ties neighbours in the order together. The test of i also guards strips.back() while the
        // list is empty.
        if (buried || RolledUnderHud(s) || (i > 0 && !LiesAcross(s, strips.back()))) continue;
        cells.push_back(c);
        strips.push_back(s);
        placed = true;
      }
      if (!placed) return std::nullopt;
    }
    // Whole picture covered, every strip showing a fair share, overlaps worth seeing, all four ways when there is room.
    std::vector<int> owner(static_cast<std::size_t>(cellsX_ * cellsY_), -1);
    // Painting in opening order lets later strips overwrite earlier ones, so each cell ends up
    // with its topmost strip, and -1 marks a gap.
    for (int i = 0; i < rolls_; ++i) {
      const CellStrip& c = cells[static_cast<std::size_t>(i)];
      for (int y = c.cy0; y < c.cy1; ++y)
        for (int x = c.cx0; x < c.cx1; ++x) owner[static_cast<std::size_t>(y * cellsX_ + x)] = i;
    }
    std::vector<int> shown(static_cast<std::size_t>(rolls_), 0);
    for (int o : owner) {
      if (o < 0) return std::nullopt;
      ++shown[static_cast<std::size_t>(o)];
    }
    int covered = 0;
    for (int i = 0; i < rolls_; ++i) {
      const CellStrip& c = cells[static_cast<std::size_t>(i)];
      const int area = (c.cx1 - c.cx0) * (c.cy1 - c.cy0);
      covered += area;
      // At least a fifth of a strip must stay visible: of 20 cells, 4 are enough and 3 are not.
      if (shown[static_cast<std::size_t>(i)] * 5 < area) return std::nullopt;
    }
    // The strips' areas together must exceed the picture by at least a quarter: for 96 cells they
    // must add up to 120 or more.
    if ((covered - cellsX_ * cellsY_) * 4 < cellsX_ * cellsY_) return std::nullopt;
    if (rolls_ >= 4) {
      std::set<Unroll> ways;
      for (const CellStrip& c : cells) ways.insert(c.unroll);
      if (ways.size() < 4) return std::nullopt;
    }
    return cells;
  }

  Picture picture_;
  int rolls_;
  std::mt19937 rng_;
  int cellsX_, cellsY_;
};

// How many strips cross or cover a strip opened before them.
int Crossings(const Layout& layout) {
  // Counts pairs, so a strip lying over three earlier ones adds three. Overlaps under 0.25 square
  // units, such as 0.5 x 0.5, are left out of the ranking.
  int count = 0;
  for (std::size_t i = 0; i < layout.strips.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (std::optional<Box> both = Intersection(layout.strips[i].box, layout.strips[j].box); both && both->Area() >= 0.25f)
        ++count;
  return count;
}

}  // namespace

std::vector<Layout> ProposeAround(const Picture& picture, int rolls, int difficulty, unsigned seed, int around) {
  // Returns before the Proposer is built, because RandomStrip divides by the roll count.
  if (rolls < 1) return {};
  Proposer proposer(picture, rolls, seed);
  std::vector<Layout> candidates = proposer.Candidates(200, 300000);
  if (candidates.empty()) return {};
  // Many candidates tie, and a stable sort leaves ties in the order they were found, so a seed
  // gives the same pick each time.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Layout& a, const Layout& b) { return Crossings(a) < Crossings(b); });
  const int d = std::clamp(difficulty, 1, 5);
  const auto last = static_cast<long>(candidates.size() - 1);
  // Spreads the five difficulties evenly over the ranking. With 200 candidates, 1 picks index 0, 3
  // picks 99.5 rounded to 100, and 5 picks 199.
  const long pick = std::lround((d - 1) / 4.0 * static_cast<double>(last));
  // The pick first, then its neighbours in the order of difficulty, nearest first.
  std::vector<Layout> near = {candidates[static_cast<std::size_t>(pick)]};
  // At equal distance the easier neighbour comes first. Places beyond either end are skipped, so a
  // pick at index 0 with `around` 2 gives the indices 0, 1 and 2.
  for (long step = 1; step <= around; ++step)
    for (const long i : {pick - step, pick + step})
      if (i >= 0 && i <= last) near.push_back(candidates[static_cast<std::size_t>(i)]);
  return near;
}

// With no neighbours asked for, the list holds just the pick or nothing.
std::optional<Layout> Propose(const Picture& picture, int rolls, int difficulty, unsigned seed) {
  std::vector<Layout> near = ProposeAround(picture, rolls, difficulty, seed, 0);
  if (near.empty()) return std::nullopt;
  return near.front();
}

}  // namespace rulo::maker
