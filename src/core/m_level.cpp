#include "core/m_level.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/level_index.h"
#include "core/m_level_loading.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/render/picture_decoder.h"
#include "platform/render/render.h"

namespace rulo {
namespace {

constexpr const char* kLevelNumberKey = "LevelNumber";
constexpr const char* kLevelNumberFakeKey = "LevelNumberFake";

// The renderer's copies of the pictures of a level left go now instead of a level later, but for those
// the next level shows too.
void HandBackCopiesOf(const Template& left, const Template& next) {
  std::unordered_set<const void*> kept;
  for (const UsedAsset& used : next.Assets()) kept.insert(used.asset.get());
  for (const UsedAsset& used : left.Assets())
    if (used.type == typeid(Texture) && !kept.contains(used.asset.get()))
      static_cast<Texture*>(used.asset.get())->HandBackCopy();
}

const ComponentRegistration<M_Level> kRegistration("M_Level", [](FieldTable<M_Level>& f) {
  f.Add("LevelPrefabs", &M_Level::LevelPrefabs);
  f.Add("TutorialLevelCount", &M_Level::TutorialLevelCount);
});

// A stored level number as read, and why it cannot be played from when it cannot: no play stores a
// negative one or one that is no 32-bit integer, so such a save was tampered with.
struct StoredNumber {
  const char* key;
  int value = 0;
  std::string fault;  // "-5 is negative", "abc is not a 32-bit integer"; empty when sound

