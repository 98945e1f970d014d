/*
 * Turns the platform's message queue into event records, one per call, with the time, position and
 * modifiers filled in. GetNextEvent takes messages off the queue: a few exact masks have their own
 * scan in NarrowMask, and other masks go to FullMask, which either dispatches a message to its
 * window procedure or has Translate make an event of it. EventAvail peeks and leaves the queue as
 * it is. Both paths set the shared hit code through LocateButton before a mouse event is built,
 * and end in Finish, or in NullEvent when nothing was found. Button, StillDown, GetKeys and
 * GetMouse read the input state directly, outside that path.
 */
#include "toolbox/events.h"

#include <cstring>

#include "platform/checkedcasts.h"
#include "platform/win32/rect.h"
#include "platform/win32/system.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

// Hit-test code of the button message located last. LocateButton writes it even for a message
// EventAvail merely peeked at, so it must be read before the next event call.
std::int32_t gLastHitCode = 0;
// Windows whose reference value is below this get the special frame handling in Translate: clicks
// on the caption, system menu and size boxes, and releases on the first two.
std::int32_t gReferenceThreshold = 4000;
std::int32_t gCaptionDragEnabled = 1;
// While nonzero, FullMask and the mouse-up mask answer null events without touching the queue, and
// the dialog mask leaves mouse messages queued.
std::int32_t gControlTracking = 0;

namespace {

using namespace win32;

// Raw shift state from the last ComputeModifiers call, kept because the modifiers report shift
// together with control as optionKey, not shiftKey.
std::int16_t gLastShiftDown = 0;
// Resume and suspend messages posted and not yet taken. Looking for a queued one by
// message range would turn every pending input into messages before a window takes the
// capture, so the queue is asked only while one is known to be posted.
std::int32_t gResumesPosted = 0;
std::int16_t gLastButton = 0;

// The high bit of a key state means the key is down; the low bit is the toggle state, which is
// tested separately for caps lock.
bool Down(SHORT state) { return (state & 0x8000) != 0; }

// Milliseconds to sixtieths of a second: 1000 becomes 60. The product is taken in floating point
// because milliseconds x 60 would overflow 32 bits after about 20 hours of uptime.
std::int32_t Ticks(DWORD milliseconds) { return ClampToInteger<std::int32_t>(milliseconds * 60.0 * 0.001); }

// The platform already maps the buttons for the user's swap setting in its messages
// and in the message key state: the left-button messages are the primary button's.
// Only the asynchronous state reports the physical buttons.
int PrimaryKey() { return VK_LBUTTON; }
// For GetAsyncKeyState only: with swapped buttons the primary button is physically the right one.
int PrimaryPhysicalKey() { return ButtonsSwapped() ? VK_RBUTTON : VK_LBUTTON; }
UINT PrimaryDown() { return WM_LBUTTONDOWN; }
UINT SecondaryDown() { return WM_RBUTTONDOWN; }
// Relies on the platform numbering each button's up message directly after its down message: 0x201
// and 0x202 for the left, 0x204 and 0x205 for the right.
UINT PrimaryUp() { return PrimaryDown() + 1; }
UINT SecondaryUp() { return SecondaryDown() + 1; }
// The frame-area counterparts are 0x160 below.
constexpr UINT kClientToFrame = WM_LBUTTONDOWN - WM_NCLBUTTONDOWN;
// Valid for the client button messages used here: 0x205, the right button's release, gives 0xA5,
// its frame-area counterpart.
UINT Frame(UINT clientMessage) { return clientMessage - kClientToFrame; }

bool IsButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN;
}
bool IsFrameMessage(UINT m) { return m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK; }
bool IsPrimary(UINT m) { return m == PrimaryDown() || m == PrimaryUp() || m == Frame(PrimaryDown()) || m == Frame(PrimaryUp()); }

// Bits 16 to 23 of a key message's second parameter. Key events pack it above the character: scan
// code 0x1E with 'a' (0x61) gives 0x1E61.
std::int32_t ScanCode(LPARAM lParam) { return static_cast<std::int32_t>((lParam >> 16) & 0xFF); }
// Bit 30 is the key's state before the message, so a set bit on a key-down or character message
// means auto-repeat.
bool WasDown(LPARAM lParam) { return (lParam & (1 << 30)) != 0; }

