// Dialog Manager parts that need no dialog on the screen: the placeholders, the stack
// lookups, and the message-filter hook's events.
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/dialogs.h"
#include "toolbox_fixture.h"

namespace {

using toolboxtest::ToolboxTest;

// Builds four Pascal strings, a length byte followed by the characters without a terminator, and
// hands them to ParamText. A text may have at most 255 characters: the length has to fit one byte,
// and the buffer holds 256 with it.
void Params(const char* a, const char* b, const char* c, const char* d) {
  unsigned char s[4][256];
  const char* texts[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    s[i][0] = static_cast<unsigned char>(std::strlen(texts[i]));
    std::memcpy(s[i] + 1, texts[i], s[i][0]);
  }
  ParamText(s[0], s[1], s[2], s[3]);
}

// The size counts the terminating zero, so the default leaves room for exactly kStaticTextLimit
// characters. The result is read back as a C string.
std::string Expand(const char* text, int size = kStaticTextLimit + 1) {
  std::vector<char> out(static_cast<std::size_t>(size));
  ExpandPlaceholders(text, out.data(), size);
  return out.data();
}

// There are four texts, so ^0 to ^3 are replaced and ^4 stays. In "^^0" the first caret has no
// digit after it and stays, while the second pairs with the 0 and gives "^first".
TEST(Placeholders, CaretsWithADigitTakeTheTextsOthersStay) {
  Params("first", "2nd", "III", "");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"^0, ^1 and ^2", "first, 2nd and III"},
      {"^3|", "|"},
      {"^4 ^a ^", "^4 ^a ^"},
      {"^^0", "^first"},
      {"no carets", "no carets"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;
  Params("", "", "", "");
  EXPECT_EQ(Expand("^0^1"), "");
}

// The four texts would make 1020 characters, so the result is cut at the limit. With a size of 4
// there is room for three characters and the terminator: "ab" and one x of the 255.
TEST(Placeholders, ARebuiltTextStopsAtTheLimit) {
  std::string long255(255, 'x');
  Params(long255.c_str(), long255.c_str(), long255.c_str(), long255.c_str());
  std::string rebuilt = Expand("^0^1^2^3");
  EXPECT_EQ(rebuilt.size(), static_cast<std::size_t>(kStaticTextLimit));
  EXPECT_EQ(Expand("ab^0", 4), "abx");
}

// Holds both what the filter was given and how it is to answer. It lives in a global because the
// filter is a plain function with no pointer to the test.
struct Seen {
  std::vector<EventRecord> events;
  std::int16_t answer = 0;
  std::int16_t item = -1;
  bool answersClick = false;  // the filter tracked a push button itself
};
Seen gSeen;

std::int16_t RecordingFilter(DialogPtr, EventRecord* event, std::int16_t* item) {
  // The event is stored by value, so a test can examine it after the hook has returned.
  gSeen.events.push_back(*event);
  *item = gSeen.item;
  if (gSeen.answersClick) gClickAnswered = 1;
  return gSeen.answer;
}

// Sets up level 0 of the dialog stack with an ordinary document window standing in as the dialog,
// and a filter that records. No real dialog or modal loop runs; the tests pass messages to the
// hook themselves.
class DialogHookTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    gSeen = Seen{};
    window_ = Document(4, R(40, 60, 440, 360));
    ASSERT_TRUE(PushSystemDialogLevel(1000));
    gDialogWindows[0] = window_;
    gDialogLevels[0].filterProc = RecordingFilter;
    ASSERT_TRUE(DialogHookInstalled());
  }
  // The level is popped first, which also has to remove the hook, so that no stack entry refers to
  // the window when it is disposed. The base fixture goes down last because the window was made on
  // top of it.
  void TearDown() override {
    PopSystemDialogLevel();
    EXPECT_FALSE(DialogHookInstalled());
    DisposeWindow(window_);
    ToolboxTest::TearDown();
  }
  // Calls the hook procedure directly with a message built on the stack. A result of 1 means the
  // message is swallowed, 0 that it goes on to its normal handling.
  win32::LRESULT Hook(win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam, int code = win32::MSGF_DIALOGBOX) {
    win32::MSG m{window_, message, wParam, lParam, 0, win32::POINT{}};
    return DialogMessageHook(code, 0, reinterpret_cast<win32::LPARAM>(&m));
  }
  WindowPtr window_ = nullptr;
};

