// The modal dialog runner: levels of the dialog stack, the value store, and whole
// dialogs run through RunDialog.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "ui/dialogkit.h"

namespace {

using toolboxtest::ToolboxTest;

// The runner is tested at two depths. Some tests push levels by hand and look at the stack, the
// value store and the filters without any window; others run whole dialogs, whose procedures
// record into gSeen what they met. Dispatch joins the ids to the procedures, and Before and After
// count the update hooks. SetUp resets the records and counters, and TearDown pops whatever levels
// a test left, so each test starts with an empty stack.
constexpr std::int32_t kTestDialog = 5101;
constexpr std::int32_t kNestedDialog = 5103;
constexpr std::int16_t kAlert = 5102;

// What the test dialog procedures saw.
struct Seen {
  std::string staticText;
  std::vector<std::string> editTexts;  // the edit item's text at each command of it
  int typed = 0;
  int deepest = -1;
  // Starts at -1, so that a result never written cannot pass for cancel.
  std::int32_t eleventhDialog = -1;
  std::int16_t eleventhAlert = -1;
  bool storeReadBack = false;
};
Seen gSeen;

// The text of a dialog item, as GetIText answers it.
std::string ItemText(win32::HWND dialog, std::int16_t item) {
  // GetDItem turns the item number into a handle, and GetIText fills a Pascal string from it: the
  // length is in byte 0 and the characters start at byte 1.
  std::int16_t kind = 0;
  ItemHandle h = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &h, &box);
  Str255 text{};
  GetIText(h, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

win32::INT_PTR TestDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      // The store has to exist before a value is set, because SetDialogValue refuses a level
      // without one.
      InitDialogStore(dialog, kTestDialog, 1);
      std::int32_t value = 1234;
      SetDialogValue(gDialogDepth, 1, sizeof value, &value);
      PositionDialog(dialog);
      // Selecting the whole text makes the first typed character replace what the edit item held,
      // so that the text becomes a and then ab.
      SelIText(dialog, 3, 0, -1);
      // FALSE tells Windows to leave the focus where SelIText put it; TRUE would move it to the
      // default control.
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      std::int16_t item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == 3) {
        ++gSeen.typed;
        gSeen.editTexts.push_back(ItemText(dialog, 3));
        return win32::TRUE;
      }
      if (item == ok) {
        // The placeholders are replaced once the dialog's own initialisation is done.
        gSeen.staticText = ItemText(dialog, 4);
        // The value is read back before EndDialogOnItem, which frees the store when the item is
        // ok.
        std::int32_t value = 0;
        gSeen.storeReadBack = GetDialogValue(gDialogDepth, 1, &value) == 0 && value == 1234;
        // A result set here takes the place of the item number, so RunDialog answers 42 and not
        // ok.
        SetDialogResult(gDialogDepth, 42);
      }
      EndDialogOnItem(dialog, item);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Each level opens the next one until ten are open; the innermost then tries an
// eleventh dialog and an eleventh alert.
win32::INT_PTR NestedDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM, win32::LPARAM) {
  // All the work is done at initialisation, so each nested RunDialog runs inside the
  // initialisation of the dialog below it and the levels close in reverse order.
  if (message != win32::WM_INITDIALOG) return win32::FALSE;
  if (gDialogDepth > gSeen.deepest) gSeen.deepest = gDialogDepth;
  // Depth counts from 0, so kDialogLevels - 1 is the last level there is. The calls in the other
  // branch are expected to be refused, which is what stops the recursion.
  if (gDialogDepth < kDialogLevels - 1) {
    RunDialog(kNestedDialog);
  } else {
    gSeen.eleventhDialog = RunDialog(kNestedDialog);
    gSeen.eleventhAlert = RunAlert(kAlert, nullptr, 0);
  }
  // By now the nested dialogs have ended and gDialogDepth is this dialog's own level again. The
  // outermost, at depth 0, therefore answers 100.
  SetDialogResult(gDialogDepth, gDialogDepth + 100);
  EndDialogOnItem(dialog, ok);
  return win32::TRUE;
}


// No filter is given for either dialog, so their levels fall back on the default one.
void Dispatch(std::int32_t id, DialogProcPtr* proc, DialogFilterProc*) {
  if (id == kTestDialog) *proc = TestDialogProc;
  if (id == kNestedDialog) *proc = NestedDialogProc;
}

int gBefore = 0;
int gAfter = 0;
void Before() { ++gBefore; }
void After() { ++gAfter; }

bool PlatformDialogsExist() {
  win32::WNDCLASSA wc{};
  return win32::GetClassInfoA(nullptr, "Edit", &wc) && win32::GetClassInfoA(nullptr, "Static", &wc) &&
         win32::GetClassInfoA(nullptr, "Button", &wc);
}

