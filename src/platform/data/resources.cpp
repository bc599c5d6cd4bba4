/*
 * Turns files of a content folder into cached assets, templates and running scenes, with a
 * ContentError naming the file when one does not fit. A requested path is normalized, confined to
 * the folder (or the overlay in front of it), read within a size limit and handed to a registered
 * loader or to the JSON reader. While one file is read, the assets it asks for are noted on a
 * stack of lists, so a template ends up holding what it needs, directly or through another asset.
 * Scene loads are checked and queued at once, then carried out in request order by a hook at the
 * end of the frame; threads do no more than read and parse. SetRoot empties the caches and totals
 * before reading from the new folder.
 */
#include "platform/data/resources.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/compat.h"
#include "platform/base/log.h"


namespace fs = std::filesystem;

namespace rulo {

// ---------------------------------------------------------------------------------------------
// Asset loaders

namespace {

// Makes ".PNG", "PNG" and "png" the same key, so registering and finding a loader agree. The cast
// to unsigned char matters because tolower is undefined for negative char values.
std::string NormalExtension(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string out(extension);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The last dot counts only when it comes after the last slash: "packs.v2/readme" has no extension,
// while "art/Hero.PNG" gives "png".
std::string ExtensionOf(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return NormalExtension(path.substr(dot + 1));
}

// Created on the first call, so a registration made during static initialization finds the map
// built whatever the order of source files.
std::map<std::pair<std::type_index, std::string>, AssetLoader>& Loaders() {
  static std::map<std::pair<std::type_index, std::string>, AssetLoader> loaders;
  return loaders;
}

// Rounds up, so a small limit does not read as zero: 1 byte gives "1 MiB" and 1.5 MiB gives "2
// MiB".
std::string Mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

}  // namespace


// Expects a path already passed through Normalize. A dangling link counts as Missing, because
// exists follows links, and so does any path that cannot be resolved.
ContentPlace LocateInFolder(const std::string& root, std::string_view normalizedPath) {
  std::error_code error;
  const fs::path full = root + "/" + std::string(normalizedPath);
  if (!fs::exists(full, error)) return ContentPlace::Missing;
  // A link inside the folder must not lead out of it.
  const fs::path canonicalRoot = fs::canonical(root, error);
  if (error) return ContentPlace::Missing;
  const fs::path target = fs::canonical(full, error);
  if (error) return ContentPlace::Missing;
  // Compares whole path components, not characters: with root /a/content, a target of
  // /a/content2/x differs at the third name and is Outside, though its text starts the same.
  const auto [rootEnd, targetIt] =
      std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), target.begin(), target.end());
  if (rootEnd != canonicalRoot.end()) return ContentPlace::Outside;
  return fs::is_regular_file(target, error) ? ContentPlace::File : ContentPlace::NotAFile;
}

// Follows links, so it describes what a link points to. A failed status query lands in the default
// case instead of throwing.
std::string DescribeNonFile(const std::string& path) {
  std::error_code error;
  switch (fs::status(path, error).type()) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    case fs::file_type::socket: return "a socket";
    default: return "something that is not a file";
  }
}

// Returns quietly for a regular file and throws for everything else. The Outside case throws its
// own text because "found" alone would not explain a link.
void RequireFileInFolder(const std::string& root, std::string_view normalizedPath, std::string_view what) {
  const std::string full = root + "/" + std::string(normalizedPath);
  std::string found;
  switch (LocateInFolder(root, normalizedPath)) {
    case ContentPlace::File: return;
    case ContentPlace::Missing: found = "none"; break;
    case ContentPlace::Outside:
      throw ContentError(full + ": /: expected a file inside the content folder, found a link leading out of it");
    case ContentPlace::NotAFile: found = DescribeNonFile(full); break;
  }
  throw ContentError(full + ": /: expected " + std::string(what) + ", found " + found);
}

