// The render option dialogs run headless with a scripted user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/filerefs.h"
#include "base/filetypes.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "base/unitsystems.h"
#include "display/lights.h"
#include "display/modes.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/colors.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "model/shadertable.h"
#include "model/sun.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "render/displaydriver.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "tests/render/dialog_window_fixture.h"
#include "shell/dialogtable.h"
#include "shell/docwindows.h"
#include "testpaths.h"
#include "tests/model/fixture_helpers.h"
#include "tests/render/style_records.h"
#include "tests/render/world_pixels.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/palettes.h"
#include "toolbox/windows.h"
#include "tools/materials/materialfiles.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "tools/views/lightdialogs.h"
#include "tools/views/sundialogs.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"
#include "ui/stylepalettes.h"
#include "views/viewstate.h"

namespace {

// Radians in one degree. The light records hold cone angles in radians while the dialog fields and
// sliders take degrees, so 60 * kDegreeForTest, about 1.0472, is what a field of "60" stands for
// in a record.
constexpr double kDegreeForTest = 3.14159265358979323846 / 180;

// Base fixture for running a modal dialog against the records of window kSlot. A test fills the
// records, queues steps that each name the dialog expected on top, and starts the dialog through
// Run. A step acts by posting a command or by headless mouse and keyboard input and then returns,
// so the dialog's own loop handles it; the effect is usually checked in the next step. After Run
// the test compares the records with what it stored beforehand.
class RenderOptionsDialogTest : public DialogWindowTest {
 protected:
  // Hands out a reference into the global window record, so a test can keep it across Run and see
  // what the dialog wrote while open and what Cancel put back.
  static RenderSettings& Settings() { return gWindowRecords[kSlot].renderSettings; }
  // Blocks in RunDialog until a step ends the dialog, then reports what went wrong in the steps.
  // The result is the dialog's own: in these tests mostly 1 for OK and 0 for Cancel, though the
  // style picker answers -1 when cancelled. The script is taken by reference and must outlive the
  // call.
  std::int32_t Run(std::int32_t id, dialogtest::Script& script) {
    script.Install();
    const std::int32_t result = RunDialog(id);
    // The script is a local of the calling test, so the idle handler is removed as soon as the
    // dialog returns; a later idle call would otherwise reach a script that is gone.
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    // A dialog that closes too early would leave later steps, and the checks inside them, unrun
    // without a sound. Asking for Done turns that into a failure that tells how far the script
    // got.
    EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
    return result;
  }
};

TEST_F(RenderOptionsDialogTest, RaytraceOptionsRefuseOutOfRangeValuesAndCancelRestores) {
  RenderSettings& r = Settings();
  r.maxRecursiveRays = 5;
  r.maxVolumeDepth = 8;
  // The record keeps a fraction while the field shows a percentage: 0.1 appears as "10" in item 7,
  // and "25" typed there comes back as 0.25.
  r.minRayContribution = 0.1f;
  // A depth of 20: the range message, OK refused; then 12 is taken.
  dialogtest::Script script;
  std::string message;
  script.Add(8045, [](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 4), "5");
    EXPECT_EQ(dialogtest::ItemText(d, 7), "10");
    win32::SetDlgItemTextA(d, 6, "20");
    // OK is posted, not sent: the step returns first and the dialog's loop handles the command.
    // That handling raises the range alert, which the next step can answer only because this one
    // has already finished.
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  script.Add(2000, [&](win32::HWND alert) {
    message = dialogtest::ItemText(alert, 2);
    host::headless::PressKey(win32::VK_RETURN);
  });
  // The dialog is still open after the alert, since the refused OK did not end it. The same dialog
  // id therefore comes up again here, with the test supplying a value that is in range.
  script.Add(8045, [](win32::HWND d) {
    win32::SetDlgItemTextA(d, 6, "12");
    win32::SetDlgItemTextA(d, 7, "25");
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  EXPECT_EQ(Run(8045, script), 1);
  EXPECT_NE(message.find("Value"), std::string::npos) << "[" << message << "]";
  EXPECT_EQ(r.maxVolumeDepth, 12);
  EXPECT_FLOAT_EQ(r.minRayContribution, 0.25f);

  // Cancel puts every member back, also one stored when its field was left.
  dialogtest::Script cancelled;
  cancelled.Add(8045, [](win32::HWND d) {
    win32::SetDlgItemTextA(d, 4, "9");
    // Validating the field stores 9 in the record straight away. Cancel then has to undo a value
    // already written, which is a harder case than dropping text that is still only in the field.
    ValidateRaytraceField(d, 4);
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8045, cancelled), 0);
  EXPECT_EQ(r.maxRecursiveRays, 5);
  // 12 was accepted by the first run, so it is the value the second run opened with. Cancel goes
  // back to the state at opening, not to the 8 the test began with.
  EXPECT_EQ(r.maxVolumeDepth, 12);
}

// Checks that the two conversions undo each other for modes 0 to 3, so that a mode shown in the
// menu and read back unchanged stays the same mode.
TEST(RenderOptionsDialogs, ReflectionModesShowInTheirMenuOrder) {
  // Indexed by mode, holding the one-based menu item. Modes 2 and 3 are swapped in the menu: mode
  // 2 sits at item 4 and mode 3 at item 3, so adding one to the mode would be wrong for those two.
  const std::int16_t items[4] = {1, 2, 4, 3};
  for (std::int16_t mode = 0; mode < 4; ++mode) {
    EXPECT_EQ(ReflectionItemOfMode(mode), items[mode]);
    EXPECT_EQ(ReflectionModeOfItem(items[mode]), mode);
  }
}

// Walks the type pop-up through four types in a single dialog run and checks which items each type
// enables. Since choosing a type writes to the record at once, the Cancel at the end has a changed
// type and a changed flag to restore.
TEST_F(RenderOptionsDialogTest, LumenFieldOptionsEnableByTypeAndCancelRestoresBothRecords) {
  RenderSettings& r = Settings();
  r.lumenFieldType = 4;
  r.flags = kRenderShadows;
  // A whole copy taken before the dialog opens. The reference r keeps following the live record,
  // so it could not serve as the earlier state.
  const RenderSettings before = r;
  const std::int32_t environmentFlags = WindowEnvironment(kSlot)->flags;
  struct Expect {
    std::int16_t type;
    bool effects, smoothing;
  };
  dialogtest::Script script;
  script.Add(8052, [&](win32::HWND d) {
    // Type 0 enables neither group, types 1 and 2 only smoothing, type 4 both. The order matters
    // as well: type 4 comes last so that the effects are enabled when the shadows item is clicked
    // after the loop.
    for (const Expect& e : {Expect{0, false, false}, Expect{1, false, true}, Expect{2, false, true},
                            Expect{4, true, true}}) {
      SCOPED_TRACE(e.type);
      // Menu items count from one and types from zero, so type 4 is chosen as item 5.
      ChooseLumenFieldPopup(d, 1, static_cast<std::int16_t>(e.type + 1));
      EXPECT_EQ(r.lumenFieldType, e.type);
      for (std::int16_t item : {5, 6, 8, 11, 13, 15})
        EXPECT_EQ(IsDialogButtonEnabled(d, item) != 0, e.effects) << item;
      EXPECT_EQ(IsDialogButtonEnabled(d, 12) != 0, e.smoothing);
      // Items 7, 9 and 10 are checked only while the effects are off, when they must be off too.
      // With type 4 the test leaves their state open.
      if (!e.effects) {
        for (std::int16_t item : {7, 9, 10}) EXPECT_EQ(IsDialogButtonEnabled(d, item), 0) << item;
      }
    }
    dialogtest::ClickItem(d, 8);  // shadows off
  });
  // The click is taken before Cancel is posted: a posted command comes ahead of queued input.
  script.Add(8052, [&](win32::HWND d) {
    EXPECT_EQ(r.flags & kRenderShadows, 0u) << "the click turned shadows off";
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8052, script), 0);
  EXPECT_EQ(r.lumenFieldType, before.lumenFieldType);
  EXPECT_EQ(r.flags, before.flags);
  EXPECT_EQ(WindowEnvironment(kSlot)->flags, environmentFlags);
}

// Follows an invalid size through two ways of leaving its field: choosing another reflection mode
// and pressing OK. Both bring up an alert, so the script answers two of them before a valid 256
// lets the dialog close.
TEST_F(RenderOptionsDialogTest, TheRenderedEnvironmentSizeIsCheckedBeforeItIsLeft) {
  RenderSettings& r = Settings();
  r.lumenFieldType = 4;
  r.flags = kRenderReflections;
  r.reflectionMode = 0;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  e->resolution = 128;
  dialogtest::Script script;
  std::vector<std::string> messages;
  auto dismiss = [&](win32::HWND alert) {
    messages.push_back(dialogtest::ItemText(alert, 2));
    host::headless::PressKey(win32::VK_RETURN);
  };
  script.Add(8052, [&](win32::HWND d) {
    // The item's kind tells whether the size can be typed: it is editText only while the field is
    // editable. It starts as 0 so that a kind left over from elsewhere cannot satisfy the check.
    std::int16_t kind = 0;
    GetDialogItemKind(d, 16, &kind);
    EXPECT_NE(kind, editText) << "no rendered environment: read-only";
    // Menu item 4 is mode 2, because the menu swaps the last two modes; the next line confirms the
    // stored mode.
    ChooseLumenFieldPopup(d, 4, 4);  // Rendered Environment
    EXPECT_EQ(r.reflectionMode, 2);
    GetDialogItemKind(d, 16, &kind);
    EXPECT_EQ(kind, editText);
    // 20 is a size the dialog refuses. It is set just before the mode changes, so the field holds
    // unchecked text at the moment the dialog has to leave it.
    win32::SetDlgItemTextA(d, 16, "20");
    ChooseLumenFieldPopup(d, 4, 2);  // Cubic: the field must be left first
  });
  script.Add(2000, dismiss);
  script.Add(8052, [&](win32::HWND d) {
    // The mode did change to Cubic, item 2 being mode 1, although the size was refused. The
    // message does not undo the choice; what remains to be settled is the bad text in the field.
    EXPECT_EQ(r.reflectionMode, 1);
    std::int16_t kind = 0;
    GetDialogItemKind(d, 16, &kind);
    EXPECT_EQ(kind, editText) << "kept editable until corrected";
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  script.Add(2000, dismiss);
  script.Add(8052, [&](win32::HWND d) {
    win32::SetDlgItemTextA(d, 16, "256");
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  EXPECT_EQ(Run(8052, script), 1);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(e->resolution, 256);
}

}  // namespace

namespace {

// The Lights dialog on a window with a sun and two more lights.
class LightsDialogTest : public RenderOptionsDialogTest {
 protected:
  // Builds the lights the tests rely on: "Sun", "Lamp" and "Spot" are added in this order, and the
  // tests address them by position 0, 1 and 2. The sun is both the window's sun light and the
  // current item when a dialog opens.
  void SetUp() override {
    RenderOptionsDialogTest::SetUp();
    WindowRecord& w = gWindowRecords[kSlot];
    if (!w.lights) {
      ASSERT_EQ(NewLightList(&w.lights), 0);
    }
    ASSERT_NE(w.lightSettings, nullptr);
    // AddLightRecord answers a negative number on failure. Asserting on each one stops the set-up
    // there, since a missing light would shift the positions the tests use.
    for (const char* name : {"Sun", "Lamp", "Spot"}) ASSERT_GE(AddLightRecord(w.lights, name), 0);
    // sunLight holds an index into the list, not a position in its displayed order, so it is
    // looked up by name. -1 means that the window has no sun light.
    w.lightSettings->sunLight = NamedItemExists(w.lights, "Sun") ? FindSun() : -1;
    w.lights->currentItem = w.lightSettings->sunLight;
    // The dialogs' filters repair the model window behind them as the start-up has it.
    WindowServices services = gWindowServices.Get();
    services.doUpdateEvent = DoUpdateEvent;
    // The override is built only now, once the services have been copied and doUpdateEvent filled
    // in. The other services keep the values they had.
    services_.emplace(gWindowServices, services);
  }
  // Lifts the services override before the base fixture takes its window down, the reverse of the
  // order in SetUp.
  void TearDown() override {
    services_.reset();
    RenderOptionsDialogTest::TearDown();
  }
  // Optional so that the override lasts from SetUp to TearDown instead of for the whole life of
  // the fixture object.
  std::optional<InterfaceOverride<WindowServices>> services_;
  // The window shown looking down z, one pixel to the unit about the origin.
  static void ShowTopView(WindowRecord& w) {
    // The helper asserts inside itself, and an assertion there only leaves the helper. The wrapper
    // makes this function return too, and callers wrap it in the same way so that they don't go on
    // without a window.
    ASSERT_NO_FATAL_FAILURE(fixturehelp::ShowModelWindow(kSlot, Rect{600, 400, 1000, 700}, Rect{0, 0, 400, 300}));
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    const double view[4] = {-400, -300, 400, 300};
    std::memcpy(w.viewRect, view, sizeof view);
    // The view scale and the matrices are worked out from the angles and the view rectangle
    // written above, so both calls must come after those writes. Without them, symbol rectangles
    // would be computed from the earlier view.
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
  }
  // The third light made current as a 60 / 40 degree cone light of the colour,
  // with the flags given cleared.
  static LightRecord* CurrentConeLight(std::uint32_t cleared, const float colour[3]) {
    NamedList* l = gWindowRecords[kSlot].lights;
    // Lists are addressed in two ways: a position is the place in the displayed order, an index is
    // the record's place in the array. LightAt and currentItem take the index, hence the
    // conversion.
    const std::int16_t spot = NamedItemAtPosition(l, 2);
    LightRecord* light = LightAt(l, spot);
    light->type = kConeLight;
    light->flags &= ~cleared;
    light->outerAngle = static_cast<float>(60 * kDegreeForTest);
    // 40 lies between half of the outer angle, 30, and the outer angle itself, 60. The pair
    // therefore already satisfies the relation that the parameters dialog enforces between the two
    // cones.
    light->innerAngle = static_cast<float>(40 * kDegreeForTest);
    std::memcpy(light->colour, colour, 3 * sizeof(float));
    l->currentItem = spot;
    return light;
  }
  // Scans by index, lastIndex included, and compares the whole name. The result can be passed to
  // LightAt directly; -1 is returned when no light has the name.
  static std::int16_t FindSun() {
    NamedList* l = gWindowRecords[kSlot].lights;
    for (std::int16_t i = 0; i <= l->lastIndex; ++i)
      if (std::strcmp(NamedItemAt(l, i)->name, "Sun") == 0) return i;
    return -1;
  }
  // Collects the names in displayed order, so comparing two results catches a changed order as
  // well as an added or missing light. A deleted light keeps its record in the array but drops out
  // of the positions, so it isn't listed.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    NamedList* l = gWindowRecords[kSlot].lights;
    for (std::int16_t p = 0; p < CountNamedItems(l); ++p) names.push_back(NamedItemAt(l, NamedItemAtPosition(l, p))->name);
    return names;
  }
};

// Runs several edits in one session and cancels at the end. Starting from n lights the count goes
// to n+1 with the copy, stays there when the new light is cancelled, falls to n when "Lamp" is
// deleted and to 1 with Clear. Cancel must then bring back the first n in their order.
TEST_F(LightsDialogTest, TheSunStaysAndCancelGivesTheListBack) {
  const std::vector<std::string> before = Names();
  // The journal's newest entry, read again after Cancel to show that the session left no entry
  // behind. A null pointer is read as -2 both times, so a window without the value compares equal
  // to itself.
  const std::int32_t newest = gWindowRecords[kSlot].journalNewest ? *gWindowRecords[kSlot].journalNewest : -2;
  std::string message;
  dialogtest::Script script;
  script.Add(3004, [](win32::HWND d) {
    EXPECT_NE(IsDialogButtonEnabled(d, 5), 0);
    EXPECT_EQ(IsDialogButtonEnabled(d, 7), 0) << "the sun is first: no Top";
    // The Delete button is enabled on the sun, as checked above, so the refusal comes from the
    // alert after the command and not from a disabled button.
    win32::PostMessageA(d, win32::WM_COMMAND, 5, 0);  // Delete the sun
  });
  script.Add(172, [&](win32::HWND alert) {
    message = dialogtest::ItemText(alert, 2);
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_EQ(Names(), before);
    win32::PostMessageA(d, win32::WM_COMMAND, 13, 0);  // Copy the sun
  });
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_EQ(Names().size(), before.size() + 1);
    win32::PostMessageA(d, win32::WM_COMMAND, 4, 0);  // New...: Light Parameters cancelled
  });
  script.Add(3005, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_EQ(Names().size(), before.size() + 1) << "the cancelled new light is gone";
    NamedList* l = gWindowRecords[kSlot].lights;
    // Setting currentItem directly stands in for picking the row in the list. Delete acts on the
    // current item, so this decides which light goes.
    l->currentItem = NamedItemAtPosition(l, 1);
    win32::PostMessageA(d, win32::WM_COMMAND, 5, 0);  // Delete "Lamp"
  });
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_EQ(Names().size(), before.size());
    win32::PostMessageA(d, win32::WM_COMMAND, 12, 0);  // Clear
  });
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_EQ(Names(), std::vector<std::string>{"Sun"});
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(3004, script), 0);
  EXPECT_EQ(message, "The Sun cannot be deleted from the Light table.");
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(gWindowRecords[kSlot].journalNewest ? *gWindowRecords[kSlot].journalNewest : -2, newest);
}

