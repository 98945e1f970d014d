#include "tests/display/scene_fixture.h"
#include "platform/win32/memory.h"
#include "tests/model/reported_errors.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace scenetest {
namespace {

// --- Records and small operations ---------------------------------------------------------

TEST_F(SceneTest, CollinearRingHasAZeroPlaneAndFacesAway) {
  SceneObject* e = NewEntry();
  ScenePolygon* p = MakePolygon(e, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
  ComputePolygonPlane(p);
  EXPECT_EQ(p->plane.a, 0);
  EXPECT_EQ(p->plane.b, 0);
  EXPECT_EQ(p->plane.c, 0);
  EXPECT_EQ(p->plane.d, 0);
  EXPECT_EQ(PolygonFacing(p), -1);
}

TEST_F(SceneTest, ReversingTwiceRestoresRingAndEdgeFlags) {
  SceneObject* e = NewEntry();
  ScenePolygon* p = MakePolygon(e, {{0, 0, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}});
  p->ring[1].edge = 0;
  p->ring[3].edge = 0;
  const std::vector<RingVertex> before = p->ring;
  const std::int16_t facing = PolygonFacing(p);
  ReversePolygon(p);
  EXPECT_EQ(PolygonFacing(p), -facing);
  // Each edge keeps its flag at its new end: the edge 0->1 (flag at 1) now ends at 0.
  EXPECT_EQ(p->ring[0].edge, before[1].edge);
  ReversePolygon(p);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(p->ring[i].edge, before[i].edge) << i;
    EXPECT_EQ(p->ring[i].next, before[i].next) << i;
    EXPECT_EQ(p->ring[i].previous, before[i].previous) << i;
  }
}

TEST_F(SceneTest, CoincidentVerticesKeepCornersAndDropStraightRunsOnThem) {
  struct Case {
    const char* name;
    std::uint8_t secondCorner;
    std::int16_t left;
  };
  for (const Case& c : {Case{"two corners at one point stay", 1, 3}, Case{"a straight vertex on a corner goes", 0, 2}}) {
    SceneObject* e = NewEntry();
    ScenePolygon* p = MakePolygon(e, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    p->ring[1].corner = c.secondCorner;
    RemoveCoincidentVertices(p);
    std::int16_t n = 0;
    for (std::int16_t i = 0, k = 0; k <= p->lastVertex; ++k, i = p->ring[static_cast<std::size_t>(i)].next) ++n;
    EXPECT_EQ(n, c.left + 1) << c.name;
    EXPECT_EQ(p->lastVertex, c.left) << c.name;
  }
}

// --- Clipping ---------------------------------------------------------------------------------

TEST_F(SceneTest, ClippingKeepsAVertexOnAPlaneAndDiscardsWhatOnlyTouches) {
  const ClipBox box{-10, -10, 10, 10};
  struct Case {
    const char* name;
    std::initializer_list<ModelPoint> points;
    std::int16_t result;
    std::int16_t flagsAfter;
  };
  // Scene y is the negated view y; the right side is x = 10.
  const Case cases[] = {
      {"a vertex on the plane, the rest inside: untouched", {{10, 0, 0}, {0, 5, 0}, {0, -5, 0}}, 0, 3},
      {"only zero and negative distances: discarded", {{10, 0, 0}, {20, 5, 0}, {20, -5, 0}}, 0, 3 + 255},
      {"wholly outside: hidden", {{12, 0, 0}, {20, 5, 0}, {20, -5, 0}}, 0, 3 + 255},
      {"crossing: a clipped copy replaces it", {{5, 5, 0}, {15, 0, 0}, {5, -5, 0}}, 1, 3 + 63},
  };
  for (const Case& c : cases) {
    SceneObject* e = NewEntry();
    ScenePolygon* p = MakePolygon(e, c.points);
    p->flags = 3;
    EXPECT_EQ(ClipPolygonToViewBox(p, box, 0, 0, 2, 6), c.result) << c.name;
    EXPECT_EQ(p->flags, c.flagsAfter) << c.name;
    if (c.result == 1) {
      ScenePolygon* copy = gLastClipCopy;
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->flags, 3 + 128);
      EXPECT_EQ(copy->lastVertex, 3) << "the tip is cut off: four corners";
      EXPECT_LE(copy->bounds[2], 10 + 1e-9);
      UndoViewClipping(e);
      EXPECT_EQ(p->flags, 3) << "undone exactly";
      EXPECT_EQ(copy->lastVertex, -1);
    }
  }
}

// --- Memory -----------------------------------------------------------------------------------

TEST_F(SceneTest, GrowingKeepsTheDepthListWalkableAndListsStopAtTheLimit) {
  SceneObject* e = NewEntry();
  InitDepthList();
  for (int i = 0; i < 6; ++i) {
    ScenePolygon* p = MakePolygon(e, {{0, 0, double(i)}, {1, 0, double(i)}, {0, -1, double(i)}});
    InsertByDepth(p);
  }
  ASSERT_EQ(GrowPolygons(e, 400), 0);
  EXPECT_GE(e->polygonCapacity(), 406);
  EXPECT_EQ(e->polygonCapacity() % 4, 0);
  EXPECT_EQ(ListLength(), 6);
  EXPECT_EQ(ListLength(true), 6);
  double previous = -1e300;
  for (ScenePolygon* p = scene()->head->next; p != scene()->tail; p = p->next) {
    EXPECT_GE(p->bounds[5], previous);
    previous = p->bounds[5];
  }
  gInternalLimitFlag = 0;
  EXPECT_EQ(GrowPolygons(e, kSceneListLimit - e->lastPolygon), 1);
  EXPECT_EQ(gInternalLimitFlag, 1);
  gInternalLimitFlag = 0;
  EXPECT_EQ(GrowSceneObjects(kSceneListLimit), 1);
  EXPECT_EQ(gInternalLimitFlag, 1);
  gInternalLimitFlag = 0;
  EXPECT_EQ(GrowExtraPoints(e, kSceneListLimit - e->lastExtraPoint()), 1);
  EXPECT_EQ(gInternalLimitFlag, 1);
  gInternalLimitFlag = 0;
}

// --- Depth sort -------------------------------------------------------------------------------

TEST_F(SceneTest, PiercingPolygonsAreSplitAndTheListResorted) {
  SceneObject* e = NewEntry();
  InitDepthList();
  // A flat strip and a steep one through it along y = 0, and a polygon far behind.
  ScenePolygon* back = MakePolygon(e, {{-3, 3, -9}, {3, 3, -9}, {3, -3, -9}, {-3, -3, -9}});
  ScenePolygon* a = MakePolygon(e, {{-2, 0.5, 0}, {2, 0.5, 0}, {2, -0.5, 0}, {-2, -0.5, 0}});
  ScenePolygon* b = MakePolygon(e, {{-0.5, 2, 2}, {0.5, 2, 2}, {0.5, -2, -2}, {-0.5, -2, -2}});
  for (ScenePolygon* p : {back, a, b}) {
    PlaceByDepth(p);
  }
  ASSERT_EQ(ListLength(), 3);
  ASSERT_EQ(SplitForPainter(a, b, back), 0) << "a's plane cuts b twice";
  EXPECT_NE(b->flags & kPolyHiddenByPainter, 0);
  ASSERT_EQ(ListLength(), 4);
  ScenePolygon* first = SortDepthListByDepth(back->next);
  double previous = back->bounds[5];
  std::int32_t pieces = 0;
  for (ScenePolygon* p = first; p != scene()->tail; p = p->next) {
    EXPECT_GE(p->bounds[5], previous);
    previous = p->bounds[5];
    pieces += (p->flags & kPolyPainterPiece) ? 1 : 0;
    EXPECT_NE(p, b);
  }
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(ListLength(true), 4);
  // The whole list then sorts to an order every pair agrees with, and the split undoes.
  scene()->sortState = 1;
  EXPECT_EQ(PaintersSortAndDraw(kSlot, 0, 0, 0, 1), 0);
  for (ScenePolygon* p = scene()->head->next; p != scene()->tail; p = p->next)
    for (ScenePolygon* q = p->next; q != scene()->tail; q = q->next) EXPECT_TRUE(PolygonMayPrecede(p, q));
  UndoAllPainterSplits();
  EXPECT_EQ(b->flags, kPolyDrawable | kPolyFace);
  // A plane that does not cut the other polygon splits nothing.
  EXPECT_EQ(SplitForPainter(back, a, back), 1);
}

// Three strips each over the next around a cycle, as the composer links them: the sort
// swaps, meets a moved polygon again and splits instead of swapping back, re-sorts what
// follows and ends in an order every pair agrees with.
TEST_F(SceneTest, TheSortSplitsACycleItselfAndEndsInAnAgreedOrder) {
  SceneObject* e = NewEntry();
  InitDepthList();
  const auto strip = [&](std::initializer_list<ModelPoint> corners, double a, double b, double c) {
    std::vector<ModelPoint> points;
    for (ModelPoint p : corners) points.push_back({p.x, p.y, a * p.x + b * p.y + c});
    ScenePolygon* p = MakePolygon(e, {points[0], points[1], points[2], points[3]});
    PlaceByDepth(p);
    return p;
  };
  // A over C near the origin, B over A near (9, 1), C over B near (9, 9).
  strip({{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}}, -0.2, 0, 3);
  strip({{8, 0, 0}, {10, 0, 0}, {10, 10, 0}, {8, 10, 0}}, 0, -0.2, 3);
  strip({{-1, 1, 0}, {1, -1, 0}, {11, 9, 0}, {9, 11, 0}}, 0.05, 0.05, 1);
  scene()->sortState = 1;
  ASSERT_EQ(PaintersSortAndDraw(kSlot, 0, 0, 0, 1), 0);
  std::int32_t pieces = 0, hidden = 0, n = 0;
  for (ScenePolygon* p = scene()->head->next; p != scene()->tail; p = p->next, ++n) {
    pieces += (p->flags & kPolyPainterPiece) ? 1 : 0;
    for (ScenePolygon* q = p->next; q != scene()->tail; q = q->next) EXPECT_TRUE(PolygonMayPrecede(p, q));
  }
  for (std::int32_t i = 0; i <= e->lastPolygon; ++i) hidden += (e->polygon(i)->flags & kPolyHiddenByPainter) ? 1 : 0;
  EXPECT_GE(hidden, 1) << "a strip was split";
  EXPECT_EQ(n, 3 - hidden + pieces);
  EXPECT_EQ(ListLength(true), n);
  UndoAllPainterSplits();
}

// A square and, farther back, a triangle in its corner whose corners lie on the
// square's outline, the square first in the list: no corner counts as inside the other
// polygon and no edge strictly crosses one, yet they overlap. Edges that touch count as
// crossing, so the exact test puts the triangle first.
TEST_F(SceneTest, PolygonsThatOnlyTouchAtTheirOutlinesStillOverlap) {
  SceneObject* e = NewEntry();
  InitDepthList();
  ScenePolygon* square = MakePolygon(e, {{-2, 2, 5}, {2, 2, 5}, {2, -2, 5}, {-2, -2, 5}});
  ScenePolygon* corner = MakePolygon(e, {{-2, 2, 0}, {-2, -1, 0}, {1, 2, 0}});
  for (ScenePolygon* p : {square, corner}) {
    if (PolygonFacing(p) != 1) ReversePolygon(p);
    ComputePolygonPlane(p);
  }
  InsertAfterInDepthList(scene()->head, corner);
  InsertAfterInDepthList(scene()->head, square);
  EXPECT_FALSE(PolygonMayPrecede(square, corner));
  EXPECT_TRUE(PolygonMayPrecede(corner, square));
  scene()->sortState = 1;
  ASSERT_EQ(PaintersSortAndDraw(kSlot, 0, 0, 0, 1), 0);
  EXPECT_EQ(scene()->head->next, corner);
  EXPECT_EQ(corner->next, square);
}

// A triangle whose first corner lies on a square's left edge, its second inside the
// square and farther back, its third inside and nearer: the corner on the outline does
// not end the walk over the triangle's corners, the one behind the square decides, and
// the square may not be painted first.
TEST_F(SceneTest, ACornerOnTheOtherOutlineDoesNotEndTheContainmentWalk) {
  SceneObject* e = NewEntry();
  InitDepthList();
  ScenePolygon* square = MakePolygon(e, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  if (PolygonFacing(square) != 1) ReversePolygon(square);
  ComputePolygonPlane(square);
  // The corner behind comes second in the ring whichever way the triangle must run.
  ScenePolygon* t = MakePolygon(e, {{0, 5, 0}, {5, 5, -1}, {5, 6, 1}});
  if (PolygonFacing(t) != 1) t = MakePolygon(e, {{0, 5, 0}, {5, 6, -1}, {5, 5, 1}});
  ASSERT_EQ(PolygonFacing(t), 1);
  ComputePolygonPlane(t);
  ASSERT_FALSE(PointInsideCorners(square, 0, 5)) << "the corner lies on the outline, not inside";
  EXPECT_FALSE(PolygonMayPrecede(square, t));
}

// Esc while the sort is busy swapping and splitting stops it there, before the first
// polygon is placed: nothing is painted and the list stays whole.
TEST_F(SceneTest, EscDuringSwapsAndSplitsStopsTheSortBeforeAnythingIsPainted) {
  View(4);
  SceneObject* e = NewEntry();
  InitDepthList();
  ScenePolygon* a = MakePolygon(e, {{-2, 0.5, 0}, {2, 0.5, 0}, {2, -0.5, 0}, {-2, -0.5, 0}});
  ScenePolygon* b = MakePolygon(e, {{-0.5, 2, 2}, {0.5, 2, 2}, {0.5, -2, -2}, {-0.5, -2, -2}});
  for (ScenePolygon* p : {a, b}) {
    PlaceByDepth(p);
  }
  ASSERT_FALSE(PolygonMayPrecede(scene()->head->next, scene()->head->next->next)) << "the first front conflicts";
  EraseToWhite();
  SetDisplayListMapping(kSlot);
  scene()->sortState = 1;
  gAbortRequested = 1;
  EXPECT_EQ(PaintersSortAndDraw(kSlot, 1, 0, 0, 1), 1);
  gAbortRequested = 0;
  EXPECT_EQ(CountNonWhite(Pixels()), 0u);
  EXPECT_EQ(ListLength(), 2);
  EXPECT_EQ(ListLength(true), 2);
  // Run to its end, the sort paints both.
  ASSERT_EQ(PaintersSortAndDraw(kSlot, 1, 0, 0, 1), 0);
  EXPECT_GT(CountNonWhite(Pixels()), 0u);
  UndoAllPainterSplits();
}

TEST_F(SceneTest, AnEmptyListSortsToNothing) {
  NewEntry();
  InitDepthList();
  EXPECT_EQ(PaintersSortAndDraw(kSlot, 1, 0, 0, 1), 0);
  EXPECT_EQ(ListLength(), 0);
}

// --- Composed scenes --------------------------------------------------------------------------

std::int32_t CountFlagged(HiddenScene* s, std::int16_t flag) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i <= s->lastObject; ++i)
    for (std::int32_t j = 0; j <= s->object(i)->lastPolygon; ++j) {
      const ScenePolygon* p = s->object(i)->polygon(j);
      n += p->lastVertex >= 0 && (p->flags & flag) ? 1 : 0;
    }
  return n;
}

