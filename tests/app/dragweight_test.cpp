// The Rotate tool's figure of a selection picked with the pick tool: when a click is
// already waiting as the figure is made, a heavy selection is shown as its bounding box
// and a light one whole. Points weigh 1, segments 2, faces 4 and objects 16 over a start
// of 1; below 16 is light.
#include <cstdint>
#include <string>
#include <vector>

#include "input/picking.h"
#include "input/toolinput.h"
#include "model/activetool.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/topology.h"
#include "platform/host/headless.h"
#include "tests/app/shell_fixture.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

constexpr std::int16_t kRotateToolId = 291;
// Four flat squares of side 12 along the x axis, 20 apart, clear of the palettes.
constexpr double kSide = 12, kPitch = 20;

class DragWeight : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    savedFaceMethod_ = gPickFaceMethod;
    gPickFaceMethod = 1;  // faces picked by a click inside them
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -10, 110, 60);
    Pump();
    for (int k = 0; k < 4; ++k) Square(k);
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gPickFaceMethod = savedFaceMethod_;
    gActiveToolId = kPickToolId;
    ShellWindowTest::TearDown();
  }

  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  // Square k: a closed line with one face, its corners counter-clockwise from (x0, 0).
  void Square(int k) {
    ASSERT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    ASSERT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, 4, 4), 0);
    ObjectRecord& o = Object(index);
    std::vector<std::int32_t> ids;
    for (int c = 0; c < 4; ++c) {
      const ModelPoint p = Corner(k, c);
      ids.push_back(AddObjectPoint(&o, &p));
    }
    ASSERT_EQ(AddFace(&o, 4, ids.data()), 1);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
  }
  static ModelPoint Corner(int k, int c) {
    const double x0 = k * kPitch;
    const double x = c == 1 || c == 2 ? x0 + kSide : x0, y = c >= 2 ? kSide : 0;
    return ModelPoint{x, y, 0};
  }
  // The middle of edge e of square k (from corner e to corner e + 1).
  static ModelPoint EdgeMiddle(int k, int e) {
    const ModelPoint a = Corner(k, e), b = Corner(k, (e + 1) % 4);
    return ModelPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
  }
  static ModelPoint Inside(int k) { return ModelPoint{k * kPitch + kSide / 2, kSide / 2, 0}; }

  void Reproject() {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
  }
  void PostClick(ModelPoint p) {
    const Point at = ScreenPointOf(slot_, p);
    host::headless::AdvanceClock(2000);  // never a double click
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
  }
  void ClickAt(ModelPoint p) {
    Reproject();
    PostClick(p);
    Pump();
  }

  // The level's icon, then the pick tool's clicks on the points given, after Deselect.
  void PickWith(std::int16_t level, const std::vector<ModelPoint>& clicks) {
    // Edit > Deselect by its keys, Ctrl+Tab.
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(win32::VK_TAB);
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
    ASSERT_EQ(W().pickList->last, -1);
    ASSERT_TRUE(ChooseToolFromPalette(static_cast<std::int16_t>(260 + level)));
    ASSERT_EQ(gCurrentPickLevel, level);
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    for (const ModelPoint& p : clicks) {
      const std::int16_t before = W().pickList->last;
      ClickAt(p);
      EXPECT_EQ(W().pickList->last, before + 1) << p.x << ", " << p.y;
    }
    ASSERT_EQ(W().pickList->last + 1, static_cast<std::int16_t>(clicks.size()));
  }

  struct Figure {
    int points = -1, lines = -1;
  };
  // The Rotate tool's click, with the next click (the centre) queued behind it when
  // `clickWaits`, then clicks while the tool waits until its figure is in the window's
  // drag buffer: that figure, and Escape.
  Figure Rotate(bool clickWaits) {
    Figure seen;
    EXPECT_TRUE(ChooseToolFromPalette(kRotateToolId));  // before the handler: it runs its own
    const std::vector<ModelPoint> later = clickWaits ? std::vector<ModelPoint>{{60, 40, 0}}
                                                      : std::vector<ModelPoint>{{50, 40, 0}, {60, 40, 0}};
    std::size_t next = 0;
    host::headless::SetIdleHandler([&] {
      if (!gToolInputActive) return false;
      const PreviewBuffer& b = W().dragPreview;
      if (b.lastPoint && seen.points < 0) {
        seen.points = *b.lastPoint + 1;
        seen.lines = 0;
        for (std::int32_t i = 0; i <= *b.lastSegment; ++i) seen.lines += b.segmentEnds[i] & 1;
        host::headless::PressKey(win32::VK_ESCAPE);
        return true;
      }
      if (next < later.size()) {
        PostClick(later[next++]);
        return true;
      }
      return false;
    });
    Reproject();
    PostClick({40, 40, 0});
    if (clickWaits) PostClick({50, 40, 0});
    Pump();
    host::headless::SetIdleHandler(nullptr);
    return seen;
  }

  std::int16_t savedFaceMethod_ = 0;
};

TEST_F(DragWeight, AHeavySelectionWithAClickWaitingIsShownAsItsBox) {
  struct Case {
    const char* what;
    std::int16_t level;
    std::vector<ModelPoint> clicks;
    bool clickWaits;
    int points, lines;  // of the figure shown whole; 8 and 12 for the box
  };
  std::vector<ModelPoint> fourteen, fifteen;
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 4; ++c) {
      if (!(k == 3 && c == 3)) fifteen.push_back(Corner(k, c));
      if (!(k >= 2 && c == 3)) fourteen.push_back(Corner(k, c));
    }
  const std::vector<ModelPoint> sevenEdges = {EdgeMiddle(0, 0), EdgeMiddle(0, 1), EdgeMiddle(1, 0), EdgeMiddle(1, 1),
                                              EdgeMiddle(2, 0), EdgeMiddle(2, 1), EdgeMiddle(3, 0)};
  std::vector<ModelPoint> eightEdges = sevenEdges;
  eightEdges.push_back(EdgeMiddle(3, 1));
  const std::vector<ModelPoint> threeFaces = {Inside(0), Inside(1), Inside(2)};
  const std::vector<ModelPoint> fourFaces = {Inside(0), Inside(1), Inside(2), Inside(3)};
  const Case cases[] = {
      {"fourteen points: 15", kPickPoint, fourteen, true, 16, 16},
      {"fifteen points: 16", kPickPoint, fifteen, true, 8, 12},
      {"seven segments: 15", kPickSegment, sevenEdges, true, 16, 15},
      {"eight segments: 17", kPickSegment, eightEdges, true, 8, 12},
      {"three faces: 13", kPickFace, threeFaces, true, 12, 12},
      {"four faces: 17", kPickFace, fourFaces, true, 8, 12},
      {"four faces, no click waiting", kPickFace, fourFaces, false, 16, 16},
      {"one object: 17", kPickObject, {EdgeMiddle(0, 0)}, true, 8, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(PickWith(c.level, c.clicks));
    const Figure f = Rotate(c.clickWaits);
    EXPECT_EQ(f.points, c.points);
    EXPECT_EQ(f.lines, c.lines);
    EXPECT_EQ(W().pickList->last + 1, static_cast<std::int16_t>(c.clicks.size())) << "Escape keeps the selection";
  }
}

}  // namespace
}  // namespace apptest
