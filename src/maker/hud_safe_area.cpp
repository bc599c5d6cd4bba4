/*
 * Works out which parts of the board the game's HUD buttons cover, and tests a strip's rolled end
 * against them. ReadHudAreas reads the button rectangles from the screen's JSON, builds just the
 * camera and its targets in a temporary engine, poses the camera for play and casts each rectangle
 * onto the board. The pose has to be set before the casts. GameHudAreas keeps the result for the
 * rest of the run, and RolledUnderHud searches it. Content that does not fit ends in a
 * ContentError.
 */
#include "maker/hud_safe_area.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "app/shared/content_dir.h"
#include "platform/base/engine.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/render/camera_framing.h"
#include "platform/render/render.h"

namespace rulo::maker {
namespace {

const Vec2 kReferenceLayout{720, 1280};
constexpr float kRolledTop = 0.5f;  // a rolled roll's top above the board's floor
constexpr float kMargin = 0.1f;
constexpr const char* kGameScreen = "screens/Screen_Game.json";
constexpr const char* kGameScene = "scenes/game.json";

struct ButtonRect {
  std::string name;
  Rect rect;  // reference pixels, origin bottom left
};

// The first component of that type, or null. The pointer leads into the given object, so that JSON
// must outlive it.
const Json* ComponentOf(const Json& object, const char* type) {
  const auto components = object.find("components");
  if (components == object.end() || !components->is_array()) return nullptr;
  for (const Json& component : *components)
    if (component.is_object() && component.value("type", "") == type) return &component;
  return nullptr;
}

// Anything but an array of exactly two numbers counts as absent and gives the fallback, without an
// error.
Vec2 Pair(const Json& component, const char* field, Vec2 fallback) {
  const Json* value = component.contains(field) ? &component.at(field) : nullptr;
  if (!value || !value->is_array() || value->size() != 2 || !(*value)[0].is_number() || !(*value)[1].is_number())
    return fallback;
  return {(*value)[0].get<float>(), (*value)[1].get<float>()};
}

// "Button_Settings" -> "the settings button".
std::string Spoken(const std::string& name) {
  // Without an underscore find gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string subject = name.substr(name.find('_') + 1);
  std::transform(subject.begin(), subject.end(), subject.begin(), [](unsigned char c) { return std::tolower(c); });
  return "the " + subject + " button";
}

// The buttons placed on the game screen's root, which spans the whole reference layout.
std::vector<ButtonRect> GameScreenButtons(const Content& content) {
  const Json screen = Content::ParseJson(content.ReadText(kGameScreen), content.FullPath(kGameScreen));
  std::vector<ButtonRect> buttons;
  const auto children = screen.find("children");
  // The conditional yields a copy of the array, which lives until the loop ends; rect points into
  // it and must not be kept longer.
  for (const Json& child : children != screen.end() && children->is_array() ? *children : Json::array()) {
    if (!child.is_object()) continue;
    const std::string name = child.value("name", "");
    const Json* rect = ComponentOf(child, "UiRect");
    if (!ComponentOf(child, "UiButton") || !rect || name.rfind("Button_Debug", 0) == 0) continue;
    const Vec2 anchorMin = Pair(*rect, "anchorMin", {0.5f, 0.5f}), anchorMax = Pair(*rect, "anchorMax", {0.5f, 0.5f});
    const Vec2 pivot = Pair(*rect, "pivot", {0.5f, 0.5f});
    // Anchors are shares of the layout, and the pivot is the share of the button's own size that
    // sits on the anchor point. With anchors and pivot all {1, 1}, sizeDelta {100, 100} and
    // anchoredPosition {-20, -20}, the size is 100 x 100 and the bottom left corner is at 720 - 20
    // - 100 = 600, 1280 - 20 - 100 = 1160.
    const Vec2 size = kReferenceLayout * (anchorMax - anchorMin) + Pair(*rect, "sizeDelta", {100, 100});
    const Vec2 at = kReferenceLayout * (anchorMin + (anchorMax - anchorMin) * pivot) +
                    Pair(*rect, "anchoredPosition", {0, 0}) - size * pivot;
    buttons.push_back({name, {at.x, at.y, size.x, size.y}});
  }
  // An empty list would let every strip pass the HUD test, so it is an error instead.
  if (buttons.empty())
    throw ContentError(content.FullPath(kGameScreen) + ": /children: expected the HUD's buttons, found none");
  return buttons;
}

// The game scene's objects of these names, as a scene of their own.
Json SceneOf(const Json& scene, const std::vector<std::string>& names) {
  // Only top-level objects are matched. A scene without an object list gives an empty one, which
  // ReadHudAreas reports for the objects it requires.
  Json objects = Json::array();
  const auto all = scene.find("objects");
  if (all == scene.end() || !all->is_array()) return Json{{"objects", objects}};
  for (const Json& object : *all)
    if (object.is_object() && std::find(names.begin(), names.end(), object.value("name", "")) != names.end()) objects.push_back(object);
  return Json{{"objects", objects}};
}

// The camera of the game scene placed as its play framing sets it on a screen of the reference layout: the play
// preset of M_Camera, with the HUD's band at the top and the strip along the bottom kept clear of the board.
void PlaceForPlay(CameraFraming& framing, const Json& camera, const std::string& file) {
  const Json presets = camera.value("Presets", Json::array());
  if (presets.empty() || !presets[0].is_object())
    throw ContentError(file + ": M_Camera/Presets: expected the play preset first, found none");
  const Json& play = presets[0];
  framing.pitch = play.value("Pitch", 0.0f);
  framing.yaw = play.value("Yaw", 0.0f);
  framing.roll = play.value("Roll", 0.0f);
  framing.paddingLeft = play.value("PaddingLeft", 0.0f);
  framing.paddingRight = play.value("PaddingRight", 0.0f);
  framing.paddingUp = play.value("PaddingUp", 0.0f);
  framing.paddingDown = play.value("PaddingDown", 0.0f);
  // The reference layout fills the screen at scale 1.
  framing.clearTopPixels = camera.value("HudBand", 0.0f);
  framing.clearBottomPixels = camera.value("BottomBand", 0.0f);
  // Asked for once the preset and both bands are set. The pose is applied directly, as no frame
  // runs here to move the camera.
  const PositionAndRotation pose = framing.TargetPositionAndRotation();
  framing.Object().SetPosition(pose.position);
  framing.Object().SetRotation(pose.rotation);
}

// Where a ray from the camera meets the plane z = height.
std::optional<Vec2> OnPlane(const Ray& ray, float height) {
  // A ray almost parallel to the plane would divide by nearly zero. Otherwise t is the distance in
  // ray directions: from z = 10 with direction z = -0.5, height 0.5 is met at t = (0.5 - 10) /
  // -0.5 = 19. A t of 0 or less puts the plane behind the camera.
  if (std::fabs(ray.direction.z) < 1e-6f) return std::nullopt;
  const float t = (height - ray.origin.z) / ray.direction.z;
  if (t <= 0) return std::nullopt;
  const Vec3 p = ray.origin + ray.direction * t;
  return Vec2{p.x, p.y};
}

// The box around eight points: the four corners, each cast onto the floor and onto a rolled roll's
// top, since a slanted ray meets the two heights at different places. It starts inside out, so the
// first point sets all four sides. One corner that misses is an error, because the box would come
// out too small.
Box CastOntoBoard(const Camera& camera, const Rect& r, const std::string& file) {
  Box box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
          std::numeric_limits<float>::lowest()};
  for (const Vec2 corner : {Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y}, Vec2{r.x, r.y + r.height},
                            Vec2{r.x + r.width, r.y + r.height}})
    for (const float height : {0.0f, kRolledTop}) {
      const std::optional<Vec2> p = OnPlane(camera.ScreenPointToRay(corner), height);
      if (!p) throw ContentError(file + ": Main Camera: expected a play camera that looks down at the board, found one that does not");
      box = {std::min(box.x0, p->x), std::min(box.y0, p->y), std::max(box.x1, p->x), std::max(box.y1, p->y)};
    }
  return {box.x0 - kMargin, box.y0 - kMargin, box.x1 + kMargin, box.y1 + kMargin};
}

