// The screen drags of the view tools and of Grab Image, in the started program: the zoom
// box dragged after the zoom key, the image rectangle after Ctrl+G.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/memory.h"
#include "base/stripicons.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "model/projection.h"
#include "ui/toolpalettes.h"
#include "views/viewcontrol.h"

namespace apptest {
namespace {

class ScreenDrags : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    AdjustViewAfterResize(slot_);
    Pump();
  }
  win32::POINT Screen(Point local) const { return ScreenPoint(W().window, local); }
  Point Middle() const {
    const Rect& r = W().drawingRect;
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The steps that choose a strip tool from the pop-out of the strip's entry `entry`: a
  // secondary-button press on its cell and the moves along the pop-out (24-pixel cells
  // above the strip) to the tool, let go there.
  std::vector<std::function<void()>> ChooseFromStrip(std::int16_t entry, std::int16_t tool) {
    const WindowRecord& w = W();
    const ToolPalette& group = gToolPalettes[gToolPalettes[gWindowStripPaletteIndex].entries[entry].toolId];
    std::int16_t k = -1;
    for (std::int16_t j = 0; j < group.entryCount; ++j)
      if (group.entries[j].toolId == tool) k = j;
    EXPECT_GE(k, 0) << "no tool " << tool;
    Rect c{};
    LocalCellRect(gWindowStripPaletteIndex, &w.stripRect, PositionOfEntry(gWindowStripPaletteIndex, entry), 0, &c);
    const win32::POINT cell = Screen(Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
    const win32::POINT top = Screen(Point{c.left, w.stripRect.top});
    std::vector<std::function<void()>> steps{[cell] {
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(cell.x, cell.y);
      host::headless::PressButton(1);
    }};
    for (int j = 0; j <= k; ++j)
      steps.push_back([cell, top, j] { host::headless::MoveMouse(cell.x, top.y - 1 - j * 24 - 12); });
    steps.push_back([] { host::headless::ReleaseButton(1); });
    return steps;
  }
  // A press, moves and the release in the window.
  static std::vector<std::function<void()>> DragSteps(win32::POINT from, win32::POINT to) {
    return {[from] {
              host::headless::AdvanceClock(2000);
              host::headless::MoveMouse(from.x, from.y);
              host::headless::PressButton();
            },
            [from, to] { host::headless::MoveMouse((from.x + to.x) / 2, (from.y + to.y) / 2); },
            [to] { host::headless::MoveMouse(to.x, to.y); }, [] { host::headless::ReleaseButton(); }};
  }

  // The first step, then the loop run while each wait for input takes the next; true when
  // all were taken.
  // A view tool still waiting after the last step (they go on when "Continuous Window
  // Tools" is set) is given Escape, once.
  static bool RunSteps(const std::vector<std::function<void()>>& steps) {
    std::size_t next = 0;
    bool escaped = false;
    host::headless::SetIdleHandler([&] {
      if (next >= steps.size()) {
        if (escaped || gViewKeyTool == -1) return false;
        escaped = true;
        host::headless::PressKey(win32::VK_ESCAPE);
        return true;
      }
      steps[next++]();
      return true;
    });
    if (!steps.empty()) steps[next++]();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    return next == steps.size();
  }
};

// Zoom In By Box chosen from the window strip's view tools (the secondary button along
// the pop-out), then a press in the window dragged out to a box: the mouse cursor is
// hidden while the box follows it and shown again at the release, which zooms.
TEST_F(ScreenDrags, TheZoomBoxHidesTheCursorWhileItIsDragged) {
  const WindowRecord& w = W();
  const std::int16_t views = 5;  // the strip's entry of the view tools
  ASSERT_EQ(gToolPalettes[gWindowStripPaletteIndex].entries[views].state, kGroupEntry);
  const ToolPalette& group = gToolPalettes[gToolPalettes[gWindowStripPaletteIndex].entries[views].toolId];
  std::int16_t k = -1;
  for (std::int16_t j = 0; j < group.entryCount; ++j)
    if (group.entries[j].toolId == 'n') k = j;
  ASSERT_GE(k, 0);
  Rect c{};
  LocalCellRect(gWindowStripPaletteIndex, &w.stripRect, PositionOfEntry(gWindowStripPaletteIndex, views), 0, &c);
  const win32::POINT cell = Screen(Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  const win32::POINT top = Screen(Point{c.left, w.stripRect.top});
  const win32::POINT press = Screen(Middle());
  const win32::POINT corner = Screen(Point{Middle().h + 60, Middle().v + 40});
  const double before = w.viewRect[2] - w.viewRect[0];
  std::vector<std::function<void()>> steps{[&] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(cell.x, cell.y);
    host::headless::PressButton(1);
  }};
  for (int j = 0; j <= k; ++j)
    steps.push_back([&, j] { host::headless::MoveMouse(cell.x, top.y - 1 - j * 24 - 12); });
  bool shownWhileDragged = true;
  steps.push_back([] { host::headless::ReleaseButton(1); });
  steps.push_back([&] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(press.x, press.y);
    host::headless::PressButton();
  });
  steps.push_back([&] { host::headless::MoveMouse(corner.x, corner.y); });
  steps.push_back([&] {
    shownWhileDragged = host::headless::CursorVisible();
    host::headless::ReleaseButton();
  });
  EXPECT_TRUE(RunSteps(steps));
  EXPECT_FALSE(shownWhileDragged) << "the cursor is hidden during the drag";
  EXPECT_TRUE(host::headless::CursorVisible()) << "and shown after it";
  EXPECT_NE(W().viewRect[2] - W().viewRect[0], before) << "the box zoomed";
}

// Pan from the window strip's view tools, then a press in the window dragged a little and
// held still: the drag waits for the mouse between its moves rather than polling it over
// and over, and the release pans.
TEST_F(ScreenDrags, ThePanLineWaitsWhileTheMouseIsHeldStill) {
  const WindowRecord& w = W();
  const std::int16_t views = 5;  // the strip's entry of the view tools
  ASSERT_EQ(gToolPalettes[gWindowStripPaletteIndex].entries[views].state, kGroupEntry);
  const ToolPalette& group = gToolPalettes[gToolPalettes[gWindowStripPaletteIndex].entries[views].toolId];
  std::int16_t k = -1;
  for (std::int16_t j = 0; j < group.entryCount; ++j)
    if (group.entries[j].toolId == 'r') k = j;
  ASSERT_GE(k, 0);
  Rect c{};
  LocalCellRect(gWindowStripPaletteIndex, &w.stripRect, PositionOfEntry(gWindowStripPaletteIndex, views), 0, &c);
  const win32::POINT cell = Screen(Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  const win32::POINT top = Screen(Point{c.left, w.stripRect.top});
  const win32::POINT press = Screen(Middle());
  const win32::POINT moved = Screen(Point{Middle().h + 60, Middle().v + 40});
  const double before = w.viewRect[0];
  // Looks at the input since the last wait while the button is held: a loop that never
  // waits is let go after this many.
  constexpr int kTooMany = 20000;
  bool held = false, spun = false;
  int polls = 0, waitsHeld = 0;
  host::headless::SetPollHandler([&] {
    if (!held || ++polls < kTooMany) return;
    spun = true;
    held = false;
    host::headless::ReleaseButton();
  });
  std::vector<std::function<void()>> steps{[&] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(cell.x, cell.y);
    host::headless::PressButton(1);
  }};
  for (int j = 0; j <= k; ++j)
    steps.push_back([&, j] { host::headless::MoveMouse(cell.x, top.y - 1 - j * 24 - 12); });
  steps.push_back([] { host::headless::ReleaseButton(1); });
  steps.push_back([&] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(press.x, press.y);
    host::headless::PressButton();
    held = true;
  });
  steps.push_back([&] {
    polls = 0;
    host::headless::MoveMouse(moved.x, moved.y);
  });
  // Held still: each wait of the drag comes here.
  for (int j = 0; j < 3; ++j)
    steps.push_back([&] {
      polls = 0;
      ++waitsHeld;
    });
  steps.push_back([&] {
    held = false;
    host::headless::ReleaseButton();
  });
  steps.push_back([] { host::headless::PressKey(win32::VK_ESCAPE); });
  RunSteps(steps);
  host::headless::SetPollHandler(nullptr);
  EXPECT_FALSE(spun) << "the drag polled " << kTooMany << " times without waiting";
  EXPECT_EQ(waitsHeld, 3);
  EXPECT_NE(W().viewRect[0], before) << "the release panned";
}

