// The Object Attributes dialog (6006): the queried object's attribute flags and smooth
// shading, and its texture mapping and decals.
#pragma once

#include "platform/win32/userext.h"

win32::INT_PTR ObjectAttributesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                          win32::LPARAM lParam);