// Tells whether a resume is waiting without removing it. If the count says one is posted but the
// queue has none, the count is reset, so later calls skip the queue again.
bool ResumeQueued() {
  if (gResumesPosted <= 0) return false;
  MSG m;
  if (PeekMessageA(&m, nullptr, kMsgResume, kMsgResume, PM_NOREMOVE)) return true;
  gResumesPosted = 0;
  return false;
}

void Dispatch(const MSG& msg) {
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

// The position and hit code of a button message; frame-area messages carry the
// position in their second parameter. The copy's cursor position is set to it.
void LocateButton(MSG& msg) {
  if (IsFrameMessage(msg.message)) {
    // The halves are taken as signed, because screen coordinates are negative on a monitor left of
    // or above the primary one: 0xFFF6 is -10, not 65526.
    msg.pt = POINT{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
    gLastHitCode = static_cast<std::int32_t>(msg.wParam);
  } else {
    // A client message carries no hit code, so the default window procedure is asked for one at
    // the message's screen position. It is called directly, so the window's own procedure does not
    // take part.
    gLastHitCode = static_cast<std::int32_t>(
        DefWindowProcA(msg.hwnd, WM_NCHITTEST, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(msg.pt.x),
                                                                               static_cast<WORD>(msg.pt.y)))));
  }
}

// Expects a cleared event and a message LocateButton has seen. In a frame-area message the first
// parameter is the hit code, not the button flags, so the flag is derived from the message number
// instead.
void MakeMouseEvent(EventRecord* e, const MSG& msg, bool down) {
  bool primary = IsPrimary(msg.message);
  e->what = down ? (primary ? mouseDown : secondaryMouseDown) : (primary ? mouseUp : secondaryMouseUp);
  e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
  e->primaryFlag = primary ? 1 : 0;
  if (IsFrameMessage(msg.message))
    e->buttonFlags = (msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCLBUTTONUP) ? MK_LBUTTON : MK_RBUTTON;
  else
    e->buttonFlags = static_cast<std::int32_t>(msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
}

// The character the key itself stands for, without regard to shift. The mask keeps the low byte,
// dropping the mark the platform sets for dead keys; 0 means the key has no character.
std::int32_t KeyCharacter(WPARAM vk) { return static_cast<std::int32_t>(MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR) & 0xFF); }

// A filled event: time, position and modifiers from the message.
std::int16_t Finish(EventRecord* e, const MSG& msg) {
  // The message is stored as the caller left it, so a position set by LocateButton or a renamed
  // menu command reaches the application. The event's kind must be set already, since
  // FillEventFields chooses the modifiers by it.
  e->platformMessage = msg;
  FillEventFields(e, msg);
  return 1;
}

// The result 0 means no event, yet the record still carries the current time, cursor position and
// modifiers, so a caller can follow the mouse with null events.
std::int16_t NullEvent(EventRecord* e) {
  std::memset(e, 0, sizeof *e);
  e->when = Ticks(GetTickCount());
  POINT p{0, 0};
  GetCursorPos(&p);
  e->where = Point{p.x - gGlobalOrigin.x, p.y - gGlobalOrigin.y};
  e->modifiers = ComputeModifiers(nullptr, false);
  return 0;
}

// Which messages the event layer hands to their window procedures (and the exchange
// that puts an activating click behind the resume message).
bool ShouldDispatchMessage(MSG& msg, std::int32_t kind) {
  // Key-downs go to Translate whatever window they are for. The resume must be tested before the
  // window handle: it is posted to the thread, has no window, and would be dispatched by the next
  // test.
  if (msg.message == WM_KEYDOWN || msg.message == kMsgResume) return false;
  if (!msg.hwnd || kind >= kFirstChildKind) return true;
  bool exchange = false;
  if (msg.hwnd == gFrameWindow) {
    switch (msg.message) {
      case WM_COMMAND:
      case WM_CHAR:
      case kMsgUpdateWindow:
      case kMsgActivateRequest:
      case kMsgDroppedFiles:
      case kMsgQuit:
      case kMsgMenuBarBlocked:
        return false;
      default:
        break;
    }
    // A press on the menu bar while a resume waits would open the menu before the application
    // learns it is active, so it is put behind the resume. Other frame window messages not listed
    // above are dispatched.
    if (msg.message == Frame(PrimaryDown()) && msg.wParam == static_cast<WPARAM>(HTMENU) && ResumeQueued())
      exchange = true;
    if (!exchange) return true;
  } else {
    // Windows without a reference value paint themselves through their procedure; the paints of
    // the others go on to Translate.
    if (msg.message == WM_PAINT) return GetWRefCon(msg.hwnd) == kNoRefCon;
    if (!(IsButtonDown(msg.message) && ResumeQueued())) return false;
    exchange = true;
  }
  // A click that activates the program reaches the application after the resume.
  MSG resume;
  // ResumeQueued has just found the message, so this fills the structure. The click is then posted
  // again and the caller's message replaced: a click read ahead of a resume comes out as the
  // resume now and as the click on a later pass.
  PeekMessageA(&resume, nullptr, kMsgResume, kMsgResume, PM_REMOVE);
  // Counted off when it is translated, as every resume taken is.
  PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  msg = resume;
  return false;
}

