/*
 * Rolls up a flat strip and lifts it by a curve in a real engine stepped one frame at a time, then
 * compares deformed vertices with the source vertices of the same index. The fixture builds a roll
 * whose host starts disabled; a test sets the modifiers, enables the host and steps, and only
 * after that step is there a working mesh to read. The host puts that mesh into the filter, while
 * the fixture holds on to the flat source for comparison. The closing tests do without the fixture
 * and read the same components from a JSON document, once correct and once misspelled.
 */
#include "platform/geometry/deform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kWidth = 2;
constexpr float kLength = 10;
constexpr float kThickness = 0.1f;
// The strip runs from z = -5 to 5, so a band is 10 / 200 = 0.05 long. Tests that look for rows at
// z = 0 or -2.5 need those values to fall on band borders.
constexpr int kBands = 200;
constexpr float kMinZ = -kLength / 2;
constexpr float kMaxZ = kLength / 2;

// Lines of one level logged while it lives, kept off stderr.
class CapturedLog {
 public:
  explicit CapturedLog(LogLevel level) {
    SetLogToStderr(false);
    // The sink holds this object's address, so the object must stay where it was built. There is
    // one sink at a time: a second capture alive together with this one would replace it.
    SetLogSink([this, level](LogLevel l, std::string_view line) {
      if (l == level) lines.emplace_back(line);
    });
  }
  ~CapturedLog() {
    // The sink goes first, before the lines it writes to are destroyed. Stderr output is then
    // switched on whatever its setting was before.
    SetLogSink({});
    SetLogToStderr(true);
  }
  std::vector<std::string> lines;
};

// A roll as its template and build leave it: strip mesh, both modifiers, host disabled.
class DeformTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildRoll(); }
  // Also called in the middle of a test, after the old roll is destroyed, to get fresh components.
  // It resets each pointer below, so none is left on the destroyed object.
  void BuildRoll() {
    auto root = engine_.CreateDetached("Rulo_0");
    filter_ = root->AddComponent<MeshFilter>();
    // The second owner matters: the host later replaces the filter's mesh, and source_ keeps the
    // flat one alive to compare with.
    filter_->mesh = source_ = MakeStripMesh(kWidth, kLength, kThickness, kBands);
    bend_ = root->AddComponent<BendModifier>();
    curve_ = root->AddComponent<CurveDeformModifier>();
    host_ = root->AddComponent<DeformHost>();
    host_->SetEnabled(false);
    roll_ = engine_.Attach(std::move(root), nullptr);
  }

  // The game's offset rule for the reference node at local z.
  void PlaceReference(float z) { bend_->SetOffset({-z, -0.18f, 0}); }
  // Enabling alone produces no working mesh; the step does.
  void EnableAndStep() {
    host_->SetEnabled(true);
    engine_.Step(kFrame);
  }
  // The shape with the reference node at z, after the frame's deformation.
  std::vector<Vec3> ShapeAt(float z) {
    PlaceReference(z);
    if (!host_->Enabled()) host_->SetEnabled(true);
    engine_.Step(kFrame);
    // Returned as a copy, so a shape taken earlier stays as it was when a later step deforms the
    // working mesh again.
    return host_->WorkingMesh()->vertices;
  }
  const std::vector<Vec3>& Source() const { return source_->vertices; }

  Engine engine_;
  // These pointers are borrowed: the engine owns the roll and its components once it is attached.
  GameObject* roll_ = nullptr;
  MeshFilter* filter_ = nullptr;
  BendModifier* bend_ = nullptr;
  CurveDeformModifier* curve_ = nullptr;
  DeformHost* host_ = nullptr;
  std::shared_ptr<Mesh> source_;
};

