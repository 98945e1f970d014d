// The Display, View and Windows toggle commands on Untitled-1: display modes and
// what they recompute, preset and standard views with the View menu kept in step,
// projection kinds, the plane projection items and the toggles.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/progress.h"
#include "display/images.h"
#include "display/scene.h"
#include "input/toolinput.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "shell/docwindows.h"
#include "shell/menubar.h"
#include "shell/viewcommands.h"
#include "tests/app/session_fixture.h"
#include "toolbox/controls.h"
#include "views/redraw.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "tests/app/shell_fixture.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"
#include "views/extcursor.h"
#include "views/viewstate.h"
#include "tests/toolbox/menu_text.h"

namespace apptest {
namespace {

constexpr double kDegree = 0.017453292519943295;

class ViewCommands : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(gCurrentWindow, 2);
    SetDialogScript(true);
  }
  void TearDown() override {
    SetDialogScript(false);
    ShellTest::TearDown();
  }
  static WindowRecord& w() { return gWindowRecords[2]; }
  static MenuHandle Menu(int index) { return gMenuHandles[index]; }
  static bool Checked(int index, std::int16_t item) {
    std::int16_t mark = 0;
    GetItemMark(Menu(index), item, &mark);
    return mark != 0;
  }
  static std::vector<std::int16_t> CheckedItems(int index, std::int16_t last) {
    std::vector<std::int16_t> out;
    for (std::int16_t i = 1; i <= last; ++i)
      if (Checked(index, i)) out.push_back(i);
    return out;
  }
};

TEST_F(ViewCommands, DisplayModesRecomputeOrOnlyInvalidate) {
  struct Case {
    std::int16_t item;
    std::uint8_t mode;
    std::int16_t recompute;
    std::int32_t delay;  // the progress delay afterwards
  };
  const Case cases[] = {
      {8, kDisplayHiddenLine, 1, 0},    {8, kDisplayHiddenLine, 1, 0},  // twice: recomputed twice
      {6, kDisplayWireFrame, 0, 120},   {9, kDisplaySurfaceRender, 1, 0},
      {7, kDisplayQuickPaint, 1, 120},  {7, kDisplayQuickPaint, 0, 120},  // already quick paint
      {10, kDisplayShadedRender, 1, 0}, {11, kDisplayLumenField, 1, 0},
  };
  // Quick Paint recomputes on the way in only while its "Show Color" (bit 0) is off.
  const std::uint8_t quick = w().quickPaintOptions;
  w().quickPaintOptions = 0;
  for (const Case& c : cases) {
    w().recomputeDisplay = 0;
    SetProgressShowDelay(120);
    w().addedImageCount = 2;  // region renders over the base image
    DoDisplayMenu(c.item);
    EXPECT_EQ(w().displayMode, c.mode) << "item " << c.item;
    EXPECT_EQ(w().recomputeDisplay, c.recompute) << "item " << c.item;
    EXPECT_EQ(ProgressShowDelay(), c.delay) << "item " << c.item;
    if (c.item <= 9) {
      EXPECT_EQ(w().addedImageCount, 0) << "item " << c.item << ": the added images are dropped";
    }
  }
  // The redraw that follows takes the "show at once" request: the next long job of the
  // run waits its delay again.
  Pump();
  EXPECT_EQ(ProgressShowDelay(), kProgressShowDelay);
  w().quickPaintOptions = quick | 1;
  w().displayMode = kDisplayWireFrame;
  w().recomputeDisplay = 0;
  DoDisplayMenu(7);
  EXPECT_EQ(w().displayMode, kDisplayQuickPaint);
  EXPECT_EQ(w().recomputeDisplay, 0) << "with Show Color on";
  w().quickPaintOptions = quick;
  // A waiting tool is only interrupted by the render items.
  w().displayMode = kDisplayWireFrame;
  gToolInputActive = 1;
  gToolInputInterrupt = 0;
  DoDisplayMenu(10);
  EXPECT_EQ(gToolInputInterrupt, 1);
  EXPECT_EQ(w().displayMode, kDisplayWireFrame);
  gToolInputActive = 0;
  gToolInputInterrupt = 0;

  // Always Clear Rendering Memory and double-sided surfaces toggle project flags.
  const std::int32_t flags = *w().project.projectFlags;
  DoDisplayMenu(14);
  DoDisplayMenu(15);
  EXPECT_EQ(*w().project.projectFlags, flags ^ 0x800 ^ 0x10);
}