// A quit while the dialog is open ends it as Cancel does: the lights and the journal as
// the dialog found them, its copy of the list freed.
TEST_F(LightsDialogTest, AQuitGivesTheListBackAsCancelDoes) {
  const std::vector<std::string> before = Names();
  const std::int32_t newest = gWindowRecords[kSlot].journalNewest ? *gWindowRecords[kSlot].journalNewest : -2;
  dialogtest::Script script;
  script.Add(3004, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 13, 0); });  // Copy the sun
  script.Add(3004, [&](win32::HWND) {
    EXPECT_EQ(Names().size(), before.size() + 1);
    // The quit arrives while the dialog still holds an edited list with one light more than at
    // opening, so there is something to give back. The copy in the step before exists for that
    // purpose.
    win32::PostQuitMessage(0);
  });
  Run(3004, script);
  win32::MSG quit{};
  // Looks for WM_QUIT alone and removes it. The dialog must leave the message in the queue for the
  // program's main loop; the test then has to take it out, or it would end the message loop of a
  // later test in the same process.
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  // A negative depth means that no dialog is open any more, so the quit also took the dialog off
  // the stack.
  EXPECT_LT(gDialogDepth, 0);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(gWindowRecords[kSlot].journalNewest ? *gWindowRecords[kSlot].journalNewest : -2, newest);
}

}  // namespace

