// Scene data: component types declare their name and fields once, and JSON objects, templates
// and scenes are read, checked and built from those declarations.
//
//   namespace {
//   const rulo::ComponentRegistration<M_Level> kRegistration("M_Level", [](rulo::FieldTable<M_Level>& f) {
//     f.Add("LevelPrefabs", &M_Level::LevelPrefabs);
//     f.Add("TutorialLevelCount", &M_Level::TutorialLevelCount);
//   });
//   }
//
// A file is read and checked whole into nodes before anything is built, so a bad file builds
// nothing; every problem is one ContentError line "<file>: <JSON location>: expected <what>,
// found <what>". References between objects ({"ref": "RuloCont/Rulo_0"}) are paths from the
// file's root and are resolved against the newly built tree before any callback runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo {

using Json = nlohmann::json;

class BuildScope;
class Content;
class Curve;
class Template;
struct AudioClip;
struct Mesh;

// ---------------------------------------------------------------------------------------------
// Reading values

// A reference to another object of the same file, as read (checked to exist before building).
struct RefPath {
  std::string path;      // names from the file's root, "/"-separated
  std::string location;  // where the reference was written, for messages
};

// The file being read, the JSON location being read and the content it may refer to.
class ParseContext {
 public:
  ParseContext(Content& content, std::string file);
  ~ParseContext();
  ParseContext(const ParseContext&) = delete;
  ParseContext& operator=(const ParseContext&) = delete;

  const std::string& File() const { return file_; }
  Content& GetContent() const { return *content_; }
  Engine& GetEngine() const;

  // The JSON pointer being read ("/children/0/components/1/depth"; "/" for the document).
  std::string Location() const;
  // Keeps a key or an index on the location while it lives.
  class Step {
   public:
    Step(ParseContext& context, std::string_view key);
    Step(ParseContext& context, std::size_t index);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    ParseContext& context_;
  };

  // Throws ContentError "<file>: <location>: expected <expected>, found <description of found>".
  [[noreturn]] void Fail(std::string_view expected, const Json& found) const;
  [[noreturn]] void FailWith(std::string_view expected, std::string_view found) const;

  // A reference to check against the file's objects once the whole file has been read.
  // accepts: whether a component on the target is the one wanted (none: any object will do).
  void ExpectRef(RefPath ref, std::string wanted, std::function<bool(const Component&)> accepts);

 private:
  friend class DocumentReader;
  struct PendingRef {
    RefPath ref;
    std::string wanted;
    std::function<bool(const Component&)> accepts;
  };
  Content* content_;
  std::string file_;
  std::vector<std::string> location_;
  std::vector<PendingRef> refs_;
};

// Resolves references against the objects just built from one file (or one nested template).
class BuildScope {
 public:
  explicit BuildScope(GameObject* root) : root_(root) {}
  explicit BuildScope(std::vector<GameObject*> roots) : roots_(std::move(roots)) {}
  // The object at the path; nullptr only when the path was never checked (a bug, not bad data).
  GameObject* Resolve(const RefPath& ref) const;

 private:
  GameObject* root_ = nullptr;      // a template: paths start below its root ("" is the root)
  std::vector<GameObject*> roots_;  // a scene: paths start with a root object's name
};

// An asset of the content, with the type it was loaded as.
struct UsedAsset {
  std::type_index type;
  std::shared_ptr<void> asset;
};

// A value read now and produced when its object is built (references need the built tree).
template <class F>
using Deferred = std::function<F(const BuildScope&)>;

// Readers of the value kinds the loader understands. Each checks the JSON and fails on the
// context with the exact location.
namespace data {
bool ReadBool(const Json& json, ParseContext& context);
int ReadInt(const Json& json, ParseContext& context);
std::uint32_t ReadUint(const Json& json, ParseContext& context);
float ReadFloat(const Json& json, ParseContext& context);
std::string ReadString(const Json& json, ParseContext& context);
Vec2 ReadVec2(const Json& json, ParseContext& context);
Vec3 ReadVec3(const Json& json, ParseContext& context);
Color ReadColor(const Json& json, ParseContext& context);  // [r,g,b,a], [r,g,b] or "#rrggbb" / "#rrggbbaa"
Rect ReadRect(const Json& json, ParseContext& context);    // [x,y,w,h] or {"x","y","width","height"}
int ReadLayer(const Json& json, ParseContext& context);    // 0..31 or a layer name
// {"ref": "a/b"}; null reads as no reference (empty path, flagged by `present`).
RefPath ReadRef(const Json& json, ParseContext& context, bool& present);
// {"asset": "pictures/x.png"} loaded through the content service (null: none).
std::shared_ptr<void> ReadAsset(const Json& json, ParseContext& context, std::type_index type);
// {"template": "levels/Level_01.json"} (null: none).
std::shared_ptr<Template> ReadTemplate(const Json& json, ParseContext& context);
// The template at a path as written in the file.
std::shared_ptr<Template> LoadTemplateAt(const std::string& written, ParseContext& context);
// {"keys": [[time, value], [time, value, inTangent, outTangent], ...]}
Deferred<Curve> ReadCurve(const Json& json, ParseContext& context);
// Calls read for every element of a JSON array, with the index on the location.
void ForEachElement(const Json& json, ParseContext& context, const std::function<void(const Json&)>& read);
// The registered name of a component type, else a readable C++ name.
std::string TypeLabel(std::type_index type);
}  // namespace data

