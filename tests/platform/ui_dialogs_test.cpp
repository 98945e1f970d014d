// The dialog manager: keyboard navigation, the default button, the dialog procedure's answers,
// dialog classes of the program, nested dialogs, message-filter hooks and message boxes.
#include "platform/win32/icons.h"
#include "tests/platform/ui_support.h"

namespace uitest {
namespace {

// What a dialog tells the test and how the test steers it. RecordingProc is a plain function that
// can capture nothing, so it reaches the fixture's instance through gSeen.
struct Seen {
  std::vector<std::pair<int, int>> commands;  // id, code
  std::function<void(HWND)> onInit;
  // Called after the command is recorded. Returning true ends the procedure there, so even OK or
  // Cancel then leaves the dialog open; false lets the usual closing follow.
  std::function<bool(HWND, int, int)> onCommand;  // true: handled
};
// Points at the fixture's seen_ while a test runs and is null otherwise, which is why
// RecordingProc checks it before each use.
Seen* gSeen = nullptr;

// The dialog procedure shared by these tests. It answers TRUE to WM_INITDIALOG so that the dialog
// manager places the first focus, and FALSE to messages it leaves to the default dialog handling.
INT_PTR RecordingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    if (gSeen && gSeen->onInit) gSeen->onInit(dlg);
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    if (gSeen) {
      gSeen->commands.push_back({id, code});
      if (gSeen->onCommand && gSeen->onCommand(dlg, id, code)) return TRUE;
    }
    // The results 100 and 200 differ from IDOK and IDCANCEL, so a test that gets them knows the
    // value came from this EndDialog call. The code check keeps other notifications of these
    // buttons from closing the dialog.
    if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) EndDialog(dlg, id == IDOK ? 100 : 200);
    return TRUE;
  }
  return FALSE;
}

class Dialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    frame_ = Frame();
    Settle();
    seen_ = Seen{};
    gSeen = &seen_;
  }
  // By now the locals of the test body are gone, and the callbacks in seen_ may hold references to
  // them. Clearing the pointer first keeps a late dialog message from calling them.
  void TearDown() override {
    gSeen = nullptr;
    UiTest::TearDown();
  }
  // Blocks until the dialog ends, so keys and OnIdle steps must be prepared before the call. It
  // yields 100 for OK, 200 for Cancel and -1 when the input runs out first.
  INT_PTR Run() { return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), frame_, RecordingProc, 0); }
  // Searches every recorded command, including those that onCommand handled itself.
  bool Clicked(int id) const {
    for (auto [i, c] : seen_.commands)
      if (i == id && c == BN_CLICKED) return true;
    return false;
  }
  HWND frame_ = nullptr;
  Seen seen_;
};

TEST_F(Dialogs, TabOrderFollowsTheTemplateAndSkipsWhatCannotTakeTheFocus) {
  std::vector<int> order;
  OnIdle({[&] {
    HWND dlg = GetActiveWindow();
    EnableWindow(GetDlgItem(dlg, 2), FALSE);  // Cancel is skipped
    HWND h = GetFocus();
    // The tab order wraps round and would not end by itself. Seven steps cover each expected stop
    // once, starting from the item that got the first focus.
    for (int i = 0; i < 7 && h; ++i) {
      order.push_back(GetDlgCtrlID(h));
      h = GetNextDlgTabItem(dlg, h, FALSE);
    }
    // Backwards from Name the search wraps to the end, passes the disabled Cancel and lands on OK.
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 3), TRUE), GetDlgItem(dlg, 1));
    host::headless::PressKey(VK_ESCAPE);
  }});
  EXPECT_EQ(Run(), -1);  // Cancel is disabled: Escape does nothing and the input runs out
  // Name, the check box, the list, the user item, the radio buttons (Tab itself enters a group at
  // its checked button), OK.
  EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 6, 13, 14, 1}));
}

TEST_F(Dialogs, ArrowKeysMoveWithinARadioGroupAndCheck) {
  // 9 is no check state, so a callback that never ran fails the comparisons at the end.
  UINT lines = 9, dots = 9;
  // The states are read while OK is being handled, because the controls no longer exist once Run
  // has returned.
  seen_.onCommand = [&](HWND dlg, int id, int) {
    if (id == IDOK) {
      lines = IsDlgButtonChecked(dlg, 13);
      dots = IsDlgButtonChecked(dlg, 14);
    }
    return false;
  };
  // Two steps are needed: the arrow key pressed in the first has to pass through the dialog's loop
  // before the second can look at the focus.
  OnIdle({[&] {
            HWND dlg = GetActiveWindow();
            CheckDlgButton(dlg, 13, BST_CHECKED);
            SetFocus(GetDlgItem(dlg, 13));
            host::headless::PressKey(VK_DOWN);
          },
          [&] {
            HWND dlg = GetActiveWindow();
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 14));
            host::headless::PressKey(VK_RETURN);
          }});
  EXPECT_EQ(Run(), 100);
  EXPECT_EQ(lines, BST_UNCHECKED);
  EXPECT_EQ(dots, BST_CHECKED);
}

