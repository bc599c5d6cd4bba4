/*
 * Checks how JSON files in a content folder become game objects, and which one-line error a bad
 * file gives. A test points the Content service at a folder, loads a template, which reads and
 * checks the file, and then instantiates it into the engine. Scenes go through SceneManager, which
 * can also switch at the end of a frame. The Probe component takes field values from the files and
 * reports its callbacks to a shared event list. SceneDataTest works on checked-in fixtures,
 * HostileContentTest on a folder it writes itself. The event list and log switch outlive a test,
 * so SetUp resets them.
 */
#include "platform/data/scene_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <string>
#include <thread>
#include <vector>

#include "core/m_data.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/media/audio.h"
#include "platform/text/text.h"
#include "platform/text/text_engine.h"
#include "platform/render/render.h"
#include "platform/render/render_fields.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

// Error texts begin with the content root as it was given to SetRoot, so expected messages are put
// together from this same string.
const std::string kRoot = std::string(RULO_SOURCE_DIR) + "/tests/fixtures/content";

// The list is a function-local static, so it exists from the first call on and is shared by all
// tests of the process. SetUp clears it; otherwise the order checks would see events of an earlier
// test.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// Records its callbacks and what its references held when it was created.
class Probe : public Component {
 public:
  enum class Mode { Slowly, Fast };
  int count = 0;
  float speed = 0;
  std::string label;
  Color tint;
  Mode mode = Mode::Slowly;
  Handle<GameObject> target;
  // A file names an object here, as it does for target, but the handle ends up on that object's
  // Probe. An object without a Probe is therefore a content error, which the ref_without_component
  // row checks.
  Handle<Probe> peer;
  // Holds templates, not built objects: naming one in a file loads it but places nothing in the
  // engine.
  std::vector<std::shared_ptr<Template>> prefabs;
  std::shared_ptr<Texture> picture;
  std::shared_ptr<Material> material;
  // Left out of the field table below, so a content file cannot set it; only OnCreated writes it.
  bool targetSetWhenCreated = false;

 protected:
  void OnCreated() override {
    // The handle is sampled inside the callback because a check after Instantiate could not tell
    // whether the reference was set before or after OnCreated. The label must be filled in by then
    // too, since the event text uses it.
    targetSetWhenCreated = static_cast<bool>(target);
    Events().push_back("created " + label);
  }
  void OnShown() override { Events().push_back("shown " + label); }
};

// The constructor of this namespace-scope object registers the type during static initialisation,
// before any test runs. "Probe" is the text that "type" must hold in a file, and the names given
// to f are the keys the file may use.
const ComponentRegistration<Probe> kProbe("Probe", [](FieldTable<Probe>& f) {
  f.Add("count", &Probe::count);
  f.Add("speed", &Probe::speed);
  f.Add("label", &Probe::label);
  f.Add("tint", &Probe::tint);
  // The texts are what a file may write, and the error for another text lists them in this order:
  // expected one of "slowly" "fast". The near miss "slow" is one of the bad rows, so a prefix must
  // not match.
  f.AddEnum("mode", &Probe::mode, {{"slowly", Probe::Mode::Slowly}, {"fast", Probe::Mode::Fast}});
  f.Add("target", &Probe::target);
  f.Add("peer", &Probe::peer);
  f.Add("prefabs", &Probe::prefabs);
  f.Add("picture", &Probe::picture);
  f.Add("material", &Probe::material);
});

// One object can carry several Probes (Cont/A has "A" and "A2"), so GetComponent alone could not
// pick the right one. Gives null when no label matches; tests that dereference the result directly
// rely on the fixture having that label.
Probe* ProbeLabelled(GameObject& object, std::string_view label) {
  for (Probe* p : object.GetComponents<Probe>())
    if (p->label == label) return p;
  return nullptr;
}

// GoogleTest makes a new fixture object for each test, so each starts with its own Engine, without
// objects or loaded assets from the test before.
class SceneDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    // The switch is global to the process and errors are provoked on purpose here, so the log is
    // kept off the test output and TearDown turns it on again.
    SetLogToStderr(false);
    content().SetRoot(kRoot);
  }
  void TearDown() override { SetLogToStderr(true); }
  // Fetched from the engine at each use. The root set in SetUp holds for later loads because the
  // service is the same one each time.
  Content& content() { return engine.Service<Content>(); }
  std::shared_ptr<Template> Load(const std::string& path) { return content().LoadTemplate(path); }

  Engine engine;
};

// One row of the table: the document to load and the message it must give. The path in the message
// can differ from the loaded one, since an error names the file the fault is in:
// bad/corrupt_png.json fails with pictures/corrupt.png.
struct BadDocument {
  std::string file;
  std::string error;  // after "<content root>/"
};

// Joins the engine and content set-up of SceneDataTest with a table row, which the test body reads
// through GetParam.
class BadDocumentTest : public SceneDataTest, public ::testing::WithParamInterface<BadDocument> {};

// Loading and building share one try block, but the final check shows that Load alone must throw.
// Instantiate is reached only when an error was missed, and then FAIL ends the test.
TEST_P(BadDocumentTest, FailsWithOneLineAndBuildsNothing) {
  const BadDocument& bad = GetParam();
  try {
    Instantiate(engine, *Load(bad.file));
    FAIL() << "no error for " << bad.file;
  } catch (const ContentError& e) {
    EXPECT_EQ(e.what(), kRoot + "/" + bad.error);
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
  }
  // An error must leave no half-built tree behind: no root object in the engine and no callback
  // run on any Probe.
  EXPECT_TRUE(engine.Roots().empty());
  EXPECT_TRUE(Events().empty());
  // A bad file is not cached as if it were good.
  EXPECT_THROW(Load(bad.file), ContentError);
}

