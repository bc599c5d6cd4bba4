/*
 * Times the parts of each frame, writes them as one CSV row and keeps them in memory for a closing
 * summary. The caller brackets the engine step with BeginStep and EndStep and then calls EndFrame,
 * which reads what they left in the members. Render time comes from two frame hooks that run
 * inside the step. Render counts are read as running totals, and each row holds the difference
 * from the reading before.
 */
#include "app/shared/frame_profile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/base/engine.h"

namespace rulo::app {
namespace {

// A steady clock never runs backwards, but its starting point is arbitrary, so only differences
// between two calls mean anything.
double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

// Quantile takes its vector by value and sorts the copy, so the samples here keep their frame
// order.
std::string Stats(const std::vector<double>& ms) {
  return "median " + Milliseconds(FrameProfile::Quantile(ms, 0.5)) + " ms, p99 " +
         Milliseconds(FrameProfile::Quantile(ms, 0.99)) + " ms, max " + Milliseconds(FrameProfile::Quantile(ms, 1)) +
         " ms";
}

std::vector<double> UiMs(const std::vector<RenderCounts>& counts) {
  std::vector<double> ms;
  for (const RenderCounts& c : counts) ms.push_back(c.uiSeconds * 1000);
  return ms;
}

}  // namespace

bool FrameProfile::Open(const std::string& path, std::string& error) {
  if (!file_.Open(path, OutputFile::Mode::Truncate)) {
    error = "cannot write the profile " + path + " (" + file_.Error() + ")";
    return false;
  }
  file_.Write("frame,game_time,logic_ms,render_ms,ui_ms,present_ms,draw_calls,triangles,program_binds,texture_binds,"
              "mesh_bytes,texture_bytes,ui_bytes\n");
  return true;
}

bool FrameProfile::Close(std::string& error) {
  // A profile that was never opened counts as closed without error, so a caller need not ask
  // first.
  if (!file_.IsOpen() || file_.Close()) return true;
  error = "cannot write the profile " + file_.Path() + " (" + file_.Error() + ")";
  return false;
}

// The hooks capture `this` and must be gone before the object is. The engine therefore has to
// outlive the profile, or Detach has to be called while it still exists.
FrameProfile::~FrameProfile() { Detach(); }

void FrameProfile::Attach(Engine& engine) {
  engine_ = &engine;
  // Audio mixes at -100 and counts as logic; the renderer draws at 0.
  hooks_[0] = engine.AddFrameHook(FramePhase::Render, -1, [this] { renderStart_ = Now(); });
  // The highest order puts this after the renderer, closing the span that the hook at -1 opened.
  // The time is added up, so a step that runs the render phase twice counts both.
  hooks_[1] = engine.AddFrameHook(FramePhase::Render, std::numeric_limits<int>::max(), [this] {
    render_ += Now() - renderStart_;
    rendered_ = true;
  });
}

void FrameProfile::ReadRenderCountsWith(std::function<RenderCounts()> read) {
  readCounts_ = std::move(read);
  // Takes the current totals as the baseline, so work done before this call is not charged to the
  // first frame. An empty function switches counting off, and rendered rows then show zero counts.
  lastCounts_ = readCounts_ ? readCounts_() : RenderCounts{};
}

void FrameProfile::Detach() {
  // Makes a second call do nothing, as when the destructor follows an explicit Detach.
  if (!engine_) return;
  engine_->RemoveFrameHook(hooks_[0]);
  engine_->RemoveFrameHook(hooks_[1]);
  engine_ = nullptr;
}

// Clears the present time too, so that has to be measured after this call and before EndFrame.
void FrameProfile::BeginStep() {
  step_ = 0;
  render_ = 0;
  present_ = 0;
  rendered_ = false;
  logic_ = 0;
  // Read last, so the resets above are not timed.
  stepStart_ = Now();
}

// A step of 10 ms with 6 ms between the render hooks leaves 4 ms of logic. The min keeps logic
// from falling below zero.
void FrameProfile::EndStep() {
  step_ = Now() - stepStart_;
  // The render hooks run inside the step: what is left of it is logic.
  logic_ = step_ - (rendered_ ? std::min(render_, step_) : 0);
}

void FrameProfile::EndFrame(int frame, float gameTime, bool renders) {
  const double logicMs = logic_ * 1000;
  logicMs_.push_back(logicMs);
  char line[512];
  if (renders) {
    frameMs_.push_back(logicMs + render_ * 1000);
    presentMs_.push_back(present_ * 1000);
    RenderCounts counts;
    if (readCounts_) {
      // If the draw calls stood at 1000 on the last reading and stand at 1250 now, this frame made
      // 250.
      const RenderCounts now = readCounts_();
      counts = now - lastCounts_;
      lastCounts_ = now;
    }
    frameCounts_.push_back(counts);
    std::snprintf(line, sizeof line, "%d,%.6f,%.4f,%.4f,%.4f,%.4f,%llu,%llu,%llu,%llu,%llu,%llu,%llu\n", frame,
                  gameTime, logicMs, render_ * 1000, counts.uiSeconds * 1000, present_ * 1000,
                  static_cast<unsigned long long>(counts.drawCalls), static_cast<unsigned long long>(counts.triangles),
                  static_cast<unsigned long long>(counts.programBinds),
                  static_cast<unsigned long long>(counts.textureBinds),
                  static_cast<unsigned long long>(counts.meshBytes),
                  static_cast<unsigned long long>(counts.textureBytes),
                  static_cast<unsigned long long>(counts.uiBytes));
  } else {
    // The cells are left empty rather than zero, so a frame that was not rendered can be told from
    // one that cost nothing.
    std::snprintf(line, sizeof line, "%d,%.6f,%.4f,,,,,,,,,,\n", frame, gameTime, logicMs);
  }
  file_.Write(line);
}

std::string FrameProfile::Summary() const {
  // Logic covers all frames, while the figures after it cover only rendered ones, so the two
  // medians may come from different sets.
  std::string line = "profile: " + std::to_string(logicMs_.size()) + " frames, logic " + Stats(logicMs_);
  if (!frameMs_.empty()) line += "; logic plus render " + Stats(frameMs_);
  if (frameCounts_.empty()) return line;
  // Each count's median and maximum over the rendered frames.
  auto spread = [&](const char* name, auto field) {
    std::vector<double> values;
    for (const RenderCounts& c : frameCounts_) values.push_back(static_cast<double>(field(c)));
    char text[96];
    std::snprintf(text, sizeof text, "%s %.0f / %.0f", name, Quantile(values, 0.5), Quantile(values, 1));
    return std::string(text);
  };
  line += "\nrender per frame, median / max: " +
          spread("draw calls", [](const RenderCounts& c) { return c.drawCalls; }) + ", " +
          spread("triangles", [](const RenderCounts& c) { return c.triangles; }) + ", " +
          spread("program binds", [](const RenderCounts& c) { return c.programBinds; }) + ", " +
          spread("texture binds", [](const RenderCounts& c) { return c.textureBinds; }) + ", " +
          spread("bytes uploaded", [](const RenderCounts& c) { return c.meshBytes + c.textureBytes + c.uiBytes; }) +
          "; ui " + Milliseconds(Quantile(UiMs(frameCounts_), 0.5)) + " / " +
          Milliseconds(Quantile(UiMs(frameCounts_), 1)) + " ms, present " + Milliseconds(Quantile(presentMs_, 0.5)) +
          " / " + Milliseconds(Quantile(presentMs_, 1)) + " ms";
  return line;
}

// Nearest rank, without interpolation: of 10 values, q 0.5 gives rank 5, the fifth smallest, and q
// 1 gives the largest. With fewer than 100 values, p99 equals the maximum. The clamp lifts the
// rank 0 of q 0 to 1, so the index cannot wrap below zero.
double FrameProfile::Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace rulo::app
