// What the screen shows after a user's step, in the started program: tools are chosen
// in the Tools palette, input is posted at window pixels, and what is left on the
// screen is compared with a full redraw of the model.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/modes.h"
#include "kernel/scene.h"
#include "model/objects.h"
#include "platform/host/headless.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/menus.h"
#include "platform/win32/paths.h"
#include "shell/tooldispatch.h"
#include "symbols/library/symboldata.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/textedit.h"
#include "tools/symbols/symbolspalette.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

// The screen point of a point in a window's port.
win32::POINT ScreenPointOf(WindowPtr window, Point local) {
  GrafPtr saved = CurrentPort();
  SetPort(window);
  LocalToGlobal(&local);
  if (saved) SetPort(saved);
  return win32::POINT{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
}

// Runs the steps one at a time whenever the program waits for input with nothing
// queued (a pop-out's tracking, a tool's wait), after `start` posted the first input.
void RunSteps(std::vector<std::function<void()>> steps, const std::function<void()>& start) {
  std::deque<std::function<void()>> queue(steps.begin(), steps.end());
  host::headless::SetIdleHandler([&queue] {
    if (queue.empty()) return false;
    const std::function<void()> step = queue.front();
    queue.pop_front();
    step();
    return true;
  });
  start();
  ShellTest::Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(queue.empty()) << queue.size() << " steps left";
}

// The file type a file dialog shows.
std::string FileTypeShown(win32::HWND dialog) {
  char text[128] = "";
  const auto at = win32::SendDlgItemMessageA(dialog, win32::cmb1, win32::CB_GETCURSEL, 0, 0);
  if (at >= 0)
    win32::SendDlgItemMessageA(dialog, win32::cmb1, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(at),
                               reinterpret_cast<win32::LPARAM>(text));
  return std::string(text);
}

// The started program with the model window it opens.
class ScreenSteps : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    slot_ = gCurrentWindow;
    ASSERT_GE(slot_, 2);
  }
  WindowRecord& W() const { return gWindowRecords[slot_]; }

  // Chooses a tool of the modeling set in the Tools palette: a click on its cell, or a
  // press on its group's cell and a release on its cell of the pop-out.
  void ChooseTool(std::int16_t toolId) {
    ASSERT_TRUE(ChooseToolInPalette(toolId, [] { Pump(); })) << "no cell for tool " << toolId;
  }

  // Chooses a menu item with the keyboard as a user can: Alt, the title by arrows, then
  // down to each item by its position (separators are passed over) and Return.
  // Steps given run after the choice (in a dialog it opens).
  void ChooseMenuItem(int title, std::vector<int> items, const std::vector<std::function<void()>>& then = {}) {
    win32::HMENU menu = win32::GetSubMenu(win32::GetMenu(gFrameWindow), title);
    std::vector<std::function<void()>> keys;
    for (int i = 0; i < title; ++i) keys.push_back(Key(win32::VK_RIGHT));
    keys.push_back(Key(win32::VK_DOWN));
    for (int item : items) {
      for (int i = 0; i < item; ++i)
        if (!(win32::GetMenuState(menu, static_cast<win32::UINT>(i), win32::MF_BYPOSITION) & win32::MF_SEPARATOR))
          keys.push_back(Key(win32::VK_DOWN));
      keys.push_back(Key(win32::VK_RETURN));
      menu = win32::GetSubMenu(menu, item);
    }
    keys.insert(keys.end(), then.begin(), then.end());
    RunSteps(keys, [] { host::headless::PressKey(win32::VK_MENU); });
  }
  // The document windows in front-to-back order.
  static std::vector<WindowPtr> DocumentWindowsFrontToBack() {
    std::vector<WindowPtr> out;
    for (win32::HWND h = win32::GetWindow(gFrameWindow, win32::GW_CHILD); h; h = win32::GetWindow(h, win32::GW_HWNDNEXT))
      for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot; ++s)
        if (gWindowRecords[s].slotState == kSlotShown && gWindowRecords[s].window == h) out.push_back(h);
    return out;
  }

  // A click on an item of the dialog on top.
  static std::function<void()> ClickDialogItem(int item) {
    return [item] {
      ASSERT_GE(gDialogDepth, 0);
      dialogtest::ClickItem(gDialogWindows[gDialogDepth], item);
    };
  }

  std::function<void()> ClickLocal(Point local) {
    return [this, local] {
      host::headless::AdvanceClock(2000);
      const win32::POINT p = ScreenPointOf(W().window, local);
      host::headless::Click(p.x, p.y);
    };
  }
  std::function<void()> MoveLocal(Point local) {
    return [this, local] {
      const win32::POINT p = ScreenPointOf(W().window, local);
      host::headless::MoveMouse(p.x, p.y);
    };
  }
  // A moment with no input: the program updates its windows.
  static std::function<void()> Pause() {
    return [] { host::headless::AdvanceClock(100); };
  }
  static std::function<void()> Key(win32::UINT vk) {
    return [vk] { host::headless::PressKey(vk); };
  }
  // A point of the drawing area.
  Point At(std::int32_t dh, std::int32_t dv) const { return Point{W().drawingRect.left + dh, W().drawingRect.top + dv}; }
  // The window point of a point of the XY plane.
  Point WindowOf(double x, double y) const {
    ModelPoint p{x, y, 0};
    Point out{};
    WorldToWindowPoint(slot_, &p, &out);
    return out;
  }
  // A power of two of model length that reaches at least the pixels along x from the origin.
  double LengthOfPixels(std::int32_t pixels) const {
    double s = 1;
    auto reach = [&] { return std::abs(WindowOf(s, 0).h - WindowOf(0, 0).h) + std::abs(WindowOf(s, 0).v - WindowOf(0, 0).v); };
    while (reach() < pixels) s *= 2;
    return s;
  }

  // The drawing area's pixels.
  std::vector<std::uint32_t> DrawingPixels(std::int16_t slot) {
    std::vector<std::uint32_t> out;
    const Rect& r = gWindowRecords[slot].drawingRect;
    const win32::POINT origin = ScreenPointOf(gWindowRecords[slot].window, Point{0, 0});
    for (std::int32_t v = r.top; v < r.bottom; ++v)
      for (std::int32_t h = r.left; h < r.right; ++h)
        out.push_back(host::headless::Pixel(origin.x + h, origin.y + v) & 0xFFFFFF);
    return out;
  }
  // The first pixels (window points) that differ from a full redraw of the window.
  std::vector<std::string> LeftOverPixels(std::int16_t slot = -1) {
    if (slot < 0) slot = slot_;
    const std::vector<std::uint32_t> shown = DrawingPixels(slot);
    InvalidateWindowDrawing(slot);
    Pump();
    const std::vector<std::uint32_t> redrawn = DrawingPixels(slot);
    std::vector<std::string> out;
    const Rect& r = gWindowRecords[slot].drawingRect;
    const std::int32_t width = r.right - r.left;
    for (std::size_t i = 0; i < shown.size() && out.size() < 12; ++i)
      if (shown[i] != redrawn[i])
        out.push_back(std::to_string(r.left + std::int32_t(i) % width) + "," +
                      std::to_string(r.top + std::int32_t(i) / width));
    return out;
  }
  std::int32_t ObjectCount() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i) n += ObjectSlotInUse(&W().project.objects[i]) ? 1 : 0;
    return n;
  }

  // A new library made through Options > Symbols > Symbol Libraries... and its New...
  // button; answers the file type the save dialog offered.
  std::string NewLibrary(const std::string& folder, const char* name) {
    constexpr int kOptionsTitle = 6, kSymbolsItem = 13, kLibrariesItem = 0, kNewLibrary = 4, kOk = 1;
    const std::string path = win32::WindowsPath(folder) + "\\" + name;
    std::string type;
    ChooseMenuItem(kOptionsTitle, {kSymbolsItem, kLibrariesItem},
                   {ClickDialogItem(kNewLibrary), [&] {
                      const win32::HWND dialog = win32::GetActiveWindow();
                      type = FileTypeShown(dialog);
                      win32::SetDlgItemTextA(dialog, win32::edt1, path.c_str());
                      win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
                    },
                    ClickDialogItem(kOk)});
    return type;
  }

  std::int16_t slot_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Feedback of the shape tools.

