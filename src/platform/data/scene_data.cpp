/*
 * Turns parsed JSON into object trees and object trees into game objects. Reading comes first: a
 * ParseContext tracks the place in the document while the readers check values and build
 * ObjectNode trees, whose component fields become appliers rather than values. References are
 * collected on the way and checked once the tree is complete, followed by the component types' own
 * tree checks. Building then creates detached game objects, runs the appliers against a BuildScope
 * that resolves references, and attaches the result to the engine last. A registry of component
 * types, by name and by C++ type, serves both halves.
 */
#include "platform/data/scene_data.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/data/resources.h"

#include "platform/base/curve.h"

namespace rulo {

// ---------------------------------------------------------------------------------------------
// Messages

namespace {

// Keeps at most 60 bytes of the text, so a huge string in a bad file cannot flood the message; a
// longer one ends in "...".
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text.substr(0, 60)) out += ch;
  if (text.size() > 60) out += "...";
  return out + "\"";
}

// What a JSON value is, for the "found" half of a message.
std::string Describe(const Json& value) {
  // Arrays are described by length and objects by kind alone, which keeps messages short however
  // large the value is.
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: return Quoted(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number " + value.dump();
    case Json::value_t::array: return "an array of " + std::to_string(value.size());
    case Json::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

// Escapes a key as JSON Pointer does, so that a slash inside a key is not taken for a level:
// "a/b~c" becomes "a~1b~0c".
std::string EscapePointerToken(std::string_view key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~')
      out += "~0";
    else if (ch == '/')
      out += "~1";
    else
      out += ch;
  }
  return out;
}

// Takes the location as text because references are checked after reading, when the context has
// already left the place where they were written.
[[noreturn]] void FailAt(const std::string& file, const std::string& location, std::string_view expected,
                         std::string_view found) {
  throw ContentError(file + ": " + location + ": expected " + std::string(expected) + ", found " +
                     std::string(found));
}

}  // namespace

// The content is held by pointer and not owned, so it must outlive the context.
ParseContext::ParseContext(Content& content, std::string file) : content_(&content), file_(std::move(file)) {}
ParseContext::~ParseContext() = default;

Engine& ParseContext::GetEngine() const { return content_->GetEngine(); }

// The document itself is "/"; deeper places join the tokens, so key "children", index 2, key
// "name" gives "/children/2/name". Tokens were escaped when pushed and must not be escaped again
// here.
std::string ParseContext::Location() const {
  if (location_.empty()) return "/";
  std::string out;
  for (const auto& token : location_) out += "/" + token;
  return out;
}

// Enters one level for as long as the Step lives. Steps must end in reverse order of creation,
// which block scoping gives, since the destructor simply drops the last token.
ParseContext::Step::Step(ParseContext& context, std::string_view key) : context_(context) {
  context_.location_.push_back(EscapePointerToken(key));
}
ParseContext::Step::Step(ParseContext& context, std::size_t index) : context_(context) {
  context_.location_.push_back(std::to_string(index));
}
// Runs during exception unwinding too, so a caller that catches a ContentError and reads on, as
// ReadAsset does with a problem sink, finds the location back at its own level.
ParseContext::Step::~Step() { context_.location_.pop_back(); }

void ParseContext::Fail(std::string_view expected, const Json& found) const { FailWith(expected, Describe(found)); }

void ParseContext::FailWith(std::string_view expected, std::string_view found) const {
  FailAt(file_, Location(), expected, found);
}

// Only notes the expectation: the target may stand later in the file than the reference.
// DocumentReader::CheckRefs tests the list once the tree is read; an empty `accepts` asks for no
// particular component on the target.
void ParseContext::ExpectRef(RefPath ref, std::string wanted, std::function<bool(const Component&)> accepts) {
  refs_.push_back({std::move(ref), std::move(wanted), std::move(accepts)});
}

// ---------------------------------------------------------------------------------------------
// Values