TEST_F(ViewCommands, PresetAndStandardViewsSetAnglesAndChecks) {
  ASSERT_EQ(w().projectionKind, 0);
  DoViewMenu(1);
  EXPECT_NEAR(w().viewAngles[0], 60 * kDegree, 1e-12);
  EXPECT_NEAR(w().viewAngles[1], 0, 1e-12);
  EXPECT_NEAR(w().viewAngles[2], 30 * kDegree, 1e-12);
  EXPECT_EQ(w().standardView, -1);
  EXPECT_EQ(CheckedItems(kViewMenuIndex, 13), std::vector<std::int16_t>{1});
  EXPECT_EQ(ShownMenuItemText(kViewMenu, 1), "z= 30\xB0    x= 60\xB0\tCtrl+1");
  EXPECT_TRUE(Checked(kViewMenuIndex, 16));

  // Front with the XY plane active: the ZX plane becomes active.
  w().activePlane = 0;
  DoViewMenu(13);
  EXPECT_EQ(w().standardView, 2);
  EXPECT_EQ(w().negativeSide, 1);
  EXPECT_EQ(w().activePlane, 2);
  EXPECT_NEAR(w().viewAngles[0], 90 * kDegree, 1e-12);
  EXPECT_NEAR(w().viewAngles[1], 270 * kDegree, 1e-12);
  EXPECT_NEAR(w().viewAngles[2], 90 * kDegree, 1e-12);
  EXPECT_EQ(CheckedItems(kViewMenuIndex, 13), std::vector<std::int16_t>{13});
  DoViewMenu(10);  // Right Side
  EXPECT_EQ(w().activePlane, 1);
  EXPECT_EQ(CheckedItems(kViewMenuIndex, 13), std::vector<std::int16_t>{10});

  // Custom angles: Cancel (2) changes nothing, OK takes the dialog's angles.
  ScriptedDialogResults().push_back(2);
  DoViewMenu(6);
  EXPECT_EQ(w().standardView, 1);
  gCustomViewAngles[0] = 0.5;
  gCustomViewAngles[1] = 0.25;
  gCustomViewAngles[2] = 1.5;
  ScriptedDialogResults().push_back(1);
  DoViewMenu(6);
  EXPECT_EQ(w().standardView, -1);
  EXPECT_EQ(w().viewAngles[2], 1.5);
  EXPECT_EQ(CheckedItems(kViewMenuIndex, 13), std::vector<std::int16_t>{6});
}

TEST_F(ViewCommands, IsometricAndObliqueUseTheirOwnPresets) {
  w().displayMode = kDisplayLumenField;
  w().quickPaintOptions = 3;
  DoViewMenu(17);
  EXPECT_EQ(w().projectionKind, 1);
  EXPECT_EQ(w().displayMode, kDisplayWireFrame) << "LumenField falls back to wire frame";
  EXPECT_EQ(w().quickPaintOptions, 0);
  for (std::int16_t i = 8; i <= 13; ++i) EXPECT_FALSE(IsMenuItemEnabled(Menu(kViewMenuIndex), i)) << i;
  EXPECT_TRUE(Checked(kViewMenuIndex, 17));

  RecordedDialogs().clear();
  DoViewMenu(6);
  EXPECT_NEAR(w().inclinationX, 45 * kDegree, 1e-12);
  EXPECT_NEAR(w().inclinationY, 45 * kDegree, 1e-12);
  EXPECT_EQ(w().viewRotation, 0.0);
  EXPECT_EQ(w().isoScaleX, 1.0);
  EXPECT_TRUE(RecordedDialogs().empty()) << "no custom angles dialog";
  EXPECT_EQ(MenuText(kViewMenu, 6), "x= 45\xB0    y= 45\xB0");
  EXPECT_EQ(CheckedItems(kViewMenuIndex, 13), std::vector<std::int16_t>{6});
  // A changed further parameter leaves no preset checked.
  w().isoScaleY = 2;
  UpdateViewMenuItems();
  EXPECT_TRUE(CheckedItems(kViewMenuIndex, 13).empty());

  DoViewMenu(18);
  EXPECT_EQ(w().projectionKind, 4);
  DoViewMenu(4);
  EXPECT_NEAR(w().obliqueInclination, 120 * kDegree, 1e-12);
  EXPECT_EQ(ShownMenuItemText(kViewMenu, 4), "Inclination = 120\xB0\tCtrl+4");
  EXPECT_EQ(CheckedItems(kViewMenuIndex, 13), std::vector<std::int16_t>{4});

  DoViewMenu(16);
  EXPECT_EQ(w().projectionKind, 0);
  for (std::int16_t i = 8; i <= 13; ++i) EXPECT_TRUE(IsMenuItemEnabled(Menu(kViewMenuIndex), i)) << i;
  EXPECT_EQ(MenuText(kViewMenu, 6), "Custom View Angles...");
}

