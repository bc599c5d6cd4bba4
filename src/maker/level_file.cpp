/*
 * Builds the JSON of a level from its strips, together with the material of its board, and prints
 * JSON with short values kept on one line. LevelTemplate puts the tree together from one object
 * for each strip plus the board, the full picture and the silhouette. Objects refer to each other
 * by slash-separated names that start below the level's root, so renaming or moving an object
 * means changing each reference to it as well.
 */
#include "maker/level_file.h"

#include <cmath>
#include <cstdio>

namespace rulo::maker {
namespace {

using nlohmann::json;

// Three decimals; whole numbers written as integers, as in hand-written files.
json Round(float v) {
  // Rounded as a double, because a float 0.1 widened as it is would print as 0.10000000149011612.
  // So 0.12345 gives 0.123 and 2.0 gives 2.
  const double r = std::round(static_cast<double>(v) * 1000) / 1000 + 0.0;
  if (r == std::round(r)) return static_cast<int>(r);
  return r;
}

json Ref(const std::string& path) { return {{"ref", path}}; }
json Asset(const std::string& path) { return {{"asset", path}}; }

// The index ties a roll together: it makes the object's name, the references to its own components
// and the name of its strip's texture. Index 0, the first strip to open, is the one marked as
// IsTutorialRulo. The sprite's 100 pixels a unit must stay equal to kPixelsPerUnit, or the strip
// would not fill its box.
json Roll(const Strip& strip, std::size_t index, const LevelNames& names) {
  const std::string name = "Rulo_" + std::to_string(index);
  const std::string path = "RuloCont/" + name;
  // The object stands at the strip's centre and is turned by Degrees(). The strip's image is drawn
  // in the roll's own frame, so without that turn it would lie wrongly on the board.
  const float cx = (strip.box.x0 + strip.box.x1) / 2, cy = (strip.box.y0 + strip.box.y1) / 2;
  return {
      {"name", name},
      {"tag", "Rulo"},
      {"layer", "Rulo"},
      {"transform", {{"position", {Round(cx), Round(cy), 0.1}}, {"rotation", {0, 0, Round(strip.Degrees())}}}},
      {"components",
       {{{"type", "MeshFilter"}},
        {{"type", "MeshRenderer"}},
        {{"type", "MeshCollider"}},
        {{"type", "CurveDeformModifier"}, {"axis", 2}, {"heightAxis", 1}, {"deviationFactor", 1}},
        {{"type", "BendModifier"},
         {"axis", 2},
         {"heightAxis", 1},
         {"offsetAxis", 0},
         {"offsetSign", -1},
         {"direction", 1},
         {"innerRadius", 0.12},
         {"turnSpacing", 0.1}},
        {{"type", "DeformHost"}, {"enabled", false}},
        {{"type", "Rulo"},
         {"OffsetReferans", Ref(path + "/OffsetReferans")},
         {"MeshFilter", Ref(path)},
         {"MeshCollider", Ref(path)},
         {"bendModifier", Ref(path)},
         {"curveDeform", Ref(path)},
         {"deformHost", Ref(path)},
         {"depth", 0.1},
         {"IsTutorialRulo", index == 0}}}},
      {"children",
       {{{"name", "Strip"},
         {"layer", "Rulo"},
         {"components",
          {{{"type", "SpriteRenderer"},
            {"sprite",
             {{"texture", Asset("pictures/" + names.pictures + "_rulo_" + std::to_string(index) + ".png")},
              {"pixelsPerUnit", 100}}}},
           {{"type", "SliceableSprite"}, {"sideMaterial", Asset("materials/roll_side.json")}, {"rimShowsPicture", true}}}}},
        {{"name", "OffsetReferans"},
         {"children",
          {{{"name", "Marker"},
            {"transform", {{"scale", {0.15, 0.15, 0.15}}}},
            {"components",
             {{{"type", "MeshFilter"}, {"mesh", "cube"}},
              {{"type", "MeshRenderer"}, {"materials", {Asset("materials/debug_sphere.json")}}}}}}}}}}}};
}

// Calls itself for nested values, two spaces deeper each time. Object keys come out in
// alphabetical order, whatever order the builders list them in, because nlohmann::json keeps them
// sorted.
void Write(std::string& out, const json& value, int indent) {
  const std::string flat = value.dump();
  // The limit of 110 is measured on the compact text plus the indent, before the spaces and
  // without the key in front, so a finished line can be longer. Scalars and empty containers have
  // nothing to break up and stay on one line at any length.
  if (flat.size() + static_cast<std::size_t>(indent) <= 110 || !value.is_structured() || value.empty()) {
    // Spaces after separators, as in hand-written files.
    std::string spaced;
    // Separators get a space only outside quotes, since one added inside a string would change its
    // value: {"a":[1,2]} becomes {"a": [1, 2]}.
    bool inString = false;
    for (std::size_t i = 0; i < flat.size(); ++i) {
      const char c = flat[i];
      spaced += c;
      if (c == '"' && (i == 0 || flat[i - 1] != '\\')) inString = !inString;
      if (!inString && (c == ',' || c == ':')) spaced += ' ';
    }
    out += spaced;
    return;
  }
  const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  const bool object = value.is_object();
  out += object ? "{\n" : "[\n";
  std::size_t i = 0;
  for (auto it = value.begin(); it != value.end(); ++it, ++i) {
    out += pad;
    // The key goes through dump() so that it is quoted and escaped like any other string.
    if (object) out += json(it.key()).dump() + ": ";
    Write(out, *it, indent + 2);
    // JSON allows no comma after the last element, hence the count beside the iterator.
    out += i + 1 < value.size() ? ",\n" : "\n";
  }
  out += std::string(static_cast<std::size_t>(indent), ' ') + (object ? "}" : "]");
}

}  // namespace

std::string Pretty(const json& value) {
  std::string out;
  Write(out, value, 0);
  return out + "\n";
}

namespace {

json Silhouette(const LevelNames& names) {
  // json::array keeps a list a list: nlohmann turns bare braces into an object when every element
  // is a pair that starts with a string.
  json shadow = {{"name", "Shadow"},
                 {"transform", {{"position", {0.06, -0.06, -0.005}}}},
                 {"components", json::array({{{"type", "SpriteRenderer"}, {"color", {0, 0, 0, 0.25}}, {"sortingOrder", 0}}})}};
  json sprite = {{"type", "SpriteRenderer"},
                 {"color", {1, 1, 1, 0.55}},
                 {"sortingOrder", 1},
                 {"sprite", {{"texture", Asset("pictures/" + names.pictures + "_siluet.png")}, {"pixelsPerUnit", 100}}}};
  json siluet = {{"name", "Siluet"},
                 {"transform", {{"position", {0, 0, -0.005}}}},
                 {"components", json::array({sprite})},
                 {"children", json::array({shadow})}};
  // Both paths repeat the nesting built here, with Shadow inside Siluet inside SiluetCont.
  json holder = {{"type", "SiluetCont"},
                 {"SiluetSprite", Ref("SiluetCont/Siluet")},
                 {"SiluetShadowSprite", Ref("SiluetCont/Siluet/Shadow")}};
  return {{"name", "SiluetCont"},
          {"transform", {{"position", {0, 15, 0}}}},
          {"components", json::array({holder})},
          {"children", json::array({json{{"name", "SiluetTarget"}}, siluet})}};
}

// The full picture has the bare picture name; the strips add _rulo_ and their index, and the
// silhouette adds _siluet. The image files must be saved under these same names.
json FullPicture(const LevelNames& names) {
  json sprite = {{"type", "SpriteRenderer"},
                 {"sprite", {{"texture", Asset("pictures/" + names.pictures + ".png")}, {"pixelsPerUnit", 100}}}};
  json sliceable = {{"type", "SliceableSprite"}, {"sideMaterial", Asset("materials/picture_side.json")}};
  json picture = {{"name", "Picture"}, {"components", json::array({sprite, sliceable})}};
  return {{"name", "FullSprite"},
          {"components", json::array({json{{"type", "FullSpriteCont"}}})},
          {"children", json::array({picture})}};
}

// The quad is 0.6 larger than the picture each way, which leaves a border of 0.3 on every side: 4
// x 6 units give a scale of 4.6 x 6.6. The material's file name follows the name that
// BoardMaterial gives.
json Board(const Picture& picture, const LevelNames& names) {
  json renderer = {{"type", "MeshRenderer"}, {"materials", json::array({Asset("materials/" + names.pictures + "_board.json")})}};
  return {{"name", "Board"},
          {"transform", {{"position", {0, 0, -0.02}}, {"scale", {Round(picture.width + 0.6f), Round(picture.height + 0.6f), 1}}}},
          {"components", json::array({json{{"type", "MeshFilter"}, {"mesh", "quad"}}, renderer})}};
}

}  // namespace

json LevelTemplate(const Layout& layout, const Picture& picture, const LevelNames& names) {
  json rolls = json::array();
  // Pushed in opening order, so Rulo_0 is the first strip to open. Starting from json::array()
  // makes an empty layout give an empty list instead of null.
  for (std::size_t i = 0; i < layout.strips.size(); ++i) rolls.push_back(Roll(layout.strips[i], i, names));
  json level = {{"type", "Level"},
                {"EskizSprite_00", Ref("EskizSprite_00")},
                {"SiluetCont", Ref("SiluetCont")},
                {"SiluetTarget", Ref("SiluetCont/SiluetTarget")},
                {"SiluetSpriteRenderer", Ref("SiluetCont/Siluet")}};
  json control = {{"type", "RuloControl"}, {"RuloCont", Ref("RuloCont")}, {"RuloLayerMask", 256}};
  return {{"name", names.level},
          {"components", json::array({level, control})},
          {"children", json::array({Board(picture, names), json{{"name", "RuloCont"}, {"children", rolls}}, FullPicture(names),
                                    json{{"name", "EskizSprite_00"}}, Silhouette(names)})}};
}

// The alpha is always written as 1, whatever `c` holds, so the board is opaque.
json BoardMaterial(const LevelNames& names, rulo::Color c) {
  return {{"name", names.pictures + "_board"}, {"color", {Round(c.r), Round(c.g), Round(c.b), 1}}, {"lit", true}};
}

}  // namespace rulo::maker