// Grab Image (Ctrl+G): Escape while the rectangle is given only beeps; the two clicks
// that follow still give it, and its picture goes to the clipboard.
TEST_F(ScreenDrags, EscapeDuringGrabImageBeepsAndTheRectangleGoesOn) {
  const Point a{Middle().h - 50, Middle().v - 30}, b{Middle().h + 30, Middle().v + 20};
  const win32::POINT first = Screen(a), second = Screen(b);
  host::headless::MoveMouse(first.x, first.y);
  Pump();
  if (win32::OpenClipboard(W().window)) {
    win32::EmptyClipboard();
    win32::CloseClipboard();
  }
  const int beeps = host::headless::BeepCount();
  EXPECT_TRUE(RunSteps({[] {
                          host::headless::KeyDown(win32::VK_CONTROL);
                          host::headless::PressKey('G');
                          host::headless::KeyUp(win32::VK_CONTROL);
                        },
                        [] { host::headless::PressKey(win32::VK_ESCAPE); },
                        [&] {
                          host::headless::AdvanceClock(2000);
                          host::headless::Click(first.x, first.y);
                        },
                        [&] { host::headless::MoveMouse(second.x, second.y); },
                        [&] {
                          host::headless::AdvanceClock(2000);
                          host::headless::Click(second.x, second.y);
                        }}));
  EXPECT_EQ(host::headless::BeepCount(), beeps + 1);
  ASSERT_TRUE(win32::OpenClipboard(W().window));
  win32::HANDLE data = win32::GetClipboardData(win32::CF_DIB);
  win32::BITMAPINFOHEADER header{};
  if (data) std::memcpy(&header, win32::GlobalLock(data), sizeof header);
  if (data) win32::GlobalUnlock(data);
  win32::CloseClipboard();
  ASSERT_NE(data, nullptr) << "the rectangle was grabbed";
  EXPECT_EQ(header.biWidth, b.h - a.h);
  EXPECT_EQ(header.biHeight, b.v - a.v);
}

