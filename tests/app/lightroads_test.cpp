// The lights of a window as the renders see them, on the roads a user takes: a light
// added from the Lights palette and undone or cancelled, picked in a view and deleted
// or cut, pasted over an equal light or over one of the same name, switched off or
// set to 0 %. Shaded Render and LumenField are rendered before and after, and the
// pictures compared.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/lightlist.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "model/namedlists.h"
#include "tests/app/session_fixture.h"
#include "tests/ui/dialog_script.h"
#include "ui/stylepalettes.h"

namespace apptest {
namespace {

constexpr std::int32_t kLightParameters = 3005;
constexpr std::int32_t kNameConflict = 6100;

class LightRoads : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ChooseFromPopout(6, 1);  // extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
    TypeInput({"0,0,0", "20,20,0", "10"});
  }

  // Where the Lights palette draws a row's cells: the kind, the name, and the icons of
  // the visible, locked and shining flags; the port point at a cell's middle.
  static Point LightsCellMiddle(std::int16_t row, std::int16_t column) {
    Rect port{};
    GetPortRect(&port, FloatingPaletteAt(kLightsPalette)->window);
    const std::int32_t r = port.right & ~1;
    const std::int32_t x[] = {0, port.left + 6, port.left + 30, r - 46, r - 34, r - 22};
    return Point{x[column], port.top + 24 + 12 * row + 6};
  }
  static win32::POINT LightsCell(std::int16_t row, std::int16_t column) {
    return ScreenPoint(FloatingPaletteAt(kLightsPalette)->window, LightsCellMiddle(row, column));
  }
  // The dark pixels round a cell's middle as the screen shows them.
  static int CellInk(std::int16_t row, std::int16_t column) {
    const Point m = LightsCellMiddle(row, column);
    int ink = 0;
    for (std::int32_t y = m.v - 5; y <= m.v + 5; ++y)
      for (std::int32_t x = m.h - 5; x <= m.h + 5; ++x) {
        const win32::POINT p = ScreenPoint(FloatingPaletteAt(kLightsPalette)->window, Point{x, y});
        ink += PixelBrightness(host::headless::Pixel(p.x, p.y)) < 300;
      }
    return ink;
  }
  static void ClickAt(win32::POINT p) {
    host::headless::AdvanceClock(2000);  // never a double click with the last one
    host::headless::MoveMouse(p.x, p.y);
    host::headless::Click(p.x, p.y);
  }
  static void DoubleClickAt(win32::POINT p) {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(p.x, p.y);
    host::headless::Click(p.x, p.y);
    host::headless::Click(p.x, p.y);
  }

