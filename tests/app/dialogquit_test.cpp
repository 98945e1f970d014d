// A dialog ended by a quit while it is open, opened from its menu or palette in the
// started program and changed the user's way: what it edits is as before, and the next
// opening shows the old values again.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/cities.h"
#include "materials/mapping.h"
#include "model/heights.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/operationsettings.h"
#include "model/redrawsettings.h"
#include "model/selectioncriteria.h"
#include "model/windows.h"
#include "shell/menubar.h"
#include "toolbox/menus.h"
#include "tools/options/heightsdialogs.h"
#include "tools/materials/materialfiles.h"
#include "tests/app/session_fixture.h"
#include "tests/ui/dialog_script.h"
#include "ui/popups.h"
#include "ui/stylepalettes.h"
#include "views/planespalette.h"

namespace apptest {
namespace {

// Drives dialogs of the started program through a scripted change, posts a quit while the changed
// dialog is still up, and compares what it edits before and after. A table of roads supplies the
// functions to open a dialog, reach it, change it and read it back. RunQuitRoad turns a road into
// a script, installs it, opens the dialog and pumps until the steps have run; the script has to be
// in place before the opening. The parameterized test runs a road twice, first ended by the quit,
// then left by Cancel. Predefined Material has a test of its own, which counts the categories
// held.
constexpr std::int32_t kDisplayOptions = 5021, kLumenField = 8052, kRaytrace = 8045, kSmoothing = 8048,
                       kRedraw = 2999, kPlanes = 2959, kCriteria = 2991, kLightParameters = 3005, kGlow = 8066,
                       kMapOptions = 8049, kFog = 8041, kStyleParameters = 8010,
                       kMaterials = 8046, kHeights = 2923, kViews = 2958, kObjects = 3006,
                       kSunPosition = 2950, kGeographic = 2949;

// The raw bytes of a record as a string, so that records of different types go through the one
// string comparison of QuitRoad::state. Pointers inside a record compare as addresses: a change in
// what they point to does not show.
template <class T>
std::string QuitBytes(const T& value) {
  // The length is passed because records hold zero bytes, at which a plain C string would end.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string QuitChecked(win32::HWND d, int item) { return dialogtest::ItemChecked(d, item) ? "on" : "off"; }

// Where the Lights palette has the name of a light's row: a double click there opens
// Light Parameters.
win32::POINT QuitLightNameCell(std::int16_t row) {
  WindowPtr palette = FloatingPaletteAt(kLightsPalette)->window;
  Rect port{};
  GetPortRect(&port, palette);
  // Rows are 12 high and start 24 below the port's top, and 6 more is the middle of a row: row 0
  // is hit at top + 30, row 1 at top + 42.
  return ScreenPoint(palette, Point{port.left + 30, port.top + 24 + 12 * row + 6});
}

// One row of the table. `state` is called with no dialog open as well as during the change, so it
// reads the program's data and takes no window. `shown` gets the window of `dialog`, both before
// and after `change`. `depth` is also the number of Cancels that the second run needs to close
// everything.
struct QuitRoad {
  const char* name;
  std::function<void()> open;                    // the menu command or the click that opens the first dialog
  std::function<void(dialogtest::Script&)> to;   // steps up to the dialog changed (nested dialogs opened)
  std::int32_t dialog;                           // the dialog changed
  int depth;                                     // dialogs open while it is
  std::function<void(dialogtest::Script&)> change;
  std::function<std::string(win32::HWND)> shown;  // what the dialog shows of the value changed
  std::function<std::string()> state;             // what the dialog edits
  enum Needs { nothing, anObject, aConeLight, aHeightTool } needs = nothing;
};

// Gives back a function instead of choosing at once, as the table is built long before the menu
// may be used. The path is copied into it and so outlives the call.
std::function<void()> QuitMenu(const char* title, std::vector<int> path) {
  return [title, path] {
    bool queued = false;
    // The positions are written out for a path of one or two; a longer or empty path queues
    // nothing and fails the assertion below.
    switch (path.size()) {
      case 1: queued = QueueMenuChoice(title, {path[0]}); break;
      case 2: queued = QueueMenuChoice(title, {path[0], path[1]}); break;
      default: break;
    }
    ASSERT_TRUE(queued) << title;
  };
}

// Display Options, Rendering...: LumenField Options.
void QuitToLumenField(dialogtest::Script& s) {
  // This just adds a step, played once Display Options is up. Roads to dialogs under LumenField
  // Options call it first and add their own steps after it.
  s.Add(kDisplayOptions, [](win32::HWND d) { dialogtest::ClickItem(d, 33); });
}

// Looked up again at each call, so a state function reads the record of the window that is current
// then.
WindowRecord& QuitWindow() { return gWindowRecords[gCurrentWindow]; }

// The row is a position in the list and is turned into the item's index first. The whole record is
// compared, so a change to any of its own fields counts.
std::string QuitLight(std::int16_t row) {
  NamedList* lights = QuitWindow().lights;
  const LightRecord* l = LightAt(lights, NamedItemAtPosition(lights, row));
  return l ? QuitBytes(*l) : "none";
}

// A last index of 2 with item 1 current reads "2/1"; a window without a list reads "none", which
// no list can give.
std::string QuitViews() {
  const ViewListHeader* views = QuitWindow().namedViews;
  return views ? std::to_string(views->lastIndex) + "/" + std::to_string(views->currentItem) : "none";
}

// The group tree's nodes and the journal's end.
std::string QuitGroups() {
  // The -2 stands in when the window has no journal end to read.
  const WindowRecord& w = QuitWindow();
  return std::to_string(*w.project.lastGroupNode) + "/" + std::to_string(w.journalEnd ? *w.journalEnd : -2);
}

// A double click on the name of a light in the Lights palette.
std::function<void()> QuitOpenLight(std::int16_t row) {
  return [row] {
    // Moves the clock on from earlier clicks, so that the two below pair with each other as the
    // double click.
    host::headless::AdvanceClock(2000);
    // The cell is worked out when the road opens, not when the table is built: the second light's
    // row exists only after Prepare has made that light.
    const win32::POINT p = QuitLightNameCell(row);
    host::headless::MoveMouse(p.x, p.y);
    host::headless::Click(p.x, p.y);
    host::headless::Click(p.x, p.y);
  };
}

// Called while the tests are being registered, again for their names and again in the test itself.
// An entry may therefore only hold functions: anything that reads windows, menus or lists belongs
// inside a lambda, since no fixture has run at registration.
std::vector<QuitRoad> QuitRoads() {
  auto click = [](std::int32_t dialog, int item) {
    return [dialog, item](dialogtest::Script& s) {
      s.Add(dialog, [item](win32::HWND d) { dialogtest::ClickItem(d, item); });
    };
  };
  return {
      {"LumenField Options, Shadows", QuitMenu("Options", {10}), QuitToLumenField, kLumenField, 2, click(kLumenField, 8),
       [](win32::HWND d) { return QuitChecked(d, 8); }, [] { return QuitBytes(QuitWindow().renderSettings); }},
      {"Raytrace Options, recursive rays", QuitMenu("Options", {10}),
       [](dialogtest::Script& s) {
         QuitToLumenField(s);
         s.Choose(kLumenField, 1, 7);  // Full Raytrace
         // Opens the third dialog, over Display Options and LumenField Options, hence the depth of
         // 3 below.
         s.Add(kLumenField, [](win32::HWND d) { dialogtest::ClickItem(d, 15); });
       },
       kRaytrace, 3,
       [](dialogtest::Script& s) {
         s.Fill(kRaytrace, 4, "7");
         s.Add(kRaytrace, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });  // the rays stored as the focus leaves
       },
       [](win32::HWND d) { return dialogtest::ItemText(d, 4); }, [] { return QuitBytes(QuitWindow().renderSettings); }},
      {"Smoothing Options, smooth shading", QuitMenu("Options", {10}),
       [](dialogtest::Script& s) {
         QuitToLumenField(s);
         s.Add(kLumenField, [](win32::HWND d) { dialogtest::ClickItem(d, 12); });
       },
       kSmoothing, 3, click(kSmoothing, 4), [](win32::HWND d) { return QuitChecked(d, 4); },
       [] { return QuitBytes(QuitWindow().renderSettings.smoothing); }},
      {"Fog Options, distance", QuitMenu("Options", {10}),
       [](dialogtest::Script& s) {
         QuitToLumenField(s);
         s.Add(kLumenField, [](win32::HWND d) {
           // A click toggles the box, so it is clicked only when off; clicking it regardless could
           // turn Depth Effects off.
           if (!dialogtest::ItemChecked(d, 13)) dialogtest::ClickItem(d, 13);  // Depth Effects
         });
         s.Choose(kLumenField, 2, 2);  // Fog
         s.Add(kLumenField, [](win32::HWND d) { dialogtest::ClickItem(d, 9); });  // its Options...
       },
       kFog, 3,
       [](dialogtest::Script& s) {
         s.Fill(kFog, 6, "40");
         s.Add(kFog, [](win32::HWND d) { dialogtest::ClickItem(d, 9); });  // the distance stored as the focus leaves
       },
       [](win32::HWND d) { return dialogtest::ItemText(d, 6); }, [] { return QuitBytes(QuitWindow().renderSettings); }},
      {"Heights Edit Menu, a height added",
       [] { ASSERT_TRUE(QueueMenuChoice("Heights", {CountMItems(gMenuHandles[kHeightsMenuIndex])})); },
       [](dialogtest::Script&) {}, kHeights, 1,
       [](dialogtest::Script& s) {
         s.Fill(kHeights, 4, "77");
         s.Add(kHeights, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });  // Add
       },
       [](win32::HWND d) {
         // Counts the rows of the dialog's list box, while the state below reads the heights
         // themselves, so the screen and the data are checked apart.
         return std::to_string(win32::SendDlgItemMessageA(d, 7, win32::LB_GETCOUNT, 0, 0));
       },
       [] {
         const HeightList& list = CurrentHeightList();
         std::string out = std::to_string(list.last);
         // `last` is an index, so the loop includes it: a last of 1 writes two heights after the
         // leading "1".
         for (std::int16_t i = 0; i <= list.last; ++i) out += "/" + std::to_string(list.values[i]);
         return out;
       },
       QuitRoad::aHeightTool},
      {"Redraw Buffers, active", QuitMenu("Display", {17}), [](dialogtest::Script&) {}, kRedraw, 1, click(kRedraw, 4),
       [](win32::HWND d) { return QuitChecked(d, 4); }, [] { return QuitBytes(*QuitWindow().redrawSettings); }},
      {"Reference Planes, a plane saved", QuitMenu("Options", {24}), [](dialogtest::Script&) {}, kPlanes, 1,
       [](dialogtest::Script& s) {
         s.Add(kPlanes, [](win32::HWND d) { dialogtest::ClickItem(d, 4); });  // Save...
         // The name dialog closes here and Reference Planes is on top again, which the test's next
         // step waits for.
         s.Add(dialogtest::kAnyDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });  // its name
       },
       [](win32::HWND) {
         // Read from the list and not from the window, so for this road `shown` and `state` follow
         // the same data.
         const ViewListHeader* planes = planeslist::CurrentPlanes();
         return std::to_string(planes ? planes->lastIndex : -2);
       },
       [] {
         const ViewListHeader* planes = planeslist::CurrentPlanes();
         return planes ? std::to_string(planes->lastIndex) + "/" + std::to_string(planes->currentItem) : "none";
       }},
      {"Views, a view saved", QuitMenu("Windows", {8}), [](dialogtest::Script&) {}, kViews, 1,
       [](dialogtest::Script& s) {
         s.Add(kViews, [](win32::HWND d) { dialogtest::ClickItem(d, 4); });  // Save...
         s.Add(dialogtest::kAnyDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });  // its name
       },
       [](win32::HWND) { return QuitViews(); }, QuitViews},
      {"Objects, a new group", QuitMenu("Options", {22}), [](dialogtest::Script&) {}, kObjects, 1,
       click(kObjects, 4), [](win32::HWND) { return QuitGroups(); }, QuitGroups, QuitRoad::anObject},
      {"Geographic Position, by country", QuitMenu("View", {22}),
       [](dialogtest::Script& s) {
         s.Add(kSunPosition, [](win32::HWND d) { dialogtest::ClickItem(d, 7); });  // Choose Site...
       },
       kGeographic, 2, [](dialogtest::Script& s) {
         s.Add(kGeographic, [](win32::HWND d) {
           // Picks whichever of the two buttons is off, so the step makes a change whatever order
           // the program starts with.
           dialogtest::ClickItem(d, dialogtest::ItemChecked(d, 16) ? 15 : 16);  // the other order
         });
       },
       [](win32::HWND d) { return QuitChecked(d, 16); }, [] { return std::to_string(gCityListBy); }},
      {"Select By..., object types", QuitMenu("Edit", {18}), [](dialogtest::Script&) {}, kCriteria, 1,
       click(kCriteria, 4), [](win32::HWND d) { return QuitChecked(d, 4); },
       [] {
         const SelectionCriteria* c = QuitWindow().selectionCriteria;
         // Just these three fields are compared, as text; a window without criteria reads "none".
         return c ? std::to_string(c->criteriaOn) + "/" + std::to_string(c->objectTypes) + "/" +
                        std::to_string(c->add)
                  : "none";
       },
       QuitRoad::anObject},
      {"Texture Map Control, flip", QuitMenu("Options", {18, 7}), [](dialogtest::Script&) {}, kMapOptions, 1,
       click(kMapOptions, 22), [](win32::HWND d) { return QuitChecked(d, 22); },
       [] { return QuitBytes(gTextureMapOptions) + std::to_string(gTextureMapToolFlags); }},
      {"Light Parameters, shadows", QuitOpenLight(0), [](dialogtest::Script&) {}, kLightParameters, 1,
       click(kLightParameters, 31), [](win32::HWND d) { return QuitChecked(d, 31); }, [] { return QuitLight(0); }},
      {"Glow Options, intensity", QuitOpenLight(1),
       [](dialogtest::Script& s) {
         s.Add(kLightParameters, [](win32::HWND d) {
           // Turning Glow on already changes the light, in the outer dialog. The test reads
           // `state` before any of these steps, so the quit has to undo this change too, not only
           // the intensity.
           if (!dialogtest::ItemChecked(d, 63)) dialogtest::ClickItem(d, 63);  // Glow
         });
         s.Add(kLightParameters, [](win32::HWND d) { dialogtest::ClickItem(d, 64); });  // its Options...
       },
       kGlow, 2,
       [](dialogtest::Script& s) {
         s.Fill(kGlow, 4, "37");
         s.Add(kGlow, [](win32::HWND d) { dialogtest::ClickItem(d, 8); });  // the intensity stored as the focus leaves
       },
       [](win32::HWND d) { return dialogtest::ItemText(d, 4); }, [] { return QuitLight(1); }, QuitRoad::aConeLight},
  };
}

