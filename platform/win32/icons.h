// Icons: the system icons of message boxes and dialogs, icons of the resource bundle and icons
// made from an AND mask and XOR bits.
#pragma once

#include "platform/win32/user.h"

namespace win32 {

inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);
inline LPCSTR const IDI_ERROR = IDI_HAND;
inline LPCSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCSTR const IDI_INFORMATION = IDI_ASTERISK;

// No instance: a system icon (IDI_...). With the program's instance: an RT_ICON resource.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// Rows of both masks are padded to 16 bits, top row first. bitsPerPixel 1 (0 black, 1 white)
// or 32 (0x00RRGGBB words). Where the AND bit is 1 the screen shows through, inverted by the
// XOR colour.
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPerPixel, const BYTE* andBits,
                 const BYTE* xorBits);
BOOL DestroyIcon(HICON icon);
// Draws the icon (or a cursor) with its top-left corner at (x, y), at its own size.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

}  // namespace win32