class DialogRunnerTest : public ToolboxTest {
 protected:
  // There is no skip here, unlike in fixtures that always open windows: the tests that only push
  // levels need no window classes, and the two that run dialogs check for them themselves.
  void SetUp() override {
    ToolboxTest::SetUp();
    gSeen = Seen{};
    gBefore = gAfter = 0;
    dialogs_.emplace(gDialogKit, DialogKitWith(Dispatch));
    SetDialogUpdateHooks(Before, After);
  }
  // Levels pushed by hand stay on the stack when an assertion leaves a test early. They are popped
  // while the test's dialog table is still installed.
  void TearDown() override {
    while (gDialogDepth >= 0) PopDialogLevel();
    host::headless::SetIdleHandler(nullptr);
    dialogs_.reset();
    SetDialogUpdateHooks(nullptr, nullptr);
    ToolboxTest::TearDown();
  }
  std::optional<InterfaceOverride<DialogKit>> dialogs_;
};

TEST_F(DialogRunnerTest, SlotsAreCreatedInOrderWithinTheirLimits) {
  ASSERT_EQ(PushDialogLevel(kTestDialog), 1);
  std::int16_t level = gDialogDepth;
  // The answers tell the refusals apart: 1 for no store or a bad slot number, 3 for a slot that
  // cannot be created, 4 for a full data area.
  EXPECT_EQ(SetDialogValue(level, 1, 4, "abcd"), 1) << "no store yet";
  ASSERT_EQ(InitDialogValueStore(level, 1), 0);
  char buffer[16] = {};
  EXPECT_EQ(GetDialogValue(level, 1, buffer), 1) << "slot beyond the count";
  EXPECT_EQ(SetDialogValue(level, 0, 4, "abcd"), 1);
  EXPECT_EQ(SetDialogValue(level, 1, 4, "abcd"), 0);
  // A new slot must directly follow the last one. With only slot 1 present, slot 3 is refused and
  // not created, so reading it answers 1.
  EXPECT_EQ(SetDialogValue(level, 3, 4, "wxyz"), 3) << "slot 3 before slot 2";
  EXPECT_EQ(GetDialogValue(level, 3, buffer), 1);
  // A slot is rewritten with the size it was created with.
  EXPECT_EQ(SetDialogValue(level, 1, 2, "efgh"), 0);
  EXPECT_EQ(GetDialogValue(level, 1, buffer), 0);
  EXPECT_EQ(std::string(buffer, 4), "efgh");
  EXPECT_EQ(GetDialogValue(level, 0, buffer), 1);
  // A pointer keeps all its bytes.
  void* pointer = &gSeen;
  ASSERT_EQ(SetDialogValue(level, 2, sizeof pointer, &pointer), 0);
  void* back = nullptr;
  EXPECT_EQ(GetDialogValue(level, 2, &back), 0);
  EXPECT_EQ(back, pointer);
  void* address = nullptr;
  ASSERT_EQ(GetDialogValuePtr(level, 1, &address), 0);
  EXPECT_EQ(std::memcmp(address, "efgh", 4), 0);
  EXPECT_EQ(GetDialogValuePtr(level, 9, &address), 1);
  // The data area holds 16384 bytes.
  std::vector<char> big(10000, 'b');
  // Slot 3 takes 10000 of the 16384 bytes. Another 10000 would need more than 20000, so slot 4 is
  // refused and remains free for the loop below, which creates it with a single byte.
  EXPECT_EQ(SetDialogValue(level, 3, 10000, big.data()), 0);
  EXPECT_EQ(SetDialogValue(level, 4, 10000, big.data()), 4);
  EXPECT_EQ(GetDialogValue(level, 4, buffer), 1);
  // At most 32 slots.
  for (std::int16_t slot = 4; slot <= 32; ++slot) ASSERT_EQ(SetDialogValue(level, slot, 1, "x"), 0) << slot;
  EXPECT_EQ(SetDialogValue(level, 33, 1, "x"), 3);
}