// Makes an event of a message the full mask takes; false when the message was
// dispatched or dropped instead.
bool Translate(MSG& msg, EventRecord* e) {
  const UINT m = msg.message;
  switch (m) {
    case WM_ACTIVATE:
      e->what = activateEvt;
      e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
      return true;
    case WM_PAINT:
    case kMsgUpdateWindow:
      // With an update callback installed, painting is the window procedure's work and the
      // application sees no update event.
      if (m == WM_PAINT && GetUpdateCallback()) {
        Dispatch(msg);
        return false;
      }
      // Taking a paint message does not clear the window's update region; the platform reports the
      // paint again until the region is validated. A kMsgUpdateWindow message names the window to
      // update in its first parameter.
      e->what = updateEvt;
      e->message = reinterpret_cast<std::intptr_t>(m == WM_PAINT ? msg.hwnd : reinterpret_cast<HWND>(msg.wParam));
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: {
      LocateButton(msg);
      bool primary = IsPrimary(m);
      // LocateButton has just set the hit code; the range covers the sizing borders and corners.
      if (!primary && gLastHitCode >= HTLEFT && gLastHitCode <= HTBOTTOMRIGHT) return false;  // dropped
      if (IsFrameMessage(m) && primary && GetWRefCon(msg.hwnd) < gReferenceThreshold) {
        UINT toWindow = m == WM_NCLBUTTONDOWN ? kMsgFrameLeftDown : kMsgFrameRightDown;
        // The window gets a posted message of its own for the press, and the application still
        // receives the mouse-down below.
        if (gLastHitCode == HTSYSMENU || (gLastHitCode == HTCAPTION && gCaptionDragEnabled))
          PostMessageA(msg.hwnd, toWindow, msg.wParam, msg.lParam);
        // The minimize and maximize boxes work through the window procedure alone, so no event is
        // made.
        if (gLastHitCode == HTMINBUTTON || gLastHitCode == HTMAXBUTTON) {
          Dispatch(msg);
          return false;
        }
      }
      MakeMouseEvent(e, msg, true);
      return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
      LocateButton(msg);
      // Goes by the same threshold as the press: releases on the caption or system menu of these
      // windows go to the procedure and make no event.
      if (IsFrameMessage(m) && IsPrimary(m) && (gLastHitCode == HTCAPTION || gLastHitCode == HTSYSMENU) &&
          GetWRefCon(msg.hwnd) < gReferenceThreshold) {
        Dispatch(msg);
        return false;
      }
      MakeMouseEvent(e, msg, false);
      return true;
    case WM_KEYDOWN: {
      std::int32_t ch = KeyCharacter(msg.wParam);
      bool ctrl = Down(GetKeyState(VK_CONTROL));
      // Control with a character key makes its event here and skips Dispatch, so TranslateMessage
      // never queues a control code for it. Ctrl+S with scan code 0x1F gives 0x1F53. Repeats are
      // reported as keyDown too, not autoKey.
      if (ch && ctrl) {
        if (Down(GetKeyState(VK_SHIFT)) && ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
        e->what = keyDown;
        e->message = (ScanCode(msg.lParam) << 8) | ch;
        return true;
      }
      if (msg.wParam == VK_F4 && ctrl) return false;  // dropped
      // Arrow keys yield no character message, so their events are made here with the character
      // codes 28 to 31: left, right, up, down. The left arrow with scan code 0x4B gives 0x4B1C.
      std::int32_t arrow = 0;
      switch (msg.wParam) {
        case VK_LEFT:
          arrow = 28;
          break;
        case VK_UP:
          arrow = 30;
          break;
        case VK_RIGHT:
          arrow = 29;
          break;
        case VK_DOWN:
          arrow = 31;
          break;
        default:
          break;
      }
      if (arrow) {
        e->what = WasDown(msg.lParam) ? autoKey : keyDown;
        e->message = (ScanCode(msg.lParam) << 8) | arrow;
        return true;
      }
      Dispatch(msg);  // queues the key's character message
      return false;
    }
    case WM_KEYUP:
      if (msg.wParam == VK_CLEAR || msg.wParam == VK_CONTROL) {
        Dispatch(msg);
        return false;
      }
      // The character comes from the key, not from what was typed, so it can differ in case from
      // the one in the matching key-down event.
      e->what = keyUp;
      e->message = (ScanCode(msg.lParam) << 8) | KeyCharacter(msg.wParam);
      return true;
    case WM_CHAR:
      e->what = WasDown(msg.lParam) ? autoKey : keyDown;
      e->message = (ScanCode(msg.lParam) << 8) | static_cast<std::int32_t>(msg.wParam & 0xFF);
      return true;
    case WM_COMMAND:
      e->what = platformEvt;
      // A menu choice: the command id is in the first parameter.
      if (msg.hwnd == gFrameWindow) msg.message = kMsgMenuCommand;
      return true;
    case WM_MBUTTONDOWN:
      e->buttonFlags = static_cast<std::int32_t>(msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
      e->what = platformEvt;
      return true;
    case kMsgResume:
      // Stops at zero because ResumeQueued may already have reset the count.
      if (gResumesPosted > 0) --gResumesPosted;
      e->what = platformEvt;
      return true;
    case kMsgDroppedFiles:
    case kMsgWindowMoved:
    case kMsgQuit:
    case kMsgMenuBarBlocked:
      e->what = platformEvt;
      return true;
    case kMsgButtonClick:
    case kMsgSyntheticClick:
      e->what = mouseDown;
      e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
      e->primaryFlag = 1;
      // These messages are no real button messages, so LocateButton is not used: a button click
      // counts as hit code 1, the client area, and a synthetic click brings its code in the first
      // parameter. The position is in the second.
      gLastHitCode = m == kMsgButtonClick ? 1 : static_cast<std::int32_t>(msg.wParam);
      msg.pt = POINT{LOWORD(msg.lParam), HIWORD(msg.lParam)};
      return true;
    default:
      Dispatch(msg);
      return false;
  }
}

// Loops until a message yields an event, the queue is empty or a mouse move arrives; dispatched
// and dropped messages just continue the scan.
std::int16_t FullMask(EventRecord* e) {
  if (gControlTracking) return NullEvent(e);
  for (;;) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return NullEvent(e);
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && TranslateMenuKey(&msg)) {
      // The key became a menu command: no characters, no key event.
      DispatchMessageA(&msg);
      continue;
    }
    std::int32_t kind = GetWindowKind(msg.hwnd);
    // A negative kind is treated as a child's, so ShouldDispatchMessage sends the message to the
    // window procedure, apart from key-downs and resumes.
    if (kind < 0) kind = kFirstChildKind;
    if (ShouldDispatchMessage(msg, kind)) {
      Dispatch(msg);
      continue;
    }
    // A mouse move ends the scan, so that the main loop can follow the cursor.
    if (msg.message == WM_MOUSEMOVE) return NullEvent(e);
    // Cleared for each message, since Translate sets only the fields its case needs.
    std::memset(e, 0, sizeof *e);
    if (Translate(msg, e)) return Finish(e, msg);
  }
}

// A client button-down taken by a narrow mask.
std::int16_t ClientButtonDown(MSG& msg, EventRecord* e) {
  std::memset(e, 0, sizeof *e);
  LocateButton(msg);
  MakeMouseEvent(e, msg, true);
  return Finish(e, msg);
}

bool Take(MSG* msg, UINT message) { return PeekMessageA(msg, nullptr, message, message, PM_REMOVE) != FALSE; }
bool TakeRange(MSG* msg, UINT first, UINT last) { return PeekMessageA(msg, nullptr, first, last, PM_REMOVE) != FALSE; }

// The keyboard part of the narrow masks.
bool KeyboardMessage(EventRecord* e, bool alwaysKeyDown, std::int16_t* result) {
  MSG msg;
  while (TakeRange(&msg, WM_KEYFIRST, WM_KEYLAST)) {
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && TranslateMenuKey(&msg)) {
      DispatchMessageA(&msg);
      continue;
    }
    TranslateMessage(&msg);
    if (msg.message != WM_CHAR) continue;  // its character message follows
    std::memset(e, 0, sizeof *e);
    e->what = alwaysKeyDown || !WasDown(msg.lParam) ? keyDown : autoKey;
    e->message = (ScanCode(msg.lParam) << 8) | static_cast<std::int32_t>(msg.wParam & 0xFF);
    *result = Finish(e, msg);
    return true;
  }
  return false;
}

