// Menus: building and changing them, the menu bar with the keyboard, pop-up menus tracked
// where the program puts them, owner-drawn items and the system menu.
#include "platform/win32/menu_internal.h"
#include "tests/platform/ui_support.h"

namespace uitest {
namespace {

// Gives each test a frame window with menu 300 as its bar. Choices are mostly checked through the
// WM_COMMAND messages logged for that frame, so a test must let the queue run dry before it looks
// at them.
class Menus : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    frame_ = Frame();
    bar_ = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
    ASSERT_NE(bar_, nullptr);
    SetMenu(frame_, bar_);
    DrawMenuBar(frame_);
    Settle();
  }
  // Returns the chosen ids in the order the frame received them; the low word of wParam carries
  // the id.
  std::vector<WORD> Commands() const {
    std::vector<WORD> out;
    for (const wmtest::Logged& l : Of(frame_, WM_COMMAND)) out.push_back(LOWORD(l.wParam));
    return out;
  }
  // The flags decide whether item is a command id or a position. Texts are cut to fit the 64-byte
  // buffer.
  static std::string String(HMENU m, UINT item, UINT flags) {
    char buf[64];
    GetMenuStringA(m, item, buf, sizeof buf, flags);
    return buf;
  }
  HWND frame_ = nullptr;
  HMENU bar_ = nullptr;
};

