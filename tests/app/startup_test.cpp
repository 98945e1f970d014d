// Start-up, the first window, the menu bar, closing, New and Quit, driven headless the
// way a user drives the program.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/errors.h"
#include "base/streams.h"
#include "files/projectfile.h"
#include "model/colors.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windowupdates.h"
#include "platform/win32/paths.h"
#include "platform/win32/system.h"
#include "shell/docwindows.h"
#include "shell/drawwindow.h"
#include "shell/menucommands.h"
#include "tests/app/shell_fixture.h"
#include "text/fontlists.h"
#include "text/fonts/type1table.h"
#include "toolbox/controls.h"
#include "toolbox/files.h"
#include "tools/options/prefsdialogs.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "views/viewstate.h"
#include "tests/toolbox/menu_text.h"

namespace {

using apptest::MenuText;
using apptest::ShellTest;
using apptest::WindowTitle;

bool Checked(std::int16_t menu, std::int16_t item) {
  std::int16_t mark = 0;
  GetItemMark(GetMenuHandle(menu), item, &mark);
  return mark != noMark;
}

std::vector<std::int16_t> EnabledItems(std::int16_t menu) {
  std::vector<std::int16_t> items;
  MenuHandle m = GetMenuHandle(menu);
  for (std::int16_t i = 1; i <= CountMItems(m); ++i)
    if (IsMenuItemEnabled(m, i) && MenuText(menu, i) != "-") items.push_back(i);
  return items;
}

// The windows DrawWindow drew through to its last steps, by the after-draw hook.
std::vector<std::int16_t>& DrawnSlots() {
  static std::vector<std::int16_t> slots;
  return slots;
}
void RecordDrawnSlot(std::int16_t slot, std::int16_t) { DrawnSlots().push_back(slot); }

// Whether pumping drew the window through.
bool PumpDraws(std::int16_t slot) {
  DrawnSlots().clear();
  const AfterDrawHook saved = SetAfterDrawHook(RecordDrawnSlot);
  ShellTest::Pump();
  SetAfterDrawHook(saved);
  return std::find(DrawnSlots().begin(), DrawnSlots().end(), slot) != DrawnSlots().end();
}

// Whether the window, made invalid whole, is drawn through by the next pump.
bool UpdateDraws(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  SetPort(w.window);
  Rect port{};
  GetPortRect(&port, w.window);
  InvalRect(&port);
  return PumpDraws(slot);
}

TEST_F(ShellTest, StartsUnderTheSplashAndOpensUntitled1) {
  const std::vector<std::string> expected = {
      "Loading...",                 "Initalizing Text...",         "Initalizing Defaults...",
      "Initalizing Defaults...",    "Initalizing File Formats...", "Initalizing LumenField...",
      "Initalizing Windows...",     "Loading Tool Menus...",       "Setting Up Palettes...",
      "Initalizing Dialogs...",     "Loading Extensions...",       "Initalizing Surface Styles...",
      "Initalizing Lights...",      "Loading Preferences...",      "Initalizing Undo Files...",
      "Initalizing Menus...",       "Initalizing Clipboard...",    "Initalizing Symbols...",
      "Initalizing Redo File...",   "Click or press Enter to continue..."};
  EXPECT_EQ(RecordedStartupProgress(), expected);
  EXPECT_EQ(gStartupComplete, 1);
  EXPECT_EQ(gSupportNameList, kLongSupportNames);
  // Load Fonts At Launch is off: the font collections wait for their first use.
  EXPECT_EQ(gTrueTypeFontList, nullptr);
  EXPECT_EQ(gType1FontTable, nullptr);
  ASSERT_EQ(LoadFontLists(), 0);
  ASSERT_NE(gTrueTypeFontList, nullptr);
  ASSERT_NE(gType1FontTable, nullptr);
  EXPECT_GT(gTrueTypeFontList->count, 0);
  // The system's Type 1 folder holds the URW fonts.
  EXPECT_GT(gType1FontTable->fontCount, 0);
  EXPECT_TRUE(RecordedAlerts().empty());

  // The two hidden windows answer updates only.
  EXPECT_EQ(gWindowRecords[0].slotState, kSlotHidden);
  EXPECT_EQ(gWindowRecords[1].slotState, kSlotHidden);
  EXPECT_EQ(WindowTitle(gWindowRecords[0].window), "ClipBoard");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(TitleRecordOf(gWindowRecords[0])->name + 1),
                        TitleRecordOf(gWindowRecords[0])->name[0]),
            "ClipBoard");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(TitleRecordOf(gWindowRecords[1])->name + 1),
                        TitleRecordOf(gWindowRecords[1])->name[0]),
            "Temp Ruzeri");
  EXPECT_FALSE(win32::IsWindowVisible(gWindowRecords[0].window));
  // Both take the 240-colour table, as every window of a project does.
  for (std::int16_t slot : {kClipboardSlot, kScratchProjectSlot}) {
    EXPECT_EQ(gWindowRecords[slot].colorTable->colorMode, kExtendedColorMode) << slot;
    EXPECT_EQ(*gWindowRecords[slot].project.projectFlags & 8, 8) << slot;
  }

  // Untitled1 in slot 2, current, listed and checked in the Windows menu.
  ASSERT_EQ(gCurrentWindow, 2);
  const WindowRecord& w = gWindowRecords[2];
  EXPECT_EQ(w.slotState, kSlotShown);
  EXPECT_EQ(WindowTitle(w.window), "Untitled1 - 1 [Model]");
  EXPECT_TRUE(win32::IsWindowVisible(w.window));
  ASSERT_EQ(gWindowsMenuCount, 1);
  EXPECT_EQ(MenuText(kWindowsMenu, kFirstWindowItem), "Untitled1 - 1 [Model]");
  EXPECT_TRUE(Checked(kWindowsMenu, kFirstWindowItem));
  EXPECT_NE(w.horizontalBar, nullptr);
  EXPECT_NE(w.verticalBar, nullptr);

  // The frame's menu bar, in order.
  win32::HMENU bar = win32::GetMenu(gFrameWindow);
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> titles;
  for (int i = 0; i < win32::GetMenuItemCount(bar); ++i) {
    char text[64] = {};
    win32::GetMenuStringA(bar, static_cast<win32::UINT>(i), text, sizeof text, win32::MF_BYPOSITION);
    std::string t = text;
    t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
    titles.push_back(t);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Windows", "Heights", "View", "Display", "Options",
                                              "Palettes"}));
  EXPECT_EQ(ShownMenuItemText(kFileMenu, 19), "Exit\tCtrl+Q");
  EXPECT_EQ(MenuText(kOptionsMenu, 33), "About kelv\xB7Q LumenField...");

  // The update of a window runs the drawing steps through to the after-draw hook.
  EXPECT_TRUE(UpdateDraws(2));
  // The window was drawn once with its picture computed; the recompute flag is spent.
  EXPECT_EQ(gWindowRecords[2].recomputeDisplay, 0);
  EXPECT_EQ(gWindowInUpdate, 0);

  EXPECT_TRUE(host::headless::SavePng(apptest::BuildFolder() + "/startup.png"));
}

