// The dialogs behind the Surface Styles and Lights palettes in the running program:
// Option-click and the header run the list dialogs with the palette greyed, a click
// past the last style or light makes a new one that Cancel takes out again, mode
// switches remember sizes, and a new sun's redraw waits while Shift is held.
#include <vector>

#include "base/listpalettes.h"
#include "model/colors.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/undo.h"
#include "model/windowupdates.h"
#include "shell/docwindows.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"

namespace {

// Set while the styles dialog would be on the screen.
bool gStylesGreyedDuringDialog = false;
int gDialogsRun = 0;

void NoteGreyedPalette() {
  ++gDialogsRun;
  const FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
  gStylesGreyedDuringDialog = f && (f->flags & kPaletteBodyCleared);
  BeginDeferredUpdatesAll();
}

class PaletteDialogs : public apptest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    slot_ = gCurrentWindow;
    ASSERT_GE(slot_, 0);
    SetDialogScript(true);
    RecordedDialogs().clear();
    ScriptedDialogResults().clear();
    gClickCount = 1;
  }
  void TearDown() override {
    SetDialogScript(false);
    gClickCount = 1;
    // The swatch mode outlives the program here; a run starts with small swatches.
    gStylePaletteMode = 2;
    ShellTest::TearDown();
  }
  WindowRecord& W() { return gWindowRecords[slot_]; }
  static EventRecord Event(std::int16_t modifiers) {
    EventRecord e{};
    e.modifiers = modifiers;
    return e;
  }
  static Rect PortOf(std::int16_t palette) {
    Rect r{};
    GetPortRect(&r, FloatingPaletteAt(palette)->window);
    return r;
  }
  // A click in a light row's column (row 0 is the first light).
  static Point LightPoint(const Rect& list, std::int16_t row, std::int16_t column) {
    const Rect cell = LightCellRect(list, row, column);
    return Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  }
  std::int16_t slot_ = -1;
};

TEST_F(PaletteDialogs, OptionClickRunsTheStylesDialogGreyedThenScrollsToTheCurrentStyle) {
  const FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
  ASSERT_TRUE(f && f->window && f->scrollBar);
  ASSERT_EQ(CountNamedItems(W().surfaceStyles), 16);
  gStylePaletteMode = 2;
  W().surfaceStyles->currentItem = NamedItemAtPosition(W().surfaceStyles, 15);
  SetControlValue(f->scrollBar, 0);
  // The real runner, so that the palette can be seen greyed while the dialog runs.
  SetDialogScript(false);
  SetDialogUpdateHooks(NoteGreyedPalette, EndDeferredUpdatesAll);
  gDialogsRun = 0;
  const Rect port = PortOf(kStylesPalette);
  const EventRecord option = Event(optionKey);
  EXPECT_EQ(SurfaceStylePaletteClick(f->window, &port, Point{port.left + 20, port.top + 30}, &option, f->scrollBar,
                                     nullptr, 0),
            -1);
  SetDialogUpdateHooks(BeginDeferredUpdatesAll, EndDeferredUpdatesAll);
  EXPECT_EQ(gDialogsRun, 1);
  EXPECT_TRUE(gStylesGreyedDuringDialog);
  EXPECT_FALSE(FloatingPaletteAt(kStylesPalette)->flags & kPaletteBodyCleared);
  // Style 16 is in row 3 of a grid of 4 columns, 2 rows visible.
  const GridPaletteLayout g =
      ComputeGridPaletteLayout(port.right - port.left, port.bottom - port.top, 2, 0, 16);
  EXPECT_EQ(GetControlValue(f->scrollBar), 15 / g.columns + 1 - g.rows);
}

TEST_F(PaletteDialogs, PastTheLastStyleANewStyleRunsItsDialogAndCancelTakesItOut) {
  NamedList* styles = W().surfaceStyles;
  WindowColorTable* colors = W().colorTable;
  gStylePaletteMode = 2;
  const Rect list{0, 0, 200, 300};  // 5 columns, 7 rows: all 16 and the cell after them
  const Point pastEnd{4 + 36 * 1 + 5, 16 + 36 * 3 + 5};
  const std::int16_t current = styles->currentItem, color = colors->currentColor;

  ScriptedDialogResults().push_back(cancel);
  EXPECT_EQ(SurfaceStylePaletteClick(nullptr, &list, pastEnd, nullptr, nullptr, nullptr, 1), -1);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{8010}));
  EXPECT_EQ(CountNamedItems(styles), 16);
  EXPECT_EQ(styles->currentItem, current);
  EXPECT_EQ(colors->currentColor, color);

  // The Select Surface Style list and a click right of the last column make nothing.
  RecordedDialogs().clear();
  EXPECT_EQ(SurfaceStylePaletteClick(nullptr, &list, pastEnd, nullptr, nullptr, nullptr, 2), -1);
  std::int16_t column = -1;
  EXPECT_EQ(SurfaceStylePaletteClick(nullptr, &list, Point{4 + 36 * 5 + 2, 20}, nullptr, nullptr, &column, 1), -1);
  EXPECT_EQ(column, 5);
  EXPECT_TRUE(RecordedDialogs().empty());
  EXPECT_EQ(CountNamedItems(styles), 16);

  ScriptedDialogResults().push_back(ok);
  SurfaceStylePaletteClick(nullptr, &list, pastEnd, nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(CountNamedItems(styles), 17);
  EXPECT_EQ(styles->lastItem, styles->currentItem);
  EXPECT_EQ(colors->currentColor, styles->currentItem + 1);

  // A double click on the current style runs its parameters dialog.
  RecordedDialogs().clear();
  gClickCount = 2;
  ScriptedDialogResults().push_back(ok);
  EXPECT_EQ(SurfaceStylePaletteClick(nullptr, &list, pastEnd, nullptr, nullptr, nullptr, 1), 16);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{8010}));
}