TEST_F(SceneTest, InterpenetratingCubesShowTheirIntersectionPreresolvedOrPerView) {
  Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({-5, -5, -5}, {30, 30, 30}, 3);
  View(45);
  window().surfaceRenderOptions |= kSurfacePreresolve;
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  ExpectGolden("hiddenline_cubes");
  EXPECT_GT(CountFlagged(scene(), kPolyIntersectionPiece), 0);
  // Switched to Resolve Per View: the world pieces go, the view's pieces come.
  window().surfaceRenderOptions &= static_cast<std::uint8_t>(~kSurfacePreresolve);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  EXPECT_EQ(CountFlagged(scene(), kPolyIntersectionPiece), 0);
  EXPECT_EQ(CountFlagged(scene(), kPolyHiddenByIntersection), 0);
  EXPECT_GT(CountFlagged(scene(), kPolyPainterPiece), 0);
  ExpectGolden("hiddenline_cubes_per_view");
  const std::vector<std::uint32_t> switched = Pixels();
  // A scene composed per view from the start draws the same.
  FreeHiddenScene(scene());
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  EXPECT_EQ(CountNonWhite(Pixels()), CountNonWhite(switched));
  EXPECT_TRUE(Pixels() == switched);
  // And back: every entry is resolved again in world coordinates.
  window().surfaceRenderOptions |= kSurfacePreresolve;
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  EXPECT_EQ(CountFlagged(scene(), kPolyPainterPiece), 0);
  ExpectGolden("hiddenline_cubes");
}

