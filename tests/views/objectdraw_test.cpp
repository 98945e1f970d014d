// Drawing objects in views: whole windows through the redraw buffer against golden
// images, back faces, marks and arrows, far and damaged objects, aborts, and the
// redraw of new and changed objects in every view of a project.
#include <cmath>

#include "base/errors.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "platform/win32/system.h"
#include "tests/views/views_fixture.h"
#include "toolbox/shapes.h"
#include "views/drawhelpers.h"
#include "views/projectpoints.h"

namespace viewstest {
namespace {

// Every test starts from a cube and an open box standing beside it, already in the project and
// identified by the indices kept in the fixture. A test first sets the view, then fills the
// projection records by drawing the model or reprojecting one object, and finally checks those
// records, the window's update region or a golden image. Fields that shape the view have to be set
// before BuildViewMatrices or FitView runs.
class ObjectDraw : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The objects alone: no grid and no axes behind them.
    window().viewWords[kAxisFlagsWord] = 0;
    cube_ = Box({0, 0, 0}, {100, 100, 100}, true, 1);
    openBox_ = Box({180, -20, 0}, {120, 140, 70}, false, 7);
  }

  // The whole model drawn into the window's open redraw buffer, as a window update does.
  void DrawThroughBuffer() {
    // The steps depend on each other: the flag is set before the buffer is opened, and drawing
    // begins before the erase. A failed ASSERT here leaves just this helper, so the calling test
    // still goes on. The buffer is still open on return, which lets the caller compare the image
    // before closing it.
    WindowRecord& w = window();
    SetPort(w.window);
    w.redrawSettings->flags |= kRedrawBuffersActive;
    OpenRedrawBuffer(&w, w.redrawBuffer);
    ASSERT_TRUE(w.redrawBuffer->flags & kBufferOpen);
    ASSERT_EQ(BeginRedrawBufferDrawing(&w, w.redrawBuffer), 0);
    EraseRect(&w.drawingRect);
    AddRedrawBufferDirtyRect(w.redrawBuffer, &w.drawingRect);
    EXPECT_EQ(DrawModelWireframe(kSlot), 0);
    ASSERT_EQ(EndRedrawBufferDrawing(&w, w.redrawBuffer), 0);
  }

  std::int32_t cube_ = -1;
  std::int32_t openBox_ = -1;
};

struct ProjectionCase {
  // Serves both as the trace label and as the name of the golden image.
  const char* name;
  std::int16_t kind;
};

TEST_F(ObjectDraw, EachProjectionDrawsTheCubeAndTheOpenBoxAsItsGoldenImage) {
  const ProjectionCase cases[] = {{"axonometric", kAxonometric},
                                  {"isometric", kIsometric},
                                  {"oblique", kOblique},
                                  {"perspective", kPerspective}};
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRecord& w = window();
    w.projectionKind = c.kind;
    if (c.kind == kPerspective) {
      // The middle of both boxes together: x runs from 0 to 300, y from -20 to 120 and z from 0 to
      // 100, which gives 150, 50, 50.
      w.centreOfInterest = {150, 50, 50};
      w.viewPoint = {150 + 240, 50 - 360, 50 + 210};
      w.spin = M_PI / 2;
      w.viewAngle = M_PI / 6;
      // The view rectangle is centred on the origin and as large as the window constants. It has
      // to be in place before the matrices are built.
      double r[4] = {-kWidth / 2.0, -kHeight / 2.0, kWidth / 2.0, kHeight / 2.0};
      std::memcpy(w.viewRect, r, sizeof r);
      BuildViewMatrices(&w);
    } else {
      FitView();
    }
    DrawThroughBuffer();
    ExpectGolden(c.name);
    // Closed in each pass, since the next one opens the same buffer again.
    CloseRedrawBuffer(w.redrawBuffer);
  }
}

