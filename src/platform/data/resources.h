// Content: the content folder, assets loaded once each by path, and templates.
//
// Asset loaders are registered by C++ type and file extension, from anywhere, before or after
// an engine starts:
//
//   const rulo::AssetLoaderRegistration<AudioClip> kWav("wav", [](const std::string& file) {
//     return LoadWav(file);  // throws ContentError("<file>: <what is wrong>")
//   });
//
// Paths in content are relative to the content folder; absolute paths, ".." and links that would
// leave it are refused.
//
// Limits keep a hostile folder from costing more than a clear error: a JSON file (scenes, templates,
// materials, meshes, data) of at most kMaxJsonBytes nested at most kMaxJsonDepth deep, any other
// asset file (pictures, sounds, fonts) of at most kMaxAssetBytes, and pictures of at most
// kMaxTotalPixels in total per content folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "platform/base/engine.h"
#include "platform/data/late_files.h"
#include "platform/data/scene_data.h"

namespace rulo {

// Loads one asset: the full file path (for opening and for messages) and the content it came
// from (for assets that refer to other assets).
using AssetLoader = std::function<std::shared_ptr<void>(Content& content, const std::string& file)>;

void RegisterAssetLoader(std::type_index type, std::string extension, AssetLoader loader);
// The loader for this type and extension ("png", no dot), or nullptr.
const AssetLoader* FindAssetLoader(std::type_index type, std::string_view extension);
// Extensions registered for a type, for messages (".png").
std::string AssetExtensions(std::type_index type);

// loader: std::shared_ptr<T>(const std::string& file), or (Content&, const std::string& file).
template <class T, class F>
void RegisterAssetLoader(std::string extension, F loader) {
  if constexpr (std::is_invocable_v<F&, Content&, const std::string&>) {
    RegisterAssetLoader(typeid(T), std::move(extension),
                        [loader](Content& content, const std::string& file) -> std::shared_ptr<void> {
                          return std::shared_ptr<T>(loader(content, file));
                        });
  } else {
    RegisterAssetLoader(typeid(T), std::move(extension),
                        [loader](Content&, const std::string& file) -> std::shared_ptr<void> {
                          return std::shared_ptr<T>(loader(file));
                        });
  }
}

// Registers a loader from a static initialiser.
template <class T>
struct AssetLoaderRegistration {
  template <class F>
  AssetLoaderRegistration(std::string extension, F loader) {
    RegisterAssetLoader<T>(std::move(extension), std::move(loader));
  }
};

inline constexpr std::size_t kMaxJsonBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxAssetBytes = std::size_t{64} << 20;
inline constexpr int kMaxJsonDepth = 128;
inline constexpr std::uint64_t kMaxTotalPixels = std::uint64_t{64} << 20;

// What each asset kind may keep in memory in all, per content folder, beside the pixels: a folder of many
// large files must not take memory in proportion to its size.
struct AssetBudget {
  std::string_view what;  // "picture data", in "expected picture data of at most N bytes in all"
  std::uint64_t limit;
};
inline constexpr AssetBudget kPictureDataBudget{"picture data", std::uint64_t{64} << 20};
inline constexpr AssetBudget kSoundSamplesBudget{"sound samples", std::uint64_t{64} << 20};
inline constexpr AssetBudget kMeshDataBudget{"mesh data", std::uint64_t{64} << 20};
inline constexpr AssetBudget kFontDataBudget{"font data", std::uint64_t{64} << 20};

// Where a normalised path leads: a file inside the folder, nothing, out of the folder by a link, or
// something there that is no regular file (a folder, a FIFO, a device, a socket).
enum class ContentPlace { File, Missing, Outside, NotAFile };
ContentPlace LocateInFolder(const std::string& root, std::string_view normalizedPath);
// What is at a path that is no regular file ("a folder", "a FIFO", ...), for messages.
std::string DescribeNonFile(const std::string& path);
// Unless the path names a regular file inside the folder: ContentError "<root>/<path>: /: expected
// <what>, found none" (or "a link leading out of it", "a FIFO", ...).
void RequireFileInFolder(const std::string& root, std::string_view normalizedPath, std::string_view what);

// The bytes of a file of at most `limit` bytes; ContentError "<file>: /: expected ..." otherwise.
// Every asset loader reads its file through this, with the limit of its kind.
std::string ReadBoundedFile(const std::string& file, std::size_t limit, std::string_view what);

// The content folder of one engine: an engine service (engine.Service<Content>()).
class Content {
 public:
  explicit Content(Engine& engine);

  Engine& GetEngine() const { return engine_; }

