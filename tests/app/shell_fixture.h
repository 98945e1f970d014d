// The whole program started headless on the virtual clock: private scratch, data and
// runtime folders, the single-instance check off, alerts scripted, and the splash
// dismissed with Return once it waits.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/paletterecords.h"
#include "files/preferences.h"
#include "materials/textures.h"
#include "input/toolinput.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/readout.h"
#include "model/topology.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/menus.h"
#include "platform/win32/user.h"
#include "shell/instance.h"
#include "shell/mainloop.h"
#include "shell/mainoptions.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "shell/settingsfile.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "tests/leftovers.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/materials/materialfiles.h"
#include "tools/options/inputdialogs.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {

// A folder of its own under /tmp, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/kelvq-app-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The folder the test program lies in: screenshots go there, never into the sources.
inline std::string BuildFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

inline std::string MenuText(std::int16_t menuId, std::int16_t item) {
  unsigned char text[256];
  GetMenuItemText(GetMenuHandle(menuId), item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// An item's text as the menu shows it: the key after a tab, no mnemonic marks.
inline std::string ShownMenuText(std::int16_t menuId, std::int16_t item) {
  char text[256] = {};
  win32::GetMenuStringA(MenuItemList(GetMenuHandle(menuId)), static_cast<win32::UINT>(item - 1), text, sizeof text,
                        win32::MF_BYPOSITION);
  std::string shown;
  for (const char* c = text; *c; ++c)
    if (*c != '&') shown += *c;
  return shown;
}

// The screen pixel of a point of a window's port.
inline win32::POINT ScreenPoint(WindowPtr window, Point local) {
  GrafPtr saved = CurrentPort();
  SetPort(window);
  LocalToGlobal(&local);
  SetPort(saved);
  return win32::POINT{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
}

// The text of the Prompts palette's transcript.
inline std::string PromptsTranscriptText() {
  Handle h = nullptr;
  TEGetText(PromptTranscript(), &h);
  std::string text = h ? std::string(*h) : std::string();
  TEReleaseText(&h);
  return text;
}

// Queues the keys that choose a command the keyboard way: F10 opens the menu bar, the
// arrows walk to the menu with the given title and down to each item of the path (1-based,
// separators counted; a further item opens the submenu of the one before), Return
// chooses. The menu tracker takes them in order once the loop runs; false when the title
// or an item is not there.
inline bool QueueMenuChoice(const std::string& title, std::initializer_list<int> path) {
  auto label = [](win32::HMENU menu, int position) {
    char text[256] = {};
    win32::GetMenuStringA(menu, static_cast<win32::UINT>(position), text, sizeof text, win32::MF_BYPOSITION);
    std::string s;
    for (const char* c = text; *c && *c != '\t'; ++c)
      if (*c != '&') s += *c;
    return s;
  };
  win32::HMENU bar = win32::GetMenu(gFrameWindow);
  int at = -1;
  for (int i = 0; bar && i < win32::GetMenuItemCount(bar); ++i)
    if (label(bar, i) == title) at = i;
  if (at < 0) return false;
  std::vector<win32::UINT> keys{win32::VK_F10};
  for (int i = 0; i < at; ++i) keys.push_back(win32::VK_RIGHT);
  win32::HMENU menu = win32::GetSubMenu(bar, at);
  bool first = true;
  for (int item : path) {
    if (!menu || item < 1 || item > win32::GetMenuItemCount(menu)) return false;
    keys.push_back(first ? win32::VK_DOWN : win32::VK_RIGHT);
    first = false;
    for (int k = 0; k < item - 1; ++k)
      if (!(win32::GetMenuState(menu, static_cast<win32::UINT>(k), win32::MF_BYPOSITION) & win32::MF_SEPARATOR))
        keys.push_back(win32::VK_DOWN);
    menu = win32::GetSubMenu(menu, item - 1);
  }
  keys.push_back(win32::VK_RETURN);
  for (win32::UINT k : keys) host::headless::PressKey(k);
  return true;
}

// Presses the button at the screen point, makes each move of the path while it is held
// (one per pass of the loop that tracks it) and releases it at the last point.
inline void DragOnScreen(win32::POINT from, const std::vector<win32::POINT>& path) {
  std::size_t next = 0;
  host::headless::SetIdleHandler([&]() {
    if (next < path.size()) {
      host::headless::MoveMouse(path[next].x, path[next].y);
      ++next;
      return true;
    }
    if (next == path.size()) {
      host::headless::ReleaseButton();
      ++next;
      return true;
    }
    return false;
  });
  host::headless::MoveMouse(from.x, from.y);
  host::headless::PressButton();
  for (int i = 0; i < 2000; ++i) {
    if (MainLoopPass()) continue;
    win32::MSG m;
    if (!win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_NOREMOVE)) break;
  }
  host::headless::SetIdleHandler(nullptr);
}

// Chooses a tool of the modeling tool set the user's way: a click on its cell of the
// tools palette, or, for a tool of a group, a press on the group's cell, a drag along
// the pop-out that opens beside it to the tool's cell and the release there. False when
// the set holds no such tool.
inline bool ChooseToolFromPalette(std::int16_t toolId) {
  ToolPalette* set = PaletteAt(kModelingToolSet);
  FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
  if (!set || !f || !f->window) return false;
  auto screen = [&](Point local) {
    SetPort(f->window);
    LocalToGlobal(&local);
    return win32::POINT{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  };
  auto cellCentre = [&](std::int16_t position) {
    Rect cell{};
    LocalCellRect(f->contentIndex, &f->contentRect, position, f->orientation, &cell);
    return screen(Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  };
  for (std::int16_t e = 0; e < set->entryCount; ++e) {
    const ToolEntry& entry = set->entries[e];
    const std::int16_t position = PositionOfEntry(kModelingToolSet, e);
    if (position < 0) continue;
    if (entry.state != kGroupEntry) {
      if (entry.toolId != toolId) continue;
      const win32::POINT at = cellCentre(position);
      DragOnScreen(at, {});
      return true;
    }
    const ToolPalette* group = PaletteAt(entry.toolId);
    for (std::int16_t g = 0; group && g < group->entryCount; ++g) {
      if (group->entries[g].toolId != toolId) continue;
      const std::int16_t k = PositionOfEntry(entry.toolId, g);
      if (k < 0) return false;
      // The pop-out is a row to the right of the palette, level with the pressed cell.
      const win32::POINT press = cellCentre(position);
      const Point right = [&] {
        Point corner{f->contentRect.right, f->contentRect.top};
        SetPort(f->window);
        LocalToGlobal(&corner);
        return corner;
      }();
      std::vector<win32::POINT> path;
      for (std::int16_t c = 0; c <= k; ++c)
        path.push_back(win32::POINT{right.h + gGlobalOrigin.x + 1 + c * 31 + 15, press.y});
      DragOnScreen(press, path);
      return true;
    }
  }
  return false;
}

// Whether every shown floating palette lies in front of the window.
inline bool PalettesInFrontOf(WindowPtr window) {
  int at = 0, document = -1, lowestPalette = -1;
  for (win32::HWND w = win32::GetWindow(gFrameWindow, win32::GW_CHILD); w; w = win32::GetWindow(w, win32::GW_HWNDNEXT), ++at) {
    if (w == window) document = at;
    const std::int32_t ref = GetWRefCon(w);
    if (ref >= kPaletteRefBase && ref < kPaletteRefBase + kFloatingPaletteCount && win32::IsWindowVisible(w))
      lowestPalette = at;
  }
  return document >= 0 && lowestPalette >= 0 && lowestPalette < document;
}

inline std::string WindowTitle(WindowPtr window) {
  unsigned char text[256];
  GetWTitle(window, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A plan view from x = left to right, y within +-halfHeight scaled to the window's shape.
inline void ShowPlanView(WindowRecord& w, double left, double right, double halfHeight) {
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
  w.viewRect[0] = left, w.viewRect[2] = right;
  w.viewRect[1] = -halfHeight * aspect, w.viewRect[3] = halfHeight * aspect;
  UpdateViewScale(&w);
  BuildViewMatrices(&w);
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
}

// The faces an object still has (a deleted face's first outline is -1).
inline std::int32_t LiveFaceCount(const ObjectRecord& o) {
  std::int32_t n = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) n += o.faces[f].firstOutline >= 0;
  return n;
}
// Every live segment has a mate: a closed object.
inline bool ObjectClosed(const ObjectRecord& o) {
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].mate < 0) return false;
  return o.lastSegment >= 0;
}

// The window snapping to the grid alone, with a grid of 1, on that plan view.
inline void ShowGridSnappedPlanView(WindowRecord& w, double left, double right, double halfHeight) {
  w.gridSnap = 1;
  for (double& s : w.snapModule) s = 1;
  w.objectSnap = w.directionSnap = 0;
  ShowPlanView(w, left, right, halfHeight);
}

// The host's screen pixel under a world point of a window.
inline Point ScreenPointOf(std::int16_t slot, ModelPoint p) {
  Point local{};
  WorldToWindowPoint(slot, &p, &local);
  SetPort(gWindowRecords[slot].window);
  LocalToGlobal(&local);
  return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
}

// What the program keeps in memory from one run to the next when it is started again in
// one process, where a run on a fresh installation (as each test's is: its folders are
// empty) starts from the built-in values: the option settings of the main block, the
// render defaults, which palettes are shown, the pick level and the Prompts palette's
// coordinate format. Taken as the process starts, before any test has started the
// program, and put back before each start.
class FreshSettings {
 public:
  static const FreshSettings& Get() {
    static const FreshSettings taken;
    return taken;
  }
  void PutBack() const {
    ApplyMainOptionBlock(main_.data(), 0);
    ApplyRenderDefaultsBlock(render_.data());
    for (std::int16_t p = 0; p < kFixedPaletteCount; ++p)
      if (std::int16_t* shown = PaletteShownFlag(p)) *shown = shown_[static_cast<std::size_t>(p)];
    if (gPaletteVisibility) std::copy(visible_.begin(), visible_.end(), gPaletteVisibility);
    gPalettesHidden = palettesHidden_;
    gCurrentPickLevel = pickLevel_;
    gPromptCoordinateFormat = coordinateFormat_;
    gEnclosureJustification = justification_;
    std::copy(std::begin(thickness_), std::end(thickness_), std::begin(gEnclosureThickness));
  }

 private:
  FreshSettings() : main_(kMainOptionBlockSize), render_(kRenderDefaultsBlockSize), visible_(kFixedPaletteCount) {
    GatherMainOptionBlock(main_.data());
    GatherRenderDefaultsBlock(render_.data());
    for (std::int16_t p = 0; p < kFixedPaletteCount; ++p) {
      const std::int16_t* shown = PaletteShownFlag(p);
      shown_.push_back(shown ? *shown : 0);
    }
    if (gPaletteVisibility) std::copy(gPaletteVisibility, gPaletteVisibility + kFixedPaletteCount, visible_.begin());
    std::copy(std::begin(gEnclosureThickness), std::end(gEnclosureThickness), std::begin(thickness_));
  }
  std::vector<std::uint8_t> main_, render_;
  std::vector<std::int16_t> shown_;
  std::vector<std::uint8_t> visible_;
  std::uint8_t palettesHidden_ = gPalettesHidden;
  std::int16_t pickLevel_ = gCurrentPickLevel;
  std::uint8_t coordinateFormat_ = gPromptCoordinateFormat;
  std::uint8_t justification_ = gEnclosureJustification;
  double thickness_[std::size(gEnclosureThickness)] = {};
};

// Taken as the test program starts, whatever test comes first.
struct TakeFreshSettings : ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override { FreshSettings::Get(); }
};
inline const bool kFreshSettingsTaken = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TakeFreshSettings);
  return true;
}();

