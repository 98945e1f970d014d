/*
 * Keeps one progress window for the running job, with its state in gProgress, and drives it by
 * polling. OpenProgressWindow makes the window hidden, BeginProgressPhase names the counter to
 * watch and can install PollProgress as the spin hook, and the outermost CloseProgressWindow
 * disposes of the window. A poll first takes waiting events, then reads the counter, advances the
 * bars and shows the window once the delay has passed. Phases must lie between open and close:
 * without a window, or inside a nested open, they are ignored. Stopping only sets gAbortRequested.
 */
#include "base/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/busy.h"
#include "base/strings.h"
#include "base/windowservices.h"
#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"


namespace {

constexpr std::int16_t kWidth = 320;
constexpr std::int16_t kHeight = 56;
constexpr std::int16_t kTwoBarHeight = 68;
constexpr std::int32_t kOnePhaseRef = 2947;
constexpr std::int32_t kPhasesRef = 2942;
constexpr std::int32_t kPollTicks = 10;
// Stands in savedPosition.v until a shown window has been closed, and tells OpenProgressWindow to
// centre the window.
constexpr std::int32_t kCentre = -32000;
constexpr std::int16_t kLabelSlots = 5;
// One less than the 64 bytes of a label, whose first byte holds the length.
constexpr std::int16_t kLabelLength = 63;
constexpr std::int16_t kCountSlot = 3;
constexpr std::int16_t kTextSlot = 4;
constexpr std::int16_t kStopTitleList = 2048;
constexpr std::int16_t kStopTitleIndex = 105;
constexpr std::int16_t kShortBeep = 2;

// OpenProgressWindow does not reset showDelay or savedPosition, so a delay set before the open
// holds for that job, and the window comes back where it was last closed.
struct ProgressState {
  WindowPtr window = nullptr;
  ControlHandle stop = nullptr;
  std::uint8_t nesting = 0;
  std::int16_t shown = 0;
  std::uint8_t frameDrawn = 0;
  std::int32_t showDelay = kProgressShowDelay;
  std::int64_t lastPollTick = 0;
  std::int64_t jobStartTick = 0;
  Point savedPosition{0, kCentre};
  std::uint8_t phaseCount = 1;
  // Phases begun so far: the index of the next phase until BeginProgressPhase raises it, then the
  // number of the running one, counted from 1.
  std::uint8_t currentPhase = 0;
  std::uint8_t phaseFinished = 0;
  std::uint8_t watch = 0;
  std::int32_t low = 0;
  std::int32_t high = 0;
  // Belongs to the caller. A poll may read it even after FinishProgressPhase, so it must stay
  // valid until the next phase begins or the window closes.
  const std::int32_t* counter = nullptr;
  ProgressCountFunction phaseFunction = nullptr;
  std::int32_t lastValue = -1;
  std::int32_t phaseStartPixel = 0;
  std::int32_t phaseEndPixel = 0;
  std::int32_t fill1Edge = 0;  // bar 1 is filled up to here (exclusive)
  std::int32_t fill2Edge = 0;
  Rect bar1{}, fill1{}, bar2{}, fill2{};
  Rect countRect{}, labelRect{};
  unsigned char labels[kLabelSlots][64] = {};
  std::uint8_t liveCount = 0;
  const std::int32_t* countValue = nullptr;
  ProgressCountFunction countFunction = nullptr;
  std::int32_t lastCountShown = -1;
  std::int16_t stopState = 0;
  // The handler in place before a poll took over; ProgressUpdate passes other windows' updates on
  // to it.
  UpdateCallback savedUpdate = nullptr;
};

ProgressState gProgress;
ProgressPhaseObserver gProgressPhaseObserver = nullptr;

std::int64_t Now() { return TickCount64(); }

// Asks for exactly one open, so while a nested job runs, phases and polls do nothing and the outer
// job's bars stand still.
bool Active() { return gProgress.window && gProgress.nesting == 1; }

std::int32_t BarWidth() { return gProgress.bar1.right - gProgress.bar1.left; }

// Text is padded with spaces to 63 characters, so the length byte is either 0 or 63: a text of 5
// characters gets 58 spaces. Longer text is cut.
void SetLabelText(std::int16_t slot, const char* text) {
  unsigned char* label = gProgress.labels[slot];
  std::size_t n = text ? std::min<std::size_t>(std::strlen(text), kLabelLength) : 0;
  if (n == 0) {
    label[0] = 0;
    return;
  }
  std::memcpy(label + 1, text, n);
  std::memset(label + 1 + n, ' ', kLabelLength - n);
  label[0] = kLabelLength;
}

std::int32_t CountValue() {
  if (gProgress.countFunction) return gProgress.countFunction();
  return gProgress.countValue ? *gProgress.countValue : 0;
}

// Runs fn with the progress window as the port.
template <typename Fn>
void InProgressPort(Fn fn) {
  GrafPtr saved = CurrentPort();
  SetPort(gProgress.window);
  fn();
  if (saved && saved != gProgress.window) SetPort(saved);
}

void DrawLabel(std::int16_t slot) {
  // Only slots 3 and 4 have a place in the window; the other slots can hold text but are not
  // drawn.
  const Rect* r = slot == kCountSlot ? &gProgress.countRect : slot == kTextSlot ? &gProgress.labelRect : nullptr;
  if (!r) return;
  EraseRect(r);
  const unsigned char* label = gProgress.labels[slot];
  if (label[0] == 0) return;
  DrawingHooks.MoveTo(gCurrentPortDC, r->left + 1, r->bottom - 4, nullptr);
  DrawString(label);
}

void DrawBars() {
  ForeColor(blackColor);
  FrameRect(&gProgress.bar1);
  // The edge is exclusive and the rest begins where the fill ends, so only the unfilled part is
  // erased and filled pixels do not flash.
  Rect filled = gProgress.fill1;
  filled.right = std::min(gProgress.fill1Edge, gProgress.fill1.right);
  Rect rest = gProgress.fill1;
  rest.left = std::max(filled.right, gProgress.fill1.left);
  EraseRect(&rest);
  FillRect(&filled, &qd.dkGray);
  if (gProgress.phaseCount > 1) {
    // The phase marks come after the fill so that they stay visible on it. With 3 phases they
    // stand at 16 + 289 / 3 = 112 and 16 + 578 / 3 = 208.
    for (std::int32_t i = 1; i < gProgress.phaseCount; ++i) {
      const std::int32_t x = gProgress.bar1.left + BarWidth() * i / gProgress.phaseCount;
      Rect tick{x, gProgress.fill1.top, x + 1, gProgress.fill1.bottom};
      FillRect(&tick, &qd.ltGray);
    }
    FrameRect(&gProgress.bar2);
    Rect filled2 = gProgress.fill2;
    filled2.right = std::min(gProgress.fill2Edge, gProgress.fill2.right);
    Rect rest2 = gProgress.fill2;
    rest2.left = std::max(filled2.right, gProgress.fill2.left);
    EraseRect(&rest2);
    FillRect(&filled2, &qd.dkGray);
  }
}

void DrawFrame() {
  Rect port{};
  GetPortRect(&port, gProgress.window);
  EraseRect(&port);
  DrawBars();
  DrawLabel(kCountSlot);
  DrawLabel(kTextSlot);
  DrawControls(gProgress.window);
  gProgress.frameDrawn = 1;
}

void DrawLiveCount() {
  if (!gProgress.liveCount) return;
  std::int32_t value = CountValue();
  if (value == gProgress.lastCountShown) return;
  gProgress.lastCountShown = value;
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  InsertThousandsSeparators(text);
  SetLabelText(kCountSlot, text);
  DrawLabel(kCountSlot);
}

// Bar 1 within the current phase and bar 2 across it; an empty counter range counts
// as a finished phase.
void AdvanceBars(std::int32_t value) {
  // With low 0, high 99 and a value of 25 in the first of two phases, part is 0.25 and a phase is
  // 144.5 pixels wide, so the edge is 17 + 36 = 53.
  const std::int32_t span = gProgress.high - gProgress.low + 1;
  double part = span <= 0 ? 1.0 : static_cast<double>(value) / span;
  part = std::clamp(part, 0.0, 1.0);
  const double phaseWidth = static_cast<double>(BarWidth()) / gProgress.phaseCount;
  std::int32_t edge = gProgress.phaseStartPixel + ClampToInteger<std::int32_t>(part * phaseWidth);
  // Both limits are needed: the first keeps the fill out of the next phase, and the second off the
  // frame, since the last phase's end pixel is 305 but the fill area ends at 304.
  edge = std::min({edge, gProgress.phaseEndPixel, gProgress.fill1.right});
  // A counter that falls back leaves bar 1 where it was, while bar 2 follows it down.
  gProgress.fill1Edge = std::max(gProgress.fill1Edge, edge);
  if (gProgress.phaseCount > 1)
    gProgress.fill2Edge =
        gProgress.fill2.left + ClampToInteger<std::int32_t>(part * (gProgress.fill2.right - gProgress.fill2.left));
}

// Serves the poll's own event loop and is also the update callback while a poll runs. Updates of
// other windows go to the saved handler, or to the window services if there is none, so documents
// can still be redrawn during a job.
void ProgressUpdate(WindowPtr window) {
  if (window && window == gProgress.window) {
    BeginUpdate(window);
    InProgressPort(DrawFrame);
    EndUpdate(window);
  } else if (gProgress.savedUpdate && gProgress.savedUpdate != ProgressUpdate) {
    gProgress.savedUpdate(window);
  } else if (gWindowServices->doUpdateEvent) {
    gWindowServices->doUpdateEvent(window);
  } else if (window) {
    // Nobody draws it: its update is still taken, or the event comes back at once.
    BeginUpdate(window);
    EndUpdate(window);
  }
}

void AbortFromWindow() {
  gAbortRequested = 1;
  // The button is left pressed to show that the request was taken; the job runs on until it looks
  // at the flag.
  if (gProgress.stop) HiliteControl(gProgress.stop, 1);
}

bool IsModifierKey(win32::WPARAM vk) {
  switch (vk) {
    case win32::VK_SHIFT: case win32::VK_CONTROL: case win32::VK_MENU: case win32::VK_CAPITAL:
    case win32::VK_LSHIFT: case win32::VK_RSHIFT: case win32::VK_LCONTROL: case win32::VK_RCONTROL:
    case win32::VK_LMENU: case win32::VK_RMENU:
      return true;
    default:
      return false;
  }
}

// A modifier key pressed or let go ahead of the key it modifies makes no event, and the
// key state follows only taken messages: the first one queued is taken, so that the key
// behind it is seen with Ctrl held.
bool TakeLeadingModifierKey() {
  win32::MSG m;
  if (!win32::PeekMessageA(&m, nullptr, win32::WM_KEYFIRST, win32::WM_KEYLAST, win32::PM_NOREMOVE)) return false;
  const bool key = m.message == win32::WM_KEYDOWN || m.message == win32::WM_KEYUP || m.message == win32::WM_SYSKEYDOWN ||
                   m.message == win32::WM_SYSKEYUP;
  if (!key || !IsModifierKey(m.wParam)) return false;
  // Asking for the same window and message type removes the message just looked at, not a key of
  // another type queued behind it.
  if (!win32::PeekMessageA(&m, m.hwnd, m.message, m.message, win32::PM_REMOVE)) return false;
  win32::TranslateMessage(&m);
  win32::DispatchMessageA(&m);
  return true;
}

// One event of the progress window; 0 when none was waiting. Keys other than
// Ctrl+'.' stay queued for UserAborted.
std::int16_t PollProgressEvents() {
  EventRecord e{};
  if (EventAvail(keyDownMask, &e)) {
    if ((e.message & 0xFF) == '.' && (e.modifiers & cmdKey)) {
      GetNextEvent(keyDownMask, &e);
      // With Stop disabled the key is still taken from the queue, but has no effect.
      if (gProgress.stopState != kProgressStopDisabled) AbortFromWindow();
      return 1;
    }
    if (TakeLeadingModifierKey()) return 1;
  }
  if (GetNextEvent(updateActivateMask, &e)) {
    WindowPtr window = EventWindow(e);
    if (e.what == updateEvt) {
      ProgressUpdate(window);
    } else if (e.what == activateEvt && window == gProgress.window) {
      InProgressPort([] {
        Rect port{};
        GetPortRect(&port, gProgress.window);
        InvalRect(&port);
      });
    }
    return 1;
  }
  if (GetNextEvent(mDownMask, &e)) {
    WindowPtr window = nullptr;
    const std::int16_t part = FindWindow(e.where, &window);
    // A click outside the progress window is taken and answered with a beep, so it never reaches
    // the window it was meant for.
    if (window != gProgress.window) {
      SysBeep(kShortBeep);
    } else if (part == inDrag) {
      Rect limit{};
      GetMainScreenRect(&limit);
      DragWindow(window, e.where, &limit);
    } else if (part == inContent) {
      InProgressPort([&] {
        Point local = e.where;
        GlobalToLocal(&local);
        ControlHandle control = nullptr;
        // TrackControl gives non-zero only when the mouse is let go inside the button, so a press
        // can be taken back by dragging off it.
        if (FindControl(local, gProgress.window, &control) && control == gProgress.stop &&
            TrackControl(control, local, nullptr))
          AbortFromWindow();
      });
    }
    return 1;
  }
  return 0;
}

void PumpEvents() {
  // The limit of 1000 events keeps a queue that refills as fast as it is emptied from holding up
  // the job.
  for (int guard = 0; guard < 1000 && PollProgressEvents(); ++guard) {
  }
}

// PollProgress calls this while ProgressUpdate is still the update callback. Pumping here lets the
// new window's update event draw the frame before the job goes on; the zero tick is a mark that
// PollProgress checks at its end.
void ShowProgressWindow() {
  ShowWindow(gProgress.window);
  HiliteWindow(gProgress.window, 1);
  gProgress.shown = 1;
  gProgress.lastPollTick = 0;
  PumpEvents();
}

}  // namespace

