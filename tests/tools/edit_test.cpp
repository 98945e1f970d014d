// Operand picks, the Extend tool, point welding, face orientation and
// normals, and object copies, merges and transformations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "input/operandpicks.h"
#include "model/copyname.h"
#include "model/matelinks.h"
#include "model/matrix.h"
#include "model/optblocks.h"
#include "solids/classify.h"
#include "solids/weld.h"
#include "symbols/instances.h"
#include "tests/tools/tools_fixture.h"
#include "toolbox/sound.h"
#include "tools/edit/extend.h"
#include "tools/edit/objectcopy.h"
#include "tools/symbols/symboltools.h"

namespace {

class Edit : public ToolsTest {
 protected:
  std::int16_t Undo1() { return UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1); }

  // The face x = 20 that segments are extended to.
  std::int32_t Wall() { return BuildObject({{20, 0, 0}, {20, 10, 0}, {20, 10, 10}, {20, 0, 10}}, {{0, 1, 2, 3}}); }
};

// ---- Operand picks ------------------------------------------------------------

TEST_F(Edit, PickLoopsEndOnCountDoubleClickOrCancel) {
  const std::int32_t box = BuildBox();
  // The box's corners, picked as points where they show.
  auto at = [&](std::int32_t point) { return Pixel(object(box).points[point]); };
  auto click = [&](std::int32_t point, std::int16_t clicks = 1) { return ScriptedInput{kInputPoint, clicks, at(point)}; };
  const ScriptedInput miss{kInputPoint, 1, Nowhere()};
  // Count 2 with double clicks allowed: a double click after the first further pick ends it.
  ScriptedInputs().assign({click(1), click(2, 2)});
  EXPECT_EQ(PickEntitiesFromClick(kSlot, at(0).h, at(0).v, 2, 2, kPickPoint), 1);
  EXPECT_EQ(picks()->last, 1);
  EXPECT_EQ(gToolInputActive, 0);
  ClearPickList(kSlot, picks(), 0);

  // A miss empties the list; the next pick starts the set again and n more follow it.
  ScriptedInputs().assign({miss, click(1), click(2), click(3)});
  EXPECT_EQ(PickEntitiesFromClick(kSlot, at(0).h, at(0).v, 2, 1, kPickPoint), 1);
  ASSERT_EQ(picks()->last, 2);
  std::vector<std::int32_t> points;
  for (std::int16_t i = 0; i <= picks()->last; ++i) points.push_back(picks()->entries[i].subEntity);
  std::sort(points.begin(), points.end());
  EXPECT_EQ(points, (std::vector<std::int32_t>{1, 2, 3}));
  ClearPickList(kSlot, picks(), 0);

  // Nothing under the click, or a cancel, answers 0 (a cancel with a beep).
  EXPECT_EQ(PickEntitiesFromClick(kSlot, Nowhere().h, Nowhere().v, 1, 1, kPickPoint), 0);
  const std::int32_t beeps = gBeepCount;
  ScriptedInputs().assign({{kInputCancelled, 0, {0, 0}}});
  EXPECT_EQ(PickEntitiesFromClick(kSlot, at(0).h, at(0).v, 1, 1, kPickPoint), 0);
  EXPECT_EQ(gBeepCount, beeps + 1);
  EXPECT_EQ(gToolInputActive, 0);

  // Picking the only picked entity again empties the list and ends PickMoreEntities.
  ScriptedInputs().assign({click(0)});
  EXPECT_EQ(PickMoreEntities(kSlot, 2, 1, kPickPoint), 0);
  EXPECT_EQ(picks()->last, -1);
  ScriptedInputs().assign({click(0), click(1)});
  gCurrentWindow = kSlot;
  gPromptStep = 1;
  EXPECT_EQ(PickMoreEntities(kSlot, 2, 1, kPickPoint), 1);
  EXPECT_EQ(gPromptStep, 2) << "the prompt advances between the picks";
}

// ---- Extend ---------------------------------------------------------------------