namespace {

// Checks what OK does with the typed numbers: the sides end up as minimum 4 and maximum 7, and the
// edge angle is refused at 200 and accepted at 30. A second run then checks that Cancel restores
// the flags.
TEST_F(RenderOptionsDialogTest, SmoothingOptionsOrderTheSidesAndBoundTheCreaseAngle) {
  SmoothingOptions& s = Settings().smoothing;
  s.flags = static_cast<std::int32_t>(0x88000008u | 0x20);
  s.minimumSides = 3;
  s.maximumSides = 12;
  s.creaseAngle = 1;
  std::string message;
  dialogtest::Script script;
  script.Add(8048, [&](win32::HWND d) {
    win32::SetDlgItemTextA(d, 20, "7");
    win32::SetDlgItemTextA(d, 23, "4");
    win32::SetDlgItemTextA(d, 17, "200");
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  script.Add(2000, [&](win32::HWND alert) {
    message = dialogtest::ItemText(alert, 2);
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(8048, [&](win32::HWND d) {
    // Only the angle is typed again. The 7 and the 4 from the first attempt survive the refused
    // OK, as the final record shows.
    win32::SetDlgItemTextA(d, 17, "30");
    ChooseSmoothingPopup(d, 3);
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  EXPECT_EQ(Run(8048, script), 1);
  EXPECT_NE(message.find("Edge Angle Must Be Less Than"), std::string::npos) << message;
  EXPECT_EQ(s.minimumSides, 4);
  EXPECT_EQ(s.maximumSides, 7);
  // The field is in degrees and the record in radians: 30 becomes about 0.5236.
  EXPECT_NEAR(s.creaseAngle, 30 * 3.14159265358979 / 180, 1e-5);
  // The mask picks two bits and the comparison wants exactly one: after the pop-up's third choice
  // bit 25 is set and bit 6 is clear. Testing the whole word would tie the check to unrelated
  // flags.
  EXPECT_EQ(s.flags & 0x02000040, 0x02000000);
  EXPECT_NE(s.flags & 0x2, 0) << "the group applies without bit 30";

  // Cancel gives the record back.
  const SmoothingOptions before = s;
  dialogtest::Script cancelled;
  cancelled.Add(8048, [](win32::HWND d) {
    win32::PostMessageA(d, win32::WM_COMMAND, 4, 0);  // smooth shading off
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8048, cancelled), 0);
  EXPECT_EQ(s.flags, before.flags);
}

}  // namespace

namespace {

// Adds what the surface style dialogs need: the window's style list and its colour table must both
// exist before a test starts. The helpers work on the live list, so they can be called inside a
// step to see the effect of the command before it.
class StyleListDialogTest : public RenderOptionsDialogTest {
 protected:
  void SetUp() override {
    RenderOptionsDialogTest::SetUp();
    WindowRecord& w = gWindowRecords[kSlot];
    ASSERT_NE(w.surfaceStyles, nullptr);
    ASSERT_NE(w.colorTable, nullptr);
  }
  static NamedList* Styles() { return gWindowRecords[kSlot].surfaceStyles; }
  // Lists the styles by position and not by index, so that a test comparing two results also
  // notices when Sort or a failed restore has changed the order.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    NamedList* l = Styles();
    for (std::int16_t p = 0; p < CountNamedItems(l); ++p) names.push_back(NamedItemAt(l, NamedItemAtPosition(l, p))->name);
    return names;
  }
  // Stops at the first style that cannot be appended. The assertion leaves only this helper, so
  // the test itself goes on, already marked as failed.
  static void AddStyles(std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_NE(AppendStyleRecord(Styles(), n), nullptr);
  }
};

// Copies, deletes and sorts styles and changes the colour mode, then cancels. From n styles the
// count goes to n+1 with the copy, stays there when the new style is cancelled and returns to n
// after the deletion. Because the count alone would look right at that point, the names are
// compared after Cancel.
TEST_F(StyleListDialogTest, CancelGivesTheStylesAndColoursBack) {
  AddStyles({"Alpha", "Beta", "Gamma"});
  const std::vector<std::string> before = Names();
  WindowColorTable* table = gWindowRecords[kSlot].colorTable;
  const std::int16_t mode = table->colorMode;
  const std::int16_t current = Styles()->currentItem;
  dialogtest::Script script;
  script.Add(8003, [&](win32::HWND d) {
    EXPECT_NE(IsDialogButtonEnabled(d, 5), 0);
    win32::PostMessageA(d, win32::WM_COMMAND, 13, 0);  // Copy...
  });
  script.Add(8003, [&](win32::HWND d) {
    EXPECT_EQ(Names().size(), before.size() + 1);
    win32::PostMessageA(d, win32::WM_COMMAND, 4, 0);  // New...: the parameters dialog is cancelled
  });
  script.Add(8010, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  script.Add(8003, [&](win32::HWND d) {
    EXPECT_EQ(Names().size(), before.size() + 1);
    Styles()->currentItem = NamedItemAtPosition(Styles(), 0);
    win32::PostMessageA(d, win32::WM_COMMAND, 5, 0);  // Delete... "Alpha"
  });
  script.Add(8003, [&](win32::HWND d) {
    EXPECT_EQ(Names().size(), before.size());
    win32::PostMessageA(d, win32::WM_COMMAND, 11, 0);  // Sort
    // Picks a value that differs from the saved mode whatever that was: 240 becomes 16 and
    // anything else becomes 240. Without a real change the check after Cancel would prove nothing.
    table->colorMode = static_cast<std::int16_t>(mode == 240 ? 16 : 240);
    // Sort and Cancel are both only posted, so they are handled in that order once the step
    // returns. The colour mode above is written directly and is already changed when Sort runs.
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8003, script), 0);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(table->colorMode, mode);
  EXPECT_EQ(Styles()->currentItem, current);
}

TEST_F(StyleListDialogTest, TheOnlyStyleCannotBeDeleted) {
  // Empties the list by unlinking its first item until none is counted. firstItem is read again on
  // each pass because unlinking moves it on. Afterwards the appended style is the only one, which
  // is the case under test.
  while (CountNamedItems(Styles()) > 0) {
    const std::int16_t i = Styles()->firstItem;
    RelinkNamedItem(Styles(), i, -1, kRelinkUnlinkFirst);
  }
  AddStyles({"Only"});
  std::string message;
  dialogtest::Script script;
  script.Add(8003, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 5, 0); });
  script.Add(2000, [&](win32::HWND alert) {
    message = dialogtest::ItemText(alert, 2);
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(8003, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, ok, 0); });
  EXPECT_EQ(Run(8003, script), 1);
  EXPECT_EQ(message, "The last Surface Style can not be removed from the Surface Style table.");
  EXPECT_EQ(Names(), std::vector<std::string>{"Only"});
}

// The style update panel makes the edited style's missing texture and closes itself.
TEST_F(StyleListDialogTest, StyleUpdatePanelGeneratesTheTexturesAndCloses) {
  // File types are registered once per process. A negative last row means that no earlier test has
  // done so, and the guard keeps them from being registered twice.
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  // The cache outlives a test. Emptying it first makes sure that the texture found later was put
  // there by the panel and not by an earlier test.
  EmptyTextureCache();
  SurfaceStyle* style = AppendStyleRecord(Styles(), "Bricks");
  ASSERT_NE(style, nullptr);
  std::int16_t version = 0;
  GetShaderParameterVersion(0, 1, &version);
  ASSERT_EQ(InitShaderLayer(&style->colour, 0, 1, version), 0);  // wrapped image
  const std::string folder = std::string(KELVQ_TEST_DATA_DIR) + "/render";
  PointReferenceAtBmp(style->colour.parameters, folder, "bricks.bmp");
  // With a null pixel pointer the call serves here as a question about the cache: it answers 0
  // before the panel has run and 1 afterwards.
  EXPECT_EQ(GetStyleTexture(style->colour.parameters, nullptr, kMapImage, 0, 0, 0, 3, 0), 0) << "not cached yet";
  SurfaceStyle* edited = gEditedSurfaceStyle;
  // The panel takes its style from this global. The earlier value is kept and put back, since the
  // global outlasts the test.
  gEditedSurfaceStyle = style;
  dialogtest::Script none;
  // An empty script counts as done from the start, so Run returns only if the panel closes by
  // itself. The result 1 is the same as for OK.
  EXPECT_EQ(Run(8053, none), 1);
  gEditedSurfaceStyle = edited;
  EXPECT_EQ(GetStyleTexture(style->colour.parameters, nullptr, kMapImage, 0, 0, 0, 3, 0), 1) << "cached by the panel";

  // The progress text a preview's texture asks for.
  static std::string told;
  told.clear();
  {
    const TextureProgressShown shown([](const char* text) { told = text; });
    std::uint8_t bump[kImageMapReferenceSize] = {};
    PointReferenceAtBmp(bump, folder, "bricks.bmp");
    void* pixels = nullptr;
    // The call answers 0, and what the test wants from it is the progress text. The map kind
    // chooses the wording, so asking for kMapBump must report a bump map although the same image
    // served as a colour map before.
    EXPECT_EQ(GetStyleTexture(bump, &pixels, kMapBump, 0, 3, 0, 1, 1), 0);
  }
  EXPECT_EQ(told, "Generating Bump Map...");
  EmptyTextureCache();
}

TEST_F(StyleListDialogTest, PickingAStyleAndCancellingLeavesTheSelection) {
  AddStyles({"Alpha", "Beta", "Gamma"});
  Styles()->currentItem = NamedItemAtPosition(Styles(), 2);
  const std::int16_t current = Styles()->currentItem;
  WindowColorTable* table = gWindowRecords[kSlot].colorTable;
  // Colours count from one where style indexes count from zero, so the colour that belongs to the
  // current style is its index plus one. Cancel has to bring back both numbers.
  table->currentColor = static_cast<std::int16_t>(current + 1);
  const std::uint8_t mode = gStylePaletteMode;
  dialogtest::Script script;
  script.Add(8047, [](win32::HWND d) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(d, 4), &r);
    // A real click inside the list item: 10 pixels in and 6 down lands on the first row. The next
    // step sees the current style changed at once, before any OK, which is why Cancel has
    // something to undo.
    host::headless::Click(r.left + 10, r.top + 6);  // the first row
  });
  script.Add(8047, [&](win32::HWND d) {
    EXPECT_EQ(Styles()->currentItem, NamedItemAtPosition(Styles(), 0));
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  gStylePaletteMode = 0;
  // This picker reports Cancel as -1 and not 0, so a caller must not test its result against zero
  // alone.
  EXPECT_EQ(Run(8047, script), -1);
  EXPECT_EQ(Styles()->currentItem, current);
  EXPECT_EQ(table->currentColor, current + 1);
  gStylePaletteMode = mode;
}

}  // namespace

namespace {

// Exercises the rule that the inner cone is at least half of the outer and at most equal to it.
// Starting from 30 and 30, an outer angle of 100 is refused because half of it, 50, exceeds 30. An
// outer angle of 20 is taken and pulls the inner one down to 20.
TEST_F(LightsDialogTest, LightParametersKeepTheConeAnglesInStep) {
  NamedList* l = gWindowRecords[kSlot].lights;
  const std::int16_t spot = NamedItemAtPosition(l, 2);
  LightRecord* light = LightAt(l, spot);
  light->type = kConeLight;
  light->flags &= ~kLightUseSun;
  light->outerAngle = static_cast<float>(30 * kDegreeForTest);
  light->innerAngle = static_cast<float>(30 * kDegreeForTest);
  l->currentItem = spot;
  std::vector<std::string> messages;
  auto dismiss = [&](win32::HWND alert) {
    messages.push_back(dialogtest::ItemText(alert, 2));
    host::headless::PressKey(win32::VK_RETURN);
  };
  dialogtest::Script script;
  script.Add(3005, [&](win32::HWND d) {
    win32::SetDlgItemTextA(d, 56, "100");
    // Validation answers -1 for a refused value and 1 for one it stored. The refusal raises an
    // alert, which the following step answers.
    EXPECT_EQ(ValidateLightField(d, light, 56), -1);
  });
  script.Add(172, dismiss);
  script.Add(3005, [&](win32::HWND d) {
    win32::SetDlgItemTextA(d, 56, "20");
    EXPECT_EQ(ValidateLightField(d, light, 56), 1);
    EXPECT_NEAR(light->innerAngle, 20 * kDegreeForTest, 1e-5);
    light->outerAngle = static_cast<float>(60 * kDegreeForTest);
    light->innerAngle = static_cast<float>(40 * kDegreeForTest);
    // The slider moves the inner angle to 20 while the outer one is 60. Half of 60 is 30, more
    // than 20, so the outer angle is drawn down to twice the inner one, 40. The field refuses such
    // a conflict, the slider resolves it.
    LightSliderChanged(d, 62, 20);
    EXPECT_NEAR(light->outerAngle, 40 * kDegreeForTest, 1e-5);
    // A point light's centre of interest is read-only, its radius editable.
    ChooseLightType(d, kPointLight);
    std::int16_t kind = 0;
    GetDialogItemKind(d, 12, &kind);
    EXPECT_NE(kind, editText);
    GetDialogItemKind(d, 18, &kind);
    EXPECT_EQ(kind, editText);
    // Use Sun Settings: a cone light becomes distant and loses the glow clicked on.
    ChooseLightType(d, kConeLight);
    // The flag is cleared so that the click that follows turns glow on for certain. The test needs
    // it on to see the sun setting take it away again.
    light->flags &= ~kLightGlow;
    dialogtest::ClickItem(d, 63);
  });
  script.Add(3005, [&](win32::HWND d) {
    EXPECT_NE(light->flags & kLightGlow, 0u) << "Glow";
    dialogtest::ClickItem(d, 47);
  });
  script.Add(3005, [&](win32::HWND d) {
    EXPECT_EQ(light->type, kDistantLight);
    EXPECT_EQ(light->flags & kLightGlow, 0u);
    EXPECT_EQ(IsDialogButtonEnabled(d, 63), 0);
    EXPECT_EQ(IsDialogButtonEnabled(d, 46), 1) << "Sun Position...";
    win32::PostMessageA(d, win32::WM_COMMAND, 46, 0);
  });
  // The Sun dialog works on the edited light's own sun and position, and is confirmed:
  // the window's sun light stays as it is, and Cancel below undoes it all.
  bool sunShown = false;
  LightRecord* windowSun = LightAt(l, gWindowRecords[kSlot].lightSettings->sunLight);
  // Both copies are taken here, before Run, although the steps that change the light stand above.
  // Those lambdas are only stored so far and do not execute until the dialog is running.
  const LightRecord sunBefore = *windowSun, spotBefore = *light;
  script.Add(2950, [&](win32::HWND d) {
    // Compares addresses: the Sun dialog must be working on the record inside the edited light,
    // not on one belonging to the window's sun light.
    sunShown = gSunDialogRecord == SunOf(light->sun);
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  script.Add(3005, [&](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  EXPECT_EQ(Run(3005, script), 0);
  EXPECT_TRUE(sunShown) << "Sun Position... opens the Sun dialog on the light's own sun";
  EXPECT_EQ(std::memcmp(windowSun, &sunBefore, sizeof sunBefore), 0) << "the window's sun light is untouched";
  EXPECT_EQ(std::memcmp(light->sun, spotBefore.sun, sizeof spotBefore.sun), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(light->location[k], spotBefore.location[k]);
  // Asserted, not just expected, because the next line reads the first element and must not run on
  // an empty vector.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The Inner Cone angle cannot be less than half of the Outer Cone angle.");
  EXPECT_EQ(light->type, kConeLight) << "Cancel restores the light";
  EXPECT_NEAR(light->outerAngle, 30 * kDegreeForTest, 1e-5);
}

// Lights deleted, copied or edited in the dialogs redraw their symbols in the window.
TEST_F(LightsDialogTest, LightsChangedInTheDialogsRedrawTheirSymbols) {
  WindowRecord& w = gWindowRecords[kSlot];
  ASSERT_NO_FATAL_FAILURE(ShowTopView(w));
  NamedList* l = w.lights;
  const std::int16_t lamp = NamedItemAtPosition(l, 1);
  LightRecord* light = LightAt(l, lamp);
  const double at[3] = {-250, 150, 100};
  std::memcpy(light->location, at, sizeof at);
  l->currentItem = lamp;
  auto symbol = [&](const LightRecord* record) {
    Rect r{};
    std::int16_t start = 1;
    LightSymbolRect(kSlot, record, &r, &start);
    return r;
  };
  // A magenta mark painted over a symbol on the screen; the window's redraw of the
  // symbol's rectangle paints over it.
  auto stamp = [&](const Rect& r) {
    // Painting through GetDC leaves the window's update region alone, so the mark stays until
    // something else makes the window redraw that area.
    win32::HDC dc = win32::GetDC(w.window);
    // Magenta has equal red and blue, so the value reads the same whichever of the two comes
    // first. The pixel comparison below therefore needs no swapping of channels.
    win32::HBRUSH magenta = win32::CreateSolidBrush(0xFF00FF);
    const win32::RECT area{r.left, r.top, r.right, r.bottom};
    win32::FillRect(dc, &area, magenta);
    win32::DeleteObject(magenta);
    win32::ReleaseDC(w.window, dc);
  };
  // Gathers whether each mark was really visible after it was painted. A symbol hidden beneath a
  // dialog would show no magenta and be taken for redrawn, so this guards against a pass for the
  // wrong reason.
  bool stamped = true;
  auto redrawn = [&](const Rect& r) {
    // One pixel at the middle of the symbol decides. Rectangles are in client coordinates and the
    // headless screen is read in screen coordinates, hence the conversion.
    win32::POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win32::ClientToScreen(w.window, &centre);
    return (host::headless::Pixel(centre.x, centre.y) & 0xFFFFFF) != 0xFF00FF;
  };
  const Rect lampSymbol = symbol(light);
  ASSERT_LT(lampSymbol.left, lampSymbol.right);
  bool deleted = false, copied = false;
  dialogtest::Script script;
  Rect copySymbol{}, before{}, after{};
  bool moved = false;
  script.Add(3004, [&](win32::HWND d) {
    stamp(lampSymbol);
    stamped = stamped && !redrawn(lampSymbol);
    dialogtest::ClickItem(d, 5);  // Delete "Lamp"
  });
  script.Add(3004, [&](win32::HWND d) {
    deleted = redrawn(lampSymbol);
    l->currentItem = NamedItemAtPosition(l, 1);  // "Spot"
    LightRecord* spot = LightAt(l, l->currentItem);
    // "Spot" takes over the place of the deleted "Lamp", known to be in view and not covered. Its
    // position in the list is now 1 because the deletion moved it up.
    std::memcpy(spot->location, at, sizeof at);  // clear of the dialogs
    copySymbol = symbol(spot);  // the copy takes the same place
    stamp(copySymbol);
    stamped = stamped && !redrawn(copySymbol);
    dialogtest::ClickItem(d, 13);  // Copy
  });
  // Light Parameters through Edit...: OK redraws the symbol where it was and where it is.
  script.Add(3004, [&](win32::HWND d) {
    copied = redrawn(copySymbol);
    l->currentItem = NamedItemAtPosition(l, 1);
    LightRecord* spot = LightAt(l, l->currentItem);
    before = symbol(spot);
    // A changed copy of the record is used to predict the symbol's new rectangle, so the light
    // itself is not moved before the dialog does it.
    LightRecord there = *spot;
    // Locations are in inches and the field below is typed in feet: -30' is -30 * 12, that is
    // -360.
    there.location[0] = -30 * 12;  // where the field below puts it
    after = symbol(&there);
    stamp(before);
    stamp(after);
    stamped = stamped && !redrawn(before) && !redrawn(after);
    dialogtest::ClickItem(d, 6);  // Edit...
  });
  script.Add(3005, [&](win32::HWND d) {
    win32::SetDlgItemTextA(d, 6, "-30'");  // location x
    dialogtest::ClickItem(d, ok);
  });
  script.Add(3004, [&](win32::HWND d) {
    moved = symbol(LightAt(l, l->currentItem)).left == after.left;
    EXPECT_TRUE(redrawn(before)) << "where the light was";
    EXPECT_TRUE(redrawn(after)) << "where it is now";
    dialogtest::ClickItem(d, ok);
  });
  EXPECT_EQ(Run(3004, script), 1);
  EXPECT_TRUE(deleted) << "the deleted light's symbol";
  EXPECT_TRUE(copied) << "the copy's symbol";
  EXPECT_TRUE(moved);
  EXPECT_TRUE(stamped) << "a symbol under a dialog";
  DisposeWindow(w.window);
  // The handle is cleared with the window so that nothing run later for this slot uses a disposed
  // window.
  w.window = nullptr;
}

// Cancel gives the lights back as they were, and the views show them so again.
TEST_F(LightsDialogTest, CancelRedrawsTheLightsItGivesBack) {
  WindowRecord& w = gWindowRecords[kSlot];
  ASSERT_NO_FATAL_FAILURE(ShowTopView(w));
  NamedList* l = w.lights;
  const std::int16_t lamp = NamedItemAtPosition(l, 1);
  const double at[3] = {-250, 150, 100};
  std::memcpy(LightAt(l, lamp)->location, at, sizeof at);
  Rect symbol{};
  std::int16_t start = 1;
  LightSymbolRect(kSlot, LightAt(l, lamp), &symbol, &start);
  // Tells whether the rectangle lies wholly inside the window's pending update area. It compares
  // with the bounding rectangle only. The zero argument asks for no background erase, so looking
  // does not change the window.
  auto pending = [&](const Rect& r) {
    win32::RECT update{};
    if (!win32::GetUpdateRect(w.window, &update, 0)) return false;
    return update.left <= r.left && update.top <= r.top && update.right >= r.right && update.bottom >= r.bottom;
  };
  bool gone = false;
  dialogtest::Script script;
  script.Add(3004, [&](win32::HWND d) {
    l->currentItem = lamp;
    dialogtest::ClickItem(d, 5);  // Delete
  });
  script.Add(3004, [&](win32::HWND d) {
    // Deleting marks the record and leaves it in the array, which is why the same index can be
    // used here and again after Cancel.
    gone = (LightAt(l, lamp)->flags & kLightDeleted) != 0;
    // Clears the update area left by the deletion. What is pending once the dialog has closed can
    // then come only from Cancel.
    win32::ValidateRect(w.window, nullptr);
    dialogtest::ClickItem(d, cancel);
  });
  EXPECT_EQ(Run(3004, script), 0);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(LightAt(l, lamp)->flags & kLightDeleted);
  EXPECT_TRUE(pending(symbol)) << "the light given back";
  DisposeWindow(w.window);
  w.window = nullptr;
}

// The preview of a shadowed cone light renders at the dialog's update; a click the
// poll put off during a pass acts after it, and a change renders the preview again.
TEST_F(LightsDialogTest, LightParametersRendersItsPreview) {
  const float white[3] = {1, 1, 1};
  LightRecord* light = CurrentConeLight(kLightUseSun | kLightGlow | kLightHardShadows, white);
  light->flags |= kLightShadows | kLightShining;
  light->intensity = 100;
  light->mapResolution = 1;
  const std::int16_t mode = gWindowRecords[kSlot].renderSettings.renderMode;
  // Gives the width of the topmost preview image and the number of different colours in it.
  // Sorting comes first because unique removes only neighbouring repeats. With no preview image on
  // the stack both numbers are 0.
  auto distinct = [] {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> px =
        gPreviewWorldTop >= 0 ? WorldPixelsOf(gPreviewWorlds[gPreviewWorldTop], &w, &h) : std::vector<std::uint32_t>{};
    std::vector<std::uint32_t> seen(px);
    std::sort(seen.begin(), seen.end());
    return std::make_pair(w, static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin()));
  };
  std::pair<int, int> first{}, sphere{};
  dialogtest::Script script;
  script.Add(3005, [&](win32::HWND d) {
    // The lowest bit of stale is set while the preview still needs rendering. It must be clear in
    // the first step, since the dialog renders at its update before going idle.
    EXPECT_EQ(gPreviewPass.stale & 1, 0) << "rendered at the first update";
    first = distinct();
    // Glow clicked while a pass runs: the poll is told to stop and the click waits.
    EXPECT_EQ(LightParametersItemHit(63, 0), 2);
    EXPECT_EQ(light->flags & kLightGlow, 0u);
    EXPECT_EQ(ChooseLightParametersPopup(d, 39, 1), 1);  // the sphere: stale again
    EXPECT_NE(gPreviewPass.stale & 1, 0);
  });
  script.Add(3005, [&](win32::HWND d) {
    EXPECT_NE(light->flags & kLightGlow, 0u) << "the waiting click acted after the pass";
    EXPECT_EQ(gPreviewPass.stale & 1, 0);
    sphere = distinct();
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  std::int32_t* projectFlags = gWindowRecords[kSlot].project.projectFlags;
  // Bit 0x800 is cleared below, so closing the dialog must leave the display mode alone. The
  // companion test sets the same bit and expects the mode to fall back to wire frame.
  ASSERT_NE(projectFlags, nullptr);
  *projectFlags &= ~0x800;
  WindowRecord& window = gWindowRecords[kSlot];
  const std::uint8_t shown = window.displayMode;
  // Hidden line is used because it differs from the wire frame mode that clearing the rendering
  // memory leaves behind; starting from wire frame, the two outcomes could not be told apart.
  window.displayMode = kDisplayHiddenLine;
  EXPECT_EQ(Run(3005, script), 0);
  EXPECT_EQ(window.displayMode, kDisplayHiddenLine) << "the rendering memory stays unless the project asks";
  window.displayMode = shown;
  EXPECT_EQ(first.first, 96);
  // A flat pane would hold one colour or just a few. More than 8 shows that shading was computed,
  // without tying the test to exact pixel values.
  EXPECT_GT(first.second, 8) << "a lit object and its shadow, not a uniform pane";
  EXPECT_GT(sphere.second, 8);
  EXPECT_EQ(light->flags & kLightGlow, 0u) << "Cancel restores the light";
  // The render mode is not among the things Cancel restores: it stays at 5 after the dialog
  // closes, whatever it was before.
  EXPECT_EQ(gWindowRecords[kSlot].renderSettings.renderMode, 5) << "was " << mode << "; left at 5 for the light's type";
}

// Two scripts in one test. The first tries to turn the sun into a cone light and expects a refusal
// that leaves it distant; the second moves the glow slider of a point light and cancels, first in
// Glow Options and then in Light Parameters.
TEST_F(LightsDialogTest, TheSunKeepsItsTypeAndGlowCancelKeepsTheIntensity) {
  NamedList* l = gWindowRecords[kSlot].lights;
  l->currentItem = gWindowRecords[kSlot].lightSettings->sunLight;
  LightRecord* sun = LightAt(l, l->currentItem);
  sun->type = kDistantLight;
  sun->flags &= ~kLightUseSun;
  std::string message;
  dialogtest::Script script;
  script.Add(3005, [&](win32::HWND d) { ChooseLightType(d, kConeLight); });
  script.Add(172, [&](win32::HWND alert) {
    message = dialogtest::ItemText(alert, 2);
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(3005, [&](win32::HWND d) {
    EXPECT_EQ(sun->type, kDistantLight);
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  // The project asks for its rendering memory to be cleared: closing does it, unasked.
  std::int32_t* projectFlags = gWindowRecords[kSlot].project.projectFlags;
  ASSERT_NE(projectFlags, nullptr);
  // The flags belong to the global window record, so the whole word is kept and written back
  // straight after Run.
  const std::int32_t flagsBefore = *projectFlags;
  *projectFlags |= 0x800;
  WindowRecord& window = gWindowRecords[kSlot];
  const std::uint8_t shown = window.displayMode;
  window.displayMode = kDisplayHiddenLine;
  EXPECT_EQ(Run(3005, script), 1);
  *projectFlags = flagsBefore;
  EXPECT_EQ(window.displayMode, kDisplayWireFrame) << "the rendering memory is cleared";
  window.displayMode = shown;
  EXPECT_EQ(message, "The current light is used as the Sun. The Light Type cannot be changed to a Cone or Point Light.");

  // Glow Options from Light Parameters' Glow Options... on a point light: the slider
  // clicked at its right end, then Cancel.
  const std::int16_t lamp = NamedItemAtPosition(l, 1);
  LightRecord* point = LightAt(l, lamp);
  point->type = kPointLight;
  point->flags = (point->flags | kLightGlow) & ~kLightUseSun;
  point->glowIntensity = 0.5f;
  l->currentItem = lamp;
  float moved = 0;
  dialogtest::Script glow;
  glow.Add(3005, [](win32::HWND d) { dialogtest::ClickItem(d, 64); });
  glow.Add(8066, [](win32::HWND d) {
    const win32::RECT slider = dialogtest::ItemScreenRect(d, 7);
    host::headless::Click(slider.right - 2, slider.bottom - 4);
  });
  glow.Add(8066, [&](win32::HWND d) {
    // The value is caught while Glow Options is open, because the slider writes to the light at
    // once. After Cancel it would be back at 0.5 and the move could no longer be seen.
    moved = point->glowIntensity;
    EXPECT_EQ(dialogtest::ItemText(d, 4), "100");
    dialogtest::ClickItem(d, cancel);
  });
  glow.Add(3005, [&](win32::HWND d) {
    EXPECT_FLOAT_EQ(point->glowIntensity, 0.5f) << "back in Light Parameters";
    dialogtest::ClickItem(d, cancel);
  });
  EXPECT_EQ(Run(3005, glow), 0);
  EXPECT_FLOAT_EQ(moved, 1.0f);
  EXPECT_FLOAT_EQ(point->glowIntensity, 0.5f);
}

// An item's rectangle on the headless screen.
win32::RECT ItemScreenRect(win32::HWND d, int item) {
  win32::RECT r{};
  win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
  return r;
}

// Light Parameters' swatch, sliders and pop-ups on a cone light, then OK.
TEST_F(LightsDialogTest, LightParametersSwatchSlidersAndPopups) {
  const float red[3] = {1, 0, 0};
  LightRecord* light = CurrentConeLight(kLightUseSun | kLightShadows | kLightHardShadows | kLightMapLimit, red);
  light->shadowSoftness = 3;
  light->fallOff = 0;
  dialogtest::Script script;
  script.Add(3005, [&](win32::HWND d) {
    const win32::RECT swatch = ItemScreenRect(d, 22);
    EXPECT_EQ(host::headless::Pixel((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2), 0xFF0000u);
    // Without shadows the softness slider is inactive: a click leaves it.
    const win32::RECT soft = ItemScreenRect(d, 29);
    host::headless::Click(soft.right - 2, soft.bottom - 4);
  });
  script.Add(3005, [&](win32::HWND d) {
    // Pop-ups that do not apply to the light refuse a choice.
    struct Case {
      std::int16_t title, choice, applied;
    };
    // Shadows are off and the light is a cone, so the shadow kind, the quality and the map limit
    // are refused. Fall-off applies to a cone light and is taken: item 3 is stored as 2, as items
    // count from one.
    const Case before[] = {{31, 2, 0}, {28, 3, 0}, {32, 2, 0}, {60, 3, 1}};
    for (const Case& c : before) EXPECT_EQ(ChooseLightParametersPopup(d, c.title, c.choice), c.applied) << c.title;
    EXPECT_EQ(light->fallOff, 2);
    EXPECT_EQ(light->flags & kLightHardShadows, 0u);
    win32::PostMessageA(d, win32::WM_COMMAND, 31, 0);  // Shadows on
  });
  script.Add(3005, [&](win32::HWND d) {
    EXPECT_NE(light->flags & kLightShadows, 0u);
    // A focused map resolution whose value changed holds the switch to hard shadows back.
    win32::SetFocus(win32::GetDlgItem(d, 27));
    // The text is changed while the field has the focus. The first choice of hard shadows
    // therefore only checks and stores the 3 and answers 0; the second finds nothing changed,
    // moves the focus to the name and goes through.
    win32::SetDlgItemTextA(d, 27, "3");
    EXPECT_EQ(ChooseLightParametersPopup(d, 31, 2), 0);
    EXPECT_FLOAT_EQ(light->mapResolution, 3.0f);
    EXPECT_EQ(light->flags & kLightHardShadows, 0u);
    EXPECT_EQ(ChooseLightParametersPopup(d, 31, 2), 1);  // unchanged now: the focus goes to the name
    EXPECT_EQ(win32::GetFocus(), win32::GetDlgItem(d, 4));
    EXPECT_NE(light->flags & kLightHardShadows, 0u);
    EXPECT_EQ(ChooseLightParametersPopup(d, 28, 3), 0) << "quality needs soft shadows";
    EXPECT_EQ(ChooseLightParametersPopup(d, 31, 1), 1);
    EXPECT_EQ(ChooseLightParametersPopup(d, 28, 3), 1);
    EXPECT_EQ(light->shadowQuality, 2);
    EXPECT_EQ(ChooseLightParametersPopup(d, 32, 3), 0) << "the map limit is for distant lights";
    // The inner-angle slider clicked near its left end: the outer angle follows at twice it.
    const win32::RECT inner = ItemScreenRect(d, 62);
    host::headless::Click(inner.left + 8, inner.bottom - 4);
  });
  script.Add(3005, [&](win32::HWND d) {
    const double inner = light->innerAngle / kDegreeForTest;
    EXPECT_LT(inner, 30);
    // The slider works in whole degrees, so the stored angle converted back must be a whole number
    // apart from float rounding.
    EXPECT_NEAR(inner, std::round(inner), 1e-3);
    // The outer angle began at 60. An inner angle below 30 is less than half of that, so the outer
    // one is brought down to exactly twice the inner one.
    EXPECT_NEAR(light->outerAngle, 2 * light->innerAngle, 1e-5);
    EXPECT_EQ(win32::GetFocus(), win32::GetDlgItem(d, 57));
    // The softness slider is active with soft shadows: a click at its right end gives 10.
    const win32::RECT soft = ItemScreenRect(d, 29);
    host::headless::Click(soft.right - 2, soft.bottom - 4);
  });
  script.Add(3005, [&](win32::HWND d) {
    EXPECT_EQ(ChooseLightParametersPopup(d, 55, 1), 1);  // distant
    EXPECT_EQ(ChooseLightParametersPopup(d, 32, 3), 1);
    // The map limit is kept inside the flags from bit 10 upwards. Menu item 3 is stored as 2, and
    // shifting the masked flags down by 10 gives that number back.
    EXPECT_EQ((light->flags & kLightMapLimit) >> 10, 2u);
    EXPECT_EQ(ChooseLightParametersPopup(d, 60, 1), 0) << "no fall-off for a distant light";
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  EXPECT_EQ(Run(3005, script), 1);
  EXPECT_FLOAT_EQ(light->shadowSoftness, 10.0f);
  EXPECT_EQ(light->type, kDistantLight);
  // The fall-off chosen for the cone light stays in the record although a distant light does not
  // offer it, so changing the type discards nothing here.
  EXPECT_EQ(light->fallOff, 2);

  // Glow Options: the intensity slider clicked at its left end shows 0; Cancel keeps 0.5.
  light->type = kConeLight;
  light->glowIntensity = 0.5f;
  // Glow Options is run directly and not from Light Parameters, so the test itself must name the
  // light to edit. The pointer is cleared afterwards so that it does not outlive the dialog.
  gEditedLight = light;
  dialogtest::Script glow;
  glow.Add(8066, [&](win32::HWND d) {
    const win32::RECT r = ItemScreenRect(d, 7);
    host::headless::Click(r.left + 5, r.bottom - 4);
  });
  glow.Add(8066, [&](win32::HWND d) {
    EXPECT_FLOAT_EQ(light->glowIntensity, 0.0f);
    EXPECT_EQ(dialogtest::ItemText(d, 4), "0");
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8066, glow), 0);
  gEditedLight = nullptr;
  EXPECT_FLOAT_EQ(light->glowIntensity, 0.5f);
}

// Lights: the ambient light's swatch shows its colour; its slider and field move
// together, and Cancel gives the level back.
TEST_F(LightsDialogTest, TheAmbientSwatchAndSliderFollowTheAmbientLight) {
  LightListSettings* settings = gWindowRecords[kSlot].lightSettings;
  ASSERT_NE(settings, nullptr);
  const float green[3] = {0, 1, 0};
  std::memcpy(settings->values, green, sizeof green);
  settings->level = 0.25f;
  dialogtest::Script script;
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 19), "25.000");
    const win32::RECT swatch = ItemScreenRect(d, 17);
    EXPECT_EQ(host::headless::Pixel((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2), 0x00FF00u);
    const win32::RECT slider = ItemScreenRect(d, 14);
    host::headless::Click(slider.right - 2, slider.bottom - 4);
  });
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 19), "100.000");
    EXPECT_FLOAT_EQ(settings->level, 1.0f);
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(3004, script), 0);
  EXPECT_FLOAT_EQ(settings->level, 0.25f);
}

}  // namespace

namespace {

// A Project Color background's Options... edit the window's background colour;
// Cancel of LumenField Options puts it back.
TEST_F(RenderOptionsDialogTest, CancelPutsTheProjectColourBack) {
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  WindowColorTable* table = gWindowRecords[kSlot].colorTable;
  // The three pointers are checked together before the test reads through them; a window without a
  // palette would otherwise crash here instead of failing.
  ASSERT_TRUE(e && table && table->palette);
  const RGBColor before = GetEntryColor(table->palette, kSlotBackground);
  // The picker answers eight-bit colours: white comes back as 0xFF00, one step darker.
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  // The colour is written to the palette and to the fixed colours, because the two are kept side
  // by side and Cancel has to restore both.
  SetEntryColor(table->palette, kSlotBackground, &white);
  table->fixedColors[kSlotBackground] = white;
  // Read back from the palette instead of assumed to be 0xFFFF, so that the check after Cancel
  // holds even if the palette stores a slightly different value.
  const std::uint16_t shown = GetEntryColor(table->palette, kSlotBackground).red;
  const ShaderLayer background = e->background;
  e->background.kind = 13;
  gWindowRecords[kSlot].renderSettings.lumenFieldType = 4;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 10, 0); });
  script.Add(kColorDialogId, [](win32::HWND) { host::headless::PressKey(win32::VK_RETURN); });
  script.Add(8052, [&](win32::HWND d) {
    EXPECT_EQ(table->fixedColors[kSlotBackground].red, 0xFF00) << "the picked colour";
    float colour[3];
    std::memcpy(colour, e->background.parameters, sizeof colour);
    // The background layer takes the picked colour too, as floats from 0 to 1: 0xFF00 / 65535 is
    // about 0.9961. The parameters are plain bytes, which is why they are copied out before being
    // compared.
    EXPECT_FLOAT_EQ(colour[0], 0xFF00 / 65535.0f);
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8052, script), 0);
  EXPECT_EQ(GetEntryColor(table->palette, kSlotBackground).red, shown);
  EXPECT_EQ(table->fixedColors[kSlotBackground].red, 0xFFFF);
  EXPECT_EQ(e->background.kind, 13);
  // The environment, palette and fixed colours are global records, so the test puts back what it
  // found for the tests that follow.
  e->background = background;
  SetEntryColor(table->palette, kSlotBackground, &before);
  table->fixedColors[kSlotBackground] = before;
}

// Each face gets its own mark, so a copy can be told from the original: the first byte runs from 1
// to 6 and the intensity from 0.1 to 0.6. Front is face 2, marked 3 and 0.3, and after Apply To
// All the six faces must carry exactly those.
TEST_F(RenderOptionsDialogTest, ApplyToAllGivesEveryFaceTheFrontAndCancelBringsThemBack) {
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  for (int k = 0; k < 6; ++k) {
    std::memset(e->cubeFaces[k], 0, kImageMapReferenceSize);
    e->cubeFaces[k][0] = static_cast<std::uint8_t>(k + 1);
    e->faceIntensities[k] = 0.1f * static_cast<float>(k + 1);
  }
  dialogtest::Script script;
  script.Add(8007, [&](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 6), "Front");
    ApplyCubeFaceChoice(d, 2, 2);  // the Front face's image options: OK with Apply To All
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(e->cubeFaces[k][0], 3) << k;
      EXPECT_FLOAT_EQ(e->faceIntensities[k], 0.3f) << k;
    }
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8007, script), 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(e->cubeFaces[k][0], k + 1) << k;
    EXPECT_FLOAT_EQ(e->faceIntensities[k], 0.1f * static_cast<float>(k + 1));
  }
}

// Options... of a cubic image environment finds every face's file first: a face the
// user gives up on ends it before Environment Maps; with all found, the dialog opens
// on faces already loaded.
TEST_F(RenderOptionsDialogTest, CubeFacesAreFoundBeforeEnvironmentMaps) {
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  RenderSettings& r = Settings();
  r.lumenFieldType = 4;
  r.flags = kRenderReflections;
  r.reflectionMode = 1;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  const ShaderLayer environment = e->environment;
  e->environment.kind = 3;
  const std::string folder = std::string(KELVQ_TEST_DATA_DIR) + "/render";
  for (int k = 0; k < 6; ++k)
    PointReferenceAtBmp(e->cubeFaces[k], folder, ("face" + std::to_string(k) + ".bmp").c_str());
  // Replaces only face 3, so exactly one question is expected when the faces are searched.
  PointReferenceAtBmp(e->cubeFaces[3], folder, "nowhere.bmp");
  int asked = 0;
  bool mapsOpened = false;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 7, 0); });
  script.Add(173, [&](win32::HWND) {
    ++asked;
    host::headless::PressKey(win32::VK_ESCAPE);
  });
  script.Add(8052, [&](win32::HWND d) {
    EXPECT_EQ(asked, 1) << "the missing face is asked for, and giving it up ends the action";
    PointReferenceAtBmp(e->cubeFaces[3], folder, "face3.bmp");
    win32::PostMessageA(d, win32::WM_COMMAND, 7, 0);
  });
  script.Add(8007, [&](win32::HWND d) {
    mapsOpened = true;
    // Face k is item 4 + k, so item 7 is face 3, the one that was missing at first.
    const win32::RECT left = ItemScreenRect(d, 7);
    int hits = 0;
    // Counts pixels of the colour that face 3's image is known to contain, leaving out the
    // outermost pixel on each side. Requiring more than 50 allows for an image that also holds
    // other colours.
    for (int y = left.top + 1; y < left.bottom - 1; ++y)
      for (int x = left.left + 1; x < left.right - 1; ++x) hits += (host::headless::Pixel(x, y) & 0xFFFFFF) == 0xD2BE3C;
    EXPECT_GT(hits, 50) << "the Left face shows its image";
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  EXPECT_EQ(Run(8052, script), 0);
  EXPECT_TRUE(mapsOpened);
  e->environment = environment;
}

// The faces show 69 x 69 thumbnails of their images; "Apply To All" shows the
// Front image on every face, and the faces follow their references back on Cancel.
TEST_F(RenderOptionsDialogTest, TheFacesShowThumbnailsOfTheirImages) {
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  const std::string folder = std::string(KELVQ_TEST_DATA_DIR) + "/render";
  for (int k = 0; k < 6; ++k) {
    const std::string name = "face" + std::to_string(k) + ".bmp";
    PointReferenceAtBmp(e->cubeFaces[k], folder, name.c_str());
  }
  // The colour of each face's image (face0.bmp to face5.bmp) besides black and white.
  const std::uint32_t own[6] = {0xC83C32, 0x3CAA46, 0x3C5AC8, 0xD2BE3C, 0x78C8E6, 0x6E503C};
  // Answers true when the face shows plenty of the wanted colour and not one pixel of another
  // face's colour. The second condition catches a thumbnail drawn from the wrong image or left
  // partly over an older one.
  auto showsOnly = [&](win32::HWND d, int face, std::uint32_t colour) {
    const win32::RECT r = ItemScreenRect(d, 4 + face);
    EXPECT_EQ(r.right - r.left, 69);
    EXPECT_EQ(r.bottom - r.top, 69);
    int hits = 0, others = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
      for (int x = r.left + 1; x < r.right - 1; ++x) {
        const std::uint32_t p = host::headless::Pixel(x, y) & 0xFFFFFF;
        if (p == colour) ++hits;
        for (std::uint32_t c : own)
          if (c != colour && p == c) ++others;
      }
    return hits > 50 && others == 0;
  };
  dialogtest::Script script;
  script.Add(8007, [&](win32::HWND d) {
    // Repaints the face items at once, so the pixels read in this same step are current. The call
    // is repeated after Apply To All, when the faces are due to be drawn again.
    for (int k = 0; k < 6; ++k) win32::UpdateWindow(win32::GetDlgItem(d, 4 + k));
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(showsOnly(d, k, own[k])) << k;
    ApplyCubeFaceChoice(d, 2, 2);  // the Front face's image options: OK with Apply To All
    for (int k = 0; k < 6; ++k) win32::UpdateWindow(win32::GetDlgItem(d, 4 + k));
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(showsOnly(d, k, own[2])) << k;
    const win32::RECT back = ItemScreenRect(d, 4);
    host::headless::Click((back.left + back.right) / 2, (back.top + back.bottom) / 2);
  });
  // The click is the face's item: its file is found and its image options open.
  script.Add(8068, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  script.Add(8007, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  EXPECT_EQ(Run(8007, script), 0);
  // After Cancel the references themselves are read, not the pixels, since the dialog is closed.
  // Each face must name its own file again and not the Front one.
  for (int k = 0; k < 6; ++k) {
    ImageMapReference r{};
    ReadImageMapReference(e->cubeFaces[k], &r);
    char name[kFileRefBufferSize + 1] = {};
    ASSERT_EQ(GetFileRefName(&r.file, name), 0);
    EXPECT_NE(std::string(name).find("face" + std::to_string(k) + ".bmp"), std::string::npos) << name;
  }
}

// Cancel in one face's image options leaves every face as it was: only "Apply To All"
// copies the face to the others.
TEST_F(RenderOptionsDialogTest, CancellingAFacesImageOptionsLeavesTheOtherFaces) {
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  const std::string folder = std::string(KELVQ_TEST_DATA_DIR) + "/render";
  for (int k = 0; k < 6; ++k)
    PointReferenceAtBmp(e->cubeFaces[k], folder, ("face" + std::to_string(k) + ".bmp").c_str());
  // Decodes the stored bytes of a face into a reference and returns its file name. The buffer is
  // zeroed and one longer than the limit, so the name is always terminated.
  auto faceName = [&](int k) {
    ImageMapReference r{};
    ReadImageMapReference(e->cubeFaces[k], &r);
    char name[kFileRefBufferSize + 1] = {};
    GetFileRefName(&r.file, name);
    return std::string(name);
  };
  dialogtest::Script script;
  script.Add(8007, [](win32::HWND d) { dialogtest::ClickItem(d, 4 + 1); });
  script.Add(8068, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Add(8007, [&](win32::HWND d) {
    for (int k = 0; k < 6; ++k)
      EXPECT_NE(faceName(k).find("face" + std::to_string(k) + ".bmp"), std::string::npos) << k << ": " << faceName(k);
    dialogtest::ClickItem(d, ok);
  });
  EXPECT_EQ(Run(8007, script), 1);
  EXPECT_TRUE(script.Done());
}

}  // namespace

namespace {

// Names typed for material categories and materials: what stands, what it becomes
// and what the user is told.
TEST_F(StyleListDialogTest, MaterialNamesAreCheckedAndCategoriesGetTheirExtension) {
  struct Case {
    const char* typed;
    bool category;
    const char* stands;  // null: refused
    std::int32_t alert;  // 0 none
    const char* message;
  };
  const std::string long32(32, 'm');
  // 28 characters pass the length limit by themselves, but the four of ".qmt" bring the name to
  // 32, which is too long. The 32 characters of the other string are too long for a material as
  // they stand.
  const std::string long28(28, 'c');
  // An extension typed in capitals is recognised and kept, not doubled. A slash is refused for a
  // category, whose name becomes a file name, but allowed for a material, which is a record inside
  // the file.
  const Case cases[] = {
      {"Metals", true, "Metals.qmt", 0, nullptr},
      {"Woods.QMT", true, "Woods.QMT", 0, nullptr},
      {"a/b", true, nullptr, 172, "The Category Name \"a/b\" Cannot Begin With \".\" Nor Hold \":\", \"/\", \"\\\" Or Control Characters."},
      {"a\\b", true, nullptr, 172, nullptr},
      {"Disk:Woods", true, nullptr, 172, nullptr},
      {".hidden", true, nullptr, 172, nullptr},
      {"tab\there", true, nullptr, 172, nullptr},
      {long28.c_str(), true, nullptr, 2000, "The Category name is too long.  It must have less than 31 characters."},
      {long32.c_str(), false, nullptr, 2000,
       "The Surface Style name is too long.  It must have less than 31 characters."},
      {"Brushed/Steel", false, "Brushed/Steel", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string message;
    dialogtest::Script script;
    if (c.alert)
      script.Add(c.alert, [&](win32::HWND alert) {
        message = dialogtest::ItemText(alert, 2);
        host::headless::PressKey(win32::VK_RETURN);
      });
    // Installed by hand instead of through Run, because no dialog is being run: the check is a
    // plain call that may put up an alert of its own.
    script.Install();
    std::string name = c.typed;
    // The name is passed by address because the check may change it: "Metals" comes back as
    // "Metals.qmt".
    const bool stands = CheckMaterialName(&name, c.category);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(stands, c.stands != nullptr);
    if (c.stands) {
      EXPECT_EQ(name, c.stands);
    }
    if (c.message) {
      EXPECT_EQ(message, c.message);
    }
  }
}

TEST_F(StyleListDialogTest, RenderDialogHooksAreInstalledWithAFreshPreviewState) {
  // Both values start away from zero so that the zeros found afterwards must have been written by
  // the installation.
  gPreviewInterrupt = 2;
  gPreviewRestart = 1;
  const PreviewPollHook handler = [](std::int16_t, std::int16_t) -> std::uint8_t { return 0; };
  InstallRenderDialogHooks(SelectSurfaceStyleFilter, handler);
  EXPECT_EQ(CurrentPreviewDialogFilter(), &SelectSurfaceStyleFilter);
  EXPECT_EQ(CurrentPreviewPollHook(), handler);
  EXPECT_EQ(gPreviewInterrupt, 0);
  EXPECT_EQ(gPreviewRestart, 0);
  // Takes the hooks out again, since they are global and the handler belongs to this test.
  InstallRenderDialogHooks(nullptr, nullptr);
  EXPECT_EQ(CurrentPreviewPollHook(), nullptr);
}

}  // namespace

namespace {

// Predefined Material in a scratch materials folder: categories and materials
// made in one run are found in the next, a renamed material's category is
// written when another category is chosen and a browsed one is not, and Apply
// copies the material into the edited style.
class MaterialDialogTest : public StyleListDialogTest {
 protected:
  void SetUp() override {
    StyleListDialogTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("materials", &folder_));
    // Points the dialog at the scratch folder through its directory number, so the category files
    // are read and written there.
    ASSERT_EQ(GetWorkingDirNumber(folder_.c_str(), &gMaterialsFolder), noErr);
    ASSERT_NE(AppendStyleRecord(Styles(), "Edited"), nullptr);
    // The style just appended is the last in the array. A list item is the header at the start of
    // its style record, which is what makes the cast from one to the other possible.
    edited_ = reinterpret_cast<SurfaceStyle*>(NamedItemAt(Styles(), Styles()->lastIndex));
    gEditedSurfaceStyle = edited_;
  }
  void TearDown() override {
    // The global is cleared before the base fixture goes on, so it does not keep pointing at a
    // style of a window being taken down.
    gEditedSurfaceStyle = nullptr;
    ClearMaterialCategories();
    gMaterialsFolder = -1;
    std::error_code error;
    // The form that takes an error code does not throw, so a file that cannot be removed doesn't
    // stop the rest of the clean-up.
    std::filesystem::remove_all(folder_, error);
    StyleListDialogTest::TearDown();
  }
  // Queues the answer to the name dialog, which follows a New, Save As or Rename command. Only the
  // pointer is stored in the step, so the text must still exist when the dialog runs; the tests
  // pass string literals.
  static void TypeName(dialogtest::Script& script, const char* name) {
    script.Add(2919, [name](win32::HWND d) {
      SetDialogText(d, 4, name);
      win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
    });
  }
  // A category file of plain materials M0, M1, ... of growing red, none with a rendered
  // preview (as the shipped categories come), its current material at a position.
  static void WriteCategory(const char* file, int count, int current) {
    const std::int16_t k = AddMaterialCategory(file);
    ASSERT_GE(k, 0);
    MaterialCategory* c = &gMaterialCategories[k];
    for (int i = 0; i < count; ++i) {
      SurfaceStyle* m = AppendStyleRecord(&c->materials, ("M" + std::to_string(i)).c_str());
      ASSERT_NE(m, nullptr);
      const float colour[3] = {0.08f * static_cast<float>(i + 1), 0.3f, 0.5f};
      std::memcpy(m->colour.parameters, colour, sizeof colour);
      // Without this flag the material counts as having no swatch picture, so the dialog has to
      // render it when it is shown.
      m->flags &= ~kStylePreviewValid;
    }
    c->materials.currentItem = NamedItemAtPosition(&c->materials, static_cast<std::int16_t>(current));
    ASSERT_EQ(WriteMaterialFile(c), 0);
    // Drops the category from memory once it is written, so the dialog under test has to find and
    // load the file itself.
    ClearMaterialCategories();
  }
  // The material at a position of the loaded category.
  static SurfaceStyle* MaterialAt(std::int16_t category, int position) {
    NamedList* l = &gMaterialCategories[category].materials;
    return reinterpret_cast<SurfaceStyle*>(NamedItemAt(l, NamedItemAtPosition(l, static_cast<std::int16_t>(position))));
  }
  // Whether a material's swatch is whole: as a render of it from start to end makes it.
  static bool WholeSwatch(const SurfaceStyle* m) {
    if (!(m->flags & kStylePreviewValid)) return false;
    SurfaceStyle copy = *m;
    copy.flags &= ~kStylePreviewValid;
    if (RenderStylePreview(&copy, copy.preview, nullptr) != 0) return false;
    return std::memcmp(copy.preview, m->preview, sizeof copy.preview) == 0;
  }
  std::filesystem::file_time_type Written(const char* name) const {
    return std::filesystem::last_write_time(folder_ + "/" + name);
  }
  // The edited style's red is the first float of its colour parameters. The tests give each saved
  // material its own red, so the value found after Apply tells which material was copied.
  void SetEditedColour(float red) { std::memcpy(edited_->colour.parameters, &red, sizeof red); }
  float EditedColour() const {
    float red = 0;
    std::memcpy(&red, edited_->colour.parameters, sizeof red);
    return red;
  }
  std::string folder_;
  SurfaceStyle* edited_ = nullptr;
};

// The first run makes two categories with one material each and ends with Cancel; the files must
// exist all the same. The second run finds them, renames "Chrome" to "Steel", moves between the
// categories and applies.
TEST_F(MaterialDialogTest, MaterialsAreSavedFoundRenamedAndApplied) {
  dialogtest::Script first;
  first.Add(8046, [](win32::HWND d) {
    EXPECT_EQ(IsDialogButtonEnabled(d, 14), 0) << "Save As needs a category";
    EXPECT_EQ(IsDialogButtonEnabled(d, 1), 0);
    win32::PostMessageA(d, win32::WM_COMMAND, 9, 0);
  });
  TypeName(first, "Metals");
  first.Add(8046, [&](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 8), "Metals.qmt");
    // Save As stores the edited style as it is at that moment, so the red set here belongs to
    // "Chrome". "Oak" gets 0.75 in the same way.
    SetEditedColour(0.25f);
    win32::PostMessageA(d, win32::WM_COMMAND, 14, 0);
  });
  TypeName(first, "Chrome");
  first.Add(8046, [](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 17), "Chrome");
    win32::PostMessageA(d, win32::WM_COMMAND, 9, 0);
  });
  TypeName(first, "Woods");
  first.Add(8046, [&](win32::HWND d) {
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/Metals.qmt")) << "left for the new category";
    SetEditedColour(0.75f);
    win32::PostMessageA(d, win32::WM_COMMAND, 14, 0);
  });
  TypeName(first, "Oak");
  first.Add(8046, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  EXPECT_EQ(Run(8046, first), 0);
  ASSERT_TRUE(std::filesystem::exists(folder_ + "/Woods.qmt"));

  const auto metals = Written("Metals.qmt");
  const auto woods = Written("Woods.qmt");
  // A red that neither material has, so that finding 0.25 at the end proves that Apply copied the
  // first material.
  SetEditedColour(0.5f);
  dialogtest::Script second;
  second.Add(8046, [](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 8), "Metals.qmt");
    EXPECT_EQ(dialogtest::ItemText(d, 17), "Chrome");
    EXPECT_NE(IsDialogButtonEnabled(d, 12), 0);
    win32::PostMessageA(d, win32::WM_COMMAND, 12, 0);
  });
  TypeName(second, "Steel");
  second.Add(8046, [&](win32::HWND d) {
    // File times serve as the evidence of writing: unchanged after the rename, different once
    // another category is chosen. "Woods", which was only looked at, must keep its time.
    EXPECT_EQ(Written("Metals.qmt"), metals) << "renaming alone writes nothing";
    ChooseMaterialCategory(d, 1);
    EXPECT_NE(Written("Metals.qmt"), metals) << "the renamed category is written when left";
    EXPECT_EQ(dialogtest::ItemText(d, 17), "Oak");
    ChooseMaterialCategory(d, 0);
    EXPECT_EQ(Written("Woods.qmt"), woods) << "a browsed category is not written";
    EXPECT_EQ(dialogtest::ItemText(d, 17), "Steel");
    win32::PostMessageA(d, win32::WM_COMMAND, 1, 0);
  });
  EXPECT_EQ(Run(8046, second), 1);
  EXPECT_EQ(EditedColour(), 0.25f);
  // Apply brings over the material's contents but not its name, so the edited style is still
  // called "Edited".
  EXPECT_STREQ(edited_->header.name, "Edited");
}

// Screen pixels of a strip swatch's picture against its material's rendered preview.
bool SwatchShows(win32::HWND d, int slot, const SurfaceStyle* m) {
  const win32::RECT strip = ItemScreenRect(d, 10);
  // Three scattered points are compared instead of the whole picture. Swatches are 69 pixels apart
  // starting 4 in from the left, so slot 5 begins at 4 + 345 = 349.
  for (const auto& [x, y] : {std::pair{32, 40}, std::pair{10, 60}, std::pair{50, 20}}) {
    const std::uint32_t pixel = host::headless::Pixel(strip.left + 4 + 69 * slot + x, strip.top + 5 + y);
    // The picture is 64 pixels wide with three bytes a pixel: the point (32, 40) starts at 3 * (64
    // * 40 + 32) = 7776. The bytes run red, green, blue, matching the shifts of 16, 8 and 0 below,
    // and a difference of up to 2 is accepted.
    const std::uint8_t* want = m->preview + 3 * (64 * y + x);
    for (int k = 0; k < 3; ++k)
      if (std::abs(static_cast<int>(pixel >> (16 - 8 * k) & 0xFF) - want[k]) > 2) return false;
  }
  return true;
}

// A strip name bar's inside, away from its text: dark on the selection's.
bool NameBarIsDark(win32::HWND d, int slot) {
  const win32::RECT strip = ItemScreenRect(d, 10);
  // Reads one point 2 pixels inside the bar's corner. The lowest channel is enough, since the bar
  // is either dark or light; below 64 counts as dark.
  return (host::headless::Pixel(strip.left + 4 + 69 * slot + 2, strip.bottom - 17 + 2) & 0xFF) < 64;
}

// The strip shows the visible materials' rendered previews with their name bars,
// the selection's painted; it scrolls by whole materials from its scroll bar,
// keeping the selection among the six it shows; a double click applies. The
// category pop-up lists the category files.
TEST_F(MaterialDialogTest, TheStripShowsTheMaterialsScrollsAndAppliesOnADoubleClick) {
  // Seven names, one more than the strip can show, so there is exactly one step to scroll. One of
  // them is long, to be drawn in a bar of the ordinary width.
  static const char* const names[] = {"M0", "M1", "M2", "M3", "M4", "A Long Material Name", "M6"};
  dialogtest::Script script;
  script.Add(8046, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 9, 0); });
  TypeName(script, "Metals");
  for (int i = 0; i < 7; ++i) {
    script.Add(8046, [this, i](win32::HWND d) {
      SetEditedColour(0.1f * static_cast<float>(i + 1));
      win32::PostMessageA(d, win32::WM_COMMAND, 14, 0);
    });
    TypeName(script, names[i]);
  }
  const auto shows = SwatchShows;
  const auto barIsDark = NameBarIsDark;
  script.Add(8046, [&](win32::HWND d) {
    const win32::RECT strip = ItemScreenRect(d, 10);
    EXPECT_EQ(strip.right - strip.left, 417);
    EXPECT_EQ(strip.bottom - strip.top, 86);
    MaterialCategory* c = &gMaterialCategories[0];
    ASSERT_EQ(CountNamedItems(&c->materials), 7);
    auto at = [c](int p) {
      return reinterpret_cast<const SurfaceStyle*>(NamedItemAt(&c->materials, NamedItemAtPosition(&c->materials, p)));
    };
    for (int p = 0; p < 7; ++p) {
      ASSERT_TRUE(at(p)->flags & kStylePreviewValid) << p;
      // Compares the picture's first row with its last, row 63 at byte 3 * 64 * 63. In a flat fill
      // the two would be equal.
      EXPECT_NE(std::memcmp(at(p)->preview, at(p)->preview + 3 * 64 * 63, 3 * 64), 0) << "rendered, not flat: " << p;
    }
    MenuHandle menu = nullptr;
    ASSERT_EQ(GetDialogPopup(d, 0, &menu, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(CountMItems(menu), 1);
    EXPECT_EQ(dialogtest::ItemText(d, 8), "Metals.qmt");
    SelectMaterialAt(d, 0);
    win32::UpdateWindow(win32::GetDlgItem(d, 10));
    EXPECT_TRUE(shows(d, 0, at(0)));
    EXPECT_FALSE(shows(d, 0, at(1)));
    EXPECT_TRUE(shows(d, 5, at(5)));
    EXPECT_TRUE(barIsDark(d, 0));
    EXPECT_FALSE(barIsDark(d, 1));
    ControlHandle bar = MaterialScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetControlMaximum(bar), 1);
    // Asks for 6, but with 7 materials and 6 places the strip can go no further than 1. Material 0
    // is then out of sight, so the selection moves to M1, the nearest one still shown.
    ScrollMaterialStrip(d, 6);
    EXPECT_EQ(MaterialStripScroll(), 1) << "at most count - 6";
    EXPECT_EQ(GetControlValue(bar), 1);
    EXPECT_EQ(dialogtest::ItemText(d, 17), "M1") << "the selection stays visible";
    win32::UpdateWindow(win32::GetDlgItem(d, 10));
    EXPECT_TRUE(shows(d, 0, at(1)));
    EXPECT_TRUE(shows(d, 5, at(6)));
    EXPECT_TRUE(barIsDark(d, 0));
    // The scroll bar's left arrow, clicked.
    host::headless::Click(strip.left + 6, strip.bottom + 8);
  });
  script.Add(8046, [&](win32::HWND d) {
    EXPECT_EQ(MaterialStripScroll(), 0) << "the arrow scrolls back by one";
    // The thumb dragged to the right end and back before it is let go.
    SelectMaterialAt(d, 0);
    const win32::RECT strip = ItemScreenRect(d, 10);
    const int y = strip.bottom + 8;
    host::headless::MoveMouse(strip.left + 22, y);
    host::headless::PressButton();
    // The button is still down when the step ends, so the dialog sees a drag in progress. The next
    // step brings the thumb back and lets go, by which time the strip has already scrolled and
    // returned.
    host::headless::MoveMouse(strip.right - 10, y);
  });
  script.Add(8046, [&](win32::HWND d) {
    const win32::RECT strip = ItemScreenRect(d, 10);
    host::headless::MoveMouse(strip.left + 22, strip.bottom + 8);
    host::headless::ReleaseButton();
  });
  script.Add(8046, [&](win32::HWND d) {
    EXPECT_EQ(MaterialStripScroll(), 0);
    // The scroll is back at 0 but the selection is not: it was pushed to M1 when the strip reached
    // 1, and coming back does not undo that.
    EXPECT_EQ(dialogtest::ItemText(d, 17), "M1") << "the strip followed the thumb, pulling the selection along";
    const win32::RECT strip = ItemScreenRect(d, 10);
    host::headless::Click(strip.left + 69 * 2 + 30, (strip.top + strip.bottom) / 2);
  });
  script.Add(8046, [&](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 17), "M2") << "a click selects the swatch under it";
    const win32::RECT strip = ItemScreenRect(d, 10);
    // Two clicks on the same spot in one step make the double click. The swatch lies in slot 2, so
    // M2 is applied, the third material saved, with a red of 0.3.
    host::headless::Click(strip.left + 69 * 2 + 30, strip.top + 30);
    host::headless::Click(strip.left + 69 * 2 + 30, strip.top + 30);
  });
  EXPECT_EQ(Run(8046, script), 1) << "the double click applies";
  EXPECT_FLOAT_EQ(EditedColour(), 0.3f);
}