// If the window cannot be made, nesting stays at 1 without a window: Active is then false, phases
// do nothing, and the matching close clears the count.
void OpenProgressWindow(std::int16_t phases, std::int16_t, std::int16_t watch) {
  if (++gProgress.nesting > 1) return;
  const std::uint8_t count = static_cast<std::uint8_t>(std::clamp<std::int16_t>(phases, 1, 255));
  const std::int16_t height = count > 1 ? kTwoBarHeight : kHeight;
  Rect screen{};
  GetMainScreenRect(&screen);
  Point at = gProgress.savedPosition;
  if (at.v == kCentre) {
    // On a screen 1024 pixels wide starting at 0, the left edge is (1024 - 320) / 2 = 352.
    at.h = screen.left + (screen.right - screen.left - kWidth) / 2;
    at.v = screen.top + (screen.bottom - screen.top - height) / 2;
  }
  Rect bounds{at.h, at.v, at.h + kWidth, at.v + height};
  static const unsigned char kNoTitle[1] = {0};
  WindowPtr window = NewWindow(nullptr, &bounds, kNoTitle, 0, 5, kInFront, 0, count > 1 ? kPhasesRef : kOnePhaseRef);
  if (!window) return;
  gProgress.window = window;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  TextFont(0);
  TextFace(0);
  TextSize(9);
  unsigned char title[256];
  GetIndString(title, kStopTitleList, kStopTitleIndex);
  Rect stop{kWidth - 96, height - 28, kWidth - 16, height - 8};
  gProgress.stop = NewControl(window, &stop, title, true, 0, 0, 1, pushButProc, 0);
  if (saved && saved != window) SetPort(saved);
  // The job starts now, also when the window is closed again at once: its end times this job.
  gProgress.lastPollTick = Now();
  gProgress.jobStartTick = gProgress.lastPollTick;
  // Closing here drops the window and the count, so the job runs without a display, and its own
  // close then finds neither and returns.
  if (gWindowServices->coversComposedWindows && gWindowServices->coversComposedWindows(bounds)) {
    CloseProgressWindow(0);
    return;
  }
  gProgress.shown = 0;
  gProgress.frameDrawn = 0;
  // Each fill lies one pixel inside its frame: bar 1 spans 16 to 305, its fill 17 to 304. Bar 1's
  // last row and bar 2's first are both row 19, so the two frames share a line.
  gProgress.bar1 = Rect{16, 8, 16 + 289, 8 + 12};
  gProgress.fill1 = Rect{17, 9, 16 + 288, 8 + 11};
  gProgress.bar2 = Rect{16, 19, 16 + 289, 19 + 12};
  gProgress.fill2 = Rect{17, 20, 16 + 288, 19 + 11};
  gProgress.fill1Edge = gProgress.fill1.left;
  gProgress.fill2Edge = gProgress.fill2.left;
  gProgress.countRect = Rect{124, height - 26, 213, height - 10};
  gProgress.labelRect = Rect{16, height - 26, 122, height - 10};
  gProgress.stopState = 0;
  gProgress.phaseCount = count;
  gProgress.currentPhase = 0;
  gProgress.phaseFinished = 0;
  gProgress.counter = nullptr;
  gProgress.phaseFunction = nullptr;
  gProgress.watch = watch ? 1 : 0;
  gProgress.liveCount = 0;
  for (auto& label : gProgress.labels) label[0] = 0;
}

