// Timers: each one makes at most one WM_TIMER at a time, when the queue is otherwise empty
// and its period has passed on the tick count (the virtual clock in tests).
#include <vector>

#include "platform/win32/system.h"
#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Keeps the timers of windows and of the thread in one list and turns a due one into a WM_TIMER
// message on request. Nothing is queued here: FindDueTimer builds the message when asked, and the
// two NextTimerDue functions tell a waiting caller how long it may sleep. Due times are absolute
// tick counts compared by signed distance, so they keep working when the count wraps.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};

constexpr UINT kMinimumElapse = 10;

std::vector<Timer>& Timers() {
  static std::vector<Timer>* timers = new std::vector<Timer>;
  return *timers;
}

UINT_PTR gNextThreadTimer = 1;

// Signed distance on the wrapping tick count.
int Until(DWORD due, DWORD now) { return static_cast<int>(due - now); }

}  // namespace

bool FindDueTimer(HWND filter, UINT, UINT, bool remove, MSG* msg) {
  DWORD now = GetTickCount();
  Timer* best = nullptr;
  for (Timer& t : Timers()) {
    if (Until(t.due, now) > 0 || !HwndMatches(filter, t.hwnd)) continue;
    // A timer whose window no longer resolves is passed over.
    if (t.hwnd && !W(t.hwnd)) continue;
    if (!best || Until(t.due, best->due) < 0) best = &t;
  }
  if (!best) return false;
  *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, {0, 0}};
  GetCursorPos(&msg->pt);
  // The next period starts from now, so missed periods collapse into one message. Due at 1000 with
  // a period of 100 and fetched at 1250, it is next due at 1350. A mere peek leaves it due.
  if (remove) best->due = now + best->elapse;
  return true;
}

bool NextTimerDue(DWORD& wait) {
  auto& timers = Timers();
  if (timers.empty()) return false;
  DWORD now = GetTickCount();
  int best = 0x7FFFFFFF;
  // An overdue timer gives a negative distance, which becomes a wait of 0.
  for (const Timer& t : timers) best = std::min(best, Until(t.due, now));
  wait = best < 0 ? 0 : static_cast<DWORD>(best);
  return true;
}

bool NextTimerDueAfter(DWORD since, DWORD& wait) {
  DWORD now = GetTickCount();
  int best = 0x7FFFFFFF;
  bool any = false;
  for (const Timer& t : Timers()) {
    if (Until(t.due, since) <= 0) continue;  // already due when the queue was looked at
    best = std::min(best, Until(t.due, now));
    any = true;
  }
  if (any) wait = best < 0 ? 0 : static_cast<DWORD>(best);
  return any;
}

// Hands back a procedure only while a timer with the same window, id and procedure is still
// registered, so a WM_TIMER left over from a killed timer finds nothing.
TIMERPROC TimerProcFor(HWND hwnd, UINT_PTR id, LPARAM proc) {
  for (const Timer& t : Timers())
    if (t.hwnd == hwnd && t.id == id && reinterpret_cast<LPARAM>(t.proc) == proc) return t.proc;
  return nullptr;
}

void KillWindowTimers(HWND hwnd) {
  auto& timers = Timers();
  std::erase_if(timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

void ResetTimers() {
  Timers().clear();
  gNextThreadTimer = 1;
}

}  // namespace win32::user

namespace win32 {
using namespace user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !W(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (elapse < kMinimumElapse) elapse = kMinimumElapse;
  // A longer period would look negative to the signed distance and count as already due.
  if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
  auto& timers = Timers();
  DWORD due = GetTickCount() + elapse;
  if (!hwnd) {
    // Thread timers get an id of their own unless they replace one.
    if (id) {
      for (Timer& t : timers) {
        if (!t.hwnd && t.id == id) {
          t.elapse = elapse;
          t.proc = proc;
          t.due = due;
          return id;
        }
      }
    }
    UINT_PTR fresh;
    bool used;
    do {
      fresh = gNextThreadTimer++;
      // Fresh ids run from 1 to 0x7FFF and start over, skipping those still in use; 0 is never
      // handed out.
      if (gNextThreadTimer > 0x7FFF) gNextThreadTimer = 1;
      used = false;
      for (const Timer& t : timers)
        if (!t.hwnd && t.id == fresh) used = true;
    } while (used);
    timers.push_back(Timer{nullptr, fresh, elapse, proc, due});
    return fresh;
  }
  for (Timer& t : timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      return id ? id : 1;
    }
  }
  timers.push_back(Timer{hwnd, id, elapse, proc, due});
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace win32
