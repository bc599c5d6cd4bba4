// The frame profile of a run (--profile FILE): one CSV line a frame with its game time, the time
// the game's logic took and, in a window, the time rendering took with its UI and present parts
// and what the renderer drew, bound and uploaded; a summary of medians and maxima at the end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shared/render_counts.h"
#include "platform/base/checked_files.h"

namespace rulo {
class Engine;
}

namespace rulo::app {

class FrameProfile {
 public:
  // Opens (truncates) the file and writes the header; false with a reason when it cannot (a FIFO, a device
  // or a folder is refused).
  bool Open(const std::string& path, std::string& error);
  // Writes out the last lines and closes the file; false with one line in `error` when any line failed to
  // reach it (a full disk).
  bool Close(std::string& error);
  ~FrameProfile();

  // Render time is measured by hooks around the engine's render phase (from audio's hook on, it
  // is the renderer's); a frontend adds what it spends presenting the frame.
  void Attach(Engine& engine);
  void Detach();
  void BeginStep();
  void EndStep();
  void AddRenderSeconds(double seconds) { render_ += seconds; }
  // Presenting the frame (the swap): part of its render time, and shown on its own.
  void AddPresentSeconds(double seconds) {
    render_ += seconds;
    present_ += seconds;
  }
  // Where the renderer's counts are read after each frame; each frame's line gets its share.
  void ReadRenderCountsWith(std::function<RenderCounts()> read);
  // Writes the frame's line; renders tells whether a render time belongs in it.
  void EndFrame(int frame, float gameTime, bool renders);

  // "profile: N frames, logic median A ms, p99 B ms, max C ms" (and logic plus render in a window).
  // In a window a second line gives the medians and maxima of the render counts per frame.
  std::string Summary() const;

  // The q-quantile (0..1) of the values by the nearest-rank rule; 0 for none.
  static double Quantile(std::vector<double> values, double q);

 private:
  OutputFile file_;
  Engine* engine_ = nullptr;
  int hooks_[2] = {0, 0};
  double stepStart_ = 0;
  double step_ = 0;
  double logic_ = 0;
  double renderStart_ = 0;
  double render_ = 0;
  double present_ = 0;
  bool rendered_ = false;
  std::vector<double> logicMs_;
  std::vector<double> frameMs_;  // logic plus render, in a window
  std::function<RenderCounts()> readCounts_;
  RenderCounts lastCounts_;
  std::vector<RenderCounts> frameCounts_;  // each rendered frame's share
  std::vector<double> presentMs_;
};

}  // namespace rulo::app