// A window whose scene cannot be had composes nothing and leaves the caller's port current.
TEST_F(SceneTest, AWindowWithoutASceneGivesThePortBack) {
  HiddenScene* kept = window().sceneState;
  const std::uint8_t mode = window().displayMode;
  window().sceneState = nullptr;
  window().displayMode = kDisplayHiddenLine;
  SetPort(gScreenPort);
  EXPECT_EQ(ComposeHiddenScene(kSlot), -1);
  EXPECT_EQ(CurrentPort(), gScreenPort);
  window().sceneState = kept;
  window().displayMode = mode;
  SetPort(window().window);
}

// Memory refused at each block allocation in turn while two boxes are composed: a compose
// that fails tells it once (the triangulation tells its own failure, the composer not
// again) and frees its half-made scene; the next compose builds the scene whole.
TEST_F(SceneTest, EveryRefusalWhileComposingIsToldOnce) {
  Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({-5, -5, -5}, {30, 30, 30}, 3);
  View(45);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  const std::vector<std::uint32_t> whole = Pixels();
  int failed = 0;
  for (int n = 1; n < 4000; ++n) {
    SCOPED_TRACE(n);
    FreeHiddenScene(scene());
    RecordedAlerts().clear();
    win32::FailGlobalAllocForTesting(n);
    const std::int16_t result = Draw(kDisplayHiddenLine);
    if (win32::FailGlobalAllocForTesting(0) != 0) break;  // the compose needed fewer
    EXPECT_LE(MemoryAlerts().size(), 1u);
    if (result == 0) continue;
    ++failed;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(MemoryAlerts().size(), 1u);
    EXPECT_EQ(scene()->lastObject, -1) << "the scene freed";
  }
  EXPECT_GT(failed, 0);
  RecordedAlerts().clear();
  FreeHiddenScene(scene());
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  EXPECT_TRUE(Pixels() == whole);
  EXPECT_TRUE(RecordedAlerts().empty());
}

