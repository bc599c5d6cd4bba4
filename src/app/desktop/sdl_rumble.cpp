/*
 * Plays haptics as rumble on the connected game controllers. One-shot and continuous effects both
 * end in Rumble, which refreshes the controller list and then drives the motors. Continuous
 * effects share an end time in milliseconds, so updates are ignored before a start, after a stop
 * and once the time has run out.
 */
#include "app/desktop/sdl_rumble.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/base/log.h"

namespace rulo::app {

namespace {

Uint16 Motor(float strength) { return static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF); }

class SdlRumble : public HapticsBackend {
 public:
  SdlRumble() {
    available_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!available_) LogWarning(std::string("haptics: no game controller support: ") + SDL_GetError());
  }

  ~SdlRumble() override {
    // If the subsystem never started, no controller was opened and there is no matching quit to
    // make.
    if (!available_) return;
    for (auto& [id, controller] : controllers_) {
      SDL_GameControllerRumble(controller, 0, 0, 0);
      SDL_GameControllerClose(controller);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void Play(HapticType type) override { Rumble(RumblePatternFor(type)); }

  void StartContinuous(float intensity, float sharpness, float duration) override {
    continuousEnd_ = SDL_GetTicks64() + static_cast<Uint64>(duration * 1000);
    UpdateContinuous(intensity, sharpness);
  }

  void UpdateContinuous(float intensity, float sharpness) override {
    const Uint64 now = SDL_GetTicks64();
    // This also keeps the subtraction below from wrapping around, as both times are unsigned.
    // Started at 1000 ms for 2 s, an update at 2500 ms rumbles for the remaining 500 ms.
    if (now >= continuousEnd_) return;
    // SDL takes at most 0xFFFF ms; the next update renews it anyway.
    const auto left = static_cast<std::uint32_t>(std::min<Uint64>(continuousEnd_ - now, 0xFFFF));
    Rumble(ContinuousRumble(intensity, sharpness, left));
  }

  void StopContinuous() override {
    continuousEnd_ = 0;
    Rumble({0, 0, 0});
  }

 private:
  void Rumble(const RumblePattern& pattern) {
    if (!available_) return;
    RefreshControllers();
    for (auto& [id, controller] : controllers_)
      SDL_GameControllerRumble(controller, Motor(pattern.lowFrequency), Motor(pattern.highFrequency),
                               pattern.milliseconds);
  }

  // Controllers come and go while the game runs: drop unplugged ones, open new ones.
  void RefreshControllers() {
    // Brings SDL's view of the devices up to date, so that the attached check and the joystick
    // count below reflect plugging and unplugging.
    SDL_GameControllerUpdate();
    for (auto it = controllers_.begin(); it != controllers_.end();) {
      if (SDL_GameControllerGetAttached(it->second)) {
        ++it;
      } else {
        SDL_GameControllerClose(it->second);
        it = controllers_.erase(it);
      }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      if (!SDL_IsGameController(i)) continue;
      // Device indices shift as controllers come and go, whereas the instance id stays with a
      // connection, so the map is keyed by id and an open controller is not opened twice.
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      if (controllers_.count(id)) continue;
      if (SDL_GameController* controller = SDL_GameControllerOpen(i)) controllers_[id] = controller;
    }
  }

  bool available_ = false;
  Uint64 continuousEnd_ = 0;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

}  // namespace

std::shared_ptr<HapticsBackend> MakeSdlRumble() { return std::make_shared<SdlRumble>(); }

}  // namespace rulo::app
