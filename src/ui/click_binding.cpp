/*
 * Wraps the handler so that the feedback moment comes before it, and clears earlier listeners so
 * that rebinding never stacks handlers.
 */
#include "ui/click_binding.h"

#include "economy/feedback_moments.h"

namespace rulo {

void BindClick(UiButton& button, std::function<void()> handler) {
  button.onClick.RemoveAllListeners();
  button.onClick.AddListener([handler = std::move(handler)] {
    RaiseMoment(Moment::ButtonPressed);
    handler();
  });
}

void UnbindClick(UiButton& button) { button.onClick.RemoveAllListeners(); }

}  // namespace rulo
