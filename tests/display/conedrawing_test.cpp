// The cone of vision's cheap drawings: boxes per layer, the wire preview cut at hither
// and yon, and the order of the points where a depth plane cuts a face.
#include <vector>

#include "display/conedrawing.h"
#include "display/conepreview.h"
#include "views/camera.h"
#include "views/redraw.h"
#include "model/optblocks.h"
#include "toolbox/memory.h"
#include "views/cone.h"
#include "tests/display/scene_fixture.h"

namespace {

using scenetest::SceneTest;

std::uint32_t ConeSlotRgb(std::int16_t slot) {
  const RGBColor c = GetEntryColor(gWindowRecords[scenetest::kSlot].colorTable->palette, slot);
  return (static_cast<std::uint32_t>(c.red >> 8) << 16) | (static_cast<std::uint32_t>(c.green >> 8) << 8) |
         static_cast<std::uint32_t>(c.blue >> 8);
}

class ConeDrawingTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    View(100, 0, 0);
    saved_ = gConeDetail;
  }
  void TearDown() override {
    gConeDetail = saved_;
    FreeConeDrawingBuffers();
    SceneTest::TearDown();
  }
  static void White() {
    SetPort(window().window);
    RGBColor white{65535, 65535, 65535};
    RGBBackColor(&white);
    EraseRect(&window().drawingRect);
  }
  static std::uint32_t At(ModelPoint p) {
    Point px{};
    WorldToWindowPoint(scenetest::kSlot, &p, &px);
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window().window, &origin);
    return host::headless::Pixel(origin.x + px.h, origin.y + px.v) & 0xFFFFFF;
  }
  std::uint8_t saved_ = 0;
};

TEST_F(ConeDrawingTest, LayerBoxTakesTheMostFrequentColourLowestOnATie) {
  struct Case {
    std::vector<std::int16_t> colours;
    std::int16_t expected;
  } cases[] = {{{3, 2, 3, 3}, 3}, {{5, 2, 5, 2}, 2}};
  std::vector<std::int32_t> boxes;
  for (int k = 0; k < 4; ++k) boxes.push_back(Box({-60.0 + 25 * k, -20, 0}, {20, 20, 20}, 1));
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) SetColor(object(boxes[k]), c.colours[k]);
    gConeDetail = 0x02;  // projection panes: a box per layer
    White();
    EXPECT_EQ(DrawConeBoundingBoxes(scenetest::kSlot, 0, 0, 0, 0), 0);
    const std::uint32_t want = ConeSlotRgb(ColorSlotOfColor(window().colorTable, c.expected));
    EXPECT_EQ(At({-60, -20, 0}), want);
    EXPECT_GT(CountNonWhite(Pixels()), 0u);
  }
}

TEST_F(ConeDrawingTest, SectionPointsRunAlongTheCutLargestFirst) {
  // Points of one line out of order; the order is by the projection on the first step.
  std::vector<ModelPoint> points = {{0, 0, 0}, {1, 1, 0}, {-3, -3, 0}, {5, 5, 0}, {2, 2, 0}};
  EXPECT_EQ(SortSectionPoints(points.data(), static_cast<std::int32_t>(points.size()) - 1), 1);
  const double want[] = {5, 2, 1, 0, -3};
  for (std::size_t k = 0; k < points.size(); ++k) EXPECT_DOUBLE_EQ(points[k].x, want[k]) << k;
  // Far from the origin the order still follows the line, not a point placed from the origin.
  std::vector<ModelPoint> far = {{1e6, 0, 0}, {1e6 + 1, 0, 0}, {1e6 - 2, 0, 0}};
  SortSectionPoints(far.data(), 2);
  EXPECT_DOUBLE_EQ(far[0].x, 1e6 + 1);
  EXPECT_DOUBLE_EQ(far[2].x, 1e6 - 2);
}

