// The transformation tools and their application to the selection, the Mirror,
// Attach and Place tools, and the view extents of the shown objects.
#include <cmath>
#include <vector>

#include "model/cmesh.h"
#include "model/matrix.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "shell/tooldispatch.h"
#include "tests/tools/tools_fixture.h"
#include "text/plaintext.h"
#include "text/textbuilder.h"
#include "toolbox/sound.h"
#include "tools/edit/attach.h"
#include "tools/edit/macros.h"
#include "tools/edit/mirror.h"
#include "tools/edit/place.h"
#include "tools/edit/transformapply.h"
#include "tools/edit/transformtool.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "views/viewextents.h"
#include "views/viewstate.h"

namespace {

// Drives the transform, mirror, attach, place and view-extent code through a small model built by
// the fixture. A test sets the option globals, builds boxes or lines, fills the pick list, then
// calls a tool with a pixel made from model coordinates. Results are read back from object points,
// the recorded error numbers, the pick list and the journal position. Since the options are
// globals shared by the tests, the fixture puts them back before each one. Placing tests also
// queue the later clicks before the tool starts.
constexpr double kTransformTestPi = 3.141592653589793;

class Transform : public ToolsTest {
 protected:
  // Option globals outlive a test, so the ones used here are given a known value before each test
  // runs. A test that needs another value sets it after this. The cases rely on some of these
  // values without naming them, for example gPlaceCount = 4 in the closed-square placement.
  void SetUp() override {
    ToolsTest::SetUp();
    // With the snaps off, a click made from a model position stays where the test put it. The
    // grid-snap test turns one of them on again for itself.
    window().gridSnap = window().objectSnap = window().directionSnap = 0;
    gTransformCopyMode = 0;
    gMultiCopyCount = 2;
    gMultiCopyDivide = 0;
    gBigAngleRotation = 0;
    gLastTransformValid = 0;
    gReflectionMode = 1;
    gReflectionAdjustDirections = 0;
    gReflectionRelativeToPlane = 0;
    gAttachSegmentAdjust = 1;
    gAttachFaceAdjust = 2;
    gPlaceAlignment = 2;
    gPlaceSnapToPoints = 0;
    gPlaceSnapDistance = 0.5;
    gPlaceApplyMacro = 0;
    gPlaceTransformFirstCopy = 0;
    gPlaceGenerateCMesh = 0;
    gPlaceMultiMode = 0;
    gPlaceBetweenMethod = 0;
    gPlaceEndToEndMethod = 0;
    gPlaceCount = 4;
  }
  // Copy mode is put back before the base class tears down. The other options keep the values the
  // last test gave them and are set again by the next SetUp.
  void TearDown() override {
    gTransformCopyMode = 0;
    ToolsTest::TearDown();
  }
  std::int16_t UndoOnce() {
    return UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1);
  }
  // Returns the value stored at the journal's newest position. Tests take it before a tool runs
  // and compare it afterwards: an equal value shows that nothing was recorded, or that one undo
  // took back all that was.
  std::int32_t Journal() { return *window().journalNewest; }
  // An open line through the points, as given: n points, n segments, the last the end record.
  std::int32_t Line(const std::vector<ModelPoint>& points) {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(points.size()); ++i) ids.push_back(i);
    const std::int32_t index = BuildObject(points, {ids});
    ObjectRecord& o = object(index);
    // Cutting these two links opens the ring that the point list was built as. With two points,
    // segment 0 runs from point 0 to point 1, and segment 1 stays only to carry the end point.
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
    return index;
  }
  // The point is taken by value, because TransformPoint changes its argument in place and callers
  // still need the original.
  static ModelPoint Apply(const Matrix4& m, ModelPoint p) {
    TransformPoint(&m, &p);
    return p;
  }
  // The sign tells which way the faces are turned, so a volume that changes sign after a
  // transformation means the solid has been turned inside out.
  static double SignedVolume(const ObjectRecord& o) { return ObjectVolume(&o, nullptr); }
  static ModelPoint Centre(const ObjectRecord& o) {
    ModelPoint c{0, 0, 0};
    for (std::int32_t p = 0; p <= o.lastPoint; ++p)
      c = {c.x + o.points[p].x / (o.lastPoint + 1), c.y + o.points[p].y / (o.lastPoint + 1),
           c.z + o.points[p].z / (o.lastPoint + 1)};
    return c;
  }
};

// ---- Transformations ---------------------------------------------------------------

