// A level's strips on its picture: rectangles in opening order, each with the way it unrolls, the rules a
// playable layout keeps, and proposals of layouts for a roll count and a difficulty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rulo::maker {

// Picture units: world units on the board, the picture centred on the origin, +y up.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float Width() const { return x1 - x0; }
  float Height() const { return y1 - y0; }
  float Area() const { return Width() * Height(); }
  bool Contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Where a strip goes when it unrolls; it lies rolled at the opposite edge.
enum class Unroll { Down, Up, Left, Right };

struct Strip {
  Box box;
  Unroll unroll = Unroll::Down;

  // The roll's turn about Z: its picture's top edge is where it lies rolled.
  float Degrees() const;
  // The band along the rolled edge where the rolled-up roll stands.
  Box RolledEnd() const;
  // The strip as its roll's sprite shows it: width along the roll's local X, length along local Y.
  float LocalWidth() const;
  float LocalLength() const;
};

struct Picture {
  float width = 4, height = 6;  // units
  int sourceWidth = 400, sourceHeight = 600;  // pixels of the picture the layout's rectangles are given in
};

struct Layout {
  std::vector<Strip> strips;  // in opening order
};

// "down", "up", "left", "right"; none for anything else.
std::optional<Unroll> UnrollFromName(const std::string& name);
const char* UnrollName(Unroll unroll);

// Reads {"strips": [{"rect": [x, y, width, height], "unroll": "down"}, ...]} with rectangles in source pixels
// (origin top left). Throws std::runtime_error naming the place.
Layout ReadLayout(const nlohmann::json& json, const Picture& picture);
nlohmann::json WriteLayout(const Layout& layout, const Picture& picture);

struct Findings {
  std::string refusal;                // empty when the layout is playable
  std::vector<std::string> warnings;  // playable, but worth a look
};

// The rules of a playable layout: every strip on the board, the picture covered, every strip reachable by a
// finger at its turn (its rolled end not buried under the strips opened before it) and showing some of the picture.
Findings Check(const Layout& layout, const Picture& picture);

// The index of the topmost strip over a point (the last opened), or -1.
int TopStripAt(const Layout& layout, float x, float y);

// A layout of `rolls` strips; difficulty 1 (fewest strips crossing others) to 5 (most). None when the search
// finds no playable layout.
std::optional<Layout> Propose(const Picture& picture, int rolls, int difficulty, unsigned seed);
// How far the search looks: the distinct playable candidates it gathers, and the random attempts it may spend.
struct Search {
  int candidates = 200;
  int attempts = 300000;
};

// The proposal above and up to `around` candidates of nearly the same difficulty either side of it, nearest first.
std::vector<Layout> ProposeAround(const Picture& picture, int rolls, int difficulty, unsigned seed, int around,
                                  Search search = {});

}  // namespace rulo::maker
