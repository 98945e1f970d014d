// The control classes: their messages, notifications, and mouse and keyboard behaviour.
#include <cstring>

#include "platform/win32/clipboard.h"
#include "platform/win32/memory.h"
#include "tests/platform/ui_support.h"

namespace uitest {
namespace {

// Creates single controls on a logged frame, works them with messages and injected input, and
// checks their state and what they report to the frame. Make builds a child with a known id, Codes
// picks that id's WM_COMMAND notifications out of the shared log, and Screen turns client points
// into click positions. Injected input is queued, so a test runs the loop until idle before it
// looks at results. Notifications that need an answer or carry a structure are caught by
// wmtest::gAnswer. Tests clear the log where earlier notifications would blur a later check.
class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    frame_ = Frame();
    Settle();
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, int id = 7, const char* text = "") {
    // For a child window the menu argument carries the control id, which comes back in the low
    // word of WM_COMMAND.
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, frame_,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(c, nullptr) << cls;
    return c;
  }
  // Notification codes the frame received from control `id`, in order.
  std::vector<int> Codes(int id) const {
    // Reads the whole log since it was last cleared, so the result covers earlier phases of a test
    // too.
    std::vector<int> out;
    for (const wmtest::Logged& l : wmtest::gLog)
      if (l.hwnd == frame_ && l.msg == WM_COMMAND && LOWORD(l.wParam) == id) out.push_back(HIWORD(l.wParam));
    return out;
  }
  static POINT Screen(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
  }
  static std::string Sel(HWND edit) {
    DWORD a = 0, b = 0;
    // The pointers receive the full positions; the message's return value packs them into 16 bits
    // each. Equal numbers, as in "11-11", mean a bare caret.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return std::to_string(a) + "-" + std::to_string(b);
  }
  HWND frame_ = nullptr;
};

TEST_F(Controls, ButtonsClickCheckAndPush) {
  HWND push = Make("Button", BS_PUSHBUTTON, 10, 10, 80, 24, 1, "Push");
  HWND check = Make("Button", BS_CHECKBOX, 10, 40, 120, 20, 2, "Plain");
  HWND autoCheck = Make("Button", BS_AUTOCHECKBOX, 10, 60, 120, 20, 3, "Auto");
  Settle();
  // A click on a push button notifies once; its pushed state is a state bit, not a check.
  ClickAt(Center(push));
  // The click is queued until the loop runs; without this nothing would have been reported yet.
  host::headless::RunUntilIdle();
  EXPECT_EQ(Codes(1), std::vector<int>{BN_CLICKED});
  SendMessageA(push, BM_SETSTATE, TRUE, 0);
  // BM_GETSTATE combines several bits, focus among them, so the pushed bit is masked out.
  EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), 0);
  SendMessageA(push, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  // A plain check box leaves its state to the owner; an automatic one toggles.
  ClickAt(Center(check));
  ClickAt(Center(autoCheck));
  host::headless::RunUntilIdle();
  // The plain box did report its click, as the codes below show, yet changed nothing itself.
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(autoCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Codes(2), std::vector<int>{BN_CLICKED});
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Released outside: no click. Space presses the focused button.
  wmtest::gLog.clear();
  POINT c = Center(autoCheck);
  // Pressed in the middle of a box 120 pixels wide and released 300 pixels further right, well
  // outside. The press alone is enough to take the focus.
  wmtest::Drag(c.x, c.y, c.x + 300, c.y);
  EXPECT_TRUE(Codes(3).empty());
  EXPECT_EQ(GetFocus(), autoCheck);
  host::headless::PressKey(VK_SPACE);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Codes(3), std::vector<int>{BN_CLICKED});
  // The aborted press left the box checked, so this one toggle by Space unchecks it.
  EXPECT_EQ(SendMessageA(autoCheck, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Disabled buttons ignore the mouse.
  EnableWindow(push, FALSE);
  wmtest::gLog.clear();
  // The click is aimed at the same spot that worked at the start, so the disabled state is the one
  // difference.
  ClickAt(Center(push));
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Codes(1).empty());
}