TEST_F(Transform, DivideDistanceSharesTheInputOutAmongTheCopies) {
  const ModelPoint origin{0, 0, 0};
  struct Case {
    std::int16_t kind;
    double parameters[3];
    std::int16_t copies;
    bool bigAngle;
    double step;        // rotations: the angle of one copy
    ModelPoint from, expected;  // the others: where a point goes
  };
  const double degree = kTransformTestPi / 180;
  // Expected steps worked out: 360 degrees over the operand and 4 copies is 72. 270 the short way
  // is -90, over 3 copies -30; the long way it is 270 / 3 = 90. 60 the long way is -300, so -100
  // each. Scaling takes the cube root for 3 copies, 8 giving 2 and -27 giving 3, while a move is
  // simply divided, 3 / 3 = 1.
  const Case cases[] = {
      // A rotation by nothing turns a whole circle over the operand and its copies.
      {1, {0, 0, 0}, 4, false, 72 * degree, {}, {}},
      // 270 degrees: the shorter way round (-30 each), or with Big Angle the longer (+90).
      {1, {0, 0, 270 * degree}, 3, false, -30 * degree, {}, {}},
      {1, {0, 0, 270 * degree}, 3, true, 90 * degree, {}, {}},
      {1, {0, 0, -90 * degree}, 3, false, -30 * degree, {}, {}},
      {1, {0, 0, 60 * degree}, 3, true, -100 * degree, {}, {}},
      // Each factor's cube root of its size: the sign is dropped.
      {2, {8, 1, -27}, 3, false, 0, {1, 1, 1}, {2, 1, 3}},
      {0, {3, 6, -9}, 3, false, 0, {0, 0, 0}, {1, 2, -3}},
  };
  for (const Case& c : cases) {
    DivideMultiCopyTransform(kSlot, c.kind, &origin, c.parameters, c.copies, c.bigAngle);
    ModelPoint from = c.from, expected = c.expected;
    // A rotation is checked by where it takes (1, 0, 0), since the origin lies on the axis and
    // would stay put under any angle. The expected matrix is built directly from the angle of one
    // copy.
    if (c.kind == 1) {
      Matrix4 turn;
      MakeRotationAboutPoint(&turn, &origin, c.step, 2);
      from = {1, 0, 0};
      expected = Apply(turn, from);
    }
    // DivideMultiCopyTransform leaves its result in gInputTransform, so the matrix is read from
    // there.
    const ModelPoint got = Apply(gInputTransform, from);
    EXPECT_TRUE(Near(got, expected, 1e-9)) << c.kind << " " << c.step / degree << ": " << got.x << " " << got.y
                                           << " " << got.z;
  }
}

TEST_F(Transform, EvenIncrementCopiesStepOnAndUndoAsOne) {
  const std::int32_t box = BuildBox(1);
  const std::int32_t journal = Journal();
  Prepick(kPickObject, box, -1);
  const ModelPoint step{1, 0, 0};
  // The stored transformation is written by hand, as if a move by (1, 0, 0) had just been done.
  // Matrix, base, kind and the valid mark are set together, because the call with 5 repeats what
  // they describe.
  MakeTranslationMatrix(&gLastTransformMatrix, &step);
  gLastTransformBase = {0, 0, 0};
  gLastTransformKind = 0;
  gLastTransformValid = 1;
  gTransformCopyMode = 3;
  gMultiCopyCount = 3;
  const Point at = Pixel({0.5, 0.5, 0});
  EXPECT_EQ(DoTransformTool(kSlot, 5, at.h, at.v), 1);
  ASSERT_EQ(lastObject(), box + 3);
  // The step adds up from copy to copy: with a step of 1 and three copies, point 0 lands at x = 1,
  // 2 and 3.
  for (int k = 1; k <= 3; ++k)
    EXPECT_TRUE(Near(object(box + k).points[0], {double(k), 0, 0}, 1e-12)) << "copy " << k;
  EXPECT_TRUE(Near(object(box).points[0], {0, 0, 0})) << "the operand stays";
  EXPECT_EQ(picks()->entries[0].object, box + 3) << "the kept selection names the last copies";
  ASSERT_EQ(UndoOnce(), 1);
  // Undo frees the slots but does not shorten the object list, so the test asks whether a slot is
  // in use and not how many objects there are.
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(ObjectSlotInUse(&object(box + k))) << k;
  EXPECT_EQ(Journal(), journal);
}

TEST_F(Transform, ReflectingMatricesTurnFacesOutwardAgain) {
  const std::int32_t box = BuildBox(2);
  const double volume = SignedVolume(object(box));
  // A zero volume would make the sign comparisons below meaningless, as their product could then
  // never be positive.
  ASSERT_NE(volume, 0);
  const ModelPoint base{0, 0, 0};
  const double none[3] = {0, 0, 0};
  struct Case {
    ModelPoint factors;
    std::int16_t kind;
  };
  // One negative factor, two (a half turn), and the dynamic mirror's matrix.
  for (const Case& c : {Case{{1, 1, -1}, 2}, Case{{-1, -1, 1}, 2}, Case{{-1, 1, 1}, 4}}) {
    MakeScaleAboutPoint(&gInputTransform, &base, &c.factors);
    Prepick(kPickObject, box, -1);
    ASSERT_EQ(ApplyTransformToSelection(kSlot, c.kind, &base, none), kTransformApplied);
    // The product is positive only when both volumes have the same sign. One negative factor flips
    // the orientation, so the faces must have been reversed; two negative factors amount to a
    // rotation, where a reversal would be wrong.
    EXPECT_GT(SignedVolume(object(box)) * volume, 0) << c.factors.x << c.factors.y << c.factors.z;
    EXPECT_TRUE(AllMated(object(box)));
    ClearPickList(kSlot, picks(), 0);
  }
  // Repeat Last of that mirror reverses too, whatever its kind.
  Prepick(kPickObject, box, -1);
  // gInputTransform still holds the mirror in x from the last case. Kind 5 says nothing about
  // reflection, so the need to reverse the faces has to come from the matrix itself.
  ASSERT_EQ(ApplyTransformToSelection(kSlot, 5, &base, none), kTransformApplied);
  EXPECT_GT(SignedVolume(object(box)) * volume, 0);
  // Point 7 starts at (2, 2, 2) and goes to (2, 2, -2), (-2, -2, -2), (2, -2, -2) and, with the
  // repeated mirror, back to (-2, -2, -2).
  EXPECT_TRUE(Near(object(box).points[7], {-2, -2, -2}, 1e-12)) << "every axis turned once in all";
}