// A category chosen from the pop-up shows its current material: the strip scrolls so
// that the 8th material is the last of the six shown, selected.
TEST_F(MaterialDialogTest, AChosenCategoryShowsItsCurrentMaterial) {
  ASSERT_NO_FATAL_FAILURE(WriteCategory("Few.qmt", 2, 0));
  ASSERT_NO_FATAL_FAILURE(WriteCategory("Many.qmt", 9, 7));
  std::int16_t scroll = -1;
  std::string name;
  dialogtest::Script script;
  // The second entry of the category pop-up, the files being listed with "Few.qmt" first.
  script.Choose(8046, 0, 2);  // "Many.qmt"
  script.Add(8046, [&](win32::HWND d) {
    scroll = MaterialStripScroll();
    name = dialogtest::ItemText(d, 17);
    dialogtest::ClickItem(d, cancel);
  });
  EXPECT_EQ(Run(8046, script), 0);
  EXPECT_EQ(name, "M7");
  // Position 7 must be the last of six places, so the strip starts at 7 - 5 = 2.
  EXPECT_EQ(scroll, 2) << "the selection less five";
}

// A step of the strip's scroll bar moves the swatches still shown with their pixels
// and draws only the one it uncovers: a mark painted into a swatch travels with it.
// Uncovering the dialog draws every swatch again.
TEST_F(MaterialDialogTest, AScrollStepMovesTheShownSwatchesAndDrawsTheUncoveredOne) {
  // The current material is at position 2, which stays in sight for a scroll of 0 or 1. The
  // selection therefore does not change during the test and its dark bar can be followed from slot
  // to slot.
  ASSERT_NO_FATAL_FAILURE(WriteCategory("Many.qmt", 9, 2));
  constexpr std::uint32_t kMark = 0x00FF00;
  // A point inside a slot's picture, in screen pixels.
  auto at = [](win32::HWND d, int slot) {
    const win32::RECT strip = ItemScreenRect(d, 10);
    // 20 pixels into the picture both ways. The mark painted below covers 18 to 23 in each
    // direction, so this point falls inside it.
    return std::pair{static_cast<int>(strip.left) + 4 + 69 * slot + 20, static_cast<int>(strip.top) + 5 + 20};
  };
  auto marked = [&](win32::HWND d, int slot) {
    const auto [x, y] = at(d, slot);
    return (host::headless::Pixel(x, y) & 0xFFFFFF) == kMark;
  };
  auto shows = [](win32::HWND d, int slot, int position) { return SwatchShows(d, slot, MaterialAt(0, position)); };
  const auto barIsDark = NameBarIsDark;
  auto arrow = [](win32::HWND d, bool right) {
    const win32::RECT strip = ItemScreenRect(d, 10);
    host::headless::Click(right ? strip.right - 6 : strip.left + 6, strip.bottom + 8);
  };
  dialogtest::Script script;
  script.Add(8046, [&](win32::HWND d) {
    win32::UpdateWindow(d);
    ASSERT_EQ(MaterialStripScroll(), 0);
    ASSERT_TRUE(shows(d, 3, 3));
    // The mark, painted over the fourth swatch's picture.
    GrafPtr saved = nullptr;
    // The drawing port is global. It is set to the dialog for the mark and put back afterwards,
    // and the foreground colour is returned to black, so the dialog's own drawing is not affected.
    GetPort(&saved);
    SetPort(d);
    Rect strip{};
    GetDialogItemRect(d, 10, &strip);
    const Rect mark{static_cast<std::int16_t>(strip.left + 4 + 69 * 3 + 18), static_cast<std::int16_t>(strip.top + 23),
                    static_cast<std::int16_t>(strip.left + 4 + 69 * 3 + 23), static_cast<std::int16_t>(strip.top + 28)};
    RGBColor green{0, 0xFFFF, 0};
    RGBForeColor(&green);
    PaintRect(&mark);
    ForeColor(blackColor);
    SetPort(saved);
    ASSERT_TRUE(marked(d, 3));
    arrow(d, true);
  });
  script.Add(8046, [&](win32::HWND d) {
    win32::UpdateWindow(d);
    // After one step to the right each slot shows the material one position further on: slot 0
    // shows 1 and slot 5 shows 6. The mark goes from slot 3 to slot 2, which could not happen if
    // the swatches had been drawn anew.
    EXPECT_EQ(MaterialStripScroll(), 1);
    EXPECT_TRUE(marked(d, 2)) << "the marked swatch moved one place left with its pixels";
    EXPECT_FALSE(marked(d, 3));
    EXPECT_TRUE(shows(d, 0, 1));
    EXPECT_TRUE(shows(d, 5, 6)) << "the uncovered swatch is drawn";
    EXPECT_TRUE(barIsDark(d, 1)) << "the selection moved with the strip";
    EXPECT_FALSE(barIsDark(d, 2));
    EXPECT_FALSE(barIsDark(d, 5));
    arrow(d, false);
  });
  script.Add(8046, [&](win32::HWND d) {
    win32::UpdateWindow(d);
    EXPECT_EQ(MaterialStripScroll(), 0);
    EXPECT_TRUE(marked(d, 3)) << "and back";
    EXPECT_TRUE(shows(d, 0, 0)) << "the uncovered first swatch is drawn";
    EXPECT_TRUE(shows(d, 5, 5));
    EXPECT_TRUE(barIsDark(d, 2));
    // Marks the whole dialog for redrawing. The scroll position does not change, so losing the
    // mark in the next step shows that the swatches were drawn from their pictures and not moved.
    win32::InvalidateRect(d, nullptr, win32::TRUE);
  });
  script.Add(8046, [&](win32::HWND d) {
    win32::UpdateWindow(d);
    EXPECT_FALSE(marked(d, 3)) << "a drawing of the whole dialog draws every swatch";
    for (int slot = 0; slot < 6; ++slot) EXPECT_TRUE(shows(d, slot, slot)) << slot;
    EXPECT_TRUE(barIsDark(d, 2));
    dialogtest::ClickItem(d, cancel);
  });
  EXPECT_EQ(Run(8046, script), 0);
}