// An object of the given points and faces added to a window's model, its group tree and its
// views: each face a list of outlines (the outer one first, then its holes), each a list of
// point indices; the segments mated.
inline std::int32_t AddObjectOfFaces(std::int16_t slot, const std::vector<ModelPoint>& points,
                                     const std::vector<std::vector<std::vector<std::int32_t>>>& faces) {
  EXPECT_EQ(GrowObjectArray(slot, 1), 0);
  ProjectModel& project = gWindowRecords[slot].project;
  const std::int32_t index = ++*project.lastObject;
  EXPECT_EQ(ReserveNewObjectArrays(slot, index, 1, 1, 1, 1), 0);
  ObjectRecord& o = project.objects[index];
  for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
  for (const auto& f : faces) {
    EXPECT_EQ(AddFace(&o, static_cast<std::int32_t>(f[0].size()), f[0].data()), 1);
    const std::int32_t face = o.lastFace, outer = o.faces[face].firstOutline;
    for (std::size_t k = 1; k < f.size(); ++k) {
      EXPECT_EQ(AddOutline(&o, static_cast<std::int32_t>(f[k].size()), f[k].data(), face), 1);
      const std::int32_t hole = o.lastOutline, before = o.outlines[outer].previous;
      o.outlines[hole].next = outer;
      o.outlines[hole].previous = before;
      o.outlines[before].next = hole;
      o.outlines[outer].previous = hole;
    }
  }
  LinkMateSegments(&o);
  AddNewObjectToGroupTree(slot);
  DrawNewObjectInViews(slot, index);
  return index;
}