TEST_F(DialogHookTest, ControlKeysReachTheFilterAsCommandKeysAndTheirCharactersAreSwallowed) {
  host::headless::KeyDown(win32::VK_CONTROL);
  Drain();
  // Bits 0 to 15 are the repeat count, 1, and bits 16 to 23 the scan code, 0x2E. The scan code is
  // expected again in bits 8 to 15 of the event's message, with the character below it.
  win32::LPARAM keyData = 1 | (0x2E << 16);
  EXPECT_EQ(Hook(win32::WM_KEYDOWN, 'C', keyData), 0);
  ASSERT_EQ(gSeen.events.size(), 1u);
  EXPECT_EQ(gSeen.events[0].what, keyDown);
  EXPECT_EQ(gSeen.events[0].message & 0xFF, 'c');
  EXPECT_EQ((gSeen.events[0].message >> 8) & 0xFF, 0x2E);
  EXPECT_TRUE(gSeen.events[0].modifiers & cmdKey);
  EXPECT_EQ(Hook(win32::WM_CHAR, 3, keyData), 1) << "the character of Ctrl+C goes no further";
  EXPECT_EQ(gSeen.events.size(), 1u);
  host::headless::KeyUp(win32::VK_CONTROL);
  Drain();
  // Without Ctrl a key-down makes no event; its character does.
  EXPECT_EQ(Hook(win32::WM_KEYDOWN, 'C', keyData), 0);
  EXPECT_EQ(gSeen.events.size(), 1u);
  EXPECT_EQ(Hook(win32::WM_CHAR, 'c', keyData), 0);
  ASSERT_EQ(gSeen.events.size(), 2u);
  EXPECT_EQ(gSeen.events[1].message & 0xFF, 'c');
}

TEST_F(DialogHookTest, SizingBordersAreSwallowedAndOtherMessagesPassUnchanged) {
  // The hit codes are consecutive, so the loop runs from HTLEFT (10) to HTBOTTOMLEFT (16).
  // HTBOTTOMRIGHT (17) lies outside it.
  for (int hit = win32::HTLEFT; hit <= win32::HTBOTTOMLEFT; ++hit)
    EXPECT_EQ(Hook(win32::WM_NCLBUTTONDOWN, static_cast<win32::WPARAM>(hit), 0), 1) << hit;
  EXPECT_TRUE(gSeen.events.empty());
  EXPECT_EQ(Hook(win32::WM_NCLBUTTONDOWN, win32::HTSYSMENU, 0), 0);
  EXPECT_EQ(Hook(win32::WM_TIMER, 1, 0), 0);
  // The same kind of message would give a key event with the dialog code; with the menu code the
  // hook leaves it alone.
  EXPECT_EQ(Hook(win32::WM_CHAR, 'x', 0, win32::MSGF_MENU), 0);
  EXPECT_TRUE(gSeen.events.empty());
  EXPECT_EQ(Hook(win32::WM_NCLBUTTONDOWN, win32::HTCAPTION, 0), 0);
  ASSERT_EQ(gSeen.events.size(), 1u);
  EXPECT_EQ(gSeen.events[0].what, mouseDown);
  EXPECT_EQ(gLastHitCode, win32::HTCAPTION);
}

TEST_F(DialogHookTest, AFilterThatTakesAnEventGetsItsItemAsACommand) {
  gSeen.answer = 1;
  gSeen.item = 2;
  // The hook reports the message as taken and posts the item number in the low word of a
  // WM_COMMAND, which is why it can be fetched from the window's queue afterwards.
  EXPECT_EQ(Hook(win32::WM_CHAR, '\r', 1), 1);
  win32::MSG m;
  ASSERT_TRUE(win32::PeekMessageA(&m, window_, win32::WM_COMMAND, win32::WM_COMMAND, win32::PM_REMOVE));
  EXPECT_EQ(win32::LOWORD(m.wParam), 2);
  // A click the filter already answered posts nothing more.
  gSeen.answersClick = true;
  gSeen.events.clear();
  // A mouse move reaches the filter as a null event. The answer is still 1 and the item still 2,
  // so the flag set by the filter is the one difference from the case above, and it keeps the
  // command from being posted.
  EXPECT_EQ(Hook(win32::WM_MOUSEMOVE, 0, 0), 1);
  ASSERT_EQ(gSeen.events.size(), 1u);
  EXPECT_EQ(gSeen.events[0].what, nullEvent);
  EXPECT_FALSE(win32::PeekMessageA(&m, window_, win32::WM_COMMAND, win32::WM_COMMAND, win32::PM_REMOVE));
}

