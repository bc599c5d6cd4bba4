// The level maker's steps, shared by tools/make_level and the game: a picture fitted to the board, a layout
// proposed for it, the level's files written together, and the proof that the game loads and completes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "maker/images.h"
#include "maker/layout.h"
#include "maker/level_file.h"

namespace rulo::maker {

// Candidates either side of a proposal's difficulty that may replace it for quieter seams.
constexpr int kSeamChoices = 6;

// "Level_07" -> "level07": the pictures' names in the game's own levels.
std::string PicturePrefix(const std::string& name);
// Letters, digits, '_' and '-' only, and not empty: a name that stays one file in its folder.
bool SafeName(const std::string& name);

// Among proposals of nearly the same difficulty, the one whose seams cut the least of the picture; none when no
// playable layout of that many strips exists on it.
std::optional<Layout> ProposeLayout(const Image& fitted, const Picture& picture, int rolls, int difficulty,
                                    unsigned seed, Search search = {});

// The board's colour by default: the picture's mean colour, softened.
rulo::Color DefaultBoardColour(const Image& fitted);

// Writes the level's files into `content` (its folders made, killed runs finished first), all of them or none;
// the paths go to stdout once in place. False with `error`, one line, when nothing could be written.
bool WriteLevel(const std::filesystem::path& content, const LevelNames& names, const Layout& layout,
                const Image& fitted, const Picture& picture, const std::optional<Image>& mask, rulo::Color board,
                std::string& error);

// The content check of `content` with the level `name` in it, even before a scene names it: 0, or 2 with one
// "[error]" line for each problem.
int ProveLevel(const std::filesystem::path& content, const std::string& name);

}  // namespace rulo::maker