// The preview driver's poll, wrapped: a step of the user's, posted while a render of
// the given width runs past row 10, once; then the poll as it is.
int (*gResumePoll)() = nullptr;
// Each of the two drivers keeps its own original poll, so each wrapper can pass on to the right
// one.
int (*gQuietPoll)() = nullptr;
// The action to perform during a render. An empty function means that there is nothing to do or
// that it has been done.
std::function<void()> gDuringRender;
// Image width that singles out the render to interrupt: the tests use 64 for a strip swatch and 96
// for the large preview.
int gDuringWidth = 0;
int PollPostingOnce(int (*poll)()) {
  if (gDuringRender && gImageWidth == gDuringWidth && gPreviewStopRow >= 10) {
    auto act = std::move(gDuringRender);
    // Emptied before the action runs. The action may lead to another poll, which must not start it
    // again, and a function that has been moved from is not certain to be empty.
    gDuringRender = nullptr;
    act();
  }
  // A driver may have no poll at all. 0 is then returned, the answer that lets the render go on.
  return poll ? poll() : 0;
}
int ResumePollPostingOnce() { return PollPostingOnce(gResumePoll); }
int QuietPollPostingOnce() { return PollPostingOnce(gQuietPoll); }
// Puts the wrappers into both drivers for as long as the object lives and then restores the
// originals, even when a failed assertion leaves the test early. It also drops an action that was
// not used, since that may refer to locals of the test.
struct PollsPostingOnce {
  PollsPostingOnce() {
    gResumePoll = gPreviewResumeDriver.poll;
    gQuietPoll = gQuietPreviewDriver.poll;
    gPreviewResumeDriver.poll = ResumePollPostingOnce;
    gQuietPreviewDriver.poll = QuietPollPostingOnce;
  }
  ~PollsPostingOnce() {
    gPreviewResumeDriver.poll = gResumePoll;
    gQuietPreviewDriver.poll = gQuietPoll;
    gDuringRender = nullptr;
  }
};