TEST_F(Dialogs, MnemonicsFocusLabelledFieldsAndClickButtons) {
  int afterName = 0;
  UINT checked = 9;
  seen_.onCommand = [&](HWND dlg, int id, int) {
    if (id == IDOK) checked = IsDlgButtonChecked(dlg, 4);
    return false;
  };
  OnIdle({[&] {
            HWND dlg = GetActiveWindow();
            // The dialog opens with the focus on Name, so it is moved to the list first; otherwise
            // the later check for item 3 would prove nothing.
            SetFocus(GetDlgItem(dlg, 5));
            // Alt+N: the label "&Name:" gives its field the focus.
            host::headless::KeyDown(VK_MENU);
            host::headless::PressKey('N');
            host::headless::KeyUp(VK_MENU);
          },
          [&] {
            afterName = GetDlgCtrlID(GetFocus());
            // A letter without Alt works as a mnemonic only while the focused control does not
            // want characters. In the Name field the "s" would be typed as text, so a button gets
            // the focus first.
            SetFocus(GetDlgItem(GetActiveWindow(), 1));
            host::headless::Type("s");  // "&Show grid" is clicked
          },
          [&] { host::headless::PressKey(VK_RETURN); }});
  EXPECT_EQ(Run(), 100);
  EXPECT_EQ(afterName, 3);
  EXPECT_EQ(checked, BST_CHECKED);
}

TEST_F(Dialogs, TheDefaultButtonFollowsTheFocus) {
  LRESULT defId = 0;
  bool okLooksDefault = false, cancelLooksDefault = false, okBackToDefault = false;
  OnIdle({[&] {
            HWND dlg = GetActiveWindow();
            defId = SendMessageA(dlg, DM_GETDEFID, 0, 0);
            SetFocus(GetDlgItem(dlg, 3));
            host::headless::PressKey(VK_TAB);  // check box
            host::headless::KeyDown(VK_SHIFT);
            host::headless::PressKey(VK_TAB);  // back to Name
            host::headless::KeyUp(VK_SHIFT);
          },
          [&] {
            HWND dlg = GetActiveWindow();
            // Onto Cancel with the keyboard: it looks like the default and Return presses it.
            SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 2)), TRUE);
            // WM_GETDLGCODE reports how a button currently looks: DLGC_DEFPUSHBUTTON is set only
            // on the one drawn as the default. The masked value becomes true when the bit is
            // present.
            okLooksDefault = SendDlgItemMessageA(dlg, 1, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON;
            cancelLooksDefault = SendDlgItemMessageA(dlg, 2, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON;
            // Name is no push button, so the default look must return to the button that
            // DM_GETDEFID names, which is OK.
            SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 3)), TRUE);
            okBackToDefault = SendDlgItemMessageA(dlg, 1, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON;
            SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 2)), TRUE);
            host::headless::PressKey(VK_RETURN);
          }});
  // The default id was OK throughout, yet the result is 200: Return presses the focused push
  // button before the default one.
  EXPECT_EQ(Run(), 200);
  EXPECT_EQ(defId, MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_FALSE(okLooksDefault);
  EXPECT_TRUE(cancelLooksDefault);
  EXPECT_TRUE(okBackToDefault);
}

TEST_F(Dialogs, TheCloseBoxAsksForCancel) {
  // RecordingProc does not handle the closing messages, so the path from SC_CLOSE to an IDCANCEL
  // command runs through the default dialog handling.
  OnIdle({[&] { PostMessageA(GetActiveWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); }});
  EXPECT_EQ(Run(), 200);
  EXPECT_TRUE(Clicked(IDCANCEL));
}

