/*
 * Runs the game as a tree of objects whose components get callbacks for being created, shown,
 * updated, hidden and destroyed. Step drives a frame in a fixed order: input hooks, first frames,
 * updates, routines, tweens, late updates, render hooks, end-of-frame routines, then queued
 * destructions. The tree owns its objects and components through shared_ptr, while the engine's
 * component list holds weak pointers that Step prunes at its end. Trees built detached stay silent
 * until Attach sends their callbacks. Callbacks may change the tree, hooks or routines while those
 * are being walked, so the loops work on snapshots, moved-out lists or indices.
 */
#include "platform/base/engine.h"

#include <algorithm>

#include "platform/base/log.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
// TARGET_OS_IPHONE is defined as 0 or 1 on Apple systems, so Platform tests its value, not whether
// it is defined.
#define RULO_TARGET_IPHONE TARGET_OS_IPHONE
#endif

namespace rulo {

SetupError::SetupError(const std::string& message) : std::runtime_error(EscapeControls(message)) {}
ContentError::ContentError(const std::string& message) : std::runtime_error(EscapeControls(message)) {}

// ---------------------------------------------------------------------------------------------
// Routines

struct RoutineState {
  // Owns the coroutine frame from StartRoutine on; FinishRoutine destroys it and leaves this null.
  Routine::Handle handle;
  std::weak_ptr<GameObject> owner;
  // Compared by address in StopAllRoutines and not dereferenced; the weak pointer above is what
  // tells whether the owner still lives.
  const GameObject* ownerKey = nullptr;
  // Frame of the last suspension. Most waits need a later frame than this, so a routine cannot
  // resume twice in one frame through them.
  int suspendedFrame = 0;
  bool suspendedAtEndOfFrame = false;
  // A moment on the scaled or the unscaled clock, depending on the wait kind that set it.
  double resumeAt = 0;
  // True while the coroutine's own code is on the call stack. Its frame must not be destroyed
  // then, so a stop just sets the flag below and Resume cleans up afterwards.
  bool running = false;
  bool stopped = false;
  bool finished = false;
};

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    // The frame held so far is destroyed first, and the source is emptied below, so a frame has
    // one owner and is not destroyed twice.
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool RoutineHandle::IsRunning() const {
  // The engine drops finished states from its list, so a handle kept for long finds nothing here
  // and reports false.
  auto state = state_.lock();
  return state && !state->finished && !state->stopped;
}

namespace {
// Live engines, oldest first; the newest is the current one, whatever order they end in.
std::vector<Engine*>& LiveEngines() {
  // Built on first use, so an engine constructed during static initialisation finds the list
  // ready.
  static std::vector<Engine*> engines;
  return engines;
}

void FinishRoutine(RoutineState& state) {
  state.finished = true;
  if (state.handle) {
    // The stored handle is cleared before the destroy: destructors of the coroutine's locals may
    // run code that comes back to this state, which must then find it finished and without a
    // frame.
    auto handle = state.handle;
    state.handle = nullptr;
    handle.destroy();
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Component

Engine& Component::GetEngine() const { return object_->GetEngine(); }

// Before creation there is no callback to send; the first OnShown then comes from AddComponent or
// RunCreatedAndShown, which read the flag set here.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) ++object_->GetEngine().changeStamp_;
  if (object_ && created_) object_->GetEngine().NotifyShownChanged(*object_);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && object_ && object_->ActiveInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  return object_->GetEngine().StartRoutine(*object_, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& routine) { object_->GetEngine().StopRoutine(routine); }

void Component::StopAllRoutines() { object_->GetEngine().StopAllRoutines(*object_); }

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), chainStamp_(++engine.changeStamp_) {}

void GameObject::MarkChildrenChanged(std::uint64_t stamp) {
  for (const auto& child : children_) child->MarkChanged(stamp);
}

GameObject::~GameObject() = default;

// Layers are bit positions in a 32-bit mask, hence the clamp: 40 becomes 31 and -1 becomes 0.
void GameObject::SetLayer(int layer) {
  layer_ = std::clamp(layer, 0, 31);
  Changed();
}

// Worked out by walking up on each call, so hiding a parent hides the whole subtree without
// touching the children's own flags.
bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Changed();
  // A tree still being built gets no callbacks; RunCreatedAndShown reads the final active state
  // once it is attached.
  if (!building_) engine_->NotifyShownChanged(*this);
}

bool GameObject::Persistent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o->persistent_) return true;
  return false;
}