// Delete... clicked while the strip's first swatch renders: it is answered once the
// swatches are done, and every swatch then shows its own material, whole.
TEST_F(MaterialDialogTest, AClickWhileASwatchRendersWaitsForIt) {
  ASSERT_NO_FATAL_FAILURE(WriteCategory("Many.qmt", 9, 0));
  PollsPostingOnce polls;
  gDuringWidth = 64;
  // The dialog is looked up when the action runs, not when it is stored, because no dialog is open
  // yet at this point.
  gDuringRender = [] { dialogtest::ClickItem(gDialogWindows[gDialogDepth], 11); };
  std::vector<std::string> names;
  std::vector<bool> whole;
  bool asked = false;
  // A handler of its own instead of a script, as what to do depends on the dialog on top at that
  // moment. Returning true means that something was done, false that there is nothing to do yet.
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    if (gDialogLevels[gDialogDepth].dialogId == 173) {
      asked = true;
      win32::PostMessageA(top, win32::WM_COMMAND, ok, 0);
      return true;
    }
    // Waits until the confirmation has been answered and looks at the materials once. After that
    // the names are filled and the handler stays out of the way while Cancel is handled.
    if (gDialogLevels[gDialogDepth].dialogId != 8046 || !asked || !names.empty()) return false;
    NamedList* l = &gMaterialCategories[0].materials;
    for (int p = 0; p < CountNamedItems(l); ++p) {
      const SurfaceStyle* m = MaterialAt(0, p);
      names.push_back(m->header.name);
      // Materials scrolled out of sight may have no picture yet, so only those with a valid one
      // are judged. The count of at least six is checked separately after the run.
      if (m->flags & kStylePreviewValid) whole.push_back(WholeSwatch(m));
    }
    win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
    return true;
  });
  EXPECT_EQ(RunDialog(8046), 0);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(asked) << "Delete... was answered";
  EXPECT_EQ(names, (std::vector<std::string>{"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"})) << "M0 deleted";
  EXPECT_GE(whole.size(), 6u) << "the six shown have swatches";
  EXPECT_EQ(whole, std::vector<bool>(whole.size(), true)) << "each its own material's";
}

