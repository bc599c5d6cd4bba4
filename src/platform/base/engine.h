// The engine core: scene objects with transforms and components, the frame loop, time, random
// numbers, layers and per-engine services. Conventions:
// - right-handed world, the board is z = 0, +Z is up off the board; cameras look along local -Z;
// - rotation angles are degrees, (x, y, z) means Ry(y) * Rx(x) * Rz(z), read back in [0, 360);
// - objects are owned by the engine; code keeps weak handles that read as absent once destroyed;
// - destruction requested during a frame takes effect at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/routine.h"

namespace rulo {

class Component;
class Engine;
class GameObject;

// A weak reference to an object or a component. It reads as absent once its target is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) {
    if (target) ptr_ = std::static_pointer_cast<T>(target->shared_from_this());
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : ptr_(other.Weak()) {}

  T* Get() const {
    // The engine keeps the only strong reference, so the pointer stays valid for the frame.
    return ptr_.lock().get();
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return !ptr_.expired(); }
  bool operator==(const Handle& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  void Reset() { ptr_.reset(); }
  std::weak_ptr<T> Weak() const { return ptr_; }

 private:
  std::weak_ptr<T> ptr_;
};

enum class Space { Self, World };

// The messages of both errors below keep control characters escaped (\n, \x00): what() is a C string, and a
// NUL from a file's text would cut the line short.

// Reported when the scene lacks an object that the game requires (exit status 3 at the frontend).
class SetupError : public std::runtime_error {
 public:
  explicit SetupError(const std::string& message);
};

// Reported for content that cannot be loaded (exit status 2 at the frontend).
class ContentError : public std::runtime_error {
 public:
  explicit ContentError(const std::string& message);
};

// Base of every behaviour attached to a scene object.
class Component : public std::enable_shared_from_this<Component> {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& Object() const { return *object_; }
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object shown in the hierarchy: the component takes part in the frame.
  bool IsActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeHidden = false) const;
  template <class T> T* GetComponentInParent() const;

  // Routines run on this component's object and end with it.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

  // An owner token for callbacks that must not outlive this component.
  std::weak_ptr<const void> Token() const { return weak_from_this(); }

  // Name under which the component type is registered for scene data (empty when not registered).
  virtual std::string_view TypeName() const { return {}; }

 protected:
  // Lifecycle callbacks, in the order the engine calls them.
  virtual void OnCreated() {}
  virtual void OnShown() {}
  virtual void OnFirstFrame() {}
  virtual void OnUpdate() {}
  virtual void OnAfterUpdate() {}
  virtual void OnHidden() {}
  virtual void OnDestroyed() {}

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool firstFrameDone_ = false;
  bool shownNotified_ = false;
  bool destroyRequested_ = false;
  std::uint64_t creationOrder_ = 0;
};

// A node of the scene: name, tag, layer, shown flag, transform, children and components.
class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  explicit GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& GetEngine() const { return *engine_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  // Shown flag of this object, and whether it and every parent are shown.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  // Survives a change of scene.
  bool Persistent() const;
  void SetPersistent(bool persistent) { persistent_ = persistent; }
  bool Destroying() const { return destroyRequested_; }
  // The engine's change stamp when this object or one above it last changed its pose, parent, shown
  // flag or layer: equal stamps mean the world pose and the chain's shown flags are as they were.
  std::uint64_t ChainStamp() const { return chainStamp_; }

