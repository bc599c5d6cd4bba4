/*
 * Checks the on/off settings against an in-memory store: who owns each key, how stored values are
 * read, what a write leaves behind and when Changed is raised. The settings are static and look up
 * the current store at each use, so the fixture installs one before a test and takes it away
 * afterwards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/data/prefs.h"

namespace rulo {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() { Prefs::SetCurrent(prefs); }
  ~SettingsTest() override { Prefs::SetCurrent(nullptr); }

  // Records what a setting's Changed event reports.
  struct Listener {
    std::vector<bool> heard;
    void Heard(bool on) { heard.push_back(on); }
  };

  std::shared_ptr<Prefs> prefs = Prefs::InMemory();
};

TEST_F(SettingsTest, EveryKeyHasOneOwner) {
  std::set<std::string> keys;
  for (const OnOffSetting* setting : Settings::All()) {
    // insert reports false for a key already in the set, so two settings sharing a key fail here.
    EXPECT_TRUE(keys.insert(std::string(setting->Key())).second) << setting->Key();
    EXPECT_FALSE(setting->FollowedBy().empty()) << setting->Key();
  }
  EXPECT_EQ(keys, (std::set<std::string>{"IsSoundFxActive", "IsMusicActive", "IsHapticActive"}));
}

// Each setting: what it reads from a stored value, what a write stores, and when Changed is raised.
TEST_F(SettingsTest, ReadWriteAndChangedTable) {
  struct Case {
    const char* what;
    int stored;  // before; -1: absent
    enum { Set, Toggle, StoreAsRead } op;
    bool on;  // for Set
    int wantStored;
    std::vector<bool> wantHeard;
  };
  // Only a stored 1 reads as on, and Changed compares what is read, not what is stored. Switching
  // off over a 7 therefore rewrites it to 0 in silence, while toggling the same 7 goes from off to
  // on and is heard.
  const std::vector<Case> cases = {
      {"switched on from absent", -1, Case::Set, true, 1, {true}},
      {"switched on again", 1, Case::Set, true, 1, {}},
      {"switched off", 1, Case::Set, false, 0, {false}},
      {"off over a tampered 7, which already reads off", 7, Case::Set, false, 0, {}},
      {"a tampered 7 toggles on", 7, Case::Toggle, false, 1, {true}},
      {"1 toggles off", 1, Case::Toggle, false, 0, {false}},
      {"a tampered 7 is stored as the 0 it reads", 7, Case::StoreAsRead, false, 0, {}},
      {"absent is stored as its default", -1, Case::StoreAsRead, false, 0, {}},
  };
  for (OnOffSetting* setting : Settings::All()) {
    for (const Case& c : cases) {
      const std::string where = std::string(setting->Key()) + ": " + c.what;
      // The rows share one store, so an absent value means deleting what the row before left.
      if (c.stored < 0)
        prefs->DeleteKey(setting->Key());
      else
        prefs->SetInt(setting->Key(), c.stored);
      EXPECT_EQ(setting->IsOn(), c.stored < 0 ? setting->DefaultOn() : c.stored == 1) << where;
      Listener listener;
      setting->Changed.Add(&listener, &Listener::Heard);
      if (c.op == Case::Set) setting->Set(c.on);
      if (c.op == Case::Toggle) setting->Toggle();
      if (c.op == Case::StoreAsRead) setting->StoreAsRead();
      // The event outlives this local listener and knows it by address, so it must be removed
      // before the scope ends.
      setting->Changed.Remove(&listener, &Listener::Heard);
      EXPECT_EQ(prefs->GetInt(setting->Key(), -1), c.wantStored) << where;
      EXPECT_EQ(listener.heard, c.wantHeard) << where;
    }
  }
}

TEST_F(SettingsTest, EachSettingReadsTheStoreInUseNow) {
  Settings::Music.Set(true);
  // The second store has no such key and reads off, which a value remembered from the first store
  // would not.
  auto other = Prefs::InMemory();
  Prefs::SetCurrent(other);
  EXPECT_FALSE(Settings::Music.IsOn());
  Prefs::SetCurrent(prefs);
  EXPECT_TRUE(Settings::Music.IsOn());
}

}  // namespace
}  // namespace rulo