TEST_F(DeformTest, ReferenceNodeDecidesWhichPartIsFlat) {
  struct Case {
    const char* name;
    float reference;
    float flatUpTo;  // vertices at or below this z stay put, the rest are rolled
  };
  const Case cases[] = {
      {"fully rolled at BoundMin", kMinZ, kMinZ},
      {"fully unrolled at BoundMax", kMaxZ, kMaxZ},
      {"half way", 0, 0},
      {"dragged past the rolled end", kMinZ - 3, kMinZ},
      {"dragged past the unrolled end", kMaxZ + 3, kMaxZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vec3> shape = ShapeAt(c.reference);
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const Vec3 before = Source()[i];
      if (before.z <= c.flatUpTo) {
        // Exact equality, not a tolerance: the flat part must come through unchanged to the bit.
        ASSERT_EQ(shape[i], before) << "flat vertex " << i << " moved";
      } else if (before.z > c.flatUpTo + 1e-4f) {
        // Rows within 1e-4 above the limit are left unchecked, so rounding of a row's z cannot
        // decide the case. Half way, the row at z = 0 must stay and the next, at 0.05, must move.
        ASSERT_GT(glm::distance(shape[i], before), 1e-4f) << "vertex " << i << " left flat";
      }
    }
  }
}

// Bottom-face vertices of one long edge of the rolled part, in order along the strip.
std::vector<Vec3> RolledBottomEdge(const std::vector<Vec3>& shape, const std::vector<Vec3>& source, float bend) {
  // Selection goes by the source position, since a rolled vertex's own y and z no longer tell its
  // face or its place along the strip. Mesh order is kept, so an index step in the result is one
  // band of strip.
  std::vector<Vec3> edge;
  for (std::size_t i = 0; i < shape.size(); ++i)
    if (source[i].y < 0 && source[i].x < 0 && source[i].z > bend) edge.push_back(shape[i]);
  return edge;
}

TEST_F(DeformTest, SpiralTurnsStayAThicknessApart) {
  for (const float reference : {kMinZ, kMinZ + 2.5f, 0.0f}) {
    SCOPED_TRACE(reference);
    const std::vector<Vec3> edge = RolledBottomEdge(ShapeAt(reference), Source(), reference);
    // With too few points the pair loop below would compare nothing and the starting value of
    // closest would pass the lower bound.
    ASSERT_GT(edge.size(), 10u);
    const float band = kLength / kBands;
    // Points of one turn closer than this along the strip are neighbours, not another turn.
    const int neighbours = static_cast<int>(std::ceil(3 * kThickness / band));
    float closest = 1e9f;
    // Starting j further on skips pairs that are close only because the strip joins them: next
    // points lie about 0.05 apart, under the 0.1 limit. The skip is 0.3 / 0.05, so about six
    // bands.
    for (std::size_t i = 0; i < edge.size(); ++i)
      for (std::size_t j = i + neighbours; j < edge.size(); ++j)
        closest = std::min(closest, glm::distance(edge[i], edge[j]));
    EXPECT_GE(closest, kThickness * (1 - 1e-4f));
    // And the roll is really wound: some point came back within about one turn spacing.
    if (reference == kMinZ) {
      // Only the fully rolled strip is held to this upper bound. Without it, a strip that merely
      // curved away and never overlapped itself would pass.
      EXPECT_LT(closest, 2 * kThickness);
    }
  }
}

TEST_F(DeformTest, RollRestsOnTheBoardBelowTheReferenceNode) {
  for (const float reference : {kMinZ, kMinZ + 2.5f, 0.0f, 3.0f}) {
    SCOPED_TRACE(reference);
    const std::vector<Vec3> shape = ShapeAt(reference);
    float lowest = 1e9f, lowestZ = 0, highest = -1e9f;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      // The row at the reference itself is kept, as it is where the roll should touch the board.
      if (Source()[i].z < reference) continue;
      if (shape[i].y < lowest) lowest = shape[i].y, lowestZ = shape[i].z;
      highest = std::max(highest, shape[i].y);
    }
    EXPECT_NEAR(lowest, -kThickness, 1e-4f) << "the flat part's bottom";
    // One band of slack, 0.05, because the lowest point can only be found at a vertex.
    EXPECT_NEAR(lowestZ, reference, kLength / kBands);
    EXPECT_GT(highest, 2 * kThickness) << "the rolled part stands up off the board";
  }
}

