/*
 * Lets a scene use an asset before its file has been downloaded, then fills that same object in
 * place once the file is there. ReadLateFiles must run first, to fill lateFiles_ from the index.
 * LoadStandIn then makes an empty asset through the loader registered for its type and extension,
 * and records it by path in standIns_ and by address in waiting_. FileArrived undoes those records
 * and has the loader fill the object, so pointers handed out earlier stay good. Want goes the
 * other way, from a waiting asset to the pack that brings it.
 */
#include "platform/data/late_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

// Built on the first call, so registrations made by static objects in other source files work in
// whatever order those are initialised.
std::map<std::pair<std::type_index, std::string>, LateAssetLoader>& LateLoaders() {
  static std::map<std::pair<std::type_index, std::string>, LateAssetLoader> loaders;
  return loaders;
}

// "pictures/A.PNG" gives "png", and a name without an extension gives "". Loaders are stored under
// the extension exactly as registered, so one registered as "PNG" would not be found through here.
std::string ExtensionOf(std::string_view path) {
  const std::string name = std::filesystem::path(path).extension().string();
  std::string out = name.empty() ? name : name.substr(1);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// A missing key reads as 0, which leaves it to the loader's standIn to refuse a picture without a
// size.
std::uint32_t ReadSize(const Json& file, const char* key, ParseContext& context) {
  if (!file.contains(key)) return 0;
  ParseContext::Step step(context, key);
  return data::ReadUint(file.at(key), context);
}

}  // namespace

void RegisterLateAssetLoader(std::type_index type, std::string extension, LateAssetLoader loader) {
  // A second registration for the same type and extension replaces the first.
  LateLoaders()[{type, std::move(extension)}] = std::move(loader);
}

const LateAssetLoader* FindLateAssetLoader(std::type_index type, std::string_view extension) {
  auto& loaders = LateLoaders();
  auto it = loaders.find({type, std::string(extension)});
  return it == loaders.end() ? nullptr : &it->second;
}

// Each Step adds a key or index to the place an error names, such as packs, 0, files, 2, path. The
// inner braces end a step before the next key is read, or a bad size would be reported under
// "path".
void Content::ReadLateFiles() {
  // Only the browser's site writes the index; a folder without it has every file from the start.
  if (Locate(kLateFilesIndex) == ContentPlace::Missing) return;
  const std::string full = FullPath(kLateFilesIndex);
  const Json document = ParseJson(ReadText(kLateFilesIndex), full);
  ParseContext context(*this, full);
  if (!document.is_object() || !document.contains("packs") || !document.at("packs").is_array())
    context.Fail("an object with a list of packs", document);
  ParseContext::Step packsStep(context, "packs");
  const Json& packs = document.at("packs");
  for (std::size_t p = 0; p < packs.size(); ++p) {
    ParseContext::Step packStep(context, p);
    const Json& pack = packs[p];
    if (!pack.is_object() || !pack.contains("name") || !pack.contains("files") || !pack.at("files").is_array())
      context.Fail("a pack with a name and a list of files", pack);
    std::string name;
    {
      ParseContext::Step nameStep(context, "name");
      name = data::ReadString(pack.at("name"), context);
      if (name.empty()) context.Fail("a pack name", pack.at("name"));
    }
    ParseContext::Step filesStep(context, "files");
    const Json& files = pack.at("files");
    for (std::size_t f = 0; f < files.size(); ++f) {
      ParseContext::Step fileStep(context, f);
      const Json& file = files[f];
      if (!file.is_object() || !file.contains("path") || !file.contains("bytes"))
        context.Fail("a file with a path and a size in bytes", file);
      std::optional<std::string> normal;
      {
        ParseContext::Step pathStep(context, "path");
        normal = Normalize(data::ReadString(file.at("path"), context));
        if (!normal || *normal == kLateFilesIndex) context.Fail("a path inside the content folder", file.at("path"));
        // lateFiles_ spans all packs, so a file listed in two different packs is refused too.
        if (lateFiles_.contains(*normal)) context.Fail("a file listed once", file.at("path"));
      }
      LateFile late{name, 0, ReadSize(file, "width", context), ReadSize(file, "height", context)};
      {
        ParseContext::Step bytesStep(context, "bytes");
        const Json& bytes = file.at("bytes");
        // The type test comes first because it rules out -1, 2.5 and "23113" before the value is
        // read as unsigned.
        if (!bytes.is_number_unsigned() || bytes.get<std::uint64_t>() == 0 || bytes.get<std::uint64_t>() > kMaxAssetBytes)
          context.Fail("a size of 1 to " + std::to_string(kMaxAssetBytes) + " bytes", bytes);
        late.bytes = bytes.get<std::uint64_t>();
      }
      lateFiles_.emplace(std::move(*normal), std::move(late));
    }
  }
}

