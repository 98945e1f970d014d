// Scroll bars: the look and mouse tracking shared by the window's own bars and the scroll-bar
// control, and the calls that set a window's bars.
#include <algorithm>
#include <functional>

#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// The auto-repeat timer is set on the capturing window under this id, with the two intervals in
// milliseconds: a longer pause after the first step, then quick repeats.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;
constexpr UINT kFirstRepeat = 400;
constexpr UINT kNextRepeat = 50;

// Pixel layout along the bar's own axis, measured from its top or left end, so vertical and
// horizontal bars share the same arithmetic.
struct Track {
  int start;   // first pixel of the track (after the first arrow)
  int length;  // pixels between the arrows
  int arrow;   // arrow box length
  int thumb;   // thumb length (0: no thumb)
};

// Splits a bar into arrows, track and thumb. With a length of 200 and 16-pixel arrows the track
// starts at 16 and is 168 long; a range of 0..99 with a page of 10 then gives a thumb of 168 * 10
// / 100 = 16 pixels.
Track Measure(const RECT& bar, bool vertical, const ScrollBarLook& look) {
  int len = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  int arrow = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
  // On a bar too short for two full arrows they share the length: 20 pixels give two arrows of 10
  // and no track.
  if (2 * arrow > len) arrow = len / 2;
  Track t{arrow, len - 2 * arrow, arrow, 0};
  bool usable = look.enabled && look.max > look.min && (look.disabled & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH;
  if (!usable) return t;
  int thumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
  // A page size makes the thumb proportional, with a minimum of 8 pixels; without one the system
  // thumb size stands. The 64-bit arithmetic keeps wide ranges from overflowing.
  if (look.page > 0) {
    long long range = static_cast<long long>(look.max) - look.min + 1;
    thumb = std::max<int>(8, static_cast<int>(static_cast<long long>(t.length) * look.page / range));
  }
  // A thumb that does not fit is left at 0, which the other functions read as no thumb.
  if (thumb > t.length) return t;
  t.thumb = thumb;
  return t;
}

// Maps the position to the thumb's distance from the start of the track. The page shortens the
// travel: 0..99 with a page of 10 has 90 steps, so position 45 with 168 - 16 = 152 free pixels
// gives 152 * 45 / 90 = 76. Positions out of range are clamped first.
int ThumbOffset(const Track& t, const ScrollBarLook& look) {
  if (!t.thumb) return 0;
  long long span = static_cast<long long>(look.max) - look.min;
  if (look.page > 0) span = span + 1 - look.page;
  if (span <= 0) return 0;
  long long pos = std::clamp<long long>(look.pos, look.min, look.min + span);
  return static_cast<int>((t.length - t.thumb) * (pos - look.min) / span);
}

// Cuts the slice from..to out of the bar along its axis, keeping the full width across it.
RECT Along(const RECT& bar, bool vertical, int from, int to) {
  return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to} : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
}