TEST_F(Edit, ExtendMovesTheNearerEndOntoTheFacePlane) {
  const std::int32_t wall = Wall();
  const std::int32_t line = DrawShape({{0, 0, 0}, {25, 0, 0}, {40, 10, 0}}, false);
  const std::int32_t journalBefore = *window().journalNewest;
  // Nothing picked: the click picks the segment, a second click the face.
  const Point face = FacePixel(wall, 0);
  const Point segment = SegmentPixel(line, 0);
  ScriptedInputs().assign({{kInputPoint, 1, face}});
  DoExtendTool(kSlot, segment.h, segment.v);
  EXPECT_TRUE(Near(object(line).points[1], {20, 0, 0}, 1e-12)) << "the crossing segment is shortened";
  EXPECT_TRUE(Near(object(line).points[0], {0, 0, 0}));
  EXPECT_EQ(picks()->last, -1);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_TRUE(Near(object(line).points[1], {25, 0, 0}));
  EXPECT_EQ(*window().journalNewest, journalBefore);

  // Prepicked: two segments of one object, one step each under one compound step.
  const std::int32_t two = DrawShape({{0, 5, 0}, {10, 5, 0}, {10, 9, 0}, {30, 9, 0}}, false);
  Prepick(1, two, 0);  // from 0 to 10: its end moves out to the plane
  Prepick(1, two, 2);  // from 10 to 30 at y 9, equally far both ends: its end moves
  Prepick(2, two, 0);  // not a segment: left alone
  Prepick(1, two, 3);  // the end record: left alone
  DoExtendTool(kSlot, face.h, face.v);
  EXPECT_TRUE(Near(object(two).points[1], {20, 5, 0}, 1e-12));
  EXPECT_TRUE(Near(object(two).points[3], {20, 9, 0}, 1e-12));
  EXPECT_TRUE(Near(object(two).points[2], {10, 9, 0}));
  EXPECT_TRUE(Errors().empty());
  ASSERT_EQ(Undo1(), 1) << "one undo takes back both segments";
  EXPECT_TRUE(Near(object(two).points[1], {10, 5, 0}));
  EXPECT_TRUE(Near(object(two).points[3], {30, 9, 0}));
  EXPECT_EQ(*window().journalNewest, journalBefore);

  // A segment parallel to the face: E.32 and nothing recorded.
  const std::int32_t parallel = DrawShape({{5, 0, 0}, {5, 10, 0}}, false);
  Prepick(1, parallel, 0);
  DoExtendTool(kSlot, face.h, face.v);
  EXPECT_EQ(Errors(), std::vector<int>{130032});
  EXPECT_EQ(*window().journalNewest, journalBefore);

  // A prepicked segment without a face beside it is kept as it was.
  Prepick(1, parallel, 0);
  DoExtendTool(kSlot, Nowhere().h, Nowhere().v);
  EXPECT_EQ(picks()->last, -1) << "the missed face pick cleared the selection";
}

// ---- Welding, orientation, normals -------------------------------------------------

TEST_F(Edit, WeldingMergesCoincidentPointsAndDropsUnusedOnes) {
  // Two triangles sharing an edge by value: 6 corners become 4.
  std::vector<ModelPoint> pts = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const std::int32_t plain = BuildObject(pts, {{0, 1, 2}, {3, 4, 5}});
  EXPECT_EQ(WeldCoincidentPoints(&object(plain)), 1);
  EXPECT_EQ(object(plain).lastPoint, 3);
  // With a point no segment uses: the tree weld drops it, the pairwise weld keeps it.
  pts.push_back({5, 5, 5});
  std::int32_t tree = BuildObject(pts, {{0, 1, 2}, {3, 4, 5}});
  std::int32_t pairwise = BuildObject(pts, {{0, 1, 2}, {3, 4, 5}});
  EXPECT_EQ(WeldCoincidentPoints(&object(tree)), 1);
  EXPECT_EQ(object(tree).lastPoint, 3);
  EXPECT_EQ(WeldPointsPairwise(&object(pairwise), 1e-4), 1);
  EXPECT_EQ(object(pairwise).lastPoint, 4);
  for (std::int32_t o : {plain, tree, pairwise}) {
    ObjectRecord& r = object(o);
    for (std::int32_t s = 0; s <= r.lastSegment; ++s) EXPECT_LE(r.segments[s].startPoint, r.lastPoint);
    LinkMateSegments(&r);
    EXPECT_EQ(r.segments[1].mate, 5) << "the shared edge now pairs by index";
    EXPECT_TRUE(Near(r.points[r.segments[5].startPoint], {0, 10, 0}));
  }
  EXPECT_EQ(WeldCoincidentPoints(&object(tree)), 0) << "nothing more to merge";

  // The tolerance is a hundred-thousandth of the mean extent (here 10).
  struct Case {
    double apart;
    std::int32_t points;
  } cases[] = {{1e-6, 5}, {2e-4, 6}};
  for (const Case& c : cases) {
    std::int32_t o = BuildObject({{0, 0, 0}, {10, 0, 0}, {0, 10, 10}, {c.apart, 0, 0}, {10, 10, 10}, {5, 5, 0}},
                                 {{0, 1, 2}, {3, 4, 5}});
    WeldCoincidentPoints(&object(o));
    EXPECT_EQ(object(o).lastPoint + 1, c.points) << c.apart;
  }
}