TEST_F(ViewCommands, PlaneProjectionFollowsTheActivePlane) {
  for (std::int16_t code = 0; code <= 7; ++code) {
    w().activePlane = code;
    UpdatePlaneMenus(2);
    EXPECT_EQ(IsMenuItemEnabled(Menu(kViewMenuIndex), 14), code == 3 || code == 7) << code;
  }
  w().activePlane = 3;
  w().projectionKind = 1;
  UpdatePlaneMenus(2);
  EXPECT_FALSE(IsMenuItemEnabled(Menu(kViewMenuIndex), 14));
  w().projectionKind = 0;

  // A projection of the arbitrary plane in its other orientation.
  w().activePlane = 7;
  DoProjectionsMenu(4);
  EXPECT_EQ(w().standardView, 3);
  EXPECT_EQ(w().negativeSide, 1);
  EXPECT_EQ(w().activePlane, 3);
  EXPECT_EQ(CheckedItems(kProjectionsMenuIndex, 6), std::vector<std::int16_t>{4});
}

TEST_F(ViewCommands, WindowsTogglesFlipTheirFlagsAndChecks) {
  struct Case {
    std::int16_t item;
    std::int16_t flag;
  };
  const Case cases[] = {{12, kShowPlaneAxes}, {13, kShowWorldAxes}, {14, kShowGrid}, {15, kShowRulers}};
  for (const Case& c : cases) {
    const std::int16_t before = w().viewWords[kAxisFlagsWord];
    const bool checked = Checked(kWindowsMenuIndex, c.item);
    EXPECT_EQ(DoWindowsToggleItem(2, kWindowsMenu, 9, c.item), 0);
    EXPECT_EQ(w().viewWords[kAxisFlagsWord], before ^ c.flag) << c.item;
    EXPECT_NE(Checked(kWindowsMenuIndex, c.item), checked) << c.item;
    EXPECT_EQ(Checked(kWindowsMenuIndex, c.item), (w().viewWords[kAxisFlagsWord] & c.flag) != 0) << c.item;
  }
  EXPECT_EQ(DoWindowsToggleItem(2, kWindowsMenu, 9, 11), -2);
  EXPECT_EQ(DoWindowsToggleItem(2, kWindowsMenu, 9, 16), -2);
  EXPECT_EQ(DoWindowsToggleItem(-1, kWindowsMenu, 9, 14), -3);
}

// Windows > Extended Cursor with the only window open: the cross shows through the pointer
// as soon as it moves in the window, and goes with the next choice of the item.
TEST_F(ViewCommands, TheExtendedCursorCrossShowsInTheOnlyWindow) {
  ASSERT_EQ(gExtendedCursorFlags & 1, 0);
  SizeWindow(w().window, 700, 500, 1);
  Pump();
  const Rect& r = w().drawingRect;
  const win32::POINT at = ScreenPoint(w().window, Point{(r.left + r.right) / 2 + 7, (r.top + r.bottom) / 2 + 3});
  auto moveThere = [&] {
    host::headless::MoveMouse(at.x + 9, at.y + 5);
    Pump();
    host::headless::MoveMouse(at.x, at.y);
    Pump();
  };
  auto area = [&] {
    std::vector<std::uint32_t> pixels;
    const win32::POINT a = ScreenPoint(w().window, Point{r.left, r.top});
    for (int y = a.y; y < a.y + (r.bottom - r.top); ++y)
      for (int x = a.x; x < a.x + (r.right - r.left); ++x) pixels.push_back(host::headless::Pixel(x, y));
    return pixels;
  };
  // The pixels far from the pointer that differ between two pictures of the area.
  auto farChanges = [&](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    const win32::POINT corner = ScreenPoint(w().window, Point{r.left, r.top});
    const int width = r.right - r.left;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const int x = corner.x + static_cast<int>(i) % width, y = corner.y + static_cast<int>(i) / width;
      if (std::abs(x - at.x) > 20 || std::abs(y - at.y) > 20) n += a[i] != b[i];
    }
    return n;
  };
  moveThere();
  const std::vector<std::uint32_t> plain = area();
  ASSERT_TRUE(QueueMenuChoice("Windows", {10}));
  Pump();
  ASSERT_EQ(gExtendedCursorFlags & 1, 1);
  moveThere();
  const std::vector<std::uint32_t> crossed = area();
  EXPECT_GT(farChanges(plain, crossed), 200) << "the cross's lines run across the window";
  ASSERT_TRUE(QueueMenuChoice("Windows", {10}));
  Pump();
  EXPECT_EQ(gExtendedCursorFlags & 1, 0);
  moveThere();
  EXPECT_EQ(farChanges(plain, area()), 0) << "the cross is gone";
}