TEST_F(ShellTest, ARecomputedWireFrameDrawsTheModelThroughTheBuffer) {
  gWindowRecords[2].recomputeDisplay = 1;
  gWindowRecords[2].addedImageCount = 1;  // a region render over the picture
  EXPECT_TRUE(UpdateDraws(2));
  EXPECT_EQ(gWindowRecords[2].addedImageCount, 0) << "a recomputed picture drops the added images";
  EXPECT_EQ(gWindowRecords[2].recomputeDisplay, 0);
  EXPECT_EQ(gWindowRecords[2].lastDrawnMode, kDisplayWireFrame);
}

// The program started again in the same process takes relative coordinates from the
// origin, not from the last click of the run before.
TEST_F(ShellTest, AStartAgainTakesRelativePointsFromTheOrigin) {
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  const Rect& r = w.drawingRect;
  const win32::POINT at = apptest::ScreenPoint(w.window, Point{(r.left + r.right) / 2 + 40, (r.top + r.bottom) / 2 + 30});
  // The first corner of an extruded rectangle, then Escape.
  gActiveToolId = 230;
  apptest::RunStepsWhileToolWaits({[] { host::headless::PressKey(win32::VK_ESCAPE); }}, [&] {
    host::headless::Click(at.x, at.y);
    Pump();
  });
  gActiveToolId = 190;
  ASSERT_GT(std::fabs(gLastClickPoint.x) + std::fabs(gLastClickPoint.y) + std::fabs(gLastClickPoint.z), 1.0);
  ShutDown();
  StartUp();
  EXPECT_EQ(gLastClickPoint.x, 0);
  EXPECT_EQ(gLastClickPoint.y, 0);
  EXPECT_EQ(gLastClickPoint.z, 0);
}