  // The drawing area round the box, as the screen shows it.
  std::vector<std::uint32_t> Picture() {
    const win32::POINT a = ScreenPoint(W().window, Local({-30, -30, 0}));
    const win32::POINT b = ScreenPoint(W().window, Local({50, 50, 10}));
    std::vector<std::uint32_t> out;
    for (int y = std::min(a.y, b.y) - 20; y < std::max(a.y, b.y) + 20; ++y)
      for (int x = std::min(a.x, b.x) - 20; x < std::max(a.x, b.x) + 20; ++x)
        out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  }
  struct Renders {
    std::vector<std::uint32_t> shaded, lumen;
  };
  // Shaded Render and LumenField from their keys, then back to wire frame.
  Renders RenderBoth() {
    Renders r;
    CtrlKey('L');
    r.shaded = Picture();
    CtrlKey('K');
    r.lumen = Picture();
    CtrlKey('W');
    return r;
  }
  static int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  void ExpectSame(const Renders& now, const Renders& then, const std::string& road) {
    EXPECT_EQ(Differing(now.shaded, then.shaded), 0) << road << ": Shaded Render";
    EXPECT_EQ(Differing(now.lumen, then.lumen), 0) << road << ": LumenField";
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
  static void ClickItem(int item) {
    win32::HWND top = gDialogWindows[gDialogDepth];
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(top, item), &r);
    host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  static void TypeFileName(const std::string& path) {
    win32::HWND dialog = win32::GetActiveWindow();
    ASSERT_TRUE(dialog && win32::GetDlgItem(dialog, win32::edt1)) << "a file dialog";
    win32::SetFocus(win32::GetDlgItem(dialog, win32::edt1));
    ReplaceFieldText(path);
    host::headless::PressKey(win32::VK_RETURN);
  }

  // A click below the last light of the palette: a new light, whose parameters the
  // dialog shows; `button` answers it.
  void NewLightFromPalette(int button) {
    const win32::POINT below = LightsCell(CountNamedItems(W().lights), 2);
    RunDialogs([&] { ClickAt(below); }, {{kLightParameters, button}});
  }
  // The light picked by a click on its position symbol with the pick tool.
  void PickLight(std::int16_t light) {
    ASSERT_TRUE(ChooseTool(190));
    const LightRecord* l = LightAt(W().lights, light);
    ClickAt(ScreenPoint(W().window, Local({l->location[0], l->location[1], l->location[2]})));
    Pump();
    ASSERT_NE(l->flags & kLightSelectedBits, 0u) << "picked";
  }
  // Light Parameters from a double click on the light's name in the palette, a value
  // typed into one of its fields, and OK.
  void TypeLightParameter(std::int16_t row, int field, const std::string& value) {
    RunDialogs([&] { DoubleClickAt(LightsCell(row, 2)); },
               {{kLightParameters, field}, {kLightParameters, 1, [&](win32::HWND) { ReplaceFieldText(value); }}});
  }

  TempFolder files_;
};

TEST_F(LightRoads, ALightThatIsGoneLightsNeitherRender) {
  const Renders one = RenderBoth();
  NewLightFromPalette(1);
  ASSERT_EQ(CountNamedItems(W().lights), 2);
  const Renders two = RenderBoth();
  ASSERT_GT(Differing(two.shaded, one.shaded), 50) << "the second light shows";
  ASSERT_GT(Differing(two.lumen, one.lumen), 50);

  CtrlKey('Z');
  ASSERT_EQ(CountNamedItems(W().lights), 1);
  ExpectSame(RenderBoth(), one, "undo of a new light");

  NewLightFromPalette(2);
  ASSERT_EQ(CountNamedItems(W().lights), 1);
  ExpectSame(RenderBoth(), one, "a new light cancelled");

  NewLightFromPalette(1);
  PickLight(W().lights->lastItem);
  host::headless::PressKey(win32::VK_BACK);
  Pump();
  ASSERT_EQ(CountNamedItems(W().lights), 1);
  ExpectSame(RenderBoth(), one, "a light deleted in the view");

  // Copied and deleted, then pasted back, it lights again; pasted once more it is the
  // same light, which the paste keeps once.
  NewLightFromPalette(1);
  PickLight(W().lights->lastItem);
  CtrlKey('C');
  host::headless::PressKey(win32::VK_BACK);
  Pump();
  ASSERT_EQ(CountNamedItems(W().lights), 1);
  CtrlKey('V');
  ASSERT_EQ(CountNamedItems(W().lights), 2);
  ExpectSame(RenderBoth(), two, "the deleted light pasted");
  ASSERT_TRUE(QueueMenuChoice("Edit", {19}));  // Deselect
  Pump();
  CtrlKey('V');
  EXPECT_EQ(CountNamedItems(W().lights), 2);
  ExpectSame(RenderBoth(), two, "an equal light pasted");

  // A light of that name with other parameters is a conflict the user settles.
  TypeLightParameter(1, 5, "50");
  ASSERT_GT(Differing(RenderBoth().shaded, two.shaded), 50) << "the light at half";
  RunDialogs([] { CtrlKey('V'); }, {{kNameConflict, 1}});  // Use New
  EXPECT_EQ(CountNamedItems(W().lights), 2);
  ExpectSame(RenderBoth(), two, "the pasted light used");
}

// Options > Lights... names its step: Undo and Redo read the step they take back and
// bring back, before and after the light deleted in the view; Cancel leaves them as they were.
TEST_F(LightRoads, TheLightsDialogStepIsNamedInTheEditMenu) {
  constexpr std::int32_t kLights = 3004;
  constexpr int kNew = 4;
  auto text = [](std::int16_t item) {
    std::string s = MenuText(kEditMenuId, item);
    if (const std::size_t tab = s.find('\t'); tab != std::string::npos) s.resize(tab);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  auto lightsDialog = [&](int close) {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {20})); },
               {{kLights, kNew}, {kLightParameters, 1}, {kLights, close}});
  };
  NewLightFromPalette(1);
  PickLight(W().lights->lastItem);
  host::headless::PressKey(win32::VK_BACK);
  Pump();
  ASSERT_EQ(CountNamedItems(W().lights), 1);
  ASSERT_EQ(text(1), "Undo Delete");

  lightsDialog(2);  // Cancel
  EXPECT_EQ(CountNamedItems(W().lights), 1);
  EXPECT_EQ(text(1), "Undo Delete") << "cancelled";

  lightsDialog(1);  // OK
  ASSERT_EQ(CountNamedItems(W().lights), 2);
  EXPECT_EQ(text(1), "Undo Lights");
  EXPECT_EQ(text(2), "Redo");

  // Each step's name, then the lights it leaves.
  struct Step {
    char key;
    const char* undo;
    const char* redo;
    int lights;
  };
  const Step steps[] = {{'Z', "Undo Delete", "Redo Lights", 1},
                        {'Z', nullptr, "Redo Delete", 2},
                        {'B', "Undo Delete", "Redo Lights", 1},
                        {'B', "Undo Lights", "Redo", 2}};
  int k = 0;
  for (const Step& s : steps) {
    CtrlKey(s.key);
    if (s.undo) {
      EXPECT_EQ(text(1), s.undo) << "step " << k;
    }
    EXPECT_EQ(text(2), s.redo) << "step " << k;
    EXPECT_EQ(CountNamedItems(W().lights), s.lights) << "step " << k;
    ++k;
  }
}