TEST_F(DialogHookTest, AnUpdateTheFilterTakesLeavesTheWindowValid) {
  // A filter that takes an update without drawing (one that only reads keys) must not
  // leave the window asking for WM_PAINT again: the modal loop would never go idle.
  for (std::int16_t answer : {1, 0}) {
    gSeen.answer = answer;
    win32::InvalidateRect(window_, nullptr, win32::FALSE);
    EXPECT_EQ(Hook(win32::WM_PAINT, 0, 0), answer);
    EXPECT_EQ(gSeen.events.back().what, updateEvt);
    // Untaken, the update stays for the window's own procedure.
    EXPECT_EQ(win32::GetUpdateRect(window_, nullptr, win32::FALSE) != 0, answer == 0) << answer;
  }
  // The last round leaves its update pending because the filter declined it, so it is cleared here
  // before the window is disposed.
  win32::ValidateRect(window_, nullptr);
}

std::vector<win32::UINT> gEarlierHookSaw;
// Returns 0 for each message, so it swallows nothing itself and the results of filterCall come
// from the dialogs' hook.
win32::LRESULT EarlierHook(int code, win32::WPARAM, win32::LPARAM lParam) {
  if (code >= 0 && lParam) gEarlierHookSaw.push_back(reinterpret_cast<const win32::MSG*>(lParam)->message);
  return 0;
}

TEST_F(DialogHookTest, AHookInstalledBeforeTheDialogsSeesWhatTheyLeave) {
  // The program's own hook (any thread, no module) is older than the dialogs' one.
  PopSystemDialogLevel();
  ASSERT_FALSE(DialogHookInstalled());
  gEarlierHookSaw.clear();
  // Windows calls the newest hook of a kind first. The level made in SetUp was popped so that this
  // hook can go in before the dialogs' one and then sees just what that one passes along.
  win32::HHOOK earlier = win32::SetWindowsHookExA(win32::WH_MSGFILTER, EarlierHook, nullptr, 0);
  ASSERT_NE(earlier, nullptr);
  ASSERT_TRUE(PushSystemDialogLevel(1000));
  gDialogWindows[0] = window_;
  gDialogLevels[0].filterProc = RecordingFilter;
  ASSERT_TRUE(DialogHookInstalled());
  const auto filterCall = [this](win32::UINT message, win32::WPARAM wParam) {
    win32::MSG m{window_, message, wParam, 0, 0, win32::POINT{}};
    return win32::CallMsgFilterA(&m, win32::MSGF_DIALOGBOX);
  };
  EXPECT_FALSE(filterCall(win32::WM_TIMER, 1));                  // no event: passed on
  EXPECT_TRUE(filterCall(win32::WM_NCLBUTTONDOWN, win32::HTLEFT));  // swallowed
  EXPECT_FALSE(filterCall(win32::WM_MOUSEMOVE, 0));              // the filter declines it
  gSeen.answer = 1;
  EXPECT_TRUE(filterCall(win32::WM_MOUSEMOVE, 0));  // taken
  win32::UnhookWindowsHookEx(earlier);
  // Of the four calls, the timer and the declined mouse move arrive here. The border click and the
  // mouse move the filter took stop at the dialogs' hook.
  EXPECT_EQ(gEarlierHookSaw, (std::vector<win32::UINT>{win32::WM_TIMER, win32::WM_MOUSEMOVE}));
}

TEST_F(DialogHookTest, StackLookups) {
  EXPECT_EQ(GetDialogLevel(window_), 0);
  EXPECT_TRUE(IsStackedDialog(window_));
  EXPECT_FALSE(IsStackedDialog(gFrameWindow));
  EXPECT_FALSE(QualifiesForDialogEvents(gFrameWindow));
  EXPECT_TRUE(QualifiesForDialogEvents(window_));
  // The id is changed in place and put back below, so the same window is tested first as a system
  // dialog and again as the application's own.
  gDialogLevels[0].dialogId = kColorDialogId;
  EXPECT_FALSE(QualifiesForDialogEvents(window_)) << "system dialogs take none of the application's events";
  gDialogLevels[0].dialogId = 1000;
  EXPECT_TRUE(IsSystemDialogId(kColorDialogId));
  EXPECT_TRUE(IsSystemDialogId(-16004));
  EXPECT_FALSE(IsSystemDialogId(1000));
}

}  // namespace