// A new window shows its strip of icons at its bottom left, the horizontal scroll bar
// beside it: the icons' white cells, not the bar's grey.
TEST_F(ShellTest, ANewWindowShowsItsStripBesideTheScrollBar) {
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  Rect bar{};
  GetControlBounds(w.horizontalBar, &bar);
  EXPECT_GE(bar.left, w.stripRect.right);
  std::size_t white = 0, all = 0;
  for (int v = w.stripRect.top + 2; v < w.stripRect.bottom - 1; ++v)
    for (int h = w.stripRect.left + 1; h < w.stripRect.right - 1; ++h) {
      const win32::POINT at = apptest::ScreenPoint(w.window, Point{h, v});
      white += (host::headless::Pixel(at.x, at.y) & 0xFFFFFF) == 0xFFFFFF;
      ++all;
    }
  EXPECT_GT(white, all / 3);
}

// A new window's scroll thumb is dragged at once, before any resize: the view follows.
TEST_F(ShellTest, ANewWindowsScrollThumbDragsTheView) {
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kFileMenu * 64 + 1, 0);  // File > New [Model]
  Pump();
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  ASSERT_NE(w.horizontalBar, nullptr);
  Rect bar{};
  GetControlBounds(w.horizontalBar, &bar);
  const double left = w.viewRect[0];
  const win32::POINT thumb = apptest::ScreenPoint(w.window, Point{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2});
  host::headless::AdvanceClock(2000);
  apptest::DragOnScreen(thumb, {{thumb.x + 20, thumb.y}, {thumb.x + 40, thumb.y}});
  Pump();
  EXPECT_GT(w.viewRect[0], left) << "the view moved right with the thumb";
}

// Windows > New Model Window opens beside the window where the user moved it.
TEST_F(ShellTest, ANewWindowOnTheProjectOpensBesideWhereTheWindowWasMoved) {
  const std::int16_t source = gCurrentWindow;
  win32::RECT before{};
  win32::GetWindowRect(gWindowRecords[source].window, &before);
  // The title bar dragged 60 pixels right and 40 down.
  const win32::POINT caption{(before.left + before.right) / 2, before.top + 8};
  host::headless::AdvanceClock(2000);
  apptest::DragOnScreen(caption, {{caption.x + 30, caption.y + 20}, {caption.x + 60, caption.y + 40}});
  Pump();
  win32::RECT moved{};
  win32::GetWindowRect(gWindowRecords[source].window, &moved);
  ASSERT_EQ(moved.left, before.left + 60) << "the drag moved the window";
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, 133 * 64 + 1, 0);  // Windows > New Model Window
  Pump();
  ASSERT_NE(gCurrentWindow, source);
  win32::RECT opened{};
  win32::GetWindowRect(gWindowRecords[gCurrentWindow].window, &opened);
  EXPECT_EQ(opened.left, moved.left + 20);
  EXPECT_EQ(opened.top, moved.top + 20);
}