TEST_F(PaletteDialogs, ModeButtonsRememberEachModesSizeAndTheListScrolls) {
  FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
  ASSERT_TRUE(f && f->window);
  gStylePaletteMode = 2;
  const Rect small = PortOf(kStylesPalette);
  const Point large{small.left + 15 + 7, small.bottom - 7};
  EXPECT_EQ(SurfaceStylePaletteClick(f->window, &small, large, nullptr, f->scrollBar, nullptr, 0), -3);
  EXPECT_EQ(gStylePaletteMode, 1);
  const Rect big = PortOf(kStylesPalette);
  EXPECT_EQ((big.right - big.left - 21) % 68, 0) << "snapped to whole large cells";
  const GridPaletteLayout g = ComputeGridPaletteLayout(big.right - big.left, big.bottom - big.top, 1, 0, 16);
  EXPECT_EQ(f->contentIndex, g.columns + g.rows * 256);
  EXPECT_EQ(GetControlMaximum(f->scrollBar), g.scrollRange);
  // Back to small swatches: the size it had in that mode.
  const Point smallButton{big.left + 30 + 7, big.bottom - 7};
  EXPECT_EQ(SurfaceStylePaletteClick(f->window, &big, smallButton, nullptr, f->scrollBar, nullptr, 0), -3);
  const Rect again = PortOf(kStylesPalette);
  EXPECT_EQ(again.right - again.left, small.right - small.left);
  EXPECT_EQ(again.bottom - again.top, small.bottom - small.top);

  // A dialog's list scrolls by rows and pages within its range.
  const Rect list{0, 0, 4 * 36 + 19, 27 + 2 * 36};  // 4 x 2 of 16: range 3
  SetGridListMode(f->window, f->scrollBar, -1, &list, 2, 0, &gStyleDialogListSizes, CountSurfaceStyles);
  EXPECT_EQ(GetControlMaximum(f->scrollBar), 3);
  SetControlValue(f->scrollBar, 0);
  ScrollSurfaceStyleList(f->scrollBar, inDownButton);
  EXPECT_EQ(GetControlValue(f->scrollBar), 1);
  ScrollSurfaceStyleList(f->scrollBar, inPageDown);
  EXPECT_EQ(GetControlValue(f->scrollBar), 3);
  ScrollSurfaceStyleList(f->scrollBar, inPageUp);
  EXPECT_EQ(GetControlValue(f->scrollBar), 1);
  RefreshSurfaceStylePalette();
}

TEST_F(PaletteDialogs, BelowTheLastLightANewLightIsUndoableAndCancelRemovesIt) {
  NamedList* lights = W().lights;
  ASSERT_EQ(CountNamedItems(lights), 1);
  const Rect list{0, 0, 133, 120};
  const Point below = LightPoint(list, 2, 2);

  ScriptedDialogResults().push_back(cancel);
  ClickLightsPalette(nullptr, &list, below, nullptr, nullptr);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{3005}));
  EXPECT_EQ(CountNamedItems(lights), 1);
  EXPECT_EQ(W().lights->currentItem, lights->firstItem);

  ScriptedDialogResults().push_back(ok);
  ClickLightsPalette(nullptr, &list, below, nullptr, nullptr);
  ASSERT_EQ(CountNamedItems(lights), 2);
  EXPECT_EQ(lights->lastItem, lights->currentItem);
  // The step of the new light takes it away again.
  ASSERT_EQ(UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1), 1);
  EXPECT_EQ(CountNamedItems(W().lights), 1);

  // The header's kind and name, and Option in a row, run the Lights dialog; a
  // double click on a light's name its parameters.
  RecordedDialogs().clear();
  const EventRecord option = Event(optionKey);
  ClickLightsPalette(nullptr, &list, Point{5, 15}, nullptr, nullptr);
  ClickLightsPalette(nullptr, &list, Point{40, 15}, nullptr, nullptr);
  ClickLightsPalette(nullptr, &list, LightPoint(list, 0, 4), &option, nullptr);
  gClickCount = 2;
  ScriptedDialogResults().push_back(cancel);
  ClickLightsPalette(nullptr, &list, LightPoint(list, 0, 2), nullptr, nullptr);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{3004, 3004, 3004, 3005}));
  EXPECT_EQ(CountNamedItems(W().lights), 1);

  // In a project without lights the cancelled one goes quietly.
  gClickCount = 1;
  const std::int16_t only = W().lights->firstItem;
  MarkLightDeleted(LightAt(W().lights, only));
  RelinkNamedItem(W().lights, only, -1, kRelinkUnlinkFirst);
  ASSERT_EQ(CountNamedItems(W().lights), 0);
  RecordedAlerts().clear();
  ScriptedDialogResults().push_back(cancel);
  ClickLightsPalette(nullptr, &list, LightPoint(list, 0, 2), nullptr, nullptr);
  EXPECT_EQ(CountNamedItems(W().lights), 0);
  EXPECT_TRUE(RecordedAlerts().empty());
}

