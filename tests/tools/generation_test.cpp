// Source shapes, the derivative builder and the derivative driver on a
// headless project: drawn and picked shapes, boxes, pyramids and enclosures,
// their undo steps and their messages.
#include <algorithm>
#include <cmath>

#include "base/units.h"
#include "model/contours.h"
#include "solids/classify.h"
#include "solids/weld.h"
#include "tests/tools/tools_fixture.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/derivativetool.h"
#include "tools/generate/graphicheight.h"

namespace {

constexpr int kO2 = 133002, kO3 = 133003, kO4 = 133004, kO5 = 133005, kO8 = 133008, kO18 = 133018,
              kO19 = 133019, kO30 = 133030, kO31 = 133031, kO32 = 133032;

class Generation : public ToolsTest {
 protected:
  std::int16_t Undo1() { return UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1); }

  // Runs a derivative tool on what is picked (or on the scripted click pick).
  std::int16_t Run(std::int16_t tool, Point at = Point{50, 50}) { return GenerateDerivativeObjects(kSlot, at, tool); }

  static void ExpectBounds(const ObjectRecord& o, ModelPoint lo, ModelPoint hi) {
    ModelPoint a = o.points[0], b = o.points[0];
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
      const ModelPoint& p = o.points[i];
      a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
      b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
    }
    EXPECT_TRUE(Near(a, lo, 1e-9) && Near(b, hi, 1e-9))
        << a.x << "," << a.y << "," << a.z << " .. " << b.x << "," << b.y << "," << b.z;
  }

  // The unit normal of a face, pointing out of a solid whose faces run clockwise seen from outside.
  static ModelPoint FaceNormal(const ObjectRecord& o, std::int32_t face) {
    double* n = ComputeFaceNormals(&o);
    ModelPoint v{n[3 * face], n[3 * face + 1], n[3 * face + 2]};
    DisposePtr(reinterpret_cast<Ptr>(n));
    return v;
  }
};

// ---- Source shapes --------------------------------------------------------

