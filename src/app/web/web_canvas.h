// The page's canvas and its WebGL2 context: render size from the CSS size and the device pixel ratio
// (capped), and page points to render pixels.
#pragma once

#include <memory>
#include <string>

#include "platform/base/math.h"

namespace rulo::app::web {

// A ratio-3 phone would draw 9 times the pixels of a ratio-1 screen, three times what a ratio-2 one
// draws, for a sharpness nobody sees at arm's length: the canvas is drawn at most at ratio 2.
inline constexpr double kMaxPixelRatio = 2.0;

struct CanvasSize {
  int width = 0;   // render pixels
  int height = 0;
  double ratio = 1;  // render pixels per CSS pixel
  bool operator==(const CanvasSize&) const = default;
};

// The render size of a canvas of that CSS size on a screen of that device pixel ratio.
CanvasSize RenderSizeFor(double cssWidth, double cssHeight, double devicePixelRatio);

class Canvas {
 public:
  // Makes a WebGL2 context on the page's #canvas current. On failure returns nothing with `error` set.
  static std::unique_ptr<Canvas> Create(std::string& error);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Follows the canvas's CSS size and the device pixel ratio; call once a frame.
  const CanvasSize& Follow();
  const CanvasSize& Size() const { return size_; }
  // A point in CSS pixels from the canvas's top left to render pixels from its bottom left.
  Vec2 PageToRender(double cssX, double cssY) const;

 private:
  Canvas() = default;
  int context_ = 0;
  CanvasSize size_;
};

}  // namespace rulo::app::web
