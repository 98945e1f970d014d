// The secondary mouse button in the palettes and the window strip: a press on a group's
// cell opens its pop-out, which follows the mouse while that button is held and chooses
// the tool it is let go on.
#include <vector>

#include "model/activetool.h"
#include "platform/host/headless.h"
#include "tests/app/shell_fixture.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"

namespace apptest {
namespace {

constexpr int kSecondaryButton = 1;

TEST_F(ShellTest, TheSecondaryButtonChoosesFromAPopOut) {
  FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->window, nullptr);
  const ToolPalette& set = gToolPalettes[kModelingToolSet];
  // The first group of more than one tool, and a tool of it that its cell does not show.
  std::int16_t entry = -1, k = -1;
  for (std::int16_t i = 0; i < set.entryCount && entry < 0; ++i) {
    const ToolEntry& e = set.entries[i];
    if (e.state != kGroupEntry || PositionOfEntry(kModelingToolSet, i) < 0) continue;
    const ToolPalette& group = gToolPalettes[e.toolId];
    for (std::int16_t j = group.entryCount - 1; j > 0 && k < 0; --j)
      if (group.entries[j].available && group.entries[j].state != kShownEntry &&
          group.entries[j].state != -kShownEntry && PositionOfEntry(e.toolId, j) == j)
        k = j;
    if (k >= 0) entry = i;
  }
  ASSERT_GE(entry, 0);
  const std::int16_t wanted = gToolPalettes[set.entries[entry].toolId].entries[k].toolId;
  ASSERT_NE(gActiveToolId, wanted);
  Rect c{};
  LocalCellRect(f->contentIndex, &f->contentRect, PositionOfEntry(kModelingToolSet, entry), f->orientation, &c);
  const win32::POINT press = ScreenPoint(f->window, Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  const win32::POINT right = ScreenPoint(f->window, Point{f->contentRect.right, 0});
  // Along the pop-out to its k-th cell with the button held, and let go there.
  std::vector<win32::POINT> cells;
  for (std::int16_t j = 0; j <= k; ++j) cells.push_back(win32::POINT{right.x + 1 + j * 31 + 15, press.y});
  EXPECT_TRUE(PressAlong(press, cells, kSecondaryButton, [] { Pump(); })) << "the pop-out followed the mouse";
  EXPECT_EQ(gActiveToolId, wanted);
}

// The window strip's object snaps: the pop-out stands above the strip, its first cell
// next to the pressed one, a cell 24 pixels high.
TEST_F(ShellTest, TheSecondaryButtonChoosesAnObjectSnapFromTheStrip) {
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  ASSERT_EQ(w.objectSnap, 0);
  const std::int16_t snaps = 4;  // the strip's entry of the object snaps group
  ASSERT_EQ(gToolPalettes[gWindowStripPaletteIndex].entries[snaps].state, kGroupEntry);
  ASSERT_EQ(gToolPalettes[gWindowStripPaletteIndex].entries[snaps].toolId, 3);
  Rect c{};
  LocalCellRect(gWindowStripPaletteIndex, &w.stripRect, PositionOfEntry(gWindowStripPaletteIndex, snaps), 0, &c);
  const win32::POINT press = ScreenPoint(w.window, Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  const win32::POINT top = ScreenPoint(w.window, Point{c.left, w.stripRect.top});
  std::vector<win32::POINT> cells;
  for (int j = 0; j <= 2; ++j) cells.push_back(win32::POINT{press.x, top.y - 1 - j * 24 - 12});
  EXPECT_TRUE(PressAlong(press, cells, kSecondaryButton, [] { Pump(); })) << "the pop-out followed the mouse";
  EXPECT_EQ(w.objectSnap, 2);
}

}  // namespace
}  // namespace apptest