TEST_F(ShellTest, CloseLeavesTheNoWindowMenusAndCtrlNOpensUntitled2) {
  DoMenuCommand(kFileMenu, 6);
  Pump();
  EXPECT_EQ(gCurrentWindow, -1);
  EXPECT_EQ(gWindowRecords[2].slotState, kSlotFree);
  // The commands without a handler (New [Draft], New Pictar Set, ...) stay disabled.
  EXPECT_EQ(EnabledItems(kFileMenu), (std::vector<std::int16_t>{1, 4, 12, 19}));
  EXPECT_EQ(EnabledItems(kEditMenuId), (std::vector<std::int16_t>{26}));
  EXPECT_EQ(EnabledItems(kOptionsMenu), (std::vector<std::int16_t>{32, 33}));
  for (std::int16_t menu : {kWindowsMenu, kViewMenu, kDisplayMenu})
    EXPECT_TRUE(EnabledItems(menu).empty()) << menu;
  EXPECT_EQ(gWindowsMenuCount, 0);

  // Ctrl+N reaches the shell as menu command 8257 (message 2050).
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('N');
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  ASSERT_EQ(gCurrentWindow, 2);
  EXPECT_EQ(WindowTitle(gWindowRecords[2].window), "Untitled2 - 1 [Model]");
  // Everything with a handler but Save, which waits for a change; New Draft Window neither.
  EXPECT_EQ(EnabledItems(kFileMenu), (std::vector<std::int16_t>{1, 4, 6, 8, 12, 19}));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kWindowsMenu), 2));
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kWindowsMenu), 1));
}

TEST_F(ShellTest, NewWindowOnTheProjectJoinsItsRingAndCloseTakesBoth) {
  DoMenuCommand(kWindowsMenu, 1);
  Pump();
  ASSERT_EQ(gCurrentWindow, 3);
  EXPECT_EQ(WindowTitle(gWindowRecords[3].window), "Untitled1 - 2 [Model]");
  EXPECT_EQ(gWindowRecords[2].nextWindow, 3);
  EXPECT_EQ(gWindowsMenuCount, 2);
  // The menu lists them by title; the current one is checked.
  EXPECT_EQ(MenuText(kWindowsMenu, kFirstWindowItem + 1), "Untitled1 - 2 [Model]");
  EXPECT_TRUE(Checked(kWindowsMenu, kFirstWindowItem + 1));
  EXPECT_FALSE(Checked(kWindowsMenu, kFirstWindowItem));
  // Windows > Close closes the current window only.
  DoMenuCommand(kWindowsMenu, 4);
  Pump();
  EXPECT_EQ(gCurrentWindow, 2);
  EXPECT_EQ(gWindowRecords[2].nextWindow, 2);
  DoMenuCommand(kWindowsMenu, 1);
  Pump();
  DoMenuCommand(kFileMenu, 6);
  Pump();
  EXPECT_EQ(gCurrentWindow, -1);
  EXPECT_EQ(gWindowRecords[2].slotState, kSlotFree);
  EXPECT_EQ(gWindowRecords[3].slotState, kSlotFree);
}

