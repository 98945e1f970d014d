// Picking in the started program: Untitled-1 holds a unit cube, a box with a square
// opening through it, an open square surface and two grouped cubes, seen in the
// default axonometric view. Pick-tool clicks and drags are posted at the pixels the
// projection gives, and the pick list and the screen are read back.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/areapick.h"
#include "input/facepick.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/pickqueries.h"
#include "input/selectby.h"
#include "input/selectcriteria.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/displaygeom.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "platform/host/headless.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "tests/app/shell_fixture.h"
#include "tests/input/window_objects.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/palettes.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

class Picking : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    gCurrentPickLevel = 4;
    gPickFaceMethod = 0;
    gPickFallbackDepth = 0;
    gBeepWhenDeselecting = 1;
    gAreaPickLasso = 0;
    gActiveToolId = kPickToolId;
    BuildScene();
    RecordedErrors().clear();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gCurrentPickLevel = 4;
    gPickFaceMethod = 0;
    gAreaPickLasso = 0;
    gPickFallbackDepth = 0;
    ShellWindowTest::TearDown();
  }

  PickList* List() const { return W().pickList; }
  ObjectRecord& Obj(std::int32_t i) const { return W().project.objects[i]; }

  // A new object of the faces over the points, holes (face, points) in their faces'
  // rings, its mates paired, under the current group, drawn in the window.
  std::int32_t Build(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces,
                     const std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>& holes = {}) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = Obj(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, std::int32_t(f.size()), f.data()), 1);
    for (const auto& [face, pts] : holes) {
      EXPECT_EQ(AddOutline(&o, std::int32_t(pts.size()), pts.data(), face), 1);
      const std::int32_t outer = o.faces[face].firstOutline, hole = o.lastOutline;
      o.outlines[hole].previous = o.outlines[hole].next = outer;
      o.outlines[outer].previous = o.outlines[outer].next = hole;
    }
    LinkMateSegments(&o);
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    return index;
  }
  std::int32_t Box(double x0, double y0, double z0, double sx, double sy, double sz) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({x0 + sx * (i & 1), y0 + sy * ((i >> 1) & 1), z0 + sz * ((i >> 2) & 1)});
    return Build(p, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
  }

  void BuildScene() {
    cube_ = Box(0, 0, 0, 1, 1, 1);
    // 3 x 3 x 1 with a 1 x 1 opening: outer points 0-3 below, 4-7 above, the opening's
    // 8-11 below and 12-15 above; faces 0 (top) and 1 (bottom) hold the holes.
    std::vector<ModelPoint> p;
    for (double z : {0.0, 1.0})
      for (const auto& xy : {std::pair{3.0, 0.0}, {6.0, 0.0}, {6.0, 3.0}, {3.0, 3.0}}) p.push_back({xy.first, xy.second, z});
    for (double z : {0.0, 1.0})
      for (const auto& xy : {std::pair{4.0, 1.0}, {5.0, 1.0}, {5.0, 2.0}, {4.0, 2.0}}) p.push_back({xy.first, xy.second, z});
    opening_ = Build(p,
                     {{4, 7, 6, 5}, {0, 1, 2, 3}, {0, 4, 5, 1}, {1, 5, 6, 2}, {3, 2, 6, 7}, {0, 3, 7, 4},
                      {8, 9, 13, 12}, {11, 15, 14, 10}, {8, 12, 15, 11}, {9, 10, 14, 13}},
                     {{0, {12, 13, 14, 15}}, {1, {8, 11, 10, 9}}});
    // Turned away from a viewer above.
    surface_ = Build({{0, 3, 0}, {1, 3, 0}, {1, 4, 0}, {0, 4, 0}}, {{0, 1, 2, 3}});
    ProjectModel& pm = W().project;
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    group_ = ++*pm.lastGroupNode;
    InsertGroupNode(slot_, pm.groupNodes, group_, kNodeGroup2, *pm.currentGroup, -1, -1, 0);
    const std::int32_t current = *pm.currentGroup;
    *pm.currentGroup = group_;
    grouped_[0] = Box(8, 0, 0, 1, 1, 1);
    grouped_[1] = Box(10, 0, 0, 1, 1, 1);
    *W().project.currentGroup = current;
    // Two squares one above the other.
    lower_ = Build({{13, 0, 0}, {14, 0, 0}, {14, 1, 0}, {13, 1, 0}}, {{0, 3, 2, 1}});
    upper_ = Build({{13, 0, 0.5}, {14, 0, 0.5}, {14, 1, 0.5}, {13, 1, 0.5}}, {{0, 3, 2, 1}});
    Frame();
  }

  // The view rectangle around the scene's projection, which fills two thirds of the
  // drawing area.
  void Frame() {
    WindowRecord& w = W();
    ModelPoint lo{1e9, 1e9, 0}, hi{-1e9, -1e9, 0};
    w.viewRect[0] = w.viewRect[1] = -1;
    w.viewRect[2] = w.viewRect[3] = 1;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    for (std::int32_t o = 0; o <= *w.project.lastObject; ++o)
      for (std::int32_t k = 0; k <= Obj(o).lastPoint; ++k) {
        ModelPoint v = Obj(o).points[k];
        ProjectToView(slot_, &v);
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), 0};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), 0};
      }
    const double width = w.drawingRect.right - w.drawingRect.left, height = w.drawingRect.bottom - w.drawingRect.top;
    const double scale = std::max((hi.x - lo.x) / width, (hi.y - lo.y) / height) * 1.5;
    const double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
    w.viewRect[0] = cx - scale * width / 2;
    w.viewRect[2] = cx + scale * width / 2;
    w.viewRect[1] = cy - scale * height / 2;
    w.viewRect[3] = cy + scale * height / 2;
    Redraw();
  }

  // The view changed: every object projected again and the window drawn anew.
  void Redraw() {
    WindowRecord& w = W();
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    for (std::int32_t o = 0; o <= *w.project.lastObject; ++o) ReprojectAndDrawObject(slot_, o, 0);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }

  Point PointOf(std::int32_t o, std::int32_t k) const { return Local(Obj(o).points[k]); }
  // A third of the way along a segment, clear of the corners and the edge's middle.
  Point SegmentOf(std::int32_t o, std::int32_t s, double t = 1.0 / 3) const {
    const ObjectRecord& r = Obj(o);
    const ModelPoint& a = r.points[r.segments[s].startPoint];
    const ModelPoint& b = r.points[r.segments[r.segments[s].next].startPoint];
    return Local({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
  }
  Point Global(Point local) const {
    SetPort(W().window);
    LocalToGlobal(&local);
    return local;
  }
  static win32::POINT Screen(Point global) { return {global.h + gGlobalOrigin.x, global.v + gGlobalOrigin.y}; }

  // A pick-tool click at the window point.
  void ClickAt(Point local, bool shift = false) {
    const win32::POINT s = Screen(Global(local));
    host::headless::AdvanceClock(2000);
    if (shift) host::headless::KeyDown(win32::VK_SHIFT);
    host::headless::Click(s.x, s.y);
    Pump();
    if (shift) host::headless::KeyUp(win32::VK_SHIFT);
  }
  // The pixel box of the objects' points.
  void PixelBounds(std::initializer_list<std::int32_t> objects, Point* lo, Point* hi) const {
    *lo = {100000, 100000};
    *hi = {-100000, -100000};
    for (std::int32_t o : objects)
      for (std::int32_t k = 0; k <= Obj(o).lastPoint; ++k) {
        const Point p = PointOf(o, k);
        *lo = {std::min(lo->h, p.h), std::min(lo->v, p.v)};
        *hi = {std::max(hi->h, p.h), std::max(hi->v, p.v)};
      }
  }
  // A click at the first point, and at the second when the pick waits for a second click;
  // false when it did not wait.
  bool ClickTwice(Point first, Point second) {
    bool posted = false;
    host::headless::SetIdleHandler([&] {
      if (posted || gToolInputKind != 13) return false;
      posted = true;
      const win32::POINT s = Screen(Global(second));
      host::headless::AdvanceClock(2000);
      host::headless::Click(s.x, s.y);
      return true;
    });
    ClickAt(first);
    host::headless::SetIdleHandler(nullptr);
    return posted;
  }
  // Presses at the first point, moves through the others and releases at the last.
  void DragThrough(const std::vector<Point>& locals) {
    std::vector<win32::POINT> path;
    for (Point p : locals) path.push_back(Screen(Global(p)));
    PostedDrag(path, [] { Pump(); });
  }

  struct Row {
    std::int16_t kind;
    std::int32_t object;
    std::int32_t sub;
    std::int16_t link;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (std::int16_t i = 0; i <= List()->last; ++i) {
      const PickEntry& e = List()->entries[i];
      rows.push_back({e.kind, e.object, e.subEntity, e.link});
    }
    return rows;
  }
  std::uint32_t ScreenPixel(Point local) const {
    const win32::POINT s = Screen(Global(local));
    return host::headless::Pixel(s.x, s.y);
  }
  std::uint32_t SlotColor(std::int16_t slotIndex) const {
    const RGBColor c = GetEntryColor(W().colorTable->palette, slotIndex);
    return (std::uint32_t(c.red >> 8) << 16) | (std::uint32_t(c.green >> 8) << 8) | (c.blue >> 8);
  }
  void ClearList() {
    ClearPickList(slot_, List(), 1);
    Pump();
  }

  std::int32_t cube_ = -1, opening_ = -1, surface_ = -1, group_ = -1, lower_ = -1, upper_ = -1;
  std::int32_t grouped_[2] = {-1, -1};
};

TEST_F(Picking, AClickPicksAndAgainUnpicksAtEachLevel) {
  // A vertex at level 0: (0, object, point); the second click takes it away.
  gCurrentPickLevel = 0;
  ClickAt(PointOf(cube_, 6));
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickPoint, cube_, 6, -1}}));
  ClickAt(PointOf(cube_, 6));
  EXPECT_EQ(List()->last, -1);

  // An edge at level 1.
  gCurrentPickLevel = 1;
  const std::int32_t segment = 4;  // the top face's first edge, 4 -> 6
  ClickAt(SegmentOf(cube_, segment));
  ASSERT_EQ(List()->last, 0);
  EXPECT_EQ(List()->entries[0].kind, kPickSegment);
  const std::int32_t hit = List()->entries[0].subEntity;
  EXPECT_TRUE(hit == segment || hit == Obj(cube_).segments[segment].mate);
  ClearList();

  // The object at level 4, shown in the selection colour, then in its own again.
  gCurrentPickLevel = 4;
  const Point corner = PointOf(surface_, 1);
  const std::uint32_t own = ScreenPixel(corner);
  ClickAt(SegmentOf(surface_, 0));
  ASSERT_EQ(List()->last, 0);
  EXPECT_EQ(List()->entries[0].kind, kPickObject);
  EXPECT_EQ(List()->entries[0].object, surface_);
  EXPECT_EQ(ScreenPixel(corner), SlotColor(kHighlightColor));
  ClickAt(SegmentOf(surface_, 0));
  EXPECT_EQ(List()->last, -1);
  EXPECT_EQ(ScreenPixel(corner), own);
}