TEST_F(Controls, AutomaticRadioButtonsOfAGroupExcludeEachOther) {
  // WS_GROUP opens a group that runs until the next control with WS_GROUP: A and B form one, the
  // third button its own.
  HWND a = Make("Button", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1, "A");
  HWND b = Make("Button", BS_AUTORADIOBUTTON, 10, 30, 100, 20, 2, "B");
  HWND other = Make("Button", BS_AUTORADIOBUTTON | WS_GROUP, 10, 60, 100, 20, 3, "Other group");
  // Siblings made later lie above earlier ones; keep the making order from the top.
  SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(other, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Checked in advance, to show that clicks in the first group leave the second alone.
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  ClickAt(Center(a));
  host::headless::RunUntilIdle();
  // A was checked by the click before; checking B must clear it without help from the parent.
  ClickAt(Center(b));
  host::headless::RunUntilIdle();
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Controls, OwnerDrawnButtonsAskTheirParentToDraw) {
  HWND b = Make("Button", BS_OWNERDRAW, 10, 10, 60, 20, 9, "Owner");
  std::vector<DRAWITEMSTRUCT> draws;
  wmtest::gAnswer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (hwnd == frame_ && msg == WM_DRAWITEM) {
      // Copied, because the structure belongs to the sender and is valid only while the message is
      // handled.
      draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    return std::nullopt;
  };
  // Makes the button paint now, which is what sends WM_DRAWITEM.
  UpdateWindow(b);
  host::headless::RunUntilIdle();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().CtlType, ODT_BUTTON);
  EXPECT_EQ(draws.back().CtlID, 9u);
  EXPECT_EQ(draws.back().hwndItem, b);
  // The item rectangle is the button's own client area, so its right edge is the width given to
  // Make.
  EXPECT_EQ(draws.back().rcItem.right, 60);
}

TEST_F(Controls, StaticsLetClicksThroughUnlessTheyNotify) {
  HWND label = Make("Static", SS_LEFT, 10, 10, 100, 20, 5, "Label");
  // SS_NOTIFY makes a static take the mouse itself; without it the hit passes to the window below.
  HWND notify = Make("Static", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 6, "Link");
  Settle();
  ClickAt(Center(label));
  ClickAt(Center(notify));
  host::headless::RunUntilIdle();
  EXPECT_FALSE(Of(frame_, WM_LBUTTONDOWN).empty());  // the label's click reached the frame
  EXPECT_EQ(Codes(6), std::vector<int>{STN_CLICKED});
  SetWindowTextA(label, "Changed");
  EXPECT_EQ(Text(label), "Changed");
  // The dialog manager uses this code to recognise a control that takes no keyboard input.
  EXPECT_EQ(SendMessageA(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Controls, EditSelectionAndReplacement) {
  HWND edit = Make("Edit", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22);
  SetWindowTextA(edit, "Hello world");
  EXPECT_EQ(GetWindowTextLengthA(edit), 11);
  SendMessageA(edit, EM_SETSEL, 6, 11);
  EXPECT_EQ(Sel(edit), "6-11");
  // Without pointers the answer is packed: start in the low word, end in the high word.
  EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELONG(6, 11));
  // TRUE in wParam makes the replacement undoable, which the EM_UNDO below relies on.
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("there"));
  EXPECT_EQ(Text(edit), "Hello there");
  // The caret ends up behind the inserted text: 6 plus the 5 letters of "there".
  EXPECT_EQ(Sel(edit), "11-11");
  EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
  SendMessageA(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(edit), "Hello world");
  // Start 0 and end -1 select everything; start -1 removes the selection.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Sel(edit), "0-11");
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  // The selection collapses to its end, so the caret is at 11 and the next insertion appends.
  EXPECT_EQ(Sel(edit), "11-11");
  // The limit cuts what is typed or inserted.
  SendMessageA(edit, EM_LIMITTEXT, 13, 0);
  // The text has 11 characters and the limit is 13, so two of the four marks fit.
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!!!!"));
  EXPECT_EQ(Text(edit), "Hello world!!");
}

