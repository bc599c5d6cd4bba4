#include "ui/click_binding.h"

namespace rulo {

void BindClick(UiButton& button, std::function<void()> handler) {
  button.onClick.RemoveAllListeners();
  button.onClick.AddListener(std::move(handler));
}

void UnbindClick(UiButton& button) { button.onClick.RemoveAllListeners(); }

}  // namespace rulo