TEST_F(Picking, GroupsComeWithTheirMembersUnlessOneIsLocked) {
  gCurrentPickLevel = 5;
  ClickAt(SegmentOf(grouped_[1], 4));
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickGroup, -1, group_, -1},
                                       {kPickObject, grouped_[0], -1, 0},
                                       {kPickObject, grouped_[1], -1, 0}}));
  ClearList();
  SetObjectFlags(&Obj(grouped_[0]), 1, 8);
  ClickAt(SegmentOf(grouped_[1], 4));
  EXPECT_EQ(List()->last, -1);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list, 133);
  EXPECT_EQ(RecordedErrors()[0].index, 43);
}

TEST_F(Picking, AnOpeningEdgePicksTheHoleWithItsSixOutlines) {
  gCurrentPickLevel = 6;
  // An edge of the opening's rim in the top face (the hole outline 10).
  const std::int32_t rim = Obj(opening_).outlines[10].firstSegment;
  ClickAt(SegmentOf(opening_, rim, 0.5));
  ASSERT_EQ(List()->last, 6) << "the hole and its six outlines";
  std::vector<std::int32_t> outlines;
  for (std::int16_t i = 0; i <= List()->last; ++i) {
    const PickEntry& e = List()->entries[i];
    if (e.kind == kPickHole) {
      EXPECT_EQ(e.subEntity, 6) << "keyed by the smallest outline of the group";
    } else {
      EXPECT_EQ(e.kind, kPickOutline);
      EXPECT_EQ(e.link, 6);
      outlines.push_back(e.subEntity);
    }
  }
  std::sort(outlines.begin(), outlines.end());
  EXPECT_EQ(outlines, (std::vector<std::int32_t>{6, 7, 8, 9, 10, 11}));
  // An outer edge lies on no hole: nothing, and the list is emptied.
  ClickAt(SegmentOf(opening_, Obj(opening_).outlines[2].firstSegment));
  EXPECT_EQ(List()->last, -1);
}

