// Static multicast events of (owner, handler) pairs, and owner-guarded one-off callbacks.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace rulo {

// An ordered list of (owner, member function) pairs. Adding appends; removing takes out the last
// pair that matches both; raising calls the list as it stood when the raise began.
template <class... Args>
class Event {
 public:
  template <class T>
  void Add(T* owner, void (T::*handler)(Args...)) {
    Entry entry{owner, KeyOf(handler), [owner, handler](Args... args) { (owner->*handler)(args...); }};
    auto next = std::make_shared<List>(*list_);
    next->push_back(std::move(entry));
    list_ = std::move(next);
  }

  template <class T>
  void Remove(T* owner, void (T::*handler)(Args...)) {
    const Key key = KeyOf(handler);
    for (auto it = list_->rbegin(); it != list_->rend(); ++it) {
      if (it->owner == owner && it->key == key) {
        auto next = std::make_shared<List>(*list_);
        next->erase(next->begin() + (std::distance(it, list_->rend()) - 1));
        list_ = std::move(next);
        return;
      }
    }
  }

  void Raise(Args... args) const {
    const std::shared_ptr<const List> snapshot = list_;
    for (const Entry& entry : *snapshot) entry.call(args...);
  }

  bool HasHandlers() const { return !list_->empty(); }
  std::size_t Count() const { return list_->size(); }
  void Clear() { list_ = std::make_shared<List>(); }

 private:
  struct Key {
    const std::type_info* type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};
    bool operator==(const Key& other) const { return *type == *other.type && bytes == other.bytes; }
  };
  struct Entry {
    const void* owner;
    Key key;
    std::function<void(Args...)> call;
  };
  using List = std::vector<Entry>;

  template <class F>
  static Key KeyOf(F handler) {
    static_assert(sizeof(F) <= sizeof(Key::bytes), "member function pointer too large");
    Key key;
    key.type = &typeid(F);
    std::memcpy(key.bytes.data(), &handler, sizeof(F));
    return key;
  }

  std::shared_ptr<const List> list_ = std::make_shared<List>();
};

// A plain callable answered at most as long as its owner lives (one-off answers such as
// "the video was watched"); an expired owner turns the call into a no-op.
template <class... Args>
class Callback {
 public:
  Callback() = default;
  Callback(std::weak_ptr<const void> owner, std::function<void(Args...)> fn)
      : owner_(std::move(owner)), fn_(std::move(fn)), owned_(true) {}
  explicit Callback(std::function<void(Args...)> fn) : fn_(std::move(fn)) {}

  explicit operator bool() const { return fn_ && !(owned_ && owner_.expired()); }

  void operator()(Args... args) const {
    if (*this) fn_(args...);
  }

 private:
  std::weak_ptr<const void> owner_;
  std::function<void(Args...)> fn_;
  bool owned_ = false;
};

}  // namespace rulo
