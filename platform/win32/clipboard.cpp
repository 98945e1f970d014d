// The clipboard: blocks by format, with text shared with the host's clipboard (UTF-8 and LF
// line ends there, Windows-1252 and CR LF here).
#include "platform/win32/clipboard.h"

#include <cstring>
#include <map>

#include "platform/win32/codepage.h"
#include "platform/win32/memory.h"

namespace win32::user {
namespace {

// The clipboard owns the blocks, one per format. The pushed flag says whether lastPushed means
// anything, since an empty string can itself be a pushed text.
struct ClipboardState {
  bool open = false;
  HWND opener = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> blocks;
  ClipboardHost* host = nullptr;
  std::string lastPushed;  // what we last gave the host, to notice text copied elsewhere
  bool pushed = false;
};

ClipboardState& C() {
  static auto* c = new ClipboardState;
  return *c;
}

void FreeAll() {
  for (auto& [format, block] : C().blocks) GlobalFree(block);
  C().blocks.clear();
}

std::string BlockText(HGLOBAL block) {
  std::string t;
  const char* p = static_cast<const char*>(GlobalLock(block));
  // The block's size bounds the search, so text without a terminating zero is not read past its
  // end.
  if (p) t.assign(p, strnlen(p, GlobalSize(block)));
  GlobalUnlock(block);
  return t;
}

std::string ToHost(const std::string& text) {
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only before an LF: "a\r\nb" becomes "a\nb", and a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  return Cp1252ToUtf8(lf);
}

std::string FromHost(const std::string& utf8) {
  std::string t = Utf8ToCp1252(utf8), crlf;
  crlf.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Adds a CR only where none precedes the LF, so text that already has CR LF is not doubled.
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) crlf += '\r';
    crlf += t[i];
  }
  return crlf;
}

// Text copied in another program replaces ours.
void AdoptHostText() {
  ClipboardState& c = C();
  if (!c.host) return;
  std::string utf8;
  if (!c.host->GetText(&utf8)) return;
  // Unchanged host text keeps our blocks, including the other formats set beside the text.
  if (c.pushed && utf8 == c.lastPushed) return;
  std::string text = FromHost(utf8);
  // The new block is made before the old ones are freed, so a failed allocation leaves the
  // clipboard as it was.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!block) return;
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  FreeAll();
  c.blocks[CF_TEXT] = block;
  c.owner = nullptr;
  // Adopted text is remembered like pushed text. Otherwise the next query would free the block and
  // build it again, and a handle already given out would go stale.
  c.lastPushed = utf8;
  c.pushed = true;
}

}  // namespace

void SetClipboardHost(ClipboardHost* host) {
  C().host = host;
  // Makes the next query adopt the new host's text even if it equals the last one pushed.
  C().pushed = false;
}

void ResetClipboard() {
  FreeAll();
  ClipboardState& c = C();
  c.open = false;
  c.opener = c.owner = nullptr;
  c.pushed = false;
  c.lastPushed.clear();
}

}  // namespace win32::user

namespace win32 {
using user::C;

BOOL OpenClipboard(HWND owner) {
  if (C().open) return FALSE;
  C().open = true;
  C().opener = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!C().open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  C().open = false;
  C().opener = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!C().open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  user::FreeAll();
  // Ownership passes to the window that opened the clipboard here, not in OpenClipboard.
  C().owner = C().opener;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  auto& c = C();
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!data || !GlobalSize(data)) return nullptr;
  auto it = c.blocks.find(format);
  // Setting the same block again must not free it, because it is stored once more below.
  if (it != c.blocks.end() && it->second != data) GlobalFree(it->second);
  c.blocks[format] = data;
  if (format == CF_TEXT && c.host) {
    std::string utf8 = user::ToHost(user::BlockText(data));
    c.host->SetText(utf8);
    // Keeps the exact UTF-8 given to the host, so that AdoptHostText recognises it as ours when it
    // reads it back.
    c.lastPushed = utf8;
    c.pushed = true;
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  auto& c = C();
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format == CF_TEXT) user::AdoptHostText();
  auto it = c.blocks.find(format);
  return it == c.blocks.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format == CF_TEXT) user::AdoptHostText();
  return C().blocks.count(format) ? TRUE : FALSE;
}

HWND GetClipboardOwner() { return IsWindow(C().owner) ? C().owner : nullptr; }

}  // namespace win32
