// UI events: the click of a button, the value change of a slider or a drop-down.
//
//   int id = button->onClick.AddListener([this] { Open(); });
//   button->onClick.RemoveListener(id);
//   button->onClick.RemoveAllListeners();  // every listener added by code; scene-bound calls stay
//
// Scene data binds calls to registered actions of components, run before the code listeners:
//   "onValueChanged": [{"target": {"ref": "M_AB"}, "call": "M_AB.ChangeAB"}]
// An action is registered once by the component that offers it:
//   const UiActionRegistration<M_AB> kChange("M_AB.ChangeAB", [](M_AB& ab, float v) { ab.ChangeAB(int(v)); });
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/base/engine.h"
#include "platform/data/scene_data.h"

namespace rulo {

// A named call on a component type; the value is the event's argument (0 for a click, the index for a
// drop-down, the value for a slider).
struct UiAction {
  std::string name;
  std::type_index componentType = typeid(void);
  std::function<Component*(GameObject&)> find;  // the component on the target object, or nullptr
  std::function<bool(const Component&)> is;     // whether a component is of that type
  std::function<void(Component&, float value)> call;
};

void RegisterUiAction(UiAction action);
const UiAction* FindUiAction(std::string_view name);

template <class T>
struct UiActionRegistration {
  UiActionRegistration(std::string name, std::function<void(T&, float)> call) {
    UiAction action;
    action.name = std::move(name);
    action.componentType = typeid(T);
    action.find = [](GameObject& object) -> Component* { return object.GetComponent<T>(); };
    action.is = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    action.call = [call = std::move(call)](Component& c, float value) { call(static_cast<T&>(c), value); };
    RegisterUiAction(std::move(action));
  }
};

// One scene-bound call: the target object and the action.
struct UiBoundCall {
  Handle<GameObject> target;
  const UiAction* action = nullptr;
  void Run(float value) const;
};

template <>
struct FieldCodec<UiBoundCall> {
  static Deferred<UiBoundCall> Read(const Json& json, ParseContext& context);
};

// An event with scene-bound calls and listeners added by code.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
  }
  void RemoveListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == id) {
        listeners_.erase(it);
        return;
      }
  }
  // Removes every listener added by code; the scene-bound calls stay.
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }

  // Scene-bound calls first, then the code listeners, each on a snapshot taken when the raise starts.
  void Invoke(Args... args) const {
    const std::vector<UiBoundCall> bound = bound_;
    for (const UiBoundCall& call : bound) call.Run(ValueOf(args...));
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(args...);
  }

  std::vector<UiBoundCall>& Bound() { return bound_; }
  const std::vector<UiBoundCall>& Bound() const { return bound_; }

 private:
  static float ValueOf() { return 0.0f; }
  template <class A>
  static float ValueOf(A a) {
    return static_cast<float>(a);
  }

  std::vector<UiBoundCall> bound_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

// A UI event field is written as its list of scene-bound calls.
template <class... Args>
struct FieldCodec<UiEvent<Args...>> {
  static Deferred<UiEvent<Args...>> Read(const Json& json, ParseContext& context) {
    Deferred<std::vector<UiBoundCall>> calls = FieldCodec<std::vector<UiBoundCall>>::Read(json, context);
    return [calls = std::move(calls)](const BuildScope& scope) {
      UiEvent<Args...> event;
      event.Bound() = calls(scope);
      return event;
    };
  }
};

}  // namespace rulo