// Each row breaks one rule. 3000000000 is a whole number but above 2147483647, the largest 32-bit
// int, and 1e400 is beyond the largest double, about 1.8e308. The 16448 bytes allowed for a 64x64
// picture are 64 rows of one filter byte and 64 four-byte pixels: 64 * (1 + 256).
INSTANTIATE_TEST_SUITE_P(
    Table, BadDocumentTest,
    ::testing::Values(
        BadDocument{"bad/malformed.json",
                    "bad/malformed.json: line 2, column 18: expected JSON, found syntax error while parsing value - "
                    "unexpected '}'; expected '[', '{', or a literal"},
        BadDocument{"bad/unknown_type.json",
                    "bad/unknown_type.json: /components/0/type: expected a registered component type, found "
                    "\"NoSuchThing\""},
        BadDocument{"bad/unknown_field.json",
                    "bad/unknown_field.json: /children/0/components/1/depht: expected a field of Light (color, "
                    "intensity, ambient), found \"depht\""},
        BadDocument{"bad/wrong_type.json",
                    "bad/wrong_type.json: /components/0/count: expected an integer, found \"3\""},
        BadDocument{"bad/out_of_range.json",
                    "bad/out_of_range.json: /components/0/count: expected an integer, found number 3000000000"},
        BadDocument{"bad/bad_enum.json",
                    "bad/bad_enum.json: /components/0/mode: expected one of \"slowly\" \"fast\", found \"slow\""},
        BadDocument{"bad/unknown_layer.json",
                    "bad/unknown_layer.json: /layer: expected a layer number 0 to 31 or a layer name, found "
                    "\"Nowhere\""},
        BadDocument{"bad/missing_ref.json",
                    "bad/missing_ref.json: /components/0/target: expected a path to an object of this file, found "
                    "\"Cont/Nope\""},
        BadDocument{"bad/ref_without_component.json",
                    "bad/ref_without_component.json: /components/0/peer: expected an object with a Probe, found "
                    "\"Plain\" without one"},
        BadDocument{"bad/missing_asset.json",
                    "bad/missing_asset.json: /components/0/picture/asset: expected an existing content file, found "
                    "no file \"pictures/missing.png\""},
        BadDocument{"bad/missing_template.json",
                    "bad/missing_template.json: /components/0/prefabs/1/template: expected an existing content "
                    "file, found no file \"templates/gone.json\""},
        BadDocument{"bad/escaping_path.json",
                    "bad/escaping_path.json: /components/0/picture/asset: expected a path inside the content "
                    "folder, found \"pictures/../../outside.png\""},
        BadDocument{"bad/absolute_path.json",
                    "bad/absolute_path.json: /components/0/picture/asset: expected a path inside the content "
                    "folder, found \"/etc/hosts.png\""},
        BadDocument{"bad/corrupt_png.json",
                    "pictures/corrupt.png: expected a PNG image, found a damaged one"},
        BadDocument{"bad/huge_png.json",
                    "pictures/huge.png: expected a PNG image at most 8192 pixels a side, found 9000x4"},
        // Over a gigapixel the decoder calls a header merely damaged; the size is what is wrong.
        BadDocument{"bad/giant_png.json",
                    "pictures/giant_header.png: expected a PNG image at most 8192 pixels a side, found 40000x40000"},
        // 16 MiB of image data behind a 64x64 header used to be inflated whole (a gigabyte just as well).
        BadDocument{"bad/inflating_png.json",
                    "pictures/inflates_past_header.png: expected a PNG image whose data inflates to at most 16448 "
                    "bytes (its header's 64x64), found more or damaged data"},
        BadDocument{"bad/number_overflow.json",
                    "bad/number_overflow.json: line 3, column 32: expected a number within double range, found 1e400"},
        // The error names the file where it is, not the one that refers to it.
        BadDocument{"bad/bad_inner.json",
                    "bad/unknown_type.json: /components/0/type: expected a registered component type, found "
                    "\"NoSuchThing\""}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the folder and the extension
      // must go. Dropping the 4 characters of "bad/" and the 5 of ".json" turns
      // "bad/bad_enum.json" into "bad_enum". A row outside bad/ would get a mangled name.
      std::string name = info.param.file.substr(4);
      return name.substr(0, name.size() - 5);
    });