namespace data {

bool ReadBool(const Json& json, ParseContext& context) {
  if (!json.is_boolean()) context.Fail("true or false", json);
  return json.get<bool>();
}

namespace {
// A JSON number that is a whole number within [min, max], else fails with `what`.
long long ReadWhole(const Json& json, ParseContext& context, long long min, long long max, std::string_view what) {
  // Compared as unsigned before the cast, since 18446744073709551615 cast first would become -1
  // and pass. Only the upper bound is tested here, so `min` must not be above zero, which holds
  // for the callers in this file.
  if (json.is_number_unsigned()) {
    const auto v = json.get<unsigned long long>();
    if (v <= static_cast<unsigned long long>(max)) return static_cast<long long>(v);
  } else if (json.is_number_integer()) {
    const auto v = json.get<long long>();
    if (v >= min && v <= max) return v;
  } else if (json.is_number_float()) {
    // A number written with a fraction or exponent counts when its value is whole: 3.0 reads as 3
    // and 1e2 as 100, while 3.5 fails.
    const double v = json.get<double>();
    if (std::floor(v) == v && v >= static_cast<double>(min) && v <= static_cast<double>(max))
      return static_cast<long long>(v);
  }
  // Reached by non-numbers and by numbers out of range alike. Fail throws, so no value is needed
  // after it.
  context.Fail(what, json);
}
}  // namespace

int ReadInt(const Json& json, ParseContext& context) {
  return static_cast<int>(ReadWhole(json, context, std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max(), "an integer"));
}

std::uint32_t ReadUint(const Json& json, ParseContext& context) {
  return static_cast<std::uint32_t>(
      ReadWhole(json, context, 0, std::numeric_limits<std::uint32_t>::max(), "a non-negative 32-bit integer"));
}

float ReadFloat(const Json& json, ParseContext& context) {
  if (!json.is_number()) context.Fail("a number", json);
  // The check follows the narrowing because a value can be fine as a double and too large for a
  // float: 1e39 becomes infinity and is refused.
  const auto v = static_cast<float>(json.get<double>());
  if (!std::isfinite(v)) context.Fail("a number within float range", json);
  return v;
}

std::string ReadString(const Json& json, ParseContext& context) {
  if (!json.is_string()) context.Fail("a string", json);
  return json.get<std::string>();
}

namespace {
// Demands exactly N numbers. A wrong length fails at the array itself, a bad element at its own
// index, so a string as the second number of a position is reported at ".../position/1".
template <std::size_t N>
std::array<float, N> ReadNumbers(const Json& json, ParseContext& context, std::string_view what) {
  if (!json.is_array() || json.size() != N) context.Fail(what, json);
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    ParseContext::Step step(context, i);
    out[i] = ReadFloat(json[i], context);
  }
  return out;
}

// Gives -1 for anything but a hex digit, in either case; ReadColor relies on the negative value to
// reject the text.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}
}  // namespace

Vec2 ReadVec2(const Json& json, ParseContext& context) {
  const auto v = ReadNumbers<2>(json, context, "[x, y]");
  return {v[0], v[1]};
}

Vec3 ReadVec3(const Json& json, ParseContext& context) {
  const auto v = ReadNumbers<3>(json, context, "[x, y, z]");
  return {v[0], v[1], v[2]};
}

