/*
 * Runs the stack of screens under one root object, changing it through a queue of pushes and pops
 * that are carried out one at a time. A request starts a transition and sets _state; the screen
 * ends it by raising its finished event, whose handler sets _state back to Ready, calls the
 * requester's callback and starts the next request. The front of _stack is the top screen. A
 * popped screen is either destroyed or, with keepCached, kept inactive in _cache for a later push
 * of the same template.
 */
#include "ui/ui_manager.h"

#include <filesystem>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "ui/screen_layers.h"

namespace rulo {
namespace {

const ComponentRegistration<UIManager> kRegistration("UIManager", [](FieldTable<UIManager>& f) {
  f.Add("resourceTemplateDirectory", &UIManager::resourceTemplateDirectory);
  f.Add("rootLayer", &UIManager::rootLayer);
  f.Add("inputOrderFixEnabled", &UIManager::inputOrderFixEnabled);
});

// Directory "ui" and name "Screen_Game" give "ui/Screen_Game.json"; a directory that already ends
// in a slash gets no second one, and an empty directory leaves the bare file name.
std::string TemplatePath(const std::string& directory, const std::string& templateName) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += templateName;
  // Templates are named without their file extension.
  if (std::filesystem::path(templateName).extension().empty()) path += ".json";
  return path;
}

std::string Dump(const std::string& message, const char* heading, const std::vector<std::string>& lines) {
  std::string text;
  if (!message.empty()) text += message + "\n";
  text += std::string(heading) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

UIManager* UIManager::I() { return instance_.Get(); }

void UIManager::OnCreated() {
  // The first live manager stays the shared instance; a later one does not replace it, and
  // OnDestroyed clears the handle only for the manager it points to.
  if (!instance_) instance_ = Handle<UIManager>(this);
  LogInfo(std::string("[UIManager] Version: ") + Version);
  GameObject* root = rootLayer.Get();
  if (!root || !screen_layers::HasScaler(*root))
    throw SetupError((root ? root->Name() : std::string("(no root layer)")) +
                     " must have a CanvasScalar component attached to it for UIManager.");
  _cache.clear();
  _queue.clear();
  _stack.clear();
  _state = State::Ready;
  // Screens placed under the root at design time never survive into the running game.
  for (GameObject* child : root->Children()) {
    child->SetActive(false);
    GetEngine().Destroy(child);
  }
}

void UIManager::OnDestroyed() {
  if (instance_ == this) instance_.Reset();
}

Vec2 UIManager::ReferenceResolution() const {
  const GameObject* root = rootLayer.Get();
  return root ? screen_layers::ReferenceResolution(*root) : Vec2{0, 0};
}

// No id means no push; the end of M_Menu's level-end flow relies on this.
void UIManager::QueuePush(const std::optional<ScreenUI::Id>& id) {
  if (!id) return;
  QueuePush(*id, nullptr, "Screen_" + id->Name(), {});
}
void UIManager::QueuePush(const ScreenUI::Id& id, const ScreenUI::Data& data) {
  QueuePush(id, &data, "Screen_" + id.Name(), {});
}
void UIManager::QueuePush(const ScreenUI::Id& id, PushedDelegate callback) {
  QueuePush(id, nullptr, "Screen_" + id.Name(), std::move(callback));
}
void UIManager::QueuePush(const ScreenUI::Id& id, const ScreenUI::Data& data, PushedDelegate callback) {
  QueuePush(id, &data, "Screen_" + id.Name(), std::move(callback));
}

// An explicit template name wins, then the id's default, then an empty name. The short forms above
// pass "Screen_" plus the id's name, so they do not use the default. An ignored push does not call
// its callback.
void UIManager::QueuePush(const ScreenUI::Id& id, const ScreenUI::Data* data,
                          const std::optional<std::string>& templateName, PushedDelegate callback) {
  const std::string name = templateName ? *templateName : id.DefaultTemplateName().value_or("");
  if (GetScreen(id)) {
    LogWarning("Screen " + id.ToString() + " already exists in the stack. Ignoring push request.");
    return;
  }
  _queue.push_back(std::make_unique<QueuedScreenPush>(id, data, name, std::move(callback)));
  RunIfReady();
}

// The pop is tied to the screen on top now, not to whichever is on top when it runs; ExecutePop
// throws if the two differ.
void UIManager::QueuePop(PoppedDelegate callback) {
  const ScreenUI* top = GetTopScreen();
  if (!top) return;
  _queue.push_back(std::make_unique<QueuedScreenPop>(*top->id(), std::move(callback)));
  RunIfReady();
}

// Works from the top down: with C over B over A and id A, pops of C and B are queued, and A's too
// when include is set. An id that is not found leaves a pop queued for the whole stack.
void UIManager::QueuePopTo(const ScreenUI::Id& id, bool include, PoppedDelegate callback) {
  bool found = false;
  for (ScreenUI* screen : Stack()) {
    const ScreenUI::Id& screenId = *screen->id();
    if (screenId == id) {
      found = true;
      if (callback) callback(screenId);
      if (include) _queue.push_back(std::make_unique<QueuedScreenPop>(screenId, callback));
      break;
    }
    _queue.push_back(std::make_unique<QueuedScreenPop>(screenId, PoppedDelegate{}));
  }
  if (!found) LogWarning("[UIManager] " + id.ToString() + " was not in the stack. All screens have been popped.");
  RunIfReady();
}

void UIManager::AllScreensPop() {
  if (_stack.empty()) return;
  for (ScreenUI* screen : Stack()) _queue.push_back(std::make_unique<QueuedScreenPop>(*screen->id(), PoppedDelegate{}));
  // Started only after all pops are queued: the waiting requests keep ExecutePop from giving focus
  // to screens that are about to go as well.
  RunIfReady();
}

void UIManager::RunIfReady() {
  if (CanExecuteNextQueueItem()) ExecuteNextQueueItem();
}

ScreenUI* UIManager::GetTopScreen() const { return _stack.empty() ? nullptr : _stack.front().Get(); }

ScreenUI* UIManager::GetScreen(const ScreenUI::Id& id) const {
  for (const Handle<ScreenUI>& screen : _stack)
    if (screen && screen->id() == id) return screen.Get();
  return nullptr;
}

// A copy, top first and without destroyed screens, so callers can walk it while the stack changes.
std::vector<ScreenUI*> UIManager::Stack() const {
  std::vector<ScreenUI*> screens;
  for (const Handle<ScreenUI>& screen : _stack)
    if (screen) screens.push_back(screen.Get());
  return screens;
}

void UIManager::ExecuteNextQueueItem() {
  // The request leaves the queue before it runs, because a screen that finishes at once re-enters
  // this method through RunIfReady. The local pointer keeps the request alive meanwhile. The queue
  // must not be empty.
  std::unique_ptr<QueuedScreen> request = std::move(_queue.front());
  _queue.pop_front();
  if (auto* push = dynamic_cast<QueuedScreenPush*>(request.get()))
    ExecutePush(*push);
  else
    ExecutePop(static_cast<QueuedScreenPop&>(*request));
}

std::shared_ptr<Template> UIManager::ScreenTemplate(const std::string& templateName) {
  return GetEngine().Service<Content>().LoadTemplate(TemplatePath(resourceTemplateDirectory, templateName));
}

ScreenUI* UIManager::TakeCachedOrClone(const QueuedScreenPush& request) {
  GameObject* root = rootLayer.Get();
  auto cached = _cache.find(request.templateName);
  if (cached != _cache.end()) {
    Handle<ScreenUI> screen = cached->second;
    // A screen in use is not in the cache; if its object has since been destroyed, the stale entry
    // is dropped and a new clone made.
    _cache.erase(cached);
    if (screen) {
      // Last among the siblings, where a new clone would be: with four children that is index 3.
      // UpdateSortOrderOverrides numbers the layers in this order.
      screen->Object().SetSiblingIndex(static_cast<int>(root->ChildCount()) - 1);
      screen->Object().SetActive(true);
      return screen.Get();
    }
  }
  const std::string path = TemplatePath(resourceTemplateDirectory, request.templateName);
  std::shared_ptr<Template> screenTemplate = ScreenTemplate(request.templateName);
  GameObject* object = Instantiate(GetEngine(), *screenTemplate, root);
  ScreenUI* screen = object->GetComponent<ScreenUI>();
  if (!screen) {
    // The clone already hangs under the root, so it is removed before the throw.
    object->SetActive(false);
    GetEngine().Destroy(object);
    throw ContentError(path + ": the screen template's root has no screen component");
  }
  // Only a new clone is set up, so OnSetup runs once per object; a cached screen keeps its id.
  screen->Setup(request.id, request.templateName);
  return screen;
}

void UIManager::ExecutePush(QueuedScreenPush& request) {
  // Comes before any change to the stack or _state, so a template that fails to load leaves both
  // as they were.
  ScreenUI* screen = TakeCachedOrClone(request);
  if (inputOrderFixEnabled) UpdateSortOrderOverrides();
  if (ScreenUI* top = GetTopScreen()) top->OnFocusLost();
  _state = State::Push;
  _stack.insert(_stack.begin(), Handle<ScreenUI>(screen));
  Trace("push " + request.id.ToString());
  _activePushCallback = std::move(request.callback);
  // Subscribed before OnPush, since an InstantScreen reports the end from inside that call and the
  // event would otherwise be missed.
  pushFinished_ = screen->onPushFinished.Subscribe(this, &UIManager::OnScreenPushFinished);
  screen->OnPush(request.data ? &*request.data : nullptr);
  // By now the push may have finished and its callback or later requests may have changed the
  // stack, so focus goes to this screen only if it is still on top and nothing waits.
  if (_queue.empty() && _stack.size() > 0 && _stack.front() == screen) screen->OnFocus();
}

void UIManager::ExecutePop(QueuedScreenPop& request) {
  ScreenUI* top = GetTopScreen();
  if (!top || !(top->id() == request.id))
    throw std::logic_error("The top screen does not match the queued pop. TopScreen: " +
                           (top ? top->id()->ToString() : std::string()) + ", QueuedPop: " + request.id.ToString());
  top->OnFocusLost();
  _state = State::Pop;
  _stack.erase(_stack.begin());
  Trace("pop " + request.id.ToString());
  if (ScreenUI* uncovered = GetTopScreen(); uncovered && _queue.empty()) uncovered->OnFocus();
  // The callback and the subscription must be in place before OnPop, which may finish the pop at
  // once.
  _activePopCallback = std::move(request.callback);
  popFinished_ = top->onPopFinished.Subscribe(this, &UIManager::OnScreenPopFinished);
  top->OnPop();
}

void UIManager::OnScreenPushFinished(ScreenUI* screen) {
  pushFinished_.End();
  // Taken out and cleared before it is called: the callback may queue a push that starts
  // immediately and stores its own callback here.
  PushedDelegate callback = std::move(_activePushCallback);
  _activePushCallback = {};
  _state = State::Ready;
  if (callback) callback(screen);
  RunIfReady();
}

void UIManager::OnScreenPopFinished(ScreenUI* screen) {
  popFinished_.End();
  if (screen->keepCached) {
    screen->Object().SetActive(false);
    // Filed under the template name, the key by which TakeCachedOrClone looks for it.
    _cache.try_emplace(screen->TemplateName(), Handle<ScreenUI>(screen));
  } else {
    // Hidden now, so that nothing of it takes input until the end-of-frame destruction.
    screen->Object().SetActive(false);
    GetEngine().Destroy(&screen->Object());
  }
  PoppedDelegate callback = std::move(_activePopCallback);
  _activePopCallback = {};
  _state = State::Ready;
  if (callback) callback(*screen->id());
  RunIfReady();
}

// Managed screens are numbered from 0 in sibling order, and an overriding screen uses up no
// number: with A, B (override 100) and C the orders are 0, 100 and 1.
void UIManager::UpdateSortOrderOverrides() {
  GameObject* root = rootLayer.Get();
  if (!root) return;
  int counter = 0;
  for (GameObject* child : root->Children()) {
    const ScreenUI* screen = child->GetComponent<ScreenUI>();
    if (!screen || !screen_layers::HasOwnLayer(*child)) continue;
    if (screen->overrideManagedSorting) {
      screen_layers::SetDrawOrder(*child, screen->overrideSortValue);
    } else {
      screen_layers::SetDrawOrder(*child, counter++);
    }
  }
}

void UIManager::SetVisibility(bool visible) {
  if (GameObject* root = rootLayer.Get()) screen_layers::SetGroupVisible(*root, visible);
}

bool UIManager::IsVisible() const {
  const GameObject* root = rootLayer.Get();
  return !root || screen_layers::GroupVisible(*root);
}

void UIManager::DebugPrintStack(const std::string& optionalEventMsg) const {
  std::vector<std::string> lines;
  for (const ScreenUI* screen : Stack()) lines.push_back(screen->id()->ToString());
  LogInfo(Dump(optionalEventMsg, "[UIManager Screen Stack]", lines));
}

void UIManager::DebugPrintQueue(const std::string& optionalEventMsg) const {
  std::vector<std::string> lines;
  // Listed in the order in which the requests will run.
  for (const auto& request : _queue) lines.push_back(request->ToString());
  LogInfo(Dump(optionalEventMsg, "[UIManager Screen Queue]", lines));
}

void UIManager::DebugPrintCache(const std::string& optionalEventMsg) const {
  std::vector<std::string> lines;
  for (const auto& [name, screen] : _cache) lines.push_back(name);
  LogInfo(Dump(optionalEventMsg, "[UIManager Screen Cache]", lines));
}

}  // namespace rulo
