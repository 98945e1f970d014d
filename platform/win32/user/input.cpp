// Input: raw events from the host, turned into mouse and keyboard messages as the queue is
// read; the key state tables, key translation (a US layout) and the cursor position.
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/system.h"
#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Turns host input into window messages in two stages. The input functions update the async key
// table at once and append a raw event; TakeInput later converts raw events one at a time,
// choosing the target window only then, so capture, focus and activation are those at reading
// time. Converted messages wait in a second queue until a matching read takes them, and removing
// one updates the sync key table. The async table therefore shows the newest input, while the sync
// table shows what the program has read so far.
enum class RawKind { Move, Button, Wheel, Key, Char };

// Carries what conversion needs from the moment of input, such as modifier state and position,
// because the tables may have moved on by the time it is read. Which fields count depends on the
// kind.
struct RawEvent {
  RawKind kind;
  POINT pt{0, 0};
  int button = 0;  // logical: 0 left, 1 right, 2 middle
  bool down = false;
  int delta = 0;
  UINT vk = 0;
  UINT scan = 0;
  bool extended = false;
  bool prevDown = false;
  bool alt = false;
  bool ctrl = false;
  BYTE ch = 0;
  DWORD time = 0;
  WPARAM keys = 0;  // MK_ flags after the event
};

// Remembers the last press as a possible first half of a double click. Button -1 means there is
// none, since no real button matches it.
struct LastClick {
  int button = -1;
  DWORD time = 0;
  POINT pt{0, 0};
  HWND hwnd = nullptr;
  bool nonClient = false;
};

struct InputState {
  std::deque<RawEvent> raw;
  // Messages a filter passed over stay here in order for a later read.
  std::deque<MSG> converted;
  // Bit 0x80 means down and bit 0x01 is the toggle, flipped on each fresh press.
  BYTE async[256]{};
  BYTE sync[256]{};
  POINT cursor{0, 0};
  bool swap = false;
  UINT doubleClickTime = 500;
  LastClick last;
  // Scan code of the latest key press, lent to characters that the host delivers separately.
  UINT lastScan = 0;
};

InputState& I() {
  static InputState* state = [] {
    auto* s = new InputState;
    // Num Lock starts switched on, so the keypad gives digits until it is toggled.
    s->async[VK_NUMLOCK] = s->sync[VK_NUMLOCK] = 0x01;
    return s;
  }();
  return *state;
}

// One physical key. The characters are those without and with Shift, and 0 means the key makes
// none. Some virtual keys appear twice, so table order matters: lookups take the first match.
struct KeyDef {
  UINT vk;
  UINT scan;
  bool extended;
  char normal;
  char shifted;
};