// Each open needs its own close, since an inner close only lowers the count.
void CloseProgressWindow(std::int16_t) {
  if (gProgress.nesting > 1) {
    --gProgress.nesting;
    return;
  }
  if (!gProgress.window) {
    // A job whose window was refused ends here too: its request to show at once goes with it.
    if (gProgress.nesting) gProgress.showDelay = kProgressShowDelay;
    gProgress.nesting = 0;
    return;
  }
  gProgress.showDelay = kProgressShowDelay;
  if (gProgress.shown) {
    // Jumping to the last phase and marking it unfinished makes FinishProgressPhase fill the bars
    // to the end, even when the job stopped early or left phases out.
    gProgress.currentPhase = gProgress.phaseCount;
    gProgress.phaseFinished = 0;
    FinishProgressPhase();
    Rect content{};
    // The position has to be read before DisposeWindow, while the window still has a content
    // region.
    win32::GetRgnBox(GetWindowContentRgn(gProgress.window), &content);
    gProgress.savedPosition = Point{content.left, content.top};
  }
  DisposeWindow(gProgress.window);
  gProgress.window = nullptr;
  gProgress.stop = nullptr;
  gProgress.shown = 0;
  // A hook that other code has installed in the meantime is left alone.
  if (GetSpinHook() == PollProgress) SetSpinHook(nullptr);
  if (Now() - gProgress.jobStartTick > kProgressLongJob) SysBeep(kShortBeep);
  gProgress.nesting = 0;
}

