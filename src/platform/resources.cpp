/*
 * Finds, loads and caches content files, and switches the running engine from one scene to
 * another. A path is first normalized to a form relative to the content root, which also serves as
 * cache key; a loader is then picked by asset type and extension from a table that registrations
 * fill. Scene requests are checked against the scene list and queued, and a frame hook works
 * through the queue in order after the frame's destructions. Bad content is reported as a
 * ContentError that names the file.
 */
#include "platform/resources.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/render.h"

// Static: other parts of the program may carry their own copy of the image code.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fs = std::filesystem;

namespace rulo {

// ---------------------------------------------------------------------------------------------
// Asset loaders

namespace {

// Registration and lookup both pass through here, so "PNG", ".png" and "png" all meet at the key
// "png".
std::string NormalExtension(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string out(extension);
  // Going through unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

std::string ExtensionOf(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension, while
  // "v1.2/wall.PNG" gives "png".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return NormalExtension(path.substr(dot + 1));
}

std::map<std::pair<std::type_index, std::string>, AssetLoader>& Loaders() {
  // Local to the function so that it is constructed on first use. Registrations in other source
  // files run during static initialization, in no fixed order, and may come first.
  static std::map<std::pair<std::type_index, std::string>, AssetLoader> loaders;
  return loaders;
}

// At this limit the decoded image takes 8192 x 8192 x 4 bytes, or 256 MiB.
constexpr int kMaxTextureSide = 8192;

std::shared_ptr<Texture> LoadPng(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The size test must come first, or memcmp could read past the end of a short file. A file that
  // can't be opened gives no bytes and ends here too.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw ContentError(file + ": expected a PNG image, found data that is not PNG");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  // The decoder takes its length as an int, so larger sizes are capped instead of wrapping to a
  // negative number.
  const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels))
    throw ContentError(file + ": expected a PNG image, found a damaged one");
  // Checked before decoding, so a tampered header cannot ask for gigabytes.
  if (width > kMaxTextureSide || height > kMaxTextureSide)
    throw ContentError(file + ": expected a PNG image at most 8192 pixels a side, found " + std::to_string(width) +
                       "x" + std::to_string(height));
  // The final 4 asks for RGBA whatever the file holds, which matches the four bytes per pixel used
  // below. The channels variable still receives the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
  if (!pixels) throw ContentError(file + ": expected a PNG image, found a damaged one");
  auto texture = std::make_shared<Texture>();
  texture->path = file;
  texture->width = width;
  texture->height = height;
  texture->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Files store the top row first; textures keep the bottom row first.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // With a height of 3, file row 0 lands in texture row 2, row 1 stays and row 2 lands in row 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(texture->rgba.data() + static_cast<std::size_t>(height - 1 - y) * row,
                pixels + static_cast<std::size_t>(y) * row, row);
  stbi_image_free(pixels);
  return texture;
}

const AssetLoaderRegistration<Texture> kPngLoader("png", &LoadPng);

}  // namespace

void RegisterAssetLoader(std::type_index type, std::string extension, AssetLoader loader) {
  // Registering the same type and extension again replaces the earlier loader.
  Loaders()[{type, NormalExtension(extension)}] = std::move(loader);
}

const AssetLoader* FindAssetLoader(std::type_index type, std::string_view extension) {
  auto& loaders = Loaders();
  auto it = loaders.find({type, NormalExtension(extension)});
  // The pointer leads into the table. It stays valid when more loaders are added, since a std::map
  // doesn't move its entries.
  return it == loaders.end() ? nullptr : &it->second;
}

// Makes the list for error messages, such as ".json, .png", in the table's sorted order.
std::string AssetExtensions(std::type_index type) {
  std::string out;
  for (const auto& [key, loader] : Loaders())
    if (key.first == type) out += (out.empty() ? "." : ", .") + key.second;
  return out.empty() ? "no loader registered" : out;
}

// ---------------------------------------------------------------------------------------------
// Content

Content::Content(Engine& engine) : engine_(engine), root_(RULO_DEFAULT_CONTENT_DIR) {}

void Content::SetRoot(std::string root) {
  root_ = root.empty() ? std::string(RULO_DEFAULT_CONTENT_DIR) : std::move(root);
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  // Cache keys are relative to the root, so under a new root the same key may mean another file.
  // The layers are read last because they are looked up through the new root.
  assets_.clear();
  templates_.clear();
  ReadLayers();
}