TEST_F(SceneDataTest, ReadsFieldsTransformsAndAssets) {
  GameObject* pair = Instantiate(engine, *Load("templates/pair.json"));
  EXPECT_EQ(pair->Name(), "Pair");
  EXPECT_EQ(pair->Layer(), 8);
  // The path starts below the object it is called on, so the name "Pair" itself is not part of it.
  GameObject* a = pair->FindChild("Cont/A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Tag(), "Piece");
  EXPECT_EQ(a->LocalPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(a->LocalEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(a->LocalScale(), Vec3(2, 2, 2));
  // B is inactive and must still be found, so FindChild may not skip hidden objects; a null result
  // would crash here.
  EXPECT_FALSE(pair->FindChild("Cont/B")->ActiveSelf());

  Probe* probe = ProbeLabelled(*a, "A");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count, 7);
  EXPECT_FLOAT_EQ(probe->speed, 1.5f);
  EXPECT_EQ(probe->mode, Probe::Mode::Fast);
  // Colour channels are floats from 0 to 1, so a byte value of 128 becomes 128 / 255, about 0.502.
  EXPECT_NEAR(probe->tint.g, 128 / 255.0f, 1e-6);
  EXPECT_FALSE(ProbeLabelled(*a, "A2")->Enabled());

  // Rows from the bottom up: the file's top row is red.
  ASSERT_NE(probe->picture, nullptr);
  EXPECT_EQ(probe->picture->Pixel(0, 1), (Color{1, 0, 0, 1}));
  EXPECT_EQ(probe->picture->Pixel(0, 0), (Color{0, 0, 1, 1}));
  ASSERT_NE(probe->material, nullptr);
  EXPECT_FALSE(probe->material->lit);
  // Compares pointers, not pixels: the probe names the picture itself and also reaches it through
  // its material, and both ways must end at the same loaded object.
  EXPECT_EQ(probe->material->texture, probe->picture) << "an asset is loaded once";

  ASSERT_EQ(probe->prefabs.size(), 2u);
  EXPECT_EQ(probe->prefabs[0]->Name(), "leaf") << "an unnamed template root takes the file's name";
  // pair.json lists itself among its prefabs. The reader must hand back the template being loaded
  // instead of reading the file again without end, and a later Load must return that same object.
  EXPECT_EQ(probe->prefabs[1], Load("templates/pair.json")) << "a template may name its own file";

  auto* filter = a->GetComponent<MeshFilter>();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->mesh, nullptr);
  EXPECT_EQ(filter->mesh->TriangleCount(), 12u);
}

// What building a template may ask for is known from reading it: the assets it names, what those name, and
// what the templates it names use, also when another file loaded them first.
TEST_F(SceneDataTest, ATemplateListsEveryAssetItsBuildMayAskFor) {
  const auto pair = Load("templates/pair.json");  // loads the picture and the material naming it
  // Held as shared_ptr<void> so that textures and materials can be compared by address with the
  // untyped asset pointers in the list.
  const std::shared_ptr<void> picture = content().Load<Texture>("pictures/two_rows.png");
  const std::shared_ptr<void> material = content().Load<Material>("materials/red.json");
  // Counts the entries for one asset. A count of 1 rules out both a missing entry and a duplicate,
  // as could arise when the picture is named directly and again by the material.
  const auto times = [](const Template& t, const std::shared_ptr<void>& asset) {
    return std::count_if(t.Assets().begin(), t.Assets().end(), [&](const UsedAsset& u) { return u.asset == asset; });
  };
  // The three files reach the same two assets by different routes, and pair.json has already
  // loaded both. A list that noted only what its own read brought in would come out short for the
  // later files.
  for (const char* file : {"templates/pair.json", "templates/material_only.json", "templates/names_pair.json"}) {
    const auto t = Load(file);
    EXPECT_EQ(times(*t, picture), 1) << file;
    EXPECT_EQ(times(*t, material), 1) << file;
    EXPECT_EQ(t->Assets().size(), 2u) << file << ": the picture and the material, once each";
  }
  EXPECT_TRUE(Load("templates/leaf.json")->Assets().empty());
  // Beside the pointer, an entry keeps the asset's type, because a void pointer alone no longer
  // tells a Texture from a Material.
  for (const UsedAsset& used : pair->Assets()) {
    if (used.asset == picture) {
      EXPECT_EQ(used.type, std::type_index(typeid(Texture)));
    }
  }
}

// Found by the picture fuzzer: a zero-length image data chunk made the decoder copy from nothing
// (undefined behaviour the sanitizers stop on). Now it is only a damaged picture.
TEST_F(SceneDataTest, APictureWithAnEmptyImageDataChunkIsADamagedPicture) {
  for (const std::string name : {"empty_image_data", "empty_image_data_cut"}) {
    try {
      Load("templates/" + name + ".json");
      // ADD_FAILURE records the miss and carries on, so the second picture is still tried; FAIL
      // would leave the test at the first.
      ADD_FAILURE() << "no error for " << name;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.what(), kRoot + "/pictures/" + name + ".png: expected a PNG image, found a damaged one");
    }
  }
}

// Both builds come from one template, so a reference resolved once and kept in the template would
// make the second pair point into the first. Each handle is therefore checked against objects
// found under its own root.
TEST_F(SceneDataTest, TemplateBuiltTwiceGivesFreshObjectsWithTheirOwnRefs) {
  const auto pairTemplate = Load("templates/pair.json");
  GameObject* first = Instantiate(engine, *pairTemplate);
  GameObject* second = Instantiate(engine, *pairTemplate);
  ASSERT_NE(first, second);
  for (GameObject* pair : {first, second}) {
    GameObject* a = pair->FindChild("Cont/A");
    GameObject* b = pair->FindChild("Cont/B");
    Probe* probe = ProbeLabelled(*a, "A");
    EXPECT_EQ(probe->target.Get(), b);
    EXPECT_EQ(probe->peer.Get(), b->GetComponent<Probe>());
    EXPECT_EQ(b->GetComponent<Probe>()->target.Get(), pair) << "an empty path is the template's root";
    EXPECT_EQ(ProbeLabelled(*pair, "root")->target.Get(), b);
  }
  // Textures and materials are shared between users, but a primitive mesh is made anew in each
  // build, so changing one object's mesh leaves the other's alone.
  EXPECT_NE(first->FindChild("Cont/A")->GetComponent<MeshFilter>()->mesh,
            second->FindChild("Cont/A")->GetComponent<MeshFilter>()->mesh)
      << "each object gets its own primitive mesh to deform";
}

TEST_F(SceneDataTest, CreatedOnWholeTreeThenShownBeforeInstantiateReturns) {
  // This overload takes no engine: the new tree goes below an object that is already in one.
  GameObject* parent = engine.CreateObject("Parent");
  GameObject* pair = Instantiate(*Load("templates/pair.json"), parent);
  EXPECT_EQ(pair->Parent(), parent);
  // Creation runs over the whole tree before the first "shown". A disabled Probe and one on a
  // hidden object are still created; they only miss OnShown.
  const std::vector<std::string> expected = {
      "created root", "created A", "created A2", "created B",  // parents first, components in order
      "shown root",   "shown A",                                 // A2 is disabled, B hidden
  };
  EXPECT_EQ(Events(), expected);
  EXPECT_TRUE(ProbeLabelled(*pair, "root")->targetSetWhenCreated) << "refs are set before callbacks run";
}

