// Plays one level of a content folder in this process through autoplay (finger taps through the gesture layer)
// and looks at the board from straight above and through the play camera: each point shows the surface of the
// topmost roll there, coloured by its material and its texture at that point, as the renderer would show it unlit.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shared/autoplay.h"
#include "app/shared/letterbox.h"
#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/geometry/deform.h"
#include "platform/geometry/physics.h"
#include "platform/data/prefs.h"
#include "platform/render/render.h"
#include "platform/data/resources.h"
#include "puzzle/level.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_rect.h"

namespace rulo::testing {

// The level templates of M_Level in the content's game scene, in play order.
inline std::vector<std::string> LevelTemplatePaths(const std::filesystem::path& content) {
  const nlohmann::json game = nlohmann::json::parse(std::ifstream(content / "scenes/game.json"));
  std::vector<std::string> paths;
  for (const nlohmann::json& object : game.at("objects"))
    for (const nlohmann::json& component : object.value("components", nlohmann::json::array()))
      if (component.at("type") == "M_Level")
        for (const nlohmann::json& prefab : component.at("LevelPrefabs")) paths.push_back(prefab.at("template"));
  return paths;
}

// The asset path of the level's full picture and its roll count, from the level file.
struct LevelFacts {
  std::string picture;
  int rolls = 0;
};

// Appends a level to the level list of a content copy's game scene; the new level's index in that list.
inline int AddLevelToGame(const std::filesystem::path& content, const std::string& templatePath) {
  const std::filesystem::path scene = content / "scenes/game.json";
  nlohmann::json game = nlohmann::json::parse(std::ifstream(scene));
  int index = -1;
  for (nlohmann::json& object : game.at("objects")) {
    if (!object.contains("components")) continue;
    for (nlohmann::json& component : object.at("components"))
      if (component.at("type") == "M_Level") {
        nlohmann::json& list = component.at("LevelPrefabs");
        list.push_back({{"template", templatePath}});
        index = static_cast<int>(list.size()) - 1;
      }
  }
  std::ofstream(scene) << game.dump(1);
  return index;
}

inline LevelFacts ReadLevelFacts(const std::filesystem::path& content, const std::string& templatePath) {
  const nlohmann::json level = nlohmann::json::parse(std::ifstream(content / templatePath));
  LevelFacts facts;
  for (const nlohmann::json& child : level.at("children")) {
    if (child.at("name") == "RuloCont") facts.rolls = static_cast<int>(child.at("children").size());
    if (child.at("name") == "FullSprite")
      facts.picture = child.at("children").at(0).at("components").at(0).at("sprite").at("texture").at("asset");
  }
  return facts;
}

// The colour a point of a mesh collider's triangle shows: its sub-mesh's material, times its texture there.
inline std::optional<Color> SurfaceColour(const RaycastHit& hit) {
  const auto* collider = dynamic_cast<const MeshCollider*>(hit.collider);
  const auto* renderer = hit.object ? hit.object->GetComponent<MeshRenderer>() : nullptr;
  if (!collider || !renderer || !collider->GetMesh() || hit.triangleIndex < 0) return std::nullopt;
  const Mesh& mesh = *collider->GetMesh();
  std::size_t triangle = static_cast<std::size_t>(hit.triangleIndex), sub = 0;
  while (sub < mesh.subMeshes.size() && triangle >= mesh.subMeshes[sub].size() / 3) triangle -= mesh.subMeshes[sub++].size() / 3;
  if (sub >= mesh.subMeshes.size() || sub >= renderer->materials.size() || !renderer->materials[sub]) return std::nullopt;
  const Material& material = *renderer->materials[sub];
  if (!material.texture || mesh.uvs.size() != mesh.vertices.size()) return material.color;
  const std::uint32_t* corner = &mesh.subMeshes[sub][triangle * 3];
  const Vec3 a = mesh.vertices[corner[0]], b = mesh.vertices[corner[1]], c = mesh.vertices[corner[2]];
  // Barycentric weights of the hit point in the triangle, in the object's own space.
  const Vec3 p = hit.object->InverseTransformPoint(hit.point);
  const Vec3 e0 = b - a, e1 = c - a, e2 = p - a;
  const float d00 = glm::dot(e0, e0), d01 = glm::dot(e0, e1), d11 = glm::dot(e1, e1);
  const float d20 = glm::dot(e2, e0), d21 = glm::dot(e2, e1), denominator = d00 * d11 - d01 * d01;
  if (!(std::fabs(denominator) > 0)) return material.color;
  const float v = (d11 * d20 - d01 * d21) / denominator, w = (d00 * d21 - d01 * d20) / denominator;
  const Vec2 uv = mesh.uvs[corner[0]] * (1 - v - w) + mesh.uvs[corner[1]] * v + mesh.uvs[corner[2]] * w;
  const Texture& texture = *material.texture;
  const int x = std::clamp(static_cast<int>(uv.x * texture.width), 0, texture.width - 1);
  const int y = std::clamp(static_cast<int>(uv.y * texture.height), 0, texture.height - 1);
  const Color t = texture.Pixel(x, y);
  return Color{t.r * material.color.r, t.g * material.color.g, t.b * material.color.b, 1};
}

// Mean absolute difference per channel (0 to 255) between the board seen from above and the picture, sampled every
// 0.05 units over the picture (centred on the origin, 100 pixels a unit). A point where no roll lies counts as black.
inline double DifferenceFromAbove(Engine& engine, const Texture& picture) {
  constexpr float kStep = 0.05f;
  constexpr std::uint32_t kRollMask = 1u << 8;  // layer "Rulo"
  const float width = picture.width / 100.0f, height = picture.height / 100.0f;
  Physics& physics = engine.Service<Physics>();
  double sum = 0;
  int samples = 0;
  for (float y = -height / 2 + kStep / 2; y < height / 2; y += kStep)
    for (float x = -width / 2 + kStep / 2; x < width / 2; x += kStep) {
      RaycastHit hit;
      Color seen{0, 0, 0, 1};
      if (physics.Raycast(Ray{{x, y, 10}, {0, 0, -1}}, hit, 50, kRollMask))
        if (const std::optional<Color> c = SurfaceColour(hit)) seen = *c;
      const Color want = picture.Pixel(static_cast<int>((x + width / 2) * 100), static_cast<int>((y + height / 2) * 100));
      sum += std::fabs(seen.r - want.r) + std::fabs(seen.g - want.g) + std::fabs(seen.b - want.b);
      samples += 3;
    }
  return samples ? 255 * sum / samples : 0;
}

// The picture's colour at a board point (the picture centred on the origin, 100 pixels a unit), clamped to it.
inline Color PictureAt(const Texture& picture, float x, float y) {
  const int px = std::clamp(static_cast<int>((x + picture.width / 200.0f) * 100), 0, picture.width - 1);
  const int py = std::clamp(static_cast<int>((y + picture.height / 200.0f) * 100), 0, picture.height - 1);
  return picture.Pixel(px, py);
}

// The roll seen first along a ray, the colour of its surface there (black where no roll lies) and the point.
struct Seen {
  const GameObject* roll = nullptr;
  Color colour{0, 0, 0, 1};
  Vec3 point{0, 0, 0};
};

inline Seen RollSeen(Physics& physics, const Ray& ray) {
  constexpr std::uint32_t kRollMask = 1u << 8;  // layer "Rulo"
  RaycastHit hit;
  if (!physics.Raycast(ray, hit, 100, kRollMask)) return {};
  return {hit.object, SurfaceColour(hit).value_or(Color{0, 0, 0, 1}), hit.point};
}

inline double ChannelDifference(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

// Continuity of the open strips as the player sees them: points of the board near a seam between two strips (where
// the strip on top changes, seen from straight above), each looked at through the main camera. The picture's outer
// edge is no seam.
struct SeamFigures {
  // Mean absolute difference per channel, 0 to 255, over the seam bands, of what the camera sees there
  double surface = 0;  // against the picture where the seen surface itself lies: side-material edges, card showing
  double seams = 0;    // against the picture at the board point looked at: also each step's shift across the seam
  double share = 0;    // the bands' share of the picture
};

inline SeamFigures SeamDifferenceAsSeen(Engine& engine, const Texture& picture) {
  constexpr float kCell = 0.02f;        // board units between samples
  constexpr int kBand = 5;              // cells either side of a seam: 0.1 units, twice a one-slab step's shift
  constexpr float kPictureFace = 0.1f;  // a roll's picture face lies one slab above the board
  Physics& physics = engine.Service<Physics>();
  const Camera* camera = Camera::Main();
  if (!camera) return {};
  const float width = picture.width / 100.0f, height = picture.height / 100.0f;
  const int nx = static_cast<int>(width / kCell), ny = static_cast<int>(height / kCell);
  const auto at = [&](int i, int j) { return Vec2(-width / 2 + (i + 0.5f) * kCell, -height / 2 + (j + 0.5f) * kCell); };
  // Which roll lies on top at each cell, from straight above.
  std::vector<const GameObject*> top(static_cast<std::size_t>(nx * ny));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const Vec2 p = at(i, j);
      top[static_cast<std::size_t>(j * nx + i)] = RollSeen(physics, Ray{{p.x, p.y, 10}, {0, 0, -1}}).roll;
    }
  // Distance in cells to the nearest seam, within the band.
  std::vector<int> near(top.size(), kBand + 1);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j * nx + i);
      const bool seam = (i + 1 < nx && top[k + 1] != top[k]) || (j + 1 < ny && top[k + static_cast<std::size_t>(nx)] != top[k]);
      if (!seam) continue;
      for (int dj = -kBand; dj <= kBand; ++dj)
        for (int di = -kBand; di <= kBand; ++di) {
          const int ii = i + di, jj = j + dj;
          if (ii < 0 || jj < 0 || ii >= nx || jj >= ny) continue;
          int& d = near[static_cast<std::size_t>(jj * nx + ii)];
          d = std::min(d, std::max(std::abs(di), std::abs(dj)));
        }
    }
  double surface = 0, shifted = 0;
  int samples = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      if (near[static_cast<std::size_t>(j * nx + i)] > kBand) continue;
      const Vec2 p = at(i, j);
      const Vec3 screen = camera->WorldToScreenPoint({p.x, p.y, kPictureFace});
      const Seen seen = RollSeen(physics, camera->ScreenPointToRay({screen.x, screen.y}));
      surface += ChannelDifference(seen.colour, seen.roll ? PictureAt(picture, seen.point.x, seen.point.y) : Color{1, 1, 1, 1});
      shifted += ChannelDifference(seen.colour, PictureAt(picture, p.x, p.y));
      samples += 3;
    }
  SeamFigures figures;
  figures.surface = samples ? 255 * surface / samples : 0;
  figures.seams = samples ? 255 * shifted / samples : 0;
  figures.share = static_cast<double>(samples / 3) / static_cast<double>(nx * ny);
  return figures;
}