// The mouse part of masks 42 and 330; true when it ended the call.
bool MouseMessages(EventRecord* e, std::int16_t* result) {
  MSG msg;
  while (TakeRange(&msg, WM_MOUSEFIRST, WM_MOUSELAST)) {
    if (msg.message == PrimaryDown() || msg.message == SecondaryDown()) {
      *result = ClientButtonDown(msg, e);
      return true;
    }
    if (msg.message == WM_MOUSEMOVE) {
      *result = NullEvent(e);
      return true;
    }
    Dispatch(msg);
  }
  return false;
}

// A cleared event of one kind naming a window, finished from its message.
std::int16_t WindowEvent(EventRecord* e, std::int16_t what, HWND window, const MSG& msg) {
  std::memset(e, 0, sizeof *e);
  e->what = what;
  e->message = reinterpret_cast<std::intptr_t>(window);
  return Finish(e, msg);
}

// Looks for activations first, then paints, then posted update requests. After a dispatch the scan
// starts over, so an activation that arrived meanwhile still comes before the next paint.
bool UpdateMessages(EventRecord* e, bool withActivation, std::int16_t* result) {
  MSG msg;
  for (;;) {
    bool found = false;
    if (withActivation && Take(&msg, WM_ACTIVATE)) {
      found = true;
      // The frame window's activation belongs to its own procedure and is not reported.
      if (msg.hwnd == gFrameWindow) {
        Dispatch(msg);
        continue;
      }
      *result = WindowEvent(e, activateEvt, msg.hwnd, msg);
      return true;
    }
    if (Take(&msg, WM_PAINT)) {
      found = true;
      std::int32_t kind = GetWindowKind(msg.hwnd);
      // Application windows are those of a kind below the child kinds, other than the frame, with
      // a reference value. Paints of the rest are dispatched; their procedures must validate the
      // region, or the same paint would be found again.
      bool layerWindow = kind >= 0 && kind < kFirstChildKind && msg.hwnd != gFrameWindow &&
                         GetWRefCon(msg.hwnd) != kNoRefCon;
      if (!layerWindow || GetUpdateCallback()) {
        Dispatch(msg);
        continue;
      }
      *result = WindowEvent(e, updateEvt, msg.hwnd, msg);
      return true;
    }
    if (Take(&msg, kMsgUpdateWindow)) {
      *result = WindowEvent(e, updateEvt, reinterpret_cast<HWND>(msg.wParam), msg);
      return true;
    }
    if (!found) return false;
  }
}

