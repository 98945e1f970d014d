// The shader parameter dialogs and the Surface Style Parameters dialog, in
// their least form until those dialogs land: their procedures handle no
// message, the style dialog's item handler gives a set answer, and no
// style is being edited.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

struct SurfaceStyle;

win32::INT_PTR ShaderDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                win32::LPARAM lParam);
win32::INT_PTR ImageDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                               win32::LPARAM lParam);
win32::INT_PTR EditShaderColor(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                               win32::LPARAM lParam);
win32::INT_PTR FogDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                             win32::LPARAM lParam);

// The style dialog's item handler answers gStyleDialogItemAnswer (0, go on).
std::uint8_t StyleDialogItem(std::int16_t item, std::int16_t unused);
extern std::uint8_t gStyleDialogItemAnswer;
// The style the Surface Style Parameters dialog edits, null when it is not open.
extern SurfaceStyle* gEditedSurfaceStyle;