TEST_F(DeformTest, WorkingMeshAppearsFromTheNextUpdate) {
  PlaceReference(0);
  engine_.Step(kFrame);
  host_->SetEnabled(true);
  EXPECT_FALSE(host_->HasWorkingMesh());
  EXPECT_EQ(filter_->mesh, source_);
  // Before the first deformation the bounds must already be those of the flat source, 2 by 10.
  EXPECT_NEAR(host_->Bounds().Size().x, kWidth, 1e-5f);
  EXPECT_NEAR(host_->Bounds().Size().z, kLength, 1e-5f);

  // A collider refresh waiting for the end of the frame must find the mesh already deformed.
  bool deformedAtEndOfFrame = false;
  // The coroutine reaches the captured variables through this lambda object, so the lambda needs a
  // name and must outlive the routine; a temporary would leave it with dangling captures.
  auto refresh = [&]() -> Routine {
    while (!host_->HasWorkingMesh()) co_await EndOfFrame();
    deformedAtEndOfFrame = filter_->mesh->vertices.back() != Source().back();
  };
  roll_->GetComponent<DeformHost>()->StartRoutine(refresh());
  engine_.Step(kFrame);
  ASSERT_TRUE(host_->HasWorkingMesh());
  EXPECT_EQ(filter_->mesh, host_->WorkingMesh());
  EXPECT_NE(host_->WorkingMesh(), source_);
  EXPECT_TRUE(deformedAtEndOfFrame);
  // Compared with a newly built strip, because Source() reads the very mesh that might have been
  // written to.
  EXPECT_EQ(source_->vertices, MakeStripMesh(kWidth, kLength, kThickness, kBands)->vertices)
      << "the undeformed source is never written";
}

TEST_F(DeformTest, DeformsOnlyWhenAModifierChanged) {
  PlaceReference(0);
  EnableAndStep();
  ASSERT_EQ(host_->DeformCount(), 1u);
  engine_.Step(kFrame);
  PlaceReference(0);  // the same offset again is no change
  engine_.Step(kFrame);
  EXPECT_EQ(host_->DeformCount(), 1u);

  PlaceReference(1);
  engine_.Step(kFrame);
  EXPECT_EQ(host_->DeformCount(), 2u);
  // A constant curve at 0.2: a new curve must count as a change just as a new offset does.
  curve_->SetCurve(Curve::Linear(0, 0.2f, 1, 0.2f));
  engine_.Step(kFrame);
  EXPECT_EQ(host_->DeformCount(), 3u);
  const std::uint64_t vertexVersion = host_->WorkingMesh()->vertexVersion;
  engine_.Step(kFrame);
  EXPECT_EQ(host_->WorkingMesh()->vertexVersion, vertexVersion) << "an unchanged mesh is not re-uploaded";
}

TEST_F(DeformTest, AlwaysChangingRedeformsEveryUpdate) {
  PlaceReference(0);
  EnableAndStep();
  bend_->alwaysChanging = true;
  for (int i = 0; i < 3; ++i) engine_.Step(kFrame);
  // One deformation from enabling plus three from the flag, with no modifier value changed in
  // between.
  EXPECT_EQ(host_->DeformCount(), 4u);
  bend_->alwaysChanging = false;
  for (int i = 0; i < 3; ++i) engine_.Step(kFrame);
  EXPECT_EQ(host_->DeformCount(), 4u);
}

TEST_F(DeformTest, DisabledHostKeepsTheShapeAndResumesFromTheOriginalSource) {
  // Kept as a copy to compare with after the host is switched off.
  const std::vector<Vec3> halfRolled = ShapeAt(0);
  host_->SetEnabled(false);
  PlaceReference(kMaxZ);
  // Together with the new offset, this gives the host every reason to deform, so only being
  // disabled can hold it back.
  bend_->alwaysChanging = true;
  engine_.Step(kFrame);
  EXPECT_EQ(filter_->mesh, host_->WorkingMesh());
  EXPECT_EQ(filter_->mesh->vertices, halfRolled) << "a disabled host does not deform";

  // Enabled again over its own deformed mesh, it must not take that mesh as the flat shape.
  bend_->alwaysChanging = false;
  host_->SetEnabled(true);
  engine_.Step(kFrame);
  // The reference is now at the far end, where nothing is rolled, so the result must equal the
  // source exactly. Starting from the half-rolled mesh would have left the roll in.
  EXPECT_EQ(filter_->mesh->vertices, Source());
}