TEST_F(Controls, EditKeysAndClipboard) {
  HWND edit = Make("Edit", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 4);
  SetFocus(edit);
  Settle();
  host::headless::Type("abcdef");
  // Left puts the caret between e and f, and Backspace then removes the e. Shift+Home selects from
  // the caret at 4 back to the start.
  host::headless::PressKey(VK_LEFT);
  host::headless::PressKey(VK_BACK);
  host::headless::KeyDown(VK_SHIFT);
  host::headless::PressKey(VK_HOME);
  host::headless::KeyUp(VK_SHIFT);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Text(edit), "abcdf");
  EXPECT_EQ(Sel(edit), "0-4");
  std::vector<int> codes = Codes(4);
  // Six letters and one Backspace; moving and selecting change no text.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 7);
  // Ctrl+X, End, Ctrl+V.
  host::headless::KeyDown(VK_CONTROL);
  host::headless::PressKey('X');
  host::headless::KeyUp(VK_CONTROL);
  // The cut left "f". End puts the caret behind it, so the paste gives "fabcd".
  host::headless::PressKey(VK_END);
  host::headless::KeyDown(VK_CONTROL);
  host::headless::PressKey('V');
  host::headless::KeyUp(VK_CONTROL);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Text(edit), "fabcd");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle stays the clipboard's property: it is locked, read and unlocked, but not freed.
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "abcd");
  GlobalUnlock(h);
  CloseClipboard();
  // Read-only fields take no typing; number fields take digits only.
  SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
  host::headless::Type("zz");
  host::headless::RunUntilIdle();
  EXPECT_EQ(Text(edit), "fabcd");
  HWND number = Make("Edit", WS_BORDER | ES_NUMBER, 10, 40, 100, 22);
  SetFocus(number);
  host::headless::Type("1a2");
  host::headless::RunUntilIdle();
  // The letter is dropped and the digits around it are kept.
  EXPECT_EQ(Text(number), "12");
}

TEST_F(Controls, MultiLineEditLinesWrapAndPositions) {
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL, 10, 10, 120, 200);
  SetWindowTextA(edit, "one\r\ntwo\r\n");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);  // the empty line after the last break counts
  // A break counts as two characters: "one" takes 0 to 2, its break 3 and 4, so "two" starts at 5
  // and the empty last line at 10.
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 1, 0), 5);
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 3, 0), -1);
  // The argument is a character position, not a line number: 6 lies inside "two".
  EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 6, 0), 3);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 6, 0), 1);
  // Long text wraps at blanks inside the formatting rectangle.
  SetWindowTextA(edit, "alpha beta gamma delta epsilon zeta eta theta");
  LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 2);
  RECT fmt;
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
  for (LRESULT i = 0; i < lines; ++i) {
    LRESULT start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    LRESULT len = SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    // The position of the last character of the line. A wrapped line that ran past the rectangle
    // would show up here.
    LRESULT end = SendMessageA(edit, EM_POSFROMCHAR, static_cast<WPARAM>(start + len - 1), 0);
    // Coordinates are signed 16-bit values, so the word is cast before it is compared.
    EXPECT_LE(static_cast<SHORT>(LOWORD(end)), fmt.right) << i;
  }
  // A wider formatting rectangle holds the text on fewer lines; positions follow its corner.
  RECT wide{4, 30, 2000, 32000};
  SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&wide));
  // At nearly 2000 pixels wide the 44 characters need no wrapping.
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 1);
  LRESULT p0 = SendMessageA(edit, EM_POSFROMCHAR, 0, 0);
  EXPECT_EQ(LOWORD(p0), 4);
  EXPECT_EQ(HIWORD(p0), 30);
  RECT got;
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  // The rectangle is kept as given, although it reaches far below the control.
  EXPECT_EQ(got.bottom, 32000);
  // Return in a multi-line field breaks the line.
  SetWindowTextA(edit, "ab");
  SendMessageA(edit, EM_SETSEL, 1, 1);
  // Sent straight to the control, without keyboard input or translation. Return is stored as two
  // characters, CR and LF.
  SendMessageA(edit, WM_CHAR, 13, 0);
  EXPECT_EQ(Text(edit), "a\r\nb");
}