class ShellTest : public ::testing::Test {
 protected:
  void StartUp() {
    FreshSettings::Get().PutBack();
    // Folders found by number in an earlier run's table of working folders: each start
    // makes the table anew, so a run finds them again as a user's first run does.
    gMaterialsFolder = -1;
    gLastLocatedImageFolder = -1;
    BeforeStartUp();
    setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    host::headless::Options options;
    options.width = 1024;
    options.height = 768;
    host::headless::Start(options);
    host::headless::SetIdleHandler([] {
      if (!SplashWaiting()) return false;
      host::headless::PressKey(win32::VK_RETURN);
      return true;
    });
    gSingleInstanceEnabled = false;
    RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    SetAlertScript(true);
    RecordedStartupProgress().clear();
    running_ = true;
    try {
      StartApplication();
    } catch (const ProgramExit& e) {
      running_ = false;
      FAIL() << "start-up ended with code " << e.code;
    }
    Pump();
    started_ = leftovers::Take(leftovers::ShownTopWindows());
  }

  void ShutDown() {
    // What a quit would put away must not be left to it: the next run of a user's would
    // meet it in its first document.
    if (running_) leftovers::ExpectNothingLeft(started_, leftovers::ShownTopWindows(), "before the program quits");
    if (running_) {
      // Nothing is left to save: the projects are marked unmodified first.
      for (std::int16_t s = 0; gWindowRecords && s < gWindowSlotCount; ++s)
        if (gWindowRecords[s].modified) *gWindowRecords[s].modified = 0;
      ScriptedAlertItems().clear();
      try {
        QuitApplication();
      } catch (const ProgramExit&) {
      }
    }
    SetAlertScript(false);
    host::headless::SetIdleHandler(nullptr);
    host::headless::Stop();
    // The tests after this one that do not start the program see its settings fresh too.
    FreshSettings::Get().PutBack();
  }

