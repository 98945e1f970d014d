// The started program as a user works it for a while: tools chosen in the Tools palette,
// shapes given by coordinates typed into the Prompts palette, dialogs answered by clicks
// on their items, commands by their keys; the Prompts palette, the Edit menu, the model
// and the screen are read back.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "model/objects.h"
#include "platform/host/headless.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "shell/menucommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "model/activetool.h"
#include "model/generationsettings.h"
#include "model/operationsettings.h"
#include "model/picks.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "tools/options/inputdialogs.h"
#include "toolbox/controls.h"
#include "toolbox/textedit.h"
#include "toolbox/dialogs.h"
#include "tools/options/heightsdialogs.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/viewcontrol.h"

namespace apptest {

struct ScreenXY {
  double x, y;
};

// The convex hull of points, counter-clockwise on the screen.
inline std::vector<ScreenXY> Hull(std::vector<ScreenXY> p) {
  std::sort(p.begin(), p.end(), [](ScreenXY a, ScreenXY b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](ScreenXY o, ScreenXY a, ScreenXY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<ScreenXY> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  h.resize(k - 1);
  return h;
}

// The signed distance of a point inside the hull to its nearest side (negative outside).
inline double InsideHull(const std::vector<ScreenXY>& hull, double x, double y) {
  double nearest = 1e9;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const ScreenXY a = hull[i], b = hull[(i + 1) % hull.size()];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length == 0) continue;
    nearest = std::min(nearest, ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / length);
  }
  return nearest;
}

inline int PixelBrightness(std::uint32_t p) { return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); }

// One whole row of the transcript's view: the laid-out line the text edit draws there
// (-1: none) and its dark pixels on the screen.
struct PromptRow {
  int line = -1;
  std::string text;
  int ink = 0;
};

inline std::vector<PromptRow> VisiblePromptRows() {
  TEHandle t = PromptTranscript();
  WindowPtr palette = FloatingPaletteAt(kPromptsPalette)->window;
  Rect view{}, dest{};
  TEGetViewRect(t, &view);
  TEGetDestRect(t, &dest);
  const int lh = TEGetLineHeight(t);
  const int first = static_cast<int>(win32::SendMessageA(TEWindow(t), win32::EM_GETFIRSTVISIBLELINE, 0, 0));
  const std::string all = PromptsTranscriptText();
  const int count = TEGetLineCount(t);
  std::vector<PromptRow> rows;
  for (int top = view.top + 2; top + lh <= view.bottom; top += lh) {
    PromptRow row;
    // The text edit draws line i at its destination's top + (i - first) line heights.
    const int line = first + (top - (dest.top + 2)) / lh;
    if ((top - (dest.top + 2)) % lh == 0 && line >= 0 && line < count) {
      row.line = line;
      const std::int32_t a = TEGetLineStart(t, line), b = TEGetLineStart(t, line + 1);
      row.text = all.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
      while (!row.text.empty() && (row.text.back() == '\n' || row.text.back() == '\r')) row.text.pop_back();
    }
    const win32::POINT at = ScreenPoint(palette, Point{view.left, top});
    for (int y = at.y; y < at.y + lh; ++y)
      for (int x = at.x; x < at.x + (view.right - view.left); ++x) row.ink += PixelBrightness(host::headless::Pixel(x, y)) < 300;
    rows.push_back(row);
  }
  return rows;
}

class SessionTest : public ShellWindowTest {
 protected:
  // What the program keeps between its runs in one test process and these sessions change:
  // put back at the end, for the tests that come after.
  struct Kept {
    std::int16_t shapeType = gShapeObjectType, pickLevel = gCurrentPickLevel, tool = gActiveToolId;
    std::int8_t revolution = gRevolutionType;
    std::int8_t sweep = gSweepOptions.sweepType;
    RevolutionOptions lathe = gRevolutionOptions;
    std::uint8_t justification = gEnclosureJustification, format = gPromptCoordinateFormat;
    std::uint8_t definitionStatus = gDefinitionObjectsStatus;
    double wall = gEnclosureWallWidth;
    ModelPoint last = gLastClickPoint, previous = gPreviousClickPoint, origin = gRelativeOrigin;
    void PutBack() const {
      gShapeObjectType = shapeType, gCurrentPickLevel = pickLevel, gActiveToolId = tool;
      gRevolutionType = revolution;
      gSweepOptions.sweepType = sweep;
      gRevolutionOptions = lathe;
      gEnclosureJustification = justification, gPromptCoordinateFormat = format;
      gDefinitionObjectsStatus = definitionStatus;
      gEnclosureWallWidth = wall;
      gLastClickPoint = last, gPreviousClickPoint = previous, gRelativeOrigin = origin;
    }
  };
  Kept kept_;

