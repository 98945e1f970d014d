// kelvQ: hands control to the application shell. Until the shell exists the program opens its
// display host and shows the empty frame window.
#include <cstdio>

#include "platform/win32/system.h"
#include "platform/win32/user.h"
#ifdef KELVQ_HAS_SDL_HOST
#include "platform/host/sdl/sdl_host.h"
#endif

namespace {

win32::LRESULT FrameProc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wParam, win32::LPARAM lParam) {
  if (msg == win32::WM_DESTROY) {
    win32::PostQuitMessage(0);
    return 0;
  }
  return win32::DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  win32::SetCommandLineArgs(argc, argv);
  const char* title = "kelv\xB7Q LumenField";
#ifdef KELVQ_HAS_SDL_HOST
  if (!host::HostStart(title)) return 1;
  win32::WNDCLASSA wc{};
  wc.style = win32::CS_OWNDC | win32::CS_HREDRAW | win32::CS_VREDRAW;
  wc.lpfnWndProc = FrameProc;
  wc.hCursor = win32::LoadCursorA(nullptr, win32::IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<win32::HBRUSH>(static_cast<win32::ULONG_PTR>(win32::COLOR_WINDOW + 1));
  wc.lpszClassName = title;
  win32::RegisterClassA(&wc);
  win32::CreateWindowExA(0, title, title, win32::WS_OVERLAPPEDWINDOW | win32::WS_CLIPCHILDREN | win32::WS_VISIBLE, 0,
                         0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return host::HostRun();
#else
  (void)title;
  std::puts("kelvQ was built without a display host (SDL2 was not found).");
  return 1;
#endif
}