// The top and left strips stop one pixel short, so the top-right and bottom-left corners take the
// bottomRight colour.
void Edge(HDC dc, RECT r, int topLeft, int bottomRight) {
  FillSys(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  FillSys(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  FillSys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  FillSys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void Button(HDC dc, RECT r, bool pressed) {
  FillSys(dc, r, COLOR_3DFACE);
  // Below two pixels there is no room for an edge, so only the face is filled.
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  if (pressed) {
    Edge(dc, r, COLOR_3DSHADOW, COLOR_3DSHADOW);
    return;
  }
  Edge(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
  Edge(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
}

// A small triangle pointing up, down, left or right.
void Arrow(HDC dc, RECT r, int direction, bool disabled, bool pressed) {
  // A pressed arrow moves one pixel right and down along with its button.
  int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
  auto draw = [&](int ox, int oy, int color) {
    // Four one-pixel strips make the triangle. Pointing up they are 1, 3, 5 and 7 pixels wide from
    // the top; pointing down the widths run the other way.
    for (int i = 0; i < 4; ++i) {
      switch (direction) {
        case 0:  // up
          FillSys(dc, RECT{cx - i + ox, cy - 2 + i + oy, cx + i + 1 + ox, cy - 1 + i + oy}, color);
          break;
        case 1:  // down
          FillSys(dc, RECT{cx - 3 + i + ox, cy - 1 + i + oy, cx + 4 - i + ox, cy + i + oy}, color);
          break;
        case 2:  // left
          FillSys(dc, RECT{cx - 2 + i + ox, cy - i + oy, cx - 1 + i + ox, cy + i + 1 + oy}, color);
          break;
        default:  // right
          FillSys(dc, RECT{cx - 1 + i + ox, cy - 3 + i + oy, cx + i + ox, cy + 4 - i + oy}, color);
          break;
      }
    }
  };
  // The highlight copy goes first, offset by one pixel, so the gray arrow covers most of it and
  // looks engraved.
  if (disabled) draw(1, 1, COLOR_3DHIGHLIGHT);
  draw(0, 0, disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
}

// The trailing -1 means that no part is pressed; callers that track the mouse replace it.
ScrollBarLook WindowLook(const Window* w, int bar) {
  const ScrollState& s = w->scroll[bar];
  return ScrollBarLook{s.min, s.max, s.page, s.pos, s.disabled, !(w->style & WS_DISABLED), -1};
}

void RedrawWindowBar(Window* w, int bar, int pressed, int trackPos) {
  if (!VisibleChain(w)) return;
  RECT r = ScrollBarRect(w, bar);
  if (RectEmpty(r)) return;
  HDC dc = AcquireDC(w, DCX_WINDOW | w->SiblingClip(), nullptr, nullptr);
  if (!dc) return;
  ScrollBarLook look = WindowLook(w, bar);
  look.pressedPart = pressed;
  // During a drag the thumb is drawn at the tracked position, so it follows the mouse even if the
  // window has not stored a new position.
  if (pressed == SB_THUMBTRACK) look.pos = trackPos;
  DrawScrollBar(dc, r, bar == SB_VERT, look);
  ReleaseAcquiredDC(dc);
}

// The highest position that still shows a full page: 0..99 with a page of 10 ends at 90. A page
// larger than the range gives the minimum.
int MaxPos(const ScrollState& s) { return s.page > 0 ? std::max<int>(s.min, s.max - static_cast<int>(s.page) + 1) : s.max; }

// The tracking loop shared by window bars and controls. barRect answers the bar in screen
// coordinates; notify sends one WM_xSCROLL code with a position.
void TrackLoop(HWND capture, bool vertical, POINT start, const std::function<RECT()>& barRect,
               const std::function<ScrollBarLook()>& look, const std::function<void(int, int)>& redraw,
               const std::function<void(WORD, int)>& notify) {
  RECT bar = barRect();
  ScrollBarLook l = look();
  int part = ScrollBarPartAt(bar, vertical, l, start);
  if (part < 0) return;
  bool firstArrowOff = part == SB_LINEUP && (l.disabled & ESB_DISABLE_LTUP);
  bool secondArrowOff = part == SB_LINEDOWN && (l.disabled & ESB_DISABLE_RTDN);
  Track t = Measure(bar, vertical, l);
  // These returns come before the capture is taken, so a click on a disabled part sends nothing,
  // not even SB_ENDSCROLL.
  if (firstArrowOff || secondArrowOff || !l.enabled || l.max <= l.min) return;
  if ((part == SB_PAGEUP || part == SB_PAGEDOWN || part == SB_THUMBTRACK) && !t.thumb) return;
  SetCapture(capture);
  int trackPos = l.pos;
  int grab = 0;  // where in the thumb the mouse holds it
  if (part == SB_THUMBTRACK) {
    int along = vertical ? start.y - bar.top : start.x - bar.left;
    // Remembering the grab point keeps the thumb from jumping under the mouse. If the thumb starts
    // at 92 and the click is at 97, grab is 5.
    grab = along - (t.start + ThumbOffset(t, l));
  } else {
    // Arrows and page areas act at once on the press; the timer covers the repeats. A thumb drag
    // needs no timer.
    notify(static_cast<WORD>(part), 0);
    SetTimer(capture, kRepeatTimer, kFirstRepeat, nullptr);
  }
  bool pressed = true;
  redraw(part, trackPos);
  POINT cursor = start;
  MSG msg;
  for (;;) {
    // A released button ends the loop only once no input is pending, so that a button-up still
    // waiting is handled below and a drag can report its final position.
    if (!PrimaryButtonDown() && !InputPending()) break;
    int r = NextModalMessage(&msg, MSGF_SCROLLBAR);
    // A negative result means a quit request, which NextModalMessage has posted again for the
    // outer loop, or a wait that failed. Zero means a message filter took the message.
    if (r < 0) break;
    if (r == 0) continue;
    // A handler run from this loop may have moved the capture elsewhere, or the window may be
    // gone; tracking ends either way.
    if (GetCapture() != capture) break;
    if (msg.message == WM_TIMER && msg.hwnd == capture && msg.wParam == kRepeatTimer) {
      // The notification handler may have changed the range, position or size, so the bar and its
      // look are read again.
      bar = barRect();
      l = look();
      // Repeats pause while the cursor is off the pressed part. This also stops paging once the
      // thumb arrives under the cursor, since the part there is then SB_THUMBTRACK.
      bool over = ScrollBarPartAt(bar, vertical, l, cursor) == part;
      if (over) notify(static_cast<WORD>(part), 0);
      SetTimer(capture, kRepeatTimer, kNextRepeat, nullptr);
    } else if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      cursor = msg.pt;
      bar = barRect();
      l = look();
      if (part == SB_THUMBTRACK) {
        Track tt = Measure(bar, vertical, l);
        // The wanted thumb offset within the track, after taking off the grab point and the first
        // arrow.
        int along = (vertical ? cursor.y - bar.top : cursor.x - bar.left) - grab - tt.start;
        long long span = static_cast<long long>(l.max) - l.min;
        if (l.page > 0) span = span + 1 - l.page;
        int room = tt.length - tt.thumb;
        int pos = l.pos;
        if (room > 0 && span > 0) {
          along = std::clamp(along, 0, room);
          // The inverse of ThumbOffset, rounded to the nearest step by adding half of room. With
          // room 152 and span 90, offset 76 gives 45 and offset 77 gives (6930 + 76) / 152 = 46.
          pos = static_cast<int>(l.min + (static_cast<long long>(along) * span + room / 2) / room);
        }
        if (msg.message == WM_LBUTTONUP) {
          notify(SB_THUMBPOSITION, pos);
          break;
        }
        // Mouse moves that stay on the same position are not reported again.
        if (pos != trackPos) {
          trackPos = pos;
          notify(SB_THUMBTRACK, pos);
          redraw(part, trackPos);
        }
      } else {
        if (msg.message == WM_LBUTTONUP) break;
        bool over = ScrollBarPartAt(bar, vertical, l, cursor) == part;
        // The part is redrawn released when the cursor leaves it and pressed when it comes back;
        // the tracking itself goes on.
        if (over != pressed) {
          pressed = over;
          redraw(over ? part : -1, trackPos);
        }
      }
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      break;
    } else if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
               (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)) {
    } else {
      // Other mouse and key messages are swallowed by the branch above, so they cannot act on
      // windows during the drag. The rest, such as paints and other timers, are dispatched as
      // usual.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Each break of the loop ends up here, so SB_ENDSCROLL closes the sequence after a release,
  // Escape or a lost capture alike. The capture is released only if this window still holds it.
  KillTimer(capture, kRepeatTimer);
  if (GetCapture() == capture) ReleaseCapture();
  notify(SB_ENDSCROLL, 0);
  redraw(-1, 0);
}

}  // namespace

void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBarLook& look) {
  if (!dc || RectEmpty(bar)) return;
  Track t = Measure(bar, vertical, look);
  // The same conditions that make Measure leave out the thumb also gray both arrows. Disabling a
  // single arrow grays just that one and keeps the thumb.
  bool allOff = !look.enabled || look.max <= look.min || (look.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH;
  RECT first = Along(bar, vertical, 0, t.arrow);
  RECT second = Along(bar, vertical, t.start + t.length, t.start + t.length + t.arrow);
  bool firstOff = allOff || (look.disabled & ESB_DISABLE_LTUP);
  bool secondOff = allOff || (look.disabled & ESB_DISABLE_RTDN);
  Button(dc, first, look.pressedPart == SB_LINEUP);
  Arrow(dc, first, vertical ? 0 : 2, firstOff, look.pressedPart == SB_LINEUP);
  Button(dc, second, look.pressedPart == SB_LINEDOWN);
  Arrow(dc, second, vertical ? 1 : 3, secondOff, look.pressedPart == SB_LINEDOWN);
  RECT track = Along(bar, vertical, t.start, t.start + t.length);
  if (!t.thumb) {
    FillSys(dc, track, COLOR_SCROLLBAR);
    return;
  }
  int at = t.start + ThumbOffset(t, look);
  RECT before = Along(bar, vertical, t.start, at);
  RECT thumb = Along(bar, vertical, at, at + t.thumb);
  RECT after = Along(bar, vertical, at + t.thumb, t.start + t.length);
  // The part of the track being paged through is darkened while it is pressed.
  FillSys(dc, before, look.pressedPart == SB_PAGEUP ? COLOR_3DDKSHADOW : COLOR_SCROLLBAR);
  FillSys(dc, after, look.pressedPart == SB_PAGEDOWN ? COLOR_3DDKSHADOW : COLOR_SCROLLBAR);
  Button(dc, thumb, false);
}

// Names the part under a point, or -1 outside the bar and on a track without a thumb. With the
// thumb at 92..108 in a 200-pixel bar with 16-pixel arrows, 50 is SB_PAGEUP, 120 is SB_PAGEDOWN
// and 184 is SB_LINEDOWN. Disabled arrows are still reported; TrackLoop sorts them out.
int ScrollBarPartAt(const RECT& bar, bool vertical, const ScrollBarLook& look, POINT p) {
  if (!Contains(bar, p)) return -1;
  Track t = Measure(bar, vertical, look);
  int along = vertical ? p.y - bar.top : p.x - bar.left;
  if (along < t.arrow) return SB_LINEUP;
  if (along >= t.start + t.length) return SB_LINEDOWN;
  if (!t.thumb) return -1;
  int at = t.start + ThumbOffset(t, look);
  if (along >= at && along < at + t.thumb) return SB_THUMBTRACK;
  return along < at ? SB_PAGEUP : SB_PAGEDOWN;
}

RECT ScrollBarThumbRect(const RECT& bar, bool vertical, const ScrollBarLook& look) {
  Track t = Measure(bar, vertical, look);
  if (!t.thumb) return RECT{0, 0, 0, 0};
  int at = t.start + ThumbOffset(t, look);
  return Along(bar, vertical, at, at + t.thumb);
}

void DrawWindowScrollBar(Window* w, HDC windowDC, int bar) {
  RECT r = ScrollBarRect(w, bar);
  if (RectEmpty(r)) return;
  DrawScrollBar(windowDC, r, bar == SB_VERT, WindowLook(w, bar));
}

void TrackWindowScrollBar(Window* w, int bar, POINT screen) {
  // The callbacks keep the handle and look the window up on each call, because a scroll handler
  // may destroy the window while the loop runs.
  HWND h = w->handle;
  UINT msgId = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  TrackLoop(
      h, bar == SB_VERT, screen,
      [h, bar]() -> RECT {
        Window* x = W(h);
        if (!x) return RECT{0, 0, 0, 0};
        RECT wr = WindowScreenRect(x);
        // ScrollBarRect is relative to the window, while TrackLoop compares against screen points.
        return Offset(ScrollBarRect(x, bar), wr.left, wr.top);
      },
      [h, bar]() -> ScrollBarLook {
        Window* x = W(h);
        // For a destroyed window the empty, disabled look yields no thumb and nothing to scroll.
        return x ? WindowLook(x, bar) : ScrollBarLook{0, 0, 0, 0, ESB_DISABLE_BOTH, false, -1};
      },
      [h, bar](int pressed, int pos) {
        if (Window* x = W(h)) RedrawWindowBar(x, bar, pressed, pos);
      },
      [h, msgId](WORD code, int pos) {
        // The code goes in the low word and the low 16 bits of the position in the high word. The
        // zero lParam marks a window's own bar; a control passes its handle there.
        if (Window* x = W(h)) Send(x, msgId, MAKELONG(code, static_cast<WORD>(pos)), 0);
      });
}

void TrackScrollBarControl(HWND control, bool vertical, POINT clientPoint, const ScrollBarControlCallbacks& callbacks) {
  Window* c = W(control);
  // The look callback is required, while pressed is optional and tested before use.
  if (!c || !callbacks.look) return;
  POINT o = ClientOrigin(c);
  POINT screen{clientPoint.x + o.x, clientPoint.y + o.y};
  UINT msgId = vertical ? WM_VSCROLL : WM_HSCROLL;
  TrackLoop(
      control, vertical, screen,
      [control]() -> RECT {
        Window* x = W(control);
        return x ? ClientScreenRect(x) : RECT{0, 0, 0, 0};
      },
      [control, &callbacks]() -> ScrollBarLook {
        // Holding callbacks by reference works because TrackLoop returns before this function
        // does.
        return W(control) ? callbacks.look(control) : ScrollBarLook{0, 0, 0, 0, ESB_DISABLE_BOTH, false, -1};
      },
      [control, &callbacks](int pressed, int pos) {
        if (W(control) && callbacks.pressed) callbacks.pressed(control, pressed, pos);
      },
      [control, msgId](WORD code, int pos) {
        Window* x = W(control);
        if (!x) return;
        // A control reports to its parent, looked up for each notification since it may change or
        // vanish during tracking.
        HWND parent = GetParent(control);
        if (Window* p = W(parent))
          Send(p, msgId, MAKELONG(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(control));
      });
}

}  // namespace win32::user

namespace win32 {
using namespace user;

namespace {

// Guards the index into the window's scroll array; SB_CTL and SB_BOTH do not name an entry.
bool WindowBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

void RedrawBar(Window* w, int bar) { RedrawWindowBar(w, bar, -1, 0); }

// A window bar whose range is empty is hidden, or disabled when the caller asks to keep it.
void ApplyRange(Window* w, int bar, bool keepWhenEmpty, BOOL redraw) {
  HWND h = w->handle;
  ScrollState& s = w->scroll[bar];
  DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  // A page that covers the whole range counts as empty too: for 0..99 a page of 100 does, while 99
  // leaves one step. The sum is done in 64 bits to avoid overflow.
  bool empty = s.max <= s.min || (s.page > 0 && static_cast<long long>(s.page) > static_cast<long long>(s.max) - s.min);
  if (empty && !keepWhenEmpty) {
    if (w->style & bit) ShowScrollBar(h, bar, FALSE);
    return;
  }
  if (!(w->style & bit)) {
    // Showing the bar changes the frame, so no separate redraw follows.
    ShowScrollBar(h, bar, TRUE);
    return;
  }
  if (redraw && (w = W(h))) RedrawBar(w, bar);
}

}  // namespace

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  // An unknown bar value gives no bits and fails.
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
  if (!bits) return FALSE;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return TRUE;
  w->style = style;
  // A bar takes its room from the client area, so the frame has to be worked out again; the other
  // flags leave size, place, order and activation alone.
  SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  if (bar == SB_CTL) {
    SendMessageA(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
    return TRUE;
  }
  // A range wider than 0x7FFFFFFF is refused before anything is stored.
  if (!WindowBar(bar) || static_cast<long long>(maxPos) - minPos > 0x7FFFFFFF) return FALSE;
  ScrollState& s = w->scroll[bar];
  s.min = minPos;
  s.max = maxPos;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires: a range of 0..-1 would otherwise give an upper bound of -1.
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, MaxPos(s)));
  ApplyRange(w, bar, false, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  Window* w = W(hwnd);
  if (!w || !minPos || !maxPos) return FALSE;
  if (bar == SB_CTL) {
    SendMessageA(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    return TRUE;
  }
  if (!WindowBar(bar)) return FALSE;
  *minPos = w->scroll[bar].min;
  *maxPos = w->scroll[bar].max;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Window* w = W(hwnd);
  if (!w) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  if (!WindowBar(bar)) return 0;
  ScrollState& s = w->scroll[bar];
  int old = s.pos;
  // With 0..99 and a page of 10, a request for 95 is stored as 90.
  s.pos = std::clamp(pos, s.min, std::max(s.min, MaxPos(s)));
  if (redraw && s.pos != old) RedrawBar(w, bar);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Window* w = W(hwnd);
  if (!w) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_GETPOS, 0, 0));
  if (!WindowBar(bar)) return 0;
  // During a thumb drag this stays the stored position until the window sets a new one; the
  // dragged position lives in TrackLoop.
  return w->scroll[bar].pos;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  Window* w = W(hwnd);
  if (!w || !info) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  if (!WindowBar(bar)) return 0;
  ScrollState& s = w->scroll[bar];
  // The new range and page are stored before the position is clamped, so a position given in the
  // same call is checked against the new limits. The clamp also runs when no position was given,
  // as a smaller range can push the old one out.
  if (info->fMask & SIF_RANGE) {
    s.min = info->nMin;
    s.max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s.page = info->nPage;
  if (info->fMask & SIF_POS) s.pos = info->nPos;
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, MaxPos(s)));
  int pos = s.pos;
  if (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) {
    bool keep = (info->fMask & SIF_DISABLENOSCROLL) != 0;
    bool empty = s.max <= s.min || (s.page > 0 && static_cast<long long>(s.page) > static_cast<long long>(s.max) - s.min);
    // With SIF_DISABLENOSCROLL an empty range disables both arrows and a usable one enables both,
    // replacing what EnableScrollBar had set.
    if (keep) s.disabled = empty ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH;
    ApplyRange(w, bar, keep, redraw);
  } else if (redraw) {
    RedrawBar(w, bar);
  }
  // This is the position after clamping, whereas SetScrollPos returns the one before the change.
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  Window* w = W(hwnd);
  if (!w || !info) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if (!WindowBar(bar)) return FALSE;
  const ScrollState& s = w->scroll[bar];
  // Only the fields asked for in fMask are written; the others keep the caller's values.
  if (info->fMask & SIF_RANGE) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s.page;
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.trackPos;
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  if (bar == static_cast<UINT>(SB_CTL)) return static_cast<BOOL>(SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
  // The result tells whether a setting changed, so repeating the same call returns FALSE. SB_BOTH
  // goes through both bars, and just the changed ones are redrawn.
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != static_cast<UINT>(b) && bar != static_cast<UINT>(SB_BOTH)) continue;
    if (w->scroll[b].disabled != arrows) {
      w->scroll[b].disabled = arrows;
      changed = true;
      RedrawBar(w, b);
    }
  }
  return changed ? TRUE : FALSE;
}

}  // namespace win32