Color ReadColor(const Json& json, ParseContext& context) {
  constexpr std::string_view what = "a colour [r, g, b, a], [r, g, b] or \"#rrggbb\"";
  if (json.is_string()) {
    const auto& text = json.get_ref<const std::string&>();
    // Seven characters are "#rrggbb" and nine add an alpha pair, so the loop below takes whole
    // pairs and fills three or four channels.
    if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
      // Alpha starts at 1 and stays so when no fourth channel is given. "#ff8000" reads as 1,
      // 128/255 (about 0.502), 0, 1.
      float channels[4] = {1, 1, 1, 1};
      bool good = true;
      for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        // The loop goes on after a bad digit; the meaningless channel is dropped because `good`
        // stops the return, and the text fails below.
        if (hi < 0 || lo < 0) good = false;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (good) return {channels[0], channels[1], channels[2], channels[3]};
    }
    context.Fail(what, json);
  }
  if (!json.is_array() || (json.size() != 3 && json.size() != 4)) context.Fail(what, json);
  float channels[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < json.size(); ++i) {
    ParseContext::Step step(context, i);
    // Array channels are taken as written, in the 0 to 1 scale that the text form is divided down
    // to, without clamping.
    channels[i] = ReadFloat(json[i], context);
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

Rect ReadRect(const Json& json, ParseContext& context) {
  // The object form may leave keys out, and those keep Rect's defaults; the array form needs all
  // four numbers.
  if (json.is_object()) {
    Rect r;
    for (const auto& [key, value] : json.items()) {
      ParseContext::Step step(context, key);
      if (key == "x")
        r.x = ReadFloat(value, context);
      else if (key == "y")
        r.y = ReadFloat(value, context);
      else if (key == "width")
        r.width = ReadFloat(value, context);
      else if (key == "height")
        r.height = ReadFloat(value, context);
      else
        context.FailWith("a rect key (x, y, width, height)", Quoted(key));
    }
    return r;
  }
  const auto v = ReadNumbers<4>(json, context, "a rect [x, y, width, height]");
  return {v[0], v[1], v[2], v[3]};
}

int ReadLayer(const Json& json, ParseContext& context) {
  constexpr std::string_view what = "a layer number 0 to 31 or a layer name";
  if (json.is_string()) {
    // Names come from the engine, so the layers of layers.json must be known before a file that
    // uses them is read. A negative result means no such name.
    const int layer = context.GetEngine().LayerFromName(json.get_ref<const std::string&>());
    if (layer < 0) context.Fail(what, json);
    return layer;
  }
  return static_cast<int>(ReadWhole(json, context, 0, 31, what));
}

namespace {
// The string of a one-key object {"<key>": "..."}; `present` false for null.
std::string ReadTagged(const Json& json, ParseContext& context, std::string_view key, bool& present) {
  // Set to true only at the end, so callers can tell null from an empty string, which is a present
  // value.
  present = false;
  if (json.is_null()) return {};
  const std::string what = "{\"" + std::string(key) + "\": \"path\"} or null";
  // Exactly one key is allowed, so a misspelt or extra key beside the right one fails instead of
  // being ignored.
  if (!json.is_object() || json.size() != 1 || !json.contains(key)) context.Fail(what, json);
  ParseContext::Step step(context, key);
  const Json& value = json.at(std::string(key));
  if (!value.is_string()) context.Fail("a path string", value);
  present = true;
  return value.get<std::string>();
}

// A path under the content folder that names an existing file, in normal form.
std::string ReadContentPath(const std::string& written, ParseContext& context) {
  // Messages quote the path as written, which the author of the file can search for, while the
  // lookups use the normal form.
  const auto path = Content::Normalize(written);
  if (!path) context.FailWith("a path inside the content folder", Quoted(written));
  // The failing cases do not fall into the next one, because FailWith throws.
  switch (context.GetContent().Locate(*path)) {
    case ContentPlace::Missing:
      if (context.GetContent().LateFileOf(*path)) break;  // it comes later: its asset stands in until then
      context.FailWith("an existing content file", "no file " + Quoted(written));
    case ContentPlace::Outside:
      context.FailWith("a path inside the content folder", Quoted(written) + ", a link leading out of it");
    case ContentPlace::NotAFile:
      context.FailWith("a content file", Quoted(written) + ", " + DescribeNonFile(context.GetContent().FullPath(*path)));
    case ContentPlace::File: break;
  }
  return *path;
}

// The extension in lower case without its dot: "pics/Hero.PNG" gives "png". A dot before the last
// slash belongs to a folder, so "v1.2/readme" has none.
std::string Extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext;
}
}  // namespace

// The location is taken before ReadTagged steps into the "ref" key, so a failed check later names
// the field itself. Callers must look at `present`: null and {"ref": ""} both give an empty path,
// but the second is a real reference, to the root when paths start below it.
RefPath ReadRef(const Json& json, ParseContext& context, bool& present) {
  RefPath ref;
  ref.location = context.Location();
  ref.path = ReadTagged(json, context, "ref", present);
  return ref;
}

std::shared_ptr<void> ReadAsset(const Json& json, ParseContext& context, std::type_index type) {
  bool present = false;
  const std::string written = ReadTagged(json, context, "asset", present);
  if (!present) return nullptr;
  // ReadTagged has left its own step by now, so it is entered again for the messages that follow.
  ParseContext::Step step(context, "asset");
  const auto normal = Content::Normalize(written);
  if (!normal) context.FailWith("a path inside the content folder", Quoted(written));
  // This and the path check stand outside the try block: a malformed path or a wrong kind of file
  // throws even during a content check. Only a file that cannot be found or loaded goes to the
  // problem sink.
  if (!FindAssetLoader(type, Extension(*normal)))
    context.FailWith("a " + TypeLabel(type) + " asset (" + AssetExtensions(type) + ")", Quoted(written));
  Content& content = context.GetContent();
  try {
    return content.LoadAsset(type, ReadContentPath(written, context));
  } catch (const ContentError& e) {
    // Without a sink the first bad asset stops the file; with one the problem is reported and the
    // field reads as none.
    if (!content.ProblemSink()) throw;
    content.ProblemSink()(e.what());
    return nullptr;
  }
}