void SetProgressShowDelay(std::int32_t ticks) {
  gProgress.showDelay = ticks;
  // The negative tick lets the next poll pass the interval test at once. An open that follows
  // overwrites it with the current time.
  if (ticks == 0) gProgress.lastPollTick = -1;
}

std::int32_t ProgressShowDelay() { return gProgress.showDelay; }

// Finishes the phase before it, so the caller need not. Calls beyond the number of phases given to
// the open are ignored.
void BeginProgressPhase(std::int32_t low, std::int32_t high, const std::int32_t* counter, const unsigned char* label) {
  if (!Active() || gProgress.currentPhase >= gProgress.phaseCount) return;
  FinishProgressPhase();
  // The show delay and the long-job beep count from the first phase, leaving out preparation done
  // after the open.
  if (gProgress.currentPhase == 0) gProgress.jobStartTick = Now();
  gProgress.low = low;
  gProgress.high = high;
  gProgress.counter = counter;
  gProgress.phaseFunction = nullptr;
  // With two phases, phase 1 runs from 17 to 160; finishing it leaves the edge at 161, where phase
  // 2 starts.
  gProgress.phaseStartPixel = gProgress.currentPhase == 0 ? gProgress.bar1.left + 1 : gProgress.fill1Edge;
  gProgress.phaseEndPixel = gProgress.bar1.left + BarWidth() * (gProgress.currentPhase + 1) / gProgress.phaseCount;
  // A counter that starts at 0 differs from -1, so the first poll of the phase already sees a
  // change.
  gProgress.lastValue = -1;
  gProgress.lastCountShown = -1;
  gProgress.fill2Edge = gProgress.fill2.left;
  if (gProgress.shown) InProgressPort(DrawBars);
  if (label && label[0]) SetWTitle(gProgress.window, label);
  // Without watch no poll is installed here, and the bars move between phases only if something
  // else calls PollProgress.
  if (gProgress.watch) SetSpinHook(PollProgress);
  gProgress.phaseFinished = 0;
  ++gProgress.currentPhase;
  if (gProgressPhaseObserver) gProgressPhaseObserver(label);
}