// How far the rolls keep from the HUD's buttons on screen: the smallest distance, in reference-layout pixels, from
// any shown button of the screens to a screen point that shows a roll (0: a roll lies under a button). Points up to
// `reach` pixels around each button are looked at, every 4 pixels; a clearance beyond that reads as `reach`.
inline float HudClearance(Engine& engine, float reach = 96) {
  Physics& physics = engine.Service<Physics>();
  const Camera* camera = Camera::Main();
  const ScreenState& screen = engine.Screen();
  if (!camera || screen.height <= 0) return -1;
  const float toReference = 1280.0f / static_cast<float>(screen.height);
  float clearance = reach;
  for (const GameObject* root : engine.Roots())
    for (const UiButton* button : root->GetComponentsInChildren<UiButton>()) {
      const UiRect* rect = button->GetComponent<UiRect>();
      if (!rect || button->Object().Name().rfind("Button_Debug", 0) == 0) continue;
      const Rect r = rect->PixelRect();
      const float margin = reach / toReference;
      for (float y = r.y - margin; y <= r.y + r.height + margin; y += 4 / toReference)
        for (float x = r.x - margin; x <= r.x + r.width + margin; x += 4 / toReference) {
          const float dx = std::max({r.x - x, 0.0f, x - (r.x + r.width)});
          const float dy = std::max({r.y - y, 0.0f, y - (r.y + r.height)});
          const float distance = std::hypot(dx, dy) * toReference;
          if (distance >= clearance) continue;
          if (RollSeen(physics, camera->ScreenPointToRay({x, y})).roll) clearance = distance;
        }
    }
  return clearance;
}