TEST_F(Menus, TheLoadedTemplateAndItsItems) {
  EXPECT_EQ(GetMenuItemCount(bar_), 3);
  HMENU file = GetSubMenu(bar_, 0), edit = GetSubMenu(bar_, 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 0), 8257u);
  EXPECT_EQ(GetMenuItemID(file, 2), 0u);  // the separator
  EXPECT_EQ(GetMenuItemID(edit, 4), static_cast<UINT>(-1));  // a pop-up
  EXPECT_EQ(String(file, 8258, MF_BYCOMMAND), "&Open...\tCtrl+O");
  EXPECT_EQ(String(bar_, 1, MF_BYPOSITION), "&Edit");
  EXPECT_EQ(GetMenuState(edit, 8321, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(GetMenuState(edit, 8328, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  // A pop-up item answers its item count in the high byte.
  EXPECT_EQ(GetMenuState(edit, 4, MF_BYPOSITION), (2u << 8) | MF_POPUP);
  // By command the search goes down into pop-ups.
  EXPECT_EQ(GetMenuState(bar_, 8340, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuState(bar_, 9999, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(Menus, ChangingItems) {
  HMENU file = GetSubMenu(bar_, 0);
  // The return value is the state before the call, so each line confirms what the previous one
  // did: first unchecked, then checked. A missing item answers -1.
  EXPECT_EQ(CheckMenuItem(file, 8257, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(file, 8257, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(file, 1234, MF_BYCOMMAND), static_cast<DWORD>(-1));
  EXPECT_EQ(EnableMenuItem(file, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(file, 0, MF_BYPOSITION | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_TRUE(AppendMenuA(file, MF_STRING, 8300, "Appended"));
  EXPECT_TRUE(InsertMenuA(file, 0, MF_BYPOSITION | MF_STRING, 8301, "First"));
  EXPECT_TRUE(InsertMenuA(file, 8275, MF_BYCOMMAND | MF_STRING, 8302, "Before Exit"));
  // Four items plus three give seven. The order is now 8301, 8257, 8258, separator, 8302, 8275,
  // 8300, which puts 8302 at position 4.
  EXPECT_EQ(GetMenuItemCount(file), 7);
  EXPECT_EQ(GetMenuItemID(file, 0), 8301u);
  EXPECT_EQ(GetMenuItemID(file, 4), 8302u);
  // The item is looked up by its old id and takes the new one, so from here on only 8303 finds it.
  EXPECT_TRUE(ModifyMenuA(file, 8301, MF_BYCOMMAND | MF_STRING, 8303, "Renamed"));
  EXPECT_EQ(String(file, 0, MF_BYPOSITION), "Renamed");
  EXPECT_EQ(GetMenuItemID(file, 0), 8303u);
  // RemoveMenu keeps a pop-up alive; DeleteMenu destroys it.
  HMENU align = GetSubMenu(GetSubMenu(bar_, 1), 4);
  // After this the pop-up belongs to no menu, and it must be attached again or destroyed by hand.
  // Appending it to file lets DeleteMenu destroy it along with its item.
  EXPECT_TRUE(RemoveMenu(GetSubMenu(bar_, 1), 4, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(align));
  EXPECT_TRUE(AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(align), "Align"));
  EXPECT_TRUE(DeleteMenu(file, GetMenuItemCount(file) - 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(align));
  EXPECT_FALSE(DeleteMenu(file, 9999, MF_BYCOMMAND));
  // Check-mark bitmaps and their size.
  EXPECT_EQ(GetMenuCheckMarkDimensions(), MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK)));
  HBITMAP mark = CreateBitmap(13, 13, 1, 1, nullptr);
  EXPECT_TRUE(SetMenuItemBitmaps(file, 8257, MF_BYCOMMAND, nullptr, mark));
  // Assigning the bitmaps must not check the item or change any other flag.
  EXPECT_TRUE(GetMenuState(file, 8257, MF_BYCOMMAND) == 0);
  // The menu only refers to the bitmap and does not own it, so the test frees it.
  DeleteObject(mark);
  // The bar title can be shown highlighted.
  EXPECT_TRUE(HiliteMenuItem(frame_, bar_, 0, MF_BYPOSITION | MF_HILITE));
  EXPECT_EQ(GetMenuState(bar_, 0, MF_BYPOSITION) & MF_HILITE, MF_HILITE);
  EXPECT_TRUE(HiliteMenuItem(frame_, bar_, 0, MF_BYPOSITION | MF_UNHILITE));
  EXPECT_EQ(GetMenuState(bar_, 0, MF_BYPOSITION) & MF_HILITE, 0u);
  EXPECT_TRUE(DestroyMenu(file) && !IsMenu(file));
}

TEST_F(Menus, AltAndArrowsReachAnItemAndReturnChoosesIt) {
  // Alt alone selects the first title; Right moves to Edit, Down opens it on its first item
  // (Undo, greyed but selectable), Down again and Return take Cut.
  host::headless::PressKey(VK_MENU);
  OnIdle({[&] {
    // hot is the index of the selected title, with -1 for none; it shows that Alt alone has
    // entered the bar.
    EXPECT_NE(menu::M(bar_)->hot, -1);
    host::headless::PressKey(VK_RIGHT);
    host::headless::PressKey(VK_DOWN);
    host::headless::PressKey(VK_DOWN);
    host::headless::PressKey(VK_RETURN);
  }});
  // Handles the queued Alt, which starts the menu's own loop. The step above then runs inside that
  // loop and supplies the remaining keys.
  host::headless::RunUntilIdle();
  EXPECT_EQ(Commands(), std::vector<WORD>{8327});
  EXPECT_EQ(menu::M(bar_)->hot, -1);
  // The owner must be told that the menu loop has ended, whichever way the choice was made.
  EXPECT_FALSE(Of(frame_, WM_EXITMENULOOP).empty());
}

TEST_F(Menus, MnemonicsOpenTitlesAndChooseItems) {
  // Alt is held only for the title. Once the Edit pop-up is open, plain letters choose among its
  // items, and then among those of Align.
  host::headless::KeyDown(VK_MENU);
  host::headless::PressKey('E');
  host::headless::KeyUp(VK_MENU);
  OnIdle({[&] {
    host::headless::PressKey('A');  // Align opens its submenu
    host::headless::PressKey('R');  // Right
  }});
  host::headless::RunUntilIdle();
  EXPECT_EQ(Commands(), std::vector<WORD>{8341});
}

TEST_F(Menus, DisabledItemsAndEscapeChooseNothing) {
  POINT client{0, 0};
  ClientToScreen(frame_, &client);
  // The bar lies directly above the client area, so 8 pixels up from the client origin is inside
  // it, and 50 pixels across falls on the second title.
  host::headless::Click(client.x + 50, client.y - 8);  // Edit
  OnIdle({[&] {
            // "#32768" is the window class of pop-up menus, so finding a top-level window of that
            // class means that one is open.
            HWND popup = FindTop("#32768");
            ASSERT_NE(popup, nullptr);
            RECT r;
            GetWindowRect(popup, &r);
            host::headless::Click(r.left + 30, r.top + 10);  // Undo, greyed
          },
          [&] {
            ASSERT_NE(FindTop("#32768"), nullptr);  // still open
            // One Escape closes the pop-up and leaves its title selected; the second leaves the
            // bar as well.
            host::headless::PressKey(VK_ESCAPE);
            host::headless::PressKey(VK_ESCAPE);
          }});
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(FindTop("#32768"), nullptr);
  // A click elsewhere also closes the menu.
  host::headless::Click(client.x + 12, client.y - 8);
  OnIdle({[&] { host::headless::Click(400, 400); }});
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(FindTop("#32768"), nullptr);
}

TEST_F(Menus, TrackPopupMenuAnswersOrPostsTheChoice) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 501, "&One");
  AppendMenuA(popup, MF_STRING, 502, "&Two");
  OnIdle({[&] { host::headless::Type("t"); }});
  // With TPM_RETURNCMD the id is the return value and the owner gets no WM_COMMAND. The log is
  // checked after the queue has run, so a command posted by mistake would show up.
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN, 300, 300, 0, frame_, nullptr), 502);
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Commands().empty());
  // Without TPM_RETURNCMD the choice is posted; the pop-up opens where asked.
  RECT where{0, 0, 0, 0};
  OnIdle({[&] {
    HWND p = FindTop("#32768");
    ASSERT_NE(p, nullptr);
    GetWindowRect(p, &where);
    host::headless::Click(where.left + 20, where.top + 8);
  }});
  // With TPM_RIGHTALIGN the x given is the right edge of the pop-up, hence the check of
  // where.right against 300. The return value only reports success, not the chosen id.
  EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTALIGN, 300, 200, 0, frame_, nullptr));
  EXPECT_EQ(where.right, 300);
  EXPECT_EQ(where.top, 200);
  // The choice is only posted, so the frame sees it once its messages are dispatched.
  host::headless::RunUntilIdle();
  EXPECT_EQ(Commands(), std::vector<WORD>{501});
  // Dismissed without a choice.
  OnIdle({[&] { host::headless::PressKey(VK_ESCAPE); }});
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 100, 100, 0, frame_, nullptr), 0);
  DestroyMenu(popup);
}

// A pop-up opened by a click under the cursor stays open when that click is released on an
// item: only an item the mouse has highlighted is chosen, so a second click picks it.
TEST_F(Menus, APopUpOpenedByAClickStaysOpenUntilAnItemIsClicked) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 601, "One");
  AppendMenuA(popup, MF_STRING, 602, "Two");
  AppendMenuA(popup, MF_STRING, 603, "Three");
  RECT first{}, third{};
  bool shownAfterRelease = false;
  OnIdle({[&] {
            // A pop-up's rectangles are asked for with a null window and exist only while it is
            // shown, so success proves that the release did not close it.
            ASSERT_TRUE(GetMenuItemRect(nullptr, popup, 0, &first));
            shownAfterRelease = true;
            RECT r{};
            ASSERT_TRUE(GetMenuItemRect(nullptr, popup, 2, &third));
            EXPECT_FALSE(GetMenuItemRect(nullptr, popup, 3, &r));
            ClickAt(POINT{(third.left + third.right) / 2, (third.top + third.bottom) / 2});
          }});
  // The press that opens it is over the first item, and its release follows at once.
  host::headless::MoveMouse(305, 305);
  host::headless::PressButton();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  // The press was drained by the loop above, but the release stays queued for the pop-up's own
  // loop to find.
  host::headless::ReleaseButton();
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 300, 300, 0, frame_, nullptr), 603);
  EXPECT_TRUE(shownAfterRelease);
  // Makes sure that the release at y = 305 really fell on the first item; otherwise staying open
  // would say nothing about the rule.
  EXPECT_TRUE(first.top <= 305 && 305 < first.bottom);
  RECT gone{};
  EXPECT_FALSE(GetMenuItemRect(nullptr, popup, 0, &gone)) << "not shown any more";
  DestroyMenu(popup);
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HMENU popup = CreatePopupMenu();
  // For an owner-drawn item the text argument is a plain number that the menu passes back as
  // itemData, here 77 and 78 to tell the items apart.
  AppendMenuA(popup, MF_OWNERDRAW, 601, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(77)));
  AppendMenuA(popup, MF_OWNERDRAW | MF_CHECKED, 602, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(78)));
  std::vector<ULONG_PTR> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  // Answers the two owner-draw messages for the frame only; an empty result leaves a message to
  // its usual handling.
  wmtest::gAnswer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (hwnd != frame_) return std::nullopt;
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      EXPECT_EQ(mis->CtlType, ODT_MENU);
      measured.push_back(mis->itemData);
      mis->itemWidth = 80;
      mis->itemHeight = 20;
      return TRUE;
    }
    if (msg == WM_DRAWITEM) {
      // The structure is copied because the pointer is good only while the message is being
      // handled.
      drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    return std::nullopt;
  };
  RECT size{0, 0, 0, 0};
  OnIdle({[&] {
    GetWindowRect(FindTop("#32768"), &size);
    host::headless::PressKey(VK_ESCAPE);
  }});
  TrackPopupMenu(popup, TPM_RETURNCMD, 100, 100, 0, frame_, nullptr);
  ASSERT_GE(measured.size(), 2u);
  EXPECT_EQ(measured[0], 77u);
  // Two items of 20 pixels plus 6 for the pop-up's border make 46.
  EXPECT_EQ(size.bottom - size.top, 2 * 20 + 6);
  EXPECT_GE(size.right - size.left, 80);
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].itemID, 602u);
  EXPECT_EQ(drawn[1].itemData, 78u);
  EXPECT_TRUE(drawn[1].itemState & ODS_CHECKED);
  // For menus the hwndItem field carries the menu handle rather than a window, hence the cast.
  EXPECT_EQ(reinterpret_cast<HMENU>(drawn[1].hwndItem), popup);
  EXPECT_EQ(drawn[1].rcItem.bottom - drawn[1].rcItem.top, 20);
  DestroyMenu(popup);
}