// Adds scene switching to the fixture. A scene is chosen by its index in the content folder's
// scene list, and a queued switch takes effect only when StepFrame runs.
class SceneManagerTest : public SceneDataTest {
 protected:
  SceneManager& scenes() { return engine.Service<SceneManager>(); }
  void StepFrame() { engine.Step(1.0f / 60.0f); }
};

TEST_F(SceneManagerTest, LoadSceneSwitchesAtEndOfFrameKeepingPersistentObjects) {
  scenes().LoadSceneNow(0);
  EXPECT_EQ(scenes().ActiveSceneIndex(), 0);
  GameObject* keeper = engine.Find("Keeper");
  ASSERT_NE(keeper, nullptr);
  // Must be set before the switch. Without it, Keeper would go with the rest of scene 0, as First
  // does.
  keeper->SetPersistent(true);
  // A Handle turns false once its object is destroyed, so it can be asked after the switch; a raw
  // pointer to First would dangle by then.
  Handle<GameObject> first(engine.Find("First"));

  scenes().LoadScene(1);
  EXPECT_TRUE(first) << "nothing changes before the frame ends";
  StepFrame();
  EXPECT_FALSE(first);
  EXPECT_EQ(engine.Find("Keeper"), keeper);
  EXPECT_EQ(scenes().ActiveSceneIndex(), 1);

  // A placed template keeps its own refs; the scene refers into it through its name.
  GameObject* placed = engine.Find("Placed");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->LocalPosition(), Vec3(0, 0, 5));
  EXPECT_EQ(ProbeLabelled(*placed->FindChild("Cont/A"), "A")->target.Get(), placed->FindChild("Cont/B"));
  EXPECT_EQ(ProbeLabelled(*engine.Find("Second"), "second")->target.Get(), placed->FindChild("Cont/A"));
}

TEST_F(SceneManagerTest, AsyncLoadIsHeldUntilActivationIsAllowed) {
  scenes().LoadSceneNow(0);
  auto load = scenes().LoadSceneAsync(1);
  // Set before the first frame runs, since otherwise the scene could switch as soon as its file is
  // parsed.
  load->allowActivation = false;
  // The parse runs on another thread: give it real time (up to 10 s on a loaded machine).
  for (int frame = 0; frame < 10000 && load->Progress() < 0.9f; ++frame) {
    // Progress can only be seen to move when frames run, so each round steps the engine and then
    // sleeps 1 ms; 10000 rounds give the 10 s. The loop ends early once progress reaches 0.9, the
    // value at which a held load waits.
    StepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A few more frames show that a load at 0.9 really stays there and does not activate a little
  // later.
  for (int frame = 0; frame < 5; ++frame) StepFrame();
  EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
  EXPECT_FALSE(load->IsDone());
  EXPECT_NE(engine.Find("First"), nullptr);
  EXPECT_EQ(scenes().ActiveSceneIndex(), 0);

  load->allowActivation = true;
  // One frame is enough after the release: the parsing is already done, so only the switch itself
  // is left.
  StepFrame();
  EXPECT_TRUE(load->IsDone());
  EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
  EXPECT_EQ(engine.Find("First"), nullptr);
  EXPECT_NE(engine.Find("Second"), nullptr);
}

TEST_F(SceneManagerTest, BadSceneStopsTheFrameAndLeavesTheRunningSceneAlone) {
  scenes().LoadSceneNow(0);
  // Only queues the switch: the broken file gives no error here, and the exception comes out of
  // StepFrame.
  scenes().LoadScene(2);
  try {
    StepFrame();
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.what(), kRoot + "/scenes/broken.json: /objects/0/components/0/type: expected a registered "
                                "component type, found \"Nope\"");
  }
  EXPECT_NE(engine.Find("First"), nullptr);
  EXPECT_EQ(scenes().ActiveSceneIndex(), 0);
  // An index without a scene is refused by the call itself, not at the end of the frame.
  EXPECT_THROW(scenes().LoadScene(3), ContentError);
}

// A content folder a hostile tester made: built in a temp folder for each test.
class HostileContentTest : public SceneDataTest {
 protected:
  // The base SetUp must come first because it points the content root at the fixtures, which the
  // last line replaces. outside.json lies next to the content folder, not in it, and is a readable
  // Probe document, so a link to it can fail only for where it leads.
  void SetUp() override {
    SceneDataTest::SetUp();
    root = testing::UniqueTempDir("rulo-hostile");
    fs::create_directories(root / "content" / "scenes");
    Write("outside.json", R"({"components": [{"type": "Probe", "label": "outside"}]})");
    content().SetRoot((root / "content").string());
  }
  void TearDown() override {
    fs::remove_all(root);
    SceneDataTest::TearDown();
  }
  // Paths are relative to the temp root, so files meant for the engine need the "content/" prefix.
  // Missing parent folders are made first, because ofstream creates only the file.
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path, std::ios::binary) << text;
  }
  // The one error line of loading a template, after the content folder's name.
  std::string ErrorOf(const std::string& path) {
    try {
      Instantiate(engine, *Load(path));
    } catch (const ContentError& e) {
      const std::string prefix = (root / "content").string() + "/";
      std::string what = e.what();
      EXPECT_EQ(what.find('\n'), std::string::npos);
      return what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what;
    }
    return "no error";
  }
  // Wraps the leaf in depth objects, each the only child of the one around it: Nested(2, "{}")
  // gives {"children": [{"children": [{}]}]}. A level costs two steps of JSON nesting, the object
  // and its array, but only one step of object nesting.
  static std::string Nested(int depth, const std::string& leaf) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"children": [)";
    text += leaf;
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
  }

  fs::path root;
};