// Throws on every failure and leaves the choice to the caller: ReadTemplate may pass the error to
// the problem sink, ReadPlacedTemplate lets it fail the file.
std::shared_ptr<Template> LoadTemplateAt(const std::string& written, ParseContext& context) {
  const auto normal = Content::Normalize(written);
  if (!normal) context.FailWith("a path inside the content folder", Quoted(written));
  if (Extension(*normal) != "json") context.FailWith("a template file (.json)", Quoted(written));
  const std::string path = ReadContentPath(written, context);
  return context.GetContent().LoadTemplate(path);
}

std::shared_ptr<Template> ReadTemplate(const Json& json, ParseContext& context) {
  bool present = false;
  const std::string written = ReadTagged(json, context, "template", present);
  if (!present) return nullptr;
  ParseContext::Step step(context, "template");
  Content& content = context.GetContent();
  // Unlike in ReadAsset, path and extension errors are raised inside this block, so they reach the
  // sink too.
  try {
    return LoadTemplateAt(written, context);
  } catch (const ContentError& e) {
    if (!content.ProblemSink()) throw;
    content.ProblemSink()(e.what());
    return nullptr;
  }
}

Deferred<Curve> ReadCurve(const Json& json, ParseContext& context) {
  constexpr std::string_view what = "a curve {\"keys\": [[time, value], [time, value, inTangent, outTangent]]}";
  if (!json.is_object() || json.size() != 1 || !json.contains("keys")) context.Fail(what, json);
  ParseContext::Step step(context, "keys");
  Curve curve;
  // ForEachElement steps into the key's index and the loop below into the number's, so a bad value
  // in the third key is reported at ".../keys/2/1".
  ForEachElement(json.at("keys"), context, [&](const Json& key) {
    if (!key.is_array() || (key.size() != 2 && key.size() != 4)) context.Fail("a key [time, value] or [time, value, inTangent, outTangent]", key);
    float numbers[4] = {};
    for (std::size_t i = 0; i < key.size(); ++i) {
      ParseContext::Step inner(context, i);
      numbers[i] = ReadFloat(key[i], context);
    }
    // A key of two numbers leaves the tangents to AddKey; one of four sets them itself.
    if (key.size() == 2) {
      curve.AddKey(numbers[0], numbers[1]);
    } else {
      Keyframe frame;
      frame.time = numbers[0];
      frame.value = numbers[1];
      frame.inTangent = numbers[2];
      frame.outTangent = numbers[3];
      curve.AddKey(frame);
    }
  });
  return Constant(std::move(curve));
}

// The step lasts while `read` runs, so failures inside the callback already carry the element's
// index.
void ForEachElement(const Json& json, ParseContext& context, const std::function<void(const Json&)>& read) {
  if (!json.is_array()) context.Fail("an array", json);
  for (std::size_t i = 0; i < json.size(); ++i) {
    ParseContext::Step step(context, i);
    read(json[i]);
  }
}

std::string TypeLabel(std::type_index type) {
  // A registered component goes by the name used in files; other types by their C++ name without
  // namespaces, so "rulo::AudioClip" gives "AudioClip".
  if (const ComponentType* registered = FindComponentType(type)) return registered->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // __cxa_demangle allocates its result with malloc, so it is freed here, after the copy into
  // `name`. On failure the pointer is null and free does nothing.
  std::free(demangled);
  const auto colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

}  // namespace data

// ---------------------------------------------------------------------------------------------
// Field lists and the registry

