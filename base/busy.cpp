/*
 * Animates a busy cursor during long work, picks the ordinary cursor and polls the keyboard for a
 * request to stop. Long loops call SpinBusyCursor with mode 0 or 1 for each step and with mode 2
 * at the end, which puts back the cursor last recorded by SetCursorKind. Spinning also marks the
 * cursor kind as unknown, so the next SetCursorKind applies its cursor afresh. The state is plain
 * globals without locking.
 */
#include "base/busy.h"

#include <ctime>

#include "base/progress.h"
#include "base/windowservices.h"
#include "platform/win32/system.h"
#include "platform/win32/user.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"

std::uint8_t gAbortRequested = 0;
std::uint8_t gBusyCursorStyle = 1;
std::int16_t gBusyCursorId = kAltBusyCursorsFirst;
std::uint8_t gBusySpinning = 0;
std::int16_t gCursorKind = 0;
std::int16_t gCursorId = 0;
std::int16_t gCursorOverride = 0;

namespace {

SpinHook gSpinHook = nullptr;
SpinHook gSpinStepHook = nullptr;

std::int16_t gSetFirst = kAltBusyCursorsFirst;
std::int16_t gSetLast = kAltBusyCursorsLast;
std::int64_t gLastFrameTick = 0;

// The 32-bit millisecond count wraps every 49.7 days; every reading smaller than
// the last one is a wrap, so the count kept here only grows.
std::uint64_t gMillisecondBase = 0;
win32::DWORD gLastMilliseconds = 0;
bool gMillisecondsRead = false;

// Wraps are found by comparing with the previous reading, so two calls must never lie a full wrap
// apart. For example, a reading of 0x10 after 0xFFFFFFF0 adds 2^32 to the base, and the result
// grows by 32.
std::uint64_t Milliseconds64() {
  win32::DWORD now = win32::GetTickCount();
  if (gMillisecondsRead && now < gLastMilliseconds) gMillisecondBase += std::uint64_t{1} << 32;
  gLastMilliseconds = now;
  gMillisecondsRead = true;
  return gMillisecondBase + now;
}

// Ticks for the busy cursor's frames, which come every quarter second: the
// coarse clock is exact enough and costs a fifth of the fine one, and long
// loops spin the cursor once per element.
std::int64_t BusyFrameClockTicks() {
  if (win32::IsVirtualTickCountEnabled()) return TickCount64();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const auto ms = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return ms * 60 / 1000;
}

void ShowCursorId(std::int16_t id) { ::SetCursor(GetCursor(id)); }

std::int16_t ShowExtended(std::int16_t hide) {
  const auto show = gWindowServices->showExtendedCursor;
  return show ? show(hide) : 0;
}

bool ProducesPeriod(win32::WPARAM key) {
  return win32::MapVirtualKeyA(static_cast<win32::UINT>(key), win32::MAPVK_VK_TO_CHAR) == '.';
}

}  // namespace

SpinHook SetSpinHook(SpinHook hook) {
  const SpinHook previous = gSpinHook;
  gSpinHook = hook;
  return previous;
}

SpinHook GetSpinHook() { return gSpinHook; }

SpinHook SetSpinStepHook(SpinHook hook) {
  const SpinHook previous = gSpinStepHook;
  gSpinStepHook = hook;
  return previous;
}

// Sixty ticks make a second. Multiplying before dividing keeps the fraction: 250 ms gives 15
// ticks, where dividing first would give 0.
std::int64_t TickCount64() { return static_cast<std::int64_t>(Milliseconds64() * 60 / 1000); }

void SelectBusyCursorSet() {
  if (gBusyCursorStyle == 0) {
    gSetFirst = kBusyCursorsFirst;
    gSetLast = kBusyCursorsLast;
  } else if (gBusyCursorStyle == 1) {
    gSetFirst = kAltBusyCursorsFirst;
    gSetLast = kAltBusyCursorsLast;
  }
  // A frame id left over from the other set would never meet gSetLast at the right place, so it
  // restarts at the new set's first id.
  if (gBusyCursorId < gSetFirst || gBusyCursorId > gSetLast) gBusyCursorId = gSetFirst;
}

void SpinBusyCursor(std::int16_t mode) {
  if (gSpinHook) gSpinHook();
  gCursorKind = -1;
  // A negative mode only runs the hook and invalidates the cursor kind.
  if (mode < 0) return;
  if (mode == 2) {
    if (gBusySpinning) {
      ShowCursorId(gCursorId);
      gBusySpinning = 0;
    }
    return;
  }
  if (mode > 1) return;
  std::int64_t now = BusyFrameClockTicks();
  // The first call only starts the clock, so work that ends within one frame time never changes
  // the cursor.
  if (!gBusySpinning) {
    gBusySpinning = 1;
    gLastFrameTick = now;
    return;
  }
  if (now - gLastFrameTick <= kBusyFrameTicks) return;
  // The step adds 1 after wrapping, so the id following gSetLast is gSetFirst + 1.
  std::int16_t id = gBusyCursorId == gSetLast ? gSetFirst : gBusyCursorId;
  gBusyCursorId = static_cast<std::int16_t>(id + 1);
  ShowCursorId(gBusyCursorId);
  gLastFrameTick = now;
  if (gSpinStepHook) gSpinStepHook();
}

std::int16_t SetCursorKind(std::int16_t kind) {
  // A changed override or snap cursor is not noticed while the kind stays the same.
  if (kind == gCursorKind) return 0;
  std::int16_t result = 0;
  switch (kind) {
    case kArrowCursorKind:
      gCursorId = 0;
      ShowCursorId(0);
      result = ShowExtended(1);
      break;
    case kToolCursorKind: {
      std::int16_t snapCursor = 0;
      if (gCursorOverride != 0) {
        gCursorId = gCursorOverride;
      } else if (gWindowServices->objectSnapCursor && (snapCursor = gWindowServices->objectSnapCursor()) != 0) {
        gCursorId = snapCursor;
      } else {
        gCursorId = 2;
      }
      ShowCursorId(gCursorId);
      result = ShowExtended(0);
      break;
    }
    case kFixedCursorKind:
      gCursorId = 1;
      ShowCursorId(1);
      result = ShowExtended(1);
      break;
    default:
      break;
  }
  gCursorKind = kind;
  return result;
}

std::int16_t UserAborted() {
  // The request is consumed here, so it is reported once.
  if (gAbortRequested) {
    gAbortRequested = 0;
    return 1;
  }
  bool aborted = false;
  win32::MSG m;
  while (!aborted && win32::PeekMessageA(&m, nullptr, win32::WM_KEYFIRST, win32::WM_KEYLAST, win32::PM_REMOVE)) {
    // Key messages taken from the queue are not put back: keys typed during the work are dropped
    // unless they abort it.
    if (m.message != win32::WM_KEYDOWN && m.message != win32::WM_SYSKEYDOWN) continue;
    win32::TranslateMessage(&m);
    bool control = (win32::GetKeyState(win32::VK_CONTROL) & 0x8000) != 0;
    // Ctrl+'.' stops nothing while the progress window has Stop disabled.
    aborted = m.wParam == win32::VK_ESCAPE || (control && ProducesPeriod(m.wParam) && ProgressStopEnabled());
  }
  if (aborted) SetProgressStopState(1);
  return aborted ? 1 : 0;
}