Vec3 GameObject::LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
void GameObject::SetLocalEulerAngles(Vec3 degrees) {
  localRotation_ = QuatFromEuler(degrees);
  Changed();
}

// Translation * rotation * scale: scaling the rotation's columns is the same as multiplying by the
// scale on the right, so a point is scaled first, then turned, then moved.
Mat4 GameObject::LocalMatrix() const {
  Mat4 m = glm::mat4_cast(localRotation_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = Vec4(localPosition_, 1);
  return m;
}

// Each ancestor multiplies from the left. With no rotation, a child at x = 1 under a parent at x =
// 10 with scale 2 lands at 10 + 2 * 1 = 12.
Mat4 GameObject::LocalToWorld() const {
  Mat4 m = LocalMatrix();
  for (const GameObject* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

// Needs non-zero scales on the object and its ancestors, since a matrix with a flattened axis has
// no inverse.
Mat4 GameObject::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vec3 GameObject::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void GameObject::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  Changed();
}

Quat GameObject::Rotation() const {
  Quat q = localRotation_;
  for (const GameObject* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

void GameObject::SetRotation(Quat world) {
  // World = parent * local, so local = inverse(parent) * world. Normalising keeps rounding errors
  // from building up over repeated turns.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * world : world);
  Changed();
}

Vec3 GameObject::EulerAngles() const { return EulerFromQuat(Rotation()); }
void GameObject::SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }

// The per-axis product of the scales up the chain. It leaves out rotations, so the skew of a
// turned child under an unevenly scaled parent is not in it.
Vec3 GameObject::LossyScale() const {
  Vec3 s = localScale_;
  for (const GameObject* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

Vec3 GameObject::TransformPoint(Vec3 local) const { return Vec3(LocalToWorld() * Vec4(local, 1)); }
Vec3 GameObject::InverseTransformPoint(Vec3 world) const { return Vec3(WorldToLocal() * Vec4(world, 1)); }
// Only the rotation is applied, so a direction keeps its length whatever the scales.
Vec3 GameObject::TransformDirection(Vec3 local) const { return Rotation() * local; }
Vec3 GameObject::InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }

void GameObject::Translate(Vec3 offset, Space space) {
  SetPosition(Position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void GameObject::Rotate(Vec3 degrees, Space space) {
  const Quat delta = QuatFromEuler(degrees);
  if (space == Space::Self) {
    // The delta on the right turns about the object's own axes; on the left, as below, about the
    // world's axes.
    localRotation_ = glm::normalize(localRotation_ * delta);
    Changed();
  } else {
    SetRotation(delta * Rotation());
  }
}

std::vector<GameObject*> GameObject::Children() const {
  std::vector<GameObject*> list;
  list.reserve(children_.size());
  for (const auto& c : children_) list.push_back(c.get());
  return list;
}

// Also gives 0 for a detached root, which is in no list, so a caller that acts on the index must
// check what stands there.
int GameObject::SiblingIndex() const {
  const auto& siblings = parent_ ? parent_->children_ : engine_->roots_;
  int index = 0;
  for (const auto& s : siblings) {
    if (s.get() == this) return index;
    if (s) ++index;  // the empty slots of a scene switch under way do not count
  }
  return 0;
}

void GameObject::SetSiblingIndex(int index) {
  // SiblingIndex skips empty slots but the code below indexes the raw list. With [empty, A, B], B
  // has index 1 but stands in slot 2, so the gaps are closed first.
  if (!parent_ && engine_->keepRootSlots_) engine_->CompactRoots();
  auto& siblings = parent_ ? parent_->children_ : engine_->roots_;
  const int current = SiblingIndex();
  // A detached root is in no list: moving "index 0" would move some other object.
  if (current >= static_cast<int>(siblings.size()) || siblings[static_cast<std::size_t>(current)].get() != this) return;
  auto self = siblings[static_cast<std::size_t>(current)];
  siblings.erase(siblings.begin() + current);
  // The range is that of the list without the object. In [A, B, C], moving A to 2 leaves [B, C]
  // and inserts at the end: [B, C, A]; an index of 9 gives the same.
  const int clamped = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + clamped, std::move(self));
}

// An empty path gives the object itself. Hidden children count too. Among children of the same
// name the first is followed, and there is no way back to try the next if the rest of the path
// fails under it.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const auto& c : node->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    node = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(node);
}

GameObject* GameObject::Root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void GameObject::AddComponent(std::shared_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  // In a detached tree the component is just stored; RunCreatedAndShown registers it and sends its
  // callbacks on Attach.
  if (building_) return;
  engine_->RegisterCreated(c);
  c.OnCreated();
  // OnCreated may have disabled or destroyed the component, or caused OnShown already through
  // SetEnabled or SetActive; shownNotified_ keeps OnShown from coming twice.
  if (!c.destroyRequested_ && c.IsActiveAndEnabled() && !c.shownNotified_) {
    c.shownNotified_ = true;
    c.OnShown();
  }
}

std::vector<Component*> GameObject::Components() const {
  std::vector<Component*> list;
  for (const auto& c : components_) list.push_back(c.get());
  return list;
}

// The list may hold the last shared_ptr to this object, and the code after the erase still uses
// it. SetParent and DestroyTreeNow therefore hold their own reference across the call.
void GameObject::DetachFromParent() {
  if (parent_) {
    // From the back: trees are destroyed last child first, so this is one step, not a search.
    auto& siblings = parent_->children_;
    // The base of a reverse iterator lies one past its element, so next(it).base() is the forward
    // iterator to the element found.
    const auto it = std::find_if(siblings.rbegin(), siblings.rend(), [this](const auto& s) { return s.get() == this; });
    if (it != siblings.rend()) siblings.erase(std::next(it).base());
  } else if (inRoots_) {
    engine_->RemoveRoot(*this);
  }
  parent_ = nullptr;
  Changed();
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // never under one's own descendant
  // The world pose is read before the detach, while the old parent still counts.
  const Vec3 worldPosition = Position();
  const Quat worldRotation = Rotation();
  const Vec3 worldScale = LossyScale();
  // Keeps the object alive between leaving the old list and joining the new one.
  std::shared_ptr<GameObject> self = shared_from_this();
  DetachFromParent();
  parent_ = parent;
  if (parent)
    parent->children_.push_back(self);
  else
    engine_->AddRoot(self);
  if (keepWorldPose) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    const Vec3 parentScale = parent ? parent->LossyScale() : Vec3(1);
    // Divides out the parent's scale: a world scale of 6 under a parent of 2 gives a local 3. An
    // axis where the parent's scale is 0 keeps the world value, which avoids a division by zero.
    localScale_ = {parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                   parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                   parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z};
  }
  Changed();
  // The new ancestors may be hidden where the old ones were not, or the reverse.
  if (!building_) engine_->NotifyShownChanged(*this);
}

// ---------------------------------------------------------------------------------------------
// Random (PCG32)

void Random::Seed(std::uint64_t seed) {
  // Starts from a fixed state, so the sequence depends on the seed alone. The draws before and
  // after the addition mix the seed in, and their results are dropped.
  state_ = 0;
  Next();
  state_ += seed;
  Next();
}

// The result is made from the state before the step: its high bits are folded down to 32, then
// rotated by the amount in the top 5 bits.
std::uint32_t Random::Next() {
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  // The & 31 matters for rot = 0: a shift by 32 would be undefined, while a shift by 0 gives the
  // value unchanged.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int min, int maxExclusive) {
  // An empty or reversed range gives min and draws no number, so the sequence does not advance.
  if (maxExclusive <= min) return min;
  // Computed in 64 bits, as the span from the lowest to the highest int does not fit in an int.
  // Range(2, 5) has span 3: a draw of 7 gives 7 % 3 = 1, so 3.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(Next() % span));
}

// Keeps 24 bits, which a float holds exactly, and divides by the largest such value, so both 0 and
// 1 can come out. The float Range can thus reach max, unlike the int one.
float Random::Value() { return static_cast<float>(Next() >> 8) * (1.0f / 16777215.0f); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine() {
  LiveEngines().push_back(this);
  layerNames_[0] = "Default";
  layerNames_[1] = "TransparentFX";
  layerNames_[2] = "Ignore Raycast";
  layerNames_[4] = "Water";
  layerNames_[5] = "UI";
}

Engine::~Engine() {
  // Everything gets its hidden and destroyed callbacks, so that listeners unsubscribe.
  while (!roots_.empty()) {
    // Holds the root while its tree ends. DestroyTreeNow takes it out of roots_, which moves the
    // loop on; roots that callbacks add meanwhile are taken too.
    std::shared_ptr<GameObject> root = roots_.back();
    DestroyTreeNow(*root);
  }
  for (auto& r : routines_) FinishRoutine(*r);
  routines_.clear();
  hooks_.clear();
  // Services go in the reverse of serviceOrder_, so one that is ending can still use those listed
  // before it.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
  auto& live = LiveEngines();
  // Left until last, so that code run by the steps above can still reach an engine through
  // Current.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Engine& Engine::Current() {
  if (LiveEngines().empty()) throw std::logic_error("no engine is running");
  return *LiveEngines().back();
}

bool Engine::HasCurrent() { return !LiveEngines().empty(); }

// The order of the tests matters: Android must be caught before the Linux fallback, and iOS before
// macOS since both define __APPLE__.
std::string Engine::Platform() const {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__EMSCRIPTEN__)
  return "Web";
#elif defined(__APPLE__) && RULO_TARGET_IPHONE
  return "iOS";
#elif defined(__APPLE__)
  return "macOS";
#elif defined(_WIN32)
  return "Windows";
#else
  return "Linux";
#endif
}

// The tree owns the object; the pointer returned is for use only and dies with it.
GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    // A child added to a tree still being built stays silent like its parent until the tree is
    // attached.
    raw->building_ = parent->building_;
    parent->children_.push_back(std::move(object));
    raw->MarkChanged(++changeStamp_);
  } else {
    AddRoot(std::move(object));
  }
  return raw;
}

// The caller owns the object until Attach. The building_ flag holds back component callbacks
// meanwhile.
std::shared_ptr<GameObject> Engine::CreateDetached(std::string name) {
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  object->building_ = true;
  return object;
}

GameObject* Engine::Attach(std::shared_ptr<GameObject> root, GameObject* parent, bool keepLocalPose) {
  GameObject* raw = root.get();
  // Without a parent, the local pose is the world pose. For a root built at x = 5 and a plain
  // parent at x = 2, keepLocalPose leaves local 5, so world 7; otherwise local becomes 3 and the
  // root stays at world 5. The scale is not adjusted either way.
  const Vec3 worldPosition = raw->localPosition_;
  const Quat worldRotation = raw->localRotation_;
  raw->parent_ = parent;
  if (parent)
    parent->children_.push_back(std::move(root));
  else
    AddRoot(std::move(root));
  raw->MarkChanged(++changeStamp_);
  if (!keepLocalPose) {
    raw->SetPosition(worldPosition);
    raw->SetRotation(worldRotation);
  }
  RunCreatedAndShown(*raw);
  return raw;
}

void Engine::AddRoot(std::shared_ptr<GameObject> root) {
  root->inRoots_ = true;
  roots_.push_back(std::move(root));
}

// During a scene switch the hinted slot is tried first and checked, since the list may have
// changed; otherwise the search runs from the back. While slots are kept, the entry is emptied
// instead of erased so that later indices hold.
void Engine::RemoveRoot(const GameObject& root) {
  const auto same = [&](const auto& r) { return r.get() == &root; };
  auto it = roots_.end();
  if (keepRootSlots_ && rootSlotHint_ < roots_.size() && same(roots_[rootSlotHint_]))
    it = roots_.begin() + static_cast<std::ptrdiff_t>(rootSlotHint_);
  else if (const auto back = std::find_if(roots_.rbegin(), roots_.rend(), same); back != roots_.rend())
    it = std::next(back).base();
  if (it == roots_.end()) return;
  (*it)->inRoots_ = false;
  if (keepRootSlots_)
    it->reset();
  else
    roots_.erase(it);
}

void Engine::RegisterCreated(Component& component) {
  // Set before OnCreated runs, so that a change of visibility made inside that callback is
  // notified.
  component.created_ = true;
  component.creationOrder_ = nextCreationOrder_++;
  // Components are updated in the order of this list, that is, in creation order. The weak pointer
  // leaves ownership with the object.
  components_.push_back(component.weak_from_this());
}

void Engine::RunCreatedAndShown(GameObject& root) {
  // Created on the whole tree first (parents before children, components in order), then shown.
  std::vector<std::weak_ptr<GameObject>> order;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    // Cleared on the whole tree before the first callback, so components that callbacks add
    // anywhere in it are created at once by AddComponent.
    o.building_ = false;
    order.push_back(o.weak_from_this());
    for (const auto& c : o.children_) collect(*c);
  };
  collect(root);
  for (const auto& weak : order) {
    auto object = weak.lock();
    if (!object) continue;
    // The size is read anew each time because callbacks may add components, and the shared copy
    // below keeps the current one alive if the list changes. Those added on the way are already
    // created and are skipped.
    for (std::size_t i = 0; i < object->components_.size(); ++i) {
      std::shared_ptr<Component> c = object->components_[i];
      if (c->created_) continue;
      RegisterCreated(*c);
      c->OnCreated();
    }
  }
  for (const auto& weak : order) {
    auto object = weak.lock();
    if (!object) continue;
    for (std::size_t i = 0; i < object->components_.size(); ++i) {
      std::shared_ptr<Component> c = object->components_[i];
      // Checked again for each component, as any earlier callback may have hidden, destroyed or
      // already shown it.
      if (c->created_ && !c->destroyRequested_ && !c->shownNotified_ && c->IsActiveAndEnabled()) {
        c->shownNotified_ = true;
        c->OnShown();
      }
    }
  }
}