TEST_F(ShellTest, QuitAsksAboutAModifiedProjectAndCancelKeepsEveryWindow) {
  SetProjectModified(&gWindowRecords[2]);
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kFileMenu), 7));
  ScriptedAlertItems().push_back(kSaveChangesCancel);
  EXPECT_EQ(Quit(), -1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, kSaveChangesAlert);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "Untitled1");
  EXPECT_EQ(gCurrentWindow, 2);
  EXPECT_NE(gWindowRecords[2].window, nullptr);
  EXPECT_EQ(*gWindowRecords[2].modified, 1);

  // The frame's close request takes the same road.
  ScriptedAlertItems().push_back(kSaveChangesCancel);
  win32::PostMessageA(gFrameWindow, win32::WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(RecordedAlerts().size(), 2u);
  EXPECT_NE(gWindowRecords[2].window, nullptr);

  // Don't Save: the journals go, the writers run, the program ends with 0.
  std::string scratch = std::string(getenv("XDG_CACHE_HOME")) + "/kelvq";
  std::string journal = gWindowRecords[2].journal->path;
  std::string redo = gRedoJournalFile.path;
  ASSERT_FALSE(journal.empty());
  ASSERT_FALSE(redo.empty());
  EXPECT_TRUE(std::filesystem::exists(scratch + "/" + journal));
  EXPECT_TRUE(std::filesystem::exists(scratch + "/" + redo));
  ScriptedAlertItems().push_back(kSaveChangesDiscard);
  EXPECT_EQ(Quit(), kExitNormal);
  EXPECT_FALSE(std::filesystem::exists(scratch + "/" + journal));
  EXPECT_FALSE(std::filesystem::exists(scratch + "/" + redo));
  // The extensions file goes to the user's data folder, never beside the program.
  const std::string extensions = "kelv\xC2\xB7Q Extensions";
  EXPECT_TRUE(std::filesystem::exists(std::string(getenv("XDG_DATA_HOME")) + "/kelvq/" + extensions));
  EXPECT_FALSE(std::filesystem::exists(apptest::BuildFolder() + "/" + extensions));
  EXPECT_FALSE(std::filesystem::exists(apptest::BuildFolder() + "/support/" + extensions));
  // The defaults file goes to the data folder.
  std::string data = std::string(getenv("XDG_DATA_HOME")) + "/kelvq/kelv\xC2\xB7Q Settings";
  EXPECT_TRUE(std::filesystem::exists(data));
  EXPECT_EQ(gQuitting, 1);
  // The drawing objects went with the run: bitmaps, pictures, palette windows, the colour table.
  for (win32::HBITMAP bitmap : gButtonBitmaps) EXPECT_EQ(bitmap, nullptr);
  for (PicHandle picture : gCachedPictures) EXPECT_EQ(picture, nullptr);
  for (GWorldPtr world : gCachedPictureWorlds) EXPECT_EQ(world, nullptr);
  for (std::int16_t i = 0; i < kFixedPaletteCount; ++i) EXPECT_EQ(FloatingPaletteAt(i)->window, nullptr) << i;
  EXPECT_EQ(gDefaultColorTable, nullptr);
  EXPECT_EQ(gDrawingAreaRegion, nullptr);
}

// The toolbox layer's own messages come up as the program's alerts (placed, with the
// arrow cursor) once start-up has installed its alert callback.
TEST_F(ShellTest, TheToolboxsOwnMessagesComeUpAsAlerts) {
  EXPECT_EQ(GetAlertCallback(), &AlertCallback);
  RecordedAlerts().clear();
  ShowLayerMessage(nullptr, "Invalid Filename", false);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 2000);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "Invalid Filename");
  EXPECT_FALSE(AlertShownDuringStartup()) << "no splash was up";
}