// Per view the entries are projected from world coordinates at every compose: turning
// the view, zooming and editing draw what a fresh scene draws.
TEST_F(SceneTest, ResolvePerViewProjectsFromWorldCoordinatesEveryTime) {
  const std::int32_t box = Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({-5, -5, -5}, {30, 30, 30}, 3);
  window().surfaceRenderOptions &= static_cast<std::uint8_t>(~kSurfacePreresolve);
  View(45);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  auto fresh = [&] {
    const std::vector<std::uint32_t> kept = Pixels();
    FreeHiddenScene(scene());
    EXPECT_EQ(Draw(kDisplayHiddenLine), 0);
    return kept;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the view turned", [] { View(45, 1.2, 0.9); }},
      {"zoomed", [] {
         const double rect[4] = {-30, -30, 30, 30};
         std::memcpy(window().viewRect, rect, sizeof rect);
       }},
      {"points moved", [&] {
         for (std::int32_t k = 0; k <= object(box).lastPoint; ++k) object(box).points[k].z += 6;
         MarkObjectChanged(&object(box).changeWord, 3, 255);
       }},
      {"nothing changed", [] {}},
  };
  for (const Step& step : steps) {
    step.change();
    ASSERT_EQ(Draw(kDisplayHiddenLine), 0) << step.what;
    const std::vector<std::uint32_t> again = fresh();
    EXPECT_GT(CountNonWhite(again), 500u) << step.what;
    EXPECT_TRUE(Pixels() == again) << step.what;
  }
}

TEST_F(SceneTest, SurfaceRenderColouredPlainQuickAndAccurate) {
  Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({-5, -5, -5}, {30, 30, 30}, 3);
  View(45);
  window().surfaceRenderOptions = kSurfacePreresolve;
  struct Case {
    const char* golden;
    std::uint8_t surface;
    bool edges;
  };
  const Case cases[] = {{"surface_colour", kSurfacePreresolve, false},
                        {"surface_plain", kSurfacePreresolve | kSurfaceNoColor, true},
                        {"surface_quick_edges", kSurfacePreresolve, true},
                        {"surface_accurate_edges", kSurfacePreresolve | kSurfaceAccurate, true}};
  for (const Case& c : cases) {
    window().surfaceRenderOptions = c.surface;
    window().modeOptions[kDisplayFlagsByte] =
        static_cast<std::uint8_t>(c.edges ? (window().modeOptions[kDisplayFlagsByte] | kShowEdgesFlag)
                                          : (window().modeOptions[kDisplayFlagsByte] & ~kShowEdgesFlag));
    ASSERT_EQ(Draw(kDisplaySurfaceRender), 0) << c.golden;
    EXPECT_EQ(scene()->sortState, c.edges && (c.surface & kSurfaceAccurate) ? 2 : 0) << c.golden;
    ExpectGolden(c.golden);
  }
}

// The camera stands in the wall of a box that has a square hole through it: the fitted
// hither plane cuts the wall and the cut is closed by a grey cap, open where the hole is.
TEST_F(SceneTest, AHitherCutThroughABoxWithAHoleShowsAGreyCapWithTheHole) {
  fixturehelp::BoxWithHole(kSlot, {-60, -50, -60}, {60, 150, 60}, 15, 5);
  Camera({30, 0, 0}, {30, 100, 0}, true);
  window().modeOptions[kDisplayFlagsByte] &= static_cast<std::uint8_t>(~kShowEdgesFlag);
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  // The hither plane fitted to the model: 0.9 of the nearest point ahead of the eye.
  EXPECT_NEAR(window().hither, 135, 1e-6);
  EXPECT_NEAR(window().yon, 165, 1e-6);
  const std::int32_t cap = FindSceneObject(-2);
  ASSERT_GE(cap, 0) << "a cap entry";
  EXPECT_GT(CountObjectPolygons(scene()->object(cap)), 1) << "the cap in convex pieces";
  for (std::int32_t i = 0; i <= scene()->lastObject; ++i)
    if (scene()->object(i)->key >= 0) {
      EXPECT_EQ(scene()->object(i)->projection, 2) << "clipped before the division";
    }
  const std::vector<std::uint32_t> pixels = Pixels();
  const std::size_t grey = static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), 0x757575u));
  EXPECT_GT(grey, 20000u) << "the cap is grey 30000";
  // Through the middle of the hole the far wall's inside or the ground shows, not the cap.
  EXPECT_NE(PixelAt(PixelOf({0, 149, 0})), 0x757575u);
  EXPECT_EQ(PixelAt(PixelOf({55, 136, 55})), 0x757575u);
  ExpectGolden("perspective_cap");
  // Turning the clip off recomposes everything: no cap.
  window().clipHitherYon = 0;
  Draw(kDisplaySurfaceRender);
  EXPECT_LT(FindSceneObject(-2) >= 0 ? CountObjectPolygons(scene()->object(FindSceneObject(-2))) : 0, 1);
}