void Engine::NotifyShownChanged(GameObject& object) {
  std::shared_ptr<GameObject> keep = object.shared_from_this();
  const bool active = object.ActiveInHierarchy();
  // Hiding an object ends its routines for good; showing it again does not resume them. Disabling
  // a single component leaves them running, as the object itself stays active.
  if (!active) StopAllRoutines(object);
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    std::shared_ptr<Component> c = object.components_[i];
    if (!c->created_) continue;
    const bool shown = c->IsActiveAndEnabled() && !c->destroyRequested_;
    // Compares with the last state sent, so a change that makes no difference here, such as hiding
    // a child of a hidden parent, sends nothing.
    if (shown == c->shownNotified_) continue;
    c->shownNotified_ = shown;
    if (shown)
      c->OnShown();
    else
      c->OnHidden();
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) {
    std::shared_ptr<GameObject> child = object.children_[i];
    NotifyShownChanged(*child);
  }
}

// Only queues the object: it stays in the tree until ProcessDestructions, at the end of Step. The
// flag makes a second call do nothing and keeps routines from starting or resuming on it.
void Engine::Destroy(GameObject* object) {
  if (!object || object->destroyRequested_) return;
  object->destroyRequested_ = true;
  pendingObjectDestroys_.push_back(object->weak_from_this());
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroyRequested_) return;
  component->destroyRequested_ = true;
  pendingComponentDestroys_.push_back(component->weak_from_this());
}

