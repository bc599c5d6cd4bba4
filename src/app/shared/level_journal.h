// A level's files put in place by a run that was killed half-way: the maker lists them in a journal before it
// moves any, so the next reader of the folder finishes the move from it (the files then change together), and
// removes the hidden files killed runs left beside the level files. The maker does it before it writes a level,
// the game before it reads made levels.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace rulo::app {

// The journal of a level's files while they are put in place: hidden in the content folder.
std::filesystem::path LevelJournal(const std::filesystem::path& content, const std::string& name);

// Finishes every level of `content` that a killed run left half in place (each from its journal), then removes
// what killed runs left beside the level files; `warn` gets one line for each. False with `error` when a journal
// cannot be finished: nothing else is done then.
bool FinishInterruptedLevelRuns(const std::filesystem::path& content,
                                const std::function<void(const std::string&)>& warn, std::string& error);

}  // namespace rulo::app
