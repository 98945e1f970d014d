// The clipboard. Text (CF_TEXT, Windows-1252 with CR LF line ends) is exchanged with the host's
// clipboard as UTF-8 when a host clipboard is installed; other formats stay in the program.
#pragma once

#include <string>

#include "platform/win32/user.h"

namespace win32 {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Needs the clipboard open; the caller becomes its owner.
BOOL EmptyClipboard();
// The clipboard takes the global block (GMEM_MOVEABLE) and frees it when it is emptied;
// answers the block, or null when the clipboard is not open.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard keeps the block it answers; the caller reads it and does not free it.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

}  // namespace win32

namespace win32::user {

// The host's clipboard, in UTF-8. Without one the text stays within the program.
struct ClipboardHost {
  virtual ~ClipboardHost() = default;
  virtual void SetText(const std::string& utf8) = 0;
  // False when the host clipboard holds no text.
  virtual bool GetText(std::string* utf8) = 0;
};
void SetClipboardHost(ClipboardHost* host);
// Forgets what the clipboard holds (tests).
void ResetClipboard();

}  // namespace win32::user