// Surface Style Parameters' preview made stale and "Predefined..." clicked at once:
// Predefined Material renders the preview, and the strip's thumb dragged meanwhile
// scrolls the strip to materials without swatches. The preview finishes, and every
// swatch shown is whole.
TEST_F(MaterialDialogTest, TheThumbDraggedWhileThePreviewRendersScrollsTheStrip) {
  ASSERT_NO_FATAL_FAILURE(WriteCategory("Many.qmt", 12, 0));
  // Surface Style Parameters works on the current style, so this makes sure that it is the one the
  // fixture appended and set as edited.
  ASSERT_EQ(Styles()->currentItem, Styles()->lastIndex);
  constexpr int kObjectSlot = 5, kPredefined = 35;
  PollsPostingOnce polls;
  bool dragged = false;
  std::vector<bool> whole;
  std::int16_t scroll = -1;
  int previewStale = -1;
  int step = 0;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (id == 8010 && step == 0) {
      ++step;
      dialogtest::ClickPopup(top, kObjectSlot);
      return true;
    }
    if (id == 8010 && step == 1) {
      // "Sphere" chosen and, before the preview is drawn again, "Predefined...".
      ++step;
      MenuHandle menu = nullptr;
      GetDialogPopup(top, kObjectSlot, &menu, nullptr, nullptr, nullptr);
      dialogtest::ClickMenuItem(menu, 1);
      // Queued right behind the menu choice, so the command arrives before the dialog is idle and
      // has drawn the preview again. Predefined Material thereby opens with a stale preview still
      // to be rendered.
      dialogtest::ClickItem(top, kPredefined);
      gDuringWidth = 96;
      gDuringRender = [&] {
        // Records that the interruption took place while Predefined Material was on top. The drag
        // itself is queued whole, press, move and release, because the render is still running at
        // this point.
        dragged = gDialogLevels[gDialogDepth].dialogId == 8046;
        const win32::RECT strip = dialogtest::ItemScreenRect(gDialogWindows[gDialogDepth], 10);
        const int y = strip.bottom + 8;
        host::headless::MoveMouse(strip.left + 22, y);
        host::headless::PressButton();
        host::headless::MoveMouse(strip.right - 10, y);
        host::headless::ReleaseButton();
      };
      return true;
    }
    // Taken once, at the first idle moment with Predefined Material on top. The six swatches
    // judged start at the scroll position, as the strip has moved by then.
    if (id == 8046 && whole.empty()) {
      scroll = MaterialStripScroll();
      previewStale = gPreviewPass.stale & 1;
      for (int p = 0; p < 6; ++p) whole.push_back(WholeSwatch(MaterialAt(0, scroll + p)));
    }
    // Reached both for Predefined Material after its state is noted and for Surface Style
    // Parameters once the two steps are over, so the dialogs close one after the other.
    win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
    return true;
  });
  RunDialog(8010);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(dragged) << "the thumb dragged while Predefined Material rendered the preview";
  // 12 materials less the 6 shown leaves 6 as the furthest position.
  EXPECT_EQ(scroll, 6) << "the strip followed the thumb to its end";
  EXPECT_EQ(previewStale, 0) << "the preview finished";
  EXPECT_EQ(whole, std::vector<bool>(6, true));
}

