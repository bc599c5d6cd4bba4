// The static accessor shared by every scene-wide manager: a cached weak handle, else a lookup of
// the scene object named after the manager.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/engine.h"

namespace rulo {

// What an accessor does when the scene has no object of the manager's name.
enum class WhenMissing { ReturnNothing, SetupError };

template <class T>
T* LookUpManager(Handle<T>& cache, std::string_view objectName, WhenMissing whenMissing) {
  if (cache) return cache.Get();
  GameObject* object = Engine::HasCurrent() ? Engine::Current().Find(objectName) : nullptr;
  T* manager = object ? object->GetComponent<T>() : nullptr;
  if (manager) {
    cache = Handle<T>(manager);
    return manager;
  }
  if (whenMissing == WhenMissing::ReturnNothing) return nullptr;
  const std::string name(objectName);
  if (object) throw SetupError("object \"" + name + "\" has no " + name + " component");
  throw SetupError("scene has no object named \"" + name + "\"");
}

}  // namespace rulo