TEST_F(Generation, DrawnShapesAreCleanedOrientedAndChecked) {
  // Counter-clockwise in: stored clockwise, first point kept.
  std::int32_t ccw = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true, 1);
  ASSERT_GE(ccw, 0);
  const ObjectRecord& o = object(ccw);
  EXPECT_EQ(o.lastFace, 0);
  EXPECT_EQ(o.flagsWord, kOriginGenerated);
  EXPECT_EQ(GetObjectAttributeShort(&o, kTagColor), 7);
  EXPECT_GE(o.groupNode, 0);
  std::vector<ModelPoint> pts = OutlinePoints(o, 0);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Near(pts[0], {0, 0, 0}));
  EXPECT_TRUE(Near(pts[1], {0, 10, 0}));
  EXPECT_EQ(OutlineOrientation(&o, 0, kPlaneXY), 1);

  // A repeated last point of a closed line goes.
  std::int32_t repeated = DrawShape({{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {0, 0, 0}}, true);
  ASSERT_GE(repeated, 0);
  EXPECT_EQ(object(repeated).lastPoint, 2);

  // An open line of three collinear points keeps its ends.
  std::int32_t open = DrawShape({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, false);
  ASSERT_GE(open, 0);
  EXPECT_EQ(object(open).lastPoint, 1);
  EXPECT_EQ(object(open).segments[0].previous, -1);
  EXPECT_EQ(object(open).segments[1].next, -1);
  EXPECT_TRUE(Errors().empty());

  // Refused lines leave no object behind.
  const std::int32_t before = lastObject();
  struct Refused {
    std::vector<ModelPoint> points;
    bool closed;
    int message;
  } refused[] = {
      {{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, true, kO2},
      {{{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}, {-5, 5, 0}}, true, kO3},
  };
  for (const Refused& r : refused) {
    RecordedErrors().clear();
    EXPECT_EQ(DrawShape(r.points, r.closed), -1);
    EXPECT_EQ(Errors(), std::vector<int>{r.message});
    EXPECT_EQ(lastObject(), before);
  }
  gAllowIntersectingLines = 1;
  EXPECT_GE(DrawShape(refused[1].points, true), 0) << "allowed when intersecting lines are";
}

TEST_F(Generation, EnclosureWallsLieBesideTheDrawnLine) {
  gEnclosureJustification = 0;  // Left
  gEnclosureWallWidth = 2;
  std::int32_t wall = DrawShape({{0, 0, 0}, {10, 0, 0}}, false, 0, true);
  ASSERT_GE(wall, 0);
  const ObjectRecord& o = object(wall);
  EXPECT_EQ(o.flagsWord, kOriginEnclosureWall);
  ASSERT_EQ(o.lastOutline, 0);
  std::vector<ModelPoint> pts = OutlinePoints(o, 0);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Near(pts[0], {0, 0, 0}, 1e-9));
  EXPECT_TRUE(Near(pts[1], {10, 0, 0}, 1e-9));
  // Left of the backward run (towards -x) is -y.
  EXPECT_TRUE(Near(pts[2], {10, -2, 0}, 1e-9));
  EXPECT_TRUE(Near(pts[3], {0, -2, 0}, 1e-9));
  EXPECT_EQ(o.segments[o.outlines[0].firstSegment].previous >= 0, true) << "a closed outline";

  // A closed line gives a ring: the outer ring out by half the width, the inner one in.
  gEnclosureJustification = 1;
  std::int32_t ring = DrawShape(Square(), true, 0, true);
  ASSERT_GE(ring, 0);
  const ObjectRecord& r = object(ring);
  ASSERT_EQ(r.lastOutline, 1);
  EXPECT_TRUE(Near(OutlinePoints(r, 0)[0], {-1, -1, 0}, 1e-9));
  EXPECT_TRUE(Near(OutlinePoints(r, 1)[0], {9, 1, 0}, 1e-9));
  EXPECT_EQ(OutlineOrientation(&r, 0, kPlaneXY), 1);
  EXPECT_EQ(OutlineOrientation(&r, 1, kPlaneXY), -1) << "the hole runs the other way";
}

TEST_F(Generation, SourceShapesFromPickedEntities) {
  // A face with a hole picked for a 2D enclosure keeps both outlines and gets no wall.
  std::int32_t holed = BuildHoledPlate();
  std::int16_t sign = 0;
  std::int32_t shape = BuildSourceShape(kSlot, holed, kSourceFace, 0, kCodeEnclosure2D, &sign, 1);
  ASSERT_GE(shape, 0);
  EXPECT_EQ(object(shape).lastOutline, 1);
  EXPECT_EQ(object(shape).lastPoint, 7);
  EXPECT_EQ(object(shape).flagsWord, kOriginEnclosureWall);
  EXPECT_TRUE(Near(OutlinePoints(object(shape), 0)[0], {0, 0, 0}));

  // A counter-clockwise face is copied clockwise with the sign -1.
  std::int32_t ccw = BuildObject({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 1, 2, 3}});
  shape = BuildSourceShape(kSlot, ccw, kSourceFace, 0, kCodeExtrusion, &sign, 1);
  ASSERT_GE(shape, 0);
  EXPECT_EQ(sign, -1);
  EXPECT_EQ(OutlineOrientation(&object(shape), 0, kPlaneXY), 1);

  // A face standing on the active plane gives nothing for an extrusion, but a 2D surface.
  std::int32_t upright = BuildObject({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}}, {{0, 1, 2, 3}});
  const std::int32_t before = lastObject();
  EXPECT_EQ(BuildSourceShape(kSlot, upright, kSourceFace, 0, kCodeExtrusion, &sign, 1), -1);
  EXPECT_EQ(lastObject(), before);
  EXPECT_GE(BuildSourceShape(kSlot, upright, kSourceFace, 0, kCodeSurface2D, &sign, 1), 0);

  // A segment gives an open two-point outline; the end record of an open outline gives none.
  std::int32_t line = DrawShape({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, false);
  shape = BuildSourceShape(kSlot, line, kSourceSegment, 1, kCodeExtrusion, &sign, 1);
  ASSERT_GE(shape, 0);
  EXPECT_EQ(object(shape).lastPoint, 1);
  EXPECT_TRUE(Near(object(shape).points[1], {4, 4, 0}));
  EXPECT_EQ(BuildSourceShape(kSlot, line, kSourceSegment, 2, kCodeExtrusion, &sign, 1), -1);
}