TEST_F(ObjectDraw, EliminatingBackFacesLeavesThreeCubeFacesAndTheWholeOpenBox) {
  WindowRecord& w = window();
  w.modeOptions[2] |= 1;  // "Eliminate Backfaces"
  // A precondition: with this bit set surfaces count as double sided, and the count of three below
  // would not apply.
  ASSERT_EQ(*w.project.projectFlags & 0x10, 0) << "surfaces shown double sided";
  FitView();
  DrawThroughBuffer();
  int back = 0;
  // lastFace is an index, so the loop includes it. The bits were filled in by the draw above; in
  // this oblique look at a cube three of its six faces turn away.
  for (std::int32_t f = 0; f <= object(cube_).lastFace; ++f) back += FaceBitSet(&w.projections[cube_], f);
  EXPECT_EQ(back, 3);
  ExpectGolden("axonometric_backfaces");
}

TEST_F(ObjectDraw, APerspectiveObjectBehindTheEyeDrawsItsVisiblePartAndWidensItsArea) {
  WindowRecord& w = window();
  w.projectionKind = kPerspective;
  w.centreOfInterest = {50, 50, 50};
  w.viewPoint = {50, -20, 50};  // inside the open box's row of objects, the cube's far half ahead
  w.spin = M_PI / 2;
  double r[4] = {-400, -300, 400, 300};
  std::memcpy(w.viewRect, r, sizeof r);
  BuildViewMatrices(&w);
  // The eye at y = -20 lies inside this box, which spans y from -100 to 100. Looking along +y, the
  // corners at -100 are 80 behind the eye and those at 100 are 120 ahead, so edges between them
  // must be cut.
  std::int32_t wide = Box({-400, -100, 0}, {800, 200, 100}, true, 2);
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, wide, 0), 0);
  EXPECT_EQ(w.projections[wide].clipState, 1);
  SetPort(w.window);
  EXPECT_EQ(DrawObjectWireframe(kSlot, wide, 5, 0), 0);
  EXPECT_EQ(w.projections[wide].bounds.left, w.drawingRect.left);
  EXPECT_EQ(w.projections[wide].bounds.bottom, w.drawingRect.bottom) << "the first cut segment widened it";
}

TEST_F(ObjectDraw, FarPointsGetClipStateTwoAndAClampedRectangle) {
  WindowRecord& w = window();
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  double r[4] = {0, -600, 800, 0};
  std::memcpy(w.viewRect, r, sizeof r);
  BuildViewMatrices(&w);
  // The right side lies at 10 + 19990 = 20000, past the 16384 at which the bounds are clamped,
  // while the left side stays at 10.
  std::int32_t far = Box({10, -50, 0}, {19990, 20, 20}, true, 3);
  // 1e20 does not fit even a 64-bit integer, so the coordinate must be limited before it is
  // converted to pixels.
  std::int32_t huge = Box({1e20, -50, 0}, {1e20, 20, 20}, true, 3);
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, far, 0), 0);
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, huge, 0), 0);
  const ProjectionRecord& a = w.projections[far];
  EXPECT_EQ(a.points[2], 20000) << "x = 20000 pixels, unclipped in the cache";
  EXPECT_EQ(a.clipState, 2);
  EXPECT_EQ(a.bounds.right, 16384);
  EXPECT_EQ(a.bounds.left, 10);
  const ProjectionRecord& b = w.projections[huge];
  EXPECT_EQ(b.clipState, 2);
  EXPECT_EQ(b.points[0], 1 << 30) << "1e20 is kept at the pixel limit";
  EXPECT_EQ(b.bounds.right, 16384);
  // Drawn through the clip: only the part inside the view rectangle reaches the window.
  SetPort(w.window);
  EXPECT_EQ(DrawObjectWireframe(kSlot, far, 5, 0), 0);
  EXPECT_EQ(DrawObjectWireframe(kSlot, huge, 5, 0), 0);
}