// Paste puts its lights in place of the selected ones, the sun among them, without
// the message Clear gives for the sun.
TEST_F(LightRoads, PasteTakesTheSelectedSunToo) {
  NewLightFromPalette(1);
  NamedList* lights = W().lights;
  const std::int16_t sun = W().lightSettings->sunLight, other = lights->lastItem;
  ASSERT_GE(sun, 0);
  ASSERT_NE(sun, other);
  PickLight(sun);
  CtrlKey('C');
  RecordedAlerts().clear();
  CtrlKey('V');
  EXPECT_TRUE(RecordedAlerts().empty());
  EXPECT_FALSE(NamedItemIsLive(lights, sun)) << "the selected sun made way";
  EXPECT_EQ(CountNamedItems(lights), 2);
  const std::int16_t newSun = W().lightSettings->sunLight;
  ASSERT_GE(newSun, 0);
  EXPECT_TRUE(NamedItemIsLive(lights, newSun));
  EXPECT_EQ(LightAt(lights, newSun)->type, kDistantLight);
}

// The sun copied and pasted over itself, then the paste undone and redone: each time the
// project has its sun, the light the list had then, and View > Sun Position opens on it;
// alone among the lights, and beside another distant light.
TEST_F(LightRoads, UndoAndRedoOfAPastedSunKeepTheSun) {
  constexpr std::int32_t kSunPosition = 2950;
  NamedList* lights = W().lights;
  auto sunDialog = [&](const std::string& road) {
    SCOPED_TRACE(road);
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("View", {22})); }, {{kSunPosition, cancel}});
  };
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another ? "beside another distant light" : "the only light");
    if (another) {
      NewLightFromPalette(1);
      ASSERT_EQ(LightAt(lights, lights->lastItem)->type, kDistantLight);
    }
    const std::int16_t sun = W().lightSettings->sunLight;
    const std::int16_t count = CountNamedItems(lights);
    ASSERT_GE(sun, 0);
    sunDialog("before");
    PickLight(sun);
    CtrlKey('C');
    CtrlKey('V');
    ASSERT_FALSE(NamedItemIsLive(lights, sun));
    const std::int16_t pasted = W().lightSettings->sunLight;
    ASSERT_GE(pasted, 0);
    ASSERT_TRUE(NamedItemIsLive(lights, pasted));
    sunDialog("pasted");

    CtrlKey('Z');
    ASSERT_TRUE(NamedItemIsLive(lights, sun));
    EXPECT_EQ(CountNamedItems(lights), count);
    EXPECT_EQ(W().lightSettings->sunLight, sun) << "the sun that was copied";
    sunDialog("undone");

    CtrlKey('B');
    EXPECT_FALSE(NamedItemIsLive(lights, sun));
    EXPECT_EQ(W().lightSettings->sunLight, pasted) << "the sun after the paste";
    sunDialog("redone");
    CtrlKey('Z');
    EXPECT_EQ(W().lightSettings->sunLight, sun);
    ASSERT_TRUE(QueueMenuChoice("Edit", {19}));  // Deselect
    Pump();
  }
  EXPECT_TRUE(Errors().empty());
}