TEST_F(ConeDrawingTest, WirePreviewDrawsShownObjectsAndSkipsGhostedOnes) {
  const std::int32_t shown = Box({-50, -50, 0}, {30, 30, 30}, 3);
  const std::int32_t ghosted = Box({20, 20, 0}, {30, 30, 30}, 4);
  const std::int16_t flags = 1;
  ASSERT_EQ(SetAttribute(&object(ghosted).ring, kTagObjectFlags, &object(ghosted).attributes, nullptr, &flags), 0);
  (void)shown;
  gConeDetail = 0;
  White();
  EXPECT_EQ(DrawConeWireframe(scenetest::kSlot, 0, 0, 0, 0), 0);
  EXPECT_EQ(At({-50, -50, 0}), ConeSlotRgb(ColorSlotOfColor(window().colorTable, 3)));
  EXPECT_EQ(At({50, 50, 0}), 0xFFFFFFu);
  // With the detail byte's preview nibble set, the preview draws boxes instead.
  gConeDetail = 0x10;
  White();
  EXPECT_EQ(DrawConeWireframe(scenetest::kSlot, 0, 0, 0, 0), 0);
  EXPECT_EQ(At({-20, -20, 0}), ConeSlotRgb(ColorSlotOfColor(window().colorTable, 3)));
}

TEST_F(ConeDrawingTest, AnInstanceShowsAsItsBoxAndKeepsItsRecordThroughAnAbort) {
  // An instance of no loaded definition: the unit box scaled to 30 and moved to (-40, -40, 0).
  const std::int32_t i = NewObject(0, 0, 0, 0);
  ObjectRecord& o = object(i);
  o.symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
  InitSymbolInstanceRecord(o.symbol);
  o.symbol->offset = {-40, -40, 0};
  o.symbol->scale = {30, 30, 30};
  o.symbol->boxMinimum = {0, 0, 0};
  o.symbol->boxMaximum = {1, 1, 1};
  SetColor(o, 5);
  const ObjectRecord before = o;
  // The instance's own record, field by field (the box object shares none of these).
  const auto intact = [&] {
    const ObjectRecord& now = object(i);
    return now.symbol == before.symbol && now.lastFace == before.lastFace && now.lastOutline == before.lastOutline &&
           now.lastSegment == before.lastSegment && now.lastPoint == before.lastPoint &&
           now.faceCapacity == before.faceCapacity && now.pointCapacity == before.pointCapacity &&
           now.faces == before.faces && now.outlines == before.outlines && now.segments == before.segments &&
           now.points == before.points;
  };
  const std::uint32_t colour = ConeSlotRgb(ColorSlotOfColor(window().colorTable, 5));
  for (std::uint8_t detail : {0x01, 0x00}) {  // a box per object, the wire preview
    gConeDetail = detail;
    White();
    const std::int16_t stopped = detail ? DrawConeBoundingBoxes(scenetest::kSlot, 0, 0, 0, 0)
                                        : DrawConeWireframe(scenetest::kSlot, 0, 0, 0, 0);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(At({-40, -40, 0}), colour) << int(detail);
    EXPECT_EQ(At({-10, -10, 0}), colour) << int(detail);
    EXPECT_TRUE(intact()) << int(detail);
  }
  // A mouse already away from where the drag began stops the preview within the instance.
  gConeDetail = 0;
  EXPECT_EQ(DrawConeWireframe(scenetest::kSlot, 0, 1, -30000, -30000), 1);
  EXPECT_TRUE(intact());
  EXPECT_EQ(AllocConeDrawingBuffers(scenetest::kSlot), 1);
}