// How a field type is read. Specialise for more types.
template <class F, class = void>
struct FieldCodec;

template <class F>
Deferred<F> Constant(F value) {
  return [value = std::move(value)](const BuildScope&) { return value; };
}

template <>
struct FieldCodec<bool> {
  static Deferred<bool> Read(const Json& j, ParseContext& c) { return Constant(data::ReadBool(j, c)); }
};
template <>
struct FieldCodec<int> {
  static Deferred<int> Read(const Json& j, ParseContext& c) { return Constant(data::ReadInt(j, c)); }
};
template <>
struct FieldCodec<std::uint32_t> {
  static Deferred<std::uint32_t> Read(const Json& j, ParseContext& c) { return Constant(data::ReadUint(j, c)); }
};
template <>
struct FieldCodec<float> {
  static Deferred<float> Read(const Json& j, ParseContext& c) { return Constant(data::ReadFloat(j, c)); }
};
template <>
struct FieldCodec<std::string> {
  static Deferred<std::string> Read(const Json& j, ParseContext& c) { return Constant(data::ReadString(j, c)); }
};
template <>
struct FieldCodec<Vec2> {
  static Deferred<Vec2> Read(const Json& j, ParseContext& c) { return Constant(data::ReadVec2(j, c)); }
};
template <>
struct FieldCodec<Vec3> {
  static Deferred<Vec3> Read(const Json& j, ParseContext& c) { return Constant(data::ReadVec3(j, c)); }
};
template <>
struct FieldCodec<Color> {
  static Deferred<Color> Read(const Json& j, ParseContext& c) { return Constant(data::ReadColor(j, c)); }
};
template <>
struct FieldCodec<Rect> {
  static Deferred<Rect> Read(const Json& j, ParseContext& c) { return Constant(data::ReadRect(j, c)); }
};
template <>
struct FieldCodec<Curve> {
  static Deferred<Curve> Read(const Json& j, ParseContext& c) { return data::ReadCurve(j, c); }
};

template <>
struct FieldCodec<Handle<GameObject>> {
  static Deferred<Handle<GameObject>> Read(const Json& j, ParseContext& c) {
    bool present = false;
    RefPath ref = data::ReadRef(j, c, present);
    if (!present) return Constant(Handle<GameObject>());
    c.ExpectRef(ref, "an object", {});
    return [ref](const BuildScope& scope) { return Handle<GameObject>(scope.Resolve(ref)); };
  }
};

// A component handle takes the referenced object's component of that type.
template <class T>
struct FieldCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static Deferred<Handle<T>> Read(const Json& j, ParseContext& c) {
    bool present = false;
    RefPath ref = data::ReadRef(j, c, present);
    if (!present) return Constant(Handle<T>());
    c.ExpectRef(ref, "an object with a " + data::TypeLabel(typeid(T)),
                [](const Component& component) { return dynamic_cast<const T*>(&component) != nullptr; });
    return [ref](const BuildScope& scope) {
      GameObject* object = scope.Resolve(ref);
      return Handle<T>(object ? object->GetComponent<T>() : nullptr);
    };
  }
};