TEST_F(ObjectDraw, ThreeShortFreeEdgesGiveOneArrowAndAClosedSolidNone) {
  struct Step {
    Point from, to;
    std::int32_t runAfter;
  };
  // Each edge is 4 pixels long, so the run grows to 4 and 8; the third edge brings it to 12, and
  // the arrow sets it back to 0.
  const Step steps[] = {{{10, 10}, {14, 10}, 4}, {{14, 10}, {18, 10}, 8}, {{18, 10}, {22, 10}, 0}};
  SetPort(window().window);
  // The run is a global, so whatever earlier drawing left in it must be cleared first.
  gDirectionRun = 0;
  for (const Step& s : steps) {
    DrawDirectionArrow(s.from, s.to);
    EXPECT_EQ(gDirectionRun, s.runAfter);
  }
  // A closed cube never gets an arrow: its free-edge run never grows.
  WindowRecord& w = window();
  w.modeOptions[0] |= 16;  // "Show Direction"
  FitView();
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, cube_, 0), 0);
  // A nonzero start makes the reset visible; starting at 0 the check below would prove nothing.
  gDirectionRun = 7;
  EXPECT_EQ(DrawObjectWireframe(kSlot, cube_, 24, 0), 0);
  EXPECT_EQ(gDirectionRun, 0) << "reset per face and never added to";
}

TEST_F(ObjectDraw, ADamagedObjectNeitherHangsNorReadsOutOfItsArrays) {
  WindowRecord& w = window();
  FitView();
  std::int32_t damaged = Box({0, 0, 0}, {50, 50, 50}, true, 4);
  ObjectRecord& o = object(damaged);
  // From segment 0 the walk goes 1, 2, 1, 2 and so on, so a loop waiting to meet segment 0 again
  // would never end.
  o.segments[0].next = 1;  // a successor ring that never returns to the first segment
  o.segments[1].next = 2;
  o.segments[2].next = 1;
  o.segments[3].next = 9999;  // beyond the object
  o.segments[4].mate = 12345;  // a mate outside the object
  o.segments[5].startPoint = -7;
  o.faces[1].firstOutline = 77;
  // Turns on optional drawing too, among it direction arrows (16) and, on the next line, back-face
  // elimination, so that those paths also meet the damaged links.
  w.modeOptions[0] |= 8 | 16 | 32;
  w.modeOptions[2] |= 1;
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, damaged, 0), 0);
  SetPort(w.window);
  EXPECT_EQ(DrawObjectWireframe(kSlot, damaged, 5, 0), 0);
}

TEST_F(ObjectDraw, EightFacesNeedTwoBytesOfFaceBits) {
  WindowRecord& w = window();
  w.modeOptions[2] |= 1;
  FitView();
  // Eight triangles of three segments each account for the 24.
  std::int32_t eight = NewObject(8, 8, 24, 8);
  ObjectRecord& o = object(eight);
  // The three low bits of i choose the corner: i = 5 gives (10, 0, 10).
  for (int i = 0; i < 8; ++i) o.points[i] = {10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)};
  o.lastPoint = 7;
  for (int f = 0; f < 8; ++f) AddFace(o, {0, 1, 3});
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, eight, 0), 0);
  const ProjectionRecord& r = w.projections[eight];
  EXPECT_GE(r.faceBitCapacity, 2);
  // Face f uses bit f + 1, so face 6 still fits byte 0 and face 7 is the first to need byte 1.
  EXPECT_EQ(r.lastFaceBit, 1) << "face 7 is bit 8, in the second byte";
  EXPECT_EQ(FaceBitSet(&r, 7), FaceBitSet(&r, 0)) << "eight copies of one face turn the same way";
}

TEST_F(ObjectDraw, AnAbortedRedrawLeavesEveryRecordCurrent) {
  WindowRecord& w = window();
  FitView();
  for (int i = 0; i < 6; ++i) Box({400.0 + 60 * i, 0, 0}, {40, 40, 40}, true, 2);
  // The key press has to be waiting before the draw starts, because the draw does not return to
  // the test until it ends.
  host::headless::KeyDown(win32::VK_ESCAPE);
  host::headless::KeyUp(win32::VK_ESCAPE);
  SetPort(w.window);
  EXPECT_EQ(DrawModelWireframe(kSlot), kUserAborted);
  // Covers objects the aborted draw may not have reached: their points must be projected all the
  // same.
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    EXPECT_EQ(w.projections[i].lastPoint, object(i).lastPoint) << i;
    EXPECT_NE(w.projections[i].points, nullptr) << i;
  }
}