TEST_F(Dialogs, ItemTextsAndChecksThroughTheDialog) {
  // The checks can run during WM_INITDIALOG because the items have already been created by then.
  // The later Escape only serves to end the dialog.
  seen_.onInit = [](HWND dlg) {
    EXPECT_TRUE(SetDlgItemTextA(dlg, 3, "grid"));
    char buf[8];
    EXPECT_EQ(GetDlgItemTextA(dlg, 3, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "grid");
    // A missing item must also empty the buffer, which still holds "grid" from the call before.
    EXPECT_EQ(GetDlgItemTextA(dlg, 99, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetDlgItem(dlg, 99), nullptr);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, 5)), 5);
    EXPECT_TRUE(CheckDlgButton(dlg, 4, BST_CHECKED));
    EXPECT_EQ(SendDlgItemMessageA(dlg, 4, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The items use the dialog's font, and dialog units follow it.
    EXPECT_EQ(SendDlgItemMessageA(dlg, 3, WM_GETFONT, 0, 0), SendMessageA(dlg, WM_GETFONT, 0, 0));
    // Four horizontal units make one average character width and eight vertical units one
    // character height, so the mapped rectangle holds the base units of the dialog's font.
    RECT r{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_GT(r.right, 3);
    EXPECT_GT(r.bottom, 8);
    RECT item;
    GetWindowRect(GetDlgItem(dlg, 1), &item);
    // OK is 50 units wide in the template. If four units mapped to 8 pixels, the button would have
    // to measure 50 * 8 / 4 = 100 pixels.
    EXPECT_EQ(item.right - item.left, 50 * r.right / 4);
  };
  OnIdle({[&] { host::headless::PressKey(VK_ESCAPE); }});
  EXPECT_EQ(Run(), 200);
}

// A dialog class of the program (the template names it): it keeps four bytes after the
// dialog's own and hands everything to the default dialog procedure.
int gClassMessages = 0;
LRESULT ProgramDialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++gClassMessages;
  // DLGWINDOWEXTRA is the offset of the first byte behind the dialog manager's own. The value is
  // written before WM_INITDIALOG arrives, so reading it there shows that setting up the dialog
  // left these bytes alone.
  if (msg == WM_NCCREATE) SetWindowLongA(hwnd, DLGWINDOWEXTRA, 0x1234);
  return DefDlgProcA(hwnd, msg, wParam, lParam);
}

TEST_F(Dialogs, ATemplateNamesTheProgramsDialogClass) {
  WNDCLASSA wc{};
  wc.style = CS_OWNDC | CS_SAVEBITS;
  wc.lpfnWndProc = ProgramDialogClassProc;
  // DefDlgProcA keeps its state in the first DLGWINDOWEXTRA bytes, so a dialog class must reserve
  // at least those. The four added bytes hold one LONG.
  wc.cbWndExtra = DLGWINDOWEXTRA + 4;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "ProgramDlg";
  ASSERT_NE(RegisterClassA(&wc), 0);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.cx = 100;
  t.cy = 40;
  t.className = "ProgramDlg";
  t.caption = "Program";
  DialogItemTemplate ok;
  ok.className = "Button";
  ok.text = "OK";
  ok.id = IDOK;
  ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
  ok.x = 25;
  ok.y = 12;
  ok.cx = 50;
  ok.cy = 14;
  t.items.push_back(ok);
  // The counter is a global, so it restarts here to count only the messages of this dialog.
  gClassMessages = 0;
  LONG_PTR extra = 0;
  seen_.onInit = [&](HWND dlg) {
    char cls[32];
    GetClassNameA(dlg, cls, sizeof cls);
    EXPECT_STREQ(cls, "ProgramDlg");
    extra = GetWindowLongA(dlg, DLGWINDOWEXTRA);
  };
  OnIdle({[&] { host::headless::PressKey(VK_RETURN); }});
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, frame_, RecordingProc, 0), 100);
  EXPECT_EQ(extra, 0x1234);
  EXPECT_GT(gClassMessages, 5);
}

// Escape presses Cancel: an item numbered as Cancel that is no push button (a check box) is no
// Cancel, and Escape leaves it alone.
TEST_F(Dialogs, EscapeLeavesACheckBoxNumberedAsCancelAlone) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.cx = 120;
  t.cy = 40;
  t.caption = "Libraries";
  DialogItemTemplate ok, box;
  ok.className = box.className = "Button";
  ok.text = "OK";
  ok.id = IDOK;
  ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
  ok.x = 60, ok.y = 12, ok.cx = 50, ok.cy = 14;
  box.text = "Sorted";
  box.id = IDCANCEL;
  box.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  box.x = 4, box.y = 12, box.cx = 50, box.cy = 10;
  t.items = {ok, box};
  // Starts as true, so the test passes only if the second step really ran and read an unchecked
  // box.
  bool checked = true;
  // Return is pressed in a separate step, after Escape has been dealt with. The result of 100 then
  // also shows that Escape did not close the dialog.
  OnIdle({[&] { host::headless::PressKey(VK_ESCAPE); },
          [&] {
            HWND dlg = GetActiveWindow();
            checked = IsDlgButtonChecked(dlg, IDCANCEL) == BST_CHECKED;
            host::headless::PressKey(VK_RETURN);
          }});
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, frame_, RecordingProc, 0), 100);
  EXPECT_FALSE(checked);
  EXPECT_FALSE(Clicked(IDCANCEL));
}