struct ProofPlay {
  std::string result;      // autoplay's line; "complete" or "not complete" for rolls opened directly
  bool allOpen = false;    // every roll unrolled when the board was looked at
  double difference = -1;  // DifferenceFromAbove at the completion (or after the last opening when none came)
  SeamFigures seams;       // SeamDifferenceAsSeen at the same moment
  float clearanceRolled = -1;  // HudClearance once every roll is built, before the first tap
  float clearanceOpen = -1;    // HudClearance at the completion
};

// One level played in this process: a headless session on a content folder with "LevelNumber" stored.
class ProofSession {
 public:
  // The screen is the reference layout (720 x 1280) unless told otherwise; like the headless frontend, the
  // game frame is chosen from it (and its safe area) before every frame.
  ProofSession(const std::string& content, const std::filesystem::path& dataDir, int levelNumber, int screenWidth = 720,
               int screenHeight = 1280, ScreenInsets safeArea = {})
      : screenWidth_(screenWidth), screenHeight_(screenHeight), safeArea_(safeArea) {
    // A run before this one in the same process may have left the lifecycle flags raised.
    for (bool* flag : {&M_Observer::IsGameCreate, &M_Observer::IsGameReady, &M_Observer::IsGameStart, &M_Observer::IsGameFail,
                       &M_Observer::IsGameComplete, &M_Observer::IsGameRetry, &M_Observer::IsGameContinue,
                       &M_Observer::IsGameNextLevel})
      *flag = false;
    app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.contentDir = content;
    options.dataDir = dataDir.string();
    options.windowWidth = screenWidth;
    options.windowHeight = screenHeight;
    options.safeArea = safeArea;
    session_ = std::make_unique<app::Session>(options);
    Prefs::Current().SetInt("LevelNumber", levelNumber);
    booted_ = session_->Boot();
  }
  bool Booted() const { return booted_ && !session_->ExitCode(); }
  Engine& GetEngine() { return session_->GetEngine(); }
  void Frame() {
    app::FollowDrawable(GetEngine().Screen(), screenWidth_, screenHeight_, safeArea_);
    session_->Frame(1.0f / 60.0f);
  }
  // The screen turned or resized (a window, a phone's rotation): the next frames follow it.
  void Resize(int screenWidth, int screenHeight) {
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
  }
  // Steps until the condition holds (checked before each frame), at most `frames` frames.
  template <class F>
  bool StepUntil(F&& done, int frames) {
    for (int i = 0; i < frames && Booted(); ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // The current level's touch control, or none while the game scene or its level is not there yet.
  static RuloControl* Control() {
    M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing);
    const Level* level = levels ? levels->CurrentLevel.Get() : nullptr;
    return level ? level->RuloControl.Get() : nullptr;
  }
  // Every roll of the level built and the game screen up: the moment before the first touch.
  static bool AllRollsBuilt() {
    const RuloControl* control = Control();
    if (!control || !M_Observer::IsGameStart || control->AllRulo.empty()) return false;
    for (const Handle<Rulo>& roll : control->AllRulo)
      if (!roll || !roll->calculatePoint || !roll->deformHost || !roll->deformHost->HasWorkingMesh()) return false;
    return true;
  }
  // Looks from above and notes whether every roll is unrolled.
  void Look(const std::string& picturePath, ProofPlay& play) {
    const std::shared_ptr<Texture> picture = GetEngine().Service<Content>().Load<Texture>(picturePath);
    play.difference = DifferenceFromAbove(GetEngine(), *picture);
    play.seams = SeamDifferenceAsSeen(GetEngine(), *picture);
    play.clearanceOpen = HudClearance(GetEngine());
    const RuloControl* control = Control();
    play.allOpen = control != nullptr;
    if (control)
      for (const Handle<Rulo>& roll : control->AllRulo) play.allOpen = play.allOpen && roll && roll->IsOpen;
  }

 private:
  std::unique_ptr<app::Session> session_;
  bool booted_ = false;
  int screenWidth_, screenHeight_;
  ScreenInsets safeArea_;
};

// Plays level `levelNumber` by autoplay's finger taps in the container order and looks from above the moment the
// level is complete (or when autoplay is done if it never completes).
inline ProofPlay PlayAndLook(const std::string& content, const std::filesystem::path& dataDir, int levelNumber,
                             const std::string& picturePath) {
  ProofPlay play;
  ProofSession session(content, dataDir, levelNumber);
  app::Autoplay autoplay(app::AutoplayPlan{});
  bool looked = false;
  session.StepUntil(
      [&] {
        if (play.clearanceRolled < 0 && ProofSession::AllRollsBuilt()) play.clearanceRolled = HudClearance(session.GetEngine());
        autoplay.BeforeFrame(session.GetEngine());
        for (std::string& line : autoplay.TakeLines()) play.result = std::move(line);
        if (!looked && M_Observer::IsGameComplete) session.Look(picturePath, play), looked = true;
        return autoplay.Finished();
      },
      60 * 120);
  if (!looked) session.Look(picturePath, play);
  for (std::string& line : autoplay.TakeLines()) play.result = std::move(line);
  return play;
}

// Opens every roll once, last first, through each roll's own touch handlers (a finger could not reach a roll that
// lies buried under strips opened before it in this order), then looks from above.
inline ProofPlay OpenInReverseAndLook(const std::string& content, const std::filesystem::path& dataDir, int levelNumber,
                                      const std::string& picturePath) {
  ProofPlay play;
  ProofSession session(content, dataDir, levelNumber);
  if (!session.StepUntil(&ProofSession::AllRollsBuilt, 60 * 30)) return play;
  const std::vector<Handle<Rulo>> rolls = ProofSession::Control()->AllRulo;
  for (auto it = rolls.rbegin(); it != rolls.rend(); ++it) {
    if (Rulo* roll = it->Get()) roll->FingerDown();
    session.Frame();
    session.Frame();
    if (Rulo* roll = it->Get()) roll->FingerUp();
    session.Frame();
    session.StepUntil([] { return !ProofSession::Control()->AnyRuloAnimating(); }, 60 * 10);
  }
  // Half a second more: a completion would be reported by now.
  for (int i = 0; i < 45; ++i) session.Frame();
  session.Look(picturePath, play);
  play.result = M_Observer::IsGameComplete ? "complete" : "not complete";
  return play;
}

}  // namespace rulo::testing
