// The display option dialogs of a model window's modes (for now Quick Paint Options,
// 5065). They edit the current window; changes take effect on OK.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"

win32::INT_PTR QuickPaintOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// Project flag of Quick Paint Options' "All Windows".
constexpr std::int32_t kQuickPaintAllWindows = 0x80;
