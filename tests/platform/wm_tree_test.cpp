// Classes, the window tree, longs, properties and geometry.
#include <cstring>

#include "tests/platform/wm_support.h"

namespace wmtest {
namespace {

using Tree = WindowManagerTest;

// Drives the window layer through its public calls on the headless screen: classes, creation and
// destruction, z-order, enumeration, geometry, longs, properties and atoms. Windows are made with
// the fixture's class or one a test registers itself, both running LoggingProc, so a test acts and
// then reads gLog for what was sent. Setting gAnswer lets a test refuse or alter a message on the
// way. Tests that look at the log clear it just before the step they check, or filter it by window
// and message.
TEST_F(Tree, ClassesRegisterOnceAndAnswerTheirData) {
  WNDCLASSA wc{};
  wc.style = CS_OWNDC | CS_SAVEBITS;
  wc.lpfnWndProc = LoggingProc;
  wc.cbClsExtra = 4;
  wc.cbWndExtra = 8;
  wc.hInstance = reinterpret_cast<HINSTANCE>(0x400000);
  wc.lpszClassName = "Extra";
  ATOM atom = RegisterClassA(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // The class was registered as "Extra", so this also shows that the lookup ignores case.
  // GetClassNameA below still answers the registered spelling.
  HWND h = CreateWindowExA(0, "extra", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetClassLongA(h, GCL_STYLE), static_cast<ULONG_PTR>(CS_OWNDC | CS_SAVEBITS));
  EXPECT_EQ(GetClassLongA(h, GCL_HMODULE), 0x400000u);
  EXPECT_EQ(GetClassLongA(h, GCL_CBWNDEXTRA), 8u);
  EXPECT_EQ(GetClassLongA(h, GCW_ATOM), atom);
  // Index 0 is the start of the class's own extra bytes. The four asked for in cbClsExtra hold
  // exactly this one 32-bit value.
  SetClassLongA(h, 0, 0x12345678);
  EXPECT_EQ(GetClassLongA(h, 0), 0x12345678u);
  char name[16];
  EXPECT_EQ(GetClassNameA(h, name, sizeof name), 5);
  EXPECT_STREQ(name, "Extra");
  // The size counts the terminator: three bytes take "Ex" and the zero, and the answer is the two
  // characters copied.
  EXPECT_EQ(GetClassNameA(h, name, 3), 2);
  EXPECT_STREQ(name, "Ex");

  // A window made by the class atom; the class cannot go while windows use it.
  HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(byAtom, nullptr);
  EXPECT_FALSE(UnregisterClassA("Extra", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(h);
  DestroyWindow(byAtom);
  EXPECT_TRUE(UnregisterClassA("EXTRA", nullptr));
  EXPECT_EQ(CreateWindowExA(0, "Extra", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(Tree, CreationSendsItsMessagesInOrder) {
  HWND frame = Frame();
  // Creating the frame logs messages too, so they are dropped before the child is made.
  gLog.clear();
  HWND c = Child(frame, 10, 20, 100, 50, WS_CHILD | WS_VISIBLE | WS_BORDER);
  std::vector<UINT> order;
  for (const Logged& l : gLog)
    if (l.hwnd == c) order.push_back(l.msg);
  std::vector<UINT> expected{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  // Just the start of the sequence is fixed; later messages may follow. Without this length check
  // std::equal could read past the end of order.
  ASSERT_GE(order.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), order.begin()));
  auto sizes = Of(c, WM_SIZE);
  EXPECT_EQ(LOWORD(sizes[0].lParam), 98);  // a one-pixel border on each side
  EXPECT_EQ(HIWORD(sizes[0].lParam), 48);
  auto moves = Of(c, WM_MOVE);
  // WM_MOVE carries the client area's origin in the parent's client coordinates, not the window's
  // corner: 10 + 1 and 20 + 1 for the border.
  EXPECT_EQ(LOWORD(moves[0].lParam), 11);
  EXPECT_EQ(HIWORD(moves[0].lParam), 21);
  char text[32];
  EXPECT_EQ(GetWindowTextA(c, text, sizeof text), 5);
  EXPECT_STREQ(text, "Child");
  EXPECT_EQ(GetWindowTextLengthA(c), 5);

  // A window that refuses WM_CREATE is not made.
  gAnswer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CREATE) return -1;
    return std::nullopt;
  };
  gLog.clear();
  EXPECT_EQ(CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr), nullptr);
  gAnswer = nullptr;
  // The caller gets null, so the handle is taken from the first message logged since the clear.
  // With an empty log it stays null, and the WM_DESTROY check below then fails instead of passing
  // by accident.
  HWND refused = gLog.empty() ? nullptr : gLog.front().hwnd;
  EXPECT_FALSE(IsWindow(refused));
  EXPECT_FALSE(Of(refused, WM_DESTROY).empty());
  EXPECT_FALSE(Of(refused, WM_NCDESTROY).empty());
}

TEST_F(Tree, DestructionGoesDownThenUpAndTakesOwnedWindows) {
  HWND frame = Frame();
  HWND parent = Child(frame, 0, 0, 200, 200);
  HWND kid = Child(parent, 0, 0, 50, 50);
  HWND owned = CreateWindowExA(0, kClass, "Owned", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, parent, nullptr, nullptr, nullptr);
  ASSERT_EQ(GetWindow(owned, GW_OWNER), frame);  // a pop-up is owned by the top-level window
  HWND ownedByFrameChild = owned;
  DestroyWindow(frame);
  std::vector<std::pair<HWND, UINT>> order;
  for (const Logged& l : gLog)
    if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) order.emplace_back(l.hwnd, l.msg);
  // The owned window is destroyed completely before the frame gets its first message. Then
  // WM_DESTROY runs from parent to child (frame, parent, kid) and WM_NCDESTROY comes back up (kid,
  // parent, frame), so a parent still exists while its children go.
  std::vector<std::pair<HWND, UINT>> expected{{ownedByFrameChild, WM_DESTROY}, {ownedByFrameChild, WM_NCDESTROY},
                                              {frame, WM_DESTROY},             {parent, WM_DESTROY},
                                              {kid, WM_DESTROY},               {kid, WM_NCDESTROY},
                                              {parent, WM_NCDESTROY},          {frame, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND h : {frame, parent, kid, owned}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(DestroyWindow(frame));
}

TEST_F(Tree, ZOrderFollowsSetWindowPosAndOwnedWindowsStayAbove) {
  HWND frame = Frame();
  HWND a = Child(frame, 0, 0, 50, 50);
  HWND b = Child(frame, 10, 10, 50, 50);
  HWND c = Child(frame, 20, 20, 50, 50);
  // Walks the frame's children from the top of the z-order to the bottom.
  auto order = [&] {
    std::vector<HWND> v;
    for (HWND h = GetWindow(frame, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
    return v;
  };
  // A new child goes above its siblings, so creating a, b, c reads back reversed.
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
  // The second argument names the window that will sit directly above: c goes just under a, which
  // turns c, b, a into b, a, c.
  SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
  BringWindowToTop(a);
  EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order(), (std::vector<HWND>{b, c, a}));
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetTopWindow(frame), b);

  // The z-order change reaches the window before it happens, and the window may change it.
  gAnswer = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // The WINDOWPOS behind lParam can be written, and the values left in it are the ones applied.
    // Here a asks for the top but puts itself under b, so b, c, a becomes b, a, c and not a, b, c.
    if (h == a && m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->hwndInsertAfter = b;
    return std::nullopt;
  };
  BringWindowToTop(a);
  gAnswer = nullptr;
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));

  // Showing, maximising and restoring a child keep its place among its siblings.
  ShowWindow(c, SW_HIDE);
  ShowWindow(c, SW_SHOW);
  ShowWindow(c, SW_MAXIMIZE);
  ShowWindow(c, SW_RESTORE);
  EXPECT_EQ(order(), (std::vector<HWND>{b, a, c}));
  EXPECT_EQ(GetActiveWindow(), frame);

  HWND dialog = CreateWindowExA(0, kClass, "Dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, frame,
                                nullptr, nullptr, nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), dialog);
  BringWindowToTop(frame);
  EXPECT_EQ(GetTopWindow(nullptr), dialog);  // still above its owner
  EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), frame);
  // GetParent answers the owner for a pop-up and the parent for a child. IsChild follows parent
  // links alone, which is why it denies the dialog below.
  EXPECT_EQ(GetParent(dialog), frame);
  EXPECT_EQ(GetParent(a), frame);
  EXPECT_EQ(GetParent(frame), nullptr);
  EXPECT_EQ(GetAncestor(a, GA_ROOT), frame);
  EXPECT_EQ(GetAncestor(dialog, GA_ROOTOWNER), frame);
  EXPECT_TRUE(IsChild(frame, a));
  EXPECT_FALSE(IsChild(frame, dialog));
  EXPECT_EQ(GetLastActivePopup(frame), dialog);
}