std::string ReadBoundedFile(const std::string& file, std::size_t limit, std::string_view what) {
  const auto tooLarge = [&] {
    return ContentError(file + ": /: expected " + std::string(what) + " of at most " + Mebibytes(limit) +
                        ", found a larger file");
  };
  // A plain file says its size: a huge one is refused before a byte is read.
  std::error_code error;
  // The error test comes last on purpose: file_size returns the largest possible number when it
  // fails, which would look like a huge file. On such a failure the bounded read below decides.
  if (fs::is_regular_file(file, error) && fs::file_size(file, error) > limit && !error) throw tooLarge();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(file + ": /: expected " + std::string(what) + ", found no readable file");
  // Read in pieces up to one byte past the limit: a device or a growing file cannot make us hold more.
  std::string bytes;
  char buffer[1 << 16];
  while (in && bytes.size() <= limit) {
    // Asking for limit + 1 in total is what tells "exactly at the limit" from "too large". With a
    // limit of 100000 the first read takes 65536 bytes and the second at most 34465, and a total
    // of 100001 is refused. The final short read sets the fail bit, yet gcount still reports its
    // bytes.
    in.read(buffer, static_cast<std::streamsize>(std::min<std::size_t>(sizeof buffer, limit + 1 - bytes.size())));
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (bytes.size() > limit) throw tooLarge();
  // Reaching the end of the file sets eof and fail but not bad, so testing bad keeps a normal end
  // from being reported as an error.
  if (in.bad()) throw ContentError(file + ": /: expected a readable file, found a read error");
  return bytes;
}

// Registering the same type and extension again replaces the earlier loader.
void RegisterAssetLoader(std::type_index type, std::string extension, AssetLoader loader) {
  Loaders()[{type, NormalExtension(extension)}] = std::move(loader);
}

// The pointer refers into the map, whose nodes stay put when more loaders are added. Null means
// nothing is registered for the pair.
const AssetLoader* FindAssetLoader(std::type_index type, std::string_view extension) {
  auto& loaders = Loaders();
  auto it = loaders.find({type, NormalExtension(extension)});
  return it == loaders.end() ? nullptr : &it->second;
}

// Builds the list for error messages, such as ".jpg, .png"; the map's key order makes it
// alphabetical.
std::string AssetExtensions(std::type_index type) {
  std::string out;
  for (const auto& [key, loader] : Loaders())
    if (key.first == type) out += (out.empty() ? "." : ", .") + key.second;
  return out.empty() ? "no loader registered" : out;
}

// ---------------------------------------------------------------------------------------------
// Content

Content::Content(Engine& engine) : engine_(engine), root_(RULO_DEFAULT_CONTENT_DIR) {}

// An empty root selects the default folder. Trailing slashes go, but a lone "/" stays. The caches
// are keyed by path inside the folder, so entries from the old root would answer for the new one
// if they were not cleared, and the totals restart with them. The layer names are read last
// because they are looked up through root_.
void Content::SetRoot(std::string root) {
  root_ = root.empty() ? std::string(RULO_DEFAULT_CONTENT_DIR) : std::move(root);
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  assets_.clear();
  templates_.clear();
  assetUses_.clear();
  pixels_ = 0;
  charged_.clear();
  lateFiles_.clear();
  standIns_.clear();
  waiting_.clear();
  ReadLayers();
  ReadLateFiles();
}

// Works on the text alone, without touching the disk. "scenes/./a//../boot.json" becomes
// "scenes/boot.json"; "a/../../b" is refused because the second ".." would climb above the folder,
// and "a/.." because nothing is left. Backslashes, NUL bytes, a leading slash and a colon as
// second character (a drive letter) are refused too. The result is the cache key, so spellings of
// one path share one entry.
std::optional<std::string> Content::Normalize(std::string_view path) {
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
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (auto part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::string Content::FullPath(std::string_view normalizedPath) const {
  return FolderOf(normalizedPath) + "/" + std::string(normalizedPath);
}

// The overlay wins only with a regular file inside it. Otherwise the answer is the root, even when
// the file is in neither, so errors then name the root's path. The disk is asked on every call.
const std::string& Content::FolderOf(std::string_view normalizedPath) const {
  if (!overlay_.empty() && LocateInFolder(overlay_, normalizedPath) == ContentPlace::File) return overlay_;
  return root_;
}

bool Content::Exists(std::string_view normalizedPath) const { return Locate(normalizedPath) == ContentPlace::File; }

void Content::ChargePixels(std::uint64_t pixels, const std::string& file) {
  // Subtracting from the limit, with the total capped first, keeps the unsigned arithmetic from
  // wrapping as a plain sum could. With a limit of 100 and 90 used, 10 more pass and 11 are
  // refused, leaving the total at 90.
  if (pixels > kMaxTotalPixels - std::min(pixels_, kMaxTotalPixels))
    throw ContentError(file + ": /: expected pictures of at most " + std::to_string(kMaxTotalPixels) +
                       " pixels in all, found " + std::to_string(pixels_ + pixels) + " with this one");
  pixels_ += pixels;
}

void Content::Charge(const AssetBudget& budget, std::uint64_t bytes, const std::string& file) {
  // Each budget name has its own running total, starting at zero on first use. The check follows
  // the same pattern as ChargePixels, and a refused charge is not added.
  std::uint64_t& total = charged_[budget.what];
  if (bytes > budget.limit - std::min(total, budget.limit))
    throw ContentError(file + ": /: expected " + std::string(budget.what) + " of at most " +
                       std::to_string(budget.limit) + " bytes in all, found " + std::to_string(total + bytes) +
                       " with this one");
  total += bytes;
}

std::string Content::Confined(std::string_view path) const {
  const auto normal = Normalize(path);
  if (!normal)
    throw ContentError(root_ + ": /: expected a path inside the content folder, found \"" + std::string(path) + "\"");
  return *normal;
}

std::string Content::ReadText(std::string_view path) const {
  const std::string normal = Confined(path);
  RequireFileInFolder(FolderOf(normal), normal, "a content file");
  return ReadBoundedFile(FullPath(normal), kMaxJsonBytes, "a content file");
}

namespace {

// Line and column (from 1) of a byte of the text.
std::string LineAndColumn(const std::string& text, std::size_t end) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What the JSON library would take badly: nesting deeper than readers may recurse, and numbers no
// double holds. One pass over the text, outside strings only.
void CheckJsonLimits(const std::string& text, const std::string& file) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (inString) {
      // Skipping the byte after a backslash keeps an escaped quote from ending the string early,
      // which would make the rest of the text be scanned in the wrong state.
      if (ch == '\\')
        ++i;
      else if (ch == '"')
        inString = false;
      continue;
    }
    if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > kMaxJsonDepth)
        throw ContentError(file + ": " + LineAndColumn(text, i) + ": expected JSON nested at most " +
                           std::to_string(kMaxJsonDepth) + " deep, found deeper nesting");
    } else if (ch == ']' || ch == '}') {
      // A stray closing bracket can take the depth below zero; that is left for the parser to
      // report.
      --depth;
    } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
      // Takes the whole run of number characters, well formed or not, since syntax is the parser's
      // job. The NUL test is needed because strchr also matches its own terminator. 1e400 becomes
      // infinity and is refused, while 1e-400 becomes zero and passes.
      std::size_t end = i;
      while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) && text[end] != '\0') ++end;
      const std::string number = text.substr(i, end - i);
      if (std::isinf(std::strtod(number.c_str(), nullptr)))
        throw ContentError(file + ": " + LineAndColumn(text, i) + ": expected a number within double range, found " +
                           (number.size() > 60 ? number.substr(0, 60) + "..." : number));
      // The loop's own increment then lands on the first character after the number.
      i = end - 1;
    }
  }
}

}  // namespace