TEST_F(Picking, APointPickFallsBackToTheEdgeWhenAToolAsks) {
  gCurrentPickLevel = 0;
  const Point nearEdge = SegmentOf(cube_, 4, 0.5);
  ClickAt(nearEdge);
  EXPECT_EQ(List()->last, -1) << "no vertex near the middle of an edge";
  gPickFallbackDepth = 1;
  ClickAt(nearEdge);
  ASSERT_EQ(List()->last, 0);
  EXPECT_EQ(List()->entries[0].kind, kPickSegment);
  EXPECT_GE(gLastPickDistance, 0);
  EXPECT_LE(gLastPickDistance, 2);
}

TEST_F(Picking, FacesByTwoEdges) {
  gCurrentPickLevel = 3;
  gPickFaceMethod = 0;
  const ObjectRecord& o = Obj(cube_);
  // The top face (face 1, outline 1): two of its edges.
  const std::int32_t top = o.outlines[1].firstSegment;
  struct Case {
    std::int32_t first, second;  // segments clicked
    std::int32_t face;           // -1 nothing
  } cases[] = {
      {top, o.segments[top].next, 1},                    // two edges of one face
      {top, o.segments[o.segments[top].mate].next, -1},  // placeholder, set below
      {top, top, -1},                                    // one edge twice
  };
  // The shared edge and another edge of the neighbour: the neighbour.
  const std::int32_t neighbour = o.outlines[o.segments[o.segments[top].mate].outline].face;
  cases[1].face = neighbour;
  for (const Case& c : cases) {
    ClearList();
    EXPECT_TRUE(ClickTwice(SegmentOf(cube_, c.first), SegmentOf(cube_, c.second)));
    if (c.face < 0) {
      EXPECT_EQ(List()->last, -1) << c.first << " " << c.second;
    } else {
      EXPECT_EQ(Rows(), (std::vector<Row>{{kPickFace, cube_, c.face, -1}})) << c.first << " " << c.second;
    }
  }
  // Edges of two objects: nothing.
  ClearList();
  EXPECT_TRUE(ClickTwice(SegmentOf(cube_, top), SegmentOf(surface_, 0)));
  EXPECT_EQ(List()->last, -1);
}