const FieldInfo* FieldList::Find(std::string_view name) const {
  for (const auto& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

// Reads the fields that are present, each into an applier to be run on a built component. A field
// left out gets no applier, so the component keeps the value it was created with. A key that is
// neither skipped nor a field fails with the list of valid names.
std::vector<FieldApplier> FieldList::Read(const Json& object, ParseContext& context, std::string_view typeName,
                                          std::initializer_list<std::string_view> skip) const {
  if (!object.is_object()) context.Fail("an object", object);
  std::vector<FieldApplier> appliers;
  for (const auto& [key, value] : object.items()) {
    bool skipped = false;
    for (auto s : skip) skipped = skipped || key == s;
    if (skipped) continue;
    ParseContext::Step step(context, key);
    const FieldInfo* field = Find(key);
    if (!field) {
      std::string names;
      for (const auto& f : fields_) names += (names.empty() ? "" : ", ") + f.name;
      context.FailWith("a field of " + std::string(typeName) + " (" + (names.empty() ? "none" : names) + ")",
                       Quoted(key));
    }
    appliers.push_back(field->read(value, context));
  }
  return appliers;
}

// Created on first request and then kept, so that reference checks can question a real component
// of the type without making a new one each time.
const Component& ComponentType::Prototype() const {
  if (!prototype_) prototype_ = create();
  return *prototype_;
}

namespace {
// Lookup by C++ type goes through the name, so a ComponentType is stored once. The transparent
// comparison lets a string_view search without building a string.
struct Registry {
  std::map<std::string, ComponentType, std::less<>> byName;
  std::map<std::type_index, std::string> nameByType;
};
Registry& TheRegistry() {
  // A local static exists from its first use, so types can register from static initialisers of
  // other files in whatever order these run.
  static Registry registry;
  return registry;
}
}  // namespace

void RegisterComponentType(ComponentType type) {
  Registry& registry = TheRegistry();
  if (registry.byName.count(type.name)) {
    LogWarning("component type \"" + type.name + "\" is registered twice; the first registration stays");
    return;
  }
  // emplace keeps an existing entry: a C++ type registered under two names can be found by both,
  // but looking it up by type gives the first.
  registry.nameByType.emplace(type.type, type.name);
  std::string name = type.name;
  registry.byName.emplace(std::move(name), std::move(type));
}

// The pointer leads into a std::map entry, which stays in place as more types are registered, so a
// ComponentNode can hold on to it.
const ComponentType* FindComponentType(std::string_view name) {
  const Registry& registry = TheRegistry();
  auto it = registry.byName.find(name);
  return it == registry.byName.end() ? nullptr : &it->second;
}

const ComponentType* FindComponentType(std::type_index type) {
  const Registry& registry = TheRegistry();
  auto it = registry.nameByType.find(type);
  return it == registry.nameByType.end() ? nullptr : FindComponentType(it->second);
}

std::vector<std::string> RegisteredComponentTypeNames() {
  std::vector<std::string> names;
  // Names come out sorted, the order of the map.
  for (const auto& [name, type] : TheRegistry().byName) names.push_back(name);
  return names;
}

// ---------------------------------------------------------------------------------------------
// Reading object trees

namespace {

// The parts are views into `path` and must not outlive it. An empty path gives no parts, "a/b"
// gives two, and a trailing slash adds none.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return parts;
}

constexpr std::string_view kObjectKeys = "name, tag, layer, active, transform, components, children";
constexpr std::string_view kInstanceKeys = "template, name, tag, layer, active, transform";

// Changes only the keys that are present. On a placed template, giving just a position therefore
// keeps the template's rotation and scale.
void ReadTransform(const Json& json, ParseContext& context, ObjectNode& node) {
  if (!json.is_object()) context.Fail("an object with position, rotation, scale", json);
  for (const auto& [key, value] : json.items()) {
    ParseContext::Step step(context, key);
    if (key == "position")
      node.position = data::ReadVec3(value, context);
    else if (key == "rotation")
      node.rotation = data::ReadVec3(value, context);
    else if (key == "scale")
      node.scale = data::ReadVec3(value, context);
    else
      context.FailWith("a transform key (position, rotation, scale)", Quoted(key));
  }
}

ComponentNode ReadComponent(const Json& json, ParseContext& context) {
  if (!json.is_object()) context.Fail("a component object {\"type\": ...}", json);
  if (!json.contains("type")) context.FailWith("a component object with a \"type\"", "none");
  ComponentNode node;
  {
    // The type is resolved before anything else because its field list decides how the other keys
    // are read, wherever "type" stands in the object.
    ParseContext::Step step(context, "type");
    const Json& type = json.at("type");
    if (!type.is_string()) context.Fail("a component type name", type);
    node.type = FindComponentType(type.get_ref<const std::string&>());
    if (!node.type) context.Fail("a registered component type", type);
  }
  if (json.contains("enabled")) {
    ParseContext::Step step(context, "enabled");
    node.enabled = data::ReadBool(json.at("enabled"), context);
  }
  // "type" and "enabled" belong to the component entry itself, so they are kept from the field
  // list, which would refuse them as unknown.
  node.fields = node.type->fields.Read(json, context, node.type->name, {"type", "enabled"});
  return node;
}

// The keys an object and a placed template share.
bool ReadCommonKey(const std::string& key, const Json& value, ParseContext& context, ObjectNode& node) {
  // Returns false for a key it does not know, without failing, so that ReadObject can try its own
  // keys and each caller can list the keys valid there.
  if (key == "name")
    node.name = data::ReadString(value, context);
  else if (key == "tag")
    node.tag = data::ReadString(value, context);
  else if (key == "layer")
    node.layer = data::ReadLayer(value, context);
  else if (key == "active")
    node.active = data::ReadBool(value, context);
  else if (key == "transform")
    ReadTransform(value, context, node);
  else
    return false;
  return true;
}

ObjectNode ReadObject(const Json& json, ParseContext& context);

// Checked as each object or placed template joins its parent, so the count never gets far past the limit.
void CheckObjectCount(int count, ParseContext& context) {
  // Reaching the limit exactly is allowed. The caller passes the running total of the subtree, or
  // of the scene's roots, read so far.
  if (count > kMaxObjectsPerFile)
    context.FailWith("at most " + std::to_string(kMaxObjectsPerFile) +
                         " objects in one file (placed templates counted as placed)",
                     std::to_string(count) + " by here");
}

// {"template": "prefabs/x.json", ...overrides}: a copy of the template's tree, its refs its own.
ObjectNode ReadPlacedTemplate(const Json& json, ParseContext& context) {
  const Json& path = json.at("template");
  if (!path.is_string()) {
    ParseContext::Step step(context, "template");
    context.Fail("a template path", path);
  }
  std::shared_ptr<Template> placed;
  {
    ParseContext::Step step(context, "template");
    // Never left out, even for a content check: what is placed is part of this file's tree.
    placed = data::LoadTemplateAt(path.get<std::string>(), context);
    // Must come before Root() is copied: a template that contains itself would otherwise be placed
    // while its own tree is still being read.
    if (!placed->Ready()) context.FailWith("a template that does not contain itself", Quoted(placed->Path()));
  }
  // A copy, so the overrides below change this placement and not the shared template. Its height
  // and count come along, which lets the parent's limits include the template's whole tree.
  ObjectNode node = placed->Root();
  // Makes the builder open a new scope here, so references written in the template resolve inside
  // this copy and not among the objects of the file that places it.
  node.scopeRoot = true;
  for (const auto& [key, value] : json.items()) {
    if (key == "template") continue;
    ParseContext::Step step(context, key);
    // Components and children are refused here; a placement can override only what the common keys
    // cover.
    if (!ReadCommonKey(key, value, context, node))
      context.FailWith("a key of a placed template (" + std::string(kInstanceKeys) + ")", Quoted(key));
  }
  return node;
}

ObjectNode ReadObject(const Json& json, ParseContext& context) {
  if (!json.is_object()) context.Fail("an object", json);
  // One "template" key turns the whole object into a placement, so the other keys are then read by
  // the placement's rules.
  if (json.contains("template")) return ReadPlacedTemplate(json, context);
  ObjectNode node;
  node.name = "GameObject";
  for (const auto& [key, value] : json.items()) {
    ParseContext::Step step(context, key);
    if (ReadCommonKey(key, value, context, node)) continue;
    if (key == "components") {
      data::ForEachElement(value, context, [&](const Json& c) { node.components.push_back(ReadComponent(c, context)); });
    } else if (key == "children") {
      data::ForEachElement(value, context, [&](const Json& c) {
        node.children.push_back(ReadObject(c, context));
        // Takes the deepest child: with children of height 1 and 3, this becomes at least 4. The
        // limit matters even for shallow JSON, because placed templates add their height without
        // adding nesting to the file.
        node.height = std::max(node.height, node.children.back().height + 1);
        if (node.height > kMaxObjectDepth)
          context.FailWith("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep",
                           "deeper nesting");
        // A child's count covers its whole subtree, so placing a template of 50 objects adds 50,
        // not 1.
        node.count += node.children.back().count;
        CheckObjectCount(node.count, context);
      });
    } else {
      context.FailWith("an object key (" + std::string(kObjectKeys) + ")", Quoted(key));
    }
  }
  return node;
}

// Follows the same rules as BuildScope::Resolve, so a path accepted here leads to the matching
// object once built; change the two together. Without `pathStartsWithRoot` the path begins below
// the first root, so `roots` must not be empty.
const ObjectNode* FindNode(const std::vector<const ObjectNode*>& roots, bool pathStartsWithRoot,
                           std::string_view path) {
  if (!pathStartsWithRoot) return roots.front()->FindChild(path);
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const ObjectNode* root : roots) {
    if (root->name != first) continue;
    // The first root of that name decides: if the rest of the path is not found under it, a later
    // root of the same name is not tried.
    return slash == std::string_view::npos ? root : root->FindChild(path.substr(slash + 1));
  }
  return nullptr;
}

}  // namespace