TEST_F(HostileContentTest, DeepNestingIsAContentErrorNamingFileAndPlace) {
  // 8 300 deep used to overflow the stack of the recursive reader.
  Write("content/deep.json", Nested(8300, "{}"));
  // Column 897 follows from the text: {"children": [ has 14 characters and opens two levels, so 64
  // copies take 896 characters and reach depth 128. The next brace is the first one too deep.
  EXPECT_EQ(ErrorOf("deep.json"), "deep.json: line 1, column 897: expected JSON nested at most 128 deep, found deeper nesting");
  // Within the JSON limit in each file, but deeper than any tree may go through placed templates.
  Write("content/inner.json", Nested(40, "{}"));
  // Each file has a JSON depth of 81, below 128. The placed template's root takes the place of the
  // leaf, so the tree is 40 + 41 = 81 objects deep, above 64. With 20 levels outside, as in
  // fine.json, it is 61 and builds.
  Write("content/outer.json", Nested(40, R"({"template": "inner.json"})"));
  EXPECT_THAT(ErrorOf("outer.json"), ::testing::StartsWith("outer.json: /children/0/children/0/"));
  EXPECT_THAT(ErrorOf("outer.json"), ::testing::EndsWith(": expected objects nested at most 64 deep, found deeper nesting"));
  Write("content/fine.json", Nested(20, R"({"template": "inner.json"})"));
  EXPECT_EQ(ErrorOf("fine.json"), "no error");
}

TEST_F(HostileContentTest, LinksOutOfTheFolderAreRefusedAndSaySo) {
  Write("content/pictures/inside.png", "");
  // Two links to the same outside file, one to be used as a template and one as a scene, because
  // the two are opened through different services and give different messages.
  fs::create_symlink(root / "outside.json", root / "content/linked.json");
  fs::create_symlink(root / "outside.json", root / "content/scenes/linked.json");
  // When a template refers to the link, the error points at the reference in places.json. Loaded
  // directly, there is no referring place, so the error names the link itself and "/".
  Write("content/places.json", R"({"children": [{"template": "linked.json"}]})");
  EXPECT_EQ(ErrorOf("places.json"),
            "places.json: /children/0/template: expected a path inside the content folder, found \"linked.json\", "
            "a link leading out of it");
  EXPECT_EQ(ErrorOf("linked.json"),
            "linked.json: /: expected a file inside the content folder, found a link leading out of it");

  // SetUp has already set the root by now, so the scene list must not be read before SceneManager
  // is first used.
  Write("content/scenes.json", R"({"scenes": ["scenes/linked.json"]})");
  try {
    engine.Service<SceneManager>().LoadSceneNow(0);
    FAIL() << "the outside scene was read";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.what(), (root / "content/scenes/linked.json").string() +
                            ": /: expected a scene file inside the content folder, found a link leading out of it");
  }
  EXPECT_EQ(engine.Find("GameObject"), nullptr);
}

TEST_F(HostileContentTest, OversizedFilesAndPicturesAreClearErrors) {
  // A file far past any level's size is refused before it is parsed.
  Write("content/big.json", "[" + std::string(9 << 20, ' ') + "]");
  EXPECT_EQ(ErrorOf("big.json"), "big.json: /: expected a content file of at most 8 MiB, found a larger file");

  // Pictures count against one budget for the folder: four 4096 x 4096 ones fill it.
  std::string refs;
  // Five copies under different names, since the same path would be loaded once and count once.
  // One picture has 4096 * 4096 = 16777216 pixels; four make exactly 67108864, which is still
  // allowed, and the fifth brings the sum to 83886080.
  for (int i = 0; i < 5; ++i) {
    const std::string name = "pictures/grey_" + std::to_string(i) + ".png";
    fs::create_directories(root / "content/pictures");
    fs::copy_file(kRoot + "/pictures/grey_4096.png", root / "content" / name);
    refs += std::string(i ? ", " : "") + R"({"type": "Probe", "picture": {"asset": ")" + name + R"("}})";
  }
  Write("content/gallery.json", R"({"components": [)" + refs + "]}");
  EXPECT_EQ(ErrorOf("gallery.json"), "pictures/grey_4.png: /: expected pictures of at most 67108864 pixels in all, "
                                     "found 83886080 with this one");
}

// A level without a roll used to load and never complete; now the level's file is refused when read.
TEST_F(HostileContentTest, ALevelWithoutRollsIsAContentError) {
  Write("content/empty_level.json", R"({"components": [{"type": "Level"}, {"type": "RuloControl", "RuloCont": {"ref": "RuloCont"}}],
    "children": [{"name": "RuloCont"}]})");
  EXPECT_EQ(ErrorOf("empty_level.json"),
            "empty_level.json: /: expected a level with at least one roll (an object with a Rulo), found none");
  // The level is now reached through a prefab list. The error still comes while levels.json is
  // read, and it names the level's own file and not the one listing it.
  Write("content/levels.json", R"({"components": [{"type": "M_Level", "LevelPrefabs": [{"template": "empty_level.json"}]}]})");
  EXPECT_EQ(ErrorOf("levels.json"),
            "empty_level.json: /: expected a level with at least one roll (an object with a Rulo), found none");
}