// Any other shared asset (Texture, Material, AudioClip, ...) comes from a registered asset loader; meshes
// have a reader of their own (render_fields.h).
template <class T>
struct FieldCodec<std::shared_ptr<T>,
                  std::enable_if_t<!std::is_same_v<T, Template> && !std::is_same_v<T, Mesh>>> {
  static Deferred<std::shared_ptr<T>> Read(const Json& j, ParseContext& c) {
    return Constant(std::static_pointer_cast<T>(data::ReadAsset(j, c, typeid(T))));
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static Deferred<std::vector<E>> Read(const Json& j, ParseContext& c) {
    std::vector<Deferred<E>> elements;
    data::ForEachElement(j, c, [&](const Json& element) { elements.push_back(FieldCodec<E>::Read(element, c)); });
    return [elements = std::move(elements)](const BuildScope& scope) {
      std::vector<E> values;
      values.reserve(elements.size());
      for (const auto& e : elements) values.push_back(e(scope));
      return values;
    };
  }
};

// ---------------------------------------------------------------------------------------------
// Field tables and component registration

// Sets one field of a built target (the component, or a plain struct) from a value read earlier.
using FieldApplier = std::function<void(void* target, const BuildScope& scope)>;

struct FieldInfo {
  std::string name;
  std::function<FieldApplier(const Json& json, ParseContext& context)> read;
};

// The fields of one type, without the type.
struct ObjectNode;

class FieldList {
 public:
  // A check of the tree under an object with this component, once its whole file has been read
  // (a level that cannot be played is refused at boot, naming its file).
  using TreeCheck = std::function<void(const ObjectNode& owner, ParseContext& context)>;

  void Add(FieldInfo field) { fields_.push_back(std::move(field)); }
  void SetTreeCheck(TreeCheck check) { treeCheck_ = std::move(check); }
  const TreeCheck& GetTreeCheck() const { return treeCheck_; }
  const std::vector<FieldInfo>& Fields() const { return fields_; }
  const FieldInfo* Find(std::string_view name) const;
  // Reads every key of a JSON object but the skipped ones; an unknown key fails, naming the
  // fields that `typeName` has.
  std::vector<FieldApplier> Read(const Json& object, ParseContext& context, std::string_view typeName,
                                 std::initializer_list<std::string_view> skip = {}) const;

 private:
  std::vector<FieldInfo> fields_;
  TreeCheck treeCheck_;
};

template <class T>
class FieldTable {
 public:
  // A data member of T (or of a base of T) read as its type's codec reads it.
  template <class F, class C>
  FieldTable& Add(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the registered type");
    list_.Add({std::move(name), [member](const Json& json, ParseContext& context) -> FieldApplier {
                 Deferred<F> value = FieldCodec<F>::Read(json, context);
                 return [member, value = std::move(value)](void* target, const BuildScope& scope) {
                   static_cast<T*>(target)->*member = value(scope);
                 };
               }});
    return *this;
  }

  // An enumeration written as one of the given names.
  template <class E, class C>
  FieldTable& AddEnum(std::string name, E C::*member, std::vector<std::pair<std::string, E>> names) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the registered type");
    list_.Add({std::move(name), [member, names](const Json& json, ParseContext& context) -> FieldApplier {
                 const std::string text = data::ReadString(json, context);
                 std::string expected = "one of";
                 for (const auto& [n, v] : names) {
                   if (n == text) return [member, v = v](void* target, const BuildScope&) {
                     static_cast<T*>(target)->*member = v;
                   };
                   expected += " \"" + n + "\"";
                 }
                 context.Fail(expected, json);
               }});
    return *this;
  }

  // See FieldList::TreeCheck.
  FieldTable& CheckTree(FieldList::TreeCheck check) {
    list_.SetTreeCheck(std::move(check));
    return *this;
  }

  const FieldList& List() const { return list_; }

 private:
  FieldList list_;
};

// A registered component type: its name, how to make one and its fields.
struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::shared_ptr<Component>()> create;
  std::function<void*(Component&)> target;  // the component as its registered type, for the fields
  FieldList fields;
  // An unattached instance, made once, for checks such as "is this a T".
  const Component& Prototype() const;

 private:
  mutable std::shared_ptr<Component> prototype_;
};

// Registry of component types (filled by static registrations before main).
void RegisterComponentType(ComponentType type);
const ComponentType* FindComponentType(std::string_view name);
const ComponentType* FindComponentType(std::type_index type);
std::vector<std::string> RegisteredComponentTypeNames();

template <class T>
class ComponentRegistration {
 public:
  ComponentRegistration(std::string name, const std::function<void(FieldTable<T>&)>& describe = {}) {
    static_assert(std::is_base_of_v<Component, T>, "only components are registered");
    FieldTable<T> table;
    if (describe) describe(table);
    ComponentType type;
    type.name = std::move(name);
    type.type = typeid(T);
    type.create = [] { return std::shared_ptr<Component>(std::make_shared<T>()); };
    type.target = [](Component& component) -> void* { return static_cast<T*>(&component); };
    type.fields = table.List();
    RegisterComponentType(std::move(type));
  }
};

// ---------------------------------------------------------------------------------------------
// Object nodes, templates and building

// One component of a node: its type and its fields as read.
struct ComponentNode {
  const ComponentType* type = nullptr;
  bool enabled = true;  // "enabled", a field every component has
  std::vector<FieldApplier> fields;
};