Json Content::ParseJson(const std::string& text, const std::string& file) {
  // Runs before the parser so that the depth limit holds before any nested value is built.
  CheckJsonLimits(text, file);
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
    const auto at = detail.find(": ", detail.find("column"));
    if (at != std::string::npos) detail = detail.substr(at + 2);
    throw ContentError(file + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                       ": expected JSON, found " + detail);
  } catch (const Json::exception& e) {
    throw ContentError(file + ": /: expected JSON, found " + e.what());
  }
}

// While a file is read, the assets it asks the content for, found loaded or not.
class Content::ReadingFile {
 public:
  // Pushes a list that NoteUsed fills until this object goes. Nested reads push their own, so the
  // objects must end in reverse order, which scopes guarantee; the destructor pops even when a
  // loader throws.
  explicit ReadingFile(Content& content) : content_(content) { content_.reading_.emplace_back(); }
  ~ReadingFile() { content_.reading_.pop_back(); }
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;
  // Call it before the object goes out of scope, and once: it moves the list out and leaves the
  // entry on the stack.
  std::vector<UsedAsset> Take() { return std::move(content_.reading_.back()); }

 private:
  Content& content_;
};

std::shared_ptr<void> Content::LoadAsset(std::type_index type, std::string_view path) {
  const std::string normal = Confined(path);
  auto key = std::make_pair(type, normal);
  if (auto it = assets_.find(key); it != assets_.end()) {
    // A cache hit must still be noted, with all that the asset uses, or the file now being read
    // would miss assets that another file had loaded first.
    NoteUsed({type, it->second}, assetUses_[key]);
    return it->second;
  }
  const std::string full = FullPath(normal);
  const AssetLoader* loader = FindAssetLoader(type, ExtensionOf(normal));
  if (!loader)
    throw ContentError(full + ": /: expected a " + data::TypeLabel(type) + " asset (" + AssetExtensions(type) +
                       "), found another kind of file");
  if (const LateFile* late = LateFileOf(normal); late && Locate(normal) == ContentPlace::Missing)
    return LoadStandIn(type, normal, *late);
  RequireFileInFolder(FolderOf(normal), normal, "a content file");
  // A ceiling for every kind, whatever its loader reads (each also reads within the limit of its kind).
  std::error_code error;
  if (fs::file_size(full, error) > kMaxAssetBytes && !error)
    throw ContentError(full + ": /: expected an asset file of at most " + Mebibytes(kMaxAssetBytes) +
                       ", found a larger file");
  std::shared_ptr<void> asset;
  std::vector<UsedAsset> uses;
  {
    // The inner scope ends before NoteUsed below, so the asset is noted in the list of the file
    // that asked for it and not in its own.
    ReadingFile reading(*this);
    asset = (*loader)(*this, full);
    uses = reading.Take();
  }
  // Thrown before anything is stored, so a failed load leaves no cache entry and a later request
  // tries again.
  if (!asset) throw ContentError(full + ": /: expected a " + data::TypeLabel(type) + " asset, found nothing");
  NoteUsed({type, asset}, uses);
  // The order counts: uses is moved only after NoteUsed has read it, and key only after it has
  // indexed assetUses_.
  assetUses_[key] = std::move(uses);
  assets_.emplace(std::move(key), asset);
  return asset;
}

