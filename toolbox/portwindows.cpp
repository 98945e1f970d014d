/*
 * Makes, tests and destroys the windows that ports draw in, and gives their screen position and
 * returns their contexts. Routines that take a window accept null and then do nothing or answer
 * false or a zero origin.
 */
#include "toolbox/portwindows.h"

#include <cstring>

#include "platform/win32/user.h"

WindowPtr CreatePortWindow(const char* className, int width, int height) {
  using namespace win32;
  bool desktopChild = std::strcmp(className, "OpenPort") == 0;
  DWORD style = desktopChild ? WS_CHILD : WS_BORDER;
  HWND parent = desktopChild ? GetDesktopWindow() : nullptr;
  RECT outer{0, 0, width, height};
  // Grows the client size by the style's borders. Left and top can turn negative here, so the size
  // passed on is the difference of the edges.
  AdjustWindowRectEx(&outer, style, FALSE, 0);
  return CreateWindowExA(0, className, "", style, 0, 0, outer.right - outer.left, outer.bottom - outer.top, parent,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

void DestroyPortWindow(WindowPtr window) {
  if (window && win32::IsWindow(window)) win32::DestroyWindow(window);
}

bool PortWindowExists(WindowPtr window) { return window && win32::IsWindow(window); }

win32::POINT PortClientOrigin(WindowPtr window) {
  win32::POINT origin{0, 0};
  if (window) win32::ClientToScreen(window, &origin);
  return origin;
}

void ReleasePortWindowDC(WindowPtr window, win32::HDC dc) {
  if (window && dc) win32::ReleaseDC(window, dc);
}