TEST_F(Picking, InsideBoundariesTheNearerFaceWinsAndShiftCycles) {
  gCurrentPickLevel = 3;
  gPickFaceMethod = 1;
  // Over the middle of the squares, the upper one is nearer the viewer.
  const Point middle = Local({13.5, 0.5, 0.25});
  ClickAt(middle);
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickFace, upper_, 0, -1}}));
  ClearList();

  // With Shift: the nearer is shown first (its object in the contrast colour, the
  // candidate face over it in the highlight colour), each Shift-click shows the next
  // farther one, round again; a plain click takes it.
  const std::uint32_t contrast = SlotColor(PickByBackgroundLightness(slot_, 0));
  const std::uint32_t candidate = SlotColor(kHighlightColor);
  const Point upperCorner = PointOf(upper_, 0), lowerCorner = PointOf(lower_, 0);
  std::vector<std::int32_t> shown;
  host::headless::SetIdleHandler([&] {
    if (shown.size() >= 3) return false;
    shown.push_back(ScreenPixel(upperCorner) == candidate ? upper_ : ScreenPixel(lowerCorner) == candidate ? lower_ : -1);
    const win32::POINT s = Screen(Global(middle));
    host::headless::AdvanceClock(2000);
    if (shown.size() == 3) host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::Click(s.x, s.y);
    return true;
  });
  ClickAt(middle, true);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(shown, (std::vector<std::int32_t>{upper_, lower_, upper_}));
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickFace, upper_, 0, -1}}));
  EXPECT_NE(ScreenPixel(upperCorner), contrast) << "back in its own colour";
}

// "Clicking Inside Boundaries" chosen in Options > Pick Options... reaches the Pick tool:
// a click inside a face picks the nearer face, Shift-clicks walk the faces under the
// cursor, and at the hole level a click inside the opening picks the hole.
TEST_F(Picking, PickOptionsInsideBoundariesReachThePickTool) {
  dialogtest::Script script;
  script.Add(5052, [](win32::HWND d) { dialogtest::ClickItem(d, 6); });
  script.Add(5052, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  ASSERT_TRUE(RunMenuScript(&script, "Options", {7}));
  ASSERT_EQ(gPickFaceMethod, 1);

  SelectTool(kPickToolId);
  SelectTool(263);  // the face level
  ASSERT_EQ(gCurrentPickLevel, 3);
  const Point middle = Local({13.5, 0.5, 0.25});
  ClickAt(middle);
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickFace, upper_, 0, -1}}));
  ClearList();
  // Shift held: the upper square is shown, a Shift-click shows the lower one, a plain
  // click takes it.
  int shown = 0;
  host::headless::SetIdleHandler([&] {
    if (shown >= 2) return false;
    ++shown;
    const win32::POINT at = Screen(Global(middle));
    host::headless::AdvanceClock(2000);
    if (shown == 2) host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::Click(at.x, at.y);
    return true;
  });
  ClickAt(middle, true);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickFace, lower_, 0, -1}}));
  ClearList();

  // The hole level, seen from above: one click inside the opening.
  WindowRecord& w = W();
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  Frame();
  SelectTool(266);
  ASSERT_EQ(gCurrentPickLevel, 6);
  ClickAt(Local({4.5, 1.5, 1}));
  ASSERT_EQ(List()->last, 6) << "the hole and its six outlines";
  EXPECT_TRUE(PickListHasKind(List(), kPickHole));
}