TEST_F(DeformTest, CurveLiftsTheFlatStripByItsValueAlongTheLength) {
  // Keys at the strip's ends and middle; the factor scales curve values into mesh units.
  Curve drape;
  drape.AddKey({0, 0.1f, 0, 0});
  drape.AddKey({0.5f, 0.6f, 0, 0});
  drape.AddKey({1, 0.3f, 0, 0});
  curve_->deviationFactor = 2;
  curve_->SetCurve(drape);
  // The reference at the far end leaves the whole strip flat, so the curve alone moves vertices.
  const std::vector<Vec3> shape = ShapeAt(kMaxZ);
  struct Sample {
    float z;
    float lift;
  };
  // Position along the strip becomes curve time as (z + 5) / 10, and the value is doubled by the
  // factor: z = 0 gives time 0.5, value 0.6, lift 1.2. The last sample falls between keys, at time
  // 0.25.
  for (const Sample s : {Sample{kMinZ, 0.2f}, Sample{0, 1.2f}, Sample{kMaxZ, 0.6f},
                         Sample{-2.5f, 2 * drape.Evaluate(0.25f)}}) {
    SCOPED_TRACE(s.z);
    int checked = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (std::abs(Source()[i].z - s.z) > 1e-5f) continue;
      EXPECT_NEAR(shape[i].y, Source()[i].y + s.lift, 1e-5f);
      EXPECT_EQ(shape[i].z, Source()[i].z);
      ++checked;
    }
    // A cross-section has four vertices. The count also catches a sample z that matches no row,
    // which would otherwise check nothing.
    EXPECT_EQ(checked, 4);
  }
}

TEST_F(DeformTest, RollRidesAtTheLiftOfItsContactPoint) {
  const float reference = 1;
  const std::vector<Vec3> onBoard = ShapeAt(reference);
  // Something lies under the strip from a little before the reference node on.
  curve_->SetCurve(Curve({{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0.58f, 0.4f, 0, 0}, {1, 0.4f, 0, 0}}));
  const std::vector<Vec3> draped = ShapeAt(reference);
  // The reference at z = 1 is at time (1 + 5) / 10 = 0.6, past the key at 0.58, so the lift is
  // 0.4. No factor is multiplied in, so this relies on the modifier's default factor being 1.
  const float contactLift = curve_->GetCurve().Evaluate((reference - kMinZ) / kLength);
  ASSERT_GT(contactLift, 0.1f);
  for (std::size_t i = 0; i < draped.size(); ++i) {
    if (Source()[i].z <= reference) continue;
    // Every rolled vertex gets the same lift, so the roll rises as one rigid body and its z does
    // not change.
    ASSERT_NEAR(draped[i].y, onBoard[i].y + contactLift, 1e-5f) << "vertex " << i;
    ASSERT_NEAR(draped[i].z, onBoard[i].z, 1e-5f) << "vertex " << i;
  }
}

