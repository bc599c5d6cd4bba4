#pragma once

namespace rulo {

// Something with an alpha that tweens can fade (sprites, and images and texts of the UI toolkit).
class AlphaTarget {
 public:
  virtual ~AlphaTarget() = default;
  virtual float Alpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

}  // namespace rulo