void SetProgressPhaseObserver(ProgressPhaseObserver observer) { gProgressPhaseObserver = observer; }

// The new range counts from the next poll that sees the counter move; a wider one cannot pull bar
// 1 back.
void SetProgressPhaseRange(std::int32_t low, std::int32_t high) {
  gProgress.low = low;
  gProgress.high = high;
}

std::int32_t GetProgressRangeEnd() { return gProgress.high; }

void SetProgressPhaseCounter(ProgressCountFunction function) { gProgress.phaseFunction = function; }

// Makes the same test as BeginProgressPhase, so an answer of 1 means that the next phase will be
// accepted.
std::int16_t ProgressPhaseAvailable() { return Active() && gProgress.currentPhase < gProgress.phaseCount ? 1 : 0; }

// Repeated calls do no harm: BeginProgressPhase and CloseProgressWindow call it too, and
// phaseFinished lets only the first call for a phase through.
void FinishProgressPhase() {
  if (!Active() || gProgress.currentPhase == 0 || gProgress.phaseFinished) return;
  gProgress.fill1Edge = std::min<std::int32_t>(
      gProgress.bar1.left + BarWidth() * gProgress.currentPhase / gProgress.phaseCount, gProgress.fill1.right);
  gProgress.fill2Edge = gProgress.fill2.right;
  if (gProgress.shown) {
    InProgressPort([] {
      // The window can be in view before an update event has drawn its frame and labels.
      if (!gProgress.frameDrawn) DrawFrame();
      DrawLiveCount();
      DrawBars();
    });
  }
  // Keeps later polls from moving the bars until the next phase begins.
  gProgress.phaseFinished = 1;
  // The next phase starts one pixel right of this one's fill.
  if (gProgress.phaseCount > 1) gProgress.fill1Edge = std::min(gProgress.fill1Edge + 1, gProgress.fill1.right);
}

