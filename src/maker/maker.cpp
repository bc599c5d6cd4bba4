/*
 * Carries a fitted picture through to a level on disk. ProposeLayout picks the layout, which
 * WriteLevel then turns into a template, a board material and pictures, all staged in one
 * LevelFiles and committed together. ProveLevel checks the result from the same folder, so it
 * belongs after a successful WriteLevel.
 */
#include "maker/maker.h"

#include <cctype>

#include "app/shared/check_content.h"
#include "maker/files.h"
#include "maker/seams.h"

namespace rulo::maker {

// Dropping each '_' leaves it free to separate the prefix from what follows, as in
// "level07_rulo_0.png".
std::string PicturePrefix(const std::string& name) {
  std::string prefix;
  for (char c : name)
    if (c != '_') prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return prefix;
}

bool SafeName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

std::optional<Layout> ProposeLayout(const Image& fitted, const Picture& picture, int rolls, int difficulty,
                                    unsigned seed, Search search) {
  const std::vector<Layout> near = ProposeAround(picture, rolls, difficulty, seed, kSeamChoices, search);
  // QuietestSeams reads the first layout unconditionally, so an empty list must stop here.
  if (near.empty()) return std::nullopt;
  return QuietestSeams(near, fitted, picture);
}

// Squeezes each channel from 0..1 into 0.2..0.6: 0 gives 0.2, 0.5 gives 0.4 and 1 gives 0.6, so
// neither a black nor a white picture gets a board of its own colour.
rulo::Color DefaultBoardColour(const Image& fitted) {
  const rulo::Color mean = MeanColour(fitted);
  return {0.8f * (0.5f * mean.r + 0.25f), 0.8f * (0.5f * mean.g + 0.25f), 0.8f * (0.5f * mean.b + 0.25f), 1};
}

bool WriteLevel(const std::filesystem::path& content, const LevelNames& names, const Layout& layout,
                const Image& fitted, const Picture& picture, const std::optional<Image>& mask, rulo::Color board,
                std::string& error) {
  if (!LevelFiles::PrepareFolders(content, error) || !LevelFiles::FinishInterruptedRuns(content, error)) return false;
  const std::filesystem::path pictures = content / "pictures";
  const std::string& prefix = names.pictures;
  // Every file is written beside its old version first; they replace the old ones together, or none does.
  LevelFiles files;
  // The first failure leaves `staged` false, which skips the remaining files and the commit, and
  // `files` still holds the reason.
  bool staged = files.AddImage(pictures / (prefix + ".png"), fitted) &&
                files.AddImage(pictures / (prefix + "_siluet.png"), RenderSilhouette(mask, picture));
  for (std::size_t i = 0; staged && i < layout.strips.size(); ++i)
    staged = files.AddImage(pictures / (prefix + "_rulo_" + std::to_string(i) + ".png"),
                            RenderStrip(layout, i, fitted, picture));
  staged = staged &&
           files.AddText(content / "materials" / (prefix + "_board.json"), BoardMaterial(names, board).dump() + "\n") &&
           files.AddText(content / "levels" / (names.level + ".json"), Pretty(LevelTemplate(layout, picture, names)));
  if (!staged || !files.Commit(LevelFiles::Journal(content, names.level))) {
    error = files.Error();
    return false;
  }
  return true;
}

int ProveLevel(const std::filesystem::path& content, const std::string& name) {
  return rulo::app::CheckContent(content.string(), {"levels/" + name + ".json"});
}

}  // namespace rulo::maker
