// The name prompt (dialog 2919) and the confirmation (dialog 2922), in their least
// form until the tool options land: the prompt shows ^0 over a field holding the
// proposed name; the confirmation shows ^0 with OK and Cancel.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"

// The name prompt's text, length-prefixed: the proposed name going in, the entered
// name after OK, empty after Cancel.
extern unsigned char gPromptedName[256];
// 1 after OK of the confirmation, 0 after Cancel.
extern std::uint8_t gConfirmAnswer;

win32::INT_PTR NameDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR ConfirmDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam);