// The Query tool chosen and left for the Pick tool names no step: the sun picked, copied
// and pasted, a rectangle left by Ctrl+Z at its height prompt, then Ctrl+Z takes back the
// paste, and the Edit menu names the steps as they are.
TEST_F(LightRoads, AToolLeftUnusedNamesNoStepAfterAPasteOfTheSun) {
  auto text = [](std::int16_t item) {
    std::string s = MenuText(kEditMenuId, item);
    if (const std::size_t tab = s.find('\t'); tab != std::string::npos) s.resize(tab);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  NamedList* lights = W().lights;
  const std::int16_t sun = W().lightSettings->sunLight;
  ASSERT_GE(sun, 0);
  const std::string before = text(1);
  const std::size_t objects = LiveObjects().size();
  ASSERT_TRUE(ChooseTool(345));  // Query, no click
  PickLight(sun);
  CtrlKey('C');
  CtrlKey('V');
  ASSERT_FALSE(NamedItemIsLive(lights, sun));
  EXPECT_EQ(text(1), "Undo Paste");

  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  MoveIntoWindow();
  RunStepsWhileToolWaits({[] { TypeLine("20,20,0"); }, [] { CtrlKey('Z'); }},
                         [] {
                           TypeLine("0,0,0");
                           Pump();
                         });
  Pump();
  EXPECT_EQ(LiveObjects().size(), objects) << "the rectangle left";
  EXPECT_EQ(text(1), "Undo Paste");
  CtrlKey('Z');
  EXPECT_TRUE(NamedItemIsLive(lights, sun)) << "the paste taken back";
  EXPECT_EQ(text(1), before) << "the step below the paste";
  EXPECT_EQ(text(2), "Redo Paste");
  CtrlKey('B');
  EXPECT_EQ(text(1), "Undo Paste");
  EXPECT_EQ(text(2), "Redo");
  EXPECT_TRUE(Errors().empty());
}

// The preferences saved keep the lights with their ambient light and sun, and a new
// window takes all three; a project that has no lights opens with those lights.
TEST_F(LightRoads, NewWindowsAndProjectsWithoutLightsTakeTheSavedLightsAmbientAndSun) {
  NewLightFromPalette(1);
  const std::int16_t second = W().lights->lastItem;
  ClickAt(LightsCell(1, 1));  // the second light made the sun
  Pump();
  ASSERT_EQ(W().lightSettings->sunLight, second);
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {20})); },  // Lights...
             {{3004, 19}, {3004, 1, [](win32::HWND) { ReplaceFieldText("40"); }}});
  ASSERT_FLOAT_EQ(W().lightSettings->level, 0.4f);
  const std::string prefs = win32::WindowsPath(files_.path()) + "\\lights.qpf";
  AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("Edit", {26})); },  // Preferences...
               {[] { ClickItem(4); }, [&] { TypeFileName(prefs); }, [] { ClickItem(1); }});
  const LightListSettings saved = *W().lightSettings;
  const std::int16_t first = slot_;

  CtrlKey('N');
  ASSERT_NE(gCurrentWindow, first);
  const WindowRecord& fresh = gWindowRecords[gCurrentWindow];
  EXPECT_EQ(CountNamedItems(fresh.lights), 2);
  EXPECT_EQ(fresh.lightSettings->sunLight, second);
  EXPECT_FLOAT_EQ(fresh.lightSettings->level, 0.4f);
  EXPECT_EQ(std::memcmp(fresh.lightSettings->values, saved.values, sizeof saved.values), 0);

  // That window's lights all gone (the sun too, as a paste takes it), saved, closed and opened.
  WindowRecord& bare = gWindowRecords[gCurrentWindow];
  for (std::int16_t i = 0; i <= bare.lights->lastIndex; ++i)
    if (NamedItemIsLive(bare.lights, i)) DeleteNamedItem(gCurrentWindow, bare.lights, i, 3000, 2, -1);
  bare.lightSettings->sunLight = -1;
  bare.lightSettings->level = 0.25f;
  ASSERT_EQ(CountNamedItems(bare.lights), 0);
  const std::string path = win32::WindowsPath(files_.path()) + "\\dark.kvq";
  AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("File", {8})); }, {[&] { TypeFileName(path); }});  // Save As...
  ASSERT_TRUE(QueueMenuChoice("File", {6}));  // Close
  Pump();
  AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("File", {4})); }, {[&] { TypeFileName(path); }});  // Open...
  const WindowRecord& opened = gWindowRecords[gCurrentWindow];
  ASSERT_NE(gCurrentWindow, first);
  EXPECT_EQ(CountNamedItems(opened.lights), 2) << "the default lights";
  EXPECT_EQ(opened.lightSettings->sunLight, second);
  EXPECT_FLOAT_EQ(opened.lightSettings->level, 0.25f) << "the project's own ambient light";
}

// A light duplicated and the copy undone, then the project saved and opened again: the
// opened window has the one light. (The list is saved by index, since the sun and the
// journal name lights by index: the undone copy's record goes along as a free slot, and
// reads back free, never as a light.)
TEST_F(LightRoads, ALightDuplicatedAndUndoneIsNotReadBackAsALight) {
  ASSERT_EQ(CountNamedItems(W().lights), 1);
  PickLight(W().lights->lastItem);
  CtrlKey('D');
  ASSERT_EQ(CountNamedItems(W().lights), 2) << "duplicated";
  CtrlKey('Z');
  ASSERT_EQ(CountNamedItems(W().lights), 1) << "undone";
  const std::int16_t records = W().lights->lastIndex + 1;
  const std::string path = win32::WindowsPath(files_.path()) + "\\lights.kvq";
  AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("File", {8})); }, {[&] { TypeFileName(path); }});  // Save As...
  ASSERT_TRUE(QueueMenuChoice("File", {6}));  // Close
  Pump();
  AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("File", {4})); }, {[&] { TypeFileName(path); }});  // Open...
  ASSERT_GE(gCurrentWindow, 0);
  const NamedList* opened = gWindowRecords[gCurrentWindow].lights;
  EXPECT_EQ(opened->lastIndex + 1, records);
  EXPECT_EQ(CountNamedItems(opened), 1) << "the undone copy read back as a light";
}

