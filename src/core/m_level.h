// Level progression: the persistent real and displayed level numbers, and the creation of each
// level from the template chosen by the real number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/event.h"

namespace rulo {

class Level;
class Template;

class M_Level : public Component {
 public:
  int TutorialLevelCount = 5;
  Handle<Level> CurrentLevel;
  std::vector<std::shared_ptr<Template>> LevelPrefabs;

  // (number, "Level " + (number + 1)), raised after a change of each number.
  static inline Event<int, std::string> LevelNumberChanged;
  static inline Event<int, std::string> FakeLevelNumberChanged;

  // A player's own level to play as the next level created, apart from the game's sequence: its template's path
  // in the content (a made level in the content's overlay). Taken when that level is created.
  static inline std::string QueuedPlayerLevel;
  // Whether the level in play is a player's own: it moves neither level number, and keeps no money.
  static bool PlayingPlayerLevel();
  // The template of the player's level in play, or empty.
  static std::string PlayerLevelInPlay();

  static inline Handle<M_Level> II;
  // The scene must hold "M_Level": a setup error otherwise.
  static M_Level* I();

  // Read and written straight through the settings store, never cached.
  static int LevelNumber();
  static void LevelNumber(int value);
  static int LevelNumberFake();
  static void LevelNumberFake(int value);

  bool IsTutorialLevel() const { return LevelNumber() < TutorialLevelCount; }
  void LevelNumberIncrease();
  void FakeLevelNumberIncrease();
  // Both numbers one up, in one committed write (what a completed level does).
  void AdvanceBothLevelNumbers();
  void SetLevelNumber(int _levelNumber);
  void SetFakeLevelNumber(int _fakeLevelNumber);
  static void RefreshInvoke();
  // Raises both number events with these numbers (those that have handlers).
  static void Announce(int real, int fake);
  void DestroyAllLevelItem();
  // Called by a level component when it is built: the first one built while M_Level clones a level
  // template becomes CurrentLevel. Levels are defined by the puzzle, above this module.
  static void LevelBuilt(Handle<Level> level, GameObject& object);

  std::string_view TypeName() const override { return "M_Level"; }

 protected:
  void OnCreated() override;

 private:
  Routine CreateLevel();
  GameObject* CloneLevel(const Template& prefab);
  // The template of the level to create: a queued player's level, the player's level retried, else the game's own.
  std::shared_ptr<Template> NextLevelTemplate();
  // The game's own level the next start builds, or none when it builds a player's level.
  std::shared_ptr<Template> GameLevelTemplate() const;
  // Sends the pictures of that level's template to be decoded on a worker before it is built.
  void DecodeAheadPicturesOf(std::int64_t levelNumber);
  void GameCreate();
  void GameReady() {}
  void GameStart() {}
  void GameFail() {}
  void GameComplete();
  void GameRetry();
  void GameContinue() {}
  void GameNextLevel();

  struct BuiltLevel {
    Handle<Level> level;
    Handle<GameObject> object;
  };
  bool cloning_ = false;
  BuiltLevel built_;                      // reported while cloning
  Handle<GameObject> currentLevelObject_;  // the scene object of CurrentLevel
  std::shared_ptr<Template> builtPrefab_;   // the template CurrentLevel was cloned from
  std::string playerLevel_;                // the player's level in play, or empty
};

}  // namespace rulo
