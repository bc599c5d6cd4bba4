// The base of every screen: its identifier and template name, its template settings, the five
// hooks the screen stack calls, and the two events by which it reports its transitions.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "platform/base/engine.h"
#include "platform/base/event.h"

namespace rulo {

class ScreenUI : public Component {
 public:
  // A screen identifier, compared by name (ordinal).
  class Id {
   public:
    explicit Id(std::string name) : name_(std::move(name)) {}
    Id(std::string name, std::string defaultTemplateName)
        : name_(std::move(name)), defaultTemplateName_(std::move(defaultTemplateName)) {}
    const std::string& Name() const { return name_; }
    const std::optional<std::string>& DefaultTemplateName() const { return defaultTemplateName_; }
    const std::string& ToString() const { return name_; }
    bool operator==(const Id& other) const { return name_ == other.name_; }

   private:
    std::string name_;
    std::optional<std::string> defaultTemplateName_;
  };

  // A bag of named values handed to a pushed screen. A value may be absent (an empty std::any).
  class Data {
   public:
    Data() = default;
    explicit Data(std::size_t capacity) { data_.reserve(capacity); }

    // Adding a key that is present is an error.
    void Add(const std::string& key, std::any value);
    // The value under key; a missing key is an error.
    const std::any& Get(const std::string& key) const;
    // The value as T: absent stays absent (nullopt); another type is an error.
    template <class T>
    std::optional<T> Get(const std::string& key) const {
      return As<T>(key, Get(key));
    }
    bool TryGet(const std::string& key, std::any& value) const;
    // False and nullopt for a missing key; a value of another type is the cast error, not false.
    template <class T>
    bool TryGet(const std::string& key, std::optional<T>& value) const {
      value.reset();
      auto it = data_.find(key);
      if (it == data_.end()) return false;
      value = As<T>(key, it->second);
      return true;
    }

   private:
    static std::string ReadableTypeName(const std::type_info& type);
    template <class T>
    static std::optional<T> As(const std::string& key, const std::any& value) {
      if (!value.has_value()) return std::nullopt;
      if (const T* typed = std::any_cast<T>(&value)) return *typed;
      throw std::runtime_error("[Quillet.Screen.Data] Could not cast data object '" + key + "' to type '" +
                               ReadableTypeName(typeid(T)) + "'");
    }
    std::unordered_map<std::string, std::any> data_;
  };

  using ScreenDelegate = Event<ScreenUI*>;

  const std::optional<Id>& id() const { return id_; }
  const std::string& TemplateName() const { return templateName_; }

  // Template settings.
  bool keepCached = false;
  bool overrideManagedSorting = false;
  int overrideSortValue = 0;

  ScreenDelegate onPushFinished;
  ScreenDelegate onPopFinished;

  // Records the id and the template, then OnSetup (once per object; the manager calls it).
  void Setup(const Id& id, const std::string& templateName);
  void PushFinished();
  void PopFinished();

  // The hooks, called by the screen stack only.
  virtual void OnSetup() = 0;
  virtual void OnPush(const Data* data) = 0;
  virtual void OnPop() = 0;
  virtual void OnFocus() = 0;
  virtual void OnFocusLost() = 0;

 private:
  std::optional<Id> id_;
  std::string templateName_;
};

}  // namespace rulo

template <>
struct std::hash<rulo::ScreenUI::Id> {
  std::size_t operator()(const rulo::ScreenUI::Id& id) const noexcept { return std::hash<std::string>()(id.Name()); }
};