  // What a test changes of the settings its start-up reads, once they are fresh.
  virtual void BeforeStartUp() {}

  void SetUp() override;
  void TearDown() override;

 public:
  // Runs the main loop's passes until nothing is left to do.
  static void Pump(int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (MainLoopPass()) continue;
      win32::MSG m;
      if (!win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_NOREMOVE)) return;
    }
  }


 protected:
  // Quits through File > Quit: the exit code, or -1 when the quit was refused.
  int Quit() {
    try {
      DoMenuCommand(kFileMenu, 19);
    } catch (const ProgramExit& e) {
      running_ = false;
      return e.code;
    }
    return -1;
  }

  TempFolder cache_;
  TempFolder data_;
  TempFolder runtime_;
  bool running_ = false;
  leftovers::Found started_;  // the windows the program showed once started
};

inline void ShellTest::SetUp() { StartUp(); }
inline void ShellTest::TearDown() { ShutDown(); }

// The started shell with its current model window sized to an 800 x 600 frame.
class ShellWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    slot_ = gCurrentWindow;
    ASSERT_GE(slot_, 2);
    SizeWindow(W().window, 800, 600, 1);
    Pump();
  }

  WindowRecord& W() const { return gWindowRecords[slot_]; }
  // The indices of the project's objects that are not deleted.
  std::vector<std::int32_t> LiveObjects() const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) out.push_back(i);
    return out;
  }
  // The window point of a world point.
  Point Local(ModelPoint p) const {
    Point out{};
    WorldToWindowPoint(slot_, &p, &out);
    return out;
  }
  static void CtrlKey(char letter) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(static_cast<win32::UINT>(letter));
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
  }
  // The pixels of the window's drawing area, row by row.
  std::vector<std::uint32_t> DrawingAreaPixels() const {
    std::vector<std::uint32_t> out;
    const Rect& r = W().drawingRect;
    const win32::POINT origin = ScreenPoint(W().window, Point{0, 0});
    for (std::int32_t v = r.top; v < r.bottom; ++v)
      for (std::int32_t h = r.left; h < r.right; ++h)
        out.push_back(host::headless::Pixel(origin.x + h, origin.y + v) & 0xFFFFFF);
    return out;
  }
  // The pixels where the picture shown differs from a fresh drawing of the model (Hidden
  // Line, then Wire Frame again).
  std::size_t DifferingFromAFreshDrawing() {
    const std::vector<std::uint32_t> shown = DrawingAreaPixels();
    CtrlKey('H');
    CtrlKey('W');
    const std::vector<std::uint32_t> fresh = DrawingAreaPixels();
    EXPECT_EQ(shown.size(), fresh.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < shown.size() && i < fresh.size(); ++i) differing += shown[i] != fresh[i];
    return differing;
  }

  std::int16_t slot_ = -1;
};