TEST_F(DialogRunnerTest, TheStoreIsReleasedOnceAndALevelWithoutOneAnswersOne) {
  ASSERT_EQ(PushDialogLevel(kTestDialog), 1);
  std::int16_t level = gDialogDepth;
  ASSERT_EQ(InitDialogValueStore(level, 1), 0);
  EXPECT_EQ(gDialogLevels[level].storeWanted, 1);
  // The count of freed stores runs on across tests, so only its difference is checked.
  std::int32_t before = DialogStoresFreed();
  FreeDialogValueStore(level);
  // The second call finds no store and must not count as another release.
  FreeDialogValueStore(level);
  EXPECT_EQ(DialogStoresFreed(), before + 1);
  EXPECT_EQ(gDialogLevels[level].valueStore, nullptr);
  EXPECT_EQ(SetDialogValue(level, 1, 1, "x"), 1);
  // Asking for no store succeeds but leaves the pointer null, so reads still answer 1.
  ASSERT_EQ(InitDialogValueStore(level, 0), 0);
  EXPECT_EQ(gDialogLevels[level].valueStore, nullptr);
  EXPECT_EQ(GetDialogValue(level, 1, nullptr), 1);
  PopDialogLevel();
  EXPECT_EQ(DialogStoresFreed(), before + 1);
}

TEST_F(DialogRunnerTest, UnknownDialogsDoNotRunAndLeaveTheStackAsItWas) {
  EXPECT_EQ(PushDialogLevel(4999), 0) << "no template";
  EXPECT_EQ(gDialogDepth, -1);
  // The template exists here, but Dispatch names no procedure for it, so the level must not stay
  // on the stack.
  EXPECT_EQ(RunDialog(5102), 0) << "a template the dispatch hook does not serve";
  EXPECT_EQ(gDialogDepth, -1);
  // The two calls together give one Before and one After: the hooks stay paired even though no
  // dialog opened.
  EXPECT_EQ(gBefore, 1);
  EXPECT_EQ(gAfter, 1);
  EXPECT_FALSE(DialogHookInstalled());
}

TEST_F(DialogRunnerTest, ALevelKeepsItsProceduresPortAndCursor) {
  // A cursor other than the default shows that the level saves it, switches to kind 0 while it is
  // open, and puts it back when popped.
  SetCursorKind(1);
  ASSERT_EQ(PushDialogLevel(kTestDialog), 1);
  const DialogLevel& l = gDialogLevels[gDialogDepth];
  EXPECT_EQ(l.dialogProc, TestDialogProc);
  EXPECT_NE(l.filterProc, nullptr);
  EXPECT_EQ(DialogLevelFilter(gDialogDepth), DefaultDialogFilter);
  EXPECT_EQ(l.defaultFilter, 1);
  EXPECT_EQ(l.dialogId, kTestDialog);
  EXPECT_EQ(l.savedPort, gFrameWindow);
  EXPECT_EQ(l.savedCursor, 1);
  EXPECT_EQ(gDialogOpening, 1);
  EXPECT_EQ(gCursorKind, 0);
  PopDialogLevel();
  EXPECT_EQ(gCursorKind, 1);
  EXPECT_EQ(gDialogDepth, -1);
  SetCursorKind(0);
}

TEST_F(DialogRunnerTest, AnEleventhDialogOrAlertIsRefusedWithABeep) {
  // The levels are pushed without windows, which is enough to fill the stack up to its limit.
  for (int i = 0; i < kDialogLevels; ++i) ASSERT_EQ(PushDialogLevel(kTestDialog), 1) << i;
  ASSERT_EQ(gDialogDepth, kDialogLevels - 1);
  int beeps = host::headless::BeepCount();
  EXPECT_EQ(PushDialogLevel(kTestDialog), 0);
  // At the limit a dialog answers cancel, whereas the bare push above answers 0. Each of the three
  // refusals beeps once.
  EXPECT_EQ(RunDialog(kTestDialog), cancel);
  EXPECT_EQ(RunAlert(kAlert, nullptr, 0), cancel);
  EXPECT_EQ(gDialogDepth, kDialogLevels - 1);
  EXPECT_EQ(host::headless::BeepCount(), beeps + 3);
}

TEST_F(DialogRunnerTest, EndingOnAnItemFreesTheStoreAndTheCloseBoxIsCancel) {
  ASSERT_EQ(PushDialogLevel(kTestDialog), 1);
  std::int16_t level = gDialogDepth;
  ASSERT_EQ(InitDialogValueStore(level, 1), 0);
  std::int32_t before = DialogStoresFreed();
  // No window is passed: the level's state and store are handled without one. Item 7 is neither ok
  // nor cancel, so it is handed back and the dialog stays open.
  EXPECT_EQ(EndDialogOnItem(nullptr, 7), 7);
  EXPECT_NE(gDialogLevels[level].valueStore, nullptr) << "other items change nothing";
  EXPECT_EQ(gDialogOpening, 1);
  // The close box arrives as item -2 and is answered as cancel, with the same clearing up.
  EXPECT_EQ(EndDialogOnItem(nullptr, -2), cancel);
  EXPECT_EQ(gDialogLevels[level].state, kDialogEnding);
  EXPECT_EQ(gDialogLevels[level].valueStore, nullptr);
  EXPECT_EQ(gDialogOpening, 0);
  // The store was already freed when the dialog ended, so popping must not raise the count a
  // second time.
  PopDialogLevel();
  EXPECT_EQ(DialogStoresFreed(), before + 1);
}