// Templates that each place the next ten times once built 10^7 objects or ran out of memory; every file now
// makes at most kMaxObjectsPerFile objects, counted as they are placed.
TEST_F(HostileContentTest, ObjectsPastTheLimitOfAFileAreAContentErrorNamingFileAndPlace) {
  // The base of the fan is a single object. Each file above it has a root and ten copies of the
  // file below, so fan1 makes 11 objects, fan2 111 and fan3 1111.
  Write("content/fan0.json", "{}");
  for (int level = 1; level <= 6; ++level) {
    std::string children;
    for (int i = 0; i < 10; ++i)
      children += std::string(i ? ", " : "") + R"({"template": "fan)" + std::to_string(level - 1) + R"(.json"})";
    Write("content/fan" + std::to_string(level) + ".json", R"({"children": [)" + children + "]}");
  }
  // fan4 makes 11 111 objects: nine of them and the root are 100 000, the tenth crosses the limit.
  EXPECT_EQ(ErrorOf("fan6.json"), "fan5.json: /children/9: expected at most 100000 objects in one file (placed "
                                  "templates counted as placed), found 111111 by here");
  Instantiate(engine, *Load("fan3.json"));
  std::size_t built = 0;
  // A std::function because the lambda calls itself, which a plain auto variable could not do in
  // its own initialiser.
  std::function<void(GameObject&)> count = [&](GameObject& o) {
    ++built;
    for (GameObject* c : o.Children()) count(*c);
  };
  // Counting from the engine's roots also shows that the refused fan6 left nothing behind, as its
  // objects would raise the count. Inside this loop root is a GameObject and hides the fixture's
  // path.
  for (GameObject* root : engine.Roots()) count(*root);
  EXPECT_EQ(built, 1111u) << "a fan-out within the limit builds whole";

  std::string roots;
  // The <= makes one object more than the limit, 100001 in all, so the object at index 100000 is
  // the first to be refused.
  for (int i = 0; i <= kMaxObjectsPerFile; ++i) roots += i ? ",{}" : "{}";
  Write("content/scenes.json", R"({"scenes": ["scenes/crowd.json"]})");
  Write("content/scenes/crowd.json", R"({"objects": [)" + roots + "]}");
  try {
    engine.Service<SceneManager>().LoadSceneNow(0);
    FAIL() << "no error for the crowded scene";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.what(), (root / "content/scenes/crowd.json").string() +
                            ": /objects/100000: expected at most 100000 objects in one file (placed templates "
                            "counted as placed), found 100001 by here");
  }
}

// Each asset kind is read within a limit; a sparse file shows it without writing the bytes.
TEST_F(HostileContentTest, EveryAssetKindHasASizeLimit) {
  // One oversized file per asset kind: where it lies, how large to make it, the typed load call
  // and the message without the root.
  struct Case {
    std::string path;
    std::uintmax_t size;
    std::function<void(Content&, const std::string&)> load;
    std::string error;
  };
  // 9 MiB is chosen to lie between the two limits. It passes the 64 MiB for asset files, so the
  // JSON kinds fail only if they are held to the 8 MiB for content files.
  constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30, k9MiB = std::uintmax_t{9} << 20;
  const std::vector<Case> cases = {
      {"fonts/big.ttf", kGiB, [](Content& c, const std::string& p) { c.Load<Font>(p); },
       "fonts/big.ttf: /: expected an asset file of at most 64 MiB, found a larger file"},
      {"data/UnlockSystemData.json", k9MiB, [](Content& c, const std::string& p) { c.Load<UnlockSystemData>(p); },
       "data/UnlockSystemData.json: /: expected a content file of at most 8 MiB, found a larger file"},
      {"materials/big.json", k9MiB, [](Content& c, const std::string& p) { c.Load<Material>(p); },
       "materials/big.json: /: expected a content file of at most 8 MiB, found a larger file"},
      {"pictures/big.png", kGiB, [](Content& c, const std::string& p) { c.Load<Texture>(p); },
       "pictures/big.png: /: expected an asset file of at most 64 MiB, found a larger file"},
      {"sounds/big.wav", kGiB, [](Content& c, const std::string& p) { c.Load<AudioClip>(p); },
       "sounds/big.wav: /: expected an asset file of at most 64 MiB, found a larger file"},
  };
  for (const Case& c : cases) {
    // resize_file works only on an existing file, so an empty one is written first, together with
    // its folder.
    Write("content/" + c.path, "");
    fs::resize_file(root / "content" / c.path, c.size);
    try {
      c.load(content(), c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.what(), (root / "content").string() + "/" + c.error);
    }
  }
  // Loaders read within their kind's limit themselves too: a font just over it, read directly.
  Write("content/fonts/over.ttf", "");
  // One byte over the limit. LoadFont is called without the Content service, so the refusal has to
  // come from the loader's own check.
  fs::resize_file(root / "content/fonts/over.ttf", kMaxAssetBytes + 1);
  EXPECT_THROW(LoadFont((root / "content/fonts/over.ttf").string()), ContentError);
}

