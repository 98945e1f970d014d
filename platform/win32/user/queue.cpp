// The thread's message queue. Messages are taken in the Windows order: posted messages, the
// quit request, input, WM_PAINT (one per window, made when asked for), then WM_TIMER.
#include <deque>
#include <stdexcept>

#include "platform/win32/system.h"
#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

struct QueueState {
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  POINT lastPos{0, 0};
  DWORD lastTime = 0;
  bool woken = false;     // something arrived since the last look at the queue
  DWORD lookedAt = 0;     // the tick count of that look
};

QueueState& Q() {
  static QueueState* q = new QueueState;
  return *q;
}

bool InRange(UINT msg, UINT min, UINT max) { return msg >= min && msg <= max; }

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}};
  GetCursorPos(&m.pt);
  return m;
}

bool TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  auto& posted = Q().posted;
  for (auto it = posted.begin(); it != posted.end();) {
    if (it->hwnd && !W(it->hwnd)) {
      it = posted.erase(it);  // the window is gone
      continue;
    }
    if (HwndMatches(filter, it->hwnd) && InRange(it->message, min, max)) {
      *out = *it;
      if (remove) posted.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

bool Peek(MSG* msg, HWND filter, UINT min, UINT max, UINT flags) {
  FreeGraveyard();
  CurrentHost().Poll();
  if (min == 0 && max == 0) max = ~0u;
  bool remove = (flags & PM_REMOVE) != 0;
  QueueState& q = Q();
  MSG m{};
  bool found = TakePosted(&m, filter, min, max, remove);
  if (!found && q.quit) {
    m = Make(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (remove) q.quit = false;
    found = true;
  }
  if (!found) found = TakeInput(&m, filter, min, max, remove);
  if (!found && InRange(WM_PAINT, min, max)) {
    if (Window* w = NextWindowToPaint(filter)) {
      m = Make(w->handle, WM_PAINT, 0, 0);
      if (remove) w->internalPaint = false;
      found = true;
    }
  }
  if (!found && InRange(WM_TIMER, min, max)) found = FindDueTimer(filter, min, max, remove, &m);
  // What is in the queue now has been seen, whatever this look took.
  q.woken = false;
  q.lookedAt = GetTickCount();
  if (!found) return false;
  q.lastPos = m.pt;
  q.lastTime = m.time;
  if (msg) *msg = m;
  return true;
}

DWORD TimeToNextTimer() {
  DWORD wait = 0;
  return NextTimerDue(wait) ? wait : 0xFFFFFFFF;
}

}  // namespace

bool HwndMatches(HWND filter, HWND target) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
  return target == filter || IsChild(filter, target);
}

void RemoveWindowMessages(HWND hwnd) {
  auto& posted = Q().posted;
  for (auto it = posted.begin(); it != posted.end();) {
    if (it->hwnd == hwnd)
      it = posted.erase(it);
    else
      ++it;
  }
}

void ResetQueue() {
  QueueState& q = Q();
  q.posted.clear();
  q.quit = false;
  q.quitCode = 0;
}

void PostInternal(const MSG& m) {
  Q().posted.push_back(m);
  WakeQueue();
}

void WakeQueue() { Q().woken = true; }

int NextModalMessage(MSG* msg, int code) {
  for (;;) {
    if (Peek(msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg->message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg->wParam));
        return -1;
      }
      if (code >= 0 && CallMsgFilterA(msg, code)) return 0;
      return 1;
    }
    CurrentHost().Present();
    if (!CurrentHost().Wait(TimeToNextTimer(), false)) return -1;
  }
}

}  // namespace win32::user

namespace win32 {
using namespace user;

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!Peek(msg, hwnd, filterMin, filterMax, remove)) return FALSE;
  return TRUE;
}

// As Windows does, only what arrived since the queue was last looked at ends the wait: a
// message a tracking loop leaves queued (a paint, a key) does not make it spin.
BOOL WaitMessage() {
  QueueState& q = Q();
  CurrentHost().Poll();
  if (q.woken || HasRawInput()) return TRUE;
  DWORD wait = 0xFFFFFFFF;
  if (!NextTimerDueAfter(q.lookedAt, wait)) wait = 0xFFFFFFFF;
  if (wait == 0) return TRUE;
  CurrentHost().Present();
  if (!CurrentHost().Wait(wait, true)) throw NoMoreInput();
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG local;
  if (!msg) msg = &local;
  for (;;) {
    if (Peek(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    CurrentHost().Present();
    if (!CurrentHost().Wait(TimeToNextTimer(), true)) throw NoMoreInput();
  }
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !W(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Q().posted.push_back(Make(hwnd, msg, wParam, lParam));
  WakeQueue();
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Q().posted.push_back(Make(nullptr, msg, wParam, lParam));
  WakeQueue();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  Q().quit = true;
  Q().quitCode = exitCode;
  WakeQueue();
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = W(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return Send(w, msg, wParam, lParam);
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure that belongs to a live timer is called: a WM_TIMER posted with any
    // other value must not become a call to an arbitrary address.
    TIMERPROC proc = TimerProcFor(msg->hwnd, msg->wParam, msg->lParam);
    if (proc) {
      ++S().procDepth;
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
      --S().procDepth;
    }
    return 0;
  }
  Window* w = W(msg->hwnd);
  if (!w) return 0;
  return Send(w, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() {
  POINT p = Q().lastPos;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LONG GetMessageTime() { return static_cast<LONG>(Q().lastTime); }

BOOL InSendMessage() { return FALSE; }

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || IS_INTRESOURCE(name) || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return GlobalAddAtomA(name);
}

}  // namespace win32