// The view parameters dialog of each projection kind; a kind none belongs to (a damaged
// file's named view) opens none, not the axonometric one.
TEST_F(ViewCommands, EachProjectionKindOpensItsOwnParametersDialog) {
  const struct {
    std::int16_t kind, named;
    std::int16_t dialog;  // -1 none
  } cases[] = {{0, 1, 5213}, {0, 0, 5214}, {1, 1, 3000}, {2, 0, 5212}, {4, 1, 3001}, {3, 1, -1}, {8, 0, -1}, {-1, 1, -1}};
  for (const auto& c : cases) {
    RecordedDialogs().clear();
    ScriptedDialogResults().push_back(2);
    ViewParametersDialog(c.kind, c.named);
    ScriptedDialogResults().clear();
    if (c.dialog < 0) {
      EXPECT_TRUE(RecordedDialogs().empty()) << c.kind;
    } else {
      ASSERT_EQ(RecordedDialogs().size(), 1u) << c.kind;
      EXPECT_EQ(RecordedDialogs()[0], c.dialog) << c.kind;
    }
  }
}

TEST_F(ViewCommands, HeightsCheckOneItemUnlessADialogDid) {
  HeightList& list = gHeightLists[0];
  ASSERT_GE(list.last, 1) << "the English heights";
  DoHeightsMenu(4);  // the second height
  EXPECT_EQ(gHeightInputMode, 0);
  EXPECT_EQ(gCurrentHeight, list.values[1]);
  EXPECT_TRUE(Checked(kHeightsMenuIndex, 4));
  EXPECT_FALSE(Checked(kHeightsMenuIndex, 1));
  DoHeightsMenu(1);
  EXPECT_EQ(gHeightInputMode, 1);
  EXPECT_TRUE(Checked(kHeightsMenuIndex, 1));
  EXPECT_FALSE(Checked(kHeightsMenuIndex, 4));
  // Custom... and Edit Menu..., the menu's last two items chosen from the menu bar, open
  // their dialogs whatever the list holds: also with more heights than the menu shows.
  const HeightList saved = list;
  std::vector<double> many(100, 0.0);
  for (int i = 0; i < 70; ++i) many[static_cast<std::size_t>(i)] = 12.0 * (i + 1);
  for (const int count : {list.last + 1, 70}) {
    SCOPED_TRACE(count);
    if (count == 70) list.values = many.data(), list.last = 69;
    RebuildHeightsMenu();
    const int items = CountMItems(Menu(kHeightsMenuIndex));
    for (const auto& [item, dialog] : {std::pair{items - 1, 2981}, std::pair{items, 2923}}) {
      RecordedDialogs().clear();
      ASSERT_TRUE(QueueMenuChoice("Heights", {item}));
      Pump();
      EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{static_cast<std::int16_t>(dialog)}) << item;
    }
  }
  list = saved;
  RebuildHeightsMenu();
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// Tile Windows > Open: four windows on the project in the quadrants of the screen below
// the menu bar and beside the tools strip, each view centred on its drawing rectangle
// at the current scale; tile 4 shares the current window's view unless that is a
// standard one, when it takes View 1.
TEST_F(ViewCommands, TileWindowsOpenLaysOutFourViews) {
  struct Case {
    const char* what;
    bool standard;
  } cases[] = {{"a window showing Top", true}, {"a window showing its own angles", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeWindowCurrent(2, 0);
    if (c.standard) {
      SetStandardProjection(1);
    } else {
      DoViewMenu(2);
      const double own[3] = {0.3, 0.2, 0.1};
      std::memcpy(w().viewAngles, own, sizeof own);
      w().standardView = -1;
    }
    const double scale = w().displayScale;
    double shared[3];
    std::memcpy(shared, w().viewAngles, sizeof shared);
    DoTileWindowsMenu(1);
    std::int16_t tiles[5] = {-1, -1, -1, -1, -1};
    for (std::int16_t s = kFirstDocumentSlot; s < gWindowSlotCount; ++s)
      if (gWindowRecords[s].slotState == kSlotShown && gWindowRecords[s].tilePosition)
        tiles[gWindowRecords[s].tilePosition] = s;
    for (int t = 1; t <= 4; ++t) ASSERT_GE(tiles[t], 0) << t;
    // The quadrants start below the menu bar (its height less 1) and the 20-pixel band.
    Rect screen{};
    GetMainScreenRect(&screen);
    const std::int32_t top = screen.top + 20 + win32::GetSystemMetrics(win32::SM_CYMENU) - 1 + 1 + 20;
    EXPECT_EQ(gWindowRecords[tiles[1]].defaultWindowRect.top, top);
    EXPECT_EQ(gWindowRecords[tiles[4]].defaultWindowRect.top, top);
    EXPECT_EQ(gWindowRecords[tiles[1]].defaultWindowRect.left, screen.left + 34 + 1);
    // Tile 4's view, centred and sized from its drawing rectangle at the display scale.
    const WindowRecord& four = gWindowRecords[tiles[4]];
    const double ppi = four.pixelsPerInch && *four.pixelsPerInch > 0 ? *four.pixelsPerInch : 96.0;
    EXPECT_NEAR(four.viewRect[2] - four.viewRect[0], (four.drawingRect.right - four.drawingRect.left) * scale / ppi, 1e-9);
    EXPECT_NEAR(four.viewRect[0] + four.viewRect[2], 0, 1e-9);
    double expected[3];
    if (c.standard) {
      // View 1's angles, as the View menu gives them to the window.
      MakeWindowCurrent(2, 0);
      DoViewMenu(1);
      std::memcpy(expected, w().viewAngles, sizeof expected);
    } else {
      std::memcpy(expected, shared, sizeof expected);
    }
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(four.viewAngles[i], expected[i]) << i;
    // The tiles go again.
    for (int t = 1; t <= 4; ++t) {
      MakeWindowCurrent(tiles[t], 0);
      DoWindowsMenu(4);
    }
  }
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// Display > Hidden Line and Surface Render through the window's drawing in the
// started program: the scene is composed and drawn, and the vector image is kept.
TEST_F(ShellTest, HiddenLineAndSurfaceRenderDrawTheModel) {
  WindowRecord& w = gWindowRecords[2];
  ASSERT_EQ(GrowObjectArray(2, 1), 0);
  const std::int32_t index = ++*w.project.lastObject;
  ASSERT_EQ(ReserveNewObjectArrays(2, index, 6, 6, 24, 8), 0);
  ObjectRecord& o = w.project.objects[index];
  for (int i = 0; i < 8; ++i) o.points[i] = {-20.0 + 40 * (i & 1), -20.0 + 40 * ((i >> 1) & 1), -20.0 + 40 * ((i >> 2) & 1)};
  o.lastPoint = 7;
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) {
    const std::int32_t face = ++o.lastFace, outline = ++o.lastOutline, first = o.lastSegment + 1;
    o.faces[face] = {outline, 0, 0};
    o.outlines[outline] = {first, 0, outline, outline, face};
    for (int k = 0; k < 4; ++k) o.segments[first + k] = {f[k], 0, -1, first + (k + 3) % 4, first + (k + 1) % 4, outline};
    o.lastSegment += 4;
  }
  const double rect[4] = {-60, -45, 60, 45};
  std::memcpy(w.viewRect, rect, sizeof rect);
  BuildViewMatrices(&w);
  for (const auto& [item, mode] : {std::pair{8, kDisplayHiddenLine}, std::pair{9, kDisplaySurfaceRender}}) {
    DoDisplayMenu(static_cast<std::int16_t>(item));
    Pump();
    WindowRecord& after = gWindowRecords[2];
    EXPECT_EQ(after.displayMode, mode) << item;
    ASSERT_NE(after.sceneState, nullptr);
    EXPECT_EQ(after.sceneState->composed, 1) << item;
    EXPECT_GE(after.sceneState->lastObject, 0) << item;
    win32::POINT origin{0, 0};
    win32::ClientToScreen(after.window, &origin);
    const std::uint32_t ground = host::headless::Pixel(origin.x + after.drawingRect.left + 2, origin.y + after.drawingRect.top + 2) & 0xFFFFFF;
    int drawn = 0;
    for (int y = after.drawingRect.top; y < after.drawingRect.bottom; y += 2)
      for (int x = after.drawingRect.left; x < after.drawingRect.right; x += 2)
        drawn += (host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF) != ground;
    EXPECT_GT(drawn, 50) << item;
    if (mode == kDisplayHiddenLine) {
      EXPECT_EQ(after.imageValid, 1) << "the visible lines are the vector image";
    } else {
      EXPECT_EQ(after.sceneState->sortState, 0) << "sorted and painted";
    }
  }
}


class ViewRoad : public SessionTest {};

// A hidden-line picture of a perspective view records whether it shows the whole model:
// the model's extent in the view, in the view rectangle's own units, is inside the view
// rectangle with a box at the target and one low in the picture, nearer the eye, and not
// once a third box lies far off to the side (in front of the eye, which looks at the origin
// from x 418, y -724).
TEST_F(ViewRoad, APerspectivePictureKnowsWhetherItShowsTheWholeModel) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  ASSERT_TRUE(QueueMenuChoice("View", {19}));  // Perspective
  Pump();
  ASSERT_TRUE(W().projectionKind & kPerspective);
  struct Case {
    std::vector<std::string> box;  // another box first, when given
    std::int16_t whole;
  };
  for (const Case& c : {Case{{}, 1}, Case{{"200,-350,0", "220,-330,0", "10"}, 1},
                        Case{{"1300,1700,0", "1320,1720,0", "10"}, 0}}) {
    if (!c.box.empty()) {
      CtrlKey('W');
      TypeInput(c.box);
    }
    CtrlKey('H');
    Pump();
    ASSERT_EQ(W().displayMode, kDisplayHiddenLine);
    ASSERT_EQ(W().imageValid, 1);
    EXPECT_EQ(W().imageShowsWholeModel, c.whole) << c.box.size();
  }
}


