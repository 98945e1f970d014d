// The dialog toolkit on running dialogs: the dispatch table, the message alerts,
// numeric fields with their messages, the default keys, placement, click counting,
// and a merge of named items answered through the name-conflict dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "model/namedlists.h"
#include "platform/win32/dialogs.h"
#include "shell/dialogtable.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/namedialogs.h"
#include "tools/options/prefsdialogs.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/views/dialogprocs.h"
#include "tools/views/smalldialogs.h"
#include "ui/dialogkit.h"
#include "ui/layerlist.h"
#include "ui/numericfields.h"
#include "ui/objectslist.h"

namespace {

using toolboxtest::ToolboxTest;

// The name prompt's layout (OK, Cancel, the prompt, field 4) hosts the field tests.
constexpr std::int32_t kFieldDialog = 2919;
// Edit control the cases type into and read back; it is item 4 of dialog 2919.
constexpr std::int16_t kField = 4;
// Private message, posted rather than sent, so that the read runs from the dialog's own message
// loop once the script step has returned. The read may run a nested alert, which needs that loop.
constexpr win32::UINT kReadField = win32::WM_USER + 1;

using dialogtest::ClickItem;
using dialogtest::ItemText;
using dialogtest::Script;

// ---------------------------------------------------------------------------------------------
// The field dialog's procedure: reads its field on kReadField with the case's reader.

struct FieldRun {
  // Called by FieldDialogProc while the dialog is open; it has to be set before kReadField is
  // posted.
  std::function<std::int16_t(DialogPtr)> read;
  // Keeps 99 if the read never happens.
  std::int16_t result = 99;
  // Selection in the field right after the read, as character offsets with the end excluded.
  win32::DWORD selStart = 0, selEnd = 0;
  bool disableOk = false;
};
// Global because a dialog procedure has no argument for the test's own data. SetUp and each field
// case replace it with a fresh value.
FieldRun gRun;

// Serves dialog 2919 in place of its real procedure. kReadField does the work: it runs the case's
// reader, notes the selection the reader left and ends the dialog with OK. A refused value
// therefore also ends the run, and the verdict is found in gRun.result, not in what RunDialog
// answers.
win32::INT_PTR FieldDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      // 255 greys the button; the Return test later passes 0 to make it active again.
      if (gRun.disableOk) SetDialogControl(dialog, ok, -1, 255);
      PositionDialog(dialog);
      // The range 0 to 32767 covers the whole text of the field.
      SelIText(dialog, kField, 0, 32767);
      // FALSE tells the system not to set the default focus itself, so the focus and selection
      // made here stay.
      return win32::FALSE;
    case kReadField:
      // The reader may show an alert over this dialog; it returns only when that alert has closed.
      gRun.result = gRun.read(dialog);
      // Taken after the read, because the reader is what selects the offending characters.
      // EM_GETSEL writes both ends through the two pointers.
      win32::SendDlgItemMessageA(dialog, kField, win32::EM_GETSEL, reinterpret_cast<win32::WPARAM>(&gRun.selStart),
                                 reinterpret_cast<win32::LPARAM>(&gRun.selEnd));
      SetDialogResult(gDialogDepth, ok);
      EndDialogOnItem(dialog, ok);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      // A command that arrives while the flag is set is reported as handled and goes no further,
      // so it cannot end the dialog.
      if (gIgnoreDialogCommands) return win32::TRUE;
      // The low word of wParam is the item number; the high word holds the control's notification
      // code.
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      // Notifications from the edit field arrive as WM_COMMAND too; they match neither button and
      // leave the dialog open.
      if (item == ok || item == cancel) {
        SetDialogResult(gDialogDepth, item);
        EndDialogOnItem(dialog, item);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Off by default, so that the merge test gets the real name prompt for 2919.
bool gServeFieldDialog = false;

// Dialog lookup installed in the kit for the whole fixture. It swaps in FieldDialogProc for one
// id, leaving the filter as the caller set it, and hands every other request to the real table.
void TestDispatch(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter) {
  if (gServeFieldDialog && id == kFieldDialog) {
    *procedure = FieldDialogProc;
    return;
  }
  GetDialogProcs(id, procedure, filter);
}

// With a null instance the lookup finds the system's window classes. All three control classes
// must be registered, otherwise the fixture skips its tests.
bool PlatformDialogsExist() {
  win32::WNDCLASSA wc{};
  return win32::GetClassInfoA(nullptr, "Edit", &wc) && win32::GetClassInfoA(nullptr, "Static", &wc) &&
         win32::GetClassInfoA(nullptr, "Button", &wc);
}

// Runs real dialogs with TestDispatch as the lookup and puts the global state they read into a
// known condition: anchor, click times, unit format and field run.
class DialogKitTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    // The skip leaves SetUp at once, so dialogs_ stays empty. TearDown still runs, and resetting
    // an empty optional does nothing.
    if (!PlatformDialogsExist()) GTEST_SKIP() << "needs the platform's dialog boxes and controls";
    dialogs_.emplace(gDialogKit, DialogKitWith(TestDispatch));
    SetDialogAnchorToScreen();
    InitNumericCharacters();
    InitClickTimes();
    // The expected messages spell lengths in feet and inches, such as 0'-0", so the unit format
    // has to be fixed before a case runs.
    SetDefaultUnitFormat(kEnglishUnits);
    gDefaultUnitFormat.lengthDecimals = 2;
    gCurrentUnitFormat = &gDefaultUnitFormat;
    gRoundToAccuracy = 1;
    gRun = FieldRun{};
    gServeFieldDialog = false;
  }
  void TearDown() override {
    // Goes first: a handler still installed could refer to locals of the test body, which are gone
    // by now.
    host::headless::SetIdleHandler(nullptr);
    dialogs_.reset();
    SetDefaultUnitFormat(kEnglishUnits);
    ToolboxTest::TearDown();
  }
  // Optional so that the override is made only after the skip check and is dropped before the base
  // class tears down.
  std::optional<InterfaceOverride<DialogKit>> dialogs_;
};