TEST_F(Transform, EachObjectOneStepUnderOneCompoundAndPartsMoveOnce) {
  const std::int32_t a = BuildBox(1), b = BuildBox(1);
  const std::int32_t journal = Journal();
  const ModelPoint shift{0, 0, 5}, base{0, 0, 0};
  const double parameters[3] = {0, 0, 5};
  MakeTranslationMatrix(&gInputTransform, &shift);
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  gTransformStepsRecorded = 0;
  ASSERT_EQ(ApplyTransformToSelection(kSlot, 0, &base, parameters), kTransformApplied);
  // Two objects give two recorded steps, yet the single undo below must take back both, which
  // shows that they are bracketed as one compound.
  EXPECT_EQ(gTransformStepsRecorded, 2);
  EXPECT_DOUBLE_EQ(object(a).points[0].z, 5);
  EXPECT_DOUBLE_EQ(object(b).points[0].z, 5);
  ASSERT_EQ(UndoOnce(), 1) << "one compound step";
  EXPECT_DOUBLE_EQ(object(a).points[0].z, 0);
  EXPECT_DOUBLE_EQ(object(b).points[0].z, 0);
  EXPECT_EQ(Journal(), journal);
  ClearPickList(kSlot, picks(), 0);

  // Two faces sharing points: each shared point moves once.
  Prepick(kPickFace, a, 0);
  Prepick(kPickFace, a, 2);
  ASSERT_EQ(ApplyTransformToSelection(kSlot, 0, &base, parameters), kTransformApplied);
  // Bit 4 of the index marks the upper points, which start at z = 1. Points 0 to 3 therefore end
  // at 5 and points 4 and 5 at 6; a lower point moved once per picked face would read 10.
  for (std::int32_t p = 0; p <= 5; ++p) EXPECT_DOUBLE_EQ(object(a).points[p].z, (p & 4 ? 1 : 0) + 5) << p;
  EXPECT_DOUBLE_EQ(object(a).points[6].z, 1) << "a point of neither face stays";
}

TEST_F(Transform, GroupInCopyModeIsCopiedOverTheCopies) {
  const std::int32_t a = BuildBox(1), b = BuildBox(1);
  ProjectModel& p = project();
  ASSERT_EQ(GrowGroupNodes(kSlot, 2), 0);
  // The new node takes the next index after the last one, which is valid only because room for
  // more nodes was made just before.
  const std::int32_t group = ++*p.lastGroupNode;
  InsertGroupNode(kSlot, p.groupNodes, group, kNodeGroup, 0, -1, -1, 0);
  for (std::int32_t o : {a, b}) {
    // An object already has a group node of its own. It is unlinked from its present place first
    // and then inserted again under the new group with the same index, so the object's groupNode
    // stays right.
    UnlinkGroupNode(p.groupNodes, object(o).groupNode);
    InsertGroupNode(kSlot, p.groupNodes, object(o).groupNode, kNodeObject, group, o, -1, 0);
  }
  Prepick(kPickGroup, -1, group);
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  gTransformCopyMode = 1;
  const ModelPoint shift{3, 0, 0}, base{0, 0, 0};
  const double parameters[3] = {3, 0, 0};
  MakeTranslationMatrix(&gInputTransform, &shift);
  ASSERT_EQ(ApplyTransformToSelection(kSlot, 0, &base, parameters), kTransformApplied);
  // The members are picked both through their group and by themselves, yet exactly two copies may
  // appear, at b + 1 and b + 2.
  ASSERT_EQ(lastObject(), b + 2);
  std::int32_t newGroup = -1;
  // The index of the new group is not returned, so it is looked up in the kept selection, which
  // now names the copies' group.
  for (std::int16_t i = 0; i <= picks()->last; ++i)
    if (picks()->entries[i].kind == kPickGroup) newGroup = picks()->entries[i].subEntity;
  ASSERT_GE(newGroup, 0);
  EXPECT_NE(newGroup, group);
  for (std::int32_t copy : {b + 1, b + 2}) {
    EXPECT_EQ(p.groupNodes[object(copy).groupNode].parent, newGroup) << copy;
    EXPECT_DOUBLE_EQ(object(copy).points[0].x, 3);
  }
  EXPECT_EQ(p.groupNodes[object(a).groupNode].parent, group) << "the originals stay in their group";
}

TEST_F(Transform, RefusedScaleOrNothingStoredChangesNothing) {
  const std::int32_t box = BuildBox(1);
  // The rounding record is what makes this scaling unacceptable together with the uneven factors
  // (2, 1, 1); the tool answers with error 130062 and leaves the box alone.
  ASSERT_EQ(NewRoundingRecord(&object(box), 1), 0);
  const std::int32_t journal = Journal();
  Prepick(kPickObject, box, -1);
  const ModelPoint base{0, 0, 0}, factors{2, 1, 1};
  MakeScaleAboutPoint(&gLastTransformMatrix, &base, &factors);
  gLastTransformValid = 1;
  const Point at = Pixel({0.5, 0.5, 0});
  EXPECT_EQ(DoTransformTool(kSlot, 5, at.h, at.v), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130062});
  EXPECT_EQ(Journal(), journal) << "neither the change nor the selection is journalled";
  EXPECT_EQ(picks()->last, 0) << "the selection is kept";
  // Repeat Last with nothing stored: a beep and nothing recorded.
  gLastTransformValid = 0;
  EXPECT_EQ(DoTransformTool(kSlot, 5, at.h, at.v), 0);
  EXPECT_EQ(Journal(), journal);
  // The record was attached by the test itself, so the test also releases it.
  FreeRoundingRecord(&object(box));
}