// Takes the first child of the right name at each level and does not go back to try a namesake. An
// empty path gives the node itself.
const ObjectNode* ObjectNode::FindChild(std::string_view path) const {
  const ObjectNode* node = this;
  for (std::string_view part : SplitPath(path)) {
    const ObjectNode* next = nullptr;
    for (const auto& child : node->children)
      if (child.name == part) {
        next = &child;
        break;
      }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

// Checks a whole document's references once every object of it has been read.
class DocumentReader {
 public:
  static void CheckRefs(ParseContext& context, const std::vector<const ObjectNode*>& roots, bool sceneRoots) {
    for (const auto& pending : context.refs_) {
      // References inside placed templates are not in this list; they were noted and checked when
      // the template's own file was read.
      const ObjectNode* target = FindNode(roots, sceneRoots, pending.ref.path);
      if (!target) FailAt(context.File(), pending.ref.location, "a path to an object of this file", Quoted(pending.ref.path));
      if (!pending.accepts) continue;
      bool found = false;
      // Nodes hold no live components yet, so the type's prototype answers for them. One accepted
      // component on the target is enough.
      for (const auto& c : target->components) found = found || pending.accepts(c.type->Prototype());
      if (!found) FailAt(context.File(), pending.ref.location, pending.wanted, Quoted(pending.ref.path) + " without one");
    }
    context.refs_.clear();
  }
};

namespace {
// Visits a node before its children and includes nodes copied from placed templates, so a check
// sees them as part of this file's tree.
void RunTreeChecks(const ObjectNode& node, ParseContext& context) {
  for (const auto& c : node.components)
    if (const auto& check = c.type->fields.GetTreeCheck()) check(node, context);
  for (const auto& child : node.children) RunTreeChecks(child, context);
}
}  // namespace

ObjectNode ReadObjectDocument(const Json& document, ParseContext& context) {
  ObjectNode root = ReadObject(document, context);
  // Runs after the whole tree is read, as a path may point to a later object. Here paths start
  // below the root, so "Arm/Hand" is a grandchild and "" the root.
  DocumentReader::CheckRefs(context, {&root}, false);
  RunTreeChecks(root, context);
  return root;
}

std::vector<ObjectNode> ReadSceneDocument(const Json& document, ParseContext& context) {
  if (!document.is_object()) context.Fail("a scene {\"objects\": [...]}", document);
  std::vector<ObjectNode> roots;
  for (const auto& [key, value] : document.items()) {
    ParseContext::Step step(context, key);
    if (key != "objects") context.FailWith("a scene key (objects)", Quoted(key));
    // Adds up over the roots, since ReadObject limits only the subtree of a single one.
    int count = 0;
    data::ForEachElement(value, context, [&](const Json& o) {
      roots.push_back(ReadObject(o, context));
      count += roots.back().count;
      CheckObjectCount(count, context);
    });
  }
  std::vector<const ObjectNode*> pointers;
  // Pointers are taken only now that the vector has stopped growing; an earlier push_back could
  // have moved the nodes.
  for (const auto& r : roots) pointers.push_back(&r);
  // FindNode needs a root to start from in one of its modes; a scene without objects has no
  // references to check anyway.
  if (!pointers.empty()) DocumentReader::CheckRefs(context, pointers, true);
  for (const auto& r : roots) RunTreeChecks(r, context);
  return roots;
}

// ---------------------------------------------------------------------------------------------
// Building

GameObject* BuildScope::Resolve(const RefPath& ref) const {
  // With a single root the path starts below it; in a scene the first part names a root, so
  // "Player/Gun" looks for Gun under the first root called Player. Null means nothing was found.
  if (root_) return ref.path.empty() ? root_ : root_->FindChild(ref.path);
  const std::string_view path = ref.path;
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (GameObject* root : roots_) {
    if (root->Name() != first) continue;
    return slash == std::string_view::npos ? root : root->FindChild(path.substr(slash + 1));
  }
  return nullptr;
}

namespace {

// Builds detached trees from nodes, then sets every field once the whole tree exists.
class Builder {
 public:
  explicit Builder(Engine& engine) : engine_(engine) {}

  std::shared_ptr<GameObject> BuildDetached(const ObjectNode& node, const BuildScope* scope) {
    auto root = engine_.CreateDetached(node.name);
    // A template's root, or a tree built without an outer scope, gets a scope of its own; other
    // scene roots share the one passed in.
    Fill(*root, node, node.scopeRoot || !scope ? &NewScope(root.get()) : scope);
    return root;
  }

  BuildScope& NewScope(GameObject* root) { return scopes_.emplace_back(root); }
  BuildScope& NewScope(std::vector<GameObject*> roots) { return scopes_.emplace_back(std::move(roots)); }

  // Must run after the trees are built and the scopes are complete, since a field may refer to an
  // object created later than its own component. The nodes given to BuildDetached and the objects
  // it returned must still be alive, as the pending entries hold plain pointers to both.
  void ApplyFields() {
    for (const auto& p : pending_) {
      void* target = p.node->type->target(*p.component);
      for (const auto& field : p.node->fields) field(target, *p.scope);
    }
  }

 private:
  struct Pending {
    Component* component;
    const ComponentNode* node;
    const BuildScope* scope;
  };

  void Fill(GameObject& object, const ObjectNode& node, const BuildScope* scope) {
    object.SetTag(node.tag);
    object.SetLayer(node.layer);
    object.SetActive(node.active);
    object.SetLocalPosition(node.position);
    object.SetLocalEulerAngles(node.rotation);
    object.SetLocalScale(node.scale);
    for (const auto& c : node.components) {
      std::shared_ptr<Component> component = c.type->create();
      component->SetEnabled(c.enabled);
      // The raw pointer is taken before ownership moves to the object on the next line; it stays
      // valid while the object keeps the component.
      pending_.push_back({component.get(), &c, scope});
      object.AddComponent(std::move(component));
    }
    for (const auto& child : node.children) {
      GameObject* built = engine_.CreateObject(child.name, &object);
      // A template placed deeper in the tree starts a new scope at its own root, and its
      // descendants inherit that one.
      Fill(*built, child, child.scopeRoot ? &NewScope(built) : scope);
    }
  }

  Engine& engine_;
  std::deque<BuildScope> scopes_;  // stable addresses for the pending fields
  std::vector<Pending> pending_;
};

}  // namespace

// Runs the appliers on a component that belongs to no object, so a check can look at the values it
// would get.
std::shared_ptr<Component> BuildComponentForCheck(const ComponentNode& node) {
  std::shared_ptr<Component> component = node.type->create();
  void* target = node.type->target(*component);
  // A scope without a root resolves every reference to null, so reference fields read as none
  // here.
  const BuildScope nothing(nullptr);
  for (const auto& field : node.fields) field(target, nothing);
  return component;
}

GameObject* Instantiate(Engine& engine, const Template& t, GameObject* parent) {
  if (!t.Ready()) throw ContentError(t.Path() + ": /: expected a template that does not contain itself, found one");
  Builder builder(engine);
  auto root = builder.BuildDetached(t.Root(), nullptr);
  // Fields are set before Attach, so the object joins the engine complete, and an applier that
  // throws leaves nothing attached.
  builder.ApplyFields();
  return engine.Attach(std::move(root), parent, true);
}

GameObject* Instantiate(const Template& t, GameObject* parent) {
  // The parent's engine is used when there is a parent, so the new object lands beside it even if
  // another engine is current.
  return Instantiate(parent ? parent->GetEngine() : Engine::Current(), t, parent);
}

std::vector<GameObject*> BuildRoots(Engine& engine, const std::vector<ObjectNode>& roots) {
  Builder builder(engine);
  std::vector<GameObject*> raw;
  std::vector<std::shared_ptr<GameObject>> built;
  // Roots' names are needed by the scene scope before any root is filled.
  BuildScope* scene = &builder.NewScope(std::vector<GameObject*>{});
  for (const auto& node : roots) {
    // The nodes are passed by reference and their addresses kept until ApplyFields, so `roots`
    // must not change in between.
    auto object = builder.BuildDetached(node, scene);
    raw.push_back(object.get());
    built.push_back(std::move(object));
  }
  *scene = BuildScope(raw);
  // The scene scope was refilled in place just above. The pending fields hold its address, so they
  // now see every root, and a reference from the first root to the last one resolves.
  builder.ApplyFields();
  std::vector<GameObject*> attached;
  // Attached in a separate pass, after the fields of all roots are set, so no root joins the
  // engine while another is unfinished. The result keeps the order of `roots`.
  for (auto& object : built) attached.push_back(engine.Attach(std::move(object), nullptr, true));
  return attached;
}

// ---------------------------------------------------------------------------------------------
// Scenes

float SceneLoad::Progress() const {
  // Moves in steps, not smoothly: 0 until the file is parsed, 0.9 until the load is done, then 1.
  if (done_) return 1.0f;
  return parsed_ ? 0.9f : 0.0f;
}

}  // namespace rulo