// A formatting rectangle moved up scrolls the text by itself: the caret on a line in
// sight then scrolls nothing more, and one below the client still scrolls just enough.
TEST_F(Controls, MultiLineEditCountsTheLinesAFormattingRectangleMovedAway) {
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL, 10, 10, 120, 60);
  SetWindowTextA(edit, "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
  // Each line is a digit and a break, three characters, so character 3 starts the second line and
  // the difference is one line height.
  const int lh = HIWORD(SendMessageA(edit, EM_POSFROMCHAR, 3, 0)) - HIWORD(SendMessageA(edit, EM_POSFROMCHAR, 0, 0));
  ASSERT_GT(lh, 0);
  // At least two whole lines must fit, or the caret would have no range in sight to move in.
  ASSERT_GE(60 / lh, 2);
  RECT moved{0, -4 * lh, 120, 32000};
  SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&moved));
  const int lastInSight = 4 + 60 / lh - 1;
  const LRESULT start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(lastInSight), 0);
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(start), start);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  // The shift of the rectangle is not counted as scrolling, so the first visible line is still
  // reported as 0.
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(HIWORD(SendMessageA(edit, EM_POSFROMCHAR, static_cast<WPARAM>(start), 0)), (60 / lh - 1) * lh);
  const LRESULT below = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(lastInSight + 1), 0);
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(below), below);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
}

TEST_F(Controls, EditClicksPlaceTheCaretAndDragsSelect) {
  HWND edit = Make("Edit", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 300, 24);
  SetWindowTextA(edit, "abcdefghij");
  Settle();
  LRESULT p3 = SendMessageA(edit, EM_POSFROMCHAR, 3, 0), p7 = SendMessageA(edit, EM_POSFROMCHAR, 7, 0);
  // One pixel right of a character's left edge is nearest to the boundary before it, so the drag
  // runs from 3 to 7.
  POINT a = Screen(edit, LOWORD(p3) + 1, HIWORD(p3) + 4), b = Screen(edit, LOWORD(p7) + 1, HIWORD(p7) + 4);
  wmtest::Drag(a.x, a.y, b.x, b.y);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Sel(edit), "3-7");
  // The low word holds the character index. The point is in client coordinates, unlike those of
  // the drag.
  EXPECT_EQ(LOWORD(SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(static_cast<WORD>(LOWORD(p7) + 1), HIWORD(p7)))), 7);
}

TEST_F(Controls, ListBoxSingleSelection) {
  HWND list = Make("ListBox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 100, 5);
  // Added out of order on purpose. LBS_SORT ignores case and gives Apple, banana, fig, pear.
  for (const char* s : {"pear", "Apple", "fig", "banana"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
  char buf[32];
  SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "Apple");
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 1, 0), 6);
  // -1 starts the search at the top. This one matches a prefix, the next one the whole text; both
  // ignore case.
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("F")), 2);
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BANANA")), 1);
  // Adding items selects nothing.
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  Settle();
  RECT r;
  ASSERT_EQ(SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
  ClickAt(Screen(list, r.left + 5, (r.top + r.bottom) / 2));
  host::headless::RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(list, LB_GETSEL, 2, 0), 1);
  // The focus arrives before the selection changes, and the click reports one change.
  EXPECT_EQ(Codes(5), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  // Down goes on from fig to pear; the typed letter then jumps to the item that begins with it,
  // Apple.
  host::headless::PressKey(VK_DOWN);
  host::headless::Type("a");
  host::headless::RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 1), LB_ERR);  // single selection has no LB_SETSEL
  // Answers the number of items left. The deleted item was the selected one, so no selection
  // remains.
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  // Inserting at an index bypasses the sort order: kiwi lands between banana and fig.
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("kiwi")), 1);
  SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "kiwi");
}