// ---- The derivative builder and driver -------------------------------------

TEST_F(Generation, ExtrusionOfASquareIsOneClosedBoxAndOneUndoStep) {
  struct Case {
    std::int16_t tool;
    double height;
    std::int32_t faces, segments, points;
    ModelPoint lo, hi;
  } cases[] = {
      {210, 10, 5, 23, 7, {0, 0, 0}, {10, 10, 10}},
      {210, -10, 5, 23, 7, {0, 0, -10}, {10, 10, 0}},
      {211, 10, 4, 15, 4, {0, 0, 0}, {10, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << " height " << c.height);
    gCurrentHeight = c.height;
    const std::int32_t square = DrawShape(Square(), true, 1);
    ASSERT_GE(square, 0);
    const std::int32_t journalBefore = *window().journalNewest;
    Prepick(kPickObject, square, -1);
    const std::int32_t last = lastObject();
    ASSERT_EQ(Run(c.tool), 1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(picks()->last, -1) << "the selection is cleared";
    // The source shape came and went; the derived object follows it.
    const std::int32_t made = last + 2;
    ASSERT_EQ(lastObject(), made);
    EXPECT_FALSE(ObjectSlotInUse(&object(last + 1)));
    const ObjectRecord& o = object(made);
    EXPECT_EQ(o.lastFace, c.faces);
    EXPECT_EQ(o.lastSegment, c.segments);
    EXPECT_EQ(o.lastPoint, c.points);
    EXPECT_TRUE(AllMated(o));
    EXPECT_EQ(o.flagsWord, c.tool == 210 ? kCodeExtrusion : kCodeConvergence);
    EXPECT_EQ(GetObjectAttributeShort(&o, kTagColor), 7) << "the source's colour";
    EXPECT_EQ(ObjectFacesOutward(&o), 1);
    ExpectBounds(o, c.lo, c.hi);
    // The reversed cap is the lower one at either height.
    EXPECT_TRUE(Near(FaceNormal(o, 0), {0, 0, -1}, 1e-12));
    if (c.tool == 210) {
      EXPECT_TRUE(Near(FaceNormal(o, 1), {0, 0, 1}, 1e-12));
    } else {
      EXPECT_TRUE(Near(o.points[o.lastPoint], {5, 5, 10}, 1e-12)) << "the apex";
    }
    EXPECT_NE(*window().journalNewest, journalBefore);
    // One step: the selection and the new object together.
    ASSERT_EQ(Undo1(), 1);
    EXPECT_FALSE(ObjectSlotInUse(&object(made)));
    EXPECT_EQ(*window().journalNewest, journalBefore);
    EXPECT_EQ(picks()->last, 0) << "the selection comes back";
    ClearPickList(kSlot, picks(), 0);
  }
}

TEST_F(Generation, EnclosureWithBothEndsClosedHasAFloorAndACeiling) {
  gEnclosureEnds = 4;
  const std::int32_t square = DrawShape(Square(), true);
  Prepick(3, square, 0);
  ASSERT_EQ(Run(215), 1);
  EXPECT_TRUE(Errors().empty());
  const ObjectRecord& o = object(lastObject());
  EXPECT_EQ(o.flagsWord, kCodeEnclosure3D);
  EXPECT_EQ(o.lastFace, 11) << "two caps, eight walls, a floor and a ceiling";
  EXPECT_TRUE(AllMated(o));
  EXPECT_EQ(gTempPlaneActive, 0);
  EXPECT_EQ(window().activePlane, 0) << "the face's plane was given back";
  ExpectBounds(o, {-0.5, -0.5, 0}, {10.5, 10.5, 10});
  // The split-off inner outlines are the floor (z 1, facing up) and the ceiling (z 9, facing down).
  int floors = 0, ceilings = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    std::vector<ModelPoint> pts = OutlinePoints(o, o.faces[f].firstOutline);
    auto at = [&](double z) {
      return std::all_of(pts.begin(), pts.end(), [&](const ModelPoint& p) { return std::fabs(p.z - z) < 1e-9; });
    };
    ModelPoint n = FaceNormal(o, f);
    if (at(1) && Near(n, {0, 0, 1}, 1e-9)) ++floors;
    if (at(9) && Near(n, {0, 0, -1}, 1e-9)) ++ceilings;
    EXPECT_EQ(o.faces[f].ring, 0) << "no cap keeps its mark";
  }
  EXPECT_EQ(floors, 1);
  EXPECT_EQ(ceilings, 1);
}

TEST_F(Generation, TwoDimensionalToolsKeepTheSourceShape) {
  struct Case {
    std::int16_t tool;
    std::int32_t outlines;
    std::int16_t origin;
  } cases[] = {{218, 0, kOriginGenerated}, {219, 1, kOriginEnclosureWall}};
  for (const Case& c : cases) {
    const std::int32_t square = DrawShape(Square(), true);
    const std::int32_t journalBefore = *window().journalNewest;
    Prepick(3, square, 0);
    ASSERT_EQ(Run(c.tool), 1);
    const ObjectRecord& o = object(lastObject());
    EXPECT_EQ(lastObject(), square + 1);
    EXPECT_EQ(o.lastFace, 0);
    EXPECT_EQ(o.lastOutline, c.outlines);
    EXPECT_EQ(o.flagsWord, c.origin);
    EXPECT_GE(o.groupNode, 0);
    EXPECT_EQ(window().activePlane, 0);
    ASSERT_EQ(Undo1(), 1);
    EXPECT_FALSE(ObjectSlotInUse(&object(square + 1)));
    EXPECT_EQ(*window().journalNewest, journalBefore);
    ClearPickList(kSlot, picks(), 0);
  }
}

TEST_F(Generation, EnclosureHeightChecks) {
  struct Case {
    std::uint8_t ends;
    double height;
    int message;  // 0 passes
  } cases[] = {{1, 0.5, 0}, {2, 0.9, kO30}, {2, -1, 0}, {3, 0.9, kO31}, {4, 1.9, kO32}, {4, 2, 0}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    gEnclosureEnds = c.ends;
    EXPECT_EQ(CheckEnclosureHeight(c.height), c.message ? 0 : 1);
    EXPECT_EQ(Errors(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
  }
  // A refused height makes nothing.
  gEnclosureEnds = 4;
  gCurrentHeight = 1.5;
  RecordedErrors().clear();
  const std::int32_t square = DrawShape(Square(), true);
  Prepick(3, square, 0);
  ASSERT_EQ(Run(215), 1);
  EXPECT_EQ(Errors(), std::vector<int>{kO32});
  EXPECT_EQ(lastObject(), square + 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(square + 1))) << "the source shape is gone";
}

TEST_F(Generation, RefusedOperandsLeaveNoUndoStep) {
  const std::int32_t upright = BuildObject({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}}, {{0, 1, 2, 3}});
  const std::int32_t journalBefore = *window().journalNewest;
  Prepick(3, upright, 0);
  ASSERT_EQ(Run(210), 1);
  EXPECT_EQ(Errors(), std::vector<int>{kO18});
  EXPECT_EQ(*window().journalNewest, journalBefore) << "the lone selection step was discarded";
  EXPECT_EQ(lastObject(), upright) << "no source shape was made";

  // A click on nothing picks nothing, makes nothing and journals nothing.
  RecordedErrors().clear();
  ASSERT_EQ(Run(210), 1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(*window().journalNewest, journalBefore);

  // A point stops the operation after what came before it.
  const std::int32_t square = DrawShape(Square(), true);
  Prepick(3, square, 0);
  Prepick(0, square, 0);
  EXPECT_EQ(Run(210), -1);
  EXPECT_EQ(Errors(), std::vector<int>{kO4});
  EXPECT_EQ(object(lastObject()).flagsWord, kCodeExtrusion);
}

TEST_F(Generation, ObjectOperandsGoFaceByFace) {
  // Three separate squares in one object.
  std::vector<ModelPoint> pts;
  for (double x0 : {0.0, 20.0, 40.0})
    for (const ModelPoint& p : Square(0, x0)) pts.push_back(p);
  const std::int32_t three = BuildObject(pts, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}});
  struct Case {
    std::uint8_t status;
    std::int32_t objects;
  } cases[] = {{0, 1}, {1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << int(c.status));
    gNewObjectStatusOption = c.status;
    const std::int32_t journalBefore = *window().journalNewest;
    const std::int32_t last = lastObject();
    ASSERT_EQ(Run(210, SegmentPixel(three, 0)), 1);
    std::int32_t made = 0, faces = 0;
    for (std::int32_t i = last + 1; i <= lastObject(); ++i) {
      if (!ObjectSlotInUse(&object(i))) continue;
      ++made;
      faces += object(i).lastFace + 1;
      EXPECT_TRUE(AllMated(object(i)));
    }
    EXPECT_EQ(made, c.objects);
    EXPECT_EQ(faces, 18);
    // One undo takes all of it back.
    ASSERT_EQ(Undo1(), 1);
    EXPECT_EQ(*window().journalNewest, journalBefore);
    for (std::int32_t i = last + 1; i <= lastObject(); ++i) EXPECT_FALSE(ObjectSlotInUse(&object(i)));
  }

  // Faces standing on the plane give nothing, and one O.19 says so.
  gNewObjectStatusOption = 0;
  const std::int32_t mixed =
      BuildObject({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {0, 20, 0}, {0, 30, 0}, {10, 30, 0}, {10, 20, 0}},
                  {{0, 1, 2, 3}, {4, 5, 6, 7}});
  RecordedErrors().clear();
  ASSERT_EQ(Run(210, SegmentPixel(mixed, 0)), 1);
  EXPECT_EQ(Errors(), std::vector<int>{kO19});
  EXPECT_EQ(object(lastObject()).lastFace, 5) << "the second face still made its box";
}