// One object as read and checked, ready to be built any number of times.
// The deepest an object tree may nest, placed templates included: readers and builders recurse.
inline constexpr int kMaxObjectDepth = 64;
// The most objects one template or scene file may make, placed templates counted as they are placed:
// templates that place each other many times would otherwise multiply without bound. The game's
// largest file makes about fifty.
inline constexpr int kMaxObjectsPerFile = 100000;

struct ObjectNode {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};  // Euler degrees
  Vec3 scale{1, 1, 1};
  std::vector<ComponentNode> components;
  std::vector<ObjectNode> children;
  // The root of a template placed inside another file: its references resolve inside it.
  bool scopeRoot = false;
  // Levels of objects from this one down, itself included (placed templates counted whole).
  int height = 1;
  // Objects from this one down, itself included (placed templates counted whole).
  int count = 1;

  const ObjectNode* FindChild(std::string_view path) const;
};

// A parsed and checked object tree from a JSON file under the content folder. Building makes
// fresh objects every time, their references pointing into their own tree.
class Template {
 public:
  Template(std::string path, ObjectNode root) : path_(std::move(path)), root_(std::move(root)), ready_(true) {}
  const std::string& Path() const { return path_; }  // under the content folder
  const std::string& Name() const { return root_.name; }
  const ObjectNode& Root() const { return root_; }
  // False only while its own file is still being read (a template field may name its own file).
  bool Ready() const { return ready_; }
  // Every asset its file names, the assets those name and those of the templates it names, once each:
  // what building it may ask for, known before it is built.
  const std::vector<UsedAsset>& Assets() const { return assets_; }

 private:
  friend class Content;
  explicit Template(std::string path) : path_(std::move(path)) {}
  std::string path_;
  ObjectNode root_;
  bool ready_ = false;
  std::vector<UsedAsset> assets_;
};

template <>
struct FieldCodec<std::shared_ptr<Template>> {
  static Deferred<std::shared_ptr<Template>> Read(const Json& j, ParseContext& c) {
    std::shared_ptr<Template> t = data::ReadTemplate(j, c);
    if (!t || t->Ready()) return Constant(std::move(t));
    // A template naming itself (or one still being read) is held weakly: no ownership cycle.
    return [weak = std::weak_ptr<Template>(t)](const BuildScope&) { return weak.lock(); };
  }
};

// A component made from its node alone, on no object and with every reference empty: for checks
// of the values a file gives, once it is read.
std::shared_ptr<Component> BuildComponentForCheck(const ComponentNode& node);

// Builds a template under parent (a root when none): created, then shown callbacks on the whole
// new tree before it returns. The engine is the parent's, else the current one.
GameObject* Instantiate(const Template& t, GameObject* parent = nullptr);
GameObject* Instantiate(Engine& engine, const Template& t, GameObject* parent = nullptr);

// Builds root nodes of a scene as root objects, each with its callbacks, in order.
std::vector<GameObject*> BuildRoots(Engine& engine, const std::vector<ObjectNode>& roots);

// Reads an object tree (a template file's document) or a scene's list of root objects.
ObjectNode ReadObjectDocument(const Json& document, ParseContext& context);
std::vector<ObjectNode> ReadSceneDocument(const Json& document, ParseContext& context);

// ---------------------------------------------------------------------------------------------
// Scenes

// A scene loading in the background: parsed off the main thread, built at the end of a frame
// once activation is allowed.
class SceneLoad {
 public:
  bool allowActivation = true;
  // 0 to 0.9 while loading or held, 1 once the scene is active.
  float Progress() const;
  bool IsDone() const { return done_; }
  int BuildIndex() const { return buildIndex_; }

 private:
  friend class SceneManager;
  int buildIndex_ = 0;
  std::atomic<bool> parsed_{false};  // set by the background parse
  bool done_ = false;
};

// Scenes by build index as listed in content/scenes.json (boot 0, game 1).
class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // At the end of this frame: destroys every non-persistent root object and builds the scene.
  void LoadScene(int buildIndex);
  std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex);
  // Right away (boot, tools and tests, outside a frame).
  void LoadSceneNow(int buildIndex);
  // Reads and checks every listed scene and the templates they name, so that bad content stops a
  // run before its first frame rather than when a later scene loads.
  void CheckAll();

  int ActiveSceneIndex() const { return activeIndex_; }
  int SceneCount();
  // Content path of a scene file ("scenes/game.json").
  std::string ScenePath(int buildIndex);

 private:
  struct Pending;
  void EndOfFrame();
  void Activate(int buildIndex, const Json& document);
  void ReadSceneList();
  void CheckIndex(int buildIndex);

  Engine& engine_;
  int hook_ = 0;
  int activeIndex_ = -1;
  bool listRead_ = false;
  std::vector<std::string> scenes_;
  std::vector<std::shared_ptr<Pending>> pending_;
};

}  // namespace rulo
