// Memory running out within a tool step: the standard library's allocations made to fail
// one after another while Place makes its copies, started as a click of the tool is.
// Each failure shows the memory alert, and the model and its journal stay as they were;
// the program goes on, and the same click then places the copies.
#include <cstring>
#include <functional>
#include <string>
#include <cstdlib>
#include <new>
#include <vector>

#include "input/faceplane.h"
#include "materials/mapping.h"
#include "materials/tilefitting.h"
#include "model/matrix.h"
#include "model/optblocks.h"
#include "tools/materials/parametricgrid.h"
#include "model/objectattributes.h"
#include "model/planes.h"
#include "model/undo.h"
#include "shell/tooldispatch.h"
#include "solids/sectionengine.h"
#include "solids/triangulatecore.h"
#include "solids/worktables.h"
#include "tests/model/reported_errors.h"
#include "tests/outofmemory/refusals.h"
#include "tests/tools/tools_fixture.h"
#include "tools/edit/place.h"
#include "tools/generate/insertshape.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/toolstate.h"


namespace {

class OutOfMemory : public ToolsTest {
 protected:
  void TearDown() override {
    refusals::Disarm();
    gTransformCopyMode = 0;
    ToolsTest::TearDown();
  }
  std::int32_t Line(const std::vector<ModelPoint>& points) {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(points.size()); ++i) ids.push_back(i);
    const std::int32_t index = BuildObject(points, {ids});
    ObjectRecord& o = object(index);
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
    return index;
  }
  // Undo until the journal stands where it did (steps lie at rising positions).
  static void UndoBackTo(std::int32_t journal) {
    while (*window().journalNewest > journal)
      if (UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1) == 0) break;
  }
  // The live objects with the coordinates of their points.
  static std::vector<std::vector<double>> Model() {
    std::vector<std::vector<double>> out;
    for (std::int32_t i = 0; i <= lastObject(); ++i) {
      if (!ObjectSlotInUse(&object(i))) continue;
      out.emplace_back();
      for (std::int32_t p = 0; p <= object(i).lastPoint; ++p)
        out.back().insert(out.back().end(), {object(i).points[p].x, object(i).points[p].y, object(i).points[p].z});
    }
    return out;
  }
};

