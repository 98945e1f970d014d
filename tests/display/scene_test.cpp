#include "tests/display/scene_fixture.h"

#include <cstdio>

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
    if (PolygonFacing(p) != 1) ReversePolygon(p);
    ComputePolygonPlane(p);
    InsertByDepth(p);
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
    if (PolygonFacing(p) != 1) ReversePolygon(p);
    ComputePolygonPlane(p);
    InsertByDepth(p);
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

// Esc while the sort is busy swapping and splitting stops it there, before the first
// polygon is placed: nothing is painted and the list stays whole.
TEST_F(SceneTest, EscDuringSwapsAndSplitsStopsTheSortBeforeAnythingIsPainted) {
  View(4);
  SceneObject* e = NewEntry();
  InitDepthList();
  ScenePolygon* a = MakePolygon(e, {{-2, 0.5, 0}, {2, 0.5, 0}, {2, -0.5, 0}, {-2, -0.5, 0}});
  ScenePolygon* b = MakePolygon(e, {{-0.5, 2, 2}, {0.5, 2, 2}, {0.5, -2, -2}, {-0.5, -2, -2}});
  for (ScenePolygon* p : {a, b}) {
    if (PolygonFacing(p) != 1) ReversePolygon(p);
    ComputePolygonPlane(p);
    InsertByDepth(p);
  }
  ASSERT_FALSE(PolygonMayPrecede(scene()->head->next, scene()->head->next->next)) << "the first front conflicts";
  SetPort(window().window);
  RGBColor white{65535, 65535, 65535};
  RGBBackColor(&white);
  EraseRect(&window().drawingRect);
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

TEST_F(SceneTest, InterpenetratingCubesShowTheirIntersectionInHiddenLine) {
  Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({-5, -5, -5}, {30, 30, 30}, 3);
  View(45);
  window().surfaceRenderOptions |= kSurfacePreresolve;
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  const std::vector<std::uint32_t> preresolve = Pixels();
  ExpectGolden("hiddenline_cubes");
  std::int32_t pieces = 0;
  for (std::int32_t i = 0; i <= scene()->lastObject; ++i)
    for (std::int32_t j = 0; j <= scene()->object(i)->lastPolygon; ++j)
      pieces += (scene()->object(i)->polygon(j)->flags & kPolyIntersectionPiece) ? 1 : 0;
  EXPECT_GT(pieces, 0);
  window().surfaceRenderOptions &= static_cast<std::uint8_t>(~kSurfacePreresolve);
  ASSERT_EQ(Draw(kDisplayHiddenLine), 0);
  const std::vector<std::uint32_t> perView = Pixels();
  std::size_t differ = 0;
  for (std::size_t i = 0; i < perView.size(); ++i) differ += perView[i] != preresolve[i];
  EXPECT_LE(differ, 40u) << "Resolve Per View draws what Preresolve draws";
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

TEST_F(SceneTest, PerspectiveClipHitherShowsAGreyCap) {
  Box({-20, -20, -20}, {40, 40, 40}, 5);
  WindowRecord& w = window();
  w.projectionKind = kPerspective;
  w.viewPoint = {60, -80, 50};
  w.centreOfInterest = {0, 0, 0};
  w.viewAngle = 0.5;
  const double rect[4] = {-128, -128, 128, 128};
  std::memcpy(w.viewRect, rect, sizeof rect);
  w.hither = 100;
  w.yon = 400;
  BuildViewMatrices(&w);
  w.clipHitherYon = 1;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  ASSERT_GE(FindSceneObject(-2), 0) << "a cap entry";
  const std::vector<std::uint32_t> pixels = Pixels();
  const std::size_t grey = static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), 0x757575u));
  EXPECT_GT(grey, 100u) << "the cap is grey 30000";
  ExpectGolden("perspective_cap");
  // Turning the clip off recomposes everything: no cap.
  w.clipHitherYon = 0;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_LT(FindSceneObject(-2) >= 0 ? CountObjectPolygons(scene()->object(FindSceneObject(-2))) : 0, 1);
  for (std::int32_t i = 0; i <= scene()->lastObject; ++i)
    if (scene()->object(i)->key >= 0) {
      EXPECT_EQ(scene()->object(i)->projection, 1);
    }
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
  // Clearing only the shadows keeps the scene and the mode.
  ScriptedAlertItems().push_back(3);
  ClearRenderingMemory(kSlot, 1, 1);
  EXPECT_GE(scene()->lastObject, 0);
  EXPECT_EQ(window().displayMode, kDisplaySurfaceRender);
  // With the warning off it clears at once and Surface Render drops to wire frame.
  gWarningPreferences &= ~kWarnBeforeClearingRendering;
  ClearRenderingMemory(kSlot, 1, 1);
  EXPECT_EQ(RecordedAlerts().size(), 2u);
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

}  // namespace
}  // namespace scenetest