// ---- Mirror ----------------------------------------------------------------------

TEST_F(Transform, ReflectionAboutSegmentsFacesAndPoints) {
  const std::int32_t line = BuildObject({{0, 0, 0}, {1, 0, 0}, {0, 5, 0}}, {{0, 1, 2}});
  // Segment 0 of this object is 1e-10 long, below the 1e-9 limit, while its other sides are long.
  // The refusal thus depends on the chosen segment and not on the object.
  const std::int32_t tiny = BuildObject({{0, 0, 0}, {1e-10, 0, 0}, {0, 5, 0}}, {{0, 1, 2}});
  MirrorElement e{};
  ASSERT_EQ(DeriveMirrorElement(kSlot, 2, line, 0, &e), 1);
  ModelPoint p{0, 1, 1};
  ReflectPoint(&e, &p);
  EXPECT_TRUE(Near(p, {0, -1, -1}, 1e-12)) << "a half turn about the segment's line";
  // A segment shorter than 1e-9 gives no line.
  EXPECT_EQ(DeriveMirrorElement(kSlot, 2, tiny, 0, &e), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130056});

  // Relative to the reference plane: a face at local x = 2 keeps the height.
  MirrorElement f{};
  f.kind = 3;
  f.relative = true;
  f.plane = WindowReferencePlane(kSlot, 0);
  // The fourth value is the distance along the normal, so this is the plane x = 2. Reflecting x =
  // 5 gives 2 * 2 - 5 = -1, and y and z keep their values.
  f.face = Plane{1, 0, 0, 2};
  ModelPoint q{5, 1, 3};
  ReflectPoint(&f, &q);
  EXPECT_TRUE(Near(q, {-1, 1, 3}, 1e-12));
  f.face = Plane{0, 0, 1, 4};  // parallel to the reference plane: nothing moves
  q = {5, 1, 3};
  ReflectPoint(&f, &q);
  EXPECT_TRUE(Near(q, {5, 1, 3}, 1e-12));
}

TEST_F(Transform, MirrorToolCopiesEachObjectOnceAndRefusesMacros) {
  const std::int32_t box = BuildBox(1);
  const std::int32_t marker = Line({{5, 5, 0}, {6, 5, 0}});
  gTransformCopyMode = 4;
  // This pick serves both calls of the tool. The refusal in mode 4 leaves the box selected, and
  // the second call, which picks nothing itself, copies it; only then is the list empty.
  Prepick(kPickObject, box, -1);
  DoMirrorTool(kSlot, 0, 0);
  EXPECT_EQ(Errors(), std::vector<int>{130058});
  EXPECT_EQ(lastObject(), marker);
  RecordedErrors().clear();

  // Copy mode, about the marker's first point: one reflected copy of the box.
  gTransformCopyMode = 1;
  gReflectionMode = 1;
  const Point at = Pixel({5, 5, 0});
  const std::int32_t journal = Journal();
  DoMirrorTool(kSlot, at.h, at.v);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_EQ(lastObject(), marker + 1);
  for (std::int32_t p = 0; p <= object(box).lastPoint; ++p) {
    const ModelPoint& s = object(box).points[p];
    // Reflection about the point (5, 5, 0) maps each coordinate to twice the centre less itself,
    // hence 10 - x, 10 - y and -z.
    EXPECT_TRUE(Near(object(marker + 1).points[p], {10 - s.x, 10 - s.y, -s.z}, 1e-12)) << p;
  }
  EXPECT_EQ(picks()->last, -1);
  ASSERT_EQ(UndoOnce(), 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(marker + 1)));
  EXPECT_EQ(Journal(), journal);
}

// ---- Attach ----------------------------------------------------------------------

TEST_F(Transform, SegmentAttachMatchesEndsMidpointsOrLength) {
  struct Case {
    std::int16_t adjust;
    ModelPoint start, end;  // where the source segment's ends go
  };
  // Destination (10,0,0)-(20,0,0); the source, 4 long, is picked near its first end.
  const Case cases[] = {{1, {10, 0, 0}, {14, 0, 0}}, {2, {13, 0, 0}, {17, 0, 0}}, {4, {10, 0, 0}, {20, 0, 0}}};
  for (const Case& c : cases) {
    const std::int32_t source = Line({{0, 5, 3}, {0, 9, 3}});
    const std::int32_t destination = Line({{10, 0, 0}, {20, 0, 0}});
    ProjectAll();
    gAttachSegmentAdjust = c.adjust;
    // Both clicks lie half a unit from the first end of their segment, which makes the first ends
    // the ones that are brought together.
    const Point s = Pixel({0, 5.5, 3}), d = Pixel({10.5, 0, 0});
    const std::int32_t sc[2] = {s.h, s.v}, dc[2] = {d.h, d.v};
    AttachSegment(kSlot, source, 0, destination, 0, sc, dc, 2);
    EXPECT_TRUE(Near(object(source).points[0], c.start, 1e-9)) << c.adjust;
    EXPECT_TRUE(Near(object(source).points[1], c.end, 1e-9)) << c.adjust;
  }
  // Pointing the other way after alignment: turned by 3.14159, not quite a half turn.
  gAttachSegmentAdjust = 1;
  const std::int32_t source = Line({{0, 0, 0}, {-10, 0, 0}});
  const std::int32_t destination = Line({{0, 5, 0}, {10, 5, 0}});
  ProjectAll();
  const Point s = Pixel({-0.5, 0, 0}), d = Pixel({0.5, 5, 0});
  const std::int32_t sc[2] = {s.h, s.v}, dc[2] = {d.h, d.v};
  AttachSegment(kSlot, source, 0, destination, 0, sc, dc, 2);
  const ModelPoint end = object(source).points[1];
  EXPECT_NEAR(end.x, 10, 1e-6);
  // The turn falls short of a half turn by about 2.65e-6 radians. Over the source's length of 10
  // this leaves the far end some 2.65e-5 off the line, which lies between the two bounds. Turning
  // by a more exact value would fail this check on purpose.
  EXPECT_GT(std::fabs(end.y - 5), 1e-7) << "the leftover of 3.14159 shows";
  EXPECT_LT(std::fabs(end.y - 5), 1e-4);
}