// A light switched off in the palette, or set to 0 % in its parameters, leaves the
// ambient light alone in both renders.
TEST_F(LightRoads, ALightOffOrAtZeroLeavesTheAmbientAlone) {
  const Renders lit = RenderBoth();
  ClickAt(LightsCell(0, 5));  // Shining off
  Pump();
  ASSERT_FALSE(LightAt(W().lights, W().lights->firstItem)->flags & kLightShining);
  const Renders ambient = RenderBoth();
  ASSERT_GT(Differing(ambient.shaded, lit.shaded), 50);
  ClickAt(LightsCell(0, 5));  // on again
  Pump();
  ExpectSame(RenderBoth(), lit, "switched on again");
  TypeLightParameter(0, 5, "0");
  ExpectSame(RenderBoth(), ambient, "at 0 %");
}

// The Lights palette shows what its lights are: a flag clicked off or on, and the rows
// a Lights dialog opened from the Options menu added or deleted.
TEST_F(LightRoads, TheLightsPaletteShowsTheFlagsAndRowsAsTheyAre) {
  Pump();
  const int shining = CellInk(0, 5), visible = CellInk(0, 3);
  ASSERT_GT(shining, 0);
  ASSERT_GT(visible, 0);
  for (const std::int16_t column : {5, 4, 3}) {
    const int before = CellInk(0, column);
    ClickAt(LightsCell(0, column));
    Pump();
    EXPECT_NE(CellInk(0, column), before) << "column " << column;
  }
  EXPECT_EQ(CellInk(0, 5), 0) << "switched off";

  ASSERT_EQ(CellInk(1, 2), 0);
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {20})); },  // Lights...
             {{3004, 4}, {kLightParameters, 1}, {3004, 1}});
  ASSERT_EQ(CountNamedItems(W().lights), 2);
  EXPECT_GT(CellInk(1, 2), 0) << "the new light's row";
  EXPECT_GT(CellInk(1, 5), 0) << "shining";
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {20})); },  // the new light is current
             {{3004, 5}, {3004, 1}});
  ASSERT_EQ(CountNamedItems(W().lights), 1);
  EXPECT_EQ(CellInk(1, 2), 0) << "no row left for the deleted light";
}

// Quick Paint keeps a window's sun and its no-sun alert with the window: a project
// without a sun opened where another window was is painted as in a slot never used,
// and gets the alert each time it is opened.
TEST_F(LightRoads, AWindowWithoutASunStartsAfreshInAReusedSlot) {
  const std::string a = win32::WindowsPath(files_.path()) + "\\sunny.kvq";
  const std::string b = win32::WindowsPath(files_.path()) + "\\sunless.kvq";
  auto saveAs = [&](const std::string& path) {
    AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("File", {8})); }, {[&] { TypeFileName(path); }});
  };
  auto open = [&](const std::string& path) {
    AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("File", {4})); }, {[&] { TypeFileName(path); }});
    slot_ = gCurrentWindow;
  };
  auto close = [&] {
    ASSERT_TRUE(QueueMenuChoice("File", {6}));
    Pump();
  };
  auto noSunAlerts = [] {
    int n = 0;
    for (const auto& alert : RecordedAlerts())
      n += alert.id == 2000 && alert.texts[0] == "No Sun Is Defined, Previous Sun Position Will Be Used.";
    return n;
  };
  auto quickPaint = [&] {
    RecordedAlerts().clear();
    CtrlKey('T');
    return Picture();
  };
  saveAs(a);
  // The same box lit by a point light only: no sun.
  LightRecord* only = LightAt(W().lights, W().lights->firstItem);
  only->type = kPointLight;
  W().lightSettings->sunLight = -1;
  saveAs(b);
  close();

  const std::int16_t slot = slot_;
  open(b);
  ASSERT_EQ(slot_, slot);
  const std::vector<std::uint32_t> fresh = quickPaint();
  EXPECT_EQ(noSunAlerts(), 1);
  close();
  open(a);
  ASSERT_EQ(slot_, slot);
  ASSERT_GT(Differing(quickPaint(), fresh), 50) << "the sun lights it otherwise";
  EXPECT_EQ(noSunAlerts(), 0);
  close();
  for (int k = 0; k < 2; ++k) {
    open(b);
    ASSERT_EQ(slot_, slot);
    EXPECT_EQ(Differing(quickPaint(), fresh), 0) << "opened again " << k;
    EXPECT_EQ(noSunAlerts(), 1) << "opened again " << k;
    close();
  }
}