  // Local pose relative to the parent.
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(Vec3 degrees);
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);

  // World pose.
  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Quat Rotation() const;
  void SetRotation(Quat world);
  Vec3 EulerAngles() const;
  void SetEulerAngles(Vec3 degrees);
  Vec3 LossyScale() const;

  Mat4 LocalMatrix() const;
  Mat4 LocalToWorld() const;
  Mat4 WorldToLocal() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const;
  Vec3 InverseTransformDirection(Vec3 world) const;
  // World directions of the local axes +X, +Y and +Z.
  Vec3 Right() const { return TransformDirection({1, 0, 0}); }
  Vec3 Up() const { return TransformDirection({0, 1, 0}); }
  Vec3 Forward() const { return TransformDirection({0, 0, 1}); }

  void Translate(Vec3 offset, Space space = Space::Self);
  void Rotate(Vec3 degrees, Space space = Space::Self);

  // Hierarchy. SetParent(nullptr) makes the object a root of its scene.
  GameObject* Parent() const { return parent_; }
  void SetParent(GameObject* parent, bool keepWorldPose = true);
  std::size_t ChildCount() const { return children_.size(); }
  GameObject* Child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  std::vector<GameObject*> Children() const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  // A descendant by path of names ("OffsetReferans/Marker"), shown or not.
  GameObject* FindChild(std::string_view path) const;
  GameObject* Root();

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    AddComponent(std::shared_ptr<Component>(std::move(component)));
    return raw;
  }
  void AddComponent(std::shared_ptr<Component> component);
  std::vector<Component*> Components() const;

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_)
      if (auto* t = As<T>(c.get())) found.push_back(t);
    return found;
  }
  // This object first, then its descendants depth first; hidden ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeHidden = false) const {
    if (!includeHidden && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeHidden)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeHidden = false) const {
    std::vector<T*> found;
    CollectInChildren(found, includeHidden);
    return found;
  }
  // This object first, then its parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

 private:
  friend class Engine;
  template <class T>
  void CollectInChildren(std::vector<T*>& found, bool includeHidden) const {
    if (!includeHidden && !ActiveInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = As<T>(c.get())) found.push_back(t);
    for (const auto& child : children_) child->CollectInChildren(found, includeHidden);
  }
  // A final class is known by its exact type, which costs far less than a cast's search of the
  // class tree (most lookups miss: a build asks every piece for what it does not have yet).
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_final_v<T>)
      return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  }
  void DetachFromParent();
  void UpdateShownState();
  void Changed();  // a pose, parent, shown flag or layer: bumps the engine's change stamp
  // The object and everything below it changed at `stamp`.
  void MarkChanged(std::uint64_t stamp) {
    chainStamp_ = stamp;
    if (!children_.empty()) MarkChildrenChanged(stamp);
  }
  void MarkChildrenChanged(std::uint64_t stamp);

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool persistent_ = false;
  bool building_ = false;
  bool destroyRequested_ = false;
  bool inRoots_ = false;  // in the engine's list of root objects
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  GameObject* parent_ = nullptr;
  std::uint64_t chainStamp_ = 0;
  std::vector<std::shared_ptr<GameObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
};

// Time as the game sees it. Headless runs advance by exactly 1/60 s a frame.
struct TimeState {
  float time = 0;               // scaled seconds since the start
  float deltaTime = 0;          // scaled seconds of this frame
  float unscaledTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  int frameCount = 0;           // frames begun; the first frame is 1
  int targetFrameRate = 60;
};

// Seeded random numbers, the same sequence on every platform for one seed.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint32_t Next();
  // Integer in [min, maxExclusive); min when the range is empty.
  int Range(int min, int maxExclusive);
  // Float in [min, max].
  float Range(float min, float max);
  // Float in [0, 1].
  float Value();

 private:
  std::uint64_t state_ = 0;
};

// The stages of a frame that engine services hook into (see Engine::Step).
enum class FramePhase { Input, Tweens, Render, AfterDestructions };

// Distances in from a screen's edges, in pixels: what a notch, a camera hole or rounded corners cover.
struct ScreenInsets {
  float top = 0, right = 0, bottom = 0, left = 0;
  bool operator==(const ScreenInsets&) const = default;
};

// Screen as the game sees it: the size frames are rendered at (the game frame the frontend chose for
// its window or canvas), the part of it clear of notches, and the display density.
struct ScreenState {
  int width = 540;
  int height = 960;
  float dpi = 160;
  bool fullScreen = false;
  ScreenInsets safeArea;  // in frame pixels; HUD keeps inside
  int layoutHeight = 0;   // the game's reference layout height: frames are rendered no taller (0: no limit)

  // From now on frames are rendered no taller than the layout; the frontends keep the screen's shape.
  void LimitToLayoutHeight(int h) { layoutHeight = h; }
};