// Works on the text alone and doesn't touch the disk. "a/./b//../c.png" becomes "a/c.png", so
// different spellings of one path share a cache entry.
std::optional<std::string> Content::Normalize(std::string_view path) {
  // Turns away absolute paths, drive letters such as "C:", backslashes, which some platforms treat
  // as separators, and a NUL, where system calls would cut the path short.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos || (path.size() > 1 && path[1] == ':'))
    return std::nullopt;
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With nothing left to step back from, the path would climb above the root: "../x" and
      // "a/../../x" both end here.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // Paths such as "." or "a/.." name the root folder itself, which can't be loaded as a file.
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (auto part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

// Just joins the two parts. The argument must already have come through Normalize, since nothing
// is checked here.
std::string Content::FullPath(std::string_view normalizedPath) const {
  return root_ + "/" + std::string(normalizedPath);
}

// Normalize judges the text of a path, while this judges where it leads on disk. File system
// errors count as "not there" instead of throwing.
bool Content::Exists(std::string_view normalizedPath) const {
  std::error_code error;
  const fs::path full = FullPath(normalizedPath);
  if (!fs::is_regular_file(full, error)) return false;
  // A link inside the folder must not lead out of it.
  const fs::path root = fs::canonical(root_, error);
  if (error) return false;
  const fs::path target = fs::canonical(full, error);
  if (error) return false;
  // Compares whole path components, not characters, so with the root "/data/content" a target in
  // "/data/content2" doesn't pass. The root must be used up completely for the target to lie
  // within it.
  const auto [rootEnd, targetIt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  return rootEnd == root.end();
}

// The throwing form of Normalize, which the loading methods call first.
std::string Content::Confined(std::string_view path) const {
  const auto normal = Normalize(path);
  if (!normal)
    throw ContentError(root_ + ": /: expected a path inside the content folder, found \"" + std::string(path) + "\"");
  return *normal;
}

std::string Content::ReadText(std::string_view path) const {
  const std::string normal = Confined(path);
  const std::string full = FullPath(normal);
  if (!Exists(normal)) throw ContentError(full + ": /: expected a content file, found none");
  std::ifstream in(full, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw ContentError(full + ": /: expected a readable file, found a read error");
  return text.str();
}

Json Content::ParseJson(const std::string& text, const std::string& file) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The library counts bytes; people count lines and columns.
    const std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string detail = e.what();
    // The library's message already carries a position before its first ": ", so the text up to
    // there is cut to avoid giving it twice. If the pattern isn't found, the message stays whole.
    const auto at = detail.find(": ", detail.find("column"));
    if (at != std::string::npos) detail = detail.substr(at + 2);
    throw ContentError(file + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                       ": expected JSON, found " + detail);
  }
}

std::shared_ptr<void> Content::LoadAsset(std::type_index type, std::string_view path) {
  const std::string normal = Confined(path);
  // The type is part of the key, so one file asked for as two types gets two entries and a cached
  // pointer is handed out just for the type it was made as.
  auto key = std::make_pair(type, normal);
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  const std::string full = FullPath(normal);
  // Picked before the file is looked for, so a path with the wrong extension is reported as the
  // wrong kind even if nothing is there.
  const AssetLoader* loader = FindAssetLoader(type, ExtensionOf(normal));
  if (!loader)
    throw ContentError(full + ": /: expected a " + data::TypeLabel(type) + " asset (" + AssetExtensions(type) +
                       "), found another kind of file");
  if (!Exists(normal)) throw ContentError(full + ": /: expected a content file, found none");
  // The loader gets this Content as well, so that it can load what its file refers to, such as a
  // material's texture. The result is cached only after success, so a failed load is tried again
  // on the next request.
  std::shared_ptr<void> asset = (*loader)(*this, full);
  if (!asset) throw ContentError(full + ": /: expected a " + data::TypeLabel(type) + " asset, found nothing");
  assets_.emplace(std::move(key), asset);
  return asset;
}

std::shared_ptr<Template> Content::LoadTemplate(std::string_view path) {
  const std::string normal = Confined(path);
  if (auto it = templates_.find(normal); it != templates_.end()) return it->second;
  // Cached before reading, so that a field naming its own file gets this same template.
  std::shared_ptr<Template> t(new Template(normal));
  templates_.emplace(normal, t);
  try {
    const std::string full = FullPath(normal);
    const Json document = ParseJson(ReadText(normal), full);
    ParseContext context(*this, full);
    t->root_ = ReadObjectDocument(document, context);
    // Without a name in the document the file's stem is used: "door.json" gives "door".
    if (!document.contains("name")) t->root_.name = fs::path(normal).stem().string();
    t->ready_ = true;
  } catch (...) {
    // Takes the early cache entry out again, so the next request reads the file anew instead of
    // receiving a half-filled template.
    templates_.erase(normal);
    throw;
  }
  return t;
}

void Content::ReadLayers() {
  const std::string normal = "layers.json";
  // The file is optional; without it no layer names are set here.
  if (!Exists(normal)) return;
  const std::string full = FullPath(normal);
  const Json document = ParseJson(ReadText(normal), full);
  ParseContext context(*this, full);
  if (!document.is_object()) context.Fail("an object of layer numbers to names", document);
  for (const auto& [key, value] : document.items()) {
    ParseContext::Step step(context, key);
    int layer = -1;
    const auto parsed = std::from_chars(key.data(), key.data() + key.size(), layer);
    // from_chars stops at the first character it can't use, so the end pointer must be compared as
    // well: "8" passes, while "8x" would otherwise count as 8.
    if (parsed.ec != std::errc() || parsed.ptr != key.data() + key.size() || layer < 0 || layer > 31)
      context.FailWith("a layer number 0 to 31", "\"" + key + "\"");
    const std::string name = data::ReadString(value, context);
    if (name.empty()) context.Fail("a layer name", value);
    engine_.SetLayerName(layer, name);
  }
}

// ---------------------------------------------------------------------------------------------
// Scenes

namespace {
// Carries the result of a parse from a worker thread or a direct call. A non-empty error means
// that the document must not be used.
struct ParsedScene {
  Json document;
  std::string error;  // a ContentError's text, raised again on the main thread
};

// Needs nothing but the path and touches neither the engine nor the caches, so it can run on a
// worker thread. A ContentError is turned into text here for the main thread to raise.
ParsedScene ParseSceneFile(const std::string& full) {
  ParsedScene parsed;
  try {
    std::ifstream in(full, std::ios::binary);
    if (!in) throw ContentError(full + ": /: expected a scene file, found none");
    std::ostringstream text;
    text << in.rdbuf();
    parsed.document = Content::ParseJson(text.str(), full);
  } catch (const ContentError& e) {
    parsed.error = e.what();
  }
  return parsed;
}
}  // namespace

struct SceneManager::Pending {
  int buildIndex = 0;
  std::shared_ptr<SceneLoad> load;  // none for a plain LoadScene
  // Set only for asynchronous loads, so it may be asked for a result only when load is set. As it
  // comes from std::async, destroying it waits for the worker to finish.
  std::future<ParsedScene> parse;
};

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
  // After the frame's destructions: this frame is drawn with the old scene, the next with the new one.
  hook_ = engine_.AddFrameHook(FramePhase::AfterDestructions, 0, [this] { EndOfFrame(); });
}

// The hook holds a plain pointer to this manager and would call into a destroyed object if it
// stayed registered.
SceneManager::~SceneManager() { engine_.RemoveFrameHook(hook_); }

void SceneManager::ReadSceneList() {
  if (listRead_) return;
  Content& content = engine_.Service<Content>();
  const std::string full = content.FullPath("scenes.json");
  const Json document = Content::ParseJson(content.ReadText("scenes.json"), full);
  ParseContext context(content, full);
  if (!document.is_object() || !document.contains("scenes"))
    context.Fail("{\"scenes\": [\"scenes/boot.json\", ...]}", document);
  // Collected in a local list and stored once everything has been read, so an error leaves the
  // members as they were and the next call tries again. The order in the file gives the build
  // indices.
  std::vector<std::string> scenes;
  for (const auto& [key, value] : document.items()) {
    ParseContext::Step step(context, key);
    if (key != "scenes") context.FailWith("a key of the scene list (scenes)", "\"" + key + "\"");
    data::ForEachElement(value, context, [&](const Json& path) {
      const std::string written = data::ReadString(path, context);
      const auto normal = Content::Normalize(written);
      if (!normal) context.FailWith("a path inside the content folder", "\"" + written + "\"");
      scenes.push_back(*normal);
    });
  }
  scenes_ = std::move(scenes);
  listRead_ = true;
}

// Also makes sure that the list has been read, so after it returns callers can index scenes_
// directly.
void SceneManager::CheckIndex(int buildIndex) {
  ReadSceneList();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size()))
    throw ContentError(engine_.Service<Content>().FullPath("scenes.json") + ": /scenes: expected a scene with build index " +
                       std::to_string(buildIndex) + ", found " + std::to_string(scenes_.size()) + " scenes");
}