// Enumeration callback that appends each window to the vector whose address comes in l. Returning
// TRUE keeps the enumeration going.
BOOL CollectWindows(HWND h, LPARAM l) {
  reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
  return TRUE;
}

// Counts its calls in the int behind l and answers FALSE on the second, as 2 < 2 fails. The frame
// has three descendants, so a count of 2 proves that the enumeration stopped early.
BOOL StopAtSecond(HWND, LPARAM l) { return ++*reinterpret_cast<int*>(l) < 2; }

TEST_F(Tree, EnumerationsAndSearches) {
  HWND frame = Frame("Main");
  HWND a = Child(frame, 0, 0, 100, 100, kChildStyle, "A");
  HWND a1 = Child(a, 0, 0, 10, 10, WS_CHILD, "A1");
  HWND b = Child(frame, 0, 0, 10, 10, WS_CHILD, "B");
  HWND popup = CreateWindowExA(0, kClass, "Pop", WS_POPUP, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
  std::vector<HWND> all;
  EnumChildWindows(frame, CollectWindows, reinterpret_cast<LPARAM>(&all));
  // Siblings come in z-order and descendants directly after their parent: b was made last and lies
  // on top, then a with its child a1. Windows without WS_VISIBLE are listed as well.
  EXPECT_EQ(all, (std::vector<HWND>{b, a, a1}));
  std::vector<HWND> tops;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindows, reinterpret_cast<LPARAM>(&tops));
  EXPECT_EQ(tops, (std::vector<HWND>{popup, frame}));
  int calls = 0;
  EXPECT_FALSE(EnumChildWindows(frame, StopAtSecond, reinterpret_cast<LPARAM>(&calls)));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(FindWindowA(kClass, "Main"), frame);
  EXPECT_EQ(FindWindowA(nullptr, "Pop"), popup);
  // A null title matches any window. Both top-level windows have this class, so the higher one,
  // the pop-up, is found.
  EXPECT_EQ(FindWindowA(kClass, nullptr), popup);
  EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "A"), nullptr);  // children are not searched
}