// In a perspective view (View > Perspective, the camera set in View Parameters...), Rotate
// View chosen from the strip first takes the camera from the view centred on its target:
// the same line of sight, the target where that line passes nearest the origin, the eye
// at the camera's distance. It turns that camera about the vertical line through its
// first click: the eye and the target keep those heights and their distance.
TEST_F(ScreenDrags, RotateViewTurnsThePerspectiveCameraTakenFromTheView) {
  ASSERT_TRUE(QueueMenuChoice("View", {19}));
  Pump();
  ASSERT_TRUE(W().projectionKind & 2) << "in perspective";
  W().viewPoint = ModelPoint{300, -400, 250};
  W().centreOfInterest = ModelPoint{60, 30, 10};
  dialogtest::Script script;
  script.Add(dialogtest::kAnyDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Install();
  ASSERT_TRUE(QueueMenuChoice("View", {21}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(script.Done());
  const ModelPoint eye = W().viewPoint, centre = W().centreOfInterest;
  const auto distance = [](const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };

  const win32::POINT at = Screen(Middle());
  std::vector<std::function<void()>> steps = ChooseFromStrip(6, 'y');
  steps.push_back([at] {
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
  });
  steps.push_back([at] { host::headless::MoveMouse(at.x - 45, at.y); });
  steps.push_back([at] { host::headless::MoveMouse(at.x - 90, at.y); });
  steps.push_back([at] {
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x - 90, at.y);
  });
  EXPECT_TRUE(RunSteps(steps));
  const ModelPoint turnedEye = W().viewPoint, turnedCentre = W().centreOfInterest;
  const double d = distance(eye, centre);
  const ModelPoint n{(eye.x - centre.x) / d, (eye.y - centre.y) / d, (eye.z - centre.z) / d};
  const double along = centre.x * n.x + centre.y * n.y + centre.z * n.z;
  const ModelPoint target{centre.x - along * n.x, centre.y - along * n.y, centre.z - along * n.z};
  const ModelPoint from{target.x + d * n.x, target.y + d * n.y, target.z + d * n.z};
  ASSERT_GT(std::fabs(target.z - centre.z), 1) << "a camera the view moves";
  EXPECT_GT(distance(turnedEye, from), 1) << "the camera turned";
  EXPECT_NEAR(distance(turnedEye, turnedCentre), d, 1e-6 * d);
  EXPECT_NEAR(turnedEye.z, from.z, 1e-6 * d);
  EXPECT_NEAR(turnedCentre.z, target.z, 1e-6 * d);
  const auto flat = [](const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  EXPECT_NEAR(flat(turnedEye, turnedCentre), flat(from, target), 1e-6 * d);
}

// The direction snaps of the window strip: with Angle Snap or Radial Snap chosen from the
// pop-out, a double click on the cell opens that snap's options dialog.
TEST_F(ScreenDrags, ADoubleClickOnADirectionSnapOpensItsOptions) {
  constexpr std::int16_t kDirectionSnaps = 3;  // the strip's entry of the direction snaps
  struct Case {
    std::int16_t code;
    std::int32_t dialog;
  } cases[] = {{'\\', 5017}, {'^', 5059}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    ASSERT_TRUE(RunSteps(ChooseFromStrip(kDirectionSnaps, c.code)));
    ASSERT_EQ(W().directionSnap, c.code - 'Z');
    Rect cell{};
    LocalCellRect(gWindowStripPaletteIndex, &W().stripRect, PositionOfEntry(gWindowStripPaletteIndex, kDirectionSnaps),
                  0, &cell);
    const win32::POINT at = Screen(Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    std::vector<std::int32_t> opened;
    host::headless::SetIdleHandler([&] {
      if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
      opened.push_back(gDialogLevels[gDialogDepth].dialogId);
      win32::PostMessageA(gDialogWindows[gDialogDepth], win32::WM_COMMAND, 2, 0);
      return true;
    });
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
    host::headless::AdvanceClock(50);
    host::headless::Click(at.x, at.y);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(opened, std::vector<std::int32_t>{c.dialog});
  }
}

}  // namespace
}  // namespace apptest