// The parameter is an index into QuitRoads(). The Predefined Material test uses the class as a
// plain fixture, where there is no parameter, so Prepare takes the needs as an argument and does
// not call GetParam.
class DialogQuit : public SessionTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  // Sets up what a road relies on, before its state is first read. A failed assertion returns from
  // here only, so the caller has to check HasFatalFailure.
  void Prepare(QuitRoad::Needs needs) {
    if (needs == QuitRoad::anObject || needs == QuitRoad::aHeightTool) {
      ChooseFromPopout(6, 1);  // extruded objects
      ChooseFromPopout(7, 0);  // the rectangle
    }
    if (needs == QuitRoad::anObject) {
      // Two opposite corners and a height: a box 20 by 20 and 10 high. A road that needs only the
      // height tool stops before this, with the tool chosen.
      TypeInput({"0,0,0", "20,20,0", "10"});
      // The value is the index of the last object, so 0 already means that there is one.
      ASSERT_GE(*W().project.lastObject, 0);
    }
    if (needs == QuitRoad::aConeLight) {
      // Options > Lights..., New...: a cone light.
      dialogtest::Script s;
      // Dialog 3004 has two steps, one to open Light Parameters and one to close it after the new
      // light is accepted.
      s.Add(3004, [](win32::HWND d) { dialogtest::ClickItem(d, 4); });
      s.Choose(kLightParameters, 1, 3);
      s.Add(kLightParameters, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
      s.Add(3004, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
      s.Install();
      ASSERT_TRUE(QueueMenuChoice("Options", {20}));
      Pump();
      host::headless::SetIdleHandler(nullptr);
      ASSERT_TRUE(s.Done()) << (s.failures.empty() ? "steps left" : s.failures[0]);
      // With two lights the new one is in row 1, the row that the Glow Options road double-clicks.
      ASSERT_EQ(CountNamedItems(W().lights), 2);
    }
  }
};

// Opens the road's dialog, runs `at` in it and leaves it (and those under it) with `leave`.
bool RunQuitRoad(const QuitRoad& road, const std::function<void(dialogtest::Script&)>& at, int leaves,
             const std::function<void(win32::HWND)>& leave, std::vector<std::string>* failures) {
  dialogtest::Script script;
  road.to(script);
  at(script);
  // These steps match any dialog, so each goes to the one on top and the nested dialogs close from
  // the inside out. With no leaves nothing is added, and `leave` may be null.
  for (int k = 0; k < leaves; ++k) script.Add(dialogtest::kAnyDialog, leave);
  script.Install();
  road.open();
  ShellTest::Pump();
  // The handler is taken away before `script` goes out of scope, and before another script is
  // installed.
  host::headless::SetIdleHandler(nullptr);
  *failures = script.failures;
  // False when steps are left over, for instance because the dialog never opened: a failed
  // assertion inside `open` does not stop this function.
  return script.Done();
}

TEST_P(DialogQuit, EndsAsCancelAndTheNextOpeningShowsTheOldValues) {
  // Copied, because the table is a temporary that ends with this statement.
  const QuitRoad road = QuitRoads()[GetParam()];
  SCOPED_TRACE(road.name);
  Prepare(road.needs);
  if (HasFatalFailure()) return;
  // Taken before any dialog opens, so changes made on the way to the road's dialog count as well.
  const std::string before = road.state();
  std::string shownBefore, shownChanged;
  std::vector<std::string> failures;
  const bool ran = RunQuitRoad(
      road,
      [&](dialogtest::Script& s) {
        s.Add(road.dialog, [&](win32::HWND d) {
          shownBefore = road.shown(d);
          // The step itself is the first of the change.
        });
        road.change(s);
        // Waits for the road's own dialog, so a name dialog opened by the change has closed by
        // now.
        s.Add(road.dialog, [&](win32::HWND d) {
          shownChanged = road.shown(d);
          // Without this check a change that never took effect would pass the comparisons with
          // `before`.
          EXPECT_NE(road.state(), before) << "the change is made while the dialog is open";
          win32::PostQuitMessage(0);
        });
      },
      0, nullptr, &failures);
  // Reported ahead of the assertion, which ends the test and would otherwise hide which step
  // failed.
  for (const std::string& f : failures) ADD_FAILURE() << f;
  ASSERT_TRUE(ran) << "every step ran";
  win32::MSG quit{};
  // Takes out a quit message still in the queue, which would end the second run's loop at once.
  // Finding none is fine, so the result is not looked at.
  win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE);
  EXPECT_LT(gDialogDepth, 0) << "every dialog ended";
  EXPECT_NE(shownChanged, shownBefore) << "the dialog showed the change";
  EXPECT_EQ(road.state(), before) << "as Cancel leaves it";
  EXPECT_EQ(CountDialogPopups(), 0u) << "the pop-ups of the dialogs let go";

  std::string shownAgain;
  // The second run only reads the dialog and then cancels `depth` times, three for Raytrace
  // Options. Cancel is posted, not sent, so the step returns before the dialog handles it.
  ASSERT_TRUE(RunQuitRoad(
      road, [&](dialogtest::Script& s) { s.Add(road.dialog, [&](win32::HWND d) { shownAgain = road.shown(d); }); },
      road.depth, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); }, &failures))
      << (failures.empty() ? "steps left" : failures[0]);
  EXPECT_EQ(shownAgain, shownBefore) << "the next opening starts from the old values";
  // Checked again since the second run went through the same steps to the dialog, and Cancel has
  // to undo those too.
  EXPECT_EQ(road.state(), before);
}