TEST_F(Picking, InsideTheOpeningFromAboveIsNoFaceButItsOutline) {
  WindowRecord& w = W();
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  Frame();
  gPickFaceMethod = 1;
  const Point hole = Local({4.5, 1.5, 1});
  gCurrentPickLevel = 3;
  ClickAt(hole);
  EXPECT_EQ(List()->last, -1);
  gCurrentPickLevel = 2;
  ClickAt(hole);
  ASSERT_EQ(List()->last, 0);
  EXPECT_EQ(List()->entries[0].kind, kPickOutline);
  EXPECT_EQ(List()->entries[0].subEntity, 10) << "the top face's hole, nearer than the bottom's";
}

TEST_F(Picking, AClickOnNothing) {
  // Above the box with the opening, in the empty band over the scene.
  const Point nowhere = Local({4.5, 1.5, 4});
  const std::int32_t beeps = gBeepCount;
  ClickAt(nowhere);
  EXPECT_EQ(gBeepCount, beeps) << "an empty list: no beep";
  ClickAt(SegmentOf(cube_, 4));
  ASSERT_EQ(List()->last, 0);
  ClickAt(nowhere);
  EXPECT_EQ(gBeepCount, beeps + 1);
  EXPECT_EQ(List()->last, -1);
  // Shift with the button down: an area pick that adds to the list.
  ClickAt(SegmentOf(cube_, 4));
  Point lo{}, hi{};
  PixelBounds({cube_, surface_}, &lo, &hi);
  host::headless::KeyDown(win32::VK_SHIFT);
  DragThrough({Point{lo.h - 10, lo.v - 10}, Point{lo.h + 5, lo.v + 5}, Point{hi.h + 10, hi.v + 10}});
  host::headless::KeyUp(win32::VK_SHIFT);
  EXPECT_EQ(gBeepCount, beeps + 1);
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickObject, cube_, 4, -1}, {kPickObject, surface_, -1, -1}}));
}

TEST_F(Picking, BackFacesHideTheCubesBackVertexNotTheOpenSurfaces) {
  W().modeOptions[2] |= 1;
  Redraw();
  gCurrentPickLevel = 0;
  // The cube's corner (0, 1, 0) lies only on faces turned away in this view.
  const Point back = PointOf(cube_, 2);
  ClickAt(back);
  EXPECT_EQ(List()->last, -1);
  // The open surface, turned away too, keeps its corners while surfaces show double
  // sided, and loses them single sided.
  ASSERT_TRUE(TestFaceBit(0, &W().projections[surface_]));
  ClickAt(PointOf(surface_, 2));
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickPoint, surface_, 2, -1}}));
  ClearList();
  *W().project.projectFlags |= 0x10;
  ClickAt(PointOf(surface_, 2));
  EXPECT_EQ(List()->last, -1);
  *W().project.projectFlags &= ~0x10;
  W().modeOptions[2] &= ~1;
}


TEST_F(Picking, AFrameFromRightToLeftKeepsItsStartColumn) {
  gCurrentPickLevel = 4;
  Point lo{}, hi{};
  PixelBounds({cube_}, &lo, &hi);
  // From above the cube at its rightmost column (or one left of it) to below-left of it.
  struct Case {
    std::int32_t startColumn;
    bool picked;
  } cases[] = {{hi.h, true}, {hi.h - 1, false}};
  for (const Case& c : cases) {
    ClearList();
    DragThrough({Point{c.startColumn, lo.v - 12}, Point{c.startColumn - 5, lo.v}, Point{lo.h - 8, hi.v + 8}});
    EXPECT_EQ(ObjectInPickList(List(), cube_) != 0, c.picked) << "start column " << c.startColumn;
  }
  // A press and release without moving makes an empty frame: nothing.
  ClearList();
  DragThrough({Point{hi.h + 8, lo.v - 12}});
  EXPECT_EQ(List()->last, -1);
}