std::int32_t gFilterCalls = 0;
// Other events are answered as handled too but not counted, so the number shows update deliveries
// alone.
std::int16_t CountingFilter(DialogPtr, EventRecord* event, std::int16_t*) {
  if (event->what == updateEvt) ++gFilterCalls;
  return 1;
}

TEST_F(DialogRunnerTest, UpdatesAreDeliveredToTheFiltersOfLevelsWithTheSameReference) {
  WindowPtr a = Document(4, R(20, 40, 220, 200), 1, 77);
  WindowPtr b = Document(4, R(240, 40, 440, 200), 1, 78);
  ASSERT_EQ(PushDialogLevel(kTestDialog), 1);
  // The window and filter are put into the level by hand, as no dialog was run to fill them.
  gDialogWindows[0] = a;
  gDialogLevels[0].filterProc = CountingFilter;
  gFilterCalls = 0;
  EXPECT_EQ(DeliverDialogUpdate(a), 1);
  EXPECT_EQ(gFilterCalls, 1);
  EXPECT_EQ(DeliverDialogUpdate(b), 0);
  EXPECT_EQ(FindDialogLevel(a), 0);
  // FindDialogLevel answers 0 for this window too, although no level holds it, so its 0 does not
  // prove a match. GetDialogLevel answers -1 in that case.
  EXPECT_EQ(FindDialogLevel(b), 0);
  EXPECT_EQ(GetDialogLevel(b), -1);
  // The level goes before the windows are disposed of, since it still refers to one of them.
  PopDialogLevel();
  DisposeWindow(a);
  DisposeWindow(b);
}

TEST_F(DialogRunnerTest, ARunDialogShowsPlaceholdersTakesEveryKeyAndEndsWithItsResult) {
  if (!PlatformDialogsExist())
    GTEST_SKIP() << "needs DialogBoxParamA with the Edit, Static and Button classes of the platform";
  // The first byte is the length. Here x cannot continue a hexadecimal escape, so one literal will
  // do, but the 5 of the next text could, so that one is split.
  const unsigned char t0[] = "\x01x";
  const unsigned char t1[] = "\x04" "5 mm";
  const unsigned char t2[] = "\x06origin";
  const unsigned char t3[] = "\x00";
  ParamText(t0, t1, t2, t3);
  int step = 0;
  host::headless::SetIdleHandler([&]() {
    // The keys are given one step at a time, so that both characters reach the edit item before
    // Return presses ok.
    switch (step++) {
      case 0:
        host::headless::Type("ab");
        return true;
      case 1:
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      default:
        return false;
    }
  });
  std::int32_t freed = DialogStoresFreed();
  EXPECT_EQ(RunDialog(kTestDialog), 42);
  EXPECT_EQ(gSeen.staticText, "Move x by 5 mm at origin^x");
  EXPECT_EQ(gSeen.typed, 2);
  ASSERT_EQ(gSeen.editTexts.size(), 2u);
  EXPECT_EQ(gSeen.editTexts[0], "a");
  EXPECT_EQ(gSeen.editTexts[1], "ab");
  EXPECT_TRUE(gSeen.storeReadBack);
  EXPECT_EQ(DialogStoresFreed(), freed + 1);
  EXPECT_EQ(gDialogDepth, -1);
  EXPECT_FALSE(DialogHookInstalled());
  EXPECT_EQ(gBefore, 1);
  EXPECT_EQ(gAfter, 1);
}

TEST_F(DialogRunnerTest, TenNestedDialogsRunAndTheEleventhIsRefused) {
  if (!PlatformDialogsExist()) GTEST_SKIP() << "needs DialogBoxParamA and the Button class of the platform";
  int beeps = host::headless::BeepCount();
  EXPECT_EQ(RunDialog(kNestedDialog), 100);
  EXPECT_EQ(gSeen.deepest, kDialogLevels - 1);
  EXPECT_EQ(gSeen.eleventhDialog, cancel);
  EXPECT_EQ(gSeen.eleventhAlert, cancel);
  // The two beeps are the refused dialog and the refused alert; the ten levels that opened made
  // none.
  EXPECT_EQ(host::headless::BeepCount(), beeps + 2);
  EXPECT_EQ(gDialogDepth, -1);
}

}  // namespace