std::int16_t NarrowMask(std::int16_t mask, EventRecord* e) {
  MSG msg;
  std::int16_t result = 0;
  // The mask is compared as a whole, not bit by bit: a combination not listed here is handled by
  // FullMask and can return events of kinds outside the mask.
  switch (mask) {
    case mDownMask:
      // Takes presses in client areas alone; those on window frames stay queued.
      if (Take(&msg, PrimaryDown()) || Take(&msg, SecondaryDown())) return ClientButtonDown(msg, e);
      return NullEvent(e);
    case mUpMask:
      if (gControlTracking) return NullEvent(e);
      for (;;) {
        // Client mouse messages are used up before the frame-area releases are looked for; those
        // other than releases and moves are dispatched on the way.
        if (TakeRange(&msg, WM_MOUSEFIRST, WM_MBUTTONDBLCLK)) {
          if (msg.message == PrimaryUp() || msg.message == SecondaryUp()) break;
          if (msg.message == WM_MOUSEMOVE) return NullEvent(e);
          Dispatch(msg);
          continue;
        }
        if (Take(&msg, Frame(PrimaryUp())) || Take(&msg, Frame(SecondaryUp()))) break;
        return NullEvent(e);
      }
      std::memset(e, 0, sizeof *e);
      LocateButton(msg);
      MakeMouseEvent(e, msg, false);
      return Finish(e, msg);
    case keysMask:
      if (KeyboardMessage(e, false, &result)) return result;
      return NullEvent(e);
    case mouseAndKeysMask:
      if (MouseMessages(e, &result) || KeyboardMessage(e, false, &result)) return result;
      return NullEvent(e);
    case updateMask:
      if (UpdateMessages(e, false, &result)) return result;
      return NullEvent(e);
    case updateActivateMask:
      if (UpdateMessages(e, true, &result)) return result;
      return NullEvent(e);
    case dialogEventsMask:
      // The order sets the priority in dialogs: updates and activations, then the mouse, then
      // keys. While a control is tracked, mouse messages stay in the queue for the tracking code.
      if (UpdateMessages(e, true, &result)) return result;
      if (!gControlTracking && MouseMessages(e, &result)) return result;
      if (KeyboardMessage(e, true, &result)) return result;
      return NullEvent(e);
    default:
      return FullMask(e);
  }
}