// A pan by the scroll bar's up arrow moves the picture, not the floating palettes over it:
// below the Surface Styles palette, where the picture moves down to, the window shows what a
// redraw of it shows, not a copy of the palette.
TEST_F(ViewRoad, APanMovesThePictureNotThePalettesOverIt) {
  const FloatingPalette* styles = FloatingPaletteAt(kStylesPalette);
  ASSERT_TRUE(styles && styles->window && win32::IsWindowVisible(styles->window));
  win32::RECT over{}, window{};
  win32::GetWindowRect(styles->window, &over);
  win32::GetWindowRect(W().window, &window);
  ASSERT_LT(over.bottom + 160, window.bottom);
  // The band under the palette that three steps of the pan move the picture into.
  const auto band = [&] {
    std::vector<std::uint32_t> out;
    for (int y = over.bottom + 2; y < over.bottom + 150; ++y)
      for (int x = std::max<int>(over.left, window.left + 2); x < over.right; ++x) out.push_back(host::headless::Pixel(x, y));
    return out;
  };
  Rect bar{};
  GetControlBounds(W().verticalBar, &bar);
  const win32::POINT arrow = ScreenPoint(W().window, Point{(bar.left + bar.right) / 2, bar.top + 6});
  for (int k = 0; k < 3; ++k) {
    host::headless::AdvanceClock(1000);
    host::headless::Click(arrow.x, arrow.y);
    Pump();
  }
  Pump();
  const std::vector<std::uint32_t> panned = band();
  InvalidateWindowDrawing(slot_);
  Pump();
  const std::vector<std::uint32_t> redrawn = band();
  ASSERT_EQ(panned.size(), redrawn.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < panned.size(); ++i) differ += panned[i] != redrawn[i];
  EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace apptest
