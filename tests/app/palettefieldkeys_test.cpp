// A click into the field of the Coordinates or the Prompts palette gives that field the
// keys: both corners of an extruded rectangle typed into the Coordinates palette, then a
// click into the Prompts palette, and the height typed there is the box's height.
#include <algorithm>
#include <string>
#include <vector>

#include "base/eventstate.h"
#include "model/heights.h"
#include "model/objects.h"
#include "platform/host/headless.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/textedit.h"
#include "ui/palettewindows.h"

namespace apptest {
namespace {

// Drives the program through the headless host to check that typed keys follow a click into a
// palette's field. The fixture sets up the current window and a height mode held in a program
// global, which has to be put back afterwards. The helpers turn a field into a screen point, then
// into clicks and keys. The test queues its later input as steps, sends the key that sets them
// off, and measures the object left in the window's project.
class PaletteFieldKeys : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    slot_ = gCurrentWindow;
    ASSERT_GE(slot_, 2);
    WindowRecord& w = gWindowRecords[slot_];
    w.gridSnap = 1;
    w.snapModule[0] = w.snapModule[1] = w.snapModule[2] = 1;
    w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -20, 40, 20);
    // The extrusion's height is asked for after the two corners.
    savedHeightMode_ = gHeightInputMode;
    gHeightInputMode = 1;
    Pump();
  }
  void TearDown() override {
    gHeightInputMode = savedHeightMode_;
    gActiveToolId = 190;
    host::headless::SetIdleHandler(nullptr);
    ShellTest::TearDown();
  }
  // LocalToGlobal works in the current port, so the palette's window is made the port first, and
  // it stays so on return. Adding gGlobalOrigin then turns global coordinates into the screen
  // coordinates the headless mouse takes.
  static Point OnPalette(std::int16_t palette, Point local) {
    SetPort(FloatingPaletteAt(palette)->window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  }
  // The middle of a palette's text field on the screen.
  static Point FieldMiddle(std::int16_t palette, TEHandle field) {
    Rect view{};
    TEGetViewRect(field, &view);
    return OnPalette(palette, Point{(view.left + view.right) / 2, (view.top + view.bottom) / 2});
  }
  // The clock moves on first so that two clicks in the same field are not taken for a double
  // click.
  static void ClickAt(Point p) {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(p.h, p.v);
    host::headless::Click(p.h, p.v);
  }
  static void TypePoint(const char* x, const char* y, const char* z) {
    host::headless::Type(x);
    host::headless::PressKey(win32::VK_TAB);
    host::headless::Type(y);
    host::headless::PressKey(win32::VK_TAB);
    host::headless::Type(z);
    host::headless::PressKey(win32::VK_RETURN);
  }
  std::int16_t slot_ = -1;
  // TearDown runs even when the assertion in SetUp stops it early, and then writes this initial
  // value to the global.
  std::int16_t savedHeightMode_ = 1;
};

TEST_F(PaletteFieldKeys, AClickIntoThePromptsFieldAfterTypedCornersTakesTheHeight) {
  ASSERT_NE(gCoordinateFields[0], nullptr);
  ASSERT_NE(gPromptField, nullptr);
  const Point rest = ScreenPointOf(slot_, ModelPoint{20, 10, 0});
  host::headless::MoveMouse(rest.h, rest.v);
  SelectTool(230);
  gActiveToolId = 230;
  Pump();
  ClickAt(FieldMiddle(kCoordinatesPalette, gCoordinateFields[0]));
  Pump();
  host::headless::Type("0");
  host::headless::PressKey(win32::VK_TAB);
  host::headless::Type("0");
  host::headless::PressKey(win32::VK_TAB);
  host::headless::Type("0");
  // The first corner, 0, 0, 0, is typed but not yet entered: the Return in the last lambda does
  // that, so the steps for the second corner and the height must be queued before it.
  RunStepsWhileToolWaits({[] { ClickAt(FieldMiddle(kCoordinatesPalette, gCoordinateFields[0])); },
                          [] { TypePoint("10", "5", "0"); },
                          [] { ClickAt(FieldMiddle(kPromptsPalette, gPromptField)); },
                          [] {
                            host::headless::Type("3");
                            host::headless::PressKey(win32::VK_RETURN);
                          }},
                         [] {
                           host::headless::PressKey(win32::VK_RETURN);
                           Pump();
                         });
  const WindowRecord& w = gWindowRecords[slot_];
  std::vector<std::int32_t> live;
  // lastObject is an index, not a count, hence the inclusive bound; slots not in use are passed
  // over.
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i)
    if (ObjectSlotInUse(&w.project.objects[i])) live.push_back(i);
  ASSERT_EQ(live.size(), 1u);
  const ObjectRecord& o = w.project.objects[live[0]];
  // The limits start inverted so the first point replaces both. Points at z 0 and 3 give 3, as
  // would 0 and -3, so the direction of the extrusion does not matter.
  double low = 1e9, high = -1e9;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) low = std::min(low, o.points[p].z), high = std::max(high, o.points[p].z);
  EXPECT_NEAR(high - low, 3, 1e-9) << "the height typed into the Prompts palette";
}

}  // namespace
}  // namespace apptest