// Predefined Material over Surface Style Parameters (the Surface Styles palette's swatch
// double-clicked) ended by a quit: both end, the categories read for it are let go as
// Cancel lets go of them, and the dialog opens again.
TEST_F(DialogQuit, PredefinedMaterialLetsGoOfItsCategories) {
  const auto open = [] {
    FloatingPalette* styles = FloatingPaletteAt(kStylesPalette);
    const Rect& r = styles->contentRect;
    const win32::POINT swatch = ScreenPoint(styles->window, Point{static_cast<std::int16_t>(r.left + 4 + 16),
                                                                  static_cast<std::int16_t>(r.top + 16 + 16)});
    host::headless::AdvanceClock(2000);
    host::headless::Click(swatch.x, swatch.y);
    host::headless::Click(swatch.x, swatch.y);
  };
  const auto categoriesHeld = [] {
    int held = 0;
    // A category counts as held while it has a list of materials. The last index is included, and
    // a last index of -1 counts none.
    for (std::int16_t i = 0; i <= gMaterialCategoryLast; ++i) held += gMaterialCategories[i].materials.items != nullptr;
    return held;
  };
  int heldOpen = -1;
  dialogtest::Script script;
  // Item 35 opens Predefined Material over Surface Style Parameters, so the quit below has two
  // dialogs to end.
  script.Add(kStyleParameters, [](win32::HWND d) { dialogtest::ClickItem(d, 35); });
  script.Add(kMaterials, [&](win32::HWND) {
    heldOpen = categoriesHeld();
    win32::PostQuitMessage(0);
  });
  script.Install();
  open();
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
  win32::MSG quit{};
  win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE);
  EXPECT_LT(gDialogDepth, 0);
  // Shows that something was read in the first place; otherwise the zero below would prove
  // nothing.
  EXPECT_GT(heldOpen, 0) << "a category read while the dialog was open";
  EXPECT_EQ(categoriesHeld(), 0) << "let go as Cancel lets go";
  // Opens both dialogs again and cancels the inner one, then the outer one.
  RunDialogs(open, {{kStyleParameters, 35}, {kMaterials, cancel}, {kStyleParameters, cancel}});
}

// The range leaves out its end, so the indices run from 0 to one less than the table's size, and a
// road added to the table gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogQuit, ::testing::Range<std::size_t>(0, QuitRoads().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // Test names may not hold spaces or commas, so only letters and digits
                           // are kept: "Fog Options, distance" becomes "FogOptionsdistance". The
                           // names of two roads must still differ after that.
                           std::string name;
                           for (char c : std::string(QuitRoads()[info.param].name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace
}  // namespace apptest