std::shared_ptr<Template> Content::LoadTemplate(std::string_view path) {
  const std::string normal = Confined(path);
  if (auto it = templates_.find(normal); it != templates_.end()) {
    // One still being read (naming itself, or named back) has no list yet: its reading notes its own.
    if (it->second->Ready())
      for (const UsedAsset& used : it->second->assets_) NoteUsed(used, {});
    return it->second;
  }
  // Cached before reading, so that a field naming its own file gets this same template.
  std::shared_ptr<Template> t(new Template(normal));
  templates_.emplace(normal, t);
  try {
    ReadingFile reading(*this);
    const std::string full = FullPath(normal);
    const Json document = ParseJson(ReadText(normal), full);
    ParseContext context(*this, full);
    t->root_ = ReadObjectDocument(document, context);
    // Without a "name" key the root object is named after its file: "templates/coin.json" gives
    // "coin".
    if (!document.contains("name")) t->root_.name = fs::path(normal).stem().string();
    // The list is filled before ready_ is set, because a cache hit reads assets_ as soon as the
    // template says it is ready.
    t->assets_ = reading.Take();
    t->ready_ = true;
  } catch (...) {
    // Removes the half-read template, so the next request reads the file again instead of finding
    // an unfinished one.
    templates_.erase(normal);
    throw;
  }
  // By now this file's own list is popped, so these go to the file that asked for the template, if
  // there is one. The list already includes what nested assets use, hence the empty second
  // argument.
  for (const UsedAsset& used : t->assets_) NoteUsed(used, {});
  return t;
}

