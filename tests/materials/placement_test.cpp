// Placing a mapping in the preview pane: origin and axis hits, where a dragged origin goes,
// the turn of an axis drag, face picking (two edges, stacked faces, toggling), laying the
// mapping on a face and the centre of a texture group. The pane is 200 pixels seen from
// the top, 4 pixels a unit: x -> 4 (x + 5), y -> 200 - 4 (y + 5).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "input/facepick.h"
#include "materials/mapping.h"
#include "tools/materials/mappingplacement.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "materials_fixture.h"
#include "model/matrix.h"
#include "model/snapsettings.h"
#include "toolbox/events.h"
#include "views/previewpanes.h"

namespace {

std::int16_t gPlacementHeld = 0;
std::vector<std::int16_t> gPlacementClicks;  // modifiers of the clicks still to come
std::size_t gPlacementClicksUsed = 0;

std::int16_t PlacementHeldKeys() { return gPlacementHeld; }

bool PlacementScriptedClick(EventRecord* event) {
  if (gPlacementClicksUsed >= gPlacementClicks.size()) return false;
  *event = EventRecord{};
  event->what = mouseDown;
  event->modifiers = gPlacementClicks[gPlacementClicksUsed++];
  return true;
}

// Square faces given by their corner ranges and height, each clockwise seen from the top
// (facing the pane), none sharing points; mates paired as asked.
struct PlacementSquares {
  std::vector<FaceRecord> faces;
  std::vector<OutlineRecord> outlines;
  std::vector<SegmentRecord> segments;
  std::vector<ModelPoint> points;
  ObjectRecord object{};

  struct Square {
    double x0, y0, x1, y1, z;
  };
  PlacementSquares(const std::vector<Square>& squares, const std::vector<std::pair<int, int>>& mates = {}) {
    for (const Square& q : squares) {
      const std::int32_t f = std::int32_t(faces.size()), first = std::int32_t(segments.size());
      const ModelPoint corners[4] = {{q.x0, q.y0, q.z}, {q.x0, q.y1, q.z}, {q.x1, q.y1, q.z}, {q.x1, q.y0, q.z}};
      for (int k = 0; k < 4; ++k) {
        points.push_back(corners[k]);
        segments.push_back({first + k, 0, -1, first + (k + 3) % 4, first + (k + 1) % 4, f});
      }
      faces.push_back({f, 0, 0});
      outlines.push_back({first, 0, f, f, f});
    }
    for (const auto& [a, b] : mates) segments[std::size_t(a)].mate = b, segments[std::size_t(b)].mate = a;
    object.faces = faces.data();
    object.outlines = outlines.data();
    object.segments = segments.data();
    object.points = points.data();
    object.lastFace = std::int32_t(faces.size()) - 1;
    object.lastOutline = std::int32_t(outlines.size()) - 1;
    object.lastSegment = std::int32_t(segments.size()) - 1;
    object.lastPoint = std::int32_t(points.size()) - 1;
    object.controlCapacity = 0;
    object.lastControl = -1;
  }
};

class MapPlacement : public MaterialsTest {
 protected:
  TextureMapping mapping_{};
  // The test's held keys and scripted clicks, for the test.
  std::optional<ScopedMapPreviewInput> scripted_;

  void SetUp() override {
    MaterialsTest::SetUp();
    UseTopPreviewPane();
    InitTextureMapping(&mapping_);
    mapping_.kind = kMappingFlat;
    mapping_.origin[0] = mapping_.origin[1] = 10, mapping_.origin[2] = 0;
    mapping_.rotation[0] = mapping_.rotation[1] = mapping_.rotation[2] = 0;
    gCurrentMapping = &mapping_;
    const double box[6] = {-10, -10, 0, 10, 10, 0};
    std::copy(box, box + 6, gMappingFrameBox);
    gPreviewAxis = 2;
    gTextureDialogOptions = kTextureShowObject | kTextureShowMappingType;
    gPreviewType = kPreviewWireframe;
    gPlacementHeld = 0;
    gPlacementClicks.clear();
    gPlacementClicksUsed = 0;
    scripted_.emplace(PlacementHeldKeys, PlacementScriptedClick);
    ResetPreviewPlacement();
    gFaceGroupTable.clear();
    gCurrentGroup = 0;
  }
  void TearDown() override {
    // The next tests read the keys and clicks of the program, not these scripts.
    scripted_.reset();
    gCurrentMapping = nullptr;
    gFaceGroupTable.clear();
    gCurrentGroup = -1;
    gTextureMapObject = -1;
    gPreviewTool = 9;
    MaterialsTest::TearDown();
  }