// A minimised document window shows the icon the program numbers for it, and gives
// that icon when it is dragged.
TEST_F(ShellTest, AMinimisedWindowShowsTheDocumentIcon) {
  WindowPtr window = gWindowRecords[2].window;
  win32::ShowWindow(window, win32::SW_MINIMIZE);
  Pump();
  ASSERT_TRUE(win32::IsIconic(window));
  win32::HICON icon = win32::LoadIconA(win32::GetModuleHandleA(nullptr), win32::MAKEINTRESOURCEA(2));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(reinterpret_cast<win32::HICON>(win32::SendMessageA(window, win32::WM_QUERYDRAGICON, 0, 0)), icon);
  // Painted: the page's black outline where icon 2 has it and icon 1 has none.
  win32::RECT r{};
  win32::GetWindowRect(window, &r);
  win32::InvalidateRect(window, nullptr, 1);
  win32::UpdateWindow(window);
  EXPECT_EQ(host::headless::Pixel(r.left + 6, r.top + 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(host::headless::Pixel(r.left + 8, r.top + 10) & 0xFFFFFF, 0xFFFFFFu);
  win32::ShowWindow(window, win32::SW_RESTORE);
  Pump();
}

TEST_F(ShellTest, ASaveThatFailsLeavesTheOldFileAndTheModifiedFlag) {
  apptest::TempFolder folder;
  std::string file = folder.path() + "/p.kvq";
  { std::ofstream(file) << "the old project"; }
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder.path()) + "\\").c_str(), &number), noErr);
  WindowRecord& w = gWindowRecords[2];
  WindowTitleRecord* title = TitleRecordOf(w);
  title->folder = number;
  const unsigned char name[] = "\x05p.kvq";
  std::memcpy(title->name, name, sizeof name);
  *w.hasFile = 1;
  SetProjectModified(&w);
  // The folder can be read but not written by the user who saves.
  chmod(folder.path().c_str(), 0555);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    DoMenuCommand(kFileMenu, 7);
    bool reported = RecordedAlerts().size() == 1 && RecordedAlerts()[0].id == kFileErrorAlert;
    _exit(!reported ? 11 : *gWindowRecords[2].modified != 1 ? 12 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "the old project");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);

  // Into a writable folder the save succeeds and clears the flag.
  chmod(folder.path().c_str(), 0755);
  DoMenuCommand(kFileMenu, 7);
  EXPECT_EQ(*w.modified, 0);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kFileMenu), 7));
  EXPECT_EQ(WindowTitle(w.window), "p.kvq - 1 [Model]");
}

TEST_F(ShellTest, ASecondStartHandsOverToTheRunningOneAndEnds) {
  char frameClass[256];
  BuildFrameClassName(frameClass);
  ASSERT_EQ(ClaimSingleInstance(frameClass), kInstanceFirst);
  win32::ShowWindow(gFrameWindow, win32::SW_MINIMIZE);
  ASSERT_TRUE(win32::IsIconic(gFrameWindow));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    gSingleInstanceEnabled = true;
    _exit(WinMain());
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitNormal);
  Pump();
  EXPECT_FALSE(win32::IsIconic(gFrameWindow));
  std::string path = SingleInstancePath(frameClass);
  EXPECT_TRUE(std::filesystem::exists(path));
  ReleaseSingleInstance();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ShellTest, NestedDeferralsNeedTwoEnds) {
  const std::int16_t slot = 2;
  // A picture that must be computed again waits for the deferrals' end (one kept in the
  // redraw buffer is put back at once).
  gWindowRecords[slot].recomputeDisplay = 1;
  BeginDeferredUpdates(slot);
  BeginDeferredUpdates(slot);
  EXPECT_FALSE(UpdateDraws(slot));
  EndDeferredUpdates(slot);
  Pump();
  EXPECT_FALSE(PumpDraws(slot));
  EXPECT_EQ(gWindowRecords[slot].deferredCount, 1);
  EndDeferredUpdates(slot);
  EXPECT_EQ(gWindowRecords[slot].deferredCount, 0);
  EXPECT_TRUE(PumpDraws(slot));
}