// The pointer leads into lateFiles_ and dies when FileArrived erases that entry.
const LateFile* Content::LateFileOf(std::string_view normalizedPath) const {
  const auto it = lateFiles_.find(std::string(normalizedPath));
  return it == lateFiles_.end() ? nullptr : &it->second;
}

std::shared_ptr<void> Content::LoadStandIn(std::type_index type, const std::string& normal, const LateFile& late) {
  const std::string full = FullPath(normal);
  const LateAssetLoader* loader = FindLateAssetLoader(type, ExtensionOf(normal));
  if (!loader)
    throw ContentError(full + ": /: expected a file there from the start (a " + data::TypeLabel(type) +
                       " cannot come later), found it listed in " + kLateFilesIndex);
  std::shared_ptr<void> asset = loader->standIn(*this, full, late);
  NoteUsed({type, asset}, {});
  standIns_[normal].push_back({type, asset});
  waiting_[asset.get()] = normal;
  assets_.emplace(std::make_pair(type, normal), asset);
  return asset;
}

// The listing and size checks come before any record changes, so after a wrong size the file is
// still listed and can be announced again. A second arrival of a file already taken in throws.
void Content::FileArrived(std::string_view path) {
  const std::string normal = Confined(path);
  const auto listed = lateFiles_.find(normal);
  if (listed == lateFiles_.end())
    throw ContentError(FullPath(normal) + ": /: expected a file listed in " + kLateFilesIndex +
                       " and not yet arrived, found another");
  // A copy, since takeIn still needs the entry after it is erased below.
  const LateFile late = listed->second;
  const std::string full = FullPath(normal);
  RequireFileInFolder(root_, normal, "a content file");
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(full, error);
  if (error || size != late.bytes)
    throw ContentError(full + ": /: expected " + std::to_string(late.bytes) + " bytes, as " + kLateFilesIndex +
                       " says, found " + (error ? std::string("no readable file") : std::to_string(size)));
  lateFiles_.erase(listed);
  // Moved to a local so that the loop does not depend on standIns_ while takeIn works on this
  // Content. A file nobody has asked for yet gives an empty list, and the next line removes the
  // entry that [] made.
  const std::vector<UsedAsset> standIns = std::move(standIns_[normal]);
  standIns_.erase(normal);
  for (const UsedAsset& standIn : standIns) {
    waiting_.erase(standIn.asset.get());
    FindLateAssetLoader(standIn.type, ExtensionOf(normal))->takeIn(*this, full, late, standIn.asset.get());
  }
}

bool Content::Waiting(const void* asset) const { return waiting_.contains(asset); }

bool Content::Waiting(const Template& user) const {
  if (waiting_.empty()) return false;
  return std::any_of(user.Assets().begin(), user.Assets().end(),
                     [this](const UsedAsset& used) { return Waiting(used.asset.get()); });
}

// Earlier requests are not remembered: the handler is called again each time while the asset
// waits.
void Content::Want(const void* asset) {
  const auto it = waiting_.find(asset);
  if (it == waiting_.end() || !wantHandler_) return;
  if (const LateFile* late = LateFileOf(it->second)) wantHandler_(late->pack);
}

void Content::Want(const Template& user) {
  if (waiting_.empty() || !wantHandler_) return;
  // Names are gathered before any handler call, so a handler that changes waiting_ or lateFiles_
  // cannot upset the search. Waiting assets from level_02, sounds and level_02 ask for level_02
  // and sounds, once each.
  std::vector<std::string> packs;  // in the order the template uses them
  for (const UsedAsset& used : user.Assets())
    if (const auto it = waiting_.find(used.asset.get()); it != waiting_.end())
      if (const LateFile* late = LateFileOf(it->second); late && std::find(packs.begin(), packs.end(), late->pack) == packs.end())
        packs.push_back(late->pack);
  for (const std::string& pack : packs) wantHandler_(pack);
}

}  // namespace rulo