void Engine::DestroyTreeNow(GameObject& object) {
  std::shared_ptr<GameObject> keep = object.shared_from_this();
  object.destroyRequested_ = true;
  // Children go first, from the last one. Each detaches itself at the end of its own call, which
  // shrinks this list until it is empty.
  while (!object.children_.empty()) {
    std::shared_ptr<GameObject> child = object.children_.back();
    DestroyTreeNow(*child);
  }
  StopAllRoutines(object);
  // Two passes: all shown components of the object are told they are hidden before the first one
  // is told it is destroyed.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    std::shared_ptr<Component> c = object.components_[i];
    if (c->shownNotified_) {
      c->shownNotified_ = false;
      c->OnHidden();
    }
  }
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    std::shared_ptr<Component> c = object.components_[i];
    if (c->created_) c->OnDestroyed();
  }
  StopAllRoutines(object);  // routines that the callbacks started
  // Comes last, so callbacks still see the object in its place in the tree.
  object.DetachFromParent();
}

void Engine::ProcessDestructions() {
  // Callbacks may queue further destructions, so this repeats until both lists stay empty. Each
  // list is moved out first, so that new entries do not disturb the loop over it.
  while (!pendingObjectDestroys_.empty() || !pendingComponentDestroys_.empty()) {
    auto components = std::move(pendingComponentDestroys_);
    pendingComponentDestroys_.clear();
    for (const auto& weak : components) {
      auto c = weak.lock();
      if (!c || !c->object_) continue;
      if (c->shownNotified_) {
        c->shownNotified_ = false;
        c->OnHidden();
      }
      if (c->created_) c->OnDestroyed();
      // Components are taken out before the objects are handled, so one whose object is also
      // queued does not get its callbacks again from DestroyTreeNow.
      auto& list = c->object_->components_;
      list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    auto objects = std::move(pendingObjectDestroys_);
    pendingObjectDestroys_.clear();
    for (const auto& weak : objects) {
      auto o = weak.lock();
      if (!o) continue;
      // Only trees still attached to the scene; a destroyed parent already took its children.
      GameObject* top = o.get();
      while (top->parent_) top = top->parent_;
      if (top->inRoots_) DestroyTreeNow(*o);
    }
  }
}

void Engine::DestroyNonPersistentNow() {
  std::vector<std::pair<std::size_t, std::shared_ptr<GameObject>>> doomed;
  for (std::size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i] && !roots_[i]->persistent_) doomed.emplace_back(i, roots_[i]);
  // Slots stay put until the end, so each root leaves in one step and every later one keeps its index.
  const bool outermost = !keepRootSlots_;
  // A callback may call this function again. The inner call then leaves the empty slots in place,
  // and the outermost one closes them.
  keepRootSlots_ = true;
  // Works on the list taken above: roots that callbacks add during the loop are not in it and
  // stay.
  for (const auto& [slot, root] : doomed) {
    rootSlotHint_ = slot;
    DestroyTreeNow(*root);
  }
  if (!outermost) return;
  keepRootSlots_ = false;
  CompactRoots();
}