TEST_F(Picking, AnObjectPartlyOutsideTheWindowIsNotAreaPicked) {
  gCurrentPickLevel = 4;
  // The view moved so that the window's left edge cuts the cube.
  WindowRecord& w = W();
  const Point corner = PointOf(cube_, 0), far = PointOf(cube_, 3);
  const double perPixel = (w.viewRect[2] - w.viewRect[0]) / (w.drawingRect.right - w.drawingRect.left);
  const double shift = ((corner.h + far.h) / 2 - w.drawingRect.left) * perPixel;
  w.viewRect[0] += shift;
  w.viewRect[2] += shift;
  Redraw();
  ASSERT_LT(W().projections[cube_].bounds.left, w.drawingRect.left);
  // From right of the cube and the surface to beyond the window's left edge.
  Point lo{}, hi{};
  PixelBounds({cube_, surface_}, &lo, &hi);
  DragThrough({Point{hi.h + 10, lo.v - 10}, Point{hi.h, lo.v}, Point{w.drawingRect.left - 40, hi.v + 10}});
  EXPECT_FALSE(ObjectInPickList(List(), cube_));
}

TEST_F(Picking, ALassoCrossingAnObjectLeavesItOut) {
  gCurrentPickLevel = 4;
  gAreaPickLasso = 1;
  Point lo{}, hi{};
  PixelBounds({cube_, surface_}, &lo, &hi);
  lo = {lo.h - 12, lo.v - 12};
  hi = {hi.h + 12, hi.v + 12};
  // Round both, then with the corner nearest the cube pushed into the cube's middle.
  const Point middle = Local({0.5, 0.5, 0.5});
  std::vector<Point> corners = {lo, Point{hi.h, lo.v}, hi, Point{lo.h, hi.v}};
  auto distance = [&](Point p) { return std::hypot(p.h - middle.h, p.v - middle.v); };
  const std::size_t nearest = std::min_element(corners.begin(), corners.end(), [&](Point a, Point b) {
                                return distance(a) < distance(b);
                              }) - corners.begin();
  struct Case {
    bool notched;
    bool cube;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    ClearList();
    std::vector<Point> path = corners;
    if (c.notched) path[nearest] = middle;
    std::rotate(path.begin(), path.begin() + static_cast<std::ptrdiff_t>((nearest + 1) % 4), path.end());
    path.push_back(path[0]);
    DragThrough(path);
    EXPECT_EQ(ObjectInPickList(List(), cube_) != 0, c.cube) << (c.notched ? "notched" : "round");
    EXPECT_TRUE(ObjectInPickList(List(), surface_)) << (c.notched ? "notched" : "round");
  }
}

TEST_F(Picking, ASegmentLeavingAConcaveLassoIsNotPicked) {
  gCurrentPickLevel = 1;
  gAreaPickLasso = 1;
  // The box's front bottom edge (3, 0, 0) - (6, 0, 0), segment 3 (1 -> 0) of face 1.
  const Point a = PointOf(opening_, 0), b = PointOf(opening_, 1);
  const Point mid{(a.h + b.h) / 2, (a.v + b.v) / 2};
  auto edgePicked = [&] {
    for (std::int16_t i = 0; i <= List()->last; ++i) {
      const PickEntry& e = List()->entries[i];
      if (e.kind != kPickSegment || e.object != opening_) continue;
      const ObjectRecord& o = Obj(opening_);
      const std::int32_t p = o.segments[e.subEntity].startPoint, q = o.segments[o.segments[e.subEntity].next].startPoint;
      if ((p == 0 && q == 1) || (p == 1 && q == 0)) return true;
    }
    return false;
  };
  // A band around the edge; the concave one has a notch cut through the edge's middle.
  const std::int32_t left = std::min(a.h, b.h) - 12, right = std::max(a.h, b.h) + 12;
  const std::int32_t top = std::min(a.v, b.v) - 12, bottom = std::max(a.v, b.v) + 12;
  const std::vector<Point> band = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  const std::vector<Point> notched = {{left, top},        {mid.h - 5, top}, {mid.h - 5, bottom - 2}, {mid.h + 5, bottom - 2},
                                      {mid.h + 5, top},   {right, top},     {right, bottom},         {left, bottom},
                                      {left, top}};
  ASSERT_GT(bottom - 2, std::max(a.v, b.v) + 4) << "the notch reaches past the edge";
  DragThrough(band);
  EXPECT_TRUE(edgePicked());
  ClearList();
  DragThrough(notched);
  EXPECT_FALSE(edgePicked());
}

// ---- Select By -------------------------------------------------------------------------