TEST_F(DeformTest, BadTemplateAxesAreReportedAndLeaveTheMeshAlone) {
  struct Case {
    const char* name;
    int bendAxis, bendHeight, offsetAxis, curveAxis;
  };
  const Case cases[] = {
      {"bend axis out of range", 3, 1, 0, 2},
      {"bend axis equals its height axis", 1, 1, 0, 2},
      {"offset axis negative", 2, 1, -1, 2},
      {"curve axis out of range", 2, 1, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh roll for each case, so that an error already reported by the previous one cannot
    // hide this one's.
    engine_.Destroy(roll_);
    BuildRoll();
    CapturedLog log(LogLevel::Error);
    const std::vector<std::string>& errors = log.lines;
    bend_->axis = c.bendAxis;
    bend_->heightAxis = c.bendHeight;
    bend_->offsetAxis = c.offsetAxis;
    curve_->axis = c.curveAxis;
    // A curve of zeros adds no lift, so the mesh can be compared exactly with its source.
    curve_->SetCurve(Curve::Linear(0, 0, 1, 0));
    // The accepted axes are 2, 1 and 0 for the bend and 2 for the curve. Each case breaks just one
    // modifier, hence the single error expected.
    const bool bendBad = c.bendAxis != 2 || c.bendHeight != 1 || c.offsetAxis != 0;
    // Called for its effects, placing the reference, enabling and stepping; the shape is read
    // again further down.
    ShapeAt(0);
    // Forces a second deformation. Without it the next step would have nothing to do and a
    // repeated error would go unnoticed.
    bend_->alwaysChanging = true;
    engine_.Step(kFrame);
    ASSERT_EQ(errors.size(), 1u) << "reported once, not every frame";
    EXPECT_NE(errors[0].find(bendBad ? "BendModifier on Rulo_0" : "CurveDeformModifier on Rulo_0"),
              std::string::npos)
        << errors[0];
    const std::vector<Vec3>& shape = host_->WorkingMesh()->vertices;
    if (bendBad) {
      EXPECT_EQ(shape, Source());
    } else {
      EXPECT_NE(shape, Source()) << "the valid bend still rolls";
    }
  }
}

TEST_F(DeformTest, HostWithoutAMeshWaitsForOne) {
  filter_->mesh = nullptr;
  CapturedLog warnings(LogLevel::Warning);
  PlaceReference(0);
  EnableAndStep();
  engine_.Step(kFrame);
  EXPECT_FALSE(host_->HasWorkingMesh());
  // Two frames have passed without a mesh, and the warning must not come once per frame.
  EXPECT_EQ(warnings.lines.size(), 1u);
  filter_->mesh = source_;
  // Two steps are allowed for the host to pick up the mesh and deform it; the test does not fix
  // which of them does it.
  engine_.Step(kFrame);
  engine_.Step(kFrame);
  ASSERT_TRUE(host_->HasWorkingMesh());
  EXPECT_NE(host_->WorkingMesh()->vertices, Source());
}

// A roll's deformation as a template writes it.
Json RollDocument() {
  // The order of the components matters: the misspelling test edits the bend by its index, 1.
  return Json::parse(R"({
    "name": "Rulo_0",
    "components": [
      {"type": "MeshFilter", "mesh": "quad"},
      {"type": "BendModifier", "offset": [5, -0.18, 0], "axis": 2, "heightAxis": 1, "offsetAxis": 0,
       "offsetSign": -1, "direction": 1, "innerRadius": 0.12, "turnSpacing": 0.11, "alwaysChanging": false},
      {"type": "CurveDeformModifier", "axis": 2, "heightAxis": 1, "deviationFactor": 0.5,
       "curve": {"keys": [[0, 0], [1, 2]]}},
      {"type": "DeformHost", "enabled": false}
    ]
  })");
}

TEST(DeformSceneDataTest, TemplateFieldsReachTheComponents) {
  Engine engine;
  ParseContext context(engine.Service<Content>(), "levels/roll.json");
  const Template roll("levels/roll.json", ReadObjectDocument(RollDocument(), context));
  GameObject* object = Instantiate(engine, roll);
  auto* bend = object->GetComponent<BendModifier>();
  auto* curve = object->GetComponent<CurveDeformModifier>();
  auto* host = object->GetComponent<DeformHost>();
  ASSERT_TRUE(bend && curve && host);
  EXPECT_EQ(bend->Offset(), Vec3(5, -0.18f, 0));
  EXPECT_FLOAT_EQ(bend->innerRadius, 0.12f);
  EXPECT_FLOAT_EQ(bend->turnSpacing, 0.11f);
  EXPECT_FLOAT_EQ(curve->deviationFactor, 0.5f);
  // Evaluate gives the bare key value, 2; the factor of 0.5 is not applied here.
  EXPECT_FLOAT_EQ(curve->GetCurve().Evaluate(1), 2);
  EXPECT_FALSE(host->Enabled());
}

TEST(DeformSceneDataTest, MisspelledFieldNamesItsPlace) {
  Engine engine;
  Json document = RollDocument();
  // Adds a key and leaves the correct innerRadius in place, so the unknown name is the only thing
  // to object to.
  document["components"][1]["innerRadious"] = 0.1;
  ParseContext context(engine.Service<Content>(), "levels/roll.json");
  try {
    ReadObjectDocument(document, context);
    // FAIL records the failure and returns from the test without throwing, so the handler below
    // does not see it.
    FAIL() << "an unknown field was accepted";
  } catch (const ContentError& e) {
    const std::string what = e.what();
    // The message must give the document's name and the path to the component, with the bend's
    // index in it.
    EXPECT_NE(what.find("levels/roll.json: /components/1"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace rulo
