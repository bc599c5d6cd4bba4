// The HUD and the screens as the game's own content builds them: the money label keeps inside its pill for any
// total, an upgrade the purse cannot pay looks unavailable, and every button that plays a video carries the badge.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "economy/m_money.h"
#include "platform/ui/ui_group.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rect.h"
#include "support/level_proof.h"
#include "support/temp_dir.h"
#include "ui/screen_ids.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

const fs::path& GameContent() {
  static const fs::path content = fs::path(RULO_SOURCE_DIR) / "content";
  return content;
}

class HudLookTest : public ::testing::Test {
 protected:
  ~HudLookTest() override { fs::remove_all(dir); }
  // Boots the game and plays on to the game screen of the first level.
  void StartPlaying(testing::ProofSession& session) {
    ASSERT_TRUE(session.Booted());
    ASSERT_TRUE(session.StepUntil([] { return M_Observer::IsGameStart; }, 60 * 20));
    session.Frame();
  }
  fs::path dir = testing::UniqueTempDir("rulo-hud-look");
};

TEST_F(HudLookTest, TheMoneyLabelKeepsEveryDigitInsideItsPillUpToTheLargestTotal) {
  testing::ProofSession session(GameContent().string(), dir, 0);
  StartPlaying(session);
  GameObject* pill = session.GetEngine().Find("Container_MoneyInfo");
  ASSERT_NE(pill, nullptr);
  UiLabel* label = pill->FindChild("Label")->GetComponent<UiLabel>();
  const Rect pillRect = pill->GetComponent<UiRect>()->PixelRect();
  const Rect labelRect = label->Object().GetComponent<UiRect>()->PixelRect();
  ASSERT_GE(labelRect.x, pillRect.x);
  ASSERT_LE(labelRect.x + labelRect.width, pillRect.x + pillRect.width);
  for (const int total : {0, 7, 99999, 1234567, 987654321, INT_MAX}) {
    M_Money::I()->SetTotalMoney(total);
    session.Frame();
    const std::string digits = std::to_string(total);
    ASSERT_EQ(label->Text(), digits);
    const TextMesh& mesh = label->Mesh();
    EXPECT_EQ(mesh.quads.size(), digits.size()) << digits;
    const Vec2 box = label->Object().GetComponent<UiRect>()->Size();
    // The text block within the box; the glyph quads reach a little further by their transparent SDF margin.
    EXPECT_LE(mesh.extent.x, box.x + 0.5f) << digits;
    EXPECT_LE(mesh.extent.y, box.y + 0.5f) << digits;
    for (const GlyphQuad& q : mesh.quads) {
      const Vec2 centre = (q.min + q.max) * 0.5f;
      EXPECT_TRUE(centre.x > 0 && centre.x < box.x && centre.y > 0 && centre.y < box.y) << digits;
    }
  }
  // A short total keeps the template's size: only what does not fit shrinks.
  M_Money::I()->SetTotalMoney(250);
  session.Frame();
  EXPECT_GT(label->Mesh().extent.y, 0.5f * label->fontSize);
}

TEST_F(HudLookTest, AnUpgradeThePurseCannotPayLooksUnavailableAndOneItCanPayDoesNot) {
  testing::ProofSession session(GameContent().string(), dir, 0);
  StartPlaying(session);
  const auto rowLook = [&](const std::string& type) {
    GameObject* row = session.GetEngine().Find("Button_UpgradeSystem_" + type);
    EXPECT_NE(row, nullptr) << type;
    struct Look {
      Color pill;
      float icon;  // the icon fades; the row with its labels does not
      float row;
    };
    if (!row) return Look{{0, 0, 0, 0}, 0, 0};
    return Look{row->FindChild("Price")->GetComponent<UiImage>()->color, row->FindChild("IconBack")->GetComponent<UiGroup>()->alpha,
                row->GetComponent<UiGroup>()->alpha};
  };
  M_Money::I()->SetTotalMoney(0);
  UIManager::I()->QueuePush(ScreenIds::Shop);
  session.Frame();
  session.Frame();
  const auto poor = rowLook("Speed");
  M_Money::I()->SetTotalMoney(100000);
  UIManager::I()->AllScreensPop();
  UIManager::I()->QueuePush(ScreenIds::Shop);
  session.Frame();
  session.Frame();
  const auto rich = rowLook("Speed");
  EXPECT_LT(poor.icon, 0.8f);
  EXPECT_EQ(rich.icon, 1.0f);
  EXPECT_EQ(poor.row, 1.0f);
  // The affordable price is a saturated green; the unaffordable one is grey, its channels close together.
  EXPECT_GT(rich.pill.g - rich.pill.r, 0.25f);
  EXPECT_LT(std::max({poor.pill.r, poor.pill.g, poor.pill.b}) - std::min({poor.pill.r, poor.pill.g, poor.pill.b}), 0.15f);
}

// The list under a key of a template object, or an empty one.
const nlohmann::json& ListOf(const nlohmann::json& object, const char* key) {
  static const nlohmann::json kEmpty = nlohmann::json::array();
  return object.is_object() && object.contains(key) && object[key].is_array() ? object[key] : kEmpty;
}

std::string TextOf(const nlohmann::json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : "";
}

// Whether a template object or one below it shows the video badge picture.
bool ShowsVideoBadge(const nlohmann::json& object) {
  for (const nlohmann::json& component : ListOf(object, "components"))
    if (TextOf(component, "type") == "UiImage" && component.contains("sprite") &&
        component["sprite"].value("/texture/asset"_json_pointer, std::string()) == "pictures/ui/video_badge.png")
      return true;
  for (const nlohmann::json& child : ListOf(object, "children"))
    if (ShowsVideoBadge(child)) return true;
  return false;
}

// Every button of a template whose click asks for a rewarded video, by name.
void VideoButtons(const nlohmann::json& object, std::vector<const nlohmann::json*>& found) {
  static const std::vector<std::string> kVideoButtons = {"Button_Continue", "Button_StartWithPlusXXItems",
                                                         "Button_LevelEndMultiplyCollectedMoney_Claim",
                                                         "Button_LevelEndUnlock_FillFaster", "Button_UpgradeSystem"};
  for (const nlohmann::json& component : ListOf(object, "components"))
    if (std::find(kVideoButtons.begin(), kVideoButtons.end(), TextOf(component, "type")) != kVideoButtons.end())
      found.push_back(&object);
  for (const nlohmann::json& child : ListOf(object, "children")) VideoButtons(child, found);
}

TEST(VideoBadge, EveryButtonThatPlaysAVideoShowsTheBadge) {
  int buttons = 0;
  for (const auto& entry : fs::directory_iterator(GameContent() / "screens")) {
    const nlohmann::json screen = nlohmann::json::parse(std::ifstream(entry.path()));
    std::vector<const nlohmann::json*> found;
    VideoButtons(screen, found);
    for (const nlohmann::json* button : found) {
      ++buttons;
      EXPECT_TRUE(ShowsVideoBadge(*button)) << entry.path().filename() << ": " << TextOf(*button, "name");
    }
  }
  EXPECT_GE(buttons, 5);  // continue, claim, fill faster and the three upgrades at least
}

}  // namespace
}  // namespace rulo