TEST_F(Controls, ListBoxExtendedSelectionWithShiftAndControl) {
  HWND list = Make("ListBox", WS_BORDER | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 200, 5);
  for (int i = 0; i < 6; ++i) {
    std::string s = "row " + std::to_string(i);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  Settle();
  // Asks for the rectangle at the time of the click, so the point fits the current scroll
  // position.
  auto row = [&](int i) {
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return Screen(list, r.left + 5, (r.top + r.bottom) / 2);
  };
  auto selected = [&] {
    int items[8];
    // At most 8 indices are written. The list has 6 rows, so the array cannot overflow, and n is
    // the number filled in.
    LRESULT n = SendMessageA(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
    return std::vector<int>(items, items + n);
  };
  ClickAt(row(1));
  host::headless::KeyDown(VK_SHIFT);
  // Shift extends the selection from the row clicked last without it, row 1.
  ClickAt(row(3));
  host::headless::KeyUp(VK_SHIFT);
  host::headless::RunUntilIdle();
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
  host::headless::KeyDown(VK_CONTROL);
  // Control toggles single rows: 5 is added and 2 is taken out of 1 to 3.
  ClickAt(row(5));
  ClickAt(row(2));
  host::headless::KeyUp(VK_CONTROL);
  host::headless::RunUntilIdle();
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 5}));
  // A plain click drops the earlier selection.
  ClickAt(row(0));
  host::headless::RunUntilIdle();
  EXPECT_EQ(selected(), std::vector<int>{0});
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
  // The index -1 applies to every row.
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 6);
}

TEST_F(Controls, ListBoxScrollsAndKeepsItsBarWhenAsked) {
  HWND list = Make("ListBox", WS_BORDER | WS_VSCROLL | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 80, 5);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);  // shown though nothing scrolls
  LRESULT h = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(h, 0);
  for (int i = 0; i < 20; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  // 0 means success here, not the previous top row.
  EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 5, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 5);
  RECT r;
  SendMessageA(list, LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&r));
  // With row 5 at the top, row 6 starts one row height down.
  EXPECT_EQ(r.top, h);
  SendMessageA(list, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 6);
  SendMessageA(list, WM_VSCROLL, SB_BOTTOM, 0);
  RECT client;
  GetClientRect(list, &client);
  // The last page shows as many whole rows as fit: with a client height of 78 and rows of 16 that
  // is 4, so the top row would be 16.
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 20 - client.bottom / h);
  EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, 20), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 20);
}