// The cap of a cut through a C-shaped prism with a hole in its lower arm next to the
// slot between the arms: convex pieces that cover the cut and neither the slot nor the
// hole (a bridge from the hole to the nearest corner would cross the slot).
TEST_F(SceneTest, AHitherCapIsMadeOfConvexPiecesCoveringOnlyTheCut) {
  const std::vector<std::pair<double, double>> outer = {{0, 0},   {50, 0},  {50, 10}, {10, 10},
                                                        {10, 13}, {36, 13}, {36, 23}, {0, 23}};
  const std::vector<std::pair<double, double>> hole = {{30, 6}, {34, 6}, {34, 9}, {30, 9}};
  std::vector<ModelPoint> points;
  for (double y : {-50.0, 150.0}) {
    for (const auto& [x, z] : outer) points.push_back({x, y, z});
    for (const auto& [x, z] : hole) points.push_back({x, y, z});
  }
  // Points 0-7 the outline and 8-11 the hole at y = -50, 12-23 the same at y = 150.
  std::vector<fixturehelp::SolidFace> faces = {{{0, -1, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {{8, 9, 10, 11}}},
                                               {{0, 1, 0}, {12, 13, 14, 15, 16, 17, 18, 19}, {{20, 21, 22, 23}}}};
  auto sides = [&](const std::vector<std::pair<double, double>>& loop, std::int32_t first, double sign) {
    const auto n = static_cast<std::int32_t>(loop.size());
    for (std::int32_t k = 0; k < n; ++k) {
      const auto [x0, z0] = loop[static_cast<std::size_t>(k)];
      const auto [x1, z1] = loop[static_cast<std::size_t>((k + 1) % n)];
      // The loops run anticlockwise in (x, z): outside of the outline is to the right.
      faces.push_back({{sign * (z1 - z0), 0, sign * -(x1 - x0)},
                       {first + k, first + (k + 1) % n, first + 12 + (k + 1) % n, first + 12 + k},
                       {}});
    }
  };
  sides(outer, 0, 1);
  sides(hole, 8, -1);
  fixturehelp::Solid(kSlot, points, faces, 5);
  Camera({5, 0, 5}, {5, 100, 5}, true);
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  ASSERT_NEAR(window().hither, 135, 1e-6);
  const std::int32_t index = FindSceneObject(-2);
  ASSERT_GE(index, 0);
  SceneObject* cap = scene()->object(index);
  auto at = [](double x, double z) {
    ModelPoint p{x, 135, z};
    ProjectToView(kSlot, &p);
    p.y = -p.y;
    return p;
  };
  std::int32_t pieces = 0, coveringArm = 0, coveringSlot = 0, coveringHole = 0;
  for (std::int32_t j = 0; j <= cap->lastPolygon; ++j) {
    const ScenePolygon* p = cap->polygon(j);
    if (p->lastVertex < 0 || !(p->flags & kPolyDrawable)) continue;
    ++pieces;
    for (std::int16_t k = 0; k <= p->lastVertex; ++k) {
      if (!p->ring[static_cast<std::size_t>(k)].corner) continue;
      const ModelPoint& q = VertexPoint(p, k);
      const ModelPoint& a = VertexPoint(p, PreviousCorner(p, k));
      const ModelPoint& b = VertexPoint(p, NextCorner(p, k));
      EXPECT_GE((a.y - q.y) * (b.x - q.x) - (b.y - q.y) * (a.x - q.x), -1e-9) << "a convex piece";
    }
    coveringArm += PointInPolygonOutline(p, at(40, 5)) == 1;
    coveringSlot += PointInPolygonOutline(p, at(30, 11.5)) != 0;
    coveringHole += PointInPolygonOutline(p, at(32, 7.5)) != 0;
  }
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(coveringArm, 1);
  EXPECT_EQ(coveringSlot, 0);
  EXPECT_EQ(coveringHole, 0);
}

// A floor under the camera reaches behind it: its faces are clipped at the eye plane
// and drawn, not dropped.
TEST_F(SceneTest, FacesReachingBehindTheEyeAreClippedAtTheEyePlane) {
  Box({-40, -60, -20}, {80, 200, 15}, 5);
  Camera({0, 0, 10}, {0, 100, 0}, false);
  window().modeOptions[kDisplayFlagsByte] &= static_cast<std::uint8_t>(~kShowEdgesFlag);
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_EQ(window().displayMode, kDisplaySurfaceRender);
  ASSERT_GE(FindSceneObject(0), 0);
  EXPECT_EQ(scene()->object(FindSceneObject(0))->projection, 2);
  const std::vector<std::uint32_t> pixels = Pixels();
  std::size_t below = 0, above = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      (y > kSize / 2 ? below : above) += pixels[static_cast<std::size_t>(y * kSize + x)] != 0xFFFFFF;
  EXPECT_GT(below, 20000u) << "the floor fills the lower half";
  EXPECT_EQ(above, 0u) << "nothing above the horizon";
  ExpectGolden("perspective_floor");
  // In Hidden Line its long edges run out of the window at both sides.
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  ExpectGolden("perspective_floor_lines");
  std::size_t left = 0, right = 0;
  for (int y = 0; y < kSize; ++y) {
    left += PixelAt(Point{0, static_cast<std::int16_t>(y)}) != 0xFFFFFF;
    right += PixelAt(Point{kSize - 1, static_cast<std::int16_t>(y)}) != 0xFFFFFF;
  }
  EXPECT_GE(left, 1u);
  EXPECT_GE(right, 1u);
}

// Faces are drawn as the triangulation's convex pieces: a hole shows, and a face whose
// outline starts at a reflex corner still faces the viewer.
TEST_F(SceneTest, AFaceWithAHoleShowsTheHole) {
  window().modeOptions[kDisplayFlagsByte] &= static_cast<std::uint8_t>(~kShowEdgesFlag);
  fixturehelp::BoxWithHole(kSlot, {-30, -30, -30}, {30, 30, 30}, 10, 5);
  View(45, M_PI / 2, 0);  // looking along +y, through the hole
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_EQ(PixelAt(PixelOf({0, -30, 0})), 0xFFFFFFu) << "the ground through the hole";
  EXPECT_NE(PixelAt(PixelOf({20, -30, 20})), 0xFFFFFFu) << "the end face around it";
}

TEST_F(SceneTest, AFaceWhoseOutlineStartsAtAReflexCornerFacesTheViewer) {
  window().modeOptions[kDisplayFlagsByte] &= static_cast<std::uint8_t>(~kShowEdgesFlag);
  // A U-shaped prism whose top outline starts at the inner corner of the notch (its
  // bottom's at an outer corner).
  const std::vector<std::pair<double, double>> u = {{20, 10}, {20, 30}, {30, 30}, {30, 0},
                                                    {0, 0},   {0, 30},  {10, 30}, {10, 10}};
  std::vector<ModelPoint> points;
  for (double z : {0.0, 10.0})
    for (const auto& [x, y] : u) points.push_back({x - 15, y - 15, z});
  std::vector<fixturehelp::SolidFace> faces = {{{0, 0, 1}, {8, 9, 10, 11, 12, 13, 14, 15}, {}},
                                               {{0, 0, -1}, {3, 4, 5, 6, 7, 0, 1, 2}, {}}};
  for (std::int32_t k = 0; k < 8; ++k) {
    const auto [x0, y0] = u[static_cast<std::size_t>(k)];
    const auto [x1, y1] = u[static_cast<std::size_t>((k + 1) % 8)];
    // Outward: the outline runs clockwise seen from above, so outside is to its left.
    faces.push_back({{-(y1 - y0), x1 - x0, 0}, {k, (k + 1) % 8, (k + 1) % 8 + 8, k + 8}, {}});
  }
  fixturehelp::Solid(kSlot, points, faces, 3);
  View(30, 0, 0);  // from above
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_NE(PixelAt(PixelOf({-10, 0, 10})), 0xFFFFFFu) << "the left arm's top";
  EXPECT_NE(PixelAt(PixelOf({0, -10, 10})), 0xFFFFFFu) << "the base's top";
  EXPECT_EQ(PixelAt(PixelOf({0, 5, 10})), 0xFFFFFFu) << "the notch stays open";
}

// An open polyline: one face whose outline is open.
std::int32_t OpenLine(std::initializer_list<ModelPoint> points) {
  const auto n = static_cast<std::int32_t>(points.size());
  const std::int32_t index = fixturehelp::NewObject(kSlot, 1, 1, n, n);
  ObjectRecord& o = gWindowRecords[kSlot].project.objects[index];
  std::int32_t k = 0;
  for (const ModelPoint& p : points) {
    o.points[k] = p;
    o.segments[k] = SegmentRecord{k, 0, -1, k - 1, k < n - 1 ? k + 1 : -1, 0};
    ++k;
  }
  o.lastPoint = o.lastSegment = n - 1;
  o.lastFace = o.lastOutline = 0;
  o.faces[0] = {0, 0, 0};
  o.outlines[0] = {0, 0, 0, 0, 0};
  fixturehelp::SetColor(o, 5);
  return index;
}

// Dark pixels in the drawing area's columns [from, to).
std::size_t DarkInColumns(const std::vector<std::uint32_t>& pixels, int from, int to) {
  std::size_t n = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = from; x < to; ++x) n += pixels[static_cast<std::size_t>(y * kSize + x)] != 0xFFFFFF;
  return n;
}

