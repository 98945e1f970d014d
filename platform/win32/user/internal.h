// Shared state and helpers of the window manager's implementation files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/user.h"
#include "platform/win32/user/region.h"
#include "platform/win32/user_internal.h"

namespace win32::user {

// Atom and class names compare ignoring ASCII case.
bool SameNameNoCase(const std::string& a, const char* b);

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuName = nullptr;  // kept as given: a number or a pointer the caller keeps
  std::vector<BYTE> extra;
  int wndExtra = 0;
  int windows = 0;  // windows of this class alive
};

struct ScrollState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabled = 0;  // ESB_DISABLE_* bits
};

struct Property {
  ATOM atom = 0;  // integer names and atoms
  std::string name;
  HANDLE data = nullptr;
};

struct Window {
  HWND handle = nullptr;
  WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;  // the desktop for top-level windows; null for the desktop itself
  Window* owner = nullptr;
  std::vector<Window*> children;  // z-order, topmost first
  RECT rect{};                    // in the parent's client coordinates
  RECT client{};                  // relative to the window's top-left corner
  std::string text;
  HINSTANCE instance = nullptr;
  UINT_PTR id = 0;       // child windows: the control id
  HMENU menu = nullptr;  // other windows: the menu bar
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::vector<Property> props;

  // Painting: the invalid area relative to the window's top-left (frame included).
  Region update;
  bool needErase = false;
  bool needNcPaint = false;
  bool internalPaint = false;
  HDC ownDC = nullptr;

  ScrollState scroll[2];  // SB_HORZ, SB_VERT

  // Placement.
  RECT normalRect{};  // where a minimised or maximised window goes back to
  bool hasNormalRect = false;
  POINT iconPos{0, 0};
  bool hasIconPos = false;

  // Activation look and life.
  bool ncActive = false;
  bool flashed = false;
  HWND lastActivePopup = nullptr;
  bool destroying = false;
  bool dead = false;
  bool isDesktop = false;