// Without LBS_DISABLENOSCROLL the bar hides while every row fits and comes back once they
// do not: a list made empty and filled later scrolls.
TEST_F(Controls, ListBoxBarComesBackWhenRowsOutgrowTheList) {
  HWND list = Make("ListBox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 10, 150, 80, 5);
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll yet";
  // Far more rows than 80 pixels can hold, so the bar has to appear.
  for (int i = 0; i < 20; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << "twenty rows outgrow the list";
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Emptying the list hides the bar again, so the style bit follows the contents both ways.
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(Controls, ListBoxesShowWholeRowsUnlessTold) {
  HWND fitted = Make("ListBox", WS_BORDER, 10, 10, 150, 107);
  HWND free = Make("ListBox", WS_BORDER | LBS_NOINTEGRALHEIGHT, 200, 10, 150, 107);
  LRESULT h = SendMessageA(fitted, LB_GETITEMHEIGHT, 0, 0);
  RECT a, b;
  GetClientRect(fitted, &a);
  GetClientRect(free, &b);
  // The list adjusted its height until no part of a row is left over at the bottom.
  EXPECT_EQ(a.bottom % h, 0);
  // The height asked for, 107, less one pixel of border at the top and bottom.
  EXPECT_EQ(b.bottom, 105);
}

TEST_F(Controls, AlignedEditFields) {
  HWND left = Make("Edit", ES_LEFT, 10, 10, 200, 20);
  HWND centre = Make("Edit", ES_CENTER | ES_MULTILINE, 10, 40, 200, 40);
  HWND right = Make("Edit", ES_RIGHT | ES_MULTILINE, 10, 90, 200, 40);
  for (HWND e : {left, centre, right}) SetWindowTextA(e, "mid");
  auto x0 = [](HWND e) { return static_cast<SHORT>(LOWORD(SendMessageA(e, EM_POSFROMCHAR, 0, 0))); };
  // Index 3 is one past the last letter of "mid", so this gives the end of the text.
  auto xEnd = [](HWND e) { return static_cast<SHORT>(LOWORD(SendMessageA(e, EM_POSFROMCHAR, 3, 0))); };
  RECT fmt;
  SendMessageA(right, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
  EXPECT_LT(x0(left), x0(centre));
  EXPECT_LT(x0(centre), x0(right));
  EXPECT_EQ(xEnd(right), fmt.right - 1);
  // Compares the middle of the text with the middle of the right field's rectangle, which serves
  // because both fields are 200 wide. One pixel is allowed for rounding.
  EXPECT_NEAR((x0(centre) + xEnd(centre)) / 2.0, (fmt.left + fmt.right) / 2.0, 1.0);
}

TEST_F(Controls, ScrollBarControlTracksAndReports) {
  HWND bar = Make("ScrollBar", SBS_HORZ, 10, 10, 100, 16, 8);
  SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
  SetScrollPos(bar, SB_CTL, 5, TRUE);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);
  int mn = -1, mx = -1;
  GetScrollRange(bar, SB_CTL, &mn, &mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 10);
  Settle();
  std::vector<WORD> codes;
  wmtest::gAnswer = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (hwnd == frame_ && msg == WM_HSCROLL) {
      EXPECT_EQ(reinterpret_cast<HWND>(lParam), bar);
      codes.push_back(LOWORD(wParam));
      return 0;
    }
    return std::nullopt;
  };
  // The bar is 100 wide and its arrows 16 each, so the right arrow covers 84 to 99.
  ClickAt(Screen(bar, 95, 8));  // the right arrow
  host::headless::RunUntilIdle();
  // Between the left arrow, which ends at 16, and the thumb, which starts at 42: one page back.
  ClickAt(Screen(bar, 30, 8));  // left of the thumb
  host::headless::RunUntilIdle();
  // The bar only reports. The frame does not move the position, so it is still 5 when the thumb is
  // dragged next.
  EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}));
  // Dragging the thumb (16 + 26 = 42 to 58 at position 5) tracks and ends at a position.
  codes.clear();
  std::vector<int> positions;
  wmtest::gAnswer = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != frame_ || msg != WM_HSCROLL) return std::nullopt;
    codes.push_back(LOWORD(wParam));
    positions.push_back(HIWORD(wParam));
    return 0;
  };
  // 50 grips the thumb within 42 to 58. The arrows and the 16-pixel thumb leave 52 pixels of
  // travel, so 20 pixels are nearly four positions.
  POINT from = Screen(bar, 50, 8), to = Screen(bar, 70, 8);
  wmtest::Drag(from.x, from.y, to.x, to.y);
  EXPECT_EQ(codes, (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  ASSERT_EQ(positions.size(), 3u);
  // The position on release is the one last tracked.
  EXPECT_EQ(positions[0], positions[1]);
  EXPECT_GT(positions[1], 5);
  // Disabled arrows report nothing.
  codes.clear();
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
  // The same point that gave SB_LINEDOWN before.
  ClickAt(Screen(bar, 95, 8));
  host::headless::RunUntilIdle();
  EXPECT_TRUE(codes.empty());
  SetScrollPos(bar, SB_CTL, 50, FALSE);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);  // kept within the range
}