void Engine::CompactRoots() { roots_.erase(std::remove(roots_.begin(), roots_.end(), nullptr), roots_.end()); }

std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> list;
  for (const auto& r : roots_)
    if (r) list.push_back(r.get());
  return list;
}

namespace {
// Depth first, parent before children. As the search starts at a root and stops at a hidden
// object, checking each object's own flag is enough.
GameObject* FindShownByName(GameObject& o, std::string_view name) {
  if (!o.ActiveSelf()) return nullptr;
  if (o.Name() == name) return &o;
  for (GameObject* c : o.Children())
    if (GameObject* found = FindShownByName(*c, name)) return found;
  return nullptr;
}

void CollectByTag(GameObject& o, std::string_view tag, std::vector<GameObject*>& found) {
  if (!o.ActiveSelf()) return;
  if (o.CompareTag(tag)) found.push_back(&o);
  for (GameObject* c : o.Children()) CollectByTag(*c, tag, found);
}
}  // namespace

GameObject* Engine::Find(std::string_view nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& r : roots_)
      if (r)
        if (GameObject* found = FindShownByName(*r, nameOrPath)) return found;
    return nullptr;
  }
  // "Menu/Panel/Ok" looks for a root "Menu" and then "Panel/Ok" below it. Several roots of the
  // same name are tried in turn.
  const std::string_view first = nameOrPath.substr(0, slash);
  for (const auto& r : roots_) {
    if (!r || r->name_ != first || !r->activeSelf_) continue;
    GameObject* found = r->FindChild(nameOrPath.substr(slash + 1));
    // FindChild also finds hidden objects, so the whole chain is checked here.
    if (found && found->ActiveInHierarchy()) return found;
  }
  return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  auto all = FindAllWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  for (const auto& r : roots_)
    if (r) CollectByTag(*r, tag, found);
  return found;
}