// Each asset kind has a budget for the whole folder, as pixels have: many large files that each fit their own
// limit used to take memory in proportion to the folder's size (16 WAVs of 60 MiB: 1.16 GB).
TEST_F(HostileContentTest, EveryAssetKindHasALimitForTheWholeFolder) {
  // Writes the lowest bytes of v, least significant first, as WAV headers need: le(44100, 4) gives
  // 44 AC 00 00 in hex.
  const auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return out;
  };
  // Four bytes with the most significant first, as PNG numbers need: be(1) gives 00 00 00 01.
  const auto be = [](std::uint32_t v) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
    return out;
  };
  // A PNG chunk is length, type, data and checksum, and the length counts the data alone. The
  // checksum is written as zero instead of being computed, so the load counts expected below hold
  // only while the decoder accepts that.
  const auto chunk = [&](const std::string& type, const std::string& data) {
    return be(static_cast<std::uint32_t>(data.size())) + type + data + be(0);
  };
  constexpr std::uint32_t k20MiB = 20u << 20;
  // 20 MiB of silence: 16-bit mono PCM.
  const std::string wav = "RIFF" + le(36 + k20MiB, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) +
                          le(88200, 4) + le(2, 2) + le(16, 2) + "data" + le(k20MiB, 4) + std::string(k20MiB, '\0');
  // One pixel whose image data runs on for 20 MiB past its zlib stream.
  const std::string ihdr = be(1) + be(1) + std::string("\x08\x06\x00\x00\x00", 5);
  // The length is passed because the bytes contain zeros; built from the pointer alone, the string
  // would end at the first of them.
  const std::string pixel = std::string("\x78\x01\x01\x05\x00\xfa\xff\x00\x10\x20\x30\x40", 12) + be(0x014500a1);
  const std::string signature = "\x89PNG\r\n\x1a\n";
  const std::string heavyPng = signature + chunk("IHDR", ihdr) + chunk("IDAT", pixel + std::string(k20MiB, '\0')) +
                               chunk("IEND", "");
  // The same pixel padded with 20 MiB of text chunks, which a picture does not keep.
  const std::string paddedPng = signature + chunk("IHDR", ihdr) + chunk("tEXt", std::string(k20MiB, 'x')) +
                                chunk("IDAT", pixel) + chunk("IEND", "");
  std::string mesh = R"({"vertices": [)";
  for (int i = 0; i < 1000000; ++i) mesh += i ? ",[0,0,0]" : "[0,0,0]";
  mesh += R"(], "subMeshes": [[0, 1, 2]]})";
  std::ifstream fontFile(std::string(RULO_SOURCE_DIR) + "/content/fonts/DejaVuSans.ttf", std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(fontFile)), {});
  // Starts with a real font so that it still parses, then fills up with zero bytes to 40 MiB. One
  // such font fits into 64 MiB, two do not.
  font.resize(40u << 20);

  struct Case {
    std::string what, folder, extension;
    // A pointer, so that texts of 20 MiB and more are not copied into the table. The strings above
    // must outlive the cases.
    const std::string* bytes;
    std::function<void(Content&, const std::string&)> load;
    int loadedBeforeTheLimit;  // -1: never reached
  };
  // The counts follow from the 64 MiB budget: three files of 20 MiB make 60, a fourth would make
  // 80. The padded pictures come after the heavy ones and draw on the same picture budget, so six
  // of them can load only if their text chunks are not counted.
  const std::vector<Case> cases = {
      {"sound samples", "sounds", ".wav", &wav, [](Content& c, const std::string& p) { c.Load<AudioClip>(p); }, 3},
      {"picture data", "pictures", ".png", &heavyPng, [](Content& c, const std::string& p) { c.Load<Texture>(p); }, 3},
      {"picture data", "padded", ".png", &paddedPng, [](Content& c, const std::string& p) { c.Load<Texture>(p); }, -1},
      {"mesh data", "meshes", ".json", &mesh, [](Content& c, const std::string& p) { c.Load<Mesh>(p); }, 2},
      {"font data", "fonts", ".ttf", &font, [](Content& c, const std::string& p) { c.Load<Font>(p); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    int loaded = 0;
    // Six files of 20 MiB are 120 MiB, well past the budget, so a kind that kept no count would
    // load all six and fail the check. Each file gets its own name, as a repeated path would not
    // count again.
    for (int i = 0; i < 6; ++i) {
      const std::string path = c.folder + "/f" + std::to_string(i) + c.extension;
      Write("content/" + path, *c.bytes);
      try {
        c.load(content(), path);
        ++loaded;
      } catch (const ContentError& e) {
        // The number after "found" is left open, because it depends on how much memory each kind
        // takes. The rest must name the file that crossed the limit and the kind of data.
        EXPECT_THAT(e.what(), ::testing::StartsWith((root / "content").string() + "/" + path + ": /: expected " +
                                                    c.what + " of at most 67108864 bytes in all, found "));
        break;
      }
      fs::remove(root / "content" / path);  // what stays in memory counts, not what lies on the disk
    }
    EXPECT_EQ(loaded, c.loadedBeforeTheLimit < 0 ? 6 : c.loadedBeforeTheLimit);
  }
}

// A default font or layers.json that is there but no plain file inside the folder used to be swapped for the
// game's own font, or skipped until a layer name failed: now the error is about that file.
TEST_F(HostileContentTest, ADefaultFontOrLayersFileThatIsNoPlainFileIsNamedAsSuch) {
  // One way of putting something other than a plain file at a path, with the end of the message it
  // must lead to.
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> make;
    std::string found;
  };
  std::vector<Case> cases = {
      {"link", [&](const fs::path& p) { fs::create_symlink(root / "outside.json", p); },
       "expected a file inside the content folder, found a link leading out of it"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "found a FIFO"},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, "found a folder"},
  };
  // A device needs the right to make one (root, outside a restricted container).
  const fs::path probe = root / "device_probe";
  // Whether the right is there is found out by trying. Without it the device case is left out, and
  // the other cases still run.
  const bool devices = ::mknod(probe.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (devices)
    cases.push_back({"device", [](const fs::path& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); },
                     "found a device"});
  for (const std::string file : {"layers.json", "fonts/Comfortaa-Bold.ttf"}) {
    for (const Case& c : cases) {
      // Each file and kind gets a folder of its own, such as content_fifo_layers, so that a
      // leftover from one case cannot cause the error of the next.
      const fs::path folder = root / ("content_" + c.what + "_" + fs::path(file).stem().string());
      fs::create_directories((folder / file).parent_path());
      c.make(folder / file);
      std::string error = "no error";
      try {
        // A new engine for each case, so no fonts or layers read earlier can hide the error. The
        // try block covers both setting the root and loading the fonts, since either step may be
        // the one that meets the bad file.
        Engine other;
        other.Service<Content>().SetRoot(folder.string());
        other.Service<TextService>().LoadFonts();
      } catch (const ContentError& e) {
        error = e.what();
      }
      EXPECT_THAT(error, ::testing::StartsWith((folder / file).string() + ": /: ")) << file << " " << c.what;
      EXPECT_THAT(error, ::testing::EndsWith(c.found)) << file << " " << c.what;
    }
  }
}