// The comparisons are strict, so boxes that only touch do not overlap: one ending at x = 2 is
// clear of one starting there.
bool Overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

}  // namespace

std::vector<HudArea> ReadHudAreas(const std::filesystem::path& content) {
  Engine engine;
  // The screen must have the reference size, because the button rectangles cast through the camera
  // are in those pixels.
  engine.Screen().width = static_cast<int>(kReferenceLayout.x);
  engine.Screen().height = static_cast<int>(kReferenceLayout.y);
  Content& folder = engine.Service<Content>();
  folder.SetRoot(content.string());
  const std::vector<ButtonRect> buttons = GameScreenButtons(folder);

  const std::string sceneFile = folder.FullPath(kGameScene);
  const Json scene = Content::ParseJson(folder.ReadText(kGameScene), sceneFile);
  Json cameraObject = SceneOf(scene, {"Main Camera"});
  Json managerObject = SceneOf(scene, {"M_Camera"});
  // Emptiness is tested before [0] is read. This check is also why the M_Camera component can be
  // dereferenced further down without another test.
  if (cameraObject["objects"].empty() || managerObject["objects"].empty() || !ComponentOf(managerObject["objects"][0], "M_Camera"))
    throw ContentError(sceneFile + ": /objects: expected \"Main Camera\" and \"M_Camera\", found them missing");
  // The camera without what hangs below it (the curtain, the picture camera), with its framing targets.
  cameraObject["objects"][0].erase("children");
  // M_Camera is not built: only its JSON is read, for the preset and the bands.
  Json framed = SceneOf(scene, {"CameraTargetCont"});
  for (const Json& object : cameraObject["objects"]) framed["objects"].push_back(object);
  ParseContext context(folder, sceneFile);
  BuildRoots(engine, ReadSceneDocument(framed, context));

  GameObject* cameraRoot = engine.Find("Main Camera");
  CameraFraming* framing = cameraRoot ? cameraRoot->GetComponent<CameraFraming>() : nullptr;
  const Camera* camera = cameraRoot ? cameraRoot->GetComponent<Camera>() : nullptr;
  if (!framing || !camera)
    throw ContentError(sceneFile + ": Main Camera: expected a Camera and a CameraFraming, found them missing");
  PlaceForPlay(*framing, *ComponentOf(managerObject["objects"][0], "M_Camera"), sceneFile);

  std::vector<HudArea> areas;
  for (const ButtonRect& button : buttons) areas.push_back({Spoken(button.name), CastOntoBoard(*camera, button.rect, sceneFile)});
  return areas;
}

const std::vector<HudArea>& GameHudAreas() {
  // If the reading throws, the static stays unset and the next call tries again; only a success is
  // kept.
  static const std::vector<HudArea> areas = [] {
    const app::ContentDirFound found = app::FindContentDir(app::ThisRunsContentSearch(""));
    if (found.dir.empty()) throw ContentError(found.error);
    return ReadHudAreas(found.dir);
  }();
  return areas;
}

// Looks at the rolled end alone, so the rest of a strip may lie under a button. When several areas
// are reached, the first in the screen's order is named. The first call reads the content and can
// throw ContentError.
std::optional<std::string> RolledUnderHud(const Strip& strip) {
  for (const HudArea& area : GameHudAreas())
    if (Overlap(strip.RolledEnd(), area.box)) return area.button;
  return std::nullopt;
}

}  // namespace rulo::maker