// With duplicate names the lowest layer wins. Unnamed layers are skipped, so an empty name gives
// -1.
int Engine::LayerFromName(std::string_view name) const {
  for (int i = 0; i < 32; ++i)
    if (!layerNames_[i].empty() && layerNames_[i] == name) return i;
  return -1;
}

const std::string& Engine::LayerName(int layer) const {
  // The function returns a reference, so the empty result for a layer out of range must outlive
  // the call.
  static const std::string none;
  return layer >= 0 && layer < 32 ? layerNames_[layer] : none;
}

void Engine::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) layerNames_[layer] = std::move(name);
  // The cached mask depends on which layer has the name it looks for, so any renaming drops it.
  defaultRaycastMask_ = 0;
}

// Unknown names add nothing. With the names set in the constructor, {"Default", "UI"} gives bits 0
// and 5: 1 + 32 = 33.
std::uint32_t Engine::LayerMask(std::initializer_list<std::string_view> names) const {
  std::uint32_t mask = 0;
  for (auto name : names) {
    const int layer = LayerFromName(name);
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

std::uint32_t Engine::DefaultRaycastMask() const {
  // Every cast asks; the names change rarely (0: not worked out since they last did).
  if (defaultRaycastMask_ == 0) {
    const int ignore = LayerFromName("Ignore Raycast");
    // With "Ignore Raycast" on layer 2 this is ~4, or 0xFFFFFFFB. Neither case can give 0, which
    // is why 0 can mark the cache as empty.
    defaultRaycastMask_ = ignore >= 0 ? ~(1u << ignore) : ~0u;
  }
  return defaultRaycastMask_;
}

int Engine::AddFrameHook(FramePhase phase, int order, std::function<void()> hook) {
  const int id = nextHookId_++;
  hooks_.push_back({id, phase, order, std::move(hook)});
  // The stable sort keeps hooks of equal phase and order in the order they were added.
  std::stable_sort(hooks_.begin(), hooks_.end(), [](const FrameHook& a, const FrameHook& b) {
    return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
  });
  return id;
}

void Engine::RemoveFrameHook(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const FrameHook& h) { return h.id == id; }),
               hooks_.end());
}