// A perspective preview with "Eliminate Backfaces": a box well off the sight line has
// view-plane corners far from the origin, where a face's area is small beside each
// corner's cross term. Every edge of a face turned to the eye is drawn, the three edges
// between faces turned away are not.
TEST_F(ConeDrawingTest, PerspectiveBackFacesOffTheSightLineAreLeftOut) {
  WindowRecord& w = window();
  w.projectionKind = kPerspective;
  w.viewPoint = {0, -400, 0};
  w.centreOfInterest = {0, 0, 0};
  w.viewAngle = 0.6;
  const double rect[4] = {-128, -128, 128, 128};
  std::memcpy(w.viewRect, rect, sizeof rect);
  w.hither = 1, w.yon = 1000;
  BuildViewMatrices(&w);
  w.modeOptions[kDisplayFlagsByte] |= 1;
  const ModelPoint at{60, -20, 40}, size{30, 30, 30};
  const std::int32_t box = Box(at, size, 3);
  gConeDetail = 0;
  White();
  ASSERT_EQ(DrawConeWireframe(scenetest::kSlot, 0, 0, 0, 0), 0);
  const ObjectRecord& o = object(box);
  // Each face's outward normal (its outlines run clockwise seen from outside) against the eye.
  const auto facesEye = [&](std::int32_t f) {
    const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
    double n[3] = {0, 0, 0};
    std::int32_t s = first;
    do {
      const ModelPoint& p = o.points[o.segments[s].startPoint];
      const ModelPoint& q = o.points[o.segments[o.segments[s].next].startPoint];
      n[0] += (p.y - q.y) * (p.z + q.z), n[1] += (p.z - q.z) * (p.x + q.x), n[2] += (p.x - q.x) * (p.y + q.y);
      s = o.segments[s].next;
    } while (s != first);
    const ModelPoint& p = o.points[o.segments[first].startPoint];
    return n[0] * (w.viewPoint.x - p.x) + n[1] * (w.viewPoint.y - p.y) + n[2] * (w.viewPoint.z - p.z) < 0;
  };
  std::int32_t hidden = 0;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const std::int32_t mate = o.segments[s].mate;
    if (mate < s) continue;
    const bool shown = facesEye(o.outlines[o.segments[s].outline].face) || facesEye(o.outlines[o.segments[mate].outline].face);
    const ModelPoint& p = o.points[o.segments[s].startPoint];
    const ModelPoint& q = o.points[o.segments[o.segments[s].next].startPoint];
    const std::uint32_t pixel = At({(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2});
    EXPECT_EQ(pixel != 0xFFFFFFu, shown) << "edge " << s;
    hidden += shown ? 0 : 1;
  }
  EXPECT_EQ(hidden, 3);
}

// A preview pane with an open redraw buffer draws into the buffer and copies it to the
// window when done; without an underlay the frame is erased with palette entry 4 first.
TEST_F(ConeDrawingTest, PreviewDrawsThroughTheRedrawBufferOnPaletteEntryFour) {
  WindowRecord& w = window();
  w.redrawSettings->flags |= kRedrawBuffersActive;
  SetPort(w.window);
  OpenRedrawBuffer(&w, w.redrawBuffer);
  ASSERT_NE(w.redrawBuffer->flags & kBufferOpen, 0);
  Box({-50, -50, 0}, {30, 30, 30}, 3);
  SetEyeAndTargetFromView(scenetest::kSlot);
  CameraBlock camera{};
  GetCameraBlock(&w, &camera);
  const Rect frame = w.drawingRect;
  // Something on the screen that the erase must take away.
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  PaintRect(&frame);
  gConeDetail = 0;
  ASSERT_EQ(DrawConePreview(scenetest::kSlot, &camera, &frame, 0, 0, 0, 0), 0);
  const std::uint32_t wire = ConeSlotRgb(ColorSlotOfColor(w.colorTable, 3));
  const std::uint32_t ground = ConeSlotRgb(4);
  EXPECT_EQ(At({-50, -50, 0}), wire);
  EXPECT_EQ(At({50, 50, 0}), ground);
  // The screen wiped, the buffer alone brings the drawing back.
  White();
  ASSERT_EQ(At({-50, -50, 0}), 0xFFFFFFu);
  FlushRedrawBuffer(w.window, w.redrawBuffer, 2);
  EXPECT_EQ(At({-50, -50, 0}), wire);
  CloseRedrawBuffer(w.redrawBuffer);
}

}  // namespace