TEST_F(Transform, FaceAttachSetsEqualSquaresFaceToFaceAndObjectsOnEveryFace) {
  const std::int32_t destination = BuildObject({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}}, {{0, 1, 2, 3}});
  const std::int32_t source = BuildObject({{10, 10, 5}, {10, 10, 9}, {10, 14, 9}, {10, 14, 5}}, {{0, 1, 2, 3}});
  gAttachFaceAdjust = 2;
  ASSERT_EQ(AttachLoops(kSlot, source, 0, destination, 0, nullptr, nullptr, 2), 0);
  for (std::int32_t p = 0; p <= 3; ++p) {
    bool onCorner = false;
    // The test does not fix which corner meets which, only that every source corner lies on some
    // corner of the destination.
    for (std::int32_t q = 0; q <= 3; ++q) onCorner = onCorner || Near(object(source).points[p], object(destination).points[q], 1e-4);
    EXPECT_TRUE(onCorner) << p;
  }
  Plane a{}, b{};
  ASSERT_TRUE(OutlinePlaneChecked(&object(source), 0, &a));
  ASSERT_TRUE(OutlinePlaneChecked(&object(destination), 0, &b));
  // Opposite unit normals have a dot product of -1; a value of 1 would mean the squares coincide
  // but look the same way.
  EXPECT_NEAR(a.a * b.a + a.b * b.b + a.c * b.c, -1, 1e-6) << "facing each other";

  const std::int32_t box = BuildBox(4);
  const std::int32_t before = lastObject();
  // The counter is cleared here so that it counts this call alone: six faces of the box give six
  // copies of the source and one undo step for each.
  gUndoStepCount = 0;
  ProjectAll();
  ASSERT_EQ(AttachObjectToFaces(kSlot, source, box, 2), 0);
  EXPECT_EQ(lastObject(), before + 6);
  EXPECT_EQ(gUndoStepCount, 6);
}

TEST_F(Transform, AttachRefusesWrongOperands) {
  const std::int32_t a = BuildBox(1), b = BuildBox(1);
  struct Case {
    std::vector<std::pair<std::int16_t, std::int32_t>> picks;  // kind, object
    bool rounded;
    int error;
  };
  const Case cases[] = {
      // With two or more picked the click is not used: three are one too many.
      {{{kPickPoint, a}, {kPickPoint, b}, {kPickPoint, a}}, false, 133014},
      {{{kPickPoint, a}, {kPickSegment, b}}, false, 133015},
      {{{kPickPoint, a}, {kPickPoint, b}}, true, 133013},
  };
  for (const Case& c : cases) {
    RecordedErrors().clear();
    if (c.rounded) {
      ASSERT_EQ(NewRoundingRecord(&object(a), 1), 0);
    }
    // Counting the sub-entity up gives each pick its own point, so the two picks on the same
    // object in the first case are different ones.
    std::int32_t sub = 0;
    for (auto [kind, o] : c.picks) Prepick(kind, o, sub++);
    const std::int16_t result = DoAttachTool(kSlot, Nowhere().h, Nowhere().v, 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Errors(), std::vector<int>{c.error});
    // A refused attach empties the selection, unlike the refused scaling above, so each case
    // starts with an empty list.
    EXPECT_EQ(picks()->last, -1);
    if (c.rounded) FreeRoundingRecord(&object(a));
  }
}

// ---- Place -----------------------------------------------------------------------