void Engine::RunHooks(FramePhase phase) {
  // A copy, so hooks may add or remove hooks. One added now waits for the next run of its phase;
  // one removed now still runs in this pass.
  const auto snapshot = hooks_;
  for (const auto& hook : snapshot)
    if (hook.phase == phase) hook.fn();
}

RoutineHandle Engine::StartRoutine(GameObject& owner, Routine routine) {
  // The frame belongs to this function from here on, so the refusal below must destroy it.
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  if (!owner.ActiveInHierarchy() || owner.destroyRequested_) {
    handle.destroy();
    LogWarning("routine not started: object \"" + owner.Name() + "\" is hidden or destroyed");
    return {};
  }
  auto state = std::make_shared<RoutineState>();
  state->handle = handle;
  state->owner = owner.weak_from_this();
  state->ownerKey = &owner;
  // Listed before its first run, so that StopAllRoutines called from inside the routine finds it.
  routines_.push_back(state);
  // Runs the routine at once up to its first wait. It may finish here, and an exception it throws
  // reaches the caller of StartRoutine.
  Resume(state);
  return RoutineHandle(state);
}

void Engine::Resume(const std::shared_ptr<RoutineState>& state) {
  state->running = true;
  state->handle.resume();
  state->running = false;
  // Copied out first, as FinishRoutine destroys the promise that holds it.
  std::exception_ptr error = state->handle.promise().error;
  // A stop asked for while the routine ran takes effect here, now that its code is off the stack.
  if (state->stopped || state->handle.done() || error) {
    FinishRoutine(*state);
    if (error) std::rethrow_exception(error);
    return;
  }
  const WaitRequest& wait = state->handle.promise().wait;
  state->suspendedFrame = time_.frameCount;
  state->suspendedAtEndOfFrame = inEndOfFrame_;
  // With the clock at 10, a wait of 0.5 is due at 10.5. The scaled clock stands still while
  // timeScale is 0, so this wait does too; the realtime one goes on.
  if (wait.kind == WaitKind::Seconds) state->resumeAt = time64_ + wait.seconds;
  if (wait.kind == WaitKind::SecondsRealtime) state->resumeAt = unscaledTime64_ + wait.seconds;
}

void Engine::StopRoutine(const RoutineHandle& routine) {
  auto state = routine.state_.lock();
  if (!state || state->finished) return;
  state->stopped = true;
  if (!state->running) FinishRoutine(*state);
}

void Engine::StopAllRoutines(const GameObject& owner) {
  for (const auto& state : routines_) {
    if (state->ownerKey != &owner || state->finished) continue;
    state->stopped = true;
    if (!state->running) FinishRoutine(*state);
  }
}

std::size_t Engine::RunningRoutineCount() const {
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                [](const auto& s) { return !s->finished && !s->stopped; }));
}