// Text set while the window is hidden is kept, and DrawFrame draws it later. The open empties all
// slots, so labels must be set after it.
void SetProgressLabel(std::int16_t slot, const char* text) {
  if (slot < 0 || slot >= kLabelSlots) return;
  SetLabelText(slot, text);
  if (gProgress.window && gProgress.shown && gProgress.labels[slot][0]) InProgressPort([slot] { DrawLabel(slot); });
}

// Only stores the texts; drawing is left to DrawFrame and DrawLiveCount. The value is read again
// as the job runs, so it must stay valid until the window closes or another call replaces it.
void SetProgressCountLabel(const char* text, const std::int32_t* value, ProgressCountFunction function) {
  gProgress.liveCount = 0;
  SetLabelText(kTextSlot, text);
  gProgress.countValue = value;
  gProgress.countFunction = function;
  if (value || function) {
    gProgress.liveCount = 1;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(CountValue()));
    SetLabelText(kCountSlot, digits);
  }
}

void SetProgressStopState(std::int16_t highlight) {
  if (highlight == -1) {
    if (gProgress.stop) HiliteControl(gProgress.stop, 1);
    return;
  }
  gProgress.stopState = highlight;
  if (gProgress.stop) HiliteControl(gProgress.stop, highlight);
}

std::int16_t ProgressStopEnabled() { return gProgress.stopState != kProgressStopDisabled ? 1 : 0; }