TEST_F(Menus, TheSystemMenuSendsSystemCommands) {
  HMENU sys = GetSystemMenu(frame_, FALSE);
  ASSERT_NE(sys, nullptr);
  // The first request gives the window its own copy of the menu, and later ones must return that
  // same copy so that changes to it last.
  EXPECT_EQ(GetSystemMenu(frame_, FALSE), sys);
  EXPECT_EQ(GetMenuItemID(sys, GetMenuItemCount(sys) - 1), static_cast<UINT>(SC_CLOSE));
  // The owner may rename and grey entries when it opens.
  bool sawSystemPopup = false;
  wmtest::gAnswer = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    // A nonzero high word of lParam marks the pop-up as the system menu. The new text is set
    // before the menu is shown, so its mnemonic C already works for the key pressed below.
    if (hwnd == frame_ && msg == WM_INITMENUPOPUP && HIWORD(lParam)) {
      sawSystemPopup = reinterpret_cast<HMENU>(wParam) == sys;
      ModifyMenuA(sys, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, "&Close");
      return 0;
    }
    // The system uses the low four bits of the command itself, so they are masked off before
    // comparing. Answering here keeps the frame from closing, as the checks below still need it.
    if (hwnd == frame_ && msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return 0;  // not acted on
    return std::nullopt;
  };
  host::headless::KeyDown(VK_MENU);
  host::headless::PressKey(VK_SPACE);
  host::headless::KeyUp(VK_MENU);
  OnIdle({[&] { host::headless::PressKey('C'); }});
  host::headless::RunUntilIdle();
  EXPECT_TRUE(sawSystemPopup);
  std::vector<WPARAM> commands;
  for (const wmtest::Logged& l : Of(frame_, WM_SYSCOMMAND)) commands.push_back(l.wParam & 0xFFF0);
  ASSERT_FALSE(commands.empty());
  // Opening the menu may log system commands of its own, so only the last one has to be the
  // choice.
  EXPECT_EQ(commands.back(), SC_CLOSE);
  EXPECT_EQ(String(sys, SC_CLOSE, MF_BYCOMMAND), "&Close");
  // TRUE throws the window's copy away and restores the standard menu. It returns null, and the
  // old handle stops being a menu.
  EXPECT_EQ(GetSystemMenu(frame_, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
}

}  // namespace
}  // namespace uitest
