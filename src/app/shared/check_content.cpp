/*
 * Checks content by loading it through the same engine services a game uses and gathering what
 * goes wrong as lines of text. The work runs off a queue of template paths: scenes and templates
 * are searched for the names of further templates, which join the queue until none are left.
 * Problems arrive either as exceptions or through the content service's problem sink, and both end
 * in one list without repeats. Playing the levels comes last and only when that list is still
 * empty. Each entry point builds its own checker and runs it once.
 */
#include "app/shared/check_content.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "app/shared/content_dir.h"
#include "app/shared/play_proof.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/text/text.h"

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

// One pass over a folder's files: each problem once, in the order found.
class ContentCheck {
 public:
  explicit ContentCheck(const std::string& folder, const std::string& overlay = {})
      : content_(engine_.Service<Content>()), overlay_(overlay) {
    // The sink is set before the first read so that nothing reported while the root is opened gets
    // lost. It captures this object's address, so a ContentCheck must not be copied or moved.
    content_.SetProblemSink([this](const std::string& problem) { Note(problem); });
    // Layer names first: without them every later file would fail on its layers.
    readable_ = Guard([&] { content_.SetRoot(folder); });
    content_.SetOverlay(overlay);
  }

  // With an overlay, the list must hold the made level's template, since at(0) below throws on an
  // empty one. A root or a scene list that cannot be read ends the check early with the problems
  // so far.
  std::vector<std::string> Run(const std::vector<std::string>& templates) {
    if (!readable_) return problems_;
    for (const std::string& path : templates) Queue(path);
    SceneManager& scenes = engine_.Service<SceneManager>();
    int sceneCount = 0;
    if (!Guard([&] { sceneCount = scenes.SceneCount(); })) return problems_;
    // A made level is checked with what it names; the game's own files were checked when the game was built.
    if (overlay_.empty())
      for (int index = 0; index < sceneCount; ++index) CheckScene(scenes.ScenePath(index));
    // CheckTemplate adds to this queue while it is being emptied. The path is copied before
    // pop_front, which would leave a reference dangling.
    while (!templates_.empty()) {
      const std::string path = templates_.front();
      templates_.pop_front();
      CheckTemplate(path);
    }
    Guard([&] { engine_.Service<TextService>().LoadFonts(); });
    // Files that read well may still make a level no one can complete: each is played as a player would.
    if (problems_.empty())
      for (const std::string& problem : overlay_.empty()
                                            ? LevelsThatCannotBeCompleted(content_.Root(), templates)
                                            : PlayerLevelCannotBeCompleted(content_.Root(), overlay_, templates.at(0)))
        Note(problem);
    return problems_;
  }

  std::size_t FilesChecked() const { return content_.LoadedFileCount(); }

 private:
  // A linear search keeps the list in the order found, which a set would not. A message that comes
  // both from the sink and from an exception is listed once.
  void Note(const std::string& problem) {
    if (std::find(problems_.begin(), problems_.end(), problem) == problems_.end()) problems_.push_back(problem);
  }

  // Turns an exception from one step into a problem, so the steps after it still run. A
  // ContentError's text is kept as it is; other standard exceptions are marked as internal errors.
  // The result is true only when the step ran to its end.
  template <class F>
  bool Guard(F&& step) {
    try {
      step();
      return true;
    } catch (const ContentError& e) {
      Note(e.what());
    } catch (const std::exception& e) {
      Note(std::string("internal error: ") + e.what());
    }
    return false;
  }

  void CheckScene(const std::string& path) {
    Guard([&] {
      const std::string full = content_.FullPath(path);
      if (LocateInFolder(content_.Root(), path) == ContentPlace::Outside)
        throw ContentError(full + ": /: expected a scene file inside the content folder, found a link leading out of it");
      RequireFileInFolder(content_.Root(), path, "a scene file");
      const Json document = Content::ParseJson(ReadBoundedFile(full, kMaxJsonBytes, "a scene file"), full);
      // References are gathered before the scene is read, so a scene that fails to read still gets
      // its templates checked.
      FindReferences(document);
      ParseContext context(content_, full);
      ReadSceneDocument(document, context);
    });
  }

  void CheckTemplate(const std::string& path) {
    Guard([&] {
      // Read on its own too, so a template behind a broken one is still checked.
      FindReferences(Content::ParseJson(content_.ReadText(path), content_.FullPath(path)));
      content_.LoadTemplate(path);
    });
  }

  // Templates named or placed anywhere in a document, and the screen folders of screen managers.
  void FindReferences(const Json& json) {
    if (json.is_array()) {
      for (const Json& element : json) FindReferences(element);
      return;
    }
    if (!json.is_object()) return;
    // Each value is searched even after its key matched, as templates may nest: {"template":
    // "a.json", "children": [{"template": "b.json"}]} queues both paths. A plain string ends the
    // recursion at once.
    for (const auto& [key, value] : json.items()) {
      if (key == "template" && value.is_string()) Queue(value.get<std::string>());
      if (key == "resourceTemplateDirectory" && value.is_string()) QueueFolder(value.get<std::string>());
      FindReferences(value);
    }
  }

  // Paths are compared in normalized form, so two spellings of one file make one entry. A path
  // that cannot be normalized is not queued.
  void Queue(const std::string& written) {
    const auto path = Content::Normalize(written);
    if (path && seen_.insert(*path).second) templates_.push_back(*path);
  }

  void QueueFolder(const std::string& written) {
    const auto folder = Content::Normalize(written);
    std::error_code error;
    if (!folder || content_.Locate(*folder) == ContentPlace::Outside) return;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception. Subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(content_.FullPath(*folder), error))
      if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the problems come out in the same order on
    // each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) Queue(*folder + "/" + name);
  }

  // Must stay declared before content_, which is bound to a service of this engine during
  // construction.
  Engine engine_;
  Content& content_;
  std::string overlay_;  // a player's made levels laid over the folder, or empty
  bool readable_ = false;
  std::vector<std::string> problems_;
  std::deque<std::string> templates_;
  // Paths stay here after they leave the queue, so templates that name each other cannot keep the
  // check running forever.
  std::set<std::string> seen_;
};

}  // namespace

std::vector<std::string> ContentProblems(const std::string& folder, const std::vector<std::string>& templates) {
  return ContentCheck(folder).Run(templates);
}

std::vector<std::string> PlayerLevelProblems(const std::string& folder, const std::string& overlay,
                                             const std::string& templatePath) {
  return ContentCheck(folder, overlay).Run({templatePath});
}

int CheckContent(const std::string& folder, const std::vector<std::string>& templates) {
  ContentCheck check(folder);
  const std::vector<std::string> problems = check.Run(templates);
  for (const std::string& problem : problems) LogError(problem);
  if (!problems.empty()) return 2;
  LogInfo("content checked: " + std::to_string(check.FilesChecked()) + " files, no problems");
  return 0;
}

int CheckContentOption(const std::string& commandLineDir) {
  const ContentDirFound found = FindContentDir(ThisRunsContentSearch(commandLineDir));
  if (found.dir.empty()) {
    LogError(found.error);
    return 2;
  }
  return CheckContent(found.dir);
}

}  // namespace rulo::app