// The hook of a modal dialog's loop sees its messages with MSGF_DIALOGBOX and can take them.
std::vector<int> gHookCodes;
HHOOK gHook = nullptr;
bool gSwallowEscape = true;
// A negative code must go straight to the next hook. Otherwise a nonzero answer takes the message
// from the loop, while zero lets the dialog handle it.
LRESULT FilterHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0) return CallNextHookEx(gHook, code, wParam, lParam);
  gHookCodes.push_back(code);
  auto* msg = reinterpret_cast<MSG*>(lParam);
  // The flag is cleared on the first match, so one Escape is swallowed and the next one gets
  // through to close the dialog.
  if (gSwallowEscape && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    gSwallowEscape = false;
    return 1;
  }
  return 0;
}

TEST_F(Dialogs, TheMessageFilterHookSeesTheLoopAndCanTakeMessages) {
  gHookCodes.clear();
  gSwallowEscape = true;
  gHook = SetWindowsHookExA(WH_MSGFILTER, FilterHook, nullptr, 0);
  ASSERT_NE(gHook, nullptr);
  // Both presses wait in the queue before the dialog exists, so its own loop is what fetches them.
  host::headless::PressKey(VK_ESCAPE);  // taken by the hook
  host::headless::PressKey(VK_ESCAPE);
  EXPECT_EQ(Run(), 200);
  // The hook is removed before the ASSERT below, which would leave the function early and keep the
  // hook installed.
  UnhookWindowsHookEx(gHook);
  ASSERT_FALSE(gHookCodes.empty());
  for (int c : gHookCodes) EXPECT_EQ(c, MSGF_DIALOGBOX);
  int cancels = 0;
  // Each match adds one. Two Escapes were pressed and one was swallowed, so exactly one Cancel may
  // be recorded.
  for (auto [id, code] : seen_.commands) cancels += id == IDCANCEL;
  EXPECT_EQ(cancels, 1);
}

