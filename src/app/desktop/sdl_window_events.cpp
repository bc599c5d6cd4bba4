/*
 * Drains SDL's event queue into callbacks and copies the window's state into the engine's screen.
 * The frame loop follows the window before pumping, so pointers map into the current frame, and
 * again afterwards, since F11 or a resize may have changed it.
 */
#include "app/desktop/sdl_window_events.h"

#include <SDL.h>


namespace rulo::app {

// A close request just clears the result: the loop still drains the queue, so events behind it
// reach their callbacks. onPointer is called unchecked and must not be empty.
bool PumpWindowEvents(SdlGlWindow& window, const std::function<void(const PointerEvent&)>& onPointer,
                      const std::function<void()>& onBack, const std::function<void(const std::string&)>& onDrop) {
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_KEYDOWN:
        // Key repeats are skipped, or holding F11 would keep flipping the mode.
        if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) window.SetFullScreen(!window.FullScreen());
        if ((event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) && !event.key.repeat &&
            onBack)
          onBack();
        break;
      case SDL_DROPFILE:
        if (event.drop.file) {
          // Copied first, because onDrop runs after SDL's buffer is freed.
          const std::string file = event.drop.file;
          SDL_free(event.drop.file);  // the event's copy is ours to free
          if (onDrop) onDrop(file);
        }
        break;
      default:
        if (auto pointer = PointerFromSdlEvent(event, window.WindowSize(), window.DrawableSize())) onPointer(*pointer);
        break;
    }
  }
  return open;
}

FrameChoice FollowWindow(ScreenState& screen, const SdlGlWindow& window, ScreenInsets safeArea) {
  const PixelSize drawable = window.DrawableSize();
  const FrameChoice frame = FollowDrawable(screen, drawable.width, drawable.height, safeArea);
  screen.dpi = window.Dpi();
  screen.fullScreen = window.FullScreen();
  return frame;
}

}  // namespace rulo::app
