/*
 * Checks and creates folders, turns a layout file into JSON, and puts a level's files in place as
 * one set. Failures come back as a false or empty result plus one line of text naming the path.
 * For a level, AddImage encodes and hands over to AddText, which stages the bytes in update_ and
 * notes the path; Commit then swaps the set in and prints the noted paths. Folders have to exist
 * before anything is added, because new versions are written beside the old ones.
 */
#include "maker/files.h"

#include <cstdio>
#include <system_error>

#include "app/shared/level_journal.h"
#include "platform/base/checked_files.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"

namespace rulo::maker {
namespace {

namespace fs = std::filesystem;

void PrintLine(std::FILE* stream, const std::string& line) {
  // The newline joins after the escaping, otherwise it would be escaped too and the lines would
  // run together.
  const std::string escaped = rulo::EscapeControls(line) + "\n";
  std::fwrite(escaped.data(), 1, escaped.size(), stream);
}

std::string KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular: return "a file";
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::socket: return "a socket";
    default: return "something else";
  }
}

bool PrepareFolder(const fs::path& folder, std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::status(folder, code);
  if (fs::is_directory(status)) return true;
  if (fs::exists(status)) {
    error = folder.string() + ": expected a folder, found " + KindOf(status.type());
    return false;
  }
  // create_directories also returns false when the folder turns out to exist already, for example
  // made by another process since the check above; only a set code means failure.
  if (!fs::create_directories(folder, code) && code) {
    error = folder.string() + ": cannot make the folder (" + code.message() + ")";
    return false;
  }
  return true;
}

}  // namespace

void PrintError(const std::string& text) { PrintLine(stderr, "[error] " + text); }
void PrintWarning(const std::string& text) { PrintLine(stderr, "[warning] " + text); }
void PrintWritten(const std::string& path) { PrintLine(stdout, path); }

std::optional<nlohmann::json> ReadLayoutJson(const std::string& path, std::string& error) {
  const rulo::FileRead read = rulo::ReadRegularFile(path, rulo::kMaxJsonBytes);
  switch (read.status) {
    case rulo::FileRead::Status::Ok: break;
    case rulo::FileRead::Status::TooLarge:
      error = path + ": expected a layout of at most " + std::to_string(rulo::kMaxJsonBytes >> 20) +
              " MiB, found a larger file";
      return std::nullopt;
    case rulo::FileRead::Status::Refused:
    case rulo::FileRead::Status::Failed: error = path + ": cannot read (" + read.reason + ")"; return std::nullopt;
  }
  try {
    return rulo::Content::ParseJson(read.bytes, path);
  } catch (const rulo::ContentError& e) {
    error = e.what();
    return std::nullopt;
  }
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error) {
  const fs::path folder = fs::path(path).parent_path();
  // A bare name such as "layout.json" has an empty parent, meaning the current folder; there is
  // nothing to make, and making "" would fail.
  if (!folder.empty() && !PrepareFolder(folder, error)) return false;
  std::string reason;
  if (rulo::ReplaceFile(path, text, reason)) return true;
  error = path + ": cannot write (" + reason + ")";
  return false;
}

bool LevelFiles::PrepareFolders(const fs::path& content, std::string& error) {
  for (const fs::path& folder : {content, content / "pictures", content / "materials", content / "levels"})
    if (!PrepareFolder(folder, error)) return false;
  return true;
}

fs::path LevelFiles::Journal(const fs::path& content, const std::string& name) {
  return rulo::app::LevelJournal(content, name);
}

bool LevelFiles::FinishInterruptedRuns(const fs::path& content, std::string& error) {
  return rulo::app::FinishInterruptedLevelRuns(content, PrintWarning, error);
}

bool LevelFiles::AddImage(const fs::path& path, const Image& image) {
  const std::string png = rulo::app::EncodePng(image, rulo::app::PngAlpha::Keep);
  // error_ stays set from here on, so Commit refuses the whole set even if the caller overlooks
  // this false.
  if (png.empty()) {
    error_ = path.string() + ": cannot encode the picture";
    return false;
  }
  return AddText(path, png);
}

bool LevelFiles::AddText(const fs::path& path, const std::string& text) {
  if (!update_.Add(path.string(), text)) return false;
  paths_.push_back(path.string());
  return true;
}

bool LevelFiles::Commit(const fs::path& journal) {
  // Paths are printed only after the whole set is in place, so stdout never lists a file that was
  // not written.
  if (!error_.empty() || !update_.CommitWithJournal(journal.string())) return false;
  for (const std::string& path : paths_) PrintWritten(path);
  return true;
}

// An encoding failure never reaches update_, so error_ goes first. Ask only after a failure: the
// closing words are added whatever happened.
std::string LevelFiles::Error() const {
  return (error_.empty() ? update_.Error() : error_) + "; no file was changed";
}

}  // namespace rulo::maker