void Content::NoteUsed(const UsedAsset& asset, const std::vector<UsedAsset>& itsUses) {
  // Nothing is being read, so the request came from outside any content file and there is no list
  // to add to.
  if (reading_.empty()) return;
  std::vector<UsedAsset>& uses = reading_.back();
  const auto note = [&uses](const UsedAsset& used) {
    // Compares by pointer, so an asset reached by several routes is listed once, at its first
    // place.
    const bool known = std::any_of(uses.begin(), uses.end(), [&](const UsedAsset& u) { return u.asset == used.asset; });
    if (!known) uses.push_back(used);
  };
  note(asset);
  for (const UsedAsset& used : itsUses) note(used);
}

void Content::ReadLayers() {
  const std::string normal = "layers.json";
  // Only a folder without the file keeps the engine's names; whatever else is there must be the file.
  if (Locate(normal) == ContentPlace::Missing) return;
  const std::string full = FullPath(normal);
  const Json document = ParseJson(ReadText(normal), full);
  ParseContext context(*this, full);
  if (!document.is_object()) context.Fail("an object of layer numbers to names", document);
  for (const auto& [key, value] : document.items()) {
    ParseContext::Step step(context, key);
    int layer = -1;
    // The whole key must be a number: "3x" stops early and is refused, as are "", "+3", "-1" and
    // "32". "07" is accepted as 7.
    const auto parsed = std::from_chars(key.data(), key.data() + key.size(), layer);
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
struct ParsedScene {
  Json document;
  std::string error;  // a ContentError's text, raised again on the main thread
};

// Runs off the main thread: it uses the folder's name, not the Content.
ParsedScene ParseSceneFile(const std::string& root, const std::string& normal) {
  // A ContentError becomes text in the result, so the caller must test error before using
  // document. Other exceptions are not caught here; in an async load they come out of the future's
  // get().
  ParsedScene parsed;
  const std::string full = root + "/" + normal;
  try {
    if (LocateInFolder(root, normal) == ContentPlace::Outside)
      throw ContentError(full + ": /: expected a scene file inside the content folder, found a link leading out of it");
    RequireFileInFolder(root, normal, "a scene file");
    parsed.document = Content::ParseJson(ReadBoundedFile(full, kMaxJsonBytes, "a scene file"), full);
  } catch (const ContentError& e) {
    parsed.error = e.what();
  }
  return parsed;
}
}  // namespace

struct SceneManager::Pending {
  int buildIndex = 0;
  std::shared_ptr<SceneLoad> load;  // none for a plain LoadScene
  // Valid only when load is set, so EndOfFrame tests load before calling get(). A future from
  // std::async waits in its destructor, so dropping a pending load blocks until its parse ends.
  std::future<ParsedScene> parse;
};

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
  // After the frame's destructions: this frame is drawn with the old scene, the next with the new one.
  hook_ = engine_.AddFrameHook(FramePhase::AfterDestructions, 0, [this] { EndOfFrame(); });
}

// The hook holds this manager's address and must not outlive it.
SceneManager::~SceneManager() { engine_.RemoveFrameHook(hook_); }