TEST_F(OutOfMemory, AFailedAllocationInAToolStepShowsTheAlertAndKeepsTheModel) {
  gTransformCopyMode = 3;  // Multi-Copy
  gPlaceMultiMode = 1;     // End-To-End
  gPlaceEndToEndMethod = 1;
  gPlaceCount = 4;
  gPlaceAlignment = 0;
  const std::int32_t source = DrawShape({{50, 50, 0}, {50, 51, 0}, {51, 51, 0}, {51, 50, 0}}, true);
  Line({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  SelectTool(336);
  ProjectAll();
  const std::vector<std::vector<double>> before = Model();
  const std::int32_t journal = *window().journalNewest;
  int alerts = 0, byTheStep = 0;
  for (long n = 1; n <= 60; ++n) {
    SCOPED_TRACE(n);
    RecordedAlerts().clear();
    RecordedErrors().clear();
    Prepick(kPickObject, source, -1);
    refusals::Arm(n, refusals::kNew);
    DispatchToolClick(Pixel({5, 0, 0}));
    const bool failed = refusals::Fired();
    refusals::Disarm();
    if (!failed) {
      // Every allocation of the step went through: it placed its copies; they go back.
      ASSERT_GT(Model().size(), before.size());
      UndoBackTo(journal);
      EXPECT_EQ(Model(), before);
      break;
    }
    const std::vector<MemoryErrorReport> shown = MemoryAlerts();
    if (shown.empty()) {
      // A block the step does without when it cannot have it: the step went on.
      UndoBackTo(journal);
      EXPECT_EQ(Model(), before);
      ClearPickList(kSlot, picks(), 1);
      continue;
    }
    ++alerts;
    ASSERT_EQ(shown.size(), 1u) << "the memory alert, once";
    byTheStep += shown[0].a == 336;
    EXPECT_EQ(Model(), before);
    EXPECT_EQ(*window().journalNewest, journal);
    ClearPickList(kSlot, picks(), 1);
  }
  EXPECT_GE(alerts, 5) << "allocations within the step";
  EXPECT_GE(byTheStep, 1) << "a container's allocation, caught where the step began";
  EXPECT_EQ(Model(), before);
}

// A step that runs out of memory after journalling several steps of its own goes back to
// where the journal stood before it, whether the journal held steps then or none; the
// alert comes once and Undo then takes back what came before the step, not the step.
TEST_F(OutOfMemory, AnAbandonedStepUndoesEveryStepItJournalled) {
  struct Case {
    const char* name;
    int before;  // shapes journalled before the step
    int within;  // shapes the step journals before memory runs out
  };
  for (const Case& c : {Case{"an empty journal before", 0, 3}, Case{"a journal of two steps", 2, 3},
                        Case{"one step within", 1, 1}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (int i = 0; i < c.before; ++i) DrawShape(Square(0, 20.0 * i), true, 1);
    const std::vector<std::vector<double>> before = Model();
    const std::int32_t journal = *window().journalNewest;
    ASSERT_EQ(journal >= 0, c.before > 0);
    RecordedAlerts().clear();
    RunStepWithinMemory(kSlot, 336, [&] {
      for (int i = 0; i < c.within; ++i) DrawShape(Square(5, 100.0 + 20 * i), true, 1);
      ASSERT_GT(*window().journalNewest, journal);
      std::vector<int> grown;
      refusals::Arm(1, refusals::kNew);
      grown.push_back(1);  // a container of the step finds no memory
    });
    refusals::Disarm();
    EXPECT_EQ(*window().journalNewest, journal);
    EXPECT_EQ(Model(), before);
    ASSERT_EQ(MemoryAlerts().size(), 1u);
    EXPECT_EQ(MemoryAlerts()[0].a, 336);
    // Undo goes on with the steps from before the failed one.
    if (c.before > 0) {
      ASSERT_EQ(UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1), 1);
      EXPECT_EQ(Model().size(), before.size() - 1);
    }
  }
}

// Memory that runs out within Edit > Undo leaves at most the one step undone: never the
// step before it too.
TEST_F(OutOfMemory, AFailedUndoNeverUndoesTheStepBeforeIt) {
  for (int i = 0; i < 3; ++i) DrawShape(Square(0, 20.0 * i), true, 1);
  const std::int32_t journal = *window().journalNewest;
  int refused = 0;
  for (long n = 1; n <= 400; ++n) {
    SCOPED_TRACE(n);
    RecordedAlerts().clear();
    const std::size_t objects = Model().size();
    RunStepWithinMemory(kSlot, 101, [&] {
      refusals::Arm(n);
      UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1);
      std::vector<int> after(4);  // what the command does after the undo
      (void)after;
    });
    const bool fired = refusals::Fired();
    refusals::Disarm();
    const std::size_t left = Model().size();
    ASSERT_GE(left + 1, objects) << "more than one step undone";
    if (!fired) break;
    ++refused;
    // Back to three shapes for the next count.
    while (*window().journalNewest < journal && RedoLastStep(kSlot)) {
    }
    ASSERT_EQ(*window().journalNewest, journal);
    ASSERT_EQ(Model().size(), 3u);
  }
  EXPECT_GE(refused, 1);
}

// The triangulation core and the section engine keep their lists in the standard
// library's containers: a list that cannot grow is told by the memory alert and the
// call fails, as a work table's growth is.
TEST_F(OutOfMemory, TriangulationAndSectionTellAFailedListByTheMemoryAlert) {
  const std::int32_t box = BuildBox();
  const Plane cut{0, 0, 1, 5};
  struct Call {
    const char* name;
    std::function<bool()> run;  // true when it succeeded
  };
  const Call calls[] = {
      {"triangulation",
       [&] {
         ObjectRecord* out = nullptr;
         return TriangulateFaces(kSlot, &object(box), 0, &out, -1, 1, 0, 1, 0x47, nullptr, nullptr) == 0;
       }},
      {"section", [&] { return SectionObjectByPlane(&object(box), &cut, 1, 1) == 1; }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    int refused = 0;
    for (long n = 1; n <= 400; ++n) {
      RecordedAlerts().clear();
      refusals::Arm(n, refusals::kNew);
      const bool done = call.run();
      const bool fired = refusals::Fired();
      refusals::Disarm();
      if (!fired) {
        EXPECT_TRUE(done);
        break;
      }
      if (done) continue;  // a buffer it does without
      ++refused;
      EXPECT_FALSE(MemoryAlerts().empty()) << n;
    }
    EXPECT_GE(refused, 1);
  }
}

// Extrude, Converge and the 3D enclosure of a picked square that has a name: its
// attributes are copied to what is made of it, and when that copy finds no memory nothing
// is made, the user is told once, and the model and its journal are as they were.
TEST_F(OutOfMemory, AGeneratedObjectWhoseAttributesCannotBeCopiedIsNotMade) {
  const std::int32_t source = DrawShape({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, true);
  ASSERT_EQ(SetObjectName(&object(source), &object(source).ring, kTagName, "Plate"), 0);
  ProjectAll();
  const std::vector<std::vector<double>> before = Model();
  const std::int32_t journal = *window().journalNewest;
  for (std::int16_t tool : {210, 211, 215}) {
    SCOPED_TRACE(tool);
    SelectTool(tool);
    Prepick(kPickObject, source, -1);
    RecordedAlerts().clear();
    RecordedErrors().clear();
    refusals::ArmWithin(reinterpret_cast<const void*>(&CopyObjectAttributes), "CopyObjectAttributes");
    DispatchToolClick(Pixel({5, 5, 0}));
    const bool fired = refusals::Fired();
    refusals::Disarm();
    ASSERT_TRUE(fired) << "the name copied without memory";
    EXPECT_EQ(Model(), before) << "nothing made";
    EXPECT_EQ(MemoryAlerts().size(), 1u) << "told once";
    EXPECT_EQ(Errors(), std::vector<int>{}) << "nothing but the alert";
    EXPECT_EQ(*window().journalNewest, journal);
    UndoBackTo(journal);
    ClearPickList(kSlot, picks(), 1);
    // Without the refusal the same click makes it.
    SelectTool(tool);
    Prepick(kPickObject, source, -1);
    DispatchToolClick(Pixel({5, 5, 0}));
    ASSERT_EQ(Model().size(), before.size() + 1) << "made whole";
    UndoBackTo(journal);
    ClearPickList(kSlot, picks(), 1);
    EXPECT_EQ(Model(), before);
  }
}

// An opening through a box whose far face has more corners than the polygon buffer
// holds at first: the buffer must grow there. Refused, the opening stops with the
// memory alert alone, not with "no face opposite", and the box is as it was.
TEST_F(OutOfMemory, AnOpeningWhoseBufferCannotGrowStopsWithTheAlertAlone) {
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
  // 110 more corners along the bottom's edge from point 0 to point 1, shared by the side face.
  std::vector<std::int32_t> bottom = {0}, side = {0, 4, 5, 1};
  for (int i = 1; i <= 110; ++i) {
    p.push_back({10.0 * i / 111, 0, 0});
    bottom.push_back(static_cast<std::int32_t>(p.size() - 1));
  }
  for (std::int32_t i : {1, 3, 2}) bottom.push_back(i);
  for (int i = 110; i >= 1; --i) side.push_back(7 + i);
  const std::int32_t box = BuildObject(p, {bottom, {4, 6, 7, 5}, side, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
  PairMatesByPoints(object(box));
  ASSERT_TRUE(AllMated(object(box)));
  ProjectAll();
  const std::int32_t top = 1;  // {4, 6, 7, 5}, at z = 10
  for (const ModelPoint& q : OutlinePoints(object(box), object(box).faces[top].firstOutline)) ASSERT_EQ(q.z, 10);
  const std::vector<std::vector<double>> before = Model();
  const std::int32_t journal = *window().journalNewest;
  auto open = [&](long n) {
    Prepick(3, box, top);
    std::int16_t code = 0, kind = 0, closed = 0;
    SetPlaneToPickedFace(kSlot, box, object(box).faces[top].firstOutline, 207, &code, &kind, &closed);
    std::vector<ModelPoint> square = {{3, 3, 10}, {3, 7, 10}, {7, 7, 10}, {7, 3, 10}};
    std::int32_t made = -1;
    RunStepWithinMemory(kSlot, 207, [&] {
      refusals::Arm(n, refusals::kBlocks);
      made = InsertShapeIntoFace(kSlot, square.data(), 3, 1, kind, closed, kInsertOpening, 1);
    });
    RestoreReferencePlanes(kSlot, code);
    return made;
  };
  int grownRefused = 0, backupRefused = 0;
  for (long n = 1; n <= 400; ++n) {
    SCOPED_TRACE(n);
    RecordedAlerts().clear();
    RecordedErrors().clear();
    const std::int32_t made = open(n);
    const bool fired = refusals::Fired();
    refusals::Disarm();
    ClearPickList(kSlot, picks(), 1);
    if (!fired) {
      ASSERT_EQ(made, box) << ::testing::PrintToString(Errors());
      EXPECT_GT(object(box).lastFace, 5) << "the opening was cut";
      break;
    }
    const std::string where = refusals::Where();
    backupRefused += where.find("SaveObjectBackup") != std::string::npos;
    if (made == box) {  // a block it does without: the opening was cut all the same, untold
      EXPECT_TRUE(MemoryAlerts().empty()) << "told of a refusal, then cut all the same\n" << where;
      UndoBackTo(journal);
      ClearPickList(kSlot, picks(), 1);
      EXPECT_EQ(Model(), before);
      continue;
    }
    const std::vector<MemoryErrorReport> shown = MemoryAlerts();
    ASSERT_EQ(shown.size(), 1u) << "the memory alert, once";
    grownRefused += shown[0].b == kTablePolygonBuffers;
    EXPECT_EQ(Errors(), std::vector<int>{}) << "nothing but the alert";
    EXPECT_EQ(Model(), before);
    EXPECT_EQ(*window().journalNewest, journal);
  }
  EXPECT_GE(grownRefused, 1) << "the buffer's growth was refused";
  EXPECT_GE(backupRefused, 1) << "the object's backup refused";
}

// Tiles fitted to a box in the mapping's frame, with the frame's point buffer refused: the
// user is told once and the sizes stay as they were, not measured on the points where they
// lie (another extent). Given the buffer, the same fit measures the points the frame moved.
TEST_F(OutOfMemory, TilesAreNotFittedToPointsTheFrameDidNotMove) {
  const std::int32_t box = BuildBox(10);
  TextureMapping m;
  InitTextureMapping(&m);
  m.kind = kMappingFlat;
  m.uSize = m.vSize = 7;
  TextureMapping* const saved = gCurrentMapping;
  gCurrentMapping = &m;
  Matrix4 half{};
  for (int i = 0; i < 4; ++i) half.m[i][i] = i < 3 ? 0.5 : 1;
  FreeMappingPoints();
  RecordedAlerts().clear();
  refusals::ArmWithin(reinterpret_cast<const void*>(&ReserveMappingPoints), "ReserveMappingPoints", refusals::kNew);
  const bool fitted = FitSizeToTiles(&object(box), &half, 2, 2, 3);
  const bool fired = refusals::Fired();
  refusals::Disarm();
  ASSERT_TRUE(fired) << "the buffer had without a refusal";
  EXPECT_FALSE(fitted);
  EXPECT_EQ(m.uSize, 7);
  EXPECT_EQ(m.vSize, 7);
  EXPECT_EQ(MemoryAlerts().size(), 1u);
  FreeMappingPoints();
  EXPECT_TRUE(FitSizeToTiles(&object(box), &half, 2, 2, 3));
  EXPECT_NEAR(m.uSize, 2.5, 1e-9) << "half of the box's 10, in two tiles";
  EXPECT_NEAR(m.vSize, 2.5, 1e-9);
  FreeMappingPoints();
  gCurrentMapping = saved;
}

// The parametric grid of a smooth surface (a controlled mesh of five rows of four points),
// each allocation of its building refused in turn (the knots, their copy, the control
// grid, the tables): the user is told once and no grid is built, never a throw out of the
// dialog that builds it nor a silent failure. Given the memory, the same mesh gives its grid.
TEST_F(OutOfMemory, AParametricGridWithoutItsMemoryIsNotBuiltAndToldOnce) {
  std::vector<std::vector<ModelPoint>> points(5);
  std::vector<ControlRecord> rows(5);
  ControlParameters parameters{};
  ObjectRecord mesh{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int j = 0; j < 4; ++j) points[i].push_back({10.0 * j, 10.0 * double(i), (i + j) % 2 ? 3.0 : 0.0});
    ControlRecord& r = rows[i];
    std::memset(&r, 0, sizeof r);
    r.curveType = 2;
    r.degree = 3;
    r.lastKnot = -1;
    r.lastWeight = -1;
    r.lastControlPoint = 3;
    r.controlPointCapacity = 4;
    r.controlPoints = points[i].data();
  }
  parameters.curveOption2 = 2;
  parameters.curveOption3 = 3;
  mesh.lastFace = mesh.lastOutline = mesh.lastSegment = mesh.lastPoint = -1;
  mesh.controls = rows.data();
  mesh.controlCapacity = 5;
  mesh.lastControl = 4;
  mesh.controlParameters = &parameters;
  // Each allocation of the building refused in turn (a few dozen).
  int knotsRefused = 0, refused = 0;
  for (long n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    RecordedAlerts().clear();
    refusals::ArmWithin(reinterpret_cast<const void*>(&BuildParametricGrid), "BuildParametricGrid", refusals::kAll,
                        false, n);
    std::int16_t built = 0;
    bool threw = false;
    try {
      built = BuildParametricGrid(1, &mesh);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    const bool fired = refusals::Fired();
    refusals::Disarm();
    const std::string where = refusals::Where();
    FreeParametricGrid();
    if (!fired) break;
    ++refused;
    EXPECT_FALSE(threw) << where;
    EXPECT_EQ(built, -1) << where;
    EXPECT_EQ(MemoryAlerts().size(), 1u) << where;
    knotsRefused += where.find("DescribeGridDirection") != std::string::npos &&
                    where.find("GetControlledObjectSpline") == std::string::npos;
  }
  EXPECT_GE(refused, 5);
  EXPECT_GE(knotsRefused, 1) << "the knots' copy refused";
  ASSERT_EQ(BuildParametricGrid(1, &mesh), 0);
  EXPECT_TRUE(gParametricGrid.Built());
  FreeParametricGrid();
}

}  // namespace