TEST_F(Generation, OperandStatusGhostsOrDeletesEachOperandOnce) {
  gOperandStatusOption = 1;
  std::int32_t square = DrawShape(Square(), true);
  Prepick(3, square, 0);
  Prepick(kPickObject, square, -1);  // the same object again, next in line
  ASSERT_EQ(Run(210), 1);
  EXPECT_EQ(GetObjectAttributeShort(&object(square), kTagObjectFlags) & kObjectGhosted, kObjectGhosted);

  gOperandStatusOption = 2;
  square = DrawShape(Square(), true);
  Prepick(3, square, 0);
  ASSERT_EQ(Run(211), 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(square)));
  ASSERT_EQ(Undo1(), 1);
  EXPECT_TRUE(ObjectSlotInUse(&object(square))) << "one undo brings the operand back with the removal of the pyramid";
}

TEST_F(Generation, OpenLinesExtrudeToTwoSidedOrOpenSurfaces) {
  struct Case {
    std::uint8_t surface;
    std::int32_t faces;
    bool mated;
  } cases[] = {{0, 1, true}, {1, 0, false}};
  for (const Case& c : cases) {
    gOpenSourceSurfaceOption = c.surface;
    RecordedErrors().clear();
    const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
    const std::int32_t made = BuildDerivativeObject(kSlot, kCodeExtrusion, line, 5, -1, 0, 0, 1, 1);
    ASSERT_GE(made, 0);
    EXPECT_TRUE(Errors().empty()) << "no O.9 either way";
    EXPECT_EQ(object(made).lastFace, c.faces);
    EXPECT_EQ(AllMated(object(made)), c.mated);
    EXPECT_EQ(SegmentMateState(&object(made)), c.mated ? 1 : 0);
  }
  // A convergence of height 0 puts its apex at the mean in the plane.
  const std::int32_t square = DrawShape(Square(), true);
  const std::int32_t flat = BuildDerivativeObject(kSlot, kCodeConvergence, square, 0, -1, 0, 0, 1, 1);
  ASSERT_GE(flat, 0);
  EXPECT_TRUE(Near(object(flat).points[object(flat).lastPoint], {5, 5, 0}));
  EXPECT_TRUE(Near(FaceNormal(object(flat), 0), {0, 0, -1}, 1e-12)) << "only the base cap is reversed";

  // A negative convergence of an open line keeps its two sides paired.
  gOpenSourceSurfaceOption = 0;
  const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  const std::int32_t fan = BuildDerivativeObject(kSlot, kCodeConvergence, line, -5, -1, 0, 0, 1, 1);
  ASSERT_GE(fan, 0);
  EXPECT_TRUE(AllMated(object(fan)));
  const ObjectRecord& f = object(fan);
  for (std::int32_t s = 0; s <= f.lastSegment; ++s) {
    const SegmentRecord& a = f.segments[s];
    const SegmentRecord& m = f.segments[a.mate];
    EXPECT_EQ(a.startPoint, f.segments[m.next].startPoint);
    EXPECT_EQ(m.startPoint, f.segments[a.next].startPoint);
  }

  // A source of another origin must be a single face without mates.
  RecordedErrors().clear();
  const std::int32_t box = BuildBox();
  EXPECT_EQ(BuildDerivativeObject(kSlot, kCodeExtrusion, box, 5, -1, 0, 0, 1, 1), -1);
  EXPECT_EQ(Errors(), std::vector<int>{kO5});
}