// A long display session and then a new cone light from the palette, under the
// sanitizers: Full Raytrace with shadows and a sky, the sun casting shadows, renders, a
// scroll and regenerations, then New light, Type Cone, Glow, OK, and a render with it.
TEST_F(LightRoads, ANewConeLightAfterALongDisplaySession) {
  TypeInput({"-100,-100,-2", "120,120,-2", "2"});  // a floor
  std::printf("before flags %x\n", W().renderSettings.flags);
  dialogtest::Script script;
  script.Add(5021, [](win32::HWND d) { dialogtest::ClickItem(d, 33); });  // Rendering...
  script.Choose(8052, 1, 7);  // Full Raytrace
  script.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, 8); });  // Shadows
  script.Choose(8052, 3, 6);  // a sky behind
  script.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Add(5021, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  ASSERT_TRUE(QueueMenuChoice("Options", {10}));  // Display Options...
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
  TypeLightParameter(0, 31, "");  // the sun casts shadows
  ASSERT_TRUE(LightAt(W().lights, W().lights->firstItem)->flags & kLightShadows);
  const Renders first = RenderBoth();
  std::printf("type %d bg %d flags %x\n", W().renderSettings.lumenFieldType, W().environment ? W().environment->background.kind : -1, W().renderSettings.flags);
  ScriptedAlertItems().push_back(1);
  ScriptedAlertItems().push_back(1);
  RecordedAlerts().clear();
  CtrlKey('K');
  for (int k = 0; k < 2; ++k) {
    win32::RECT bar{};
    win32::GetWindowRect(W().window, &bar);
    ClickAt(win32::POINT{bar.right - 8, bar.bottom - 40});  // the vertical bar's lower arrow
    Pump();
    std::printf("alerts %zu view %g mode %d\n", RecordedAlerts().size(), W().viewRect[1], W().displayMode);
  }
  dialogtest::Script cone;
  cone.Choose(kLightParameters, 1, 3);  // Type: Cone
  cone.Add(kLightParameters, [](win32::HWND d) { dialogtest::ClickItem(d, 63); });  // Glow
  cone.Add(kLightParameters, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  cone.Install();
  ClickAt(LightsCell(CountNamedItems(W().lights), 2));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(cone.Done()) << (cone.failures.empty() ? "steps left" : cone.failures[0]);
  const LightRecord* l = LightAt(W().lights, W().lights->lastItem);
  EXPECT_EQ(l->type, kConeLight);
  EXPECT_TRUE(l->flags & kLightGlow);
  EXPECT_GT(Differing(RenderBoth().lumen, first.lumen), 50) << "the cone light shows";
}

// A new cone light's angles. The outer slider clicked at its left end stops at 1 degree
// (the inner angle follows it down), as typed angles stop above 0. An outer angle of 100
// typed is refused for the inner angle once: the field shows the outer angle kept, so
// that the inner field is reached without the alert again, and OK closes the dialog.
TEST_F(LightRoads, ConeAnglesStayAboveZeroAndARefusedAngleIsToldOnce) {
  constexpr int kOuter = 56, kInner = 57, kOuterSlider = 61;
  const auto angle = [](win32::HWND d, int item) {
    char text[64] = {};
    win32::GetDlgItemTextA(d, item, text, sizeof text);
    return std::atof(text);
  };
  const auto told = [] {
    int n = 0;
    for (const AlertCall& a : RecordedAlerts()) n += a.texts[0].find("Inner Cone") != std::string::npos;
    return n;
  };
  double leftEnd = -1, kept = -1;
  int toldAfterTyping = -1, toldAfterLeaving = -1;
  RecordedAlerts().clear();
  dialogtest::Script cone;
  cone.Choose(kLightParameters, 1, 3);  // Type: Cone
  cone.Add(kLightParameters, [](win32::HWND d) {
    const win32::RECT r = dialogtest::ItemScreenRect(d, kOuterSlider);
    host::headless::AdvanceClock(2000);
    host::headless::Click(r.left + 1, (r.top + r.bottom) / 2);
  });
  cone.Add(kLightParameters, [&](win32::HWND d) {
    leftEnd = angle(d, kOuter);
    dialogtest::ClickItem(d, kOuter);
    ReplaceFieldText("100");
    host::headless::PressKey(win32::VK_TAB);
  });
  cone.Add(kLightParameters, [&](win32::HWND d) {
    toldAfterTyping = told();
    kept = angle(d, kOuter);
    dialogtest::ClickItem(d, kInner);
  });
  cone.Add(kLightParameters, [&](win32::HWND d) {
    toldAfterLeaving = told();
    dialogtest::ClickItem(d, ok);
  });
  cone.Install();
  ClickAt(LightsCell(CountNamedItems(W().lights), 2));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(cone.Done()) << (cone.failures.empty() ? "steps left" : cone.failures[0]);
  EXPECT_EQ(leftEnd, 1) << "the outer slider's left end";
  EXPECT_EQ(toldAfterTyping, 1);
  EXPECT_EQ(kept, leftEnd) << "the field shows the outer angle kept";
  EXPECT_EQ(toldAfterLeaving, 1) << "leaving the field again says nothing more";
  EXPECT_EQ(told(), 1);
  const LightRecord* l = LightAt(W().lights, W().lights->lastItem);
  EXPECT_EQ(l->type, kConeLight);
  EXPECT_GT(l->outerAngle, 0);
  EXPECT_GE(l->outerAngle, l->innerAngle);
}

// The light preview's kernel lights are gone when Light Parameters closes: a render whose
// shadows must be computed again lights with its own lights only, and new lights made
// afterwards, a cone among them, render whole.
TEST_F(LightRoads, ARenderAfterLightParametersLightsWithItsOwnLights) {
  dialogtest::Script options;
  options.Add(5021, [](win32::HWND d) { dialogtest::ClickItem(d, 33); });  // Rendering...
  options.Choose(8052, 1, 5);  // Full Z-Buffer
  options.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, 8); });  // Shadows
  options.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  options.Add(5021, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  options.Install();
  ASSERT_TRUE(QueueMenuChoice("Options", {10}));  // Display Options...
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(options.Done());
  TypeLightParameter(0, 31, "");  // the sun casts shadows
  CtrlKey('K');
  for (const char* z : {"400", "350"}) {
    TypeLightParameter(0, 8, z);  // the sun moved: its shadow is computed again
    CtrlKey('K');
  }
  for (int k = 0; k < 3; ++k) {
    dialogtest::Script cone;
    cone.Choose(kLightParameters, 1, 3);  // Type: Cone
    cone.Add(kLightParameters, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    cone.Install();
    ClickAt(LightsCell(CountNamedItems(W().lights), 2));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    ASSERT_TRUE(cone.Done());
    CtrlKey('K');
  }
  EXPECT_EQ(CountNamedItems(W().lights), 4);
}

// A light picked alone is what the editing tools that take lights act on: each asks for
// its next input rather than for an object, a typed Move moves the light, and Undo puts
// it back.
TEST_F(LightRoads, ALightPickedAloneIsTheOperandOfTheToolsThatTakeLights) {
  const std::int16_t light = W().lights->firstItem;
  PickLight(light);
  ASSERT_EQ(W().pickList->last, -1) << "only the light";
  struct Tool {
    std::int16_t id;
    const char* name;
  };
  for (const Tool t : {Tool{290, "Move"}, Tool{291, "Rotate"}, Tool{292, "Scale"}, Tool{293, "Uniform Scale"},
                       Tool{330, "Delete"}, Tool{345, "Query"}}) {
    ASSERT_TRUE(ChooseTool(t.id)) << t.name;
    EXPECT_EQ(PromptLine().rfind("Select", 0), std::string::npos) << t.name << ": " << PromptLine();
    EXPECT_NE(LightAt(W().lights, light)->flags & kLightSelectedBits, 0u) << t.name << ": still picked";
  }
  const LightRecord before = *LightAt(W().lights, light);
  ASSERT_TRUE(ChooseTool(290));  // Move, from one typed point to another
  TypeInput({"0,0,0", "-24,6,0"});
  const LightRecord* moved = LightAt(W().lights, light);
  EXPECT_NEAR(moved->location[0], before.location[0] - 24, 1e-9) << Transcript();
  EXPECT_NEAR(moved->location[1], before.location[1] + 6, 1e-9);
  EXPECT_NEAR(moved->location[2], before.location[2], 1e-9);
  EXPECT_NE(Transcript().find("Move Elements To (x,y,z) : -2'-0\", 6\", 0'-0\""), std::string::npos) << Transcript();
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Move", 0), 0u) << EditItem(kEditUndo);
  CtrlKey('Z');
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Extruded Object", 0), 0u) << EditItem(kEditUndo);
  EXPECT_EQ(EditItem(2).rfind("Redo Move", 0), 0u) << EditItem(2);
  const LightRecord* back = LightAt(W().lights, light);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back->location[k], before.location[k], 1e-9) << "undone, " << k;
  // The light comes back unpicked, and the Edit menu's Copy says so.
  EXPECT_EQ(back->flags & kLightSelectedBits, 0u);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), 8)) << "Copy with nothing picked";
  EXPECT_EQ(PromptLine(), "Select Object To Move") << "the tool asks for its operand again";
  // Picked again and let go with Edit > Deselect: the same.
  PickLight(light);
  ASSERT_TRUE(ChooseTool(290));
  ASSERT_EQ(PromptLine().rfind("Select", 0), std::string::npos) << PromptLine();
  ASSERT_TRUE(QueueMenuChoice("Edit", {19}));
  Pump();
  EXPECT_EQ(PromptLine(), "Select Object To Move") << "after Deselect";
}