bool Peek(MSG* msg, UINT message) { return PeekMessageA(msg, nullptr, message, message, PM_NOREMOVE) != FALSE; }

}  // namespace

void PostResume(std::int32_t resumed) {
  // Counted only when the post succeeded, because ResumeQueued trusts a count of zero without
  // asking the queue.
  if (PostThreadMessageA(GetCurrentThreadId(), kMsgResume, resumed ? 1 : 0, 0)) ++gResumesPosted;
}

bool ButtonsSwapped() { return GetSystemMetrics(SM_SWAPBUTTON) != 0; }

std::int16_t ComputeModifiers(const MSG* msg, bool clientMouse) {
  bool ctrl;
  bool shift;
  // A client mouse message records control and shift as they were at the click; otherwise the
  // first parameter means something else and the key state is used. Alt has no such flag, so it is
  // read from the key state in both cases.
  if (clientMouse && msg) {
    ctrl = (msg->wParam & MK_CONTROL) != 0;
    shift = (msg->wParam & MK_SHIFT) != 0;
  } else {
    ctrl = Down(GetKeyState(VK_CONTROL));
    shift = Down(GetKeyState(VK_SHIFT));
  }
  bool alt = Down(GetKeyState(VK_MENU));
  std::int16_t mods = 0;
  // Combinations map to single modifiers: control alone is cmdKey, control with shift is optionKey
  // with neither cmdKey nor shiftKey, control with alt is controlKey. All three together give
  // optionKey and controlKey.
  if (ctrl && !shift && !alt) mods |= cmdKey;
  if (shift && !ctrl) mods |= shiftKey;
  if (GetKeyState(VK_CAPITAL) & 1) mods |= alphaLock;
  if (ctrl && shift) mods |= optionKey;
  if (ctrl && alt) mods |= controlKey;
  if (Down(GetKeyState(PrimaryKey()))) mods |= btnState;
  gLastShiftDown = shift ? 1 : 0;
  return mods;
}

void FillEventFields(EventRecord* e, const MSG& msg) {
  e->when = Ticks(msg.time);
  e->where = Point{msg.pt.x - gGlobalOrigin.x, msg.pt.y - gGlobalOrigin.y};
  bool mouse = e->what == mouseDown || e->what == mouseUp || e->what == secondaryMouseDown ||
               e->what == secondaryMouseUp;
  // Frame-area and synthetic clicks hold no key flags in their first parameter, so they must not
  // be read as client mouse messages.
  bool synthetic = msg.message == kMsgButtonClick || msg.message == kMsgSyntheticClick;
  bool clientMouse = mouse && !synthetic && !IsFrameMessage(msg.message);
  std::int16_t mods = ComputeModifiers(&msg, clientMouse);
  if (mouse) {
    // For mouse events the button bit follows the event, not the key state: set for a press and
    // clear for a release, with the secondary button too.
    mods = static_cast<std::int16_t>(mods & ~btnState);
    if (e->what == mouseDown || e->what == secondaryMouseDown) mods |= btnState;
  }
  if (e->what == activateEvt && msg.lParam != 0) mods |= activeFlag;
  e->modifiers = mods;
}

