// System metrics, colours and parameters, and beeps.
#include <cstring>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/user/internal.h"

namespace win32 {
using namespace user;

// Answers queries about the look and size of the system from fixed values, the screen size held in
// the shared state and the colour table kept by gdi. Brushes for system colours are cached by
// index and checked against that table, so a change made through SetSysColors shows up at the next
// request. Beeps are passed on to the current host.
int GetSystemMetrics(int index) {
  const State& s = S();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
      return s.screenWidth;
    case SM_CYSCREEN:
    case SM_CYMAXIMIZED:
      return s.screenHeight;
    case SM_CYFULLSCREEN:
      // The full-screen client height leaves out one caption of 19: a screen 600 high gives 581.
      return s.screenHeight - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYSMCAPTION:
      return 15;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
      return 13;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
      return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 27;
    case SM_CXMAXTRACK:
      return s.screenWidth + 12;
    case SM_CYMAXTRACK:
      return s.screenHeight + 12;
    case SM_CXMINIMIZED:
    case SM_CYMINIMIZED:
      return 36;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    case SM_SWAPBUTTON: {
      // The current setting can be read only by setting a new one, which returns the old. The
      // second call puts it back.
      BOOL swapped = SwapMouseButton(FALSE);
      SwapMouseButton(swapped);
      return swapped;
    }
    default:
      return 0;
  }
}

DWORD GetSysColor(int index) { return gdi::SystemColor(index); }

HBRUSH GetSysColorBrush(int index) {
  static HBRUSH brushes[32] = {};
  static COLORREF made[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  COLORREF c = gdi::SystemColor(index);
  // A brush is made on first use or when the colour has moved on since it was made. If creation
  // failed, the empty slot makes the next call try again.
  if (!brushes[index] || made[index] != c) {
    // Brushes handed out stay valid: an old one is kept alive, not deleted.
    brushes[index] = CreateSolidBrush(c);
    made[index] = c;
  }
  return brushes[index];
}

BOOL SetSysColors(int count, const INT* elements, const COLORREF* colors) {
  if (count < 0 || (count && (!elements || !colors))) return FALSE;
  for (int i = 0; i < count; ++i) gdi::SetSystemColor(elements[i], colors[i]);
  // Handles are gathered first because a WM_SYSCOLORCHANGE handler may create or destroy windows
  // and so change the list being walked.
  std::vector<HWND> tops;
  for (Window* t : Desktop()->children) tops.push_back(t->handle);
  for (HWND t : tops)
    if (Window* w = W(t)) Send(w, WM_SYSCOLORCHANGE, 0, 0);
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID pvParam, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!pvParam) return FALSE;
      *static_cast<RECT*>(pvParam) = RECT{0, 0, S().screenWidth, S().screenHeight};
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
      if (!pvParam) return FALSE;
      *static_cast<BOOL*>(pvParam) = TRUE;
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL MessageBeep(UINT type) {
  // The whole value is compared, so an icon flag combined with other bits falls through to 880.
  DWORD frequency = type == MB_ICONHAND ? 440 : type == MB_ICONEXCLAMATION ? 660 : 880;
  CurrentHost().Beep(frequency, 120);
  return TRUE;
}

BOOL Beep(DWORD frequency, DWORD duration) {
  // Both ends are accepted: 37 and 32767 sound, 36 and 32768 fail.
  if (frequency < 37 || frequency > 32767) return FALSE;
  CurrentHost().Beep(frequency, duration);
  return TRUE;
}

}  // namespace win32