// A light picked alone, cut from the Edit menu: it leaves the project for the ClipBoard
// as an object would; Undo brings it back and Paste puts the ClipBoard's copy in. The sun
// cut alone is copied and kept, told, as Delete keeps it, and the cut that took nothing
// leaves its name to no later step.
TEST_F(LightRoads, CutTakesALightPickedAlone) {
  NamedList* lights = W().lights;
  const std::int16_t sun = W().lightSettings->sunLight;
  ASSERT_GE(sun, 0);
  const std::string undo = EditItem(kEditUndo);
  ASSERT_EQ(undo.rfind("Undo Cut", 0), std::string::npos) << undo;
  PickLight(sun);
  ASSERT_TRUE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), 7)) << "Cut";
  RecordedAlerts().clear();
  ASSERT_TRUE(QueueMenuChoice("Edit", {7}));
  Pump();
  EXPECT_EQ(RecordedAlerts().size(), 1u) << "the sun is kept, told";
  EXPECT_TRUE(NamedItemIsLive(lights, sun));
  EXPECT_EQ(W().lightSettings->sunLight, sun);
  EXPECT_EQ(CountNamedItems(gWindowRecords[0].lights), 1) << "the sun copied";
  EXPECT_EQ(EditItem(kEditUndo), undo);
  ASSERT_TRUE(QueueMenuChoice("Edit", {19}));  // Deselect
  Pump();
  NewLightFromPalette(1);
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Cut", 0), std::string::npos) << "the new light's step: " << EditItem(kEditUndo);

  const std::int16_t light = lights->lastItem;
  PickLight(light);
  ASSERT_EQ(W().pickList->last, -1) << "only the light";
  ASSERT_TRUE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), 7)) << "Cut";
  ASSERT_TRUE(QueueMenuChoice("Edit", {7}));
  Pump();
  EXPECT_EQ(CountNamedItems(lights), 1) << "the light is cut";
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Cut", 0), 0u) << EditItem(kEditUndo);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), 7)) << "Cut with nothing picked";
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), 9)) << "Paste";
  EXPECT_EQ(CountNamedItems(gWindowRecords[0].lights), 1) << "the ClipBoard holds the light";

  CtrlKey('Z');
  EXPECT_EQ(CountNamedItems(lights), 2) << "undone";
  EXPECT_EQ(EditItem(2).rfind("Redo Cut", 0), 0u) << EditItem(2);
  CtrlKey('B');
  EXPECT_EQ(CountNamedItems(lights), 1) << "redone";
  CtrlKey('V');
  EXPECT_EQ(CountNamedItems(lights), 2) << "pasted";
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Paste", 0), 0u) << EditItem(kEditUndo);
  CtrlKey('Z');
  EXPECT_EQ(CountNamedItems(lights), 1) << "the paste undone";
}