TEST_F(ScreenSteps, ShapeToolsLeaveNoMarkersBehind) {
  struct Case {
    const char* name;
    std::int16_t tool;
    std::vector<Point> clicks;
  };
  const Case cases[] = {
      {"rectangle", 230, {At(300, 300), At(420, 380)}},
      {"square by centre", 232, {At(500, 200), At(540, 240)}},
      {"circle by three points", 242, {At(200, 420), At(260, 470), At(320, 430)}},
  };
  ChooseTool(200);  // flat shapes: no height to drag
  for (const Case& c : cases) {
    ChooseTool(c.tool);
    const std::int32_t before = ObjectCount();
    std::vector<std::function<void()>> steps{Pause(), Pause()};
    for (std::size_t i = 1; i < c.clicks.size(); ++i) {
      steps.push_back(MoveLocal(Point{c.clicks[i].h - 5, c.clicks[i].v - 5}));
      steps.push_back(Pause());
      steps.push_back(ClickLocal(c.clicks[i]));
    }
    RunSteps(steps, ClickLocal(c.clicks[0]));
    EXPECT_EQ(ObjectCount(), before + 1) << c.name;
    host::headless::SavePng(BuildFolder() + "/steps_" + std::to_string(c.tool) + ".png");
    EXPECT_EQ(LeftOverPixels(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(ScreenSteps, EscapeAfterOneOrTwoClicksLeavesNoMark) {
  ChooseTool(200);
  struct Case {
    std::int16_t tool;
    std::vector<Point> clicks;
  };
  const Case cases[] = {{230, {At(300, 300)}}, {242, {At(200, 420), At(260, 470)}}};
  for (const Case& c : cases) {
    ChooseTool(c.tool);
    std::vector<std::function<void()>> steps{Pause(), Pause()};
    for (std::size_t i = 1; i < c.clicks.size(); ++i) {
      steps.push_back(ClickLocal(c.clicks[i]));
      steps.push_back(Pause());
    }
    steps.push_back(MoveLocal(At(400, 100)));
    steps.push_back(Key(win32::VK_ESCAPE));
    RunSteps(steps, ClickLocal(c.clicks[0]));
    EXPECT_EQ(ObjectCount(), 0) << c.tool;
    EXPECT_EQ(LeftOverPixels(), std::vector<std::string>{}) << c.tool;
  }
}

// ---------------------------------------------------------------------------------------------
// The axis a lathe turns about.

TEST_F(ScreenSteps, TheLatheAxisIsDrawnBackInItsOwnColour) {
  auto window = [this](double x, double y) { return WindowOf(x, y); };
  const double s = LengthOfPixels(150);
  ChooseTool(200);
  ChooseTool(230);
  RunSteps({Pause(), ClickLocal(window(0.6 * s, 0.5 * s))}, ClickLocal(window(0.3 * s, 0.2 * s)));
  ASSERT_EQ(ObjectCount(), 1);
  ChooseTool(212);
  const Point edge = window(0.3 * s, 0.35 * s), axis = window(-0.5 * s, 0);
  RunSteps({Pause(), ClickLocal(axis)}, ClickLocal(edge));
  host::headless::SavePng(BuildFolder() + "/steps_lathe.png");
  EXPECT_EQ(ObjectCount(), 2);
  EXPECT_EQ(LeftOverPixels(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Window commands.

TEST_F(ScreenSteps, TileWindowsOpenPutsTheFourTilesInFrontAndCloseShutsThemAll) {
  constexpr int kWindowsTitle = 2, kTileItem = 2;
  const WindowPtr original = W().window;
  ChooseMenuItem(kWindowsTitle, {kTileItem, 0});
  std::vector<std::int16_t> tiles;
  for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot; ++s)
    if (gWindowRecords[s].slotState == kSlotShown && gWindowRecords[s].tilePosition) tiles.push_back(s);
  ASSERT_EQ(tiles.size(), 4u);
  const std::vector<WindowPtr> order = DocumentWindowsFrontToBack();
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order.back(), original) << "the window the tiles were made from lies behind all four";
  EXPECT_EQ(gWindowRecords[gCurrentWindow].tilePosition, 4);

  // The user clicks the first tile, then closes the tiles.
  WindowRecord& first = gWindowRecords[tiles[0]];
  ASSERT_EQ(first.tilePosition, 1);
  const win32::POINT inside =
      ScreenPointOf(first.window, Point{(first.drawingRect.left + first.drawingRect.right) / 2, first.drawingRect.top + 5});
  host::headless::AdvanceClock(2000);
  host::headless::Click(inside.x, inside.y);
  Pump();
  ASSERT_EQ(gCurrentWindow, tiles[0]);
  ChooseMenuItem(kWindowsTitle, {kTileItem, 1});
  EXPECT_EQ(DocumentWindowsFrontToBack(), std::vector<WindowPtr>{original});
}

TEST_F(ScreenSteps, WindowSetupRedrawsTheWholeWindow) {
  constexpr int kOptionsTitle = 6, kWindowSetupItem = 0, kShowGridBox = 22, kOk = 1;
  ASSERT_NE(W().viewWords[kAxisFlagsWord] & kShowGrid, 0);
  ChooseMenuItem(kOptionsTitle, {kWindowSetupItem}, {ClickDialogItem(kShowGridBox), ClickDialogItem(kOk)});
  EXPECT_EQ(W().viewWords[kAxisFlagsWord] & kShowGrid, 0);
  EXPECT_EQ(LeftOverPixels(), std::vector<std::string>{}) << "the grid is gone everywhere";

  // A second window of the project takes the setup too with "All Windows".
  constexpr int kWindowsTitle = 2, kNewWindowItem = 0, kAllWindowsBox = 25;
  ChooseMenuItem(kWindowsTitle, {kNewWindowItem});
  const std::int16_t second = gCurrentWindow;
  ASSERT_NE(second, slot_);
  ChooseMenuItem(kOptionsTitle, {kWindowSetupItem},
                 {ClickDialogItem(kShowGridBox), ClickDialogItem(kAllWindowsBox), ClickDialogItem(kOk)});
  EXPECT_NE(W().viewWords[kAxisFlagsWord] & kShowGrid, 0);
  EXPECT_EQ(LeftOverPixels(slot_), std::vector<std::string>{}) << "the window behind";
  EXPECT_EQ(LeftOverPixels(second), std::vector<std::string>{});
}

TEST_F(ScreenSteps, TheAboutBoxShowsItsWholePicture) {
  constexpr int kOptionsTitle = 6;
  const int about = win32::GetMenuItemCount(win32::GetSubMenu(win32::GetMenu(gFrameWindow), kOptionsTitle)) - 1;
  // The picture's corners are dark blue, unlike the window and the menu under the box.
  std::vector<std::string> notPicture;
  ChooseMenuItem(kOptionsTitle, {about}, {Pause(), [&] {
                   ASSERT_GE(gDialogDepth, 0);
                   win32::HWND box = gDialogWindows[gDialogDepth];
                   win32::RECT r{};
                   win32::GetClientRect(box, &r);
                   for (win32::POINT p : {win32::POINT{6, 6}, win32::POINT{r.right - 6, 6}, win32::POINT{6, r.bottom - 6},
                                          win32::POINT{r.right - 6, r.bottom - 6}}) {
                     win32::ClientToScreen(box, &p);
                     const std::uint32_t c = host::headless::Pixel(p.x, p.y);
                     const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
                     if (!(blue > red + 0x20 && red + green + blue < 0x180)) notPicture.push_back(std::to_string(c));
                   }
                   host::headless::PressKey(win32::VK_RETURN);
                 }});
  EXPECT_EQ(notPicture, std::vector<std::string>{});
  EXPECT_LT(gDialogDepth, 0);
}

TEST_F(ScreenSteps, TheDisplayMenuNamesThreeDifferentScalesAtTheSmallest) {
  constexpr int kDisplayTitle = 5, kSmallerScale = 2;
  // The third item halves the scale: from 1/8" = 1' - 0" to 1/16", whose half is 1/32".
  ASSERT_EQ(MenuText(kDisplayMenu, 2), "1/8\" = 1' - 0\" Scale");
  ChooseMenuItem(kDisplayTitle, {kSmallerScale});
  const std::vector<std::string> items = {MenuText(kDisplayMenu, 1), MenuText(kDisplayMenu, 2),
                                          MenuText(kDisplayMenu, 3)};
  EXPECT_EQ(items, (std::vector<std::string>{"1/8\" = 1' - 0\" Scale", "1/16\" = 1' - 0\" Scale",
                                             "1/32\" = 1' - 0\" Scale"}));
}

TEST_F(ScreenSteps, HelpNamesTheActiveToolByItsTopic) {
  constexpr int kOptionsTitle = 6, kHelpItem = 31, kTitleItem = 3, kQuitHelp = 1;
  // The circle by three points and the symbol definition tool had no topic once.
  struct Case {
    std::int16_t tool;
    const char* title;
  };
  for (const Case& c : {Case{230, "Rectangle"}, Case{242, "3 Point Circle"}, Case{365, "Create Symbol Definition"}}) {
    ChooseTool(c.tool);
    std::string shown;
    ChooseMenuItem(kOptionsTitle, {kHelpItem}, {[&] {
                     ASSERT_GE(gDialogDepth, 0);
                     shown = dialogtest::ItemText(gDialogWindows[gDialogDepth], kTitleItem);
                   },
                   ClickDialogItem(kQuitHelp)});
    EXPECT_EQ(shown, c.title) << c.tool;
  }
}

TEST_F(ScreenSteps, SaveAsOffersTheProjectTypeAfterALibraryWasMade) {
  constexpr int kFileTitle = 0, kSaveAsItem = 7;
  TempFolder folder;
  auto active = [] { return win32::GetActiveWindow(); };
  std::string projectType;
  const std::string libraryType = NewLibrary(folder.path(), "Parts.qlb");
  ASSERT_TRUE(std::filesystem::exists(folder.path() + "/Parts.qlb"));
  ChooseMenuItem(kFileTitle, {kSaveAsItem}, {[&] {
                   projectType = FileTypeShown(active());
                   win32::PostMessageA(active(), win32::WM_COMMAND, win32::IDCANCEL, 0);
                 }});
  EXPECT_NE(libraryType.find("qlb"), std::string::npos) << libraryType;
  EXPECT_NE(projectType.find("kvq"), std::string::npos) << projectType;
}

// The Symbols palette opens in large icons at the size of the other grid palette: the
// first definition made shows its whole picture and name above the palette's bottom strip.
TEST_F(ScreenSteps, ANewSymbolShowsWholeInTheSymbolsPalette) {
  constexpr int kPalettesTitle = 7, kSymbolsPaletteItem = 8, kNameOk = 1;
  TempFolder folder;
  NewLibrary(folder.path(), "Parts.qlb");
  ChooseMenuItem(kPalettesTitle, {kSymbolsPaletteItem});
  FloatingPalette* palette = FloatingPaletteAt(kSymbolsPalette);
  ASSERT_TRUE(palette->window && win32::IsWindowVisible(palette->window));

  ChooseTool(200);
  ChooseTool(230);
  RunSteps({Pause(), MoveLocal(At(380, 360)), Pause(), ClickLocal(At(420, 380))}, ClickLocal(At(300, 300)));
  ASSERT_EQ(ObjectCount(), 1);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('A');
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  ChooseTool(365);
  RunSteps({Pause(), ClickDialogItem(kNameOk)}, ClickLocal(At(500, 200)));
  ASSERT_GE(LibraryTableOf(slot_)->currentLibrary, 0);
  ASSERT_EQ(CountCurrentLibraryDefinitions(slot_), 1);

  Rect port{};
  GetPortRect(&port, palette->window);
  ASSERT_EQ(gSymbolsPaletteView, 1);
  // A large icon: its 64-pixel picture 32 below the top, then a 12-pixel name strip.
  const std::int32_t nameBottom = port.top + 32 + 64 + 12, strip = port.bottom - 15;
  EXPECT_LE(nameBottom, strip) << "the name strip ends " << nameBottom << ", the bottom strip starts " << strip;
}

// View > View Parameters... in a perspective view opens on the camera as it is: OK with
// nothing changed leaves the eye and the target where they were.
TEST_F(ScreenSteps, ViewParametersKeepAPerspectiveCamera) {
  constexpr int kViewTitle = 4, kPerspectiveItem = 18, kParametersItem = 20, kOk = 1;
  ChooseMenuItem(kViewTitle, {kPerspectiveItem});
  ASSERT_TRUE(W().projectionKind & 2) << "in perspective";
  W().viewPoint = ModelPoint{300, -400, 250};
  W().centreOfInterest = ModelPoint{20, 30, 10};
  ChooseMenuItem(kViewTitle, {kParametersItem}, {ClickDialogItem(kOk)});
  EXPECT_NEAR(W().viewPoint.x, 300, 1e-6);
  EXPECT_NEAR(W().viewPoint.y, -400, 1e-6);
  EXPECT_NEAR(W().viewPoint.z, 250, 1e-6);
  EXPECT_NEAR(W().centreOfInterest.x, 20, 1e-6);
  EXPECT_NEAR(W().centreOfInterest.y, 30, 1e-6);
  EXPECT_NEAR(W().centreOfInterest.z, 10, 1e-6);
}

TEST_F(ScreenSteps, ASideViewTileLabelsItsAxesOnce) {
  constexpr int kWindowsTitle = 2, kTileItem = 2, kShowPlaneAxesItem = 11;
  ChooseMenuItem(kWindowsTitle, {kTileItem, 0});
  // The user clicks the third tile, the right side view.
  std::int16_t tile = -1;
  for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot; ++s)
    if (gWindowRecords[s].slotState == kSlotShown && gWindowRecords[s].tilePosition == 3) tile = s;
  ASSERT_GE(tile, 0);
  ASSERT_GE(gWindowRecords[tile].standardView, 0);
  const WindowRecord& clicked = gWindowRecords[tile];
  const win32::POINT inside = ScreenPointOf(
      clicked.window, Point{(clicked.drawingRect.left + clicked.drawingRect.right) / 2, clicked.drawingRect.top + 40});
  host::headless::AdvanceClock(2000);
  host::headless::Click(inside.x, inside.y);
  Pump();
  ASSERT_EQ(gCurrentWindow, tile);
  // The labels stand at the border, where plane axes lying on world axes leave the view
  // too: with the plane's axes hidden the border must look the same.
  auto border = [&] {
    const WindowRecord& w = gWindowRecords[tile];
    std::vector<std::uint32_t> out;
    const std::vector<std::uint32_t> all = DrawingPixels(tile);
    const std::int32_t width = w.drawingRect.right - w.drawingRect.left;
    const std::int32_t height = w.drawingRect.bottom - w.drawingRect.top;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x)
        if (x < 16 || y < 16 || x >= width - 16 || y >= height - 16) out.push_back(all[static_cast<std::size_t>(y * width + x)]);
    return out;
  };
  ASSERT_NE(gWindowRecords[tile].viewWords[kAxisFlagsWord] & kShowPlaneAxes, 0);
  ASSERT_NE(gWindowRecords[tile].viewWords[kAxisFlagsWord] & kShowWorldAxes, 0);
  const std::vector<std::uint32_t> both = border();
  ChooseMenuItem(kWindowsTitle, {kShowPlaneAxesItem});
  ASSERT_EQ(gWindowRecords[tile].viewWords[kAxisFlagsWord] & kShowPlaneAxes, 0);
  const std::vector<std::uint32_t> worldOnly = border();
  std::size_t differ = 0;
  for (std::size_t i = 0; i < both.size(); ++i) differ += both[i] != worldOnly[i];
  EXPECT_EQ(differ, 0u);
}

// ---------------------------------------------------------------------------------------------
// Display modes and previews.

TEST_F(ScreenSteps, TheLightPreviewShowsNoShadowSpecklesOnItsCube) {
  constexpr int kShadowsBox = 31, kPreviewPane = 36, kCancel = 2, kPreviewSize = 96;
  // The preview cube's faces, well inside their edges: a convex body does not shadow
  // itself, so with Shadows ticked its pixels must stay as they were.
  auto cubePixels = [] {
    std::vector<std::uint32_t> out;
    win32::HWND d = gDialogWindows[gDialogDepth];
    win32::RECT pane{};
    win32::GetWindowRect(win32::GetDlgItem(d, kPreviewPane), &pane);
    const int left = (pane.left + pane.right - kPreviewSize) / 2, top = (pane.top + pane.bottom - kPreviewSize) / 2;
    for (int axis = 0; axis < 3; ++axis)
      for (float side : {0.0f, 6.0f})
        for (float s = 1.2f; s <= 4.8f; s += 0.4f)
          for (float t = 1.2f; t <= 4.8f; t += 0.4f) {
            float p[3];
            p[axis] = side;
            p[(axis + 1) % 3] = s;
            p[(axis + 2) % 3] = t;
            p[1] -= 3;  // the cube spans y -3 to 3
            float pixel[2];
            LiWorldToPixel(pixel, p);
            out.push_back(host::headless::Pixel(left + int(pixel[0]), top + int(pixel[1])) & 0xFFFFFF);
          }
    // And the whole preview after them, where the cube's shadow falls on the floor.
    for (int y = 0; y < kPreviewSize; ++y)
      for (int x = 0; x < kPreviewSize; ++x) out.push_back(host::headless::Pixel(left + x, top + y) & 0xFFFFFF);
    return out;
  };
  constexpr std::size_t kWholePreview = kPreviewSize * kPreviewSize;
  std::vector<std::uint32_t> plain, shadowed;
  const FloatingPalette* lights = FloatingPaletteAt(kLightsPalette);
  ASSERT_TRUE(lights && lights->window);
  Rect port{};
  GetPortRect(&port, lights->window);
  const Rect cell = LightCellRect(port, 0, 2);
  const win32::POINT at = ScreenPointOf(lights->window, Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  host::headless::AdvanceClock(2000);
  Pump();
  // The preview renders in pieces while the dialog waits: a few moments for each.
  const std::vector<std::function<void()>> moments(6, Pause());
  std::vector<std::function<void()>> steps = moments;
  steps.push_back([&] { plain = cubePixels(); });
  steps.push_back(ClickDialogItem(kShadowsBox));
  steps.insert(steps.end(), moments.begin(), moments.end());
  steps.push_back([&] { shadowed = cubePixels(); });
  steps.push_back(ClickDialogItem(kCancel));
  RunSteps(steps,
           [at] {
             host::headless::Click(at.x, at.y);
             host::headless::Click(at.x, at.y);
           });
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(plain.size(), shadowed.size());
  std::size_t speckles = 0, shadow = 0;
  const std::size_t cube = plain.size() - kWholePreview;
  for (std::size_t i = 0; i < cube; ++i) speckles += plain[i] != shadowed[i];
  for (std::size_t i = cube; i < plain.size(); ++i) shadow += plain[i] != shadowed[i];
  EXPECT_EQ(speckles, 0u) << "of " << cube;
  EXPECT_GT(shadow, 100u) << "the cube casts its shadow";
}

TEST_F(ScreenSteps, HiddenLineDrawsOnlyTheEdgesOfALathedTorus) {
  // A circle off the y axis turned about it: planar quadrilaterals meeting corner to
  // corner on the saddles inside the hole.
  auto window = [this](double x, double y) { return WindowOf(x, y); };
  const double s = LengthOfPixels(100);
  ChooseTool(200);
  ChooseTool(240);
  RunSteps({Pause(), ClickLocal(window(1.5 * s, 0.5 * s))}, ClickLocal(window(1.5 * s, 0)));
  ChooseTool(212);
  RunSteps({Pause(), ClickLocal(window(0, -0.8 * s))}, ClickLocal(window(2.0 * s, 0)));
  ASSERT_EQ(ObjectCount(), 2);
  const std::int32_t torus = *W().project.lastObject;
  ASSERT_GT(W().project.objects[torus].lastFace, 100);
  // The wire frame's pixels in the torus's colour.
  const ModelPoint corner = W().project.objects[torus].points[0];
  Point at{};
  WorldToWindowPoint(slot_, &corner, &at);
  const win32::POINT origin = ScreenPointOf(W().window, Point{0, 0});
  const std::uint32_t colour = host::headless::Pixel(origin.x + at.h, origin.y + at.v) & 0xFFFFFF;
  const std::vector<std::uint32_t> wire = DrawingPixels(slot_);
  auto key = [](win32::UINT vk) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(vk);
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
  };
  key('H');
  ASSERT_EQ(W().displayMode, kDisplayHiddenLine);
  const std::vector<std::uint32_t> hidden = DrawingPixels(slot_);
  // Every black pixel of Hidden Line lies on the wire frame (give or take a pixel); the
  // palettes over the window are black in both.
  const std::int32_t width = W().drawingRect.right - W().drawingRect.left;
  const std::int32_t height = W().drawingRect.bottom - W().drawingRect.top;
  std::size_t lines = 0, astray = 0;
  for (std::int32_t y = 1; y + 1 < height; ++y)
    for (std::int32_t x = 1; x + 1 < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * width + x);
      if (hidden[i] != 0 || wire[i] == 0) continue;
      ++lines;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = wire[static_cast<std::size_t>((y + dy) * width + x + dx)] == colour;
      astray += near ? 0 : 1;
    }
  EXPECT_GT(lines, 1000u);
  EXPECT_LT(astray, 20u) << "of " << lines << " line pixels lie off the torus's edges";
  key('W');
}

}  // namespace
}  // namespace apptest