std::int16_t GetNextEvent(std::int16_t mask, EventRecord* event) {
  std::memset(event, 0, sizeof *event);
  return NarrowMask(mask, event);
}

// Unlike GetNextEvent it tests the mask bit by bit and removes nothing, so the same event is found
// again until it is taken. The order is fixed, not the queue's: dialog focus, presses, keys,
// releases. Update and activate bits are not looked at.
std::int16_t EventAvail(std::int16_t mask, EventRecord* event) {
  std::memset(event, 0, sizeof *event);
  MSG msg;
  // The depth indexes the innermost open dialog and is negative when there is none.
  if (gDialogDepth >= 0 && Peek(&msg, kMsgEditFocus)) {
    event->what = platformEvt;
    event->message = reinterpret_cast<std::intptr_t>(gDialogWindows[gDialogDepth]);
    gLastHitCode = 1;
    return Finish(event, msg);
  }
  if (mask & mDownMask) {
    for (UINT m : {PrimaryDown(), Frame(PrimaryDown()), SecondaryDown(), Frame(SecondaryDown())}) {
      if (!Peek(&msg, m)) continue;
      LocateButton(msg);
      MakeMouseEvent(event, msg, true);
      return Finish(event, msg);
    }
  }
  if (mask & (keyDownMask | autoKeyMask)) {
    if (Peek(&msg, WM_CHAR)) {
      event->what = WasDown(msg.lParam) ? autoKey : keyDown;
      event->message = (ScanCode(msg.lParam) << 8) | static_cast<std::int32_t>(msg.wParam & 0xFF);
      return Finish(event, msg);
    }
    // A key-down not yet translated has no character message, so the character is worked out from
    // the key.
    if (Peek(&msg, WM_KEYDOWN)) {
      event->what = WasDown(msg.lParam) ? autoKey : keyDown;
      event->message = (ScanCode(msg.lParam) << 8) | KeyCharacter(msg.wParam);
      return Finish(event, msg);
    }
  }
  if (mask & mUpMask) {
    for (UINT m : {PrimaryUp(), Frame(PrimaryUp()), SecondaryUp(), Frame(SecondaryUp())}) {
      if (!Peek(&msg, m)) continue;
      LocateButton(msg);
      MakeMouseEvent(event, msg, false);
      return Finish(event, msg);
    }
  }
  return NullEvent(event);
}

std::int16_t Button() {
  // Reads the physical state at this moment, so it needs no message to be taken first.
  gLastButton = Down(GetAsyncKeyState(PrimaryPhysicalKey())) ? 1 : 0;
  return gLastButton;
}

std::int16_t StillDown() {
  // This state advances as messages are taken, so it can still say down when the release is
  // waiting in the queue; the peek below settles that.
  if (!Down(GetKeyState(PrimaryKey()))) return 0;
  WindowPtr port = CurrentPort();
  // The capture brings a release outside the window to this thread's queue too.
  if (port) SetCapture(port);
  // Paints of the update callback's windows and of stacked dialogs' items go on.
  MSG msg;
  // A paint stays pending until its window validates it, so the count bounds the loop if one never
  // does. A paint that is neither the callback's nor a dialog item's stops it and is left for the
  // event calls.
  for (int guard = 0; guard < 256 && Peek(&msg, WM_PAINT); ++guard) {
    if (!GetUpdateCallback() && !IsDialogItemWindow(msg.hwnd)) break;
    if (!Take(&msg, WM_PAINT)) break;
    DispatchMessageA(&msg);
  }
  // The release is only peeked at, so a later event call still receives the mouse-up.
  bool released = Peek(&msg, PrimaryUp()) || Peek(&msg, Frame(PrimaryUp()));
  // The capture only held the release for the peek: kept, it would take every later click.
  ReleaseCapture();
  return released ? 0 : 1;
}