// A tool waiting for its operands asks again from its first step whenever an Edit item
// changes the pick: Paste and Select Previous give it operands, Cut takes them away.
TEST_F(LightRoads, AWaitingToolAsksAgainWhenTheEditMenuChangesThePick) {
  CtrlKey('A');
  CtrlKey('C');
  ASSERT_TRUE(QueueMenuChoice("Edit", {19}));  // Deselect
  Pump();
  ASSERT_TRUE(ChooseTool(290));
  ASSERT_EQ(PromptLine(), "Select Object To Move");
  CtrlKey('V');
  ASSERT_GE(W().pickList->last, 0) << "the paste is picked";
  EXPECT_EQ(PromptLine().rfind("Select", 0), std::string::npos) << "after Paste: " << PromptLine();
  ASSERT_TRUE(QueueMenuChoice("Edit", {7}));  // Cut
  Pump();
  ASSERT_EQ(W().pickList->last, -1);
  EXPECT_EQ(PromptLine(), "Select Object To Move") << "after Cut";
  CtrlKey('V');
  ASSERT_TRUE(QueueMenuChoice("Edit", {19}));
  Pump();
  ASSERT_EQ(PromptLine(), "Select Object To Move");
  ASSERT_TRUE(QueueMenuChoice("Edit", {15}));  // the pasted objects again
  Pump();
  ASSERT_GE(W().pickList->last, 0) << "Select Previous picks again";
  EXPECT_EQ(PromptLine().rfind("Select", 0), std::string::npos) << "after Select Previous: " << PromptLine();
}

}  // namespace
}  // namespace apptest