// An open shape reaching behind the eye is cut at the eye plane before the division:
// it runs from where it is seen out of the window's left side, not towards the side
// where its end behind the eye lies.
TEST_F(SceneTest, OpenShapesAreCutAtTheEyePlane) {
  OpenLine({{5, -100, 0}, {-20, 80, 0}});
  Camera({0, 0, 10}, {0, 100, 10}, false);
  window().modeOptions[kHiddenLineOptionsByte] |= kHiddenIncludeOpenShapes;
  window().displayMode = kDisplayHiddenLine;
  MakeSceneCurrent(kSlot);
  InitDepthList();
  scene()->composed = 1;
  EraseToWhite();
  EXPECT_EQ(RemoveHiddenLines(kSlot, 1, 0), 0);
  const std::vector<std::uint32_t> pixels = Pixels();
  EXPECT_GT(DarkInColumns(pixels, 0, kSize / 2), 40u) << "to the left edge";
  EXPECT_EQ(DarkInColumns(pixels, kSize / 2, kSize), 0u) << "nothing right of the middle";
}

// In a parallel view "Clip Hither/Yon" cuts open shapes at hither and yon too.
TEST_F(SceneTest, OpenShapesAreCutAtHitherAndYonWithTheClip) {
  OpenLine({{-20, 0, -100}, {20, 0, 100}});
  View(30, 0, 0);  // from above: depth is z
  WindowRecord& w = window();
  w.viewPoint = {0, 0, 100};
  w.hither = 50;  // near z 50
  w.yon = 150;    // far z -50
  w.modeOptions[kHiddenLineOptionsByte] |= kHiddenIncludeOpenShapes;
  w.displayMode = kDisplayHiddenLine;
  MakeSceneCurrent(kSlot);
  InitDepthList();
  scene()->composed = 1;
  SetPort(w.window);
  RGBColor white{65535, 65535, 65535};
  RGBBackColor(&white);
  for (std::uint8_t clip : {0, 1}) {
    window().clipHitherYon = clip;
    EraseRect(&window().drawingRect);
    EXPECT_EQ(RemoveHiddenLines(kSlot, 1, 0), 0);
    const std::vector<std::uint32_t> pixels = Pixels();
    const int left = PixelOf({-15, 0, 0}).h, right = PixelOf({15, 0, 0}).h;
    EXPECT_GT(DarkInColumns(pixels, left + 2, right - 2), 40u) << int(clip);
    EXPECT_EQ(DarkInColumns(pixels, 0, left) == 0, clip == 1) << int(clip);
    EXPECT_EQ(DarkInColumns(pixels, right, kSize) == 0, clip == 1) << int(clip);
  }
}

// A ring that clipping would take to 32768 vertices fails as memory (the internal
// limit) instead of wrapping its 16-bit links.
TEST_F(SceneTest, ARingThatWouldPassTheLimitFailsAsMemory) {
  SceneObject* e = NewEntry();
  const int n = kSceneListLimit - 1;
  std::vector<RingVertex> ring;
  for (int k = 0; k < n; ++k) {
    const double t = -2 * M_PI * k / n;  // clockwise
    e->points.push_back({10 * std::cos(t), 10 * std::sin(t), 0});
    ring.push_back(RingVertex{k, 0, 0, kFromPoints, 1, 1});
  }
  ScenePolygon* p = NewPolygonSlot(e);
  SetRingFromOrder(p, ring);
  p->flags = kPolyDrawable | kPolyFace;
  ComputePolygonBounds(p);
  gInternalLimitFlag = 0;
  // Only the vertex at x = 10 lies beyond the box: one vertex off, two cut points on.
  EXPECT_EQ(ClipPolygonToViewBox(p, ClipBox{-20, -20, 9.9999999, 20}, 0, 0, 2, 6), -1);
  EXPECT_EQ(gInternalLimitFlag, 1);
  EXPECT_EQ(p->flags, kPolyDrawable | kPolyFace) << "the polygon stays as it was";
  gInternalLimitFlag = 0;
}

// A failed resolution per view ends the compose as a memory failure: alert (90, 3),
// -1, the scene freed, the window back in wire frame.
TEST_F(SceneTest, AFailedResolutionPerViewEndsTheComposeAsAMemoryFailure) {
  // An object of 32767 faces, only the first of them facing the viewer, and a square
  // through that face: splitting it needs two polygons more than 16 bits number.
  const int faces = kSceneListLimit - 1, triangles = faces - 1;
  const std::int32_t many = NewObject(faces, faces, 4 + 3 * triangles, 4 + 3 * triangles);
  ObjectRecord& m = object(many);
  m.points[0] = {-40, -40, 0}, m.points[1] = {40, -40, 0}, m.points[2] = {40, 40, 0}, m.points[3] = {-40, 40, 0};
  for (int k = 0; k < triangles; ++k) {
    const double x = -40 + (k % 181) * 0.44, y = -40 + (k / 181) * 0.44;
    m.points[4 + 3 * k] = {x, y, -50}, m.points[5 + 3 * k] = {x + 0.2, y, -50}, m.points[6 + 3 * k] = {x, y + 0.2, -50};
  }
  m.lastPoint = 3 + 3 * triangles;
  AddFace(m, {0, 3, 2, 1});
  for (int k = 0; k < triangles; ++k) fixturehelp::AddFace(m, {4 + 3 * k, 5 + 3 * k, 6 + 3 * k});
  SetColor(m, 5);
  const std::int32_t square = NewObject(1, 1, 4, 4);
  ObjectRecord& q = object(square);
  q.points[0] = {0, -20, -20}, q.points[1] = {0, 20, -20}, q.points[2] = {0, 20, 20}, q.points[3] = {0, -20, 20};
  q.lastPoint = 3;
  AddFace(q, {0, 3, 2, 1});
  SetColor(q, 3);
  *window().project.projectFlags |= kNotDoubleSided;
  View(60);
  window().surfaceRenderOptions &= static_cast<std::uint8_t>(~kSurfacePreresolve);
  window().displayMode = kDisplayHiddenLine;
  RecordedAlerts().clear();
  EXPECT_EQ(ComposeHiddenScene(kSlot), -1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "ID = 90 : 3");
  EXPECT_EQ(scene()->lastObject, -1) << "the scene freed";
  EXPECT_EQ(scene()->composed, 0);
}