  explicit StoredNumber(const char* storedKey) : key(storedKey), value(Prefs::Current().GetInt(storedKey, 0)) {
    if (const auto text = Prefs::Current().NotAnInteger(storedKey))
      fault = *text + " is not a 32-bit integer";
    else if (value < 0)
      fault = std::to_string(value) + " is negative";
  }
  std::string Quoted() const { return std::string("\"") + key + "\" " + fault; }
};

// The two are repaired together so that they never stay apart: a faulty one takes the other's value,
// and both start over at 0 when both are faulty. One warning says where play goes on.
void RepairLevelNumbers(StoredNumber& real, StoredNumber& fake) {
  std::string what;
  if (!real.fault.empty() && !fake.fault.empty()) {
    what = real.Quoted() + ", and " + fake.Quoted() + "; both are set to 0";
    real.value = fake.value = 0;
  } else if (!real.fault.empty()) {
    what = real.Quoted() + "; it is set to the displayed number, " + std::to_string(fake.value);
    real.value = fake.value;
  } else {
    what = fake.Quoted() + "; it is set to the real number, " + std::to_string(real.value);
    fake.value = real.value;
  }
  LogWarning(std::string("settings store: ") + what + ", and play goes on at " + LevelText(fake.value));
}

}  // namespace

M_Level* M_Level::I() { return LookUpManager(II, "M_Level", WhenMissing::SetupError); }

int M_Level::LevelNumber() { return Prefs::Current().GetInt(kLevelNumberKey, 0); }
void M_Level::LevelNumber(int value) { Prefs::Current().SetInt(kLevelNumberKey, value); }
int M_Level::LevelNumberFake() { return Prefs::Current().GetInt(kLevelNumberFakeKey, 0); }
void M_Level::LevelNumberFake(int value) { Prefs::Current().SetInt(kLevelNumberFakeKey, value); }

void M_Level::AdvanceBothLevelNumbers() {
  const int real = SaturatingIncrement(LevelNumber());
  const int oldFake = LevelNumberFake(), fake = SaturatingIncrement(oldFake);
  // Together or not at all: a crash between two writes would split the numbers for good. Progress
  // only advances: another instance on the same save that got further keeps its numbers.
  Prefs::Current().SetInts({{kLevelNumberKey, real}, {kLevelNumberFakeKey, fake}}, Merge::KeepHigher);
  // Announced as two steps, the real number first, as listeners have always seen it.
  Announce(LevelNumber(), oldFake);
  Announce(LevelNumber(), LevelNumberFake());
}

void M_Level::Announce(int real, int fake) {
  if (LevelNumberChanged.HasHandlers()) LevelNumberChanged.Raise(real, LevelText(real));
  if (FakeLevelNumberChanged.HasHandlers()) FakeLevelNumberChanged.Raise(fake, LevelText(fake));
}

void M_Level::LevelNumberIncrease() {
  Prefs::Current().SetInt(kLevelNumberKey, SaturatingIncrement(LevelNumber()), Merge::KeepHigher);
  RefreshInvoke();
}

void M_Level::FakeLevelNumberIncrease() {
  Prefs::Current().SetInt(kLevelNumberFakeKey, SaturatingIncrement(LevelNumberFake()), Merge::KeepHigher);
  RefreshInvoke();
}

void M_Level::SetLevelNumber(int _levelNumber) {
  LevelNumber(_levelNumber);
  RefreshInvoke();
}

void M_Level::SetFakeLevelNumber(int _fakeLevelNumber) {
  LevelNumberFake(_fakeLevelNumber);
  RefreshInvoke();
}

void M_Level::RefreshInvoke() { Announce(LevelNumber(), LevelNumberFake()); }

void M_Level::DestroyAllLevelItem() {
  if (!CurrentLevel) return;
  if (GameObject* object = currentLevelObject_.Get()) GetEngine().Destroy(object);
}

void M_Level::OnCreated() {
  II = Handle<M_Level>(this);
  StoredNumber real(kLevelNumberKey), fake(kLevelNumberFakeKey);
  if (!real.fault.empty() || !fake.fault.empty()) RepairLevelNumbers(real, fake);
  // Both keys exist from the first run on; a save with only a real number shows that number. The
  // repair, if any, goes in the same transaction.
  Prefs::Current().SetInts({{kLevelNumberKey, real.value}, {kLevelNumberFakeKey, fake.value != 0 ? fake.value : real.value}},
                           Merge::KeepHigher);

  Subscribe(M_Observer::OnGameCreate, &M_Level::GameCreate);
  Subscribe(M_Observer::OnGameReady, &M_Level::GameReady);
  Subscribe(M_Observer::OnGameStart, &M_Level::GameStart);
  Subscribe(M_Observer::OnGameFail, &M_Level::GameFail);
  Subscribe(M_Observer::OnGameComplete, &M_Level::GameComplete);
  Subscribe(M_Observer::OnGameRetry, &M_Level::GameRetry);
  Subscribe(M_Observer::OnGameContinue, &M_Level::GameContinue);
  Subscribe(M_Observer::OnGameNextLevel, &M_Level::GameNextLevel);
  // The first level's pictures decode while the game boots and its curtain runs.
  DecodeAheadPicturesOf(LevelNumber());
}

Routine M_Level::CreateLevel() {
  if (M_LevelLoading* curtain = M_LevelLoading::I()) curtain->On();
  DecodeAheadPicturesOf(LevelNumber());
  co_await Seconds(0.5f);
  // Pictures still on their way (the browser's later downloads) are waited for under the curtain,
  // the level before left as it is until then.
  // Plain pointers across the wait: the template lives in LevelPrefabs as long as this routine.
  Content* content = &GetEngine().Service<Content>();
  const Template* next = GameLevelTemplate().get();
  if (next && content->Waiting(*next)) {
    content->Want(*next);
    co_await Until([content, next] { return !content->Waiting(*next); });
  }
  DestroyAllLevelItem();
  // Pictures of levels before the last give their pixels back: 20 levels would hold them all. Those
  // sent ahead for this level are kept.
  ForgetDecodedPictures();
  const std::shared_ptr<Template> prefab = NextLevelTemplate();
  if (builtPrefab_ && builtPrefab_ != prefab) HandBackCopiesOf(*builtPrefab_, *prefab);
  builtPrefab_ = prefab;
  GameObject* clone = CloneLevel(*prefab);
  if (!built_.level || built_.object.Get() != clone)
    throw SetupError("level template \"" + clone->Name() + "\" has no Level component");
  CurrentLevel = built_.level;
  currentLevelObject_ = built_.object;
  // The next level's pictures decode while this one is played and ends (after a player's level, the same one).
  DecodeAheadPicturesOf(std::int64_t{LevelNumber()} + (playerLevel_.empty() ? 1 : 0));
}

std::shared_ptr<Template> M_Level::NextLevelTemplate() {
  if (!QueuedPlayerLevel.empty()) playerLevel_ = std::exchange(QueuedPlayerLevel, {});
  if (!playerLevel_.empty()) return GetEngine().Service<Content>().LoadTemplate(playerLevel_);
  if (LevelPrefabs.empty()) throw SetupError("M_Level has no LevelPrefabs");
  const std::shared_ptr<Template>& prefab = LevelPrefabs[WrapIndex(LevelNumber(), LevelPrefabs.size())];
  if (!prefab) throw SetupError("M_Level has an empty entry in LevelPrefabs");
  return prefab;
}

std::shared_ptr<Template> M_Level::GameLevelTemplate() const {
  if (!QueuedPlayerLevel.empty() || !playerLevel_.empty() || LevelPrefabs.empty()) return nullptr;
  return LevelPrefabs[WrapIndex(LevelNumber(), LevelPrefabs.size())];
}

bool M_Level::PlayingPlayerLevel() {
  const M_Level* self = II.Get();
  return self && !self->playerLevel_.empty();
}

std::string M_Level::PlayerLevelInPlay() {
  const M_Level* self = II.Get();
  return self ? self->playerLevel_ : std::string();
}

void M_Level::LevelBuilt(Handle<Level> level, GameObject& object) {
  M_Level* self = II.Get();
  if (!self || !self->cloning_ || self->built_.level) return;  // built elsewhere: not the current level
  self->built_ = {std::move(level), Handle<GameObject>(&object)};
}

GameObject* M_Level::CloneLevel(const Template& prefab) {
  built_ = {};
  cloning_ = true;
  struct EndCloning {
    bool& cloning;
    ~EndCloning() { cloning = false; }
  } endCloning{cloning_};
  return Instantiate(prefab);
}

void M_Level::GameCreate() {
  // A new level: a player's one queued, else the game's own where the player left it.
  playerLevel_.clear();
  StartRoutine(CreateLevel());
}
// The same level again, a player's own included.
void M_Level::GameRetry() { StartRoutine(CreateLevel()); }
void M_Level::GameNextLevel() { GameCreate(); }

void M_Level::GameComplete() {
  if (!playerLevel_.empty()) return;  // a player's level is played apart from the game's sequence
  AdvanceBothLevelNumbers();
  // Sent at the level's start already, unless the number moved otherwise.
  DecodeAheadPicturesOf(LevelNumber());
}

void M_Level::DecodeAheadPicturesOf(std::int64_t levelNumber) {
  if (LevelPrefabs.empty()) return;  // CreateLevel reports it
  if (const std::shared_ptr<Template>& prefab = LevelPrefabs[WrapIndex(levelNumber, LevelPrefabs.size())]) {
    GetEngine().Service<PictureDecoder>().DecodeAhead(*prefab);
    // Files of it still to come are fetched before the others.
    GetEngine().Service<Content>().Want(*prefab);
  }
}

}  // namespace rulo
