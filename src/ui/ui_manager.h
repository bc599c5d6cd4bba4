// The screen stack: screens are pushed and popped only through a first-in first-out queue, one
// transition at a time; each waits for its screen to report that it has finished. Screens are
// cloned from the templates "Screen_<id>" under resourceTemplateDirectory; a screen that keeps
// itself cached is hidden when popped and reused by the next push of its template.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/data/scene_data.h"
#include "ui/screen_ui.h"

namespace rulo {

class UIManager : public Component {
 public:
  static constexpr const char* Version = "1.0.0";

  enum class State { Ready = 0, Push = 1, Pop = 2 };
  using PushedDelegate = std::function<void(ScreenUI*)>;
  using PoppedDelegate = std::function<void(const ScreenUI::Id&)>;

  struct QueuedScreen {
    explicit QueuedScreen(ScreenUI::Id id) : id(std::move(id)) {}
    virtual ~QueuedScreen() = default;
    virtual std::string ToString() const = 0;
    ScreenUI::Id id;
  };
  struct QueuedScreenPush : QueuedScreen {
    QueuedScreenPush(ScreenUI::Id id, const ScreenUI::Data* data, std::string templateName, PushedDelegate callback)
        : QueuedScreen(std::move(id)),
          data(data ? std::optional<ScreenUI::Data>(*data) : std::nullopt),
          templateName(std::move(templateName)),
          callback(std::move(callback)) {}
    std::string ToString() const override { return "[Push] " + id.ToString(); }
    std::optional<ScreenUI::Data> data;
    std::string templateName;
    PushedDelegate callback;
  };
  struct QueuedScreenPop : QueuedScreen {
    QueuedScreenPop(ScreenUI::Id id, PoppedDelegate callback) : QueuedScreen(std::move(id)), callback(std::move(callback)) {}
    std::string ToString() const override { return "[Pop] " + id.ToString(); }
    PoppedDelegate callback;
  };

  // Scene settings.
  std::string resourceTemplateDirectory;
  Handle<GameObject> rootLayer;
  bool inputOrderFixEnabled = true;

  // The first manager created (a second does not replace it); nothing once it is destroyed.
  static UIManager* I();

  Vec2 ReferenceResolution() const;
  // The template a push of that name clones (loaded once, kept by the content).
  std::shared_ptr<Template> ScreenTemplate(const std::string& templateName);

  // The short forms clone "Screen_" + the id's name; the first ignores an absent id.
  void QueuePush(const std::optional<ScreenUI::Id>& id);
  void QueuePush(const ScreenUI::Id& id, const ScreenUI::Data& data);
  void QueuePush(const ScreenUI::Id& id, PushedDelegate callback);
  void QueuePush(const ScreenUI::Id& id, const ScreenUI::Data& data, PushedDelegate callback);
  // templateName: nullopt falls back to the id's default template name (an empty name counts).
  void QueuePush(const ScreenUI::Id& id, const ScreenUI::Data* data, const std::optional<std::string>& templateName,
                 PushedDelegate callback);
  void QueuePop(PoppedDelegate callback = {});
  void QueuePopTo(const ScreenUI::Id& id, bool include, PoppedDelegate callback = {});
  void AllScreensPop();

  ScreenUI* GetTopScreen() const;
  ScreenUI* GetScreen(const ScreenUI::Id& id) const;
  // The screen as T; none stays none, a screen of another class is an error.
  template <class T>
  T* GetScreen(const ScreenUI::Id& id) const {
    ScreenUI* screen = GetScreen(id);
    if (!screen) return nullptr;
    T* typed = dynamic_cast<T*>(screen);
    if (!typed) throw std::logic_error("[UIManager] Screen " + id.ToString() + " is not of the requested class");
    return typed;
  }
  // The stack, top first (for tools and tests).
  std::vector<ScreenUI*> Stack() const;
  State CurrentState() const { return _state; }

  void SetVisibility(bool visible);
  bool IsVisible() const;

  bool CanExecuteNextQueueItem() const { return _state == State::Ready && !_queue.empty(); }

  void DebugPrintStack(const std::string& optionalEventMsg = {}) const;
  void DebugPrintQueue(const std::string& optionalEventMsg = {}) const;
  void DebugPrintCache(const std::string& optionalEventMsg = {}) const;

  // Recomputes the screens' draw orders from their places among the root's children.
  void UpdateSortOrderOverrides();

  std::string_view TypeName() const override { return "UIManager"; }

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  static inline Handle<UIManager> instance_;

  void ExecuteNextQueueItem();
  void ExecutePush(QueuedScreenPush& request);
  void ExecutePop(QueuedScreenPop& request);
  ScreenUI* TakeCachedOrClone(const QueuedScreenPush& request);
  void OnScreenPushFinished(ScreenUI* screen);
  void OnScreenPopFinished(ScreenUI* screen);
  void RunIfReady();

  std::unordered_map<std::string, Handle<ScreenUI>> _cache;
  std::deque<std::unique_ptr<QueuedScreen>> _queue;
  std::vector<Handle<ScreenUI>> _stack;  // index 0 is the top
  State _state = State::Ready;
  PushedDelegate _activePushCallback;
  PoppedDelegate _activePopCallback;
  // The wait for the screen under way to finish its push or pop; gone with this manager.
  Subscription pushFinished_;
  Subscription popFinished_;
};

}  // namespace rulo