int SceneManager::SceneCount() {
  ReadSceneList();
  return static_cast<int>(scenes_.size());
}

std::string SceneManager::ScenePath(int buildIndex) {
  CheckIndex(buildIndex);
  return scenes_[static_cast<std::size_t>(buildIndex)];
}

// Only queues the request. A bad index throws here, but the scene file is first opened in
// EndOfFrame, so errors inside it surface there.
void SceneManager::LoadScene(int buildIndex) {
  CheckIndex(buildIndex);
  auto pending = std::make_shared<Pending>();
  pending->buildIndex = buildIndex;
  pending_.push_back(std::move(pending));
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(int buildIndex) {
  CheckIndex(buildIndex);
  auto load = std::make_shared<SceneLoad>();
  load->buildIndex_ = buildIndex;
  auto pending = std::make_shared<Pending>();
  pending->buildIndex = buildIndex;
  pending->load = load;
  // Only the file read and the JSON parse run off the main thread; objects are built on it.
  const std::string full = engine_.Service<Content>().FullPath(ScenePath(buildIndex));
  pending->parse = std::async(std::launch::async, [full, load] {
    ParsedScene parsed = ParseSceneFile(full);
    // Set whether or not the parse succeeded; an error text waits in the result until EndOfFrame
    // raises it.
    load->parsed_ = true;
    return parsed;
  });
  pending_.push_back(std::move(pending));
  return load;
}

// Skips the queue and switches before it returns. A missing or malformed file throws before the
// running scene is touched.
void SceneManager::LoadSceneNow(int buildIndex) {
  const std::string full = engine_.Service<Content>().FullPath(ScenePath(buildIndex));
  ParsedScene parsed = ParseSceneFile(full);
  if (!parsed.error.empty()) throw ContentError(parsed.error);
  Activate(buildIndex, parsed.document);
}

// Reads every listed scene as activation would but builds no objects from it, and stops at the
// first error.
void SceneManager::CheckAll() {
  Content& content = engine_.Service<Content>();
  for (int index = 0; index < SceneCount(); ++index) {
    const std::string full = content.FullPath(ScenePath(index));
    const ParsedScene parsed = ParseSceneFile(full);
    if (!parsed.error.empty()) throw ContentError(parsed.error);
    ParseContext context(content, full);
    ReadSceneDocument(parsed.document, context);
  }
}

void SceneManager::EndOfFrame() {
  while (!pending_.empty()) {
    std::shared_ptr<Pending> next = pending_.front();
    // Once activation is allowed the switch waits for the parse, so a run is the same whatever the thread timing.
    if (next->load && !next->load->allowActivation) break;
    // Removed before anything can throw, so a bad scene isn't tried again every frame and later
    // requests stay queued. The copied pointer keeps the entry alive for the rest of the pass.
    pending_.erase(pending_.begin());
    // For an asynchronous load this blocks until the worker has finished. A plain load reads its
    // file here and now.
    ParsedScene parsed = next->load ? next->parse.get()
                                    : ParseSceneFile(engine_.Service<Content>().FullPath(ScenePath(next->buildIndex)));
    if (!parsed.error.empty()) throw ContentError(parsed.error);
    Activate(next->buildIndex, parsed.document);
    if (next->load) next->load->done_ = true;
  }
}

void SceneManager::Activate(int buildIndex, const Json& document) {
  Content& content = engine_.Service<Content>();
  // Checked whole before the old scene goes, so a bad scene leaves the running one alone.
  ParseContext context(content, content.FullPath(ScenePath(buildIndex)));
  const std::vector<ObjectNode> roots = ReadSceneDocument(document, context);
  engine_.DestroyNonPersistentNow();
  // Changed before the new roots are built, so that code run while building already finds the new
  // index.
  activeIndex_ = buildIndex;
  BuildRoots(engine_, roots);
}

}  // namespace rulo
