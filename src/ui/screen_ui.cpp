/*
 * Implements the keyed values handed to a pushed screen, and the base's setup and transition
 * reports.
 */
#include "ui/screen_ui.h"

#include <cxxabi.h>

#include <cstdlib>

namespace rulo {

std::string ScreenUI::Data::ReadableTypeName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // The name is copied before the free, because the demangler allocates its result; on failure the
  // raw type name is used and free gets null, which it accepts.
  std::string name = status == 0 && readable ? readable : type.name();
  std::free(readable);
  return name;
}

void ScreenUI::Data::Add(const std::string& key, std::any value) {
  // emplace does not replace an existing entry, so the first value survives the error.
  if (!data_.emplace(key, std::move(value)).second)
    throw std::invalid_argument("[Quillet.Screen.Data] An object with the key '" + key + "' has already been added");
}

const std::any& ScreenUI::Data::Get(const std::string& key) const {
  auto it = data_.find(key);
  if (it == data_.end()) throw std::out_of_range("[Quillet.Screen.Data] No object found for key '" + key + "'");
  return it->second;
}

// On a missing key, value keeps what it held before.
bool ScreenUI::Data::TryGet(const std::string& key, std::any& value) const {
  auto it = data_.find(key);
  if (it == data_.end()) return false;
  value = it->second;
  return true;
}

void ScreenUI::Setup(const Id& id, const std::string& templateName) {
  id_ = id;
  templateName_ = templateName;
  // Runs last, so the hook can already read the id and template name.
  OnSetup();
}

void ScreenUI::PushFinished() {
  if (onPushFinished.HasHandlers()) onPushFinished.Raise(this);
}

void ScreenUI::PopFinished() {
  if (onPopFinished.HasHandlers()) onPopFinished.Raise(this);
}

}  // namespace rulo