// Runs `run` while posting one step each time a tool waits for input with nothing
// queued. Steps left over, or the tool still waiting after the last (it is sent
// Escape then), fail the test.
inline void RunStepsWhileToolWaits(std::vector<std::function<void()>> steps, const std::function<void()>& run) {
  std::size_t next = 0;
  bool overran = false;
  host::headless::SetIdleHandler([&]() {
    if (!gToolInputActive) return false;
    if (next < steps.size()) {
      steps[next++]();
      return true;
    }
    if (!overran) {
      overran = true;
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    }
    return false;
  });
  run();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(next, steps.size()) << "steps left";
  EXPECT_FALSE(overran) << "the tool kept waiting";
}

// A press of the button at `press`, moves through `cells` while it is held, and the release
// on the last, the loop running meanwhile; true when every move and the release were taken.
// With `leaveTo` the mouse goes there as the button comes up, before the loop sees it rest.
inline bool PressAlong(win32::POINT press, const std::vector<win32::POINT>& cells, int button,
                       const std::function<void()>& pump, const win32::POINT* leaveTo = nullptr) {
  std::vector<std::function<void()>> path;
  for (const win32::POINT cell : cells) path.push_back([cell] { host::headless::MoveMouse(cell.x, cell.y); });
  path.push_back([button, leaveTo] {
    host::headless::ReleaseButton(button);
    if (leaveTo) host::headless::MoveMouse(leaveTo->x, leaveTo->y);
  });
  host::headless::AdvanceClock(2000);  // no double click with an earlier press
  pump();
  std::size_t next = 0;
  host::headless::SetIdleHandler([&] {
    if (next >= path.size()) return false;
    path[next++]();
    return true;
  });
  host::headless::MoveMouse(press.x, press.y);
  host::headless::PressButton(button);
  pump();
  host::headless::SetIdleHandler(nullptr);
  return next == path.size();
}

// Chooses a tool of the modeling set in the Tools palette as a user does: a click on
// its cell, or a press on its group's cell and a release on its cell of the pop-out.
// The loop runs meanwhile (Pump is the shell's loop runner); false when no cell holds the tool.
inline bool ChooseToolInPalette(std::int16_t toolId, const std::function<void()>& pump) {
  FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
  if (!f || !f->window) return false;
  const ToolPalette& set = gToolPalettes[kModelingToolSet];
  for (std::int16_t i = 0; i < set.entryCount; ++i) {
    const ToolEntry& e = set.entries[i];
    std::int16_t k = -1;
    if (e.state == kGroupEntry) {
      const ToolPalette& group = gToolPalettes[e.toolId];
      for (std::int16_t j = 0; j < group.entryCount; ++j)
        if (group.entries[j].toolId == toolId) k = j;
      if (k < 0) continue;
    } else if (e.toolId != toolId) {
      continue;
    }
    Rect c{};
    LocalCellRect(f->contentIndex, &f->contentRect, PositionOfEntry(kModelingToolSet, i), f->orientation, &c);
    const win32::POINT press = ScreenPoint(f->window, Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
    const win32::POINT right = ScreenPoint(f->window, Point{f->contentRect.right, 0});
    std::vector<win32::POINT> cells;
    for (std::int16_t j = 0; j <= k; ++j) cells.push_back(win32::POINT{right.x + 1 + j * 31 + 15, press.y});
    const bool followed = PressAlong(press, cells, 0, pump);
    // An object type is a choice of the group, not a tool of its own.
    const ToolEntry* chosen = FindPaletteEntry(e.state == kGroupEntry ? e.toolId : kModelingToolSet, toolId);
    return followed && chosen && (gActiveToolId == toolId || chosen->state == -kShownEntry);
  }
  return false;
}

}  // namespace apptest