TEST_F(Generation, FailuresGiveBackOnlyWhatTheCallTook) {
  // A failed append into the operation's object rolls it back and leaves the source shape.
  const std::int32_t first = DrawShape(Square(), true);
  const std::int32_t box = BuildDerivativeObject(kSlot, kCodeExtrusion, first, 10, -1, 0, 0, 1, 1);
  ASSERT_EQ(DerivativeCurrentObject(), box);
  const std::int32_t second = DrawShape(Square(0, 20), true);
  const ObjectRecord before = object(box);
  win32::SetGlobalAllocLimitForTesting(1);
  std::int32_t failed = BuildDerivativeObject(kSlot, kCodeExtrusion, second, 10, -1, 0, 0, 0, 1);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(failed, -2);
  EXPECT_EQ(object(box).lastFace, before.lastFace);
  EXPECT_EQ(object(box).lastSegment, before.lastSegment);
  EXPECT_EQ(object(box).lastPoint, before.lastPoint);
  EXPECT_EQ(lastObject(), second);
  EXPECT_TRUE(ObjectSlotInUse(&object(second))) << "the source shape is the caller's";
  EXPECT_TRUE(AllMated(object(box)));
  // The same append with memory goes into the box.
  ASSERT_EQ(BuildDerivativeObject(kSlot, kCodeExtrusion, second, 10, -1, 0, 0, 0, 1), box);
  EXPECT_EQ(object(box).lastFace, 11);
  EXPECT_TRUE(AllMated(object(box)));

  // A cancelled drag takes back only this call's object and steps.
  gHeightInputMode = 1;
  ScriptedInputs().push_back({kInputCancelled, 0, Point{50, 50}});
  const std::int32_t square = DrawShape(Square(), true, 1);
  const std::int32_t journalBefore = *window().journalNewest;
  const std::int32_t last = lastObject();
  Prepick(3, square, 0);
  ASSERT_EQ(Run(210), 1);
  EXPECT_TRUE(ScriptedInputs().empty()) << "the height drag took the Escape";
  for (std::int32_t i = last + 1; i <= lastObject(); ++i) EXPECT_FALSE(ObjectSlotInUse(&object(i)));
  EXPECT_TRUE(ObjectSlotInUse(&object(square)));
  EXPECT_TRUE(ObjectSlotInUse(&object(box)));
  EXPECT_EQ(*window().journalNewest, journalBefore);
}