  bool IsChild() const { return (style & WS_CHILD) != 0 && parent && !parent->isDesktop; }
  bool IsTopLevel() const { return parent && parent->isDesktop; }
  // What its own drawing leaves of the siblings above it: they are cut out when its style
  // says so, and always for a top-level window. A window without the style (a dialog's
  // item under the user item that frames its group) draws its frame as it draws its client.
  DWORD SiblingClip() const { return (style & WS_CLIPSIBLINGS) || IsTopLevel() ? DCX_CLIPSIBLINGS : 0; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

struct State {
  std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<std::unique_ptr<Window>> graveyard;  // destroyed, freed when no procedure runs
  std::uintptr_t nextHandle = 0x10010;
  std::unique_ptr<Window> desktop;
  std::vector<std::unique_ptr<WindowClass>> classes;
  HWND frame = nullptr;
  int screenWidth = 1280;
  int screenHeight = 1024;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  bool appActive = true;
  bool hostShowing = false;  // the host reports a state of its desktop window: do not echo it
  int procDepth = 0;  // window procedures running
  bool predefinedRegistered = false;
  const MenuBarHooks* menuHooks = nullptr;
  DropFilesHandler dropHandler = nullptr;
  Host* host = nullptr;
};

State& S();
// The desktop window (made on first use, as large as the screen).
Window* Desktop();
// The window of a handle, or null when the handle is not a live window.
Window* W(HWND hwnd);
inline HWND H(const Window* w) { return w ? w->handle : nullptr; }
Host& CurrentHost();

// Calls a window procedure (counting nesting, so that destroyed windows are freed later).
LRESULT Call(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
void FreeGraveyard();

// Geometry (screen coordinates unless said otherwise).
POINT ClientOrigin(const Window* w);  // screen position of the client area's top-left
RECT WindowScreenRect(const Window* w);
RECT ClientScreenRect(const Window* w);
bool VisibleChain(const Window* w);
bool IsAncestor(const Window* ancestor, const Window* w);  // w inside ancestor (or equal)
Window* TopLevelOf(Window* w);
// What of the window (or of its client area) shows on the screen.
Region VisibleRegion(const Window* w, bool clientOnly, bool clipChildren, bool clipSiblings);
Window* FindWindowByClassAndTitle(LPCSTR className, LPCSTR title);
// The window that mouse input at the point goes to (capture aside), with its hit code.
HWND WindowAtPoint(POINT screen, LRESULT* hit);

// Classes.
WindowClass* FindClass(LPCSTR name);
void EnsurePredefinedClasses();

// Tree changes.
void LinkChild(Window* parent, Window* child, HWND insertAfter);
void UnlinkChild(Window* child);
void SetWindowPosInternal(Window* w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// Non-client area.
struct NcMetrics {
  int border = 0;   // frame width on each side
  int caption = 0;  // caption height (0 without one)
  int menu = 0;     // menu bar height
  int edge = 0;     // client edge
};
NcMetrics NcSizes(const Window* w, int width);
RECT DefaultClientRect(const Window* w, const RECT& windowRect);  // both in the same coordinates
LRESULT HitTest(Window* w, POINT screen);
void PaintNonClient(Window* w, const Region* screenClip);
void DrawCaption(Window* w, HDC dc, bool active);
RECT CaptionRect(const Window* w);  // window coordinates
RECT CaptionButtonRect(const Window* w, LRESULT hit);  // window coordinates; empty when absent
RECT ScrollBarRect(const Window* w, int bar);  // window coordinates; empty when hidden
RECT SizeBoxRect(const Window* w);
RECT MenuBarRect(const Window* w);
void DrawWindowScrollBar(Window* w, HDC windowDC, int bar);
void NonClientButtonDown(Window* w, LRESULT hit, POINT screen);
void NonClientDoubleClick(Window* w, LRESULT hit, POINT screen);
void SysCommand(Window* w, WPARAM command, LPARAM lParam);
void MinMaxInfo(Window* w, MINMAXINFO* info);
void MoveSizeLoop(Window* w, WPARAM command, POINT start);
void TrackWindowScrollBar(Window* w, int bar, POINT screen);

// Painting.
constexpr UINT kInvalidateChildren = 0x1;
constexpr UINT kNoChildren = 0x2;
void InvalidateWindowRegion(Window* w, const Region& windowCoords, bool erase, bool frame, UINT childFlags);
void ValidateWindowRegion(Window* w, const Region& windowCoords, bool frame, UINT childFlags);
// Invalidates what of the screen region falls on the window and its children (excluding one
// window and everything inside it), erasing and framing.
void InvalidateScreenArea(Window* w, const Region& screen, const Window* exclude);
bool NeedsPaint(const Window* w);
void SendNcPaintIfNeeded(Window* w);
void PaintNow(Window* w, bool erase, bool paint, bool children);
void RefreshDCs();
// A context on the window (DCX_WINDOW for the whole window) limited further to a screen region
// or with one cut out; released with ReleaseAcquiredDC.
HDC AcquireDC(Window* w, DWORD flags, const Region* intersectScreen, const Region* excludeScreen);
void ReleaseAcquiredDC(HDC dc);
// The next window, parents before children, that waits for WM_PAINT (non-client-only updates
// are painted on the way).
Window* NextWindowToPaint(HWND filter);
void ReleaseWindowDCs(Window* w);
HRGN ToHrgn(const Region& r);
Region FromHrgn(HRGN rgn);
void ResetPaint();
// Fills with a system colour without a GDI brush object.
void FillSys(HDC dc, const RECT& r, int colorIndex);

// Activation and focus.
void ActivateWindow(Window* w, WORD how);
void WindowGone(Window* w);  // forget focus, capture and activation held by a dying window
void ActivateNextAfter(Window* w);
void AppActivation(bool active);

// Queue and timers.
void RemoveWindowMessages(HWND hwnd);
void KillWindowTimers(HWND hwnd);
bool NextTimerDue(DWORD& wait);  // milliseconds until the next timer, false without timers
// Milliseconds until the first timer that was not yet due at `since`; false without one.
bool NextTimerDueAfter(DWORD since, DWORD& wait);
// Something new reached the queue (a posted message, input, a paint): WaitMessage returns
// for what arrived since the last look at the queue, not for what a loop leaves there.
void WakeQueue();
void ResetQueue();
void ResetTimers();
void ResetHooks();
void ResetInput();
bool FindDueTimer(HWND filter, UINT min, UINT max, bool remove, MSG* msg);
bool HwndMatches(HWND filter, HWND target);
// The procedure of a live timer, or null (a posted WM_TIMER cannot name any other).
TIMERPROC TimerProcFor(HWND hwnd, UINT_PTR id, LPARAM proc);
void PostInternal(const MSG& msg);
// Finds (and with remove takes) the first converted input message that matches.
bool TakeInput(MSG* msg, HWND filter, UINT min, UINT max, bool remove);

// Input.
// Converts queued raw input into messages as late as possible; answers false when none is left.
bool ConvertNextInput();
bool HasRawInput();
// Input not yet taken from the queue (raw or converted).
bool InputPending();
// Puts a press taken from the queue back in front of the input, unrouted: it goes to the
// window under the point when it is taken again (0 left, 1 right button).
void ReturnPressToInput(POINT at, int button);
void UpdateSyncKeyState(const MSG& msg);
WPARAM MouseKeyFlags();
bool PrimaryButtonDown();  // physical state of the button that makes WM_LBUTTONDOWN
void SetHostCursor();

// Cursors.
HCURSOR SystemCursor(int id);
void ResetCursors();

}  // namespace win32::user