  // Sets the folder, forgets cached assets and reads the layer names of layers.json, if any.
  void SetRoot(std::string root);
  // The folder in use: the one set, else the built-in one.
  const std::string& Root() const { return root_; }

  // A folder laid out as content whose files are read in place of the folder's (a player's made levels): a path
  // that names a regular file there is read from there, every other from the folder. Empty: none.
  void SetOverlay(std::string folder) { overlay_ = std::move(folder); }

  // The path under the content folder in normal form ("a/b.png"), or none when it is absolute,
  // empty or leaves the folder.
  static std::optional<std::string> Normalize(std::string_view path);
  // root/path for a normalised path.
  std::string FullPath(std::string_view normalizedPath) const;
  // Whether a normalised path names a regular file inside the folder (links may not lead out).
  bool Exists(std::string_view normalizedPath) const;
  ContentPlace Locate(std::string_view normalizedPath) const {
    return LocateInFolder(FolderOf(normalizedPath), normalizedPath);
  }
  // The text of a content file; ContentError when it cannot be read.
  std::string ReadText(std::string_view path) const;

  // An asset by path, loaded once (ContentError when the path, the file or its data is bad).
  template <class T>
  std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(LoadAsset(typeid(T), path));
  }
  std::shared_ptr<void> LoadAsset(std::type_index type, std::string_view path);
  // A template by path, read and checked once.
  std::shared_ptr<Template> LoadTemplate(std::string_view path);

  // Parses JSON text; a syntax error, a number beyond double range or nesting deeper than
  // kMaxJsonDepth fails as "<file>: line L, column C: expected ..., found ...".
  static Json ParseJson(const std::string& text, const std::string& file);

  // Counts a picture's pixels against kMaxTotalPixels; ContentError naming the file when over.
  void ChargePixels(std::uint64_t pixels, const std::string& file);
  // Counts the bytes an asset keeps against its kind's budget; ContentError naming the file when over.
  void Charge(const AssetBudget& budget, std::uint64_t bytes, const std::string& file);

  // For a content check: an asset or a template that a field names and that fails to load goes to
  // the sink and reads as none, so that reading goes on and every bad file is reported, not only the
  // first of each file. (Placed templates still fail their file: they are part of its tree.)
  using Sink = std::function<void(const std::string& problem)>;
  void SetProblemSink(Sink sink) { problems_ = std::move(sink); }
  const Sink& ProblemSink() const { return problems_; }
  // Files read and kept so far: templates and assets.
  std::size_t LoadedFileCount() const { return assets_.size() + templates_.size(); }

  // Files that come later (late_files.h): the index entry of a listed file not yet arrived, or none.
  const LateFile* LateFileOf(std::string_view normalizedPath) const;
  // A listed file is now in the folder: the assets standing in for it take it in. ContentError naming
  // the file when it is not the one the index describes, or does not load; one not listed is refused.
  void FileArrived(std::string_view path);
  // Whether the asset, or any the template uses, still stands in for a file not yet arrived.
  bool Waiting(const void* asset) const;
  bool Waiting(const Template& user) const;
  // Asks for the packs of the files they still wait for to come first (the page fetches them next).
  void Want(const void* asset);
  void Want(const Template& user);
  using WantHandler = std::function<void(const std::string& pack)>;
  void SetWantHandler(WantHandler handler) { wantHandler_ = std::move(handler); }

 private:
  class ReadingFile;
  std::string Confined(std::string_view path) const;  // normalised, else ContentError
  const std::string& FolderOf(std::string_view normalizedPath) const;  // the overlay when it holds the file
  void ReadLayers();
  void ReadLateFiles();
  std::shared_ptr<void> LoadStandIn(std::type_index type, const std::string& normal, const LateFile& late);
  // Notes an asset, and what it uses, as used by every file being read.
  void NoteUsed(const UsedAsset& asset, const std::vector<UsedAsset>& itsUses);

  Engine& engine_;
  std::string root_;
  std::string overlay_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets_;
  std::map<std::string, std::shared_ptr<Template>> templates_;
  // What loading each asset used in turn (a material's picture), for files that find it loaded.
  std::map<std::pair<std::type_index, std::string>, std::vector<UsedAsset>> assetUses_;
  // The assets used so far by each file being read, innermost last.
  std::vector<std::vector<UsedAsset>> reading_;
  std::uint64_t pixels_ = 0;
  std::map<std::string_view, std::uint64_t> charged_;
  Sink problems_;
  std::map<std::string, LateFile> lateFiles_;  // listed and not yet arrived
  std::map<std::string, std::vector<UsedAsset>> standIns_;  // by the path they wait for
  std::map<const void*, std::string> waiting_;  // each stand-in's path
  WantHandler wantHandler_;
};

}  // namespace rulo