TEST_F(Tree, GeometryAndPointMapping) {
  HWND frame = Frame();
  HWND c = Child(frame, 30, 40, 200, 150, WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
  RECT outer;
  GetWindowRect(c, &outer);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  EXPECT_EQ(outer.left, origin.x + 30);
  EXPECT_EQ(outer.top, origin.y + 40);
  RECT client;
  GetClientRect(c, &client);
  // AdjustWindowRect goes the other way from GetClientRect: adding the frame and caption back to
  // the client size must give the 200 by 150 the child was created with.
  RECT adjusted = client;
  AdjustWindowRect(&adjusted, WS_CHILD | WS_CAPTION | WS_THICKFRAME, FALSE);
  EXPECT_EQ(adjusted.right - adjusted.left, 200);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 150);
  POINT p{5, 6};
  ClientToScreen(c, &p);
  POINT q = p;
  ScreenToClient(c, &q);
  EXPECT_EQ(q.x, 5);
  EXPECT_EQ(q.y, 6);
  POINT pts[2] = {{0, 0}, {10, 10}};
  int offset = MapWindowPoints(c, frame, pts, 2);
  POINT inFrame{0, 0};
  ClientToScreen(c, &inFrame);
  ScreenToClient(frame, &inFrame);
  EXPECT_EQ(pts[0].x, inFrame.x);
  EXPECT_EQ(pts[1].y, inFrame.y + 10);
  // The result packs the shift between the two windows, x in the low word and y in the high word.
  // Each is signed, hence the casts to SHORT.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(offset)), inFrame.x);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(offset)), inFrame.y);

  // Points find the deepest visible window; hidden and disabled children are passed by.
  POINT inside{outer.left + 50, outer.bottom - 20};
  EXPECT_EQ(WindowFromPoint(inside), c);
  POINT local = inside;
  ScreenToClient(frame, &local);
  EXPECT_EQ(ChildWindowFromPoint(frame, local), c);
  // WindowFromPoint passes over a disabled window and falls back to the frame behind it.
  // ChildWindowFromPoint looks at position alone and still finds c, unless the Ex form is told to
  // skip.
  EnableWindow(c, FALSE);
  EXPECT_EQ(WindowFromPoint(inside), frame);
  EXPECT_EQ(ChildWindowFromPoint(frame, local), c);
  EXPECT_EQ(ChildWindowFromPointEx(frame, local, CWP_SKIPDISABLED), frame);
  ShowWindow(c, SW_HIDE);
  EXPECT_EQ(ChildWindowFromPoint(frame, local), c);
  EXPECT_EQ(ChildWindowFromPointEx(frame, local, CWP_SKIPINVISIBLE), frame);
  // A point inside the parent but on no eligible child answers the parent itself; a point outside
  // the parent answers null.
  EXPECT_EQ(ChildWindowFromPoint(frame, POINT{-500, -500}), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{-5, -5}), nullptr);
  DestroyWindow(frame);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow());
}