// ---------------------------------------------------------------------------------------------

TEST_F(DialogKitTest, TheTableHoldsEveryDialogWithItsFilterChoice) {
  std::int32_t count = 0;
  const DialogProcEntry* entries = DialogTableEntries(&count);
  ASSERT_EQ(count, 183);
  for (std::int32_t i = 0; i < count; ++i) {
    EXPECT_GE(entries[i].id, 2000);
    EXPECT_LE(entries[i].id, 6506);
    // The first entry has no predecessor. Strictly rising ids prove both the order and that no id
    // occurs twice.
    if (i) {
      EXPECT_LT(entries[i - 1].id, entries[i].id) << "sorted, each id once";
    }
  }
  // Looks up one id with the procedure preset to null and the filter to the default. A null filter
  // in the answer thus means that the lookup cleared it, and a procedure that it set one.
  auto ask = [](std::int32_t id) {
    DialogProcPtr procedure = nullptr;
    DialogFilterProc filter = DefaultDialogFilter;
    GetDialogProcs(id, &procedure, &filter);
    return std::make_pair(procedure, filter);
  };
  for (std::int32_t id : {2000, 2001, 5217}) {
    EXPECT_EQ(ask(id).first, MessageAlertProc) << id;
    EXPECT_EQ(ask(id).second, nullptr) << id;
  }
  EXPECT_EQ(ask(6100).first, NameConflictDialogProc);
  EXPECT_EQ(ask(6101).second, nullptr);
  EXPECT_EQ(ask(2922).second, nullptr);
  EXPECT_EQ(ask(2919).second, DefaultDialogFilter);
  EXPECT_EQ(ask(2941), std::make_pair(DialogProcPtr{MissingPreferencesDialogProc}, DialogFilterProc{}));
  EXPECT_EQ(ask(6102).first, RenamePromptProc);
  EXPECT_EQ(ask(5087), std::make_pair(DialogProcPtr{KeepHandleDialogProc}, DialogFilterProc{}));
  EXPECT_EQ(ask(5080), std::make_pair(DialogProcPtr{PlacementOptionsDialogProc},
                                      DialogFilterProc{PlacementOptionsFilter}));
  // These ids give no procedure, and the default filter remains.
  for (std::int32_t id : {5039, 2904, 6506})
    EXPECT_EQ(ask(id), std::make_pair(DialogProcPtr{}, DialogFilterProc{DefaultDialogFilter})) << id;
  for (std::int32_t id : {5041, 5044})
    EXPECT_EQ(ask(id), std::make_pair(DialogProcPtr{EnclosureOptionsDialogProc}, DialogFilterProc{DefaultDialogFilter}))
        << id;
  EXPECT_EQ(ask(2937), std::make_pair(DialogProcPtr{LayersDialogProc}, DialogFilterProc{LayersDialogFilter}));
  EXPECT_EQ(ask(3006), std::make_pair(DialogProcPtr{ObjectsDialogProc}, DialogFilterProc{ObjectsDialogFilter}));
  // Ids just outside the two served ranges: 1999 and 6507 around the table, 7999 and 9000 around
  // 8000 to 8999.
  for (std::int32_t id : {7999, 9000, 1999, 6507})
    EXPECT_EQ(ask(id), std::make_pair(DialogProcPtr{}, DialogFilterProc{DefaultDialogFilter})) << id;
  // Served although the table's own ids stop at 6506, so the lookup has a second source for the
  // 8000 range.
  EXPECT_EQ(ask(8045), std::make_pair(DialogProcPtr{RaytraceOptionsDialogProc}, DialogFilterProc{RaytraceOptionsFilter}));
  // An id inside the render range still gives no procedure when nothing is registered for it; the
  // filter is not checked here.
  for (std::int32_t id : {8000, 8500, 8999}) EXPECT_EQ(ask(id).first, nullptr) << id;
}