// Coordinates from a file may be huge or not numbers: the grids of the painter's sort,
// hidden-line removal and the intersections keep every cell index in range.
TEST_F(SceneTest, HugeOrNotANumberCoordinatesKeepTheGridsInRange) {
  View(45);
  SceneObject* e = NewEntry();
  InitDepthList();
  const double nan = std::nan("");
  ScenePolygon* polygons[] = {
      MakePolygon(e, {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}}),
      MakePolygon(e, {{-1e308, -10, 1}, {1e308, -10, 1}, {1e308, 1e308, 1}}),
      MakePolygon(e, {{nan, 0, 2}, {5, nan, 2}, {5, 5, nan}}),
  };
  for (ScenePolygon* p : polygons) InsertByDepth(p);
  window().displayMode = kDisplayHiddenLine;
  RemoveHiddenLines(kSlot, 1, 0);
  scene()->sortState = 1;
  PaintersSortAndDraw(kSlot, 1, 0, 0, 1);
  EXPECT_GE(ResolveBetween(e, e), 0);
}

TEST_F(SceneTest, ASurfaceSeenFromBehindShowsOnlyWhenDoubleSided) {
  Square(20, 5, true);
  View(30);
  window().modeOptions[kDisplayFlagsByte] &= static_cast<std::uint8_t>(~kShowEdgesFlag);
  window().surfaceRenderOptions = kSurfacePreresolve;
  *window().project.projectFlags &= ~kNotDoubleSided;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  ExpectGolden("surface_from_behind");
  EXPECT_GT(CountNonWhite(Pixels()), 1000u);
  *window().project.projectFlags |= kNotDoubleSided;
  Draw(kDisplaySurfaceRender);
  EXPECT_EQ(window().displayMode, kDisplayWireFrame) << "nothing faces the viewer: the window goes to wire frame";
}

// --- Probes -----------------------------------------------------------------------------------

TEST_F(SceneTest, AParallelZoomReclipsWithoutReprojecting) {
  Box({-20, -20, -20}, {40, 40, 40}, 5);
  View(45);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  const std::int32_t entry = FindSceneObject(0);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(scene()->object(entry)->projection, 1);
  // Zoom in on a corner: the faces are clipped now.
  const double rect[4] = {0, 0, 30, 30};
  std::memcpy(window().viewRect, rect, sizeof rect);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  SceneObject* e = scene()->object(entry);
  EXPECT_EQ(e->projection, 0) << "not projected again";
  std::int32_t copies = 0;
  for (std::int32_t j = 0; j <= e->lastPolygon; ++j) copies += (e->polygon(j)->flags & kPolyClippedCopy) ? 1 : 0;
  EXPECT_GT(copies, 0);
  // Back out: the polygons are whole again.
  const double wide[4] = {-45, -45, 45, 45};
  std::memcpy(window().viewRect, wide, sizeof wide);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  copies = 0;
  for (std::int32_t j = 0; j <= e->lastPolygon; ++j) copies += (e->polygon(j)->flags & kPolyClippedCopy) ? 1 : 0;
  EXPECT_EQ(copies, 0);
}

TEST_F(SceneTest, ASunMovedLessThanATenThousandthReshadesNothing) {
  Box({-20, -20, -20}, {40, 40, 40}, 5);
  View(45);
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  SceneObject* e = scene()->object(FindSceneObject(0));
  auto shades = [&] {
    std::vector<std::uint16_t> v;
    for (const FaceShade& f : e->faceShades) v.insert(v.end(), {f.red, f.green, f.blue});
    return v;
  };
  const auto before = shades();
  Sun()->location[0] += 0.00005;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_EQ(shades(), before);
  EXPECT_EQ(object(0).changeWord & 0xFF, 0);
  Sun()->location[0] = -600;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_NE(shades(), before);
}

TEST_F(SceneTest, ATransparentObjectShowsInSurfaceRenderOnlyWhenSolid) {
  const std::int32_t box = Box({-20, -20, 5}, {40, 40, 40}, 5);
  SetObjectFlags(&object(box), 1, 2);
  Square(40, 3);
  View(45);
  window().modeOptions[kDisplayFlagsByte] &= static_cast<std::uint8_t>(~kShowEdgesFlag);
  window().surfaceRenderOptions = kSurfacePreresolve;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  for (std::int32_t i = 0; i <= scene()->lastObject; ++i)
    if (scene()->object(i)->key == box) {
      EXPECT_EQ(scene()->object(i)->projection, 0) << "skipped";
    }
  std::int32_t listed = 0;
  for (ScenePolygon* p = scene()->head->next; p != scene()->tail; p = p->next) listed += p->owner->key == box;
  EXPECT_EQ(listed, 0);
  window().surfaceRenderOptions = kSurfacePreresolve | kSurfaceTransparentSolid;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  listed = 0;
  for (ScenePolygon* p = scene()->head->next; p != scene()->tail; p = p->next) listed += p->owner->key == box;
  EXPECT_EQ(listed, 3) << "the three faces towards the viewer";
}

TEST_F(SceneTest, HideEdgesWithAngleZeroKeepsTheOutlineAndPiKeepsEveryEdge) {
  Box({-20, -20, -20}, {40, 40, 40}, 5);
  View(45);
  WindowRecord& w = window();
  w.modeOptions[kHiddenLineOptionsByte] |= kHiddenEdgeAngle;
  HiddenLineEdgeAngle(w) = M_PI;
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  const std::size_t all = CountNonWhite(Pixels());
  HiddenLineEdgeAngle(window()) = 0;
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  const std::size_t outline = CountNonWhite(Pixels());
  window().modeOptions[kHiddenLineOptionsByte] &= static_cast<std::uint8_t>(~kHiddenEdgeAngle);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  EXPECT_EQ(CountNonWhite(Pixels()), all) << "pi hides nothing by angle";
  EXPECT_LT(outline, all * 3 / 4) << "0 hides the three inner edges";
  EXPECT_GT(outline, all / 3);
}