TEST_F(ObjectDraw, NewAndChangedObjectsReachEveryViewOfTheProject) {
  // Slot 3 becomes a second window on the project of kSlot, so one new object has two views to
  // reach.
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  OpenWindow(3);
  WindowRecord& first = window(kSlot);
  WindowRecord& second = window(3);
  FitView(kSlot);
  FitView(3);
  second.displayMode = kDisplayHiddenLine;
  // Settles pending updates first, so that the update region checked below comes from the new
  // object.
  Drain();
  std::int32_t added = Box({20, 20, 120}, {30, 30, 30}, true, 5);
  DrawNewObjectInViews(kSlot, added);
  EXPECT_EQ(first.projections[added].lastPoint, 7) << "projected and drawn in the wire-frame window";
  EXPECT_EQ(second.projections[added].lastPoint, 7) << "projected in the other one";
  EXPECT_EQ(second.recomputeDisplay, 1);
  EXPECT_EQ(*first.modified, 1);
  EXPECT_EQ(object(added).changeWord & 0xFF, 1);
  EXPECT_FALSE(EmptyRgn(GetWindowUpdateRgn(second.window))) << "the composed display is invalidated";

  // A change invalidates the old and the new area; the update draws it.
  Drain();
  // Copied by value, because the redraw overwrites the bounds in the record.
  Rect before = first.projections[added].bounds;
  for (std::int32_t p = 0; p <= object(added).lastPoint; ++p) object(added).points[p].x += 300;
  RedrawObjectInViews(kSlot, added, 2);
  Rect after = first.projections[added].bounds;
  EXPECT_GT(after.left, before.left);
  Rect box;
  GetWindowUpdateBox(first.window, &box);
  // The update box must span both places: the old one to erase the object, the new one to draw it.
  EXPECT_LE(box.left, before.left);
  EXPECT_GE(box.right, after.right);
  EXPECT_EQ(IsWindowOfProject(kSlot, 3), 1);
  EXPECT_EQ(IsWindowOfProject(3, kSlot), 1);
  EXPECT_EQ(IsWindowOfProject(kSlot, 4), 0);
}

TEST_F(ObjectDraw, APickEntryWhoseEntityIsGoneIsDroppedWhenDrawn) {
  WindowRecord& w = window();
  FitView();
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, cube_, 0), 0);
  PickList* list = w.pickList;
  list->entries = static_cast<PickEntry*>(std::calloc(4, sizeof(PickEntry)));
  list->capacity = 4;
  list->entries[0] = PickEntry{0, cube_, 0, 99, -1, {0, 0}, {0, 0}, 0};  // point 99 of 8
  list->entries[1] = PickEntry{4, cube_, 0, 0, -1, {0, 0}, {0, 0}, 0};
  list->entries[2] = PickEntry{4, 40, 0, 0, -1, {0, 0}, {0, 0}, 0};  // no such object
  // An index, not a count: 2 means three entries.
  list->last = 2;
  SetPort(w.window);
  DrawPickList(kSlot, list, 5, 1);
  // Entries 0 and 2 are dropped and entry 1 moves down to index 0, where its kind 4 identifies it.
  ASSERT_EQ(list->last, 0);
  EXPECT_EQ(list->entries[0].kind, 4);
  // The test allocated this array, so it frees it and puts the list back to empty, with last at
  // -1, leaving no dangling pointer in the window.
  std::free(list->entries);
  list->entries = nullptr;
  list->capacity = 0;
  list->last = -1;
}

}  // namespace
}  // namespace viewstest