TEST_F(DialogKitTest, MessageAlertsBeepAndTheKeepQuestionAnswersItsButton) {
  Script script;
  std::string message, question;
  script.Add(2000, [&](win32::HWND alert) {
    message = ItemText(alert, 2);
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(2001, [&](win32::HWND alert) {
    question = ItemText(alert, 3);
    ClickItem(alert, cancel);
  });
  script.Add(5217, [&](win32::HWND alert) { ClickItem(alert, ok); });
  script.Install();

  // Beeps are compared with this starting count, since the counter need not be zero when the test
  // begins.
  int beeps = host::headless::BeepCount();
  SetAlertText("Hello");
  EXPECT_EQ(RunDialog(2000), 1);
  EXPECT_EQ(message, "Hello");
  EXPECT_EQ(host::headless::BeepCount(), beeps + 1);
  // The argument 3 selects the operation named in the question, "Parallel object"; the answer is
  // the number of the button clicked.
  EXPECT_EQ(AskKeepDubiousResult(3), cancel);
  EXPECT_EQ(question,
            "The Parallel object operation has resulted in an object which has some reversed faces.  Do you want to "
            "keep this object ?");
  EXPECT_EQ(host::headless::BeepCount(), beeps + 2) << "the question beeps once";
  char emptied[8];
  EXPECT_EQ(ExpandPlaceholders("^0", emptied, sizeof emptied), 0) << "the texts are emptied after the question";
  EXPECT_EQ(RunDialog(5217), 1);
  EXPECT_EQ(host::headless::BeepCount(), beeps + 2) << "5217 does not beep";
  EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
  // Back at zero, so each placement begun by the three alerts was also ended.
  EXPECT_EQ(gDialogPlacementDepth, 0);
}

TEST_F(DialogKitTest, ACommandBeforeTheDialogIsPlacedIsIgnored) {
  // Opens a level without a window, which is enough to call the procedure directly and look at
  // what it records.
  ASSERT_EQ(PushDialogLevel(2000), 1);
  // 77 is no button's number, so any write to the result would show.
  gDialogLevels[gDialogDepth].result = 77;
  gIgnoreDialogCommands = 1;
  // TRUE means the command was consumed; the checks after it show that neither the result nor the
  // state of the level moved.
  EXPECT_EQ(MessageAlertProc(nullptr, win32::WM_COMMAND, ok, 0), win32::TRUE);
  EXPECT_EQ(gDialogLevels[gDialogDepth].result, 77);
  EXPECT_NE(gDialogLevels[gDialogDepth].state, kDialogEnding);
  // The flag and the level are global; left as they are, they would swallow commands and shift the
  // depth in later dialogs.
  gIgnoreDialogCommands = 0;
  PopDialogLevel();
}

// One text typed into the field, with the verdict, selection and alert it must lead to. The
// selection is compared only for refused values.
struct FieldCase {
  const char* what;
  const char* typed;
  std::function<std::int16_t(DialogPtr)> read;
  std::int16_t result;
  // Half-open offsets: in "12xy5" the run "xy" is 2 to 4.
  win32::DWORD selStart, selEnd;
  std::int32_t alert;   // 0 none
  const char* message;  // the alert's text
};

TEST_F(DialogKitTest, NumericFieldsTellWhatIsWrongAndSelectIt) {
  // The -1 values are stored by no case, so at the end they would reveal a reader that never
  // wrote.
  double length = -1;
  std::int16_t integer = -1, hours = -1, minutes = -1;
  // Builds a reader for the given bounds. The bounds are captured by value because the reader
  // outlives this call; the result goes by reference into the test's own variable.
  auto lengthIn = [&](double low, double high, std::int16_t flags) {
    return [&, low, high, flags](DialogPtr d) {
      return GetDialogLengthInRange(d, kField, &length, "Width", low, high, kValueLengthAligned, flags);
    };
  };
  auto integerIn = [&](std::int16_t low, std::int16_t high) {
    return [&, low, high](DialogPtr d) { return GetDialogInteger(d, kField, &integer, "Count", low, high); };
  };
  auto time = [&](DialogPtr d) { return GetDialogTime(d, kField, &hours, &minutes); };
  // Invalid characters select just the offending part, while a value out of range selects the
  // whole text: "3.5" gives 1 to 2 for its point, "170" gives 0 to 3. An empty field counts as 0,
  // so it is stored for the range 0 to 100 and refused for 1 to 100.
  const FieldCase cases[] = {
      {"invalid run in a length", "12xy5", lengthIn(0, 0, kHasLowerBound), kFieldInvalidCharacters, 2, 4, 2922,
       "Invalid Character(s) In Numeric Field"},
      {"decimal point in an integer", "3.5", integerIn(0, 100), kFieldInvalidCharacters, 1, 2, 2922,
       "Invalid Decimal Point In Integer Field"},
      {"empty integer reads as 0", "", integerIn(0, 100), kFieldStored, 0, 0, 0, ""},
      {"empty integer below its range", "", integerIn(1, 100), kFieldOutOfRange, 0, 0, 2000,
       "Invalid Value. Count Must Be Between 1 And 100."},
      {"empty length below its bound", "", lengthIn(0, 0, kHasLowerBound), kFieldOutOfRange, 0, 0, 2000,
       "Invalid Value. Width Must Be Greater Than 0'-0\"."},
      {"integer above its range", "170", integerIn(0, 100), kFieldOutOfRange, 0, 3, 2000,
       "Invalid Value. Count Must Be Between 0 And 100."},
      {"integer beyond 32 bits", "99999999999999999999", integerIn(0, 100), kFieldOutOfRange, 0, 20, 2000,
       "Invalid Value. Count Must Be Between 0 And 100."},
      {"hour out of range", "25:30", time, kFieldOutOfRange, 0, 5, 2000,
       "Invalid Value. Time Hour Must Be Between 0 And 23."},
      {"minute out of range", "7:75", time, kFieldOutOfRange, 0, 4, 2000,
       "Invalid Value. Time Minute Must Be Between 0 And 59."},
      {"hours alone", "7", time, kFieldStored, 0, 0, 0, ""},
      {"lower bound excluded", "0", lengthIn(0, 0, kHasLowerBound), kFieldOutOfRange, 0, 1, 2000,
       "Invalid Value. Width Must Be Greater Than 0'-0\"."},
      {"lower bound allowed", "0", lengthIn(0, 0, kHasLowerBound | kLowerBoundAllowed), kFieldStored, 0, 0, 0, ""},
      {"both bounds", "10", lengthIn(0, 5, kHasLowerBound | kHasUpperBound), kFieldOutOfRange, 0, 2, 2000,
       "Invalid Value. Width Must Be Greater Than 0'-0\" And Less Than 0'-5\"."},
      {"a real that overflows", "1e400", [](DialogPtr d) {
         // Local and unused afterwards, as only the refusal matters. 1e400 is beyond the largest
         // double, about 1.8e308, and is reported against the field's upper limit.
         double v = 0;
         return GetDialogRealG(d, kField, &v, "Scale", 0);
       },
       kFieldOutOfRange, 0, 5, 2000, "Invalid Value. Scale Must Be Less Than 1000000000000000.000."},
      {"angle not above its bound", "-5", [](DialogPtr d) {
         double v = 0;
         return GetDialogAngleAbove(d, kField, &v, "Angle", 0, 0);
       },
       kFieldOutOfRange, 0, 2, 2000, "Invalid Value. Angle Must Be Greater Than 0\xB0."},
  };
  gServeFieldDialog = true;
  for (const FieldCase& c : cases) {
    // Starts each case clean, so that a result or selection left by the case before cannot satisfy
    // it.
    gRun = FieldRun{};
    gRun.read = c.read;
    Script script;
    std::string shown;
    script.Add(kFieldDialog, [&](win32::HWND dialog) {
      win32::SetDlgItemTextA(dialog, kField, c.typed);
      win32::PostMessageA(dialog, kReadField, 0, 0);
    });
    // An alert step is added only when the case expects one; if that alert never shows, the step
    // is left over and Done() fails.
    if (c.alert)
      script.Add(c.alert, [&](win32::HWND alert) {
        // The message is item 2 in alert 2000 and item 3 in 2922.
        shown = ItemText(alert, c.alert == 2000 ? 2 : 3);
        win32::PostMessageA(alert, win32::WM_COMMAND, ok, 0);
      });
    script.Install();
    EXPECT_EQ(RunDialog(kFieldDialog), ok) << c.what;
    EXPECT_EQ(gRun.result, c.result) << c.what;
    EXPECT_EQ(shown, c.message) << c.what;
    if (c.result != kFieldStored) {
      EXPECT_EQ(gRun.selStart, c.selStart) << c.what;
      EXPECT_EQ(gRun.selEnd, c.selEnd) << c.what;
    }
    EXPECT_TRUE(script.Done()) << c.what << ": " << (script.failures.empty() ? "steps left" : script.failures[0]);
  }
  // The values of the last readers that stored; the failures after them left them alone.
  EXPECT_EQ(integer, 0);  // the empty field read as 0; every later integer case is refused
  // From "7" alone: the missing minutes are stored as 0, replacing the initial -1, and "25:30" and
  // "7:75" before it stored nothing.
  EXPECT_EQ(hours, 7);
  EXPECT_EQ(minutes, 0);
  // Written by the case that allows the lower bound; the refused "10" after it left the 0 in
  // place.
  EXPECT_EQ(length, 0);
}

TEST_F(DialogKitTest, ReturnWithOkDisabledKeepsTheDialogAndCtrlPeriodCancels) {
  gServeFieldDialog = true;
  gRun.disableOk = true;
  Script script;
  bool stillOpen = false;
  std::int16_t returnTaken = -1, enterTaken = -1, clipboardTaken = -1, item = -1;
  // Return must do nothing here. The next step waits for the same dialog, so it can run only if
  // this key did not end it.
  script.Add(kFieldDialog, [&](win32::HWND) { host::headless::PressKey(win32::VK_RETURN); });
  script.Add(kFieldDialog, [&](win32::HWND dialog) {
    // Depth 0 is the outermost dialog and -1 means none, so this also shows that no alert was
    // opened over it.
    stillOpen = gDialogDepth == 0;
    EventRecord e{};
    e.what = keyDown;
    e.message = '\r';
    // Calls the filter directly with a made-up event, since its return value cannot be seen from a
    // real key press.
    returnTaken = DialogKeyFilter(dialog, &e, &item);
    SetDialogControl(dialog, ok, -1, 0);
    // Character 3 is the Enter key. With OK active again the filter takes it and names OK as the
    // item.
    e.message = 3;
    enterTaken = DialogKeyFilter(dialog, &e, &item);
    e.message = 'c';
    e.modifiers = cmdKey;
    clipboardTaken = DialogKeyFilter(dialog, &e, &item);
    // OK is greyed again, so that Ctrl+Period is shown to cancel even then.
    SetDialogControl(dialog, ok, -1, 255);
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(win32::VK_OEM_PERIOD);
    // Released here, or Control would still count as held for later keys.
    host::headless::KeyUp(win32::VK_CONTROL);
  });
  script.Install();
  EXPECT_EQ(RunDialog(kFieldDialog), cancel);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(returnTaken, 0) << "Return passes on while OK is disabled";
  EXPECT_EQ(enterTaken, 1);
  EXPECT_EQ(item, ok);
  EXPECT_EQ(clipboardTaken, 1);
  EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
}

TEST_F(DialogKitTest, DialogsAreCentredOnTheAnchorAndKeptInsideTheScreen) {
  const Rect screen{0, 0, 800, 600};
  // Larger than the screen: the right and bottom corrections come last.
  Rect big = PlaceDialogRect(Rect{0, 0, 1000, 900}, Rect{400, 300, 400, 300}, screen, 2);
  EXPECT_EQ(big.right, 779);
  EXPECT_EQ(big.bottom, 579);
  EXPECT_EQ(big.right - big.left, 1015);
  // Fits without correction: (301 + 500) / 2 is 400 and (241 + 359) / 2 is 300, the anchor point.
  Rect small = PlaceDialogRect(Rect{0, 0, 200, 100}, Rect{400, 300, 400, 300}, screen, 0);
  EXPECT_EQ(small.left, 301);
  EXPECT_EQ(small.top, 241);
  EXPECT_EQ(small.right, 500);
  EXPECT_EQ(small.bottom, 359);
  // Centred on 10, 10 it would start at negative coordinates, so it is pushed to 21 pixels inside
  // the left and top edges.
  Rect corner = PlaceDialogRect(Rect{0, 0, 200, 100}, Rect{10, 10, 10, 10}, screen, 0);
  EXPECT_EQ(corner.left, 21);
  EXPECT_EQ(corner.top, 21);

  // A real alert over the anchor.
  win32::RECT client{};
  Script script;
  script.Add(2000, [&](win32::HWND alert) {
    // The client rectangle starts at 0, 0. Adding the window's screen position and taking off
    // gGlobalOrigin brings it into the coordinates of gDialogAnchor.
    win32::GetClientRect(alert, &client);
    win32::POINT origin{0, 0};
    win32::ClientToScreen(alert, &origin);
    client.left += origin.x - gGlobalOrigin.x;
    client.right += origin.x - gGlobalOrigin.x;
    client.top += origin.y - gGlobalOrigin.y;
    client.bottom += origin.y - gGlobalOrigin.y;
    EXPECT_EQ(gDialogPlacementDepth, 1);
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Install();
  RunDialog(2000);
  // One pixel of tolerance absorbs the integer halving.
  EXPECT_NEAR((client.left + client.right) / 2, gDialogAnchor.left, 1);
  EXPECT_NEAR((client.top + client.bottom) / 2, gDialogAnchor.top, 1);
  EXPECT_EQ(gDialogPlacementDepth, 0);
}

TEST_F(DialogKitTest, PressesCountSingleDoubleAndTripleClicks) {
  // The event times below are chosen against these two limits and mean nothing with other values.
  ASSERT_EQ(gDoubleClickTicks, 30);
  ASSERT_EQ(gTripleClickTicks, 60);
  WindowPtr a = Document(4, R(20, 40, 220, 200));
  WindowPtr b = Document(4, R(240, 40, 440, 200));
  Drain();
  WindowPtr found = nullptr;
  // Checks that the presses land in the content of a, so that the count is not reset by a change
  // of window.
  ASSERT_EQ(FindWindow(Point{100, 120}, &found), inContent);
  ASSERT_EQ(found, a);
  auto event = [](std::int16_t what, std::int32_t when, std::int16_t h, std::int16_t v) {
    EventRecord e{};
    e.what = what;
    e.when = when;
    e.where = Point{h, v};
    return e;
  };
  // Records a press and returns the count it led to.
  auto press = [&](std::int32_t when, std::int16_t h, std::int16_t v) {
    EventRecord e = event(mouseDown, when, h, v);
    RecordMouseDown(&e);
    return gClickCount;
  };
  auto release = [&](std::int32_t when, std::int16_t h, std::int16_t v) {
    EventRecord e = event(mouseUp, when, h, v);
    RecordMouseUp(&e);
  };
  std::vector<int> counts;
  counts.push_back(press(1000, 100, 120));
  release(1005, 100, 120);
  // 1035 is 30 ticks after the release at 1005.
  counts.push_back(press(1035, 102, 118));  // exactly the double-click time, 2 pixels away
  release(1040, 102, 118);
  // 1060 lies 60 ticks after the first press and 55 after its release, inside the triple-click
  // time.
  counts.push_back(press(1060, 101, 119));  // the triple is counted at the press
  release(1065, 101, 119);
  counts.push_back(press(1200, 101, 119));  // too late
  release(1205, 101, 119);
  // Only 5 ticks after the release at 1205, so it is the distance from 101 to 104 that makes it a
  // new single click.
  counts.push_back(press(1210, 104, 119));  // 3 pixels from the last release
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 1}));
  release(1215, 104, 119);
  // A synthetic click names its window: in another window it counts 1 and makes that
  // window the one of the last single click.
  EventRecord synthetic = event(mouseDown, 1220, 104, 119);
  // This mark makes the recorder take the window from the message field; the point itself lies
  // outside b. Time and place would allow a double click, 5 ticks after the last release at the
  // same spot, so the count of 1 comes from the window alone.
  synthetic.platformMessage.message = kMsgSyntheticClick;
  synthetic.message = reinterpret_cast<std::intptr_t>(b);
  RecordMouseDown(&synthetic);
  EXPECT_EQ(gClickCount, 1);
  release(1300, 104, 119);
  // 10 ticks after the release, now in the same window b, so it counts as a double click.
  synthetic.when = 1310;
  RecordMouseDown(&synthetic);
  EXPECT_EQ(gClickCount, 2);
  DisposeWindow(a);
  DisposeWindow(b);
}

// ---------------------------------------------------------------------------------------------
// A merge of named items through dialogs 6100, 6101, 2919 and 2000.

struct TestItem {
  // Has to stay first: the list hands out header pointers that are cast to TestItem.
  NamedItemHeader header;
  double parameter;
};

// Compares the parameter and ignores the name, which lets the merge find "Sun" equal to "Spot".
std::int16_t SameParameter(const void* a, const void* b) {
  return static_cast<const TestItem*>(a)->parameter == static_cast<const TestItem*>(b)->parameter ? 1 : 0;
}

// Appends an item in three steps: grow the storage, fill the new slot, link it after the last
// item. The pointer is fetched only after the growth, which may move the items.
void AddItem(NamedList* list, const char* name, double parameter) {
  ASSERT_EQ(GrowNamedListStorage(list, 1, 1), 0);
  auto index = static_cast<std::int16_t>(++list->lastIndex);
  auto* item = reinterpret_cast<TestItem*>(NamedItemAt(list, index));
  std::strcpy(item->header.name, name);
  item->parameter = parameter;
  // -1 stands for no neighbour; the relink then sets the real links.
  item->header.previous = item->header.next = -1;
  RelinkNamedItem(list, index, list->lastItem, kRelinkAfter);
}

// Follows the links from the first item, not the storage order, so an item unlinked by the merge
// does not appear.
std::vector<std::string> LiveNames(const NamedList* list) {
  std::vector<std::string> names;
  for (std::int16_t i = list->firstItem; i >= 0; i = NamedItemAt(list, i)->next) names.push_back(NamedItemAt(list, i)->name);
  return names;
}

TEST_F(DialogKitTest, AMergeIsAnsweredThroughTheNameConflictDialogs) {
  NamedListCallbacks callbacks{};
  callbacks.equal = SameParameter;
  NamedList list;
  // The size covers the whole TestItem, header and parameter, since the list steps through its
  // storage by it.
  InitNamedList(&list, sizeof(TestItem), &callbacks);
  // The first two items are the existing ones; the four after them are merged in and must be
  // answered in this order.
  AddItem(&list, "Lamp", 1);
  AddItem(&list, "Spot", 2);
  AddItem(&list, "Lamp", 5);  // same name: 6100, renamed through the prompt
  AddItem(&list, "Sun", 2);   // same parameters as Spot: 6101, Use Existing for all
  AddItem(&list, "Spot", 9);  // same name: 6100, Rename New for all
  AddItem(&list, "Beam", 7);  // no conflict

  Script script;
  std::string question, thirdButton, prompt, refusal, sameParameters;
  script.Add(6100, [&](win32::HWND d) {
    question = ItemText(d, 6);
    thirdButton = ItemText(d, 3);
    ClickItem(d, 3);
  });
  script.Add(2919, [&](win32::HWND d) {
    prompt = ItemText(d, 3);
    // A name already in use: alert 2000 refuses it and the prompt comes back, hence the second
    // step for 2919.
    host::headless::Type("Spot");
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(2000, [&](win32::HWND d) {
    refusal = ItemText(d, 2);
    ClickItem(d, ok);
  });
  script.Add(2919, [&](win32::HWND) {
    // The blanks around the name are dropped: the list ends up with "Lamp 2".
    host::headless::Type("  Lamp 2 ");
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(6101, [&](win32::HWND d) {
    sameParameters = ItemText(d, 6);
    // Item 4 is the "for all" choice and leaves the dialog open, so a second step for 6101 follows
    // to press the button.
    ClickItem(d, 4);
  });
  script.Add(6101, [&](win32::HWND d) { ClickItem(d, 2); });
  script.Add(6100, [&](win32::HWND d) { ClickItem(d, 4); });
  // Renaming for all asks for no name, so no further prompt step follows; the item becomes "Light
  // 6".
  script.Add(6100, [&](win32::HWND d) { ClickItem(d, 3); });
  script.Install();

  std::int16_t result = MergeNamedListItems(-1, &list, -1, 1, 3000, 2, -1);
  EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
  EXPECT_EQ(question, "A Light named \"Lamp\" already exists.  Which Light do you want to keep?");
  EXPECT_EQ(thirdButton, "Rename New Light");
  EXPECT_EQ(prompt, "Rename Light:");
  EXPECT_EQ(refusal, "The Light table requires unique names.  The name \"Spot\" already exists.");
  EXPECT_EQ(sameParameters, "A Light with the same parameters, \"Spot\", already exists.  Use it, or add the new "
                            "Light \"Sun\"?");
  EXPECT_EQ(result, kMergeKeptNew);
  // "Sun" is gone because the existing "Spot" serves for it; the other three newcomers stay, two
  // of them under new names.
  EXPECT_EQ(LiveNames(&list), (std::vector<std::string>{"Lamp", "Spot", "Lamp 2", "Light 6", "Beam"}));
  // No dialog level is left open after the nested prompts and alerts.
  EXPECT_EQ(gDialogDepth, -1);
  EXPECT_EQ(gDialogPlacementDepth, 0);
  DisposeNamedList(&list);
}

}  // namespace