TEST_F(Dialogs, ADialogOpenedFromADialogAndAnEventPumpInside) {
  int inner = 0;
  HWND outerWindow = nullptr;
  bool outerDisabled = false;
  seen_.onCommand = [&](HWND dlg, int id, int code) {
    // The inner dialog shares this callback. Its Return arrives as IDOK, fails the test for item 4
    // and falls through to EndDialog. Once inner is 100, further clicks on the check box open
    // nothing.
    if (id == 4 && code == BN_CLICKED && !inner) {
      outerWindow = dlg;
      // A preview pumps events itself, then a second dialog runs on top.
      MSG msg;
      // Takes messages for every window of the thread and stops when the queue is empty, all while
      // the outer dialog is still inside its own WM_COMMAND.
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      // The step has to be set before DialogBoxParamA, which does not return until the inner
      // dialog ends.
      OnIdle({[&] {
        outerDisabled = !IsWindowEnabled(outerWindow);
        host::headless::PressKey(VK_RETURN);
      }});
      inner = static_cast<int>(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), dlg, RecordingProc, 0));
      // Prepared only after the inner dialog has ended, so this Return goes to the outer one and
      // closes it with 100.
      OnIdle({[&] { host::headless::PressKey(VK_RETURN); }});
      return true;
    }
    return false;
  };
  // Tab moves from Name to the check box and Space clicks it, which starts the nested part in
  // onCommand.
  host::headless::PressKey(VK_TAB);
  host::headless::PressKey(VK_SPACE);
  EXPECT_EQ(Run(), 100);
  EXPECT_EQ(inner, 100);
  EXPECT_TRUE(outerDisabled);
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(Dialogs, MessageBoxButtonsAndAnswers) {
  // One row gives the box type, the keys pressed in order, the expected answer and the button
  // texts. In the Yes/No row Escape has no Cancel to press, so the box stays open for the N that
  // follows.
  struct Case {
    UINT type;
    std::vector<UINT> keys;
    int answer;
    std::vector<std::string> buttons;
  } cases[] = {
      {MB_OK, {VK_RETURN}, IDOK, {"OK"}},
      {MB_OK | MB_ICONHAND, {VK_ESCAPE}, IDOK, {"OK"}},
      {MB_OKCANCEL | MB_ICONQUESTION, {VK_ESCAPE}, IDCANCEL, {"OK", "Cancel"}},
      {MB_YESNO | MB_ICONEXCLAMATION, {VK_ESCAPE, 'N'}, IDNO, {"&Yes", "&No"}},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDNO, {"&Yes", "&No", "Cancel"}},
      {MB_ABORTRETRYIGNORE | MB_ICONASTERISK, {'I'}, IDIGNORE, {"&Abort", "&Retry", "&Ignore"}},
      {MB_RETRYCANCEL, {'R'}, IDRETRY, {"&Retry", "Cancel"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> buttons;
    std::string title, text;
    bool hasIcon = false;
    OnIdle({[&] {
      HWND box = GetActiveWindow();
      title = Text(box);
      text = Text(GetDlgItem(box, 0xFFFF));
      hasIcon = GetDlgItem(box, 0xFFFE) != nullptr;
      // The button ids run from IDOK to IDNO without a gap, so asking for each one finds whichever
      // buttons the box has.
      for (int id = IDOK; id <= IDNO; ++id)
        if (HWND b = GetDlgItem(box, id)) buttons.push_back(Text(b));
      for (UINT k : c.keys) host::headless::PressKey(k);
    }});
    int beeps = host::headless::BeepCount();
    // The null title makes the box fall back to the caption "Error".
    EXPECT_EQ(MessageBoxA(frame_, "Replace the file?", nullptr, c.type), c.answer) << c.type;
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "Replace the file?");
    EXPECT_EQ(hasIcon, (c.type & MB_ICONMASK) != 0);
    // The counter keeps running across cases, so only the difference counts: one beep for a box
    // with an icon, none without.
    EXPECT_EQ(host::headless::BeepCount() - beeps, (c.type & MB_ICONMASK) ? 1 : 0);
    // Buttons are gathered in id order, for example Cancel, Yes, No, while the table lists them as
    // Yes, No, Cancel. Sorting both sides leaves only the set of texts to compare.
    std::sort(buttons.begin(), buttons.end());
    std::vector<std::string> want = c.buttons;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(buttons, want) << c.type;
  }
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(Dialogs, IconsDrawTheirColoursAndLetTheMaskShowThrough) {
  HDC dc = GetDC(frame_);
  RECT r{0, 0, 100, 100};
  // A system colour index plus one may stand in for a brush handle. It gives the white ground that
  // the transparent pixels must keep.
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1)));
  // A 16 x 16 icon: the left half black, the right half transparent.
  BYTE andBits[32], xorBits[32];
  // At one bit per pixel a row of 16 takes two bytes, hence 32 for the icon. AND 0 with XOR 0
  // gives black; AND 1 with XOR 0 keeps what is underneath.
  for (int row = 0; row < 16; ++row) {
    andBits[row * 2] = 0x00;
    andBits[row * 2 + 1] = 0xFF;
    xorBits[row * 2] = 0x00;
    xorBits[row * 2 + 1] = 0x00;
  }
  HICON icon = CreateIcon(nullptr, 16, 16, 1, 1, andBits, xorBits);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(DrawIcon(dc, 10, 10, icon));
  EXPECT_EQ(GetPixel(dc, 12, 12), RGB(0, 0, 0));
  // With the icon drawn at x = 10, pixel 22 is its column 12, in the transparent half; pixel 12
  // above is column 2, in the black half.
  EXPECT_EQ(GetPixel(dc, 22, 12), RGB(255, 255, 255));
  EXPECT_TRUE(DestroyIcon(icon));
  // System icons are shared and drawn in colour.
  HICON warning = LoadIconA(nullptr, IDI_EXCLAMATION);
  ASSERT_NE(warning, nullptr);
  // Loading it again returns the same handle. Being shared, it is not destroyed here, unlike the
  // created icon above.
  EXPECT_EQ(LoadIconA(nullptr, IDI_EXCLAMATION), warning);
  EXPECT_TRUE(DrawIcon(dc, 40, 40, warning));
  EXPECT_EQ(GetPixel(dc, 40 + 8, 40 + 26), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(dc, 40, 40), RGB(255, 255, 255));  // a transparent corner
  // An icon of the resource bundle.
  HICON doc = LoadIconA(GetModuleHandleA(nullptr), "DocumentIcon");
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(DrawIcon(dc, 60, 60, doc));
  EXPECT_EQ(GetPixel(dc, 60, 60), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 64, 60), RGB(0, 255, 0));
  ReleaseDC(frame_, dc);
}

}  // namespace
}  // namespace uitest
