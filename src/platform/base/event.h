// Static multicast events of (owner, handler) pairs, scoped subscriptions that end themselves, and
// owner-guarded one-off callbacks.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace rulo {

namespace event_detail {

// What a subscription reaches of its event: enough to take its own pair out again.
class Source {
 public:
  virtual ~Source() = default;
  virtual void End(std::uint64_t id) = 0;
};

}  // namespace event_detail

// One pair of an event, ended when this handle goes (or by End), whichever comes first. Move-only;
// a moved-from handle holds nothing. The event may go first: the handle then has nothing to end.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<event_detail::Source> source, std::uint64_t id) : source_(std::move(source)), id_(id) {}
  Subscription(Subscription&& other) noexcept
      : source_(std::move(other.source_)), id_(std::exchange(other.id_, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      End();
      source_ = std::move(other.source_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { End(); }

  void End() {
    if (id_ == 0) return;
    if (auto source = source_.lock()) source->End(id_);
    source_.reset();
    id_ = 0;
  }
  bool Active() const { return id_ != 0 && !source_.expired(); }

 private:
  std::weak_ptr<event_detail::Source> source_;
  std::uint64_t id_ = 0;
};

// An ordered list of (owner, member function) pairs. Adding appends; removing takes out the last
// pair that matches both; raising calls the list as it stood when the raise began. Subscribe adds a
// pair that its handle ends; an ended one is skipped even by a raise already running, since its owner
// may be going.
template <class... Args>
class Event {
 public:
  Event() = default;
  // Subscriptions point at this event's own list, which a copy would not carry.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <class T>
  void Add(T* owner, void (T::*handler)(Args...)) {
    core_->Append(Entry{owner, KeyOf(handler), Bind(owner, handler), 0, nullptr});
  }

  template <class T>
  Subscription Subscribe(T* owner, void (T::*handler)(Args...)) {
    const std::uint64_t id = core_->nextId++;
    core_->Append(Entry{owner, KeyOf(handler), Bind(owner, handler), id, std::make_shared<bool>(false)});
    return Subscription(core_, id);
  }

  template <class T>
  void Remove(T* owner, void (T::*handler)(Args...)) {
    const Key key = KeyOf(handler);
    const List& list = *core_->list;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->owner == owner && it->key == key) {
        core_->Erase(static_cast<std::size_t>(std::distance(it, list.rend()) - 1));
        return;
      }
    }
  }

  void Raise(Args... args) const {
    const std::shared_ptr<const List> snapshot = core_->list;
    for (const Entry& entry : *snapshot)
      if (!entry.ended || !*entry.ended) entry.call(args...);
  }

  bool HasHandlers() const { return !core_->list->empty(); }
  std::size_t Count() const { return core_->list->size(); }
  void Clear() { core_->list = std::make_shared<List>(); }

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
    std::uint64_t id;             // 0 for pairs made by Add
    std::shared_ptr<bool> ended;  // set when the subscription ends, seen by raises under way
  };
  using List = std::vector<Entry>;

  // The list is copied on every change, so a raise keeps walking the one it started with.
  struct Core : event_detail::Source {
    std::shared_ptr<const List> list = std::make_shared<List>();
    std::uint64_t nextId = 1;

    void Append(Entry entry) {
      auto next = std::make_shared<List>(*list);
      next->push_back(std::move(entry));
      list = std::move(next);
    }
    void Erase(std::size_t index) {
      auto next = std::make_shared<List>(*list);
      next->erase(next->begin() + static_cast<std::ptrdiff_t>(index));
      list = std::move(next);
    }
    void End(std::uint64_t id) override {
      for (std::size_t i = 0; i < list->size(); ++i) {
        const Entry& entry = (*list)[i];
        if (entry.id != id) continue;
        *entry.ended = true;
        Erase(i);
        return;
      }
    }
  };

  template <class T>
  static std::function<void(Args...)> Bind(T* owner, void (T::*handler)(Args...)) {
    return [owner, handler](Args... args) { (owner->*handler)(args...); };
  }

  template <class F>
  static Key KeyOf(F handler) {
    static_assert(sizeof(F) <= sizeof(Key::bytes), "member function pointer too large");
    Key key;
    key.type = &typeid(F);
    std::memcpy(key.bytes.data(), &handler, sizeof(F));
    return key;
  }

  std::shared_ptr<Core> core_ = std::make_shared<Core>();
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