class SelectBy : public Picking {
 protected:
  void SetUp() override {
    Picking::SetUp();
    // An eight-sided prism's sides: eight faces.
    std::vector<ModelPoint> p;
    for (double z : {0.0, 1.0})
      for (int k = 0; k < 8; ++k) p.push_back({16 + std::cos(k * 0.7853981633974483), std::sin(k * 0.7853981633974483), z});
    std::vector<std::vector<std::int32_t>> sides;
    for (std::int32_t k = 0; k < 8; ++k) sides.push_back({k, (k + 1) % 8, 8 + (k + 1) % 8, 8 + k});
    prism_ = Build(p, sides);
    criteria_ = W().selectionCriteria;
    ResetSelectionCriteria(criteria_);
  }
  // Select By... answered with OK as the dialog opened.
  std::int16_t Apply() {
    host::headless::SetIdleHandler([] {
      if (gDialogDepth != 0) return false;
      win32::PostMessageA(gDialogWindows[0], win32::WM_COMMAND, 1, 0);
      return true;
    });
    const std::int16_t result = SelectByCriteria(slot_);
    host::headless::SetIdleHandler(nullptr);
    return result;
  }
  std::vector<std::int32_t> Objects() const {
    std::vector<std::int32_t> out;
    for (std::int16_t i = 0; i <= List()->last; ++i)
      if (List()->entries[i].kind == kPickObject) out.push_back(List()->entries[i].object);
    std::sort(out.begin(), out.end());
    return out;
  }
  void Name(std::int32_t o, const char* name) {
    ObjectRecord& r = Obj(o);
    SetObjectName(&r, &r.ring, kTagName, name);
  }

  std::int32_t prism_ = -1;
  SelectionCriteria* criteria_ = nullptr;
};

TEST_F(SelectBy, FacesNamesGroupsAndLayers) {
  // Six faces exactly: the cubes, not the prism's eight nor the box with its ten.
  criteria_->criteriaOn = kCriterionFaces;
  criteria_->minimumFaces = criteria_->maximumFaces = 6;
  ASSERT_EQ(Apply(), 1);
  EXPECT_EQ(Objects(), (std::vector<std::int32_t>{cube_, grouped_[0], grouped_[1]}));
  ClearList();

  // "Is" door, ignoring case: Door and DOOR, and every object without a name.
  for (std::int32_t o = 0; o <= *W().project.lastObject; ++o) Name(o, nullptr);
  Name(cube_, "Door");
  Name(opening_, "DOOR");
  Name(surface_, "door frame");
  Name(prism_, "Window");
  ResetSelectionCriteria(criteria_);
  criteria_->criteriaOn = kCriterionName;
  criteria_->matchMode = 3;
  criteria_->nameOptions = kIgnoreCase | kNamesOfObjects;
  std::strcpy(criteria_->name, "door");
  ASSERT_EQ(Apply(), 1);
  EXPECT_EQ(Objects(), (std::vector<std::int32_t>{cube_, opening_, grouped_[0], grouped_[1], lower_, upper_}));
  ClearList();

  // "Starts With" Wall over group names: the group with its members, no object by name.
  Name(cube_, "Wall by name");
  ASSERT_EQ(SetGroupName(slot_, group_, kTagName, "Wall A"), 0);
  criteria_->matchMode = 1;
  criteria_->nameOptions = kNamesOfGroups;
  std::strcpy(criteria_->name, "Wall");
  ASSERT_EQ(Apply(), 1);
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickGroup, -1, group_, -1},
                                       {kPickObject, grouped_[0], -1, 0},
                                       {kPickObject, grouped_[1], -1, 0}}));
  // The same with "Remove From Pick" takes them out again.
  criteria_->add = 0;
  ASSERT_EQ(Apply(), 1);
  EXPECT_EQ(List()->last, -1);
  criteria_->add = 1;

  // Every style wanted: only objects with a colour of the table; none beyond 240.
  ResetSelectionCriteria(criteria_);
  criteria_->criteriaOn = kCriterionStyle;
  std::memset(criteria_->styleFlags, 1, sizeof criteria_->styleFlags);
  SetObjectAttributeShort(&Obj(cube_), 3, kTagColor);
  SetObjectAttributeShort(&Obj(prism_), 241, kTagColor);
  ASSERT_EQ(Apply(), 1);
  EXPECT_EQ(Objects(), (std::vector<std::int32_t>{cube_}));
  ClearList();

  // Layer on with no layer chosen: nothing.
  ResetSelectionCriteria(criteria_);
  criteria_->criteriaOn = kCriterionLayer;
  ASSERT_EQ(Apply(), 1);
  EXPECT_EQ(List()->last, -1);
}