// Set-1 scan codes of a US keyboard.
constexpr KeyDef kKeys[] = {
    {VK_ESCAPE, 0x01, false, 27, 27},
    {'1', 0x02, false, '1', '!'},
    {'2', 0x03, false, '2', '@'},
    {'3', 0x04, false, '3', '#'},
    {'4', 0x05, false, '4', '$'},
    {'5', 0x06, false, '5', '%'},
    {'6', 0x07, false, '6', '^'},
    {'7', 0x08, false, '7', '&'},
    {'8', 0x09, false, '8', '*'},
    {'9', 0x0A, false, '9', '('},
    {'0', 0x0B, false, '0', ')'},
    {VK_OEM_MINUS, 0x0C, false, '-', '_'},
    {VK_OEM_PLUS, 0x0D, false, '=', '+'},
    {VK_BACK, 0x0E, false, 8, 8},
    {VK_TAB, 0x0F, false, 9, 9},
    {'Q', 0x10, false, 'q', 'Q'},
    {'W', 0x11, false, 'w', 'W'},
    {'E', 0x12, false, 'e', 'E'},
    {'R', 0x13, false, 'r', 'R'},
    {'T', 0x14, false, 't', 'T'},
    {'Y', 0x15, false, 'y', 'Y'},
    {'U', 0x16, false, 'u', 'U'},
    {'I', 0x17, false, 'i', 'I'},
    {'O', 0x18, false, 'o', 'O'},
    {'P', 0x19, false, 'p', 'P'},
    {VK_OEM_4, 0x1A, false, '[', '{'},
    {VK_OEM_6, 0x1B, false, ']', '}'},
    {VK_RETURN, 0x1C, false, 13, 13},
    {VK_CONTROL, 0x1D, false, 0, 0},
    {'A', 0x1E, false, 'a', 'A'},
    {'S', 0x1F, false, 's', 'S'},
    {'D', 0x20, false, 'd', 'D'},
    {'F', 0x21, false, 'f', 'F'},
    {'G', 0x22, false, 'g', 'G'},
    {'H', 0x23, false, 'h', 'H'},
    {'J', 0x24, false, 'j', 'J'},
    {'K', 0x25, false, 'k', 'K'},
    {'L', 0x26, false, 'l', 'L'},
    {VK_OEM_1, 0x27, false, ';', ':'},
    {VK_OEM_7, 0x28, false, '\'', '"'},
    {VK_OEM_3, 0x29, false, '`', '~'},
    {VK_SHIFT, 0x2A, false, 0, 0},
    {VK_OEM_5, 0x2B, false, '\\', '|'},
    {'Z', 0x2C, false, 'z', 'Z'},
    {'X', 0x2D, false, 'x', 'X'},
    {'C', 0x2E, false, 'c', 'C'},
    {'V', 0x2F, false, 'v', 'V'},
    {'B', 0x30, false, 'b', 'B'},
    {'N', 0x31, false, 'n', 'N'},
    {'M', 0x32, false, 'm', 'M'},
    {VK_OEM_COMMA, 0x33, false, ',', '<'},
    {VK_OEM_PERIOD, 0x34, false, '.', '>'},
    {VK_OEM_2, 0x35, false, '/', '?'},
    {VK_SHIFT, 0x36, false, 0, 0},
    {VK_MULTIPLY, 0x37, false, '*', '*'},
    {VK_MENU, 0x38, false, 0, 0},
    {VK_SPACE, 0x39, false, ' ', ' '},
    {VK_CAPITAL, 0x3A, false, 0, 0},
    {VK_F1, 0x3B, false, 0, 0},
    {VK_F2, 0x3C, false, 0, 0},
    {VK_F3, 0x3D, false, 0, 0},
    {VK_F4, 0x3E, false, 0, 0},
    {VK_F5, 0x3F, false, 0, 0},
    {VK_F6, 0x40, false, 0, 0},
    {VK_F7, 0x41, false, 0, 0},
    {VK_F8, 0x42, false, 0, 0},
    {VK_F9, 0x43, false, 0, 0},
    {VK_F10, 0x44, false, 0, 0},
    {VK_NUMLOCK, 0x45, true, 0, 0},
    {VK_SCROLL, 0x46, false, 0, 0},
    {VK_NUMPAD7, 0x47, false, '7', '7'},
    {VK_NUMPAD8, 0x48, false, '8', '8'},
    {VK_NUMPAD9, 0x49, false, '9', '9'},
    {VK_SUBTRACT, 0x4A, false, '-', '-'},
    {VK_NUMPAD4, 0x4B, false, '4', '4'},
    {VK_NUMPAD5, 0x4C, false, '5', '5'},
    {VK_NUMPAD6, 0x4D, false, '6', '6'},
    {VK_ADD, 0x4E, false, '+', '+'},
    {VK_NUMPAD1, 0x4F, false, '1', '1'},
    {VK_NUMPAD2, 0x50, false, '2', '2'},
    {VK_NUMPAD3, 0x51, false, '3', '3'},
    {VK_NUMPAD0, 0x52, false, '0', '0'},
    {VK_DECIMAL, 0x53, false, '.', '.'},
    {VK_OEM_102, 0x56, false, '\\', '|'},
    {VK_F11, 0x57, false, 0, 0},
    {VK_F12, 0x58, false, 0, 0},
    {VK_RETURN, 0x1C, true, 13, 13},
    {VK_CONTROL, 0x1D, true, 0, 0},
    {VK_DIVIDE, 0x35, true, '/', '/'},
    {VK_SNAPSHOT, 0x37, true, 0, 0},
    {VK_MENU, 0x38, true, 0, 0},
    {VK_PAUSE, 0x45, false, 0, 0},
    {VK_HOME, 0x47, true, 0, 0},
    {VK_UP, 0x48, true, 0, 0},
    {VK_PRIOR, 0x49, true, 0, 0},
    {VK_LEFT, 0x4B, true, 0, 0},
    {VK_RIGHT, 0x4D, true, 0, 0},
    {VK_END, 0x4F, true, 0, 0},
    {VK_DOWN, 0x50, true, 0, 0},
    {VK_NEXT, 0x51, true, 0, 0},
    {VK_INSERT, 0x52, true, 0, 0},
    {VK_DELETE, 0x53, true, 0, 0},
    {VK_LWIN, 0x5B, true, 0, 0},
    {VK_RWIN, 0x5C, true, 0, 0},
    {VK_APPS, 0x5D, true, 0, 0},
    {VK_CLEAR, 0x4C, false, 0, 0},
};

