// Dropped files. The HDROP is a global block in the DROPFILES layout: the offset of the names,
// the drop point, whether it fell on the non-client area, a wide-character flag (0), then the
// zero-terminated names and a final zero.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell_internal.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/user/internal.h"

namespace win32::shell {
namespace {

// Copied in and out of the block with memcpy, so the block's alignment does not matter.
struct DropHeader {
  DWORD files;  // offset of the first name
  POINT pt;
  BOOL nonClient;
  BOOL wide;
};

bool Accepts(HWND h) { return (static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES) != 0; }

void OnDrop(HWND target, POINT screen, const std::vector<std::string>& paths) {
  // A child window that does not accept files passes the drop up to its parent. The search ends at
  // the first window that is not a child, so an owner window is not tried.
  HWND h = target;
  while (h && !Accepts(h)) h = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
  if (!h) return;
  std::string names;
  for (const std::string& p : paths) {
    std::string w = WindowsPath(p);
    // An empty name would read as the end of the list.
    if (w.empty()) continue;
    names += w;
    names += '\0';
  }
  if (names.empty()) return;
  // The final zero ends the list: C:\a and C:\b take 5 + 5 + 1 = 11 bytes.
  names += '\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DropHeader) + names.size());
  if (!block) return;
  auto* base = static_cast<BYTE*>(GlobalLock(block));
  DropHeader head{};
  head.files = sizeof(DropHeader);
  POINT client = screen;
  ScreenToClient(h, &client);
  RECT r;
  GetClientRect(h, &r);
  head.pt = client;
  head.nonClient = PtInRect(&r, client) ? FALSE : TRUE;
  std::memcpy(base, &head, sizeof head);
  std::memcpy(base + sizeof head, names.data(), names.size());
  GlobalUnlock(block);
  // Once posted, the block belongs to the receiver, which frees it with DragFinish. If posting
  // fails, no one else knows of it, so it is freed here.
  if (!PostMessageA(h, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) GlobalFree(block);
}

}  // namespace

void InstallDropHandler() { user::SetDropFilesHandler(OnDrop); }

}  // namespace win32::shell

namespace win32 {

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  user::EnsurePredefinedClasses();
  DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  ex = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<DWORD>(WS_EX_ACCEPTFILES));
  SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(ex));
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
  auto block = reinterpret_cast<HGLOBAL>(drop);
  SIZE_T total = block ? GlobalSize(block) : 0;
  if (total < sizeof(shell::DropHeader)) return 0;
  const auto* base = static_cast<const char*>(GlobalLock(block));
  if (!base) return 0;
  shell::DropHeader head;
  std::memcpy(&head, base, sizeof head);
  UINT result = 0;
  UINT n = 0;
  // Stops at the empty name or at the end of the block, whichever comes first. Index 0xFFFFFFFF
  // matches no name, so the walk runs through and n is the count.
  for (SIZE_T at = head.files; at < total && base[at];) {
    SIZE_T len = strnlen(base + at, total - at);
    if (n == index) {
      if (!file) {
        result = static_cast<UINT>(len);
      } else if (size > 0) {
        SIZE_T copy = len < size - 1 ? len : size - 1;
        std::memcpy(file, base + at, copy);
        file[copy] = '\0';
        result = static_cast<UINT>(copy);
      }
      GlobalUnlock(block);
      return result;
    }
    ++n;
    at += len + 1;
  }
  GlobalUnlock(block);
  return index == 0xFFFFFFFF ? n : 0;
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  auto block = reinterpret_cast<HGLOBAL>(drop);
  if (!block || GlobalSize(block) < sizeof(shell::DropHeader) || !point) return FALSE;
  shell::DropHeader head;
  std::memcpy(&head, GlobalLock(block), sizeof head);
  GlobalUnlock(block);
  *point = head.pt;
  // The point is filled in either way; FALSE here means that it lies outside the client area.
  return head.nonClient ? FALSE : TRUE;
}

void DragFinish(HDROP drop) {
  if (drop) GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}

}  // namespace win32