void Engine::ResumeRoutines(bool endOfFrame) {
  inEndOfFrame_ = endOfFrame;
  // Resumed routines may start others, which would grow routines_ under the loop. Finished entries
  // are likewise erased only after it.
  const auto snapshot = routines_;
  for (const auto& state : snapshot) {
    if (state->finished || state->running) continue;
    auto owner = state->owner.lock();
    if (!owner || owner->destroyRequested_ || !owner->ActiveInHierarchy()) {
      FinishRoutine(*state);
      continue;
    }
    const WaitRequest& wait = state->handle.promise().wait;
    // A wait for the next frame begun in frame 7 is not ready in frame 7 but in 8. For the same
    // reason a wait of 0 seconds still lasts until the next frame.
    const bool laterFrame = state->suspendedFrame < time_.frameCount;
    bool ready = false;
    switch (wait.kind) {
      case WaitKind::None: ready = !endOfFrame; break;
      case WaitKind::NextFrame: ready = !endOfFrame && laterFrame; break;
      case WaitKind::Seconds: ready = !endOfFrame && laterFrame && time64_ >= state->resumeAt; break;
      case WaitKind::SecondsRealtime:
        ready = !endOfFrame && laterFrame && unscaledTime64_ >= state->resumeAt;
        break;
      // The predicate is called once per frame, and not in the frame where the wait began. An
      // empty one never becomes ready.
      case WaitKind::Until: ready = !endOfFrame && laterFrame && wait.predicate && wait.predicate(); break;
      // A wait begun during updates ends at the close of the same frame; one begun in the
      // end-of-frame pass must wait for the next frame's, or it would be ready again at once.
      case WaitKind::EndOfFrame: ready = endOfFrame && (laterFrame || !state->suspendedAtEndOfFrame); break;
    }
    if (ready) Resume(state);
  }
  inEndOfFrame_ = false;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& s) { return s->finished; }),
                  routines_.end());
}

void Engine::RunFirstFrames() {
  // Repeated until none is left, so that a component made by a first-frame callback starts now too.
  bool ran = true;
  while (ran) {
    ran = false;
    for (std::size_t i = 0; i < components_.size(); ++i) {
      std::shared_ptr<Component> c = components_[i].lock();
      // A hidden component is passed over, not dropped: its first frame comes in the first step
      // that finds it shown.
      if (!c || c->firstFrameDone_ || c->destroyRequested_ || !c->IsActiveAndEnabled()) continue;
      c->firstFrameDone_ = true;
      c->OnFirstFrame();
      ran = true;
    }
  }
}

void Engine::RunUpdates(bool afterUpdate) {
  // Components created during the pass are left for the next one. The list only grows here, as
  // CompactComponents runs at the end of Step, so the indices hold.
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<Component> c = components_[i].lock();
    if (!c || !c->firstFrameDone_ || c->destroyRequested_ || !c->IsActiveAndEnabled()) continue;
    if (afterUpdate)
      c->OnAfterUpdate();
    else
      c->OnUpdate();
  }
}

void Engine::CompactComponents() {
  components_.erase(std::remove_if(components_.begin(), components_.end(), [](const auto& w) { return w.expired(); }),
                    components_.end());
}

void Engine::Step(float frameSeconds) {
  time_.frameCount += 1;
  time_.unscaledDeltaTime = frameSeconds;
  // With timeScale 0.5, a frame of 0.02 s moves the game 0.01 s.
  time_.deltaTime = frameSeconds * time_.timeScale;
  unscaledTime64_ += frameSeconds;
  time64_ += time_.deltaTime;
  // The float copies are taken from the running totals, not added up themselves: near 200000
  // seconds neighbouring floats are 1/64 s apart, which would swallow or distort small steps.
  time_.unscaledTime = static_cast<float>(unscaledTime64_);
  time_.time = static_cast<float>(time64_);

  RunHooks(FramePhase::Input);
  // Before the updates, because RunUpdates skips components whose first frame has not run.
  RunFirstFrames();
  RunUpdates(false);
  ResumeRoutines(false);
  RunHooks(FramePhase::Tweens);
  RunUpdates(true);
  RunHooks(FramePhase::Render);
  ResumeRoutines(true);
  // After the render hooks and the last routines, so an object destroyed during the frame is still
  // in the tree for both. The hooks that follow see the tree without it.
  ProcessDestructions();
  RunHooks(FramePhase::AfterDestructions);
  CompactComponents();
}

}  // namespace rulo