// Where a key has two entries the earlier wins: VK_RETURN gives the main Enter key, not the
// extended one on the keypad.
const KeyDef* ByVk(UINT vk) {
  for (const KeyDef& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

// Keypad keys without Num Lock move the caret.
UINT KeypadNavigation(UINT scan) {
  switch (scan) {
    case 0x47: return VK_HOME;
    case 0x48: return VK_UP;
    case 0x49: return VK_PRIOR;
    case 0x4B: return VK_LEFT;
    case 0x4C: return VK_CLEAR;
    case 0x4D: return VK_RIGHT;
    case 0x4F: return VK_END;
    case 0x50: return VK_DOWN;
    case 0x51: return VK_NEXT;
    case 0x52: return VK_INSERT;
    case 0x53: return VK_DELETE;
  }
  return 0;
}

UINT VkFromScan(UINT scan, bool extended) {
  // With Num Lock off, scan code 0x47 gives VK_HOME; with it on, the table gives VK_NUMPAD7.
  // Extended codes belong to the separate navigation keys and skip this.
  if (!extended && !(I().async[VK_NUMLOCK] & 1))
    if (UINT nav = KeypadNavigation(scan)) return nav;
  for (const KeyDef& k : kKeys)
    if (k.scan == scan && k.extended == extended) return k.vk;
  // If no entry agrees on the extended flag, the scan code alone decides: an extended 0x1E still
  // gives 'A'.
  for (const KeyDef& k : kKeys)
    if (k.scan == scan) return k.vk;
  return 0;
}

// Tells the left key from the right. The Shift keys differ in scan code, while Control and Alt
// share one and differ in the extended flag. Other keys give 0.
UINT Specific(UINT vk, UINT scan, bool extended) {
  if (vk == VK_SHIFT) return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
  if (vk == VK_CONTROL) return extended ? VK_RCONTROL : VK_LCONTROL;
  if (vk == VK_MENU) return extended ? VK_RMENU : VK_LMENU;
  return 0;
}

// Updates a key in one table, together with its left or right variant when there is one. The
// generic entry, such as VK_SHIFT, is down while either side is held.
void SetDown(BYTE* table, UINT vk, UINT specific, bool down, bool toggle) {
  if (down) {
    if (toggle) table[vk] ^= 0x01;
    table[vk] |= 0x80;
    if (specific) table[specific] |= 0x80;
  } else {
    if (specific) {
      table[specific] &= 0x7F;
      UINT other = specific ^ 1u;  // the left and right keys are neighbours
      // With both Shift keys held, releasing the left clears only its own entry; VK_SHIFT is
      // cleared when the right comes up too.
      if (!(table[other] & 0x80)) table[vk] &= 0x7F;
    } else {
      table[vk] &= 0x7F;
    }
  }
}

// The character a key makes with the given key state, or 0.
BYTE KeyCharacter(UINT vk, const BYTE* state) {
  bool shift = (state[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (state[VK_CONTROL] & 0x80) != 0;
  bool alt = (state[VK_MENU] & 0x80) != 0;
  bool caps = (state[VK_CAPITAL] & 0x01) != 0;
  // Control and Alt together make no character in this layout.
  if (ctrl && alt) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Control with a letter gives its place in the alphabet, so Ctrl+C is 'C' - 'A' + 1 = 3.
    if (ctrl) return static_cast<BYTE>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other. Virtual keys for letters are their capitals, and
    // adding 32 makes the small letter.
    return static_cast<BYTE>((shift != caps) ? vk : vk + 32);
  }
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      case VK_RETURN: return 10;
      case VK_BACK: return 127;
      case VK_CANCEL: return 3;
      case VK_SPACE: return ' ';
      case '6': return shift ? 30 : 0;
      case VK_OEM_MINUS: return shift ? 31 : 0;
      default: return 0;
    }
  }
  // VK_CANCEL has no entry in the key table, so it is answered before the lookup.
  if (vk == VK_CANCEL) return 3;
  const KeyDef* k = ByVk(vk);
  if (!k) return 0;
  return static_cast<BYTE>(shift ? k->shifted : k->normal);
}

WPARAM LogicalKeys() {
  InputState& in = I();
  WPARAM keys = 0;
  // The async table records physical buttons, so swapping happens here: with buttons swapped, the
  // physical right button counts as MK_LBUTTON.
  BYTE left = in.swap ? in.async[VK_RBUTTON] : in.async[VK_LBUTTON];
  BYTE right = in.swap ? in.async[VK_LBUTTON] : in.async[VK_RBUTTON];
  if (left & 0x80) keys |= MK_LBUTTON;
  if (right & 0x80) keys |= MK_RBUTTON;
  if (in.async[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
  if (in.async[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
  if (in.async[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
  return keys;
}

LPARAM Point(POINT p) { return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// Stamps the message with the event's own time and screen position, not those of the moment it is
// converted.
void Emit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const RawEvent& e) {
  I().converted.push_back(MSG{hwnd, message, wParam, lParam, e.time, e.pt});
}

UINT ButtonMessage(int button, bool down, bool dbl, bool nonClient) {
  // Rows are left, right and middle; columns are down, up and double click.
  static constexpr UINT client[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                        {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                        {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
  UINT m = client[button][down ? (dbl ? 2 : 0) : 1];
  // Non-client messages follow WM_NCMOUSEMOVE in the same order as the client ones follow
  // WM_MOUSEMOVE: 0x0201 - 0x0200 + 0x00A0 gives WM_NCLBUTTONDOWN, 0x00A1.
  return nonClient ? m - WM_MOUSEMOVE + WM_NCMOUSEMOVE : m;
}

// Finds the target, lets it set the cursor, activates its top-level window on a press, and then
// queues the message. The cursor and activation steps send messages directly, so they run during
// conversion, before the program reads the mouse message itself.
void ConvertMouse(const RawEvent& e) {
  State& s = S();
  HWND target;
  LRESULT hit = HTCLIENT;
  // A capture handle whose window is gone counts as no capture, and the window under the point is
  // used instead.
  bool captured = W(s.capture) != nullptr;
  if (captured) {
    target = s.capture;
  } else {
    target = WindowAtPoint(e.pt, &hit);
  }
  Window* w = W(target);
  if (!w) return;
  UINT mouseMsg = e.kind == RawKind::Move ? WM_MOUSEMOVE : ButtonMessage(e.button, e.down, false, false);
  if (!captured) {
    Send(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(mouseMsg)));
    // The cursor handler may have destroyed the window. A hit of HTERROR drops the event after the
    // cursor message, so the window gets no mouse message.
    if (!(w = W(target)) || hit == HTERROR) return;
  }
  if (e.kind == RawKind::Button && e.down && !captured) {
    Window* top = TopLevelOf(w);
    // Only a press on a top-level window that isn't already active asks about activation. The
    // desktop never does.
    if (top && !top->isDesktop && !(top->style & WS_CHILD) && s.active != top->handle) {
      LRESULT r = Send(w, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                       MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(mouseMsg)));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
        if (Window* t = W(top->handle)) ActivateWindow(t, WA_CLICKACTIVE);
      // The two "eat" answers discard the press, so nothing is queued for it.
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return;
      if (!(w = W(target))) return;
    }
  }
  // A capturing window gets client messages wherever the pointer is.
  bool nonClient = !captured && hit != HTCLIENT;
  if (e.kind == RawKind::Move) {
    if (nonClient)
      Emit(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), Point(e.pt), e);
    else {
      // Client messages carry coordinates relative to the client area, which may be negative under
      // capture. Non-client ones keep screen coordinates.
      POINT o = ClientOrigin(w);
      Emit(target, WM_MOUSEMOVE, e.keys, Point(POINT{e.pt.x - o.x, e.pt.y - o.y}), e);
    }
    return;
  }
  bool dbl = false;
  if (e.down) {
    InputState& in = I();
    LastClick& last = in.last;
    // The metrics give the full width and height of the allowed area, centred on the first press,
    // so a width of 4 permits 2 pixels either way.
    int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // A pair needs the same button, window and area, close enough in time and place. The time
    // difference is unsigned and stays right when the tick count wraps past zero.
    bool pair = last.button == e.button && last.hwnd == target && last.nonClient == nonClient &&
                e.time - last.time <= in.doubleClickTime && std::abs(e.pt.x - last.pt.x) <= cx &&
                std::abs(e.pt.y - last.pt.y) <= cy;
    // In the client area the class must ask for double clicks with CS_DBLCLKS; the frame gets them
    // regardless.
    if (pair && (nonClient || (w->cls && (w->cls->style & CS_DBLCLKS)))) {
      dbl = true;
      // Forgetting the press makes a third quick click an ordinary one that may begin a new pair.
      last.button = -1;
    } else {
      last = LastClick{e.button, e.time, e.pt, target, nonClient};
    }
  }
  UINT message = ButtonMessage(e.button, e.down, dbl, nonClient);
  if (nonClient) {
    Emit(target, message, static_cast<WPARAM>(hit), Point(e.pt), e);
  } else {
    POINT o = ClientOrigin(w);
    Emit(target, message, e.keys, Point(POINT{e.pt.x - o.x, e.pt.y - o.y}), e);
  }
}

void ConvertKey(const RawEvent& e) {
  State& s = S();
  HWND target = GetFocus();
  // A key is a system key while Alt is held without Control, and F10 is one by itself.
  bool sys = ((e.alt || e.vk == VK_MENU) && !e.ctrl) || e.vk == VK_F10;
  if (!target) {
    target = GetActiveWindow();
    // With no focus window, keys go to the active window and always as system keys.
    sys = true;
  }
  if (!target) return;
  (void)s;
  // Packs a repeat count of 1, the scan code in bits 16 to 23, the extended flag in 24, Alt in 29
  // and the previous state in 30. A first press of A (scan 0x1E) gives 0x001E0001; its release
  // also sets bits 30 and 31, giving 0xC01E0001.
  LPARAM data = 1 | static_cast<LPARAM>((e.scan & 0xFF) << 16) | (e.extended ? (1 << 24) : 0) |
                (e.alt ? (1 << 29) : 0) | (e.prevDown ? (1 << 30) : 0);
  if (!e.down) data |= static_cast<LPARAM>(0x80000000u);
  UINT message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  Emit(target, message, e.vk, static_cast<LPARAM>(static_cast<DWORD>(data)), e);
}

void Queue(RawEvent e) {
  e.time = GetTickCount();
  I().raw.push_back(e);
}

}  // namespace

bool HasRawInput() { return !I().raw.empty(); }

bool InputPending() { return !I().raw.empty() || !I().converted.empty(); }

// Puts a button press back as if it had just happened, so that it is converted afresh and may
// reach another window. The button number is logical, as in the other raw events.
void ReturnPressToInput(POINT at, int button) {
  InputState& in = I();
  RawEvent e{RawKind::Button};
  e.pt = at;
  e.button = button;
  e.down = true;
  e.time = GetTickCount();
  e.keys = LogicalKeys();
  // It goes to the front to be read before input that arrived later, such as the matching release.
  in.raw.push_front(e);
  // The press is a new one where it lands, never the second of a double click.
  in.last.button = -1;
  WakeQueue();
}

// Converts one raw event. True means an event was used up, not that a message came of it: with no
// target window it simply vanishes.
bool ConvertNextInput() {
  InputState& in = I();
  if (in.raw.empty()) return false;
  RawEvent e = in.raw.front();
  // The event is copied and removed before conversion, since the messages sent from there may run
  // code that reads input again.
  in.raw.pop_front();
  switch (e.kind) {
    case RawKind::Move:
    case RawKind::Button:
      ConvertMouse(e);
      break;
    case RawKind::Wheel: {
      // The wheel follows the keyboard focus, not the pointer, and its position stays in screen
      // coordinates.
      HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
      if (target) Emit(target, WM_MOUSEWHEEL, MAKELONG(static_cast<WORD>(e.keys), static_cast<WORD>(e.delta)), Point(e.pt), e);
      break;
    }
    case RawKind::Key:
      ConvertKey(e);
      break;
    case RawKind::Char: {
      HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
      if (target) Emit(target, WM_CHAR, e.ch, static_cast<LPARAM>(1 | ((e.scan & 0xFF) << 16)), e);
      break;
    }
  }
  return true;
}

// Returns the first message that fits the filter, converting raw events only when none of the
// waiting ones fits. False means the raw events have run out. With remove false the message stays
// queued and the sync table is untouched.
bool TakeInput(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  InputState& in = I();
  // Marks how far the queue has been tested, so messages already refused aren't compared again
  // after each conversion.
  std::size_t checked = 0;
  for (;;) {
    for (std::size_t i = checked; i < in.converted.size(); ++i) {
      MSG& m = in.converted[i];
      if (m.hwnd && !W(m.hwnd)) {
        // The index steps back to cancel the loop's increment. At 0 it wraps to the largest value
        // and the increment brings it to 0 again, which is well defined for an unsigned type.
        in.converted.erase(in.converted.begin() + static_cast<std::ptrdiff_t>(i--));  // its window is gone
        continue;
      }
      // A message outside the filter is left in place, so a narrow read loses nothing.
      if (!HwndMatches(filter, m.hwnd) || m.message < min || m.message > max) continue;
      *msg = m;
      if (remove) {
        in.converted.erase(in.converted.begin() + static_cast<std::ptrdiff_t>(i));
        // Key state advances only when a message is really taken, so GetKeyState agrees with the
        // messages the program has seen.
        UpdateSyncKeyState(*msg);
      }
      return true;
    }
    checked = in.converted.size();
    if (!ConvertNextInput()) return false;
  }
}

void UpdateSyncKeyState(const MSG& msg) {
  BYTE* sync = I().sync;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      UINT vk = static_cast<UINT>(msg.wParam & 0xFF);
      DWORD data = static_cast<DWORD>(msg.lParam);
      bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
      // The scan code and extended flag are unpacked from lParam to recover which side's key it
      // was.
      UINT specific = Specific(vk, (data >> 16) & 0xFF, (data >> 24) & 1);
      // Bit 30 is set on auto-repeat, so holding Caps Lock down toggles it only once.
      SetDown(sync, vk, specific, down, down && !(data & (1u << 30)));
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      sync[VK_LBUTTON] |= 0x80;
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      sync[VK_LBUTTON] &= 0x7F;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
      sync[VK_RBUTTON] |= 0x80;
      break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      sync[VK_RBUTTON] &= 0x7F;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
      sync[VK_MBUTTON] |= 0x80;
      break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
      sync[VK_MBUTTON] &= 0x7F;
      break;
    default:
      break;
  }
}

WPARAM MouseKeyFlags() { return LogicalKeys(); }

// Reads the async table, so it tells of the button now, even if its release is still queued. With
// swapped buttons the physical right one is primary.
bool PrimaryButtonDown() {
  InputState& in = I();
  return ((in.swap ? in.async[VK_RBUTTON] : in.async[VK_LBUTTON]) & 0x80) != 0;
}

void ResetInput() {
  InputState& in = I();
  in.raw.clear();
  in.converted.clear();
  std::memset(in.async, 0, sizeof in.async);
  std::memset(in.sync, 0, sizeof in.sync);
  in.async[VK_NUMLOCK] = in.sync[VK_NUMLOCK] = 0x01;
  in.cursor = POINT{0, 0};
  in.swap = false;
  in.doubleClickTime = 500;
  in.last = LastClick{};
  in.lastScan = 0;
  S().hostShowing = false;
}

}  // namespace win32::user

namespace win32::input {
using namespace user;

void MouseMove(int x, int y) {
  InputState& in = I();
  in.cursor = POINT{x, y};
  // Only the very last raw event is merged, so a move never passes a press or key between two
  // moves, and a drag keeps its order.
  if (!in.raw.empty() && in.raw.back().kind == RawKind::Move) {
    // Moves not yet read collapse into the newest one.
    in.raw.back().pt = in.cursor;
    in.raw.back().time = GetTickCount();
    return;
  }
  RawEvent e{RawKind::Move};
  e.pt = in.cursor;
  e.keys = LogicalKeys();
  Queue(e);
}

void MouseButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  InputState& in = I();
  static constexpr UINT kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  // The table keeps the physical button, while the event below carries the logical one: with
  // buttons swapped, 0 becomes 1 and the middle button stays 2.
  if (down)
    in.async[kVk[button]] |= 0x80;
  else
    in.async[kVk[button]] &= 0x7F;
  RawEvent e{RawKind::Button};
  e.pt = in.cursor;
  e.button = button < 2 && in.swap ? 1 - button : button;
  e.down = down;
  // Read after the table update, so a press includes its own flag and a release no longer does.
  e.keys = LogicalKeys();
  Queue(e);
}

void MouseWheel(int delta) {
  RawEvent e{RawKind::Wheel};
  e.pt = I().cursor;
  e.delta = delta;
  e.keys = LogicalKeys();
  Queue(e);
}

// Brings the host's description of a key into one form, with a generic virtual key, a scan code
// and an extended flag, then updates the async table and queues the event. Either the key or the
// scan code may be 0 and is filled in from the other.
void Key(UINT vk, UINT scanCode, bool extended, bool down) {
  InputState& in = I();
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) {
    // After this only the scan code tells the Shift keys apart, so a missing one is chosen before
    // the key becomes VK_SHIFT.
    if (!scanCode) scanCode = vk == VK_RSHIFT ? 0x36 : 0x2A;
    vk = VK_SHIFT;
  } else if (vk == VK_LCONTROL || vk == VK_RCONTROL) {
    extended = vk == VK_RCONTROL;
    vk = VK_CONTROL;
  } else if (vk == VK_LMENU || vk == VK_RMENU) {
    extended = vk == VK_RMENU;
    vk = VK_MENU;
  }
  if (vk && !scanCode) {
    bool ext = false;
    scanCode = ScanCodeOf(vk, &ext);
    extended = extended || ext;
  }
  if (!vk) vk = VkFromScan(scanCode, extended);
  // The tables have 256 entries, so a larger key would index past them. A scan code with no known
  // key is dropped too.
  if (!vk || vk > 0xFF) return;
  UINT specific = Specific(vk, scanCode, extended);
  // Read before the table changes. It marks auto-repeat for the message and keeps a repeat from
  // flipping the toggle.
  bool prev = (in.async[vk] & 0x80) != 0;
  SetDown(in.async, vk, specific, down, down && !prev);
  RawEvent e{RawKind::Key};
  e.pt = in.cursor;
  e.vk = vk;
  e.scan = scanCode;
  e.extended = extended;
  e.down = down;
  e.prevDown = prev;
  // When Alt itself is released the table already shows it up, but the event must still count as
  // an Alt event.
  e.alt = (in.async[VK_MENU] & 0x80) != 0 || (vk == VK_MENU && !down);
  e.ctrl = (in.async[VK_CONTROL] & 0x80) != 0;
  if (down) in.lastScan = scanCode;
  Queue(e);
}

// Queues a finished character that becomes WM_CHAR directly, without a key press or translation.
// It borrows the scan code of the last key pressed.
void Character(BYTE ch) {
  RawEvent e{RawKind::Char};
  e.pt = I().cursor;
  e.ch = ch;
  e.scan = I().lastScan;
  Queue(e);
}

void AppActivate(bool active) { AppActivation(active); }

void ScreenResized(int width, int height) {
  if (width <= 0 || height <= 0) return;
  State& s = S();
  s.screenWidth = width;
  s.screenHeight = height;
  gdi::SetScreenSize(width, height);
  // The desktop rectangle is updated before the frame is resized, so code run by the resize
  // already sees the new screen.
  Window* d = Desktop();
  d->rect = d->client = RECT{0, 0, width, height};
  if (Window* f = W(s.frame)) SetWindowPosInternal(f, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  RefreshDCs();
  // The screen's contents are gone: everything is drawn anew.
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Brings the frame window in line with how the host shows its window. Each branch checks the
// present state first, so a repeated notice changes nothing.
void DesktopShown(int command) {
  State& s = S();
  HWND frame = GetFrameWindow();
  if (!frame) return;
  // The flag is up only while the frame is being changed for the host, and is lowered on the way
  // out.
  s.hostShowing = true;
  if (command == SW_MINIMIZE) {
    if (!IsIconic(frame)) ShowWindow(frame, SW_MINIMIZE);
  } else if (command == SW_MAXIMIZE) {
    if (!IsZoomed(frame)) ShowWindow(frame, SW_MAXIMIZE);
  } else if (IsIconic(frame) || IsZoomed(frame)) {
    SendMessageA(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  s.hostShowing = false;
}

// With a frame window this is only a request, which the window may refuse; without one the message
// loop is told to quit.
void CloseRequested() {
  if (HWND frame = GetFrameWindow())
    SendMessageA(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  else
    PostQuitMessage(0);
}

void DropFiles(POINT screen, const std::vector<std::string>& paths) {
  DropFilesHandler handler = S().dropHandler;
  if (!handler || paths.empty()) return;
  HWND target = WindowFromPoint(screen);
  handler(target, screen, paths);
}

bool KeyOfCharacter(BYTE ch, UINT* vk, bool* shift) {
  for (const KeyDef& k : kKeys) {
    // Leaves out keys that repeat a character of the main block, so '7' gives the digit row and
    // not the keypad, and a backslash gives VK_OEM_5.
    if (k.extended || (k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE) || k.vk == VK_OEM_102) continue;
    // Keys that make no character hold 0, so a ch of 0 must not match them. As an example, '!'
    // fails here for the key '1' and matches its shifted entry below.
    if (static_cast<BYTE>(k.normal) == ch && ch) {
      *vk = k.vk;
      *shift = false;
      return true;
    }
    if (static_cast<BYTE>(k.shifted) == ch && ch) {
      *vk = k.vk;
      *shift = true;
      return true;
    }
  }
  return false;
}

// Uses the async table, so the answer follows the modifiers held now and not those of the message
// being handled.
BYTE CharacterOfKey(UINT vk) { return KeyCharacter(vk, I().async); }

UINT ScanCodeOf(UINT vk, bool* extended) {
  const KeyDef* k = ByVk(vk);
  if (extended) *extended = k ? k->extended : false;
  return k ? k->scan : 0;
}

}  // namespace win32::input

namespace win32 {
using namespace user;

// A held key gives a negative result, and bit 0 is the toggle: 0xFF80 for down, 0xFF81 for down
// and toggled on.
SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = I().sync[vk];
  return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

// Reports only whether the key is down now; the low bit is never set.
SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return static_cast<SHORT>((I().async[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(LPBYTE state) {
  if (!state) return FALSE;
  std::memcpy(state, I().sync, 256);
  return TRUE;
}

BOOL SetKeyboardState(LPBYTE state) {
  if (!state) return FALSE;
  // Replaces only the sync table, so GetAsyncKeyState and later host input don't see the change.
  std::memcpy(I().sync, state, 256);
  return TRUE;
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC: {
      if (code == VK_LSHIFT) return 0x2A;
      if (code == VK_RSHIFT) return 0x36;
      if (code == VK_LCONTROL || code == VK_RCONTROL) return 0x1D;
      if (code == VK_LMENU || code == VK_RMENU) return 0x38;
      return input::ScanCodeOf(code, nullptr);
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
      UINT vk = 0;
      for (const KeyDef& k : kKeys)
        if (k.scan == code && !k.extended) {
          vk = k.vk;
          break;
        }
      if (mapType == MAPVK_VSC_TO_VK_EX) {
        // Only this variant tells left from right; the plain one returns VK_SHIFT for both 0x2A
        // and 0x36.
        if (code == 0x2A) return VK_LSHIFT;
        if (code == 0x36) return VK_RSHIFT;
        if (code == 0x1D) return VK_LCONTROL;
        if (code == 0x38) return VK_LMENU;
      }
      return vk;
    }
    case MAPVK_VK_TO_CHAR: {
      // The table holds small letters as the unshifted character, while this mapping answers with
      // the capital.
      if (code >= 'A' && code <= 'Z') return code;
      const KeyDef* k = ByVk(code);
      return k ? static_cast<UINT>(static_cast<unsigned char>(k->normal)) : 0;
    }
  }
  return 0;
}

// Made-up key events take the same path as those from the host, so they change the async table and
// wait in the raw queue.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
  input::Key(vk, scan, (flags & KEYEVENTF_EXTENDEDKEY) != 0, !(flags & KEYEVENTF_KEYUP));
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  // Key releases count as translated although no character comes of them.
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  BYTE state[256];
  // Works on a copy of the sync table, so clearing Alt below doesn't disturb the real state, and
  // the character matches the modifiers as of this message.
  std::memcpy(state, I().sync, 256);
  if (msg->message == WM_SYSKEYDOWN) state[VK_MENU] &= 0x7F;  // Alt makes WM_SYSCHAR, not nothing
  BYTE ch = KeyCharacter(static_cast<UINT>(msg->wParam & 0xFF), state);
  if (ch) PostInternal(MSG{msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = I().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Goes through the same path as host movement, so the program also receives a mouse move for it.
  input::MouseMove(x, y);
  return TRUE;
}

BOOL SwapMouseButton(BOOL swap) {
  BOOL was = I().swap;
  // Takes effect for later button events; those already queued carry the logical button chosen
  // when they arrived.
  I().swap = swap != FALSE;
  return was;
}

UINT GetDoubleClickTime() { return I().doubleClickTime; }

BOOL SetDoubleClickTime(UINT milliseconds) {
  I().doubleClickTime = milliseconds ? milliseconds : 500;
  return TRUE;
}

}  // namespace win32