  static ModelPoint FrameOf(const TextureMapping& m, ModelPoint local) {
    Matrix4 frame;
    BuildMappingFrame(&m, &frame, nullptr, false);
    TransformPoint(&frame, &local);
    return local;
  }
  static void ExpectNear(const ModelPoint& a, const ModelPoint& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
  }
};

TEST_F(MapPlacement, OriginHitsReachExactlyTheAperture) {
  // The origin (10, 10, 0) stands at pixel (60, 140).
  struct Case {
    Point click;
    bool hit;
  };
  for (const Case& c : {Case{{64, 140}, true}, Case{{60, 136}, true}, Case{{65, 140}, false},
                        Case{{63, 143}, false}, Case{{60, 140}, true}})
    EXPECT_EQ(MappingOriginHit(kSlot, c.click), c.hit) << c.click.h << "," << c.click.v;
  EXPECT_EQ(DragMappingOrigin(&W(), nullptr, Point{65, 140}, kSlot), 0);
}

TEST_F(MapPlacement, ShiftInvertsSnapWhichNeedsShowObject) {
  struct Case {
    std::int32_t options;
    std::int16_t held;
    bool snapping;
  };
  const std::int32_t both = kTextureSnap | kTextureShowObject;
  for (const Case& c : {Case{both, 0, true}, Case{both, kMapShift, false}, Case{kTextureShowObject, kMapShift, true},
                        Case{kTextureShowObject, 0, false}, Case{kTextureSnap, 0, false},
                        Case{kTextureSnap, kMapShift, true}}) {
    gTextureDialogOptions = c.options;
    EXPECT_EQ(PlacementSnapping(c.held), c.snapping) << c.options << " " << c.held;
  }
  // Shift alone snaps the origin onto the preview object's corner near the mouse.
  gTextureDialogOptions = kTextureShowObject;
  gTextureMapObject = NewObject(1);  // the unit square at z 0
  Point pixel{};
  ModelPoint found{};
  const ModelPoint start{10, 10, 3}, normal{0, 0, 1};
  ASSERT_TRUE(FindPlacementOrigin(kSlot, Point{26, 175}, start, normal, kMapShift, &pixel, &found));
  ExpectNear(found, {1, 1, 0}, "snapped");
  EXPECT_EQ(pixel.h, 24);
  EXPECT_EQ(pixel.v, 176);
  ASSERT_TRUE(FindPlacementOrigin(kSlot, Point{26, 175}, start, normal, 0, &pixel, &found));
  EXPECT_EQ(found.z, 3);
}

TEST_F(MapPlacement, DraggedOriginStaysAtItsDepthInStandardViewsAndOnThePlaneOtherwise) {
  Point pixel{};
  ModelPoint found{};
  gPreviewAxis = 0;  // whatever the Axis / Plane choice
  ASSERT_TRUE(FindPlacementOrigin(kSlot, Point{100, 100}, {10, 10, 3}, {1, 0, 0}, 0, &pixel, &found));
  ExpectNear(found, {20, 20, 3}, "top view");
  gPreviewViewType = 0;
  SetPreviewAngles(0.5, 0.8);
  SelectPreviewPane(1);
  const ModelPoint start{10, 10, 3}, normal{0, 0, 1};
  ASSERT_TRUE(FindPlacementOrigin(kSlot, Point{90, 70}, start, normal, 0, &pixel, &found));
  EXPECT_NEAR(found.z, 3, 1e-9);
  std::int32_t h = 0, v = 0;
  ModelPoint back = found;
  PreviewPointToPane(&back, &h, &v, 1);
  EXPECT_NEAR(h, 90, 1);
  EXPECT_NEAR(v, 70, 1);
}

TEST_F(MapPlacement, AxisOfThePlaneCannotBeGrabbedAndTheNegativeHalfFollows) {
  // x runs from pixel (20, 140) to (100, 140), y from (60, 180) to (60, 100).
  struct Case {
    std::int16_t axis;
    Point click;
    std::int16_t end;
  };
  for (const Case& c : {Case{2, {30, 141}, 0}, Case{2, {95, 139}, 1}, Case{2, {60, 170}, 2}, Case{2, {61, 110}, 3},
                        Case{0, {30, 141}, -1}, Case{1, {60, 170}, -1}, Case{1, {30, 141}, 0}, Case{2, {150, 20}, -1}}) {
    gPreviewAxis = c.axis;
    EXPECT_EQ(GrabbedMappingAxisEnd(kSlot, c.click), c.end) << c.axis << " " << c.click.h << "," << c.click.v;
    EXPECT_EQ(MappingAxisHit(kSlot, c.click), c.end >= 0 ? 1 : 0) << c.axis << " " << c.click.h;
  }
  // Grabbing -x and pulling it toward -y turns the mapping about z by a quarter turn.
  const TextureMapping start = mapping_;
  TurnMappingTowards(&mapping_, start, 2, {-10, 0, 0}, {10, 0, 0});
  ExpectNear(FrameOf(mapping_, {-10, 0, 0}), {10, 0, 0}, "-x end");
  ExpectNear(FrameOf(mapping_, {0, 0, 0}), {10, 10, 0}, "origin");
  // About x: the +y end pulled up to +z.
  TurnMappingTowards(&mapping_, start, 0, {0, 10, 0}, {10, 10, 10});
  ExpectNear(FrameOf(mapping_, {0, 10, 0}), {10, 10, 10}, "+y end");
  ExpectNear(FrameOf(mapping_, {1, 0, 0}), {11, 10, 0}, "x kept");
}

TEST_F(MapPlacement, CursorShowsWhatAClickWouldGrab) {
  struct Case {
    Point mouse;
    std::int16_t cursor;
  };
  gPreviewTool = 9;
  for (const Case& c : {Case{{62, 141}, kMapOriginCursor}, Case{{30, 141}, kMapAxisCursor}, Case{{150, 30}, 0},
                        Case{{64, 144}, kMapOriginCursor}}) {
    TrackMapPreviewCursor(nullptr, c.mouse, &gPreviewPaneRects[1]);
    EXPECT_EQ(gMapPreviewCursor, c.cursor) << c.mouse.h << "," << c.mouse.v;
  }
  // The rendered preview gives no feedback.
  gPreviewType = kPreviewRendered;
  TrackMapPreviewCursor(nullptr, Point{60, 140}, &gPreviewPaneRects[1]);
  EXPECT_EQ(gMapPreviewCursor, kMapOriginCursor);  // left as it was
  TrackMapPreviewCursor(nullptr, Point{150, 30}, &gPreviewPaneRects[1]);
  EXPECT_EQ(gMapPreviewCursor, kMapOriginCursor);
}

TEST_F(MapPlacement, TwoEdgesPickTheFaceTheyShare) {
  // Face 0 [0,10]², face 1 [10,20]x[0,10] sharing the edge x = 10 (segments 2 and 4), face 2 apart.
  PlacementSquares s({{0, 0, 10, 10, 0}, {10, 0, 20, 10, 0}, {0, 20, 10, 30, 0}}, {{2, 4}});
  struct Case {
    Point first, second;
    std::int32_t face;
  };
  for (const Case& c : {Case{{21, 160}, {40, 141}, 0}, Case{{21, 160}, {99, 160}, -1}, Case{{60, 160}, {99, 160}, 1},
                        Case{{60, 160}, {40, 179}, 0}, Case{{21, 160}, {21, 80}, -1}}) {
    ResetPreviewPlacement();
    EXPECT_EQ(PickFaceByTwoEdges(kSlot, &s.object, c.first), -2);
    EXPECT_EQ(PickFaceByTwoEdges(kSlot, &s.object, c.second), c.face) << c.first.h << " " << c.second.h;
  }
  // A click on no edge changes nothing.
  ResetPreviewPlacement();
  EXPECT_EQ(FindNearestPreviewEdge(kSlot, &s.object, Point{150, 20}), -1);
  EXPECT_EQ(PickFaceByTwoEdges(kSlot, &s.object, Point{150, 20}), -1);
  EXPECT_EQ(gPreviewEdgePick.firstPicked, 0);
  EXPECT_EQ(FindNearestPreviewEdge(kSlot, &s.object, Point{60, 160}), 2);
}

TEST_F(MapPlacement, ShiftClicksCycleStackedFacesFromTheLargestDepth) {
  PlacementSquares s({{0, 0, 10, 10, 0}, {0, 0, 10, 10, 1}, {0, 0, 10, 10, 2}});
  EXPECT_EQ(PickPreviewFace(kSlot, &s.object, Point{40, 160}), 2);
  EXPECT_EQ(PickPreviewFace(kSlot, &s.object, Point{150, 20}), -1);
  struct Case {
    std::vector<std::int16_t> clicks;
    std::int32_t face;
  };
  gPlacementHeld = kMapShift;
  for (const Case& c : {Case{{0}, 2}, Case{{shiftKey, 0}, 1}, Case{{shiftKey, shiftKey, 0}, 0},
                        Case{{shiftKey, shiftKey, shiftKey, 0}, 2}, Case{{shiftKey, shiftKey, shiftKey, shiftKey, 0}, 1}}) {
    gPlacementClicks = c.clicks;
    gPlacementClicksUsed = 0;
    EXPECT_EQ(PickPreviewFace(kSlot, &s.object, Point{40, 160}), c.face) << c.clicks.size();
    EXPECT_EQ(gPlacementClicksUsed, c.clicks.size());
    EXPECT_EQ(gFaceCandidates.last, -1);
  }
}

TEST_F(MapPlacement, PickingAFaceTwiceReturnsItToNoGroup) {
  PlacementSquares s({{0, 0, 10, 10, 0}, {10, 0, 20, 10, 0}, {0, 20, 10, 30, 0}});
  gFaceGroupTable = {-1, 3, -1};
  EXPECT_EQ(ApplyPreviewFacePick(kSlot, &s.object, 1, nullptr), 1);
  EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, 0, -1}));
  EXPECT_EQ(ApplyPreviewFacePick(kSlot, &s.object, 1, nullptr), 0);
  EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, -1, -1}));
  // An area over the first two faces toggles both; the third stays out.
  const Rect area{10, 130, 110, 190};
  EXPECT_EQ(TogglePreviewFacesInArea(kSlot, &s.object, &area, nullptr), 1);
  EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{0, 0, -1}));
  const Rect empty{150, 0, 200, 20};
  EXPECT_EQ(TogglePreviewFacesInArea(kSlot, &s.object, &empty, nullptr), 0);
  // The group's centre is the average of its faces' corners.
  ModelPoint centre{};
  ASSERT_EQ(TextureGroupCenter(&s.object, &centre), 0);
  ExpectNear(centre, {10, 5, 0}, "centre");
  gCurrentGroup = 4;
  EXPECT_EQ(TextureGroupCenter(&s.object, &centre), -1);
  gFaceGroupTable.clear();
  EXPECT_EQ(TextureGroupCenter(&s.object, &centre), -1);
}

