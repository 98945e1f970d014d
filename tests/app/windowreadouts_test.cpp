// What the model window and the Coordinates palette show the user in the started
// program: the window strip's cells after a mode is chosen from them, and the cursor's
// readout while a height is dragged and where no point of the plane lies under it.
#include <cstdint>
#include <vector>

#include "model/objects.h"
#include "tests/app/session_fixture.h"
#include "toolbox/windows.h"

namespace apptest {
namespace {

class WindowStripCells : public SessionTest {
 protected:
  Rect Cell(std::int16_t entry) const {
    Rect c{};
    LocalCellRect(gWindowStripPaletteIndex, &W().stripRect, PositionOfEntry(gWindowStripPaletteIndex, entry), 0, &c);
    return c;
  }
  std::vector<std::uint32_t> CellPixels(std::int16_t entry) const {
    const Rect c = Cell(entry);
    std::vector<std::uint32_t> out;
    for (int v = c.top; v < c.bottom; ++v)
      for (int h = c.left; h < c.right; ++h) {
        const win32::POINT q = ScreenPoint(W().window, Point{static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)});
        out.push_back(host::headless::Pixel(q.x, q.y) & 0xFFFFFF);
      }
    return out;
  }
  // A press on the strip's cell, up the pop-out above it to its k-th cell (24 pixels
  // each), and the release there.
  void ChooseFromStrip(std::int16_t entry, int k) {
    const Rect c = Cell(entry);
    const win32::POINT press = ScreenPoint(W().window, Point{static_cast<std::int16_t>((c.left + c.right) / 2),
                                                              static_cast<std::int16_t>((c.top + c.bottom) / 2)});
    const win32::POINT top = ScreenPoint(W().window, Point{c.left, W().stripRect.top});
    std::vector<win32::POINT> cells;
    for (int j = 0; j <= k; ++j) cells.push_back(win32::POINT{press.x, top.y - 1 - j * 24 - 12});
    ASSERT_TRUE(PressAlong(press, cells, 0, [] { Pump(); }));
    Pump();
  }
};

// A direction snap, an object snap and a plane chosen from the strip: the cell shows the
// choice at once, as the strip drawn anew shows it.
TEST_F(WindowStripCells, ACellShowsTheModeChosenFromIt) {
  struct Case {
    const char* what;
    std::int16_t entry;  // the strip's group cell
    int k;               // the pop-out's cell
    std::int16_t WindowRecord::*field;
    std::int16_t value;
  };
  const Case cases[] = {
      {"direction snap 2", 3, 2, &WindowRecord::directionSnap, 2},
      {"object snap 3", 4, 3, &WindowRecord::objectSnap, 3},
      {"plane YZ", 0, 1, &WindowRecord::activePlane, 1},
      {"plane XY again", 0, 0, &WindowRecord::activePlane, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> before = CellPixels(c.entry);
    ChooseFromStrip(c.entry, c.k);
    ASSERT_EQ(W().*c.field, c.value);
    const std::vector<std::uint32_t> shown = CellPixels(c.entry);
    EXPECT_NE(shown, before) << "the cell changed";
    SetPort(W().window);
    InvalRect(&W().stripRect);
    Pump();
    EXPECT_EQ(shown, CellPixels(c.entry)) << "the cell as the strip is drawn";
  }
}

}  // namespace
}  // namespace apptest