TEST(WindowBounds, BoundsLargerThanTheDesktopShrinkWithTheirAspectKept) {
  const Rect desktop{0, 20, 800, 600};
  struct Case {
    Rect in;
    Rect out;
  } cases[] = {
      {{10, 30, 500, 400}, {10, 30, 500, 400}},         // inside: unchanged
      {{0, 20, 1600, 1200}, {0, 20, 783, 598}},        // too wide and tall: the height rules
      {{100, 40, 2100, 240}, {100, 40, 798, 109}},      // wide: the width rules
      {{700, 500, 40700, 600}, {0, 500, 798, 563}},     // at least 63 high, kept to the desktop
  };
  for (const Case& c : cases) {
    Rect r = c.in;
    FitBoundsToDesktop(&r, desktop);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
    EXPECT_GE(r.right - r.left, 63);
    EXPECT_GE(r.bottom - r.top, 63);
  }
}

// A PSFONTS folder of its own, empty: the program says once that no Type 1 fonts are there.
// The user of this installation loads the fonts at launch.
class NoType1Fonts : public ShellTest {
 protected:
  void BeforeStartUp() override {
    std::filesystem::create_directories(data_.path() + "/kelvq/PSFONTS");
    gPreferenceFlags |= kLoadFontsAtLaunch;
  }
};

TEST_F(NoType1Fonts, StartUpSaysOnceThatThereAreNone) {
  ASSERT_NE(gType1FontTable, nullptr);
  EXPECT_EQ(gType1FontTable->fontCount, 0);
  EXPECT_GT(gTrueTypeFontList->count, 0);
  auto count = [](std::int16_t id) {
    return std::count_if(RecordedAlerts().begin(), RecordedAlerts().end(),
                         [id](const AlertCall& c) { return c.id == id; });
  };
  EXPECT_EQ(count(kNoType1FontsAlert), 1);
  EXPECT_EQ(count(kNoTrueTypeFontsAlert), 0);
  EXPECT_EQ(LoadFontLists(), 0);
  EXPECT_EQ(count(kNoType1FontsAlert), 1);
}

}  // namespace

namespace {

// Files named on the command line, as a user names them in a shell: each start
// opens the saved project, or says why it could not.
TEST_F(ShellTest, FilesNamedOnTheCommandLineOpenOrAreReported) {
  apptest::TempFolder folder;
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder.path()) + "\\").c_str(), &number), noErr);
  const unsigned char name[] = "\x07" "box.kvq";
  ASSERT_EQ(SaveProjectToFile(2, number, name), 0);
  std::string drive = "C:" + folder.path() + "/box.kvq";
  for (char& c : drive)
    if (c == '/') c = '\\';
  struct Case {
    std::string argument;
    bool opens;
  };
  const Case cases[] = {{folder.path() + "/box.kvq", true},
                        {drive, true},
                        {folder.path() + "/missing.kvq", false},
                        {folder.path() + "/no such folder/box.kvq", false}};
  struct Restore {
    ~Restore() {
      const char* argv[] = {"kelvq"};
      win32::SetCommandLineArgs(1, argv);
    }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ShutDown();
    const char* argv[] = {"kelvq", c.argument.c_str()};
    win32::SetCommandLineArgs(2, argv);
    StartUp();
    if (c.opens) {
      ASSERT_GE(gCurrentWindow, kFirstDocumentSlot);
      EXPECT_EQ(WindowTitle(gWindowRecords[gCurrentWindow].window), "box.kvq - 1 [Model]");
      EXPECT_TRUE(RecordedAlerts().empty());
      continue;
    }
    // Nothing opens, and the file error alert says so, as File > Open would.
    EXPECT_EQ(gCurrentWindow, -1);
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    EXPECT_EQ(RecordedAlerts()[0].id, kFileErrorAlert);
    // With its cause: the file, or its folder, not found.
    EXPECT_TRUE(RecordedAlerts()[0].texts[1] == "File not found." || RecordedAlerts()[0].texts[1] == "Volume does not exist")
        << RecordedAlerts()[0].texts[1];
    // Where the splash was, the desktop is drawn again like the rest of it.
    EXPECT_EQ(host::headless::Pixel(512, 384), host::headless::Pixel(600, 700));
  }
}

}  // namespace
