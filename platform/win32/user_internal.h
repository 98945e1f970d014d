// What the rest of the stand-in and the display hosts need of the window manager beyond the
// Win32 calls: where predefined classes, the menu bar and dropped files plug in, the modal-loop
// step that runs the message-filter hooks, the shared scroll-bar look and tracking, cursors
// made from pixels, the raw input the hosts feed in, and the host interface itself.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/user.h"

namespace win32::user {

// ---------------------------------------------------------------------------------------------
// Plug-in points

// Registers the predefined classes ("Button", "Edit", ...); called once, before the first
// class lookup that would otherwise fail. Defined in user/predefined.cpp.
void RegisterPredefinedClasses();

// The menu bar slot of the non-client area. Without hooks a window with a menu gets an
// empty bar SM_CYMENU high.
struct MenuBarHooks {
  // Height of the bar for a window of that width.
  int (*height)(HWND hwnd, HMENU menu, int width);
  // Draws the bar into `bar` (window coordinates) of a window context.
  void (*draw)(HWND hwnd, HMENU menu, HDC windowDC, const RECT* bar);
  // Runs SC_MOUSEMENU (click on the bar or the system-menu box; lParam: screen point) and
  // SC_KEYMENU (lParam: the character, 0 for Alt alone).
  void (*track)(HWND hwnd, WPARAM command, LPARAM lParam);
};
void SetMenuBarHooks(const MenuBarHooks* hooks);

// Files dropped on the screen by the host: the window under the point (screen coordinates)
// and the paths as the host gives them (UTF-8). Without a handler they are ignored.
using DropFilesHandler = void (*)(HWND target, POINT screen, const std::vector<std::string>& paths);
void SetDropFilesHandler(DropFilesHandler handler);

// One step of a modal loop: takes the next message (waiting when there is none) and runs the
// message-filter hooks over it with `code`. Answers 1 with a message the loop handles itself
// (translate and dispatch it unless the loop knows better), 0 when a hook took it, and -1
// when the loop must end: WM_QUIT arrived (it is posted again) or the host has no more input.
int NextModalMessage(MSG* msg, int code);

// Thrown by GetMessageA and WaitMessage when the host can never deliver input again (a test
// host whose script has run out), so that a test fails instead of hanging.
struct NoMoreInput : std::runtime_error {
  NoMoreInput() : std::runtime_error("the host has no more input to deliver") {}
};

// The window the host shows as its desktop window: it fills the screen and follows its size.
// The first unowned top-level window made with a caption and a sizing frame becomes the frame
// when none is set.
void SetFrameWindow(HWND hwnd);
HWND GetFrameWindow();

// ---------------------------------------------------------------------------------------------
// Scroll bars (the window's own bars and the scroll-bar control share the look and tracking)

struct ScrollBarLook {
  int min;
  int max;
  UINT page;
  int pos;
  UINT disabled;     // ESB_DISABLE_* bits
  bool enabled;      // the window itself is enabled
  int pressedPart;   // the part drawn pushed (an SB_ code, or -1)
};
// Parts: SB_LINEUP (first arrow), SB_LINEDOWN (second arrow), SB_PAGEUP, SB_PAGEDOWN,
// SB_THUMBTRACK (the thumb); -1 outside.
void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBarLook& look);
int ScrollBarPartAt(const RECT& bar, bool vertical, const ScrollBarLook& look, POINT p);
RECT ScrollBarThumbRect(const RECT& bar, bool vertical, const ScrollBarLook& look);
// Follows the mouse from a button-down in a scroll-bar control's client area (its own
// coordinates): sends WM_HSCROLL or WM_VSCROLL with the control as lParam to its parent,
// repeating line and page steps while the button is held, and SB_ENDSCROLL at the end. The
// control answers its look and redraws itself with a part pushed (-1: none) and, while the
// thumb is dragged, the thumb at the track position.
struct ScrollBarControlCallbacks {
  ScrollBarLook (*look)(HWND control);
  void (*pressed)(HWND control, int part, int trackPos);
};
void TrackScrollBarControl(HWND control, bool vertical, POINT clientPoint, const ScrollBarControlCallbacks& callbacks);

// ---------------------------------------------------------------------------------------------
// Cursors

// A cursor from 32-bit pixels (0xAARRGGBB, alpha 0 transparent), rows top-down.
HCURSOR CreateCursorFromPixels(int width, int height, POINT hotspot, const std::uint32_t* pixels);
void DestroyCursorObject(HCURSOR cursor);
struct CursorInfo {
  int systemId;  // 32512 ... for system cursors, 0 for cursors made from pixels
  int width;
  int height;
  POINT hotspot;
  const std::uint32_t* pixels;  // null for system cursors
};
bool GetCursorInfo(HCURSOR cursor, CursorInfo* info);
// LoadCursorA with an instance asks this loader for the program's own cursors.
using CursorResourceLoader = HCURSOR (*)(HINSTANCE instance, LPCSTR name);
void SetCursorResourceLoader(CursorResourceLoader loader);

// ---------------------------------------------------------------------------------------------
// The display host

class Host {
 public:
  virtual ~Host() = default;
  // Brings in input that has arrived, without waiting.
  virtual void Poll() {}
  // Waits at most `timeout` milliseconds (0xFFFFFFFF: no limit) for input. `mayAdvanceClock`
  // lets a host running the virtual clock move it on to the next timer. Answers false when no
  // input can ever arrive (a test host that has run out of script).
  virtual bool Wait(DWORD timeout, bool mayAdvanceClock) = 0;
  // Shows what was drawn on the screen surface since the last call.
  virtual void Present() {}
  virtual void SetCursor(HCURSOR /*cursor*/, bool /*visible*/) {}
  virtual void Beep(DWORD /*frequency*/, DWORD /*duration*/) {}
  // The frame window's title (Windows-1252).
  virtual void SetTitle(const char* /*title*/) {}
  // The host's desktop window: SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE.
  virtual void ShowDesktopWindow(int /*command*/) {}
};
// Installs the host (null: none; waiting then finds no input).
void SetHost(Host* host);
Host* GetHost();

// Destroys every window and forgets classes, timers, hooks, queued messages and input state.
void Reset();

}  // namespace win32::user

// Raw input as a host delivers it. It is queued and turned into messages as late as
// possible, as the queue is read, so that capture and z-order are those of that moment.
namespace win32::input {

// Screen coordinates.
void MouseMove(int x, int y);
// button: 0 left, 1 right, 2 middle (physical buttons).
void MouseButton(int button, bool down);
// Wheel turn in WHEEL_DELTA units (positive away from the user).
void MouseWheel(int delta);
// A key with its set-1 scan code; vk 0 derives the key from the scan code.
void Key(UINT vk, UINT scanCode, bool extended, bool down);
// A character typed that no key translation makes (the host's text input).
void Character(BYTE ch);
// The program's desktop window gained or lost the input focus.
void AppActivate(bool active);
// The screen surface changed size.
void ScreenResized(int width, int height);
// The host's desktop window was minimised, maximised or restored by the user (SW_ codes).
void DesktopShown(int command);
// The user asked to close the host's desktop window.
void CloseRequested();
void DropFiles(POINT screen, const std::vector<std::string>& paths);
// The set-1 scan code and extended flag of a virtual key (0 when it has none).
UINT ScanCodeOf(UINT vk, bool* extended);
// The key (and whether Shift is needed) that types a character on the US layout.
bool KeyOfCharacter(BYTE ch, UINT* vk, bool* shift);
// The character TranslateMessage makes of the key with the keys now held (0: none).
BYTE CharacterOfKey(UINT vk);

}  // namespace win32::input