void SceneManager::ReadSceneList() {
  if (listRead_) return;
  Content& content = engine_.Service<Content>();
  const std::string full = content.FullPath("scenes.json");
  const Json document = Content::ParseJson(content.ReadText("scenes.json"), full);
  ParseContext context(content, full);
  if (!document.is_object() || !document.contains("scenes"))
    context.Fail("{\"scenes\": [\"scenes/boot.json\", ...]}", document);
  // Filled locally and stored at the end: if an entry is bad, listRead_ stays false and the next
  // call reads the list again. Build indices are positions in this list, and a repeated path keeps
  // both of its places.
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

// With 3 scenes it accepts 0 to 2. It may read the list first, so it can also throw for a bad
// scenes.json.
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

// A bad index throws here, at the caller; the file itself is not read until the end of the frame,
// so its errors appear there.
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
  const std::string root = engine_.Service<Content>().Root();
  const std::string normal = ScenePath(buildIndex);
  // Holds copies of the strings and a share of the load, so it does not depend on this manager or
  // on the caller keeping the load. parsed_ is set for a failed parse too; the error is raised
  // when the scene's turn comes.
  auto parse = [root, normal, load] {
    ParsedScene parsed = ParseSceneFile(root, normal);
    load->parsed_ = true;
    return parsed;
  };
#if RULO_HAS_THREADS
  // With the async policy the work starts now. A deferred one would wait for get(), and parsed_
  // would stay false until then.
  pending->parse = std::async(std::launch::async, std::move(parse));
#else
  // Without threads the parse runs now, as a thread that finished at once would have.
  std::promise<ParsedScene> parsed;
  // The value stays in the state shared with the future, so the promise may go at the end of this
  // function.
  parsed.set_value(parse());
  pending->parse = parsed.get_future();
#endif
  pending_.push_back(std::move(pending));
  return load;
}

// Switches at once, inside the call, and leaves the queue alone. The old scene's non-persistent
// objects are gone when it returns, so a caller must not be one of them.
void SceneManager::LoadSceneNow(int buildIndex) {
  ParsedScene parsed = ParseSceneFile(engine_.Service<Content>().Root(), ScenePath(buildIndex));
  if (!parsed.error.empty()) throw ContentError(parsed.error);
  Activate(buildIndex, parsed.document);
}

// Reads every listed scene as Activate would, but builds no objects and leaves the running scene
// in place. It stops at the first bad one.
void SceneManager::CheckAll() {
  Content& content = engine_.Service<Content>();
  for (int index = 0; index < SceneCount(); ++index) {
    const std::string full = content.FullPath(ScenePath(index));
    const ParsedScene parsed = ParseSceneFile(content.Root(), ScenePath(index));
    if (!parsed.error.empty()) throw ContentError(parsed.error);
    ParseContext context(content, full);
    ReadSceneDocument(parsed.document, context);
  }
}

void SceneManager::EndOfFrame() {
  // Strictly in order: an async load not yet allowed to activate also holds back the loads queued
  // behind it. Several ready loads are all activated in the same frame, and the last one stays.
  while (!pending_.empty()) {
    std::shared_ptr<Pending> next = pending_.front();
    // Once activation is allowed the switch waits for the parse, so a run is the same whatever the thread timing.
    if (next->load && !next->load->allowActivation) break;
    // Removed before the work, so a scene that throws is not tried again next frame; next keeps
    // the entry alive.
    pending_.erase(pending_.begin());
    // For an async load get() blocks until its thread has finished.
    ParsedScene parsed = next->load ? next->parse.get()
                                    : ParseSceneFile(engine_.Service<Content>().Root(), ScenePath(next->buildIndex));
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
  // Set before the build, so anything that asks for the active index while objects are created
  // sees the new scene.
  activeIndex_ = buildIndex;
  BuildRoots(engine_, roots);
}

}  // namespace rulo