TEST_F(Controls, ComboBoxDropsItsListAndChooses) {
  // The height of 120 is for the field and its list together; closed, the window is just the
  // field.
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 120, 6);
  for (const char* s : {"Inches", "Feet", "Metres"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  RECT wr;
  GetWindowRect(combo, &wr);
  EXPECT_LT(wr.bottom - wr.top, 40);  // the field only; the list drops below it
  // The scroll bar style is meant for the list, so the field does not carry it.
  EXPECT_FALSE(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL);
  Settle();
  std::string shown;
  // The step is registered before the click that opens the list, and runs while the list is down.
  OnIdle({[&] {
    HWND drop = FindTop("ComboLBox");
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT dr;
    GetWindowRect(drop, &dr);
    LRESULT h = SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0);
    // Past the one-pixel border, two rows and half a row: for rows of 16 that is 41 pixels below
    // the top.
    ClickAt(POINT{dr.left + 10, dr.top + 1 + static_cast<int>(h) * 2 + static_cast<int>(h) / 2});  // "Metres"
  }});
  ClickAt(Center(combo));
  host::headless::RunUntilIdle();
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(combo), "Metres");
  // The choice closed the list; no drop-down window is left.
  EXPECT_EQ(FindTop("ComboLBox"), nullptr);
  std::vector<int> codes = Codes(6);
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_DROPDOWN), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
  // Keys move the choice without dropping; Escape in the list keeps it.
  wmtest::gLog.clear();
  host::headless::PressKey(VK_UP);
  host::headless::RunUntilIdle();
  // Up moves from "Metres" at 2 to "Feet" at 1.
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  OnIdle({[&] { host::headless::PressKey(VK_ESCAPE); }});
  // F4 opens the list with the keyboard; the step registered above then closes it with Escape.
  host::headless::PressKey(VK_F4);
  host::headless::RunUntilIdle();
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  char buf[16];
  // The answer is the length without the terminator.
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, "Feet");
}

TEST_F(Controls, ClipboardTextSharedWithTheHost) {
  // Stands in for the clipboard of the system around the program. It holds UTF-8 with plain line
  // feeds, while the program works with single-byte text and CR LF.
  struct FakeHost : user::ClipboardHost {
    std::string text;
    bool has = false;
    void SetText(const std::string& utf8) override {
      text = utf8;
      has = true;
    }
    bool GetText(std::string* utf8) override {
      if (has) *utf8 = text;
      // An empty host answers false and leaves the output untouched.
      return has;
    }
  } fake;
  // The pointer refers to a local of this test, so it is taken back before the test ends.
  user::SetClipboardHost(&fake);
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(frame_));
  EXPECT_FALSE(OpenClipboard(frame_));  // already open
  EXPECT_TRUE(EmptyClipboard());
  const char text[] = "45\xB0\r\nnext";
  // Clipboard data must be a movable global block. sizeof includes the terminator that CF_TEXT
  // needs.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(block), text, sizeof text);
  GlobalUnlock(block);
  // From here on the block belongs to the clipboard and must not be freed by the test.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  EXPECT_TRUE(CloseClipboard());
  // The degree sign 0xB0 has become the two bytes C2 B0, and CR LF a single LF.
  EXPECT_EQ(fake.text, "45\xC2\xB0\nnext");
  // The window given to OpenClipboard became the owner when the clipboard was emptied, and stays
  // so after closing.
  EXPECT_EQ(GetClipboardOwner(), frame_);
  // Text copied in another program comes back in the program's form.
  fake.text = "caf\xC3\xA9\nbar";
  // The host's text changed behind the program's back; the format must still be offered.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  // The reverse way: C3 A9 becomes the single byte E9, and the line feed becomes CR LF.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "caf\xE9\r\nbar");
  GlobalUnlock(h);
  CloseClipboard();
  // Detached before the fake goes out of scope; the reset then clears the clipboard state shared
  // with other tests.
  user::SetClipboardHost(nullptr);
  user::ResetClipboard();
}

}  // namespace
}  // namespace uitest
