/*
 * Keeps a process-wide table of named actions and turns scene data into calls on them. Reading a
 * bound call looks its name up at once and leaves the target object to be resolved when the scene
 * is built. Running the call then looks for the component on that object afresh.
 */
#include "platform/ui/ui_event.h"

#include <map>

#include <nlohmann/json.hpp>

namespace rulo {
namespace {

// Built on first use, so registrations made during static initialisation elsewhere find it ready.
// Map nodes do not move, so pointers from FindUiAction survive later registrations.
std::map<std::string, UiAction, std::less<>>& Actions() {
  static std::map<std::string, UiAction, std::less<>> actions;
  return actions;
}

}  // namespace

void RegisterUiAction(UiAction action) {
  std::string name = action.name;
  // A repeated name overwrites the entry in place, so calls already bound to it run the new
  // action.
  Actions()[std::move(name)] = std::move(action);
}

const UiAction* FindUiAction(std::string_view name) {
  auto it = Actions().find(name);
  return it == Actions().end() ? nullptr : &it->second;
}

void UiBoundCall::Run(float value) const {
  GameObject* object = target.Get();
  // A call whose target is gone or being destroyed does nothing.
  if (!object || !action || object->Destroying()) return;
  if (Component* component = action->find(*object)) action->call(*component, value);
}

Deferred<UiBoundCall> FieldCodec<UiBoundCall>::Read(const Json& json, ParseContext& context) {
  constexpr std::string_view what = "a bound call {\"target\": {\"ref\": ...}, \"call\": \"Type.Method\"}";
  if (!json.is_object() || json.size() != 2 || !json.contains("target") || !json.contains("call"))
    context.Fail(what, json);
  const UiAction* action = nullptr;
  {
    ParseContext::Step step(context, "call");
    const std::string name = data::ReadString(json.at("call"), context);
    action = FindUiAction(name);
    if (!action) {
      std::string known;
      for (const auto& [n, a] : Actions()) known += (known.empty() ? "" : ", ") + n;
      context.FailWith("a registered UI action (" + known + ")", "\"" + name + "\"");
    }
  }
  ParseContext::Step step(context, "target");
  bool present = false;
  RefPath ref = data::ReadRef(json.at("target"), context, present);
  if (!present) context.Fail("a reference to the object that has the action", json.at("target"));
  const std::type_index type = action->componentType;
  context.ExpectRef(ref, "an object with a " + data::TypeLabel(type),
                    [action](const Component& c) { return action->is(c); });
  return [ref, action](const BuildScope& scope) { return UiBoundCall{Handle<GameObject>(scope.Resolve(ref)), action}; };
}

}  // namespace rulo