// Levels that loaded but could never be completed are refused when their file is read.
TEST_F(HostileContentTest, LevelsThatCanNeverBeCompletedAreContentErrors) {
  fs::create_directories(root / "content/pictures");
  fs::copy_file(kRoot + "/pictures/two_rows.png", root / "content/pictures/strip.png");
  // Builds a level with one roll and one picture strip. The first three arguments are pasted in
  // after an existing property, so each must be empty or begin with a comma; ppu is inserted as a
  // bare number. Each case then differs from the playable level in a single point.
  const auto level = [](const std::string& contAttrs, const std::string& rollAttrs, const std::string& rulo,
                        const std::string& ppu) {
    return R"({"components": [{"type": "Level"}, {"type": "RuloControl", "RuloCont": {"ref": "RuloCont"}}],
      "children": [{"name": "RuloCont")" + contAttrs + R"(, "children": [{"name": "Rulo_0")" + rollAttrs +
           R"(, "components": [{"type": "Rulo")" + rulo + R"(}], "children": [{"name": "Strip", "components": [
        {"type": "SpriteRenderer", "sprite": {"texture": {"asset": "pictures/strip.png"}, "pixelsPerUnit": )" +
           ppu + "}}]}]}]}]}";
  };
  struct Case {
    std::string name, text, error;
  };
  const std::string shown = "expected rolls that are shown (active, under active parents), found ";
  // The playable level comes first to show that the common text is valid. In ppu_tiny the length
  // is pixels divided by pixels per unit: 2 / 1e-30 gives 2e+30. In far_by_parent neither offset
  // is above 10, but the parent's position and scale count too: 8 + 2 * 1.5 = 11.
  const std::vector<Case> cases = {
      {"playable", level("", "", "", "100"), "no error"},
      {"no_rolls", R"({"components": [{"type": "Level"}], "children": [{"name": "RuloCont"}]})",
       "/: expected a level with at least one roll (an object with a Rulo), found none"},
      {"ppu_zero", level("", "", "", "0"),
       "/children/0/children/0/children/0/components/0/sprite/pixelsPerUnit: expected a positive number of pixels per "
       "unit, found number 0"},
      {"ppu_negative", level("", "", "", "-100"),
       "/children/0/children/0/children/0/components/0/sprite/pixelsPerUnit: expected a positive number of pixels per "
       "unit, found number -100"},
      {"ppu_tiny", level("", "", "", "1e-30"),
       "/: expected roll pictures at most 20 units long (the span of their cuts), found \"RuloCont/Rulo_0/Strip\" "
       "2e+30 units long"},
      {"roll_inactive", level("", R"(, "active": false)", "", "100"), "/: " + shown + "\"RuloCont/Rulo_0\" hidden"},
      {"parent_inactive", level(R"(, "active": false)", "", "", "100"), "/: " + shown + "\"RuloCont/Rulo_0\" hidden"},
      {"rulo_disabled", level("", "", R"(, "enabled": false)", "100"),
       "/: expected rolls whose Rulo is enabled, found \"RuloCont/Rulo_0\" with it disabled"},
      {"far_away", level("", R"(, "transform": {"position": [1000000, 0, 0.1]})", "", "100"),
       "/: expected rolls within 10 units of the level's origin (the reach of their cuts), found \"RuloCont/Rulo_0\" "
       "at (1e+06, 0, 0.1)"},
      {"far_by_parent", level(R"(, "transform": {"position": [0, 8, 0], "scale": [2, 2, 2]})",
                              R"(, "transform": {"position": [0, 1.5, 0]})", "", "100"),
       "/: expected rolls within 10 units of the level's origin (the reach of their cuts), found \"RuloCont/Rulo_0\" "
       "at (0, 11, 0)"},
  };
  for (const Case& c : cases) {
    Write("content/" + c.name + ".json", c.text);
    const std::string error = ErrorOf(c.name + ".json");
    // The file name is put in front of real messages only, as "no error" is ErrorOf's own text and
    // carries no path.
    EXPECT_EQ(error, c.error == "no error" ? c.error : c.name + ".json: " + c.error) << c.name;
  }
}

// Normalize is static and gets no root, so this needs no engine or files. A ".." is allowed while
// the path stays inside, as in levels/../pictures/a.png. A path that ends at the folder itself,
// such as "pictures/..", is refused like an empty one, because it names no file.
TEST(ContentPathTest, ConfinedToTheContentFolder) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"pictures/a.png", "pictures/a.png"},
      {"./pictures//a.png", "pictures/a.png"},
      {"levels/../pictures/a.png", "pictures/a.png"},
      {"../a.png", std::nullopt},
      {"pictures/../../a.png", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"C:/x.png", std::nullopt},
      {"pictures\\a.png", std::nullopt},
      {"", std::nullopt},
      {"pictures/..", std::nullopt},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(Content::Normalize(path), expected) << path;
}

}  // namespace
}  // namespace rulo