// The procedure that Subclass replaced. Subclass hands on every message but WM_USER through it, so
// it has to be set before another message is sent to the window.
WNDPROC gOriginal = nullptr;

LRESULT Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) return 42;
  return CallWindowProcA(gOriginal, h, m, w, l);
}

TEST_F(Tree, LongsPropertiesAndSubclassing) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = LoggingProc;
  wc.cbWndExtra = 12;
  wc.lpszClassName = "WithExtra";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND frame = Frame();
  HWND h = CreateWindowExA(0, "WithExtra", "", WS_CHILD, 0, 0, 10, 10, frame, reinterpret_cast<HMENU>(77), nullptr, nullptr);
  // For a child window the menu argument of CreateWindowExA is its identifier.
  EXPECT_EQ(GetWindowLongA(h, GWL_ID), 77);
  EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & WS_CHILD, static_cast<LONG_PTR>(WS_CHILD));
  EXPECT_EQ(GetWindowLongA(h, GWL_HWNDPARENT), reinterpret_cast<LONG_PTR>(frame));
  int block = 0;
  SetWindowLongA(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&block));
  EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&block));
  // The answer is the previous value, which is 0 because extra bytes start cleared.
  EXPECT_EQ(SetWindowLongA(h, 0, static_cast<LONG>(0x80000001)), 0);
  EXPECT_EQ(GetWindowLongA(h, 0), static_cast<LONG>(0x80000001));
  // With eight-byte pointers this fills bytes 4 to 11, the rest of the 12 extra bytes, without
  // touching the long at 0.
  SetWindowLongPtrA(h, 4, reinterpret_cast<LONG_PTR>(&block));
  EXPECT_EQ(GetWindowLongPtrA(h, 4), reinterpret_cast<LONG_PTR>(&block));
  // A four-byte read at 10 would need bytes 10 to 13, and there are 12.
  EXPECT_EQ(GetWindowLongA(h, 10), 0);  // past the extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

  gLog.clear();
  SetWindowLongA(h, GWL_STYLE, WS_CHILD | WS_BORDER);
  EXPECT_EQ(Of(h, WM_STYLECHANGING).size(), 1u);
  EXPECT_EQ(Of(h, WM_STYLECHANGED).size(), 1u);

  EXPECT_TRUE(SetPropA(h, "kelvQ_WindowData", reinterpret_cast<HANDLE>(&block)));
  EXPECT_EQ(GetPropA(h, "KELVQ_WINDOWDATA"), &block);
  ATOM atom = GlobalFindAtomA("kelvQ_WindowData");
  ASSERT_NE(atom, 0);
  // A property name is kept as a global atom, so the atom finds the same entry as the string.
  EXPECT_EQ(GetPropA(h, MAKEINTATOM(atom)), &block);
  EXPECT_EQ(RemovePropA(h, "kelvQ_WindowData"), &block);
  EXPECT_EQ(GetPropA(h, "kelvQ_WindowData"), nullptr);
  EXPECT_EQ(GlobalFindAtomA("kelvQ_WindowData"), 0);  // the property held the only reference

  gOriginal = reinterpret_cast<WNDPROC>(SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(gOriginal, LoggingProc);
  EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 42);
  gLog.clear();
  SendMessageA(h, WM_USER + 1, 0, 0);
  // The message was logged once, so Subclass did pass it on to LoggingProc.
  EXPECT_EQ(Of(h, WM_USER + 1).size(), 1u);
  EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
}

TEST_F(Tree, AtomsAndRegisteredMessages) {
  UINT a = RegisterWindowMessageA("commdlg_FileNameOK");
  // Registered messages lie from 0xC000 up, apart from the WM_USER and WM_APP ranges.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("COMMDLG_FILENAMEOK"), a);
  EXPECT_NE(RegisterWindowMessageA("other"), a);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
  ATOM x = GlobalAddAtomA("kelvQ_Test");
  // Adding a name again, whatever its case, answers the same atom and raises its count to 2. The
  // first spelling is the one kept.
  EXPECT_EQ(GlobalAddAtomA("kelvq_test"), x);
  char name[32];
  EXPECT_EQ(GlobalGetAtomNameA(x, name, sizeof name), 10u);
  EXPECT_STREQ(name, "kelvQ_Test");
  EXPECT_EQ(GlobalDeleteAtom(x), 0);
  EXPECT_EQ(GlobalFindAtomA("kelvQ_Test"), x);  // one reference is left
  GlobalDeleteAtom(x);
  EXPECT_EQ(GlobalFindAtomA("kelvQ_Test"), 0);
  // A "#" followed by a number gives that integer as the atom and stores no string.
  EXPECT_EQ(GlobalAddAtomA("#123"), 123);
}

}  // namespace
}  // namespace wmtest