TEST_F(SceneTest, AnEmptySceneWritesAnEmptyImage) {
  MakeSceneCurrent(kSlot);
  window().displayMode = kDisplayHiddenLine;
  InitDepthList();
  EXPECT_EQ(RemoveHiddenLines(kSlot, 1, 1), 0);
  EXPECT_EQ(window().imageValid, 1);
  char name[32];
  DisplayBufferFileName(kSlot, 0, name);
  EXPECT_EQ(std::filesystem::file_size(scratch_ + "/" + name), 0u);
}

// The disk fills while the lines go to the image: the window shows them all, but the
// image is not valid, so that the next redraw computes the lines again rather than
// replaying a part of them.
TEST_F(SceneTest, AHiddenLineImageCutShortByAFullDiskIsNotValid) {
  View(30, 0, 0);
  SceneObject* e = NewEntry();
  InitDepthList();
  // 600 squares side by side, none hiding another: 48000 bytes of records.
  for (int k = 0; k < 600; ++k) {
    const double x = -24 + (k % 30) * 1.6, y = -24 + (k / 30) * 2.4;
    ScenePolygon* p = MakePolygon(e, {{x, y, 0}, {x, y + 1, 0}, {x + 1, y + 1, 0}, {x + 1, y, 0}});
    p->face = k;
    PlaceByDepth(p);
  }
  scene()->composed = 1;
  window().displayMode = kDisplayHiddenLine;
  EraseToWhite();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::int16_t result = RemoveHiddenLines(kSlot, 1, 1);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(window().imageValid, 0);
  EXPECT_GT(CountNonWhite(Pixels()), 600u * 10) << "every square drawn";
}

// Squares stacked in depth, each as wide as the view: the grid lists each once rather
// than in every cell it covers, and only the nearest one's outline shows.
TEST_F(SceneTest, HiddenLinesListLargePolygonsOnceAndHideWhatTheyCover) {
  View(30, 0, 0);
  SceneObject* e = NewEntry();
  InitDepthList();
  const int n = 300;
  for (int k = 0; k < n; ++k) {
    const double r = 25 - 0.01 * k, z = -k;  // farther and smaller
    ScenePolygon* p = MakePolygon(e, {{-r, -r, z}, {-r, r, z}, {r, r, z}, {r, -r, z}});
    p->face = k;
    PlaceByDepth(p);
  }
  scene()->composed = 1;
  window().displayMode = kDisplayHiddenLine;
  EraseToWhite();
  EXPECT_EQ(RemoveHiddenLines(kSlot, 1, 0), 0);
  EXPECT_LE(HiddenLineGridEntries(), static_cast<std::size_t>(n));
  // The nearest square's outline alone: four lines 25 units from the middle.
  const std::vector<std::uint32_t> pixels = Pixels();
  const std::size_t drawn = CountNonWhite(pixels);
  EXPECT_GT(drawn, 4u * 200);
  EXPECT_LT(drawn, 4u * 240);
  EXPECT_EQ(PixelAt(PixelOf({23, 0, 0})), 0xFFFFFFu) << "a farther square's edge, hidden";
}

// --- Clear Rendering Memory and aborts --------------------------------------------------------

TEST_F(SceneTest, ClearRenderingMemoryAsksClearsCancelsAndKeepsWhatItShould) {
  Box({-20, -20, -20}, {40, 40, 40}, 5);
  View(45);
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  // Cancel: nothing changes.
  ScriptedAlertItems().push_back(2);
  ClearRenderingMemory(kSlot, 1, 1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, kClearRenderingAlert);
  EXPECT_GE(scene()->lastObject, 0);
  EXPECT_EQ(window().displayMode, kDisplaySurfaceRender);
  // With the warning off it clears at once and Surface Render drops to wire frame.
  gWarningPreferences &= ~kWarnBeforeClearingRendering;
  ClearRenderingMemory(kSlot, 1, 1);
  EXPECT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(scene()->lastObject, -1);
  EXPECT_EQ(window().displayMode, kDisplayWireFrame);
  EXPECT_EQ(window().imageValid, 0);
}

TEST_F(SceneTest, ShowSurfacesAsDoubleSidedToggles) {
  const std::int32_t before = *window().project.projectFlags;
  ToggleDoubleSidedSurfaces(kSlot);
  EXPECT_EQ(*window().project.projectFlags, before ^ kNotDoubleSided);
  EXPECT_EQ(window().displayMode, kDisplayWireFrame) << "the mode stays";
  ToggleDoubleSidedSurfaces(kSlot);
  EXPECT_EQ(*window().project.projectFlags, before);
}

TEST_F(SceneTest, EscapeInThePaintersSortOrHiddenLinesLeavesAConsistentScene) {
  Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({-5, -5, -5}, {30, 30, 30}, 3);
  View(45);
  window().surfaceRenderOptions = kSurfacePreresolve;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  const std::int32_t length = ListLength();
  scene()->sortState = 1;
  gAbortRequested = 1;
  EXPECT_EQ(DrawSurfaceRenderScene(kSlot, 1, 0, 0, 1), 1);
  gAbortRequested = 0;
  EXPECT_EQ(scene()->sortState, 1);
  EXPECT_EQ(ListLength(), length) << "the list stays linked to its tail";
  EXPECT_EQ(ListLength(true), length);
  // The next compose finds nothing to redo and leaves the list unsorted; the draw sorts.
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_EQ(scene()->sortState, 0);
  // Hidden lines: the image of an aborted run is not valid.
  window().displayMode = kDisplayHiddenLine;
  gAbortRequested = 1;
  EXPECT_EQ(RemoveHiddenLines(kSlot, 0, 1), 1);
  gAbortRequested = 0;
  EXPECT_EQ(window().imageValid, 0);
  EXPECT_EQ(window().displayMode, kDisplayHiddenLine);
}

// Escape during hidden-line removal stops it after the segment being tested, and the
// lines found by then are drawn.
TEST_F(SceneTest, EscapeInHiddenLinesStopsAfterASegmentAndDrawsWhatWasFound) {
  Box({-20, -20, -20}, {40, 40, 40}, 5);
  View(45);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  const std::size_t whole = CountNonWhite(Pixels());
  EraseRect(&window().drawingRect);
  host::headless::PressKey(win32::VK_ESCAPE);
  EXPECT_EQ(RemoveHiddenLines(kSlot, 0, 1), 1);
  const std::size_t drawn = CountNonWhite(Pixels());
  EXPECT_GT(drawn, 10u) << "the first visible edge";
  EXPECT_LT(drawn, whole / 3);
  EXPECT_EQ(window().imageValid, 0);
}

}  // namespace
}  // namespace scenetest