TEST_F(Edit, PointTreeStaysShallowOnSortedInput) {
  std::vector<ModelPoint> pts;
  for (int i = 0; i < 4095; ++i) pts.push_back({double(i), double(i % 7), 0});
  const std::int32_t o = BuildObject(pts, {});
  std::int32_t root;
  PointTreeNode* nodes = BuildPointTree(&object(o), 0, &root);
  ASSERT_NE(nodes, nullptr);
  std::function<int(std::int32_t)> depth = [&](std::int32_t n) {
    return n < 0 ? 0 : 1 + std::max(depth(nodes[n].left), depth(nodes[n].right));
  };
  EXPECT_LE(depth(root), 13);
  // Every node keeps the search rule: left below, right at or above.
  for (std::int32_t n = 0; n < 4095; ++n) {
    if (nodes[n].left >= 0) {
      EXPECT_LT(nodes[nodes[n].left].x, nodes[n].x);
    }
    if (nodes[n].right >= 0) {
      EXPECT_GE(nodes[nodes[n].right].x, nodes[n].x);
    }
  }
  DisposePtr(reinterpret_cast<Ptr>(nodes));
}

TEST_F(Edit, OrientationAndNormals) {
  const std::int32_t inside = BuildBox(10, true);
  EXPECT_EQ(ObjectFacesOutward(&object(inside)), -1);
  EXPECT_EQ(OrientSolidFaces(kSlot, &object(inside)), 0);
  EXPECT_EQ(ObjectFacesOutward(&object(inside)), 1);
  EXPECT_TRUE(AllMated(object(inside)));
  const std::int32_t outside = BuildBox();
  std::vector<SegmentRecord> before(object(outside).segments,
                                    object(outside).segments + object(outside).lastSegment + 1);
  EXPECT_EQ(OrientSolidFaces(kSlot, &object(outside)), 0);
  EXPECT_EQ(std::memcmp(before.data(), object(outside).segments, before.size() * sizeof(SegmentRecord)), 0);
  const std::int32_t flat = DrawShape({{0, 0, 0}, {1, 0, 0}}, false);
  EXPECT_EQ(OrientSolidFaces(kSlot, &object(flat)), 1) << "a line has no inside";

  // Face normals: clockwise seen from +z points up, counter-clockwise down.
  const std::int32_t squares =
      BuildObject({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
  double* n = ComputeFaceNormals(&object(squares));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(Near({n[0], n[1], n[2]}, {0, 0, 1}, 1e-12));
  EXPECT_TRUE(Near({n[3], n[4], n[5]}, {0, 0, -1}, 1e-12));
  DisposePtr(reinterpret_cast<Ptr>(n));

  // A box corner's normal is the mean of its three faces'.
  n = ComputeFaceNormals(&object(outside));
  double* p = ComputePointNormals(&object(outside), n);
  const double k = 1 / std::sqrt(3.0);
  EXPECT_TRUE(Near({p[21], p[22], p[23]}, {k, k, k}, 1e-12));
  EXPECT_TRUE(Near({p[0], p[1], p[2]}, {-k, -k, -k}, 1e-12));
  DisposePtr(reinterpret_cast<Ptr>(n));
  DisposePtr(reinterpret_cast<Ptr>(p));
}

// ---- Copies, merges, transformations ---------------------------------------------

TEST_F(Edit, DuplicatesAreNamedAfterTheirSource) {
  struct Case {
    const char* name;  // null: unnamed
    const char* taken;  // another object's name, or null
    const char* expected;
  } cases[] = {
      {"Wall Copy 3", nullptr, "Wall Copy 4"},
      {"Wall", nullptr, "Wall Copy"},
      {"Wall", "Wall Copy", "Wall Copy 2"},
      {"Wall Copy", nullptr, "Wall Copy 2"},
  };
  for (const Case& c : cases) {
    const std::int32_t source = BuildBox();
    NameObject(kSlot, source, c.name, 0);
    std::int32_t other = -1;
    if (c.taken) {
      other = BuildBox();
      NameObject(kSlot, other, c.taken, 0);
    }
    SetObjectAttributeShort(&object(source), 12, kTagColor);
    const std::int32_t copy = DuplicateObject(kSlot, source);
    ASSERT_EQ(copy, lastObject());
    char name[kNameSize];
    ASSERT_EQ(GetObjectName(&object(copy), object(copy).ring, kTagName, name), 0);
    EXPECT_STREQ(name, c.expected);
    EXPECT_EQ(GetObjectAttributeShort(&object(copy), kTagColor), 12);
    EXPECT_EQ(object(copy).lastSegment, 23);
    EXPECT_TRUE(AllMated(object(copy)));
    EXPECT_EQ(project().groupNodes[object(copy).groupNode].parent, *project().currentGroup);
    // The source and any other objects are gone again for the next case.
    for (std::int32_t o : {source, other, copy}) {
      if (o < 0) continue;
      RemoveGroupNode(project().groupNodes, object(o).groupNode);
      DeleteObject(kSlot, o, 0);
    }
  }
  // An unnamed source gives the project's next default name.
  const std::int32_t unnamed = BuildBox();
  const std::int32_t copy = DuplicateObject(kSlot, unnamed);
  char name[kNameSize];
  ASSERT_EQ(GetObjectName(&object(copy), object(copy).ring, kTagName, name), 0);
  EXPECT_EQ(std::strncmp(name, "Object ", 7), 0) << name;

  // Without memory the project is as it was.
  const std::int32_t last = lastObject();
  win32::SetGlobalAllocLimitForTesting(1);
  EXPECT_EQ(DuplicateObject(kSlot, unnamed), -1);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(lastObject(), last);
}

TEST_F(Edit, TransformsReachEveryAttachedRecord) {
  const std::int32_t index = BuildBox();
  ObjectRecord& o = object(index);
  ASSERT_EQ(NewRoundingRecord(&o, 8), 0);
  ASSERT_EQ(GrowRoundingItems(&o, 2), 0);
  o.rounding->items[0].radius = 1.5;
  o.rounding->items[1].radius = 0.25;
  o.rounding->lastItem = 1;
  ASSERT_EQ(GrowObjectPoints(o.rounding->shape, 1), 0);
  o.rounding->shape->points[0] = {1, 2, 3};
  o.rounding->shape->lastPoint = 0;
  ASSERT_EQ(NewTextObjectRecord(&o, true), 0);
  o.text->height = 4;
  o.text->kind = 1;
  o.text->placement->points[5] = {0, 0, 0};
  o.text->placement->points[6] = {3, 4, 0};
  o.text->placement->points[2] = {7, 7, 7};

  Matrix4 scale;
  const ModelPoint origin{0, 0, 0}, two{2, 2, 2};
  MakeScaleAboutPoint(&scale, &origin, &two);
  double factor = 0;
  EXPECT_EQ(IsUniformScale(&scale, &factor), 1);
  EXPECT_DOUBLE_EQ(factor, 2);
  TransformObject(kSlot, index, &scale, 0, 2);
  EXPECT_DOUBLE_EQ(o.rounding->items[0].radius, 3);
  EXPECT_DOUBLE_EQ(o.rounding->items[1].radius, 0.5);
  EXPECT_TRUE(Near(o.rounding->shape->points[0], {2, 4, 6}, 1e-12));
  EXPECT_DOUBLE_EQ(o.text->height, 8);
  EXPECT_EQ(o.text->displayFlags & 2, 2) << "plain text is laid out again";
  EXPECT_TRUE(Near(o.text->placement->points[2], {7, 7, 7})) << "points 2 and 3 stay";
  EXPECT_TRUE(Near(o.points[7], {20, 20, 20}, 1e-12));

  // A rotation leaves radii and height alone.
  Matrix4 turn;
  MakeRotationAboutPoint(&turn, &origin, 0.7, 2);
  EXPECT_EQ(IsUniformScale(&turn, &factor), 1);
  TransformObject(kSlot, index, &turn, 0, 1);
  EXPECT_NEAR(o.rounding->items[0].radius, 3, 1e-12);
  EXPECT_NEAR(o.text->height, 8, 1e-12);

  // A reflection is not a uniform scale.
  Matrix4 mirror;
  SetIdentityMatrix(&mirror);
  mirror.m[0][0] = -1;
  EXPECT_EQ(IsUniformScale(&mirror, nullptr), 0);
  const ModelPoint stretch{1, 3, 1};
  MakeScaleAboutPoint(&scale, &origin, &stretch);
  EXPECT_EQ(IsUniformScale(&scale, nullptr), 0);

  // A text whose baseline has no length keeps its height.
  o.text->placement->points[6] = o.text->placement->points[5];
  MakeScaleAboutPoint(&scale, &origin, &two);
  TransformTextRecord(kSlot, &o, &scale);
  EXPECT_NEAR(o.text->height, 8, 1e-12);
  EXPECT_TRUE(std::isfinite(o.text->height));
}

TEST_F(Edit, PickedPartsMoveOncePerMark) {
  const std::int32_t line = DrawShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
  ObjectRecord& o = object(line);
  Matrix4 move;
  const ModelPoint by{0, 0, 5};
  MakeTranslationMatrix(&move, &by);
  ASSERT_EQ(FillScratchBuffer(o.lastPoint + 1, 1), 0);
  // The end record moves only its own start point.
  TransformPickedSegment(kSlot, 0, &o, 2, &move);
  EXPECT_EQ(o.points[2].z, 5);
  EXPECT_EQ(o.points[0].z, 0);
  // A point already moved is not moved again.
  TransformPickedSegment(kSlot, 0, &o, 1, &move);
  EXPECT_EQ(o.points[1].z, 5);
  EXPECT_EQ(o.points[2].z, 5);
  TransformPickedLoops(kSlot, 0, &o, 0, 0, &move);
  EXPECT_EQ(o.points[0].z, 5);
  EXPECT_EQ(o.points[1].z, 5);

  // With every mark clear nothing moves, but the control records still do.
  ASSERT_EQ(GrowControlRecords(&o, 1), 0);
  o.lastControl = 0;
  ASSERT_EQ(GrowControlPoints(&o.controls[0], 1), 0);
  o.controls[0].controlPoints[0] = {1, 1, 1};
  o.controls[0].lastControlPoint = 0;
  TransformObject(kSlot, line, &move, 1, 0);
  EXPECT_EQ(o.points[0].z, 5);
  EXPECT_TRUE(Near(o.controls[0].controlPoints[0], {1, 1, 6}));

  // In the arbitrary plane the matrix is in the plane's own coordinates.
  const ModelPoint x{0, 0, 1}, origin{0, 0, 0}, third{0, 1, 0};
  DefineArbitraryPlane(kSlot, &x, &origin, &third);
  window().inputPlane = 3;
  ASSERT_EQ(FillScratchBuffer(o.lastPoint + 1, 1), 0);
  TransformPickedPoint(kSlot, 0, &o, 0, &move);
  EXPECT_TRUE(Near(o.points[0], {-5, 0, 5}, 1e-12)) << "plane z is world -x";
}

TEST_F(Edit, AppendingTopologyRenumbersEveryLink) {
  const std::int32_t a = BuildBox();
  const std::int32_t b = BuildBox(5);
  const std::int32_t empty = BuildObject({}, {});
  const ObjectRecord before = object(a);
  EXPECT_EQ(MergeObjectInto(kSlot, a, empty), -1);
  EXPECT_EQ(object(a).lastFace, before.lastFace);
  EXPECT_EQ(MergeObjectInto(kSlot, a, a), -1);
  ASSERT_EQ(MergeObjectInto(kSlot, a, b), 0);
  const ObjectRecord& m = object(a);
  EXPECT_EQ(m.lastFace, 11);
  EXPECT_EQ(m.lastOutline, 11);
  EXPECT_EQ(m.lastSegment, 47);
  EXPECT_EQ(m.lastPoint, 15);
  EXPECT_TRUE(AllMated(m));
  for (std::int32_t s = 24; s <= 47; ++s) {
    EXPECT_GE(m.segments[s].mate, 24);
    EXPECT_GE(m.segments[s].startPoint, 8);
    EXPECT_GE(m.segments[s].outline, 6);
  }
  EXPECT_EQ(m.outlines[6].face, 6);
  EXPECT_EQ(m.faces[11].firstOutline, 11);
  EXPECT_EQ(object(b).lastFace, 5) << "the source is left as it was";
}

}  // namespace
