// Message-filter hooks: the modal loops of the window manager and of dialogs and menus run
// every message they take through them.
#include <vector>

#include "platform/win32/system.h"
#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Keeps message-filter hooks in one list, newest first, and calls them as a chain. Only the first
// live hook of a type is called directly; older ones run only if it passes the call on with
// CallNextHookEx. Removal marks a hook and the entry is erased once no hook procedure is running.
struct Hook {
  HHOOK handle;
  int type;
  HOOKPROC proc;
  bool removed;
};

std::vector<Hook>& Hooks() {  // newest first
  static std::vector<Hook>* hooks = new std::vector<Hook>;
  return *hooks;
}

std::uintptr_t gNextHook = 0x20010;
int gRunning = 0;  // hook procedures running; removed hooks stay in the list until none runs

void Sweep() {
  // A running hook may remove itself and still call CallNextHookEx, which needs its entry to find
  // its place in the list.
  if (gRunning == 0) std::erase_if(Hooks(), [](const Hook& h) { return h.removed; });
}

LRESULT CallFrom(std::size_t index, int type, int code, WPARAM wParam, LPARAM lParam) {
  auto& hooks = Hooks();
  for (std::size_t i = index; i < hooks.size(); ++i) {
    if (hooks[i].type != type || hooks[i].removed) continue;
    // Copied out first, since the procedure may install a hook, which shifts or reallocates the
    // list.
    HOOKPROC proc = hooks[i].proc;
    ++gRunning;
    LRESULT r = proc(code, wParam, lParam);
    --gRunning;
    Sweep();
    return r;
  }
  return 0;
}

}  // namespace

void ResetHooks() {
  Hooks().clear();
  gRunning = 0;
}

}  // namespace win32::user

namespace win32 {
using namespace user;

HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!proc || (type != WH_MSGFILTER && type != WH_SYSMSGFILTER) || (threadId != 0 && threadId != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK h = reinterpret_cast<HHOOK>(gNextHook);
  gNextHook += 4;
  Hooks().insert(Hooks().begin(), Hook{h, type, proc, false});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  for (Hook& h : Hooks()) {
    if (h.handle == hook && !h.removed) {
      h.removed = true;
      Sweep();
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  auto& hooks = Hooks();
  // The search is by handle and includes removed hooks, so the position is right even if hooks
  // were added during the call.
  for (std::size_t i = 0; i < hooks.size(); ++i)
    if (hooks[i].handle == hook) return CallFrom(i + 1, hooks[i].type, code, wParam, lParam);
  return 0;
}

BOOL CallMsgFilterA(LPMSG msg, int code) {
  if (!msg) return FALSE;
  // System filters come first, and a nonzero result keeps the message from the ordinary ones.
  if (CallFrom(0, WH_SYSMSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg))) return TRUE;
  return CallFrom(0, WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}

}  // namespace win32