// Signed volume of a closed object from its faces' first outlines (fans).
double GeneratedSignedVolume(const ObjectRecord& o) {
  double v = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
    const ModelPoint& a = o.points[o.segments[first].startPoint];
    for (std::int32_t s = o.segments[first].next; s >= 0 && o.segments[s].next != first; s = o.segments[s].next) {
      const ModelPoint& b = o.points[o.segments[s].startPoint];
      const ModelPoint& c = o.points[o.segments[o.segments[s].next].startPoint];
      v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
  }
  return v / 6;
}

TEST_F(Generation, DraggedHeightsBelowTheBaseAndTheirLimits) {
  gHeightInputMode = 1;
  // The characters a typed length may hold (the program sets them at start-up).
  const char* const savedTable = gCurrentUnitTable;
  gCurrentUnitTable = " 1234567890-.";
  // A height typed while the drag runs: the tool's object takes it.
  auto typedRun = [&](std::int16_t tool, const char* text) -> std::int32_t {
    const std::int32_t square = DrawShape(Square(), true, 1);
    Prepick(3, square, 0);
    ScriptedInputs().push_back({kInputTyped, 1, Point{50, 50}, -1, text});
    const std::int32_t before = lastObject();
    EXPECT_EQ(Run(tool), 1);
    EXPECT_TRUE(ScriptedInputs().empty());
    for (std::int32_t i = lastObject(); i > before; --i)
      if (ObjectSlotInUse(&object(i))) return i;
    return -1;
  };
  auto zRange = [&](const ObjectRecord& o, double* lo, double* hi) {
    *lo = 1e300, *hi = -1e300;
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) *lo = std::min(*lo, o.points[i].z), *hi = std::max(*hi, o.points[i].z);
  };
  struct Case {
    std::int16_t tool;
    double low, high;  // the z range of the negative height
  };
  // An extrusion spans from -4 to 0 with its faces as they were; a convergence's apex
  // goes below and its faces turn over, so that it stays closed the right way out.
  for (const Case& c : {Case{210, -4, 0}, Case{211, -4, 0}}) {
    const std::int32_t up = typedRun(c.tool, "4");
    ASSERT_GE(up, 0);
    const double upVolume = GeneratedSignedVolume(object(up));
    // Each face's points in walking order.
    auto walks = [&](const ObjectRecord& o) {
      std::vector<std::int32_t> out;
      for (std::int32_t f = 0; f <= o.lastFace; ++f) {
        const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
        std::int32_t s = first;
        for (int n = 0; n <= o.lastSegment && s >= 0; ++n) {
          out.push_back(o.segments[s].startPoint);
          s = o.segments[s].next;
          if (s == first) break;
        }
      }
      return out;
    };
    const std::vector<std::int32_t> upStarts = walks(object(up));
    const std::int32_t down = typedRun(c.tool, "-4");
    ASSERT_GE(down, 0);
    double lo, hi;
    zRange(object(down), &lo, &hi);
    EXPECT_NEAR(lo, c.low, 1e-9) << c.tool;
    EXPECT_NEAR(hi, c.high, 1e-9) << c.tool;
    EXPECT_GT(GeneratedSignedVolume(object(down)) * upVolume, 0) << c.tool << ": the same way out";
    EXPECT_TRUE(AllMated(object(down))) << c.tool;
    const std::vector<std::int32_t> downStarts = walks(object(down));
    if (c.tool == 210) {
      EXPECT_EQ(downStarts, upStarts) << "the extrusion's faces are unchanged";
    } else {
      EXPECT_NE(downStarts, upStarts) << "the convergence's faces are turned over";
    }
  }
  // An enclosure closed at both ends cannot be lower than both thicknesses: O.32.
  gEnclosureEnds = 4;
  RecordedErrors().clear();
  const std::int32_t last = lastObject();
  EXPECT_EQ(typedRun(215, "1.5"), -1);
  EXPECT_EQ(Errors(), std::vector<int>{kO32});
  for (std::int32_t i = last + 2; i <= lastObject(); ++i) EXPECT_FALSE(ObjectSlotInUse(&object(i)));
  gEnclosureEnds = 1;

  // A cancel leaves the provisional height, the plane and the object as they were.
  const std::int32_t box = BuildBox();
  const ObjectRecord& b = object(box);
  const std::vector<ModelPoint> points(b.points, b.points + b.lastPoint + 1);
  window().activePlane = 2;
  std::int16_t strip[8];
  std::copy(window().stripStates, window().stripStates + 8, strip);
  ScriptedInputs().push_back({kInputCancelled, 0, Point{50, 50}});
  double h = 10;
  EXPECT_EQ(AdjustGeneratedHeight(kSlot, box, 50, 50, &h, kCodeExtrusion), 1);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(window().activePlane, 2);
  EXPECT_TRUE(std::equal(strip, strip + 8, window().stripStates));
  for (std::int32_t i = 0; i <= b.lastPoint; ++i) EXPECT_TRUE(Near(b.points[i], points[i]));
  EXPECT_EQ(gHeightDraggedObject, -1);
  window().activePlane = 0;
  gCurrentUnitTable = savedTable;
}

}  // namespace