void PollProgress() {
  // A window drawn while the events are pumped spins the busy cursor again; that
  // inner poll must not take the progress window's update handler for the saved one.
  static bool polling = false;
  if (!Active() || polling) return;
  const std::int64_t now = Now();
  // A poll 10 ticks after the last one returns here and one 11 ticks after goes on; a negative
  // last tick skips the test.
  if (gProgress.lastPollTick >= 0 && now - gProgress.lastPollTick <= kPollTicks) return;
  // Never this poll's own handler: it would hand every update on to itself.
  if (GetUpdateCallback() != ProgressUpdate) gProgress.savedUpdate = GetUpdateCallback();
  SetUpdateCallback(ProgressUpdate);
  polling = true;
  {
    // Memory refused within the events unwinds through here: the handler goes back, and
    // the next poll must not save this one's handler as the one to go back to.
    struct Restore {
      bool pumped = false;
      ~Restore() {
        polling = false;
        if (!pumped) SetUpdateCallback(gProgress.savedUpdate);
      }
    } restore;
    PumpEvents();
    // From here the handler deliberately stays in place, because ShowProgressWindow pumps events
    // again; the call near the end puts the saved one back.
    restore.pumped = true;
  }
  const std::int32_t value = gProgress.phaseFunction ? gProgress.phaseFunction()
                             : gProgress.counter    ? *gProgress.counter
                                                    : 0;
  // The window is tested again because handlers have run since Active was asked.
  if (gProgress.window && value != gProgress.lastValue && !gProgress.phaseFinished) {
    if (!gProgress.shown) {
      // With a delay of 120, the window stays hidden at tick 120 and may show at 121. Zero has its
      // own test, since a poll within the job's first tick would fail the comparison.
      if (now - gProgress.jobStartTick > gProgress.showDelay || gProgress.showDelay == 0) {
        // The bars advance first so that the window's first drawing already has the right fill.
        AdvanceBars(value);
        ShowProgressWindow();
      }
    } else {
      AdvanceBars(value);
      InProgressPort([] {
        if (!gProgress.frameDrawn) DrawFrame();
        DrawBars();
        DrawLiveCount();
      });
    }
    // Kept while the window is hidden too, so once the delay is over the window still waits for
    // the counter to move.
    gProgress.lastValue = value;
  }
  SetUpdateCallback(gProgress.savedUpdate);
  if (gProgress.shown && gProgress.lastPollTick == 0) return;  // just shown: the next pass draws at once
  gProgress.lastPollTick = now;
}

WindowPtr ProgressWindow() { return gProgress.window; }
std::int16_t ProgressNesting() { return gProgress.nesting; }
std::int16_t ProgressWindowShown() { return gProgress.window ? gProgress.shown : 0; }
std::int32_t ProgressBarFillEdge() { return gProgress.fill1Edge; }
// Keeps its value after the close, until the next open sets it back to 0.
std::int16_t ProgressStopState() { return gProgress.stopState; }