TEST_F(Transform, PathWalksStopAtTheEndsAndSkipEmptyPieces) {
  const std::int32_t open = Line({{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {10, 0, 0}});
  EXPECT_DOUBLE_EQ(PathLength(kSlot, open), 10);
  PathPosition at{};
  const ModelPoint start{0, 0, 0};
  // The walk of 7 uses up 4 on segment 0 and nothing on segment 1, and the remaining 3 lead to x =
  // 7 on segment 2. A walk of 10.5 exceeds the path's length and returns 0 instead of stopping at
  // the end.
  ASSERT_EQ(AdvanceAlongPath(kSlot, open, 0, 1, 7, &start, &at), 1);
  EXPECT_TRUE(Near(at.point, {7, 0, 0}, 1e-12));
  EXPECT_EQ(at.segment, 2) << "the piece of no length is passed over";
  EXPECT_EQ(AdvanceAlongPath(kSlot, open, 0, 1, 10.5, &start, &at), 0);
  const ModelPoint end{10, 0, 0};
  ASSERT_EQ(AdvanceAlongPath(kSlot, open, 3, -1, 8, &end, &at), 1);
  EXPECT_TRUE(Near(at.point, {2, 0, 0}, 1e-12));
  // The arc position is measured from the start of the path even though this point was reached by
  // walking back 8 from the far end.
  EXPECT_DOUBLE_EQ(PathArcPosition(kSlot, open, &at), 2);

  const std::int32_t square = DrawShape({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, true);
  EXPECT_DOUBLE_EQ(PathLength(kSlot, square), 40);
  ASSERT_EQ(AdvanceAlongPath(kSlot, square, 0, 1, 35, &start, &at), 1);
  EXPECT_DOUBLE_EQ(PathArcPosition(kSlot, square, &at), 35);
  EXPECT_EQ(AdvanceAlongPath(kSlot, square, 0, 1, 41, &start, &at), 0) << "once round is the end";
}

class Placing : public Transform {
 protected:
  std::int32_t Profile() {
    // A small square standing across nothing yet: its first point goes onto the path.
    return DrawShape({{50, 50, 0}, {50, 51, 0}, {51, 51, 0}, {51, 50, 0}}, true);
  }
  // Places with the source picked and the path clicked at from, then the scripted clicks.
  void Place(std::int32_t source, std::int32_t path, ModelPoint from, std::vector<ScriptedInput> then) {
    Prepick(kPickObject, source, -1);
    ProjectAll();
    (void)path;
    // The tool finds the path by this click and is never given its index, so the position must lie
    // on the path and be free of other shapes in the view.
    const Point at = Pixel(from);
    // The later clicks must be queued before the tool starts, because it asks for them while it
    // runs. Assigning also drops whatever an earlier call left unread.
    ScriptedInputs().assign(then.begin(), then.end());
    DoPlaceTool(kSlot, at.h, at.v);
  }
  ScriptedInput ClickAt(ModelPoint p) { return {kInputPoint, 1, Pixel(p)}; }
  // Collects the x of point 0, the point that is set onto the path, in slot order. Freed slots are
  // passed over, so after an undo the result is empty.
  std::vector<double> CopyXs(std::int32_t first) {
    std::vector<double> xs;
    for (std::int32_t i = first; i <= lastObject(); ++i)
      if (ObjectSlotInUse(&object(i))) xs.push_back(object(i).points[0].x);
    return xs;
  }
};

TEST_F(Placing, MultiCopyMethodsSpaceTheCopies) {
  gTransformCopyMode = 3;
  const std::int32_t source = Profile();
  // Divide Distance, 4 between two picked positions: even steps to the second.
  {
    const std::int32_t path = Line({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    const std::int32_t first = lastObject() + 1;
    gPlaceBetweenMethod = 1;
    Place(source, path, {2, 0, 0}, {ClickAt({12, 0, 0})});
    const std::vector<double> xs = CopyXs(first);
    ASSERT_EQ(xs.size(), 5u) << ::testing::PrintToString(Errors());
    const double span = xs[4] - xs[0];
    // The clicks are whole pixels, so the span may differ a little from 10. The even division is
    // then checked closely against the span that was really measured.
    EXPECT_NEAR(span, 10, 0.5);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(xs[k] - xs[0], span * k / 4, 1e-9) << k;
  }
  // Use Increment with positions 3 apart on an open 10-unit path: thirds, end to end.
  {
    const std::int32_t path = Line({{0, 20, 0}, {10, 20, 0}});
    const std::int32_t first = lastObject() + 1;
    gPlaceMultiMode = 1;
    gPlaceEndToEndMethod = 0;
    Place(source, path, {2, 20, 0}, {ClickAt({5, 20, 0})});
    const std::vector<double> xs = CopyXs(first);
    ASSERT_EQ(xs.size(), 4u) << ::testing::PrintToString(Errors());
    // An increment of about 3 does not divide 10, so the path is split into the nearest whole
    // number of parts, three, giving 0, 3.33, 6.67 and 10. Being fitted to the path, the positions
    // are free of pixel rounding.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(xs[k], 10.0 * k / 3, 1e-9) << k;
  }
  // Use # Of Placements 4 on a closed square of 40: every 10, none at 40.
  {
    const std::int32_t path = DrawShape({{0, 40, 0}, {10, 40, 0}, {10, 30, 0}, {0, 30, 0}}, true);
    const std::int32_t first = lastObject() + 1;
    gPlaceEndToEndMethod = 1;
    Place(source, path, {5, 40, 0}, {});
    std::vector<ModelPoint> at;
    for (std::int32_t i = first; i <= lastObject(); ++i)
      if (ObjectSlotInUse(&object(i))) at.push_back(object(i).points[0]);
    ASSERT_EQ(at.size(), 4u);
    // Spacing starts at the path's first point and not at the click on (5, 40, 0). With 40 / 4 =
    // 10 the copies fall on the corners; one at 40 would repeat the first.
    const std::vector<ModelPoint> corners = {{0, 40, 0}, {10, 40, 0}, {10, 30, 0}, {0, 30, 0}};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(at[k], corners[k], 1e-9)) << k;
  }
}

TEST_F(Placing, RunningOffTheEndStopsAndUndoesAsOne) {
  gTransformCopyMode = 3;
  gPlaceCount = 5;
  const std::int32_t source = Profile();
  const std::int32_t path = Line({{0, 0, 0}, {10, 0, 0}});
  const std::int32_t first = lastObject() + 1;
  const std::int32_t journal = Journal();
  Place(source, path, {1, 0, 0}, {ClickAt({4.5, 0, 0})});
  EXPECT_EQ(Errors(), std::vector<int>{140018});
  const std::vector<double> xs = CopyXs(first);
  // The copies stand near 1, 4.5 and 8. The next would need 11.5 on a path of 10, so the error
  // comes up with two of the five steps done, and what was already placed is kept.
  ASSERT_EQ(xs.size(), 3u) << "the first position and two steps of 3.5";
  ASSERT_EQ(UndoOnce(), 1);
  EXPECT_TRUE(CopyXs(first).empty());
  EXPECT_EQ(Journal(), journal);

  // Both positions at one place: a beep, no further copy, nothing undefined. The
  // copies stand well away from the path, so that the clicks find the path.
  RecordedErrors().clear();
  gPlaceAlignment = 0;
  const std::int32_t again = lastObject() + 1;
  Place(source, path, {4, 0, 0}, {ClickAt({4, 0, 0})});
  const std::vector<double> one = CopyXs(again);
  ASSERT_EQ(one.size(), 1u);
  // Equal positions give a step of length zero, and dividing by it would yield a coordinate that
  // is not finite.
  EXPECT_TRUE(std::isfinite(one[0]));
  gPlaceMultiMode = 1;
  gPlaceEndToEndMethod = 0;
  const std::int32_t none = lastObject() + 1;
  Place(source, path, {4, 0, 0}, {ClickAt({4, 0, 0})});
  EXPECT_TRUE(CopyXs(none).empty());
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());

  // Positions on another object: CP.16.
  gPlaceMultiMode = 0;
  const std::int32_t other = Line({{0, 10, 0}, {10, 10, 0}});
  Place(source, path, {4, 0, 0}, {ClickAt({5, 10, 0})});
  EXPECT_EQ(Errors(), std::vector<int>{140016});
  EXPECT_GT(other, 0);
}

// Use Increment with the positions a unit apart on a path that runs on far out of view:
// more copies than any count the options take is a beep, and nothing is placed.
TEST_F(Placing, UseIncrementBeyondTheLargestCountIsRefused) {
  gTransformCopyMode = 3;
  gPlaceMultiMode = 1;
  gPlaceEndToEndMethod = 0;
  const std::int32_t source = Profile();
  // At one unit apart, 1e10 exceeds a 32-bit count, 1e300 exceeds any integer type and 1e5 exceeds
  // only a 16-bit one. The limit must therefore hold for the number before it is narrowed.
  for (double far : {1e10, 1e300, 1e5}) {
    SCOPED_TRACE(far);
    const std::int32_t path = Line({{0, 0, 0}, {10, 0, 0}, {far, 0, 0}});
    const std::int32_t first = lastObject() + 1;
    const std::int32_t journal = Journal();
    const std::int32_t beeps = gBeepCount;
    Place(source, path, {2, 0, 0}, {ClickAt({3, 0, 0})});
    EXPECT_TRUE(CopyXs(first).empty());
    EXPECT_EQ(gBeepCount, beeps + 1);
    EXPECT_EQ(Journal(), journal);
  }
}

TEST_F(Placing, SnappedCornerCopyIsMitred) {
  gTransformCopyMode = 3;
  gPlaceMultiMode = 1;
  gPlaceEndToEndMethod = 2;  // on point bisectors: snapped at every vertex
  gPlaceAlignment = 0;
  const std::int32_t source = DrawShape({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, true);
  const std::int32_t path = Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const std::int32_t first = lastObject() + 1;
  Place(source, path, {5, 0, 0}, {});
  // The template first, then a copy at each point: the start, the corner, the end.
  ASSERT_EQ(lastObject(), first + 3) << ::testing::PrintToString(Errors());
  // The corner copy: its local x (across the path) is stretched by the square root of 2.
  auto width = [&](std::int32_t o) {
    // The width is the greatest distance between two points in plan, ignoring z, so for an upright
    // square it is the length of the line it stands on.
    double w = 0;
    for (std::int32_t p = 0; p <= object(o).lastPoint; ++p)
      for (std::int32_t q = 0; q <= object(o).lastPoint; ++q) {
        const ModelPoint& a = object(o).points[p];
        const ModelPoint& b = object(o).points[q];
        w = std::max(w, std::hypot(a.x - b.x, a.y - b.y));
      }
    return w;
  };
  // At the right-angled corner the copy stands at 45 degrees to both legs, so a width of 1 becomes
  // 1 / cos 45 degrees. The copies at the two ends have no bend and keep width 1.
  EXPECT_NEAR(width(first + 2), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(width(first + 1), 1, 1e-9);
  EXPECT_NEAR(width(first + 3), 1, 1e-9);
}

TEST_F(Placing, GeneratedMeshTakesTheCopiesNotTheTemplate) {
  gTransformCopyMode = 1;
  gPlaceGenerateCMesh = 1;
  const std::int32_t source = DrawShape({{50, 50, 0}, {50, 53, 0}, {52, 55, 0}}, false);
  const std::int32_t path = Line({{0, 0, 0}, {10, 0, 0}, {20, 5, 0}});
  const std::int32_t first = lastObject() + 1;
  Place(source, path, {2, 0, 0}, {ClickAt({6, 0, 0}), ClickAt({14, 2, 0}), {kInputPoint, 2, Nowhere()}});
  std::int32_t copies = 0, meshes = 0;
  for (std::int32_t i = first; i <= lastObject(); ++i) {
    if (!ObjectSlotInUse(&object(i))) continue;
    // A generated mesh is told from a plain copy by its control points; other live objects after
    // the path count as copies. Three are expected, one for each position at x = 2, 6 and 14.
    if (object(i).controls && object(i).lastControl >= 1)
      ++meshes;
    else
      ++copies;
  }
  EXPECT_EQ(copies, 3) << ::testing::PrintToString(Errors());
  EXPECT_EQ(meshes, 1);
}

// Plain placing moves the shape itself, its first point onto the path. An open L
// standing upright, one leg level: its closing side gives the second axis point.
// With grid snap the position on the path is the snapped one.
TEST_F(Placing, OpenUprightShapeAndGridSnappedPosition) {
  const std::int32_t path = Line({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  const std::int32_t profile = DrawShape({{50, 0, 200}, {50, 0, 100}, {150, 0, 100}}, false);
  Place(profile, path, {4, 0, 0}, {});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  // Along the path the position comes from a pixel and may be slightly off, while y and z must be
  // exact because the point is put onto the path itself.
  EXPECT_NEAR(object(profile).points[0].x, 4, 0.5);
  EXPECT_NEAR(object(profile).points[0].y, 0, 1e-9);
  EXPECT_NEAR(object(profile).points[0].z, 0, 1e-9);

  RecordedErrors().clear();
  window().gridSnap = 1;
  window().snapModule[0] = window().snapModule[1] = window().snapModule[2] = 5;
  const std::int32_t square = Profile();
  Place(square, path, {13.4, 0, 0}, {});
  window().gridSnap = 0;
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  // With a module of 5, the click at 13.4 snaps to 15. The result is exact here since the grid,
  // and not the pixel, decides the position.
  EXPECT_NEAR(object(square).points[0].x, 15, 1e-9);
  EXPECT_NEAR(object(square).points[0].y, 0, 1e-9);
}

// ---- View extents ------------------------------------------------------------------

TEST_F(Transform, ShownExtentsLeaveGhostsOut) {
  const std::int32_t box = BuildBox(2);
  double extent[4];
  ProjectAll();
  ShownObjectsViewExtents(kSlot, extent, 0);
  EXPECT_LT(extent[0], extent[2]);
  SetObjectFlags(&object(box), 1, 1);
  // A second, ghosted by its flags too: the window shows nothing.
  ShownObjectsViewExtents(kSlot, extent, 0);
  // With nothing shown, the minimum stays at the largest double and the maximum at its negative. A
  // caller can recognise this by the minimum being greater than the maximum and must not use it as
  // a size.
  EXPECT_EQ(extent[0], 1.7976931348623157e308);
  EXPECT_EQ(extent[2], -1.7976931348623157e308);
}

TEST_F(Transform, TextObjectsCountByTheirFrameAndTravelWithAnEntireAttach) {
  ProjectAll();
  gTextPlacement = 0;
  std::int32_t text = -1;
  ASSERT_EQ(CreateTextObject(kSlot, &text), 0);
  ObjectRecord& t = object(text);
  ASSERT_NE(t.text->placement, nullptr);
  t.text->placement->points[2] = {0, 0, 0};
  t.text->placement->points[3] = {4, 2, 0};
  // Glyph points far outside the frame do not count; a triangle to attach by.
  ASSERT_EQ(ReserveNewObjectArrays(kSlot, text, 1, 1, 3, 4), 0);
  // The first three points form the triangle; the fourth belongs to no face and would stretch the
  // extents far out if the text's points were counted.
  for (const ModelPoint& p : {ModelPoint{0, 0, 0}, ModelPoint{1, 0, 0}, ModelPoint{0, 1, 0}, ModelPoint{500, 500, 0}})
    AddObjectPoint(&object(text), &p);
  const std::int32_t triangle[3] = {0, 1, 2};
  ASSERT_EQ(AddFace(&object(text), 3, triangle), 1);
  ModelPoint corners[4];
  ASSERT_EQ(TextFrameCorners(&object(text), corners, 1), 1);
  double expected[4] = {1e300, 1e300, -1e300, -1e300};
  // The corners are copied one by one because ProjectToView overwrites its argument. The expected
  // box is ordered as minimum x, minimum y, maximum x, maximum y, like the extents it is compared
  // with.
  for (ModelPoint c : corners) {
    ProjectToView(kSlot, &c);
    expected[0] = std::min(expected[0], c.x), expected[1] = std::min(expected[1], c.y);
    expected[2] = std::max(expected[2], c.x), expected[3] = std::max(expected[3], c.y);
  }
  double extent[4];
  ShownObjectsViewExtents(kSlot, extent, 0);
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(extent[k], expected[k]) << k;

  // Moved whole onto a segment, its placement goes along.
  object(text).text->placement->points[0] = {0, 0, 0};
  const std::int32_t destination = Line({{10, 0, 0}, {12, 0, 0}});
  gAttachSegmentAdjust = 1;
  // No click positions are given, so the first ends are matched. Segment 0 already runs along x
  // like the destination, which makes the attach a plain move by 10, and the placement point has
  // to make the same move.
  AttachSegment(kSlot, text, 0, destination, 0, nullptr, nullptr, 2);
  EXPECT_TRUE(Near(object(text).points[0], {10, 0, 0}, 1e-9));
  EXPECT_TRUE(Near(object(text).text->placement->points[0], {10, 0, 0}, 1e-9));
}

}  // namespace