// The engine: owns the scene objects and runs the frame loop.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that game code runs in (the last one constructed and not yet destroyed).
  static Engine& Current();
  static bool HasCurrent();

  // Runs one frame of the given length in seconds:
  // 1. time, 2. input, 3. first-frame callbacks, 4. updates, 5. routines, 6. tweens,
  // 7. after-updates, 8. rendering, 9. end-of-frame routines, 10. destructions (then the
  // AfterDestructions hooks, where a scene change takes effect).
  void Step(float frameSeconds);

  // Objects. New objects are roots of the scene unless given a parent; created and shown
  // callbacks of components added later run as they are added.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Building a tree without callbacks: make a detached root, fill it, then Attach it, which
  // runs created on every component (parents first) and then shown, before it returns.
  std::shared_ptr<GameObject> CreateDetached(std::string name);
  GameObject* Attach(std::shared_ptr<GameObject> root, GameObject* parent, bool keepLocalPose = true);

  // Deferred to the end of the frame: hidden and destroyed callbacks, children first.
  void Destroy(GameObject* object);
  void Destroy(Component* component);

  // The first shown object with this name, or with this path of names ("Level/RuloCont").
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindComponent(bool includeHidden = false) const {
    for (const auto& root : roots_)
      if (root)
        if (T* t = root->GetComponentInChildren<T>(includeHidden)) return t;
    return nullptr;
  }
  std::vector<GameObject*> Roots() const;
  // Destroys every root object that is not persistent, at once (used by scene changes).
  void DestroyNonPersistentNow();

  // Layers: 32 collision layers, named in content. Unknown names give -1.
  int LayerFromName(std::string_view name) const;
  const std::string& LayerName(int layer) const;
  void SetLayerName(int layer, std::string name);
  // A mask with the bits of the named layers.
  std::uint32_t LayerMask(std::initializer_list<std::string_view> names) const;
  // Every layer but "Ignore Raycast".
  std::uint32_t DefaultRaycastMask() const;

  TimeState& Time() { return time_; }
  const TimeState& Time() const { return time_; }
  Random& Rand() { return random_; }
  ScreenState& Screen() { return screen_; }
  // Platform identifier: "Linux", "Windows", "macOS", "Android", "iOS" or "Web".
  std::string Platform() const;

  // Bumped whenever a local pose, a parent, a shown flag, a layer or a component's enabled flag
  // changes anywhere: a service that caches world state knows nothing moved while it is the same.
  std::uint64_t ChangeStamp() const { return changeStamp_; }

  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Per-engine services (tweens, physics, input, audio, ...): created on first use with this engine.
  template <class T>
  T& Service() {
    const std::type_index key(typeid(T));
    auto it = services_.find(key);
    if (it == services_.end()) {
      auto service = std::make_shared<T>(*this);
      T* raw = service.get();
      services_.emplace(key, std::shared_ptr<void>(std::move(service)));
      serviceOrder_.push_back(key);
      return *raw;
    }
    return *static_cast<T*>(it->second.get());
  }
  template <class T>
  T* FindService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  void SetService(std::shared_ptr<T> service) {
    const std::type_index key(typeid(T));
    if (!services_.count(key)) serviceOrder_.push_back(key);
    services_[key] = std::move(service);
  }

  // Hooks of services into the frame, run in ascending order within their phase.
  int AddFrameHook(FramePhase phase, int order, std::function<void()> hook);
  void RemoveFrameHook(int id);

  // Routines (normally started through Component::StartRoutine).
  RoutineHandle StartRoutine(GameObject& owner, Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines(const GameObject& owner);
  std::size_t RunningRoutineCount() const;

 private:
  friend class GameObject;
  friend class Component;
  struct FrameHook {
    int id;
    FramePhase phase;
    int order;
    std::function<void()> fn;
  };

  void RegisterCreated(Component& component);
  void RunCreatedAndShown(GameObject& root);
  void NotifyShownChanged(GameObject& object);
  void RunFirstFrames();
  void RunUpdates(bool afterUpdate);
  void RunHooks(FramePhase phase);
  void ResumeRoutines(bool endOfFrame);
  void Resume(const std::shared_ptr<RoutineState>& state);
  void ProcessDestructions();
  void DestroyTreeNow(GameObject& object);
  void CompactComponents();
  void AddRoot(std::shared_ptr<GameObject> root);
  void RemoveRoot(const GameObject& root);
  void CompactRoots();

  // While a scene switch destroys its roots one after another, a destroyed root leaves an empty
  // slot (null) instead of shifting every later root; the slots go when the switch ends.
  std::vector<std::shared_ptr<GameObject>> roots_;
  bool keepRootSlots_ = false;
  std::size_t rootSlotHint_ = 0;  // where the root being destroyed by the switch stands
  std::vector<std::weak_ptr<Component>> components_;  // in creation order
  std::vector<std::weak_ptr<GameObject>> pendingObjectDestroys_;
  std::vector<std::weak_ptr<Component>> pendingComponentDestroys_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::vector<FrameHook> hooks_;
  int nextHookId_ = 1;
  std::uint64_t nextCreationOrder_ = 1;
  TimeState time_;
  // Running totals in double: a float sum of 1/60 s steps stops advancing after some 146 hours.
  double time64_ = 0;
  double unscaledTime64_ = 0;
  Random random_;
  ScreenState screen_;
  std::string layerNames_[32];
  bool quitRequested_ = false;
  bool inEndOfFrame_ = false;
  std::uint64_t changeStamp_ = 1;
  mutable std::uint32_t defaultRaycastMask_ = 0;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::type_index> serviceOrder_;
};

inline void GameObject::Changed() { MarkChanged(++engine_->changeStamp_); }
inline void GameObject::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  Changed();
}
inline void GameObject::SetLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  Changed();
}
inline void GameObject::SetLocalScale(Vec3 s) {
  localScale_ = s;
  Changed();
}

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeHidden) const {
  return object_->GetComponentInChildren<T>(includeHidden);
}
template <class T>
T* Component::GetComponentInParent() const {
  return object_->GetComponentInParent<T>();
}

}  // namespace rulo