TEST_F(MapPlacement, MappingLiesOnTheFaceAlongItsEdge) {
  PlacementSquares s({{0, 0, 10, 10, 0}});
  struct Case {
    Plane plane;
    std::int32_t first, second;
    ModelPoint x, y, z;
  };
  // Segment 1 runs (0, 10) -> (10, 10); segment 3 is the bottom edge, on -y of it.
  for (const Case& c : {Case{{0, 0, 1, 0}, 1, -1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                        Case{{0, 0, 1, 0}, 1, 3, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                        Case{{0, 0, 1, 0}, -1, -1, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
                        Case{{0, 0, -2, 0}, 1, -1, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}) {
    TextureMapping m = mapping_;
    AlignMappingToFace(&m, &s.object, &c.plane, 0, c.first, c.second);
    ExpectNear(FrameOf(m, {0, 0, 0}), {5, 5, 0}, "origin");
    ExpectNear(FrameOf(m, {1, 0, 0}), {5 + c.x.x, 5 + c.x.y, c.x.z}, "x");
    ExpectNear(FrameOf(m, {0, 1, 0}), {5 + c.y.x, 5 + c.y.y, c.y.z}, "y");
    ExpectNear(FrameOf(m, {0, 0, 1}), {5 + c.z.x, 5 + c.z.y, c.z.z}, "z");
  }
  // With Option a joining pick also lays the mapping on the face.
  gFaceGroupTable = {-1};
  gPlacementHeld = kMapOption;
  TextureMapping m = mapping_;
  ASSERT_EQ(PickPreviewFace(kSlot, &s.object, Point{40, 141}), 0);  // nearest edge: the top
  EXPECT_EQ(gPreviewEdgePick.first, 1);
  EXPECT_EQ(ApplyPreviewFacePick(kSlot, &s.object, 0, &m), 1);
  ExpectNear(FrameOf(m, {0, 0, 0}), {5, 5, 0}, "picked origin");
  ExpectNear(FrameOf(m, {1, 0, 0}), {6, 5, 0}, "picked x");
}

// Two edges picked with Option held, as the dialogs' pane clicks do: the face they share
// takes the mapping along the first edge, though that edge was found as the other face's
// segment, with its y towards the second edge.
TEST_F(MapPlacement, TwoEdgesPickedWithOptionOrientTheMappingByBoth) {
  // Face 0 [0,10]², face 1 [0,10]x[10,20] sharing the edge y = 10 (segments 1 and 7).
  PlacementSquares s({{0, 0, 10, 10, 0}, {0, 10, 10, 20, 0}}, {{1, 7}});
  static PlacementSquares* shape = nullptr;
  shape = &s;
  const PreviewFaceTaker taker = [](void* mapping, std::int32_t face) {
    return ApplyPreviewFacePick(kSlot, &shape->object, face, static_cast<TextureMapping*>(mapping)) >= 0;
  };
  const std::uint8_t savedMethod = gPickFaceMethod;
  gPickFaceMethod = 0;  // by two edges
  struct Case {
    Point first, second;
    std::int32_t face;
    ModelPoint origin;
    int along;     // the axis of the first edge
    ModelPoint y;  // the mapping's y: towards the second edge
  };
  const Case cases[] = {
      {{40, 141}, {40, 179}, 0, {5, 5, 0}, 0, {0, -1, 0}},   // shared edge, then face 0's bottom
      {{40, 141}, {40, 101}, 1, {5, 15, 0}, 0, {0, 1, 0}},   // shared edge, then face 1's top
      {{21, 160}, {40, 141}, 0, {5, 5, 0}, 1, {1, 0, 0}},    // face 0's left, then the shared edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first.h << "," << c.first.v << " then " << c.second.h << "," << c.second.v);
    ResetPreviewPlacement();
    gFaceGroupTable = {-1, -1};
    TextureMapping m = mapping_;
    EXPECT_EQ(ClickPreviewFaces(kSlot, &s.object, c.first, optionKey, taker, &m), PreviewFaceClick::kFirstEdge);
    EXPECT_EQ(ClickPreviewFaces(kSlot, &s.object, c.second, optionKey, taker, &m), PreviewFaceClick::kFace);
    EXPECT_EQ(gFaceGroupTable[std::size_t(c.face)], 0);
    const ModelPoint o = FrameOf(m, {0, 0, 0}), x = FrameOf(m, {1, 0, 0}), y = FrameOf(m, {0, 1, 0});
    ExpectNear(o, c.origin, "origin");
    EXPECT_NEAR(std::fabs(c.along == 0 ? x.x - o.x : x.y - o.y), 1, 1e-9) << "x along the first edge";
    ExpectNear({y.x - o.x, y.y - o.y, y.z - o.z}, c.y, "y");
  }
  gPickFaceMethod = savedMethod;
}

}  // namespace