TEST_F(SelectBy, TheCriteriaDialogChecksTheFaceLimitsAndCancelRestores) {
  criteria_->criteriaOn = kCriterionName;
  std::strcpy(criteria_->name, "Wall");
  const std::int32_t on = criteria_->criteriaOn;
  int step = 0;
  bool radiosOff = false, stayedOpen = false;
  RecordedAlerts().clear();
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth != 0) return false;
    win32::HWND d = gDialogWindows[0];
    switch (step++) {
      case 0:
        radiosOff = !IsDialogButtonEnabled(d, 40) && !IsDialogButtonEnabled(d, 41);
        win32::PostMessageA(d, win32::WM_COMMAND, 23, 0);  // # Of Faces on
        break;
      case 1:
        win32::SetDlgItemTextA(d, 25, "10");
        win32::SetDlgItemTextA(d, 27, "5");
        win32::PostMessageA(d, win32::WM_COMMAND, 1, 0);  // OK
        break;
      case 2:
        stayedOpen = true;
        win32::PostMessageA(d, win32::WM_COMMAND, 2, 0);  // Cancel
        break;
      default:
        return false;
    }
    return true;
  });
  EXPECT_EQ(SelectByCriteria(slot_), 0);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(radiosOff) << "an empty selection: Add To Pick, both radios disabled";
  EXPECT_TRUE(stayedOpen);
  ASSERT_FALSE(RecordedAlerts().empty());
  EXPECT_EQ(RecordedAlerts()[0].id, 172);
  EXPECT_EQ(criteria_->criteriaOn, on) << "Cancel put the record back";
  EXPECT_EQ(criteria_->minimumFaces, 4);
  EXPECT_EQ(criteria_->maximumFaces, 50);
  EXPECT_STREQ(criteria_->name, "Wall");
}

// The face-count fields lie inside the frame drawn round their group: once "# Of Faces"
// enables them they show the sunken edge of every text field, as the name field does.
TEST_F(SelectBy, TheFaceCountFieldsShowTheirEdgeWhenEnabled) {
  // The outer and inner ring of a field's edge, at the middle of its top and left sides.
  struct Edge {
    std::uint32_t top[2], left[2];
  };
  const auto edgeOf = [](win32::HWND d, int item) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    Edge e{};
    for (int k = 0; k < 2; ++k) {
      e.top[k] = host::headless::Pixel(midX, r.top + k) & 0xFFFFFF;
      e.left[k] = host::headless::Pixel(r.left + k, midY) & 0xFFFFFF;
    }
    return e;
  };
  const auto packed = [](int index) {
    const win32::COLORREF c = win32::GetSysColor(index);
    return static_cast<std::uint32_t>(win32::GetRValue(c)) << 16 | static_cast<std::uint32_t>(win32::GetGValue(c)) << 8 |
           win32::GetBValue(c);
  };
  const std::uint32_t shadow = packed(win32::COLOR_3DSHADOW), dark = packed(win32::COLOR_3DDKSHADOW);
  std::vector<Edge> edges;
  dialogtest::Script script;
  script.Add(kSelectionCriteriaDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 23); });  // # Of Faces
  script.Add(kSelectionCriteriaDialog, [&](win32::HWND d) {
    for (const int item : {25, 27, 53}) edges.push_back(edgeOf(d, item));
    dialogtest::ClickItem(d, 2);
  });
  script.Install();
  EXPECT_EQ(SelectByCriteria(slot_), 0);
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(script.Done());
  ASSERT_EQ(edges.size(), 3u);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const char* field = i == 0 ? "Min" : i == 1 ? "Max" : "name";
    EXPECT_EQ(edges[i].top[0], shadow) << field;
    EXPECT_EQ(edges[i].left[0], shadow) << field;
    EXPECT_EQ(edges[i].top[1], dark) << field;
    EXPECT_EQ(edges[i].left[1], dark) << field;
  }
}

// "None" clears the criteria but keeps what the objects are applied to and the symbol
// criteria's layer choice.
TEST_F(SelectBy, NoneKeepsTheApplyToChoiceAndTheSymbolLayerChoice) {
  criteria_->applyTo = 2;
  criteria_->criteriaOn = kCriterionName | kCriterionFaces;
  criteria_->symbol.wanted = 1 | kWantedDefinitionLayers;
  dialogtest::Script script;
  script.Add(kSelectionCriteriaDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 29); });
  script.Add(kSelectionCriteriaDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Install();
  EXPECT_EQ(SelectByCriteria(slot_), 1);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(criteria_->criteriaOn, 0);
  EXPECT_EQ(criteria_->applyTo, 2);
  EXPECT_EQ(criteria_->symbol.wanted & kWantedDefinitionLayers, kWantedDefinitionLayers);
}

}  // namespace
}  // namespace apptest
