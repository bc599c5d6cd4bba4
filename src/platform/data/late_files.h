// Files that arrive after the game has started (the browser page fetches the later levels' pictures
// and the sounds after its first frame). The content folder's late.json lists them, with each file's
// size and a picture's width and height, so that the content check and the scenes take a stand-in
// for each until its file is in the folder; then the file is checked as a load would check it.
//
// late.json: {"packs": [{"name": "level_02", "files": [{"path": "pictures/level02.png", "bytes": 23113,
// "width": 720, "height": 1280}, ...]}, ...]}; a pack is what one download brings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace rulo {

class Content;

inline constexpr const char* kLateFilesIndex = "late.json";

struct LateFile {
  std::string pack;
  std::uint64_t bytes = 0;
  std::uint32_t width = 0;  // pictures only
  std::uint32_t height = 0;
};

// How an asset kind stands in for a file that comes later, and takes the file in when it comes.
struct LateAssetLoader {
  // An asset of the size the index gives, without its data yet (ContentError naming the file when
  // the index says too little or too much for it).
  std::function<std::shared_ptr<void>(Content& content, const std::string& file, const LateFile& late)> standIn;
  // Fills the stand-in from the file now there, checking it as a load would (ContentError naming it).
  std::function<void(Content& content, const std::string& file, const LateFile& late, void* standIn)> takeIn;
};

void RegisterLateAssetLoader(std::type_index type, std::string extension, LateAssetLoader loader);
// The loader of that type and extension ("png", no dot), or nullptr: such assets cannot come later.
const LateAssetLoader* FindLateAssetLoader(std::type_index type, std::string_view extension);

template <class T>
struct LateAssetLoaderRegistration {
  LateAssetLoaderRegistration(std::string extension, LateAssetLoader loader) {
    RegisterLateAssetLoader(typeid(T), std::move(extension), std::move(loader));
  }
};

}  // namespace rulo