void GetKeys(KeyMap keys) {
  // The array parameter is really a pointer, so the size is taken from the type.
  std::memset(keys, 0, sizeof(KeyMap));
  // Key n is bit n mod 8 of byte n div 8: key 51 sets bit 3 of byte 6. The mask keeps the index
  // within 16 bytes.
  auto set = [&](int n) { keys[(n >> 3) & 15] |= static_cast<std::uint8_t>(1u << (n & 7)); };
  BYTE state[256] = {};
  GetKeyboardState(state);
  auto down = [&](UINT vk) { return (state[vk] & 0x80) != 0; };
  // The modifiers are read as they are now, while the state array reflects the messages this
  // thread has taken so far.
  bool ctrl = Down(GetAsyncKeyState(VK_CONTROL));
  bool shift = Down(GetAsyncKeyState(VK_SHIFT));
  bool alt = Down(GetAsyncKeyState(VK_MENU));
  struct Entry {
    UINT vk;
    int key;
  };
  static constexpr Entry kTable[] = {
      {VK_BACK, 51},     {VK_TAB, 48},      {VK_CLEAR, 71},    {VK_RETURN, 42},   {VK_ESCAPE, 36},
      {VK_SPACE, 52},    {VK_NUMPAD0, 82},  {VK_NUMPAD1, 83},  {VK_NUMPAD2, 84},  {VK_NUMPAD3, 85},
      {VK_NUMPAD4, 86},  {VK_NUMPAD5, 87},  {VK_NUMPAD6, 88},  {VK_NUMPAD7, 89},  {VK_NUMPAD8, 91},
      {VK_NUMPAD9, 92},  {VK_MULTIPLY, 66}, {VK_ADD, 77},      {VK_SUBTRACT, 72}, {VK_DECIMAL, 65},
      {VK_DIVIDE, 70},   {'0', 29},         {'1', 18},         {'2', 19},         {'3', 20},
      {'4', 21},         {'5', 23},         {'6', 22},         {'7', 26},         {'8', 28},
      {'9', 25},         {'A', 0},          {'B', 45},         {'C', 9},          {'D', 2},
      {'E', 14},         {'F', 3},          {'G', 5},          {'H', 4},          {'J', 38},
      {'K', 40},         {'L', 37},         {'M', 43},         {'N', 46},         {'Q', 12},
      {'R', 15},         {'S', 1},          {'T', 17},         {'V', 11},         {'W', 13},
      {'X', 8},          {'Y', 16},         {'Z', 7},
  };
  for (const Entry& e : kTable)
    if (down(e.vk)) set(e.key);
  // The same combinations as in ComputeModifiers, so control with shift sets key 34 and neither 32
  // nor 47.
  if (shift && !ctrl) set(32);
  if (ctrl && shift) set(34);
  if (state[VK_CAPITAL] & 1) set(33);
  if (alt && ctrl) set(35);
  if (ctrl && !shift && !alt) set(47);
}

void GetMouse(Point* where) {
  POINT p{0, 0};
  GetCursorPos(&p);
  WindowPtr port = CurrentPort();
  // With a port other than the frame window, the position is held inside the frame's client area.
  // This is done in screen coordinates, so it must come before the conversion to the port.
  if (port != gFrameWindow && gFrameWindow) {
    RECT client;
    GetClientRect(gFrameWindow, &client);
    POINT origin{0, 0};
    ClientToScreen(gFrameWindow, &origin);
    OffsetRect(&client, origin.x, origin.y);
    if (p.x < client.left) p.x = client.left;
    // The right and bottom edges lie outside the rectangle: with a right edge of 900, a cursor at
    // 950 becomes 899.
    if (p.x >= client.right) p.x = client.right - 1;
    if (p.y < client.top) p.y = client.top;
    if (p.y >= client.bottom) p.y = client.bottom - 1;
  }
  // Screen to client first, then device to logical units, as the mapping of the port's device
  // context expects client positions. Without a port the position stays in screen coordinates at
  // this step.
  if (port) ScreenToClient(port, &p);
  if (gCurrentPortDC) DPtoLP(gCurrentPortDC, &p, 1);
  *where = Point{p.x, p.y};
}

std::int16_t LastEventShiftDown() { return gLastShiftDown; }

void SetReferenceThreshold(std::int32_t threshold) { gReferenceThreshold = threshold; }

void SetCaptionDragEnabled(std::int32_t enabled) { gCaptionDragEnabled = enabled; }