TEST_F(PaletteDialogs, WithShiftHeldANewSunRedrawsQuickPaintOnlyOnRelease) {
  NamedList* lights = W().lights;
  ScriptedDialogResults().push_back(ok);
  const Rect list{0, 0, 133, 120};
  ClickLightsPalette(nullptr, &list, LightPoint(list, 1, 2), nullptr, nullptr);
  ASSERT_EQ(CountNamedItems(lights), 2);
  const std::int16_t second = NamedItemAtPosition(lights, 1), first = NamedItemAtPosition(lights, 0);
  ASSERT_EQ(LightAt(lights, second)->type, kDistantLight);
  W().lightSettings->sunLight = first;

  // Wire frame shows no sun: nothing waits.
  W().displayMode = kDisplayWireFrame;
  gPendingRedraw = 0;
  const EventRecord shift = Event(shiftKey);
  ClickLightsPalette(nullptr, &list, LightPoint(list, 1, 1), &shift, nullptr);
  EXPECT_EQ(W().lightSettings->sunLight, second);
  EXPECT_EQ(gPendingRedraw, 0);

  W().displayMode = kDisplayQuickPaint;
  host::headless::KeyDown(win32::VK_SHIFT);
  ClickLightsPalette(nullptr, &list, LightPoint(list, 0, 1), &shift, nullptr);
  EXPECT_EQ(W().lightSettings->sunLight, first);
  EXPECT_EQ(gPendingRedraw & 1, 1);
  Pump();
  EXPECT_EQ(gPendingRedraw & 1, 1) << "still held";
  host::headless::KeyUp(win32::VK_SHIFT);
  Pump();
  EXPECT_EQ(gPendingRedraw, 0);
  W().displayMode = kDisplayWireFrame;
}

// The share of dark pixels of a palette rectangle as the screen shows it.
double DarkShare(WindowPtr window, const Rect& r) {
  int dark = 0, all = 0;
  for (std::int32_t y = r.top; y < r.bottom; ++y)
    for (std::int32_t x = r.left; x < r.right; ++x) {
      const win32::POINT p = apptest::ScreenPoint(window, Point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
      const std::uint32_t c = host::headless::Pixel(p.x, p.y);
      dark += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 128 ? 1 : 0;
      ++all;
    }
  return all ? static_cast<double>(dark) / all : 0;
}

TEST_F(PaletteDialogs, TheCurrentStyleIsInvertedInTheListAndFramedInLargeSwatches) {
  ShowHidePalette(kStylesPalette, 1, 1);
  FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
  ASSERT_TRUE(f && f->window);
  MoveWindow(f->window, 300, 200, 1);
  W().surfaceStyles->currentItem = NamedItemAtPosition(W().surfaceStyles, 1);
  gStylePaletteMode = 2;
  // The list-mode button, then the large-swatch one, as the user clicks them.
  Rect port = PortOf(kStylesPalette);
  SurfaceStylePaletteClick(f->window, &port, Point{port.left + 7, port.bottom - 7}, nullptr, f->scrollBar, nullptr, 0);
  ASSERT_EQ(gStylePaletteMode, 0);
  SetControlValue(f->scrollBar, 0);
  Pump();
  port = PortOf(kStylesPalette);
  const Rect other{port.left + 1, port.top + 12, port.right - 16, port.top + 24};
  const Rect current{port.left + 1, port.top + 24, port.right - 16, port.top + 36};
  EXPECT_GT(DarkShare(f->window, current), 0.6) << "the current style's row is inverted";
  EXPECT_LT(DarkShare(f->window, other), 0.3);

  SurfaceStylePaletteClick(f->window, &port, Point{port.left + 15 + 7, port.bottom - 7}, nullptr, f->scrollBar,
                           nullptr, 0);
  ASSERT_EQ(gStylePaletteMode, 1);
  SetControlValue(f->scrollBar, 0);
  Pump();
  port = PortOf(kStylesPalette);
  // Cells of 68 x 80 from (4, 16); the swatch 64 square, its name strip under it.
  auto strip = [&](int column) {
    const std::int32_t x = port.left + 4 + 68 * column + 2, y = port.top + 16 + 64;
    return Rect{x, y + 1, x + 64, y + 12};
  };
  EXPECT_GT(DarkShare(f->window, strip(1)), 0.5) << "the current style's name strip is inverted";
  EXPECT_LT(DarkShare(f->window, strip(0)), 0.3);
}

}  // namespace