// The first name is refused because it begins with a dot. The third attempt types the extension
// that the second was given by itself, so both mean the same file and the duplicate is refused.
TEST_F(MaterialDialogTest, CategoryNamesAreRefusedWithTheirMessages) {
  std::vector<std::string> messages;
  auto dismiss = [&](win32::HWND alert) {
    messages.push_back(dialogtest::ItemText(alert, 2));
    host::headless::PressKey(win32::VK_RETURN);
  };
  dialogtest::Script script;
  script.Add(8046, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 9, 0); });
  TypeName(script, "../Metals");
  script.Add(172, dismiss);
  script.Add(8046, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 9, 0); });
  TypeName(script, "Metals");
  script.Add(8046, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 9, 0); });
  TypeName(script, "Metals.qmt");
  script.Add(172, dismiss);
  script.Add(8046, [](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 8), "Metals.qmt");
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(8046, script), 0);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "The Category \"Metals.qmt\" Already Exists.  Please Choose A Unique Name.");
  // A name with a path in it must not have created a file beside the materials folder.
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/../Metals.qmt"));
}

}  // namespace

namespace {

// Revert in the background image's options points it at the default image again; the
// placement chosen in the dialog stays, and OK keeps it.
TEST_F(RenderOptionsDialogTest, RevertInTheBackgroundImageKeepsItsPlacement) {
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  const ShaderLayer background = e->background;
  std::int16_t version = 0;
  GetShaderParameterVersion(kShaderBackground, 3, &version);
  ASSERT_EQ(InitShaderLayer(&e->background, kShaderBackground, 3, version), 0);  // an image
  const std::uint32_t fit = 0;  // "Fit Image To Window"
  // The placement lies at byte 550 of the layer's parameters as a 32-bit value whose lowest two
  // bits choose it: 0 fits the image to the window, 1 keeps its size, 2 scales it. It is copied
  // because that place need not be aligned.
  std::memcpy(e->background.parameters + 550, &fit, 4);
  gWindowRecords[kSlot].renderSettings.lumenFieldType = 4;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 10, 0); });
  script.Add(8069, [](win32::HWND d) { dialogtest::ClickItem(d, 26); });  // "Keep Image Size"
  script.Add(8069, [](win32::HWND d) {
    EXPECT_TRUE(dialogtest::ItemChecked(d, 26));
    dialogtest::ClickItem(d, 4);  // Revert
  });
  script.Add(8069, [](win32::HWND d) {
    EXPECT_TRUE(dialogtest::ItemChecked(d, 26));
    // Revert replaces the image, and this checks that it does not take the placement along: item
    // 26 is still on, and item 28 is off.
    EXPECT_FALSE(dialogtest::ItemChecked(d, 28));
    dialogtest::ClickItem(d, ok);
  });
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, ok, 0); });
  // The default image may be missing beside the test program: a report that it could not
  // be loaded is answered.
  host::headless::SetIdleHandler([&script] {
    if (gDialogDepth >= 0 && gDialogLevels[gDialogDepth].dialogId == 134) {
      host::headless::PressKey(win32::VK_RETURN);
      return true;
    }
    return script.Idle();
  });
  // Called directly, as Run would install the script's own idle handler in place of the one above,
  // which also has to answer the report about a missing image.
  EXPECT_EQ(RunDialog(8052), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done());
  std::uint32_t flags = 0;
  std::memcpy(&flags, e->background.parameters + 550, 4);
  EXPECT_EQ(flags & 3, 1u);
  e->background = background;
}

// A plain BMP file of the given size and depth (24 or 32 bits) in the folder.
bool WriteOptionsTestBmp(const std::string& folder, const char* name, int width, int height, int bits) {
  // Rows of a BMP are padded to a multiple of four bytes. A width of 5 at 24 bits needs 15 bytes
  // and takes 16; 64 pixels need 192 and take no padding.
  const int row = (width * bits / 8 + 3) & ~3;
  std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(row) * height, 0x60);
  std::fill(b.begin(), b.begin() + 54, 0);
  // Writes the lowest n bytes of a value, least significant first, which is the byte order of BMP
  // headers whatever the machine's own.
  const auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  // The file header takes 14 bytes and the information header 40, so the pixels begin at 54. Width
  // and height follow, then one plane and the depth; fields left at zero, compression among them,
  // mean plain uncompressed pixels.
  put(2, static_cast<std::uint32_t>(b.size()), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4), put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2), put(28, static_cast<std::uint32_t>(bits), 2);
  std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // The file is closed whether or not the writing succeeded, and a failure in closing counts as
  // well, since buffered bytes may be written only then.
  return std::fclose(f) == 0 && written;
}

// A reference to that file as a project saves it: dated, of the given size, uncropped.
ImageMapReference OptionsTestReference(const std::string& folder, const char* name, int width, int height) {
  std::int16_t number = 0;
  // Expected and not asserted, because a fatal assertion can be used only in a function that
  // returns nothing.
  EXPECT_EQ(GetWorkingDirNumber(folder.c_str(), &number), noErr);
  ImageMapReference r{};
  InitFileRef(&r.file);
  SetFileRefStandardFolder(number, &r.file);
  SetFileRefName(&r.file, name);
  r.folder = number;
  r.type = kBmpFileType;
  r.date = 1;
  r.width = static_cast<std::int16_t>(width), r.height = static_cast<std::int16_t>(height);
  // The crop is ordered top, left, bottom, right. The first two are 0 from the initialisation, so
  // height and width in the last two make it cover the whole image.
  r.crop[2] = r.height, r.crop[3] = r.width;
  return r;
}

// A background image saved cropped to its top left quarter, whose file was since replaced
// by one twice the size: its options show the crop on the new size and OK keeps it so.
TEST_F(RenderOptionsDialogTest, ABackgroundImageWhoseFileGrewKeepsItsCrop) {
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("grown", &folder));
  ASSERT_TRUE(WriteOptionsTestBmp(folder, "sky.bmp", 64, 48, 24));
  const ShaderLayer background = e->background;
  std::int16_t version = 0;
  GetShaderParameterVersion(kShaderBackground, 3, &version);
  ASSERT_EQ(InitShaderLayer(&e->background, kShaderBackground, 3, version), 0);
  ImageMapReference saved = OptionsTestReference(folder, "sky.bmp", 64, 48);
  // Half of the height and half of the width: 24 of 48 and 32 of 64. On the replaced file of 128
  // by 96 the same part is 64 by 48, which the options must show and OK must store.
  saved.crop[2] = 24, saved.crop[3] = 32;
  WriteImageMapReference(saved, e->background.parameters);
  // Overwrites the file only after the reference to the smaller one has been saved, so the stored
  // size and the real one differ when the options open.
  ASSERT_TRUE(WriteOptionsTestBmp(folder, "sky.bmp", 128, 96, 24));
  gWindowRecords[kSlot].renderSettings.lumenFieldType = 4;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 10, 0); });
  script.Add(8069, [](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 16), "128 By 96 (64 By 48 Cropped)");
    dialogtest::ClickItem(d, ok);
  });
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, ok, 0); });
  EXPECT_EQ(Run(8052, script), 1);
  ImageMapReference r{};
  ReadImageMapReference(e->background.parameters, &r);
  EXPECT_EQ(r.width, 128);
  EXPECT_EQ(r.height, 96);
  EXPECT_EQ(r.crop[2] - r.crop[0], 48);
  EXPECT_EQ(r.crop[3] - r.crop[1], 64);
  e->background = background;
}

// The file information of a background image: a name too long for its item ends in "..",
// the size is the file's, and a reference without a file date knows nothing of the file.
TEST_F(RenderOptionsDialogTest, TheBackgroundImageShowsItsFilesInformation) {
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("information", &folder));
  const char* longName = "a picture of the evening sky over the hills, taken from the garden wall.bmp";
  ASSERT_TRUE(WriteOptionsTestBmp(folder, "sky.bmp", 128, 96, 32));
  ASSERT_TRUE(WriteOptionsTestBmp(folder, longName, 128, 96, 24));
  const ShaderLayer background = e->background;
  std::int16_t version = 0;
  GetShaderParameterVersion(kShaderBackground, 3, &version);
  struct Case {
    const char* name;
    std::uint32_t date;
    const char* size;        // item 14
    const char* resolution;  // item 16
  };
  // The sizes follow from the files written above: 128 * 96 * 4 + 54 is 49206 bytes, shown as 48.0
  // K, and with three bytes a pixel 36918 bytes, shown as 36.0 K.
  const Case cases[] = {
      {"sky.bmp", 1, "48.0 K", "128 By 96 Pixels"},  // 32 bits a pixel
      {longName, 1, "36.0 K", "128 By 96 Pixels"},
      // An undated reference is found before the options open, which dates it.
      {"sky.bmp", 0, "48.0 K", "128 By 96 Pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " dated " << c.date);
    // Each case starts from a fresh layer, so nothing from the dialog run before it carries over.
    ASSERT_EQ(InitShaderLayer(&e->background, kShaderBackground, 3, version), 0);
    ImageMapReference r = OptionsTestReference(folder, c.name, 128, 96);
    r.date = c.date;
    WriteImageMapReference(r, e->background.parameters);
    gWindowRecords[kSlot].renderSettings.lumenFieldType = 4;
    dialogtest::Script script;
    script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 10, 0); });
    script.Add(8069, [&](win32::HWND d) {
      EXPECT_EQ(dialogtest::ItemText(d, 14), c.size);
      EXPECT_EQ(dialogtest::ItemText(d, 16), c.resolution);
      EXPECT_NE(dialogtest::ItemText(d, 18), "<N/A>") << "the file's date";
      const std::string name = dialogtest::ItemText(d, 10);
      // 40 only separates the two names used here. For the long one the exact cut is left open, as
      // it depends on the text's width: the shown text must end in ".." and agree with the real
      // name up to there.
      if (std::strlen(c.name) > 40) {
        ASSERT_GE(name.size(), 3u);
        EXPECT_EQ(name.substr(name.size() - 2), "..");
        EXPECT_EQ(std::string(c.name).substr(0, name.size() - 2), name.substr(0, name.size() - 2));
      } else {
        EXPECT_EQ(name, c.name);
      }
      dialogtest::ClickItem(d, cancel);
    });
    script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
    Run(8052, script);
  }
  e->background = background;
}

// A scale typed out of range and then "Keep Image Size" clicked: the placement is refused
// with the field's message, and the field keeps what was typed for the user to mend.
TEST_F(RenderOptionsDialogTest, ARefusedPlacementClickKeepsTheTypedScale) {
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("placement", &folder));
  ASSERT_TRUE(WriteOptionsTestBmp(folder, "sky.bmp", 64, 48, 24));
  const ShaderLayer background = e->background;
  std::int16_t version = 0;
  GetShaderParameterVersion(kShaderBackground, 3, &version);
  ASSERT_EQ(InitShaderLayer(&e->background, kShaderBackground, 3, version), 0);
  WriteImageMapReference(OptionsTestReference(folder, "sky.bmp", 64, 48), e->background.parameters);
  const std::uint32_t scaled = 2;  // "Scale Image"
  std::memcpy(e->background.parameters + 550, &scaled, 4);
  gWindowRecords[kSlot].renderSettings.lumenFieldType = 4;
  std::string shown;
  // Both start at the opposite of what is expected, so the checks fail if the step that sets them
  // does not run.
  bool scaleChecked = false, keepChecked = true;
  int alerts = 0;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, 10, 0); });
  script.Add(8069, [](win32::HWND d) {
    // With the scaled placement the options open with the focus in the scale field, which is what
    // lets the test type over it without clicking first.
    EXPECT_TRUE(dialogtest::ItemFocused(d, 39));
    dialogtest::TypeOverField("-5");
    // Clicking another item makes the dialog leave the scale field, and -5 is refused on the way.
    // The click must then have no effect: "Scale Image" stays chosen and "Keep Image Size" stays
    // off.
    dialogtest::ClickItem(d, 26);  // "Keep Image Size"
  });
  // Accepts whichever dialog comes up, as the test asks only that one message is shown and not
  // which id it has.
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND) {
    ++alerts;
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(8069, [&](win32::HWND d) {
    shown = dialogtest::ItemText(d, 39);
    scaleChecked = dialogtest::ItemChecked(d, 32);
    keepChecked = dialogtest::ItemChecked(d, 26);
    dialogtest::ClickItem(d, cancel);
  });
  script.Add(8052, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  EXPECT_EQ(Run(8052, script), 0);
  EXPECT_EQ(alerts, 1) << "the scale is told";
  EXPECT_EQ(shown, "-5") << "the typed scale stays";
  EXPECT_TRUE(scaleChecked);
  EXPECT_FALSE(keepChecked);
  e->background = background;
}

}  // namespace