  void SetUp() override {
    kept_ = Kept{};
    ShellWindowTest::SetUp();
    // The palettes outlive a run of the program here: what the choices change is put back.
    for (std::int16_t p = 0; p < gToolPaletteCount; ++p)
      for (std::int16_t e = 0; e < gToolPalettes[p].entryCount; ++e) savedStates_.push_back(gToolPalettes[p].entries[e].state);
    SizeWindow(W().window, 800, 600, 1);
    AdjustViewAfterResize(slot_);
    Pump();
    DoMenuCommand(kHeightsMenu, 1);  // the graphic height: asked after the shape
    UseAbsoluteCoordinates();
    RecordedErrors().clear();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    std::size_t k = 0;
    for (std::int16_t p = 0; p < gToolPaletteCount; ++p)
      for (std::int16_t e = 0; e < gToolPalettes[p].entryCount && k < savedStates_.size(); ++e)
        gToolPalettes[p].entries[e].state = savedStates_[k++];
    ShellWindowTest::TearDown();
    kept_.PutBack();
  }
  std::vector<std::int16_t> savedStates_;

  // ---- the Tools palette

  static Rect ToolCell(std::int16_t position) {
    FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
    Rect cell{};
    LocalCellRect(f->contentIndex, &f->contentRect, position, f->orientation, &cell);
    return cell;
  }
  // The screen point on an arrow of the model window's scroll bar.
  win32::POINT ScrollArrowPoint(bool vertical, bool far) {
    Rect bar{};
    GetControlBounds(vertical ? W().verticalBar : W().horizontalBar, &bar);
    const Point at = vertical ? Point{static_cast<std::int16_t>((bar.left + bar.right) / 2),
                                      static_cast<std::int16_t>(far ? bar.bottom - 8 : bar.top + 8)}
                              : Point{static_cast<std::int16_t>(far ? bar.right - 8 : bar.left + 8),
                                      static_cast<std::int16_t>((bar.top + bar.bottom) / 2)};
    return ScreenPoint(W().window, at);
  }
  // The screen point at the middle of the cell of an entry of the modeling set.
  static win32::POINT EntryCentre(std::int16_t entry) {
    FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
    const Rect c = ToolCell(PositionOfEntry(kModelingToolSet, entry));
    return ScreenPoint(f->window, Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  }
  // The entry of the modeling set that is the group palette, or that is the tool.
  static std::int16_t EntryOf(std::int16_t groupOrTool, bool group) {
    const ToolPalette& set = gToolPalettes[kModelingToolSet];
    for (std::int16_t i = 0; i < set.entryCount; ++i)
      if ((set.entries[i].state == kGroupEntry) == group && set.entries[i].toolId == groupOrTool) return i;
    return -1;
  }
  // A press at the point, the moves while the button is held, then the release.
  void Drag(win32::POINT from, const std::vector<win32::POINT>& path) {
    std::size_t next = 0;
    bool released = false, stuck = false;
    host::headless::SetIdleHandler([&] {
      if (next < path.size()) {
        host::headless::MoveMouse(path[next].x, path[next].y);
        ++next;
        return true;
      }
      if (!released) {
        released = true;
        host::headless::ReleaseButton();
        return true;
      }
      // Still waiting after the release: Escape, once, rather than waiting for ever.
      if (stuck) return false;
      stuck = true;
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    });
    host::headless::AdvanceClock(2000);  // no double click with an earlier press
    host::headless::MoveMouse(from.x, from.y);
    host::headless::PressButton();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(released);
    EXPECT_FALSE(stuck) << "the press was still tracked after the release";
  }
  // Chooses entry k of a group palette from its pop-out, as a user drags along it.
  void ChooseFromPopout(std::int16_t group, std::int16_t k) {
    const std::int16_t entry = EntryOf(group, true);
    ASSERT_GE(entry, 0);
    FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
    const win32::POINT press = EntryCentre(entry);
    const win32::POINT right = ScreenPoint(f->window, Point{f->contentRect.right, 0});
    // The pop-out is a row of 31-pixel cells right of the palette, level with the cell.
    std::vector<win32::POINT> path;
    for (std::int16_t i = 0; i <= k; ++i) path.push_back(win32::POINT{right.x + 1 + i * 31 + 15, press.y});
    Drag(press, path);
    Pump();
  }
  // Chooses a tool of the modeling set wherever its cell is.
  static bool ChooseTool(std::int16_t toolId) {
    return ChooseToolInPalette(toolId, [] { ShellTest::Pump(); });
  }

  // ---- dialogs

  struct DialogClick {
    std::int32_t dialog;
    int item;
    std::function<void(win32::HWND)> look = {};  // called before the click
  };
  // Runs `open` while each dialog that comes up on top takes the next click in the list;
  // any other dialog is cancelled and fails the test.
  void RunDialogs(const std::function<void()>& open, const std::vector<DialogClick>& clicks) {
    std::size_t next = 0;
    host::headless::SetIdleHandler([&] {
      if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
      win32::HWND top = gDialogWindows[gDialogDepth];
      const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
      if (next < clicks.size() && clicks[next].dialog == id) {
        const DialogClick& c = clicks[next++];
        if (c.look) c.look(top);
        win32::RECT r{};
        win32::GetWindowRect(win32::GetDlgItem(top, c.item), &r);
        host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return true;
      }
      ADD_FAILURE() << "dialog " << id << " at click " << next;
      win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
      return true;
    });
    open();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(next, clicks.size()) << "clicks left";
  }
  // Runs `start`, then one step each time the loop waits for the user.
  void AnswerInTurn(const std::function<void()>& start, std::vector<std::function<void()>> steps) {
    std::size_t next = 0;
    host::headless::SetIdleHandler([&] {
      if (next >= steps.size()) return false;
      steps[next++]();
      return true;
    });
    start();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(next, steps.size()) << "steps left";
  }
  static std::function<void()> ClickDialogItem(int item) {
    return [item] {
      ASSERT_GE(gDialogDepth, 0);
      dialogtest::ClickItem(gDialogWindows[gDialogDepth], item);
    };
  }
  // Options > Symbols > Symbol Libraries..., New... with the file named, OK.
  void NewLibrary(const std::string& folder, const std::string& name = "Shadows.qlb") {
    const std::string path = win32::WindowsPath(folder) + "\\" + name;
    AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
                 {ClickDialogItem(4),
                  [path] {
                    const win32::HWND dialog = win32::GetActiveWindow();
                    win32::SetDlgItemTextA(dialog, win32::edt1, path.c_str());
                    win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
                  },
                  ClickDialogItem(1)});
  }
  // Every object becomes a symbol definition of a new library and are replaced by
  // an instance of it: Options > Symbols > Symbol Definition... sets the objects to be
  // replaced, the Create Symbol Definition tool takes a click and the name offered.
  std::int32_t InstanceOfAll(const std::string& folder) {
    NewLibrary(folder);
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 2})); }, {{5079, 10}, {5086, 7}, {5086, 1}, {5079, 1}});
    CtrlKey('A');  // Edit > Select All
    EXPECT_TRUE(ChooseTool(365));
    AnswerInTurn([&] { Give(At({0, 0, 0})); }, {ClickDialogItem(1)});
    return *W().project.lastObject;
  }
  // The keys that replace the text of the field that has the keyboard: Home, Shift+End, the text.
  static void ReplaceFieldText(const std::string& text) {
    host::headless::PressKey(win32::VK_HOME);
    host::headless::KeyDown(win32::VK_SHIFT);
    host::headless::PressKey(win32::VK_END);
    host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::Type(text);
  }

  // ---- typing and the drawing area

  void MoveIntoWindow() {
    const Rect& r = W().drawingRect;
    host::headless::MoveMouse(0, 0);
    Pump();
    const win32::POINT p = ScreenPoint(W().window, Point{(r.left + r.right) / 2 + 3, (r.top + r.bottom) / 2 + 5});
    host::headless::MoveMouse(p.x, p.y);
    Pump();
  }
  static void TypeLine(const std::string& text) {
    host::headless::Type(text);
    host::headless::PressKey(win32::VK_RETURN);
  }
  // Clicks at the world points in quick succession, each within the double-click time of
  // the one before and well away from it; the last is double-clicked.
  void ClickPointsQuickly(const std::vector<ModelPoint>& points) {
    MoveIntoWindow();
    const auto click = [this](ModelPoint p, int times) {
      const win32::POINT at = ScreenPoint(W().window, Local(p));
      host::headless::AdvanceClock(300);
      host::headless::MoveMouse(at.x, at.y);
      for (int i = 0; i < times; ++i) host::headless::Click(at.x, at.y);
    };
    host::headless::AdvanceClock(2000);
    // The first point starts the tool; the other clicks come at once, one behind the other.
    RunStepsWhileToolWaits({[&] {
                             for (std::size_t i = 1; i < points.size(); ++i)
                               click(points[i], i + 1 == points.size() ? 2 : 1);
                           }},
                           [&] {
                             click(points[0], 1);
                             Pump();
                           });
    Pump();
  }
  // A tool's input by typed lines: the first starts the tool, the others answer its prompts;
  // `afterEach` looks at the screen after each answer.
  void TypeInput(const std::vector<std::string>& lines, const std::function<void(std::size_t)>& afterEach = nullptr) {
    MoveIntoWindow();
    std::vector<std::function<void()>> steps;
    for (std::size_t i = 1; i < lines.size(); ++i)
      steps.push_back([&lines, &afterEach, i] {
        if (afterEach) afterEach(i - 1);
        TypeLine(lines[i]);
      });
    RunStepsWhileToolWaits(steps, [&] {
      TypeLine(lines[0]);
      Pump();
    });
    Pump();
    if (afterEach) afterEach(lines.size() - 1);
  }
  // One input a user gives a tool: a click at a world point, or a typed line.
  struct Input {
    bool click;
    ModelPoint at;
    std::string text;
  };
  static Input At(ModelPoint p) { return Input{true, p, {}}; }
  static Input Typed(const std::string& text) { return Input{false, {}, text}; }
  void Give(const Input& in) {
    if (!in.click) {
      TypeLine(in.text);
      return;
    }
    const win32::POINT at = ScreenPoint(W().window, Local(in.at));
    host::headless::AdvanceClock(2000);  // never a double click with the last one
    host::headless::MoveMouse(at.x, at.y);
    host::headless::Click(at.x, at.y);
  }
  // The first input starts the tool; each further one is given while it waits.
  void Run(const std::vector<Input>& inputs) {
    MoveIntoWindow();
    std::vector<std::function<void()>> steps;
    for (std::size_t i = 1; i < inputs.size(); ++i) steps.push_back([this, &inputs, i] { Give(inputs[i]); });
    RunStepsWhileToolWaits(steps, [&] {
      Give(inputs[0]);
      Pump();
    });
    Pump();
  }

  // Coordinates typed from now on are absolute: the Prompts palette's first box, clicked.
  void UseAbsoluteCoordinates() {
    if (gPromptCoordinateFormat & 1) return;
    Rect box{};
    GetControlBounds(PromptCheckBoxes()[0], &box);
    const win32::POINT at =
        ScreenPoint(FloatingPaletteAt(kPromptsPalette)->window, Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
    Pump();
    ASSERT_EQ(gPromptCoordinateFormat & 1, 1);
  }

  // ---- what the user reads

  static std::string Transcript() { return PromptsTranscriptText(); }
  // A line of the transcript, counted back from its last.
  static std::string PromptLine(int back = 0) {
    const std::string text = Transcript();
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    std::string line = static_cast<int>(lines.size()) > back ? lines[lines.size() - 1 - back] : std::string();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  // The screen rectangles of the palettes shown, which may lie over the window.
  static std::vector<win32::RECT> ShownPaletteRects() {
    std::vector<win32::RECT> out;
    for (std::int16_t p = 0; p <= 43; ++p) {
      FloatingPalette* f = FloatingPaletteAt(p);
      if (!f || !f->window || !win32::IsWindowVisible(f->window)) continue;
      win32::RECT r{};
      win32::GetWindowRect(f->window, &r);
      out.push_back(r);
    }
    return out;
  }
  static std::string EditItem(std::int16_t item) { return MenuText(kEditMenuId, item); }

  // ---- the picture against the window's projection

  // The box's outline as the window projects it: the hull of its corners on the screen.
  std::vector<ScreenXY> ProjectedOutline(std::int32_t object) const {
    const ObjectRecord& o = W().project.objects[object];
    std::vector<ScreenXY> corners;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      const win32::POINT s = ScreenPoint(W().window, Local(o.points[p]));
      corners.push_back(ScreenXY{double(s.x), double(s.y)});
    }
    return Hull(corners);
  }

  // The outline's corners the hidden-line picture draws: dark ink within two pixels.
  static int InkedCorners(const std::vector<ScreenXY>& outline) {
    int inked = 0;
    for (const ScreenXY& c : outline) {
      bool ink = false;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          ink = ink || PixelBrightness(host::headless::Pixel(int(c.x) + dx, int(c.y) + dy)) < 300;
      inked += ink;
    }
    return inked;
  }
  // Pixels of the drawing area, clear of the palettes, that show something other than the
  // background (read at the drawing area's top right corner) and lie well outside the
  // outline; and pixels well inside the outline that show the background.
  struct Misfit {
    int outside = 0, missing = 0, inside = 0;
  };
  Misfit Compare(const std::vector<ScreenXY>& outline) const { return Compare(std::vector<std::vector<ScreenXY>>{outline}); }
  // The same for several outlines: inside any, outside all.
  Misfit Compare(const std::vector<std::vector<ScreenXY>>& outlines) const {
    const Rect& d = W().drawingRect;
    const win32::POINT topLeft = ScreenPoint(W().window, Point{d.left, d.top});
    const win32::POINT bottomRight = ScreenPoint(W().window, Point{d.right, static_cast<std::int16_t>(d.bottom - 20)});
    const std::vector<win32::RECT> covers = ShownPaletteRects();
    const std::uint32_t background = host::headless::Pixel(bottomRight.x - 3, topLeft.y + 3) & 0xFFFFFF;
    Misfit m;
    for (int y = topLeft.y; y < bottomRight.y; ++y)
      for (int x = topLeft.x; x < bottomRight.x; ++x) {
        bool covered = false;
        for (const win32::RECT& r : covers) covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        if (covered) continue;
        double in = -1e9;
        for (const std::vector<ScreenXY>& outline : outlines)
          if (!outline.empty()) in = std::max(in, InsideHull(outline, x + 0.5, y + 0.5));
        const bool drawn = (host::headless::Pixel(x, y) & 0xFFFFFF) != background;
        if (in > 3) ++m.inside;
        if (in > 3 && !drawn) ++m.missing;
        if (in < -3 && drawn) ++m.outside;
      }
    return m;
  }

  // ---- the Objects palette

  // The point on the name of a row of the Objects palette (0 the first).
  static win32::POINT ObjectsPaletteName(int row) {
    FloatingPalette* f = FloatingPaletteAt(kObjectsPalette);
    Rect port{};
    GetPortRect(&port, f->window);
    return ScreenPoint(f->window, Point{static_cast<std::int16_t>(port.left + 26 + 8),
                                        static_cast<std::int16_t>(port.top + kListHeaderHeight + kListRowHeight * row + 6)});
  }
  // A click on a row's name, or two (a double click).
  static void ClickObjectsPaletteName(int row, bool twice) {
    const win32::POINT at = ObjectsPaletteName(row);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.x, at.y);
    host::headless::Click(at.x, at.y);
    if (twice) host::headless::Click(at.x, at.y);
  }

  // ---- files

  // The file dialog that comes up next gets the path typed into its name field and Return.
  static void AnswerFileDialog(const std::string& path) {
    host::headless::SetIdleHandler([path, done = false]() mutable {
      win32::HWND dialog = win32::GetActiveWindow();
      if (done || !dialog || !win32::GetDlgItem(dialog, win32::edt1)) return false;
      done = true;
      win32::SetFocus(win32::GetDlgItem(dialog, win32::edt1));
      ReplaceFieldText(path);
      host::headless::PressKey(win32::VK_RETURN);
      return true;
    });
  }
  // File > Save As... with the path typed.
  static void SaveAs(const std::string& path) {
    AnswerFileDialog(path);
    ASSERT_TRUE(QueueMenuChoice("File", {8}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
  }
  // File > Close, then File > Open... with the path typed: the window it opens is the
  // test's window from then on (-1 when none).
  void CloseAndOpen(const std::string& path) {
    ASSERT_TRUE(QueueMenuChoice("File", {6}));
    Pump();
    AnswerFileDialog(path);
    ASSERT_TRUE(QueueMenuChoice("File", {4}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    slot_ = gCurrentWindow;
  }
  static std::vector<std::int16_t> Errors() {
    std::vector<std::int16_t> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.index);
    return ids;
  }
};

}  // namespace apptest
