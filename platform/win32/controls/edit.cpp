// "Edit": single-line and multi-line text fields. Lines end at CR LF (and at a lone LF or CR);
// a multi-line field without ES_AUTOHSCROLL wraps words inside its formatting rectangle.
// Character positions use the sum of each character's own width, so that callers measuring a
// line character by character find the same places.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win32/clipboard.h"
#include "platform/win32/controls/common.h"
#include "platform/win32/memory.h"

namespace win32::controls {
namespace {

constexpr int kDefaultLimit = 30000;

// Entries below 32 stay 0, since measuring starts at the blank; tabs get their width from
// CharWidth instead.
struct CharWidths {
  int w[256]{};
  int height = 16;
  int ascent = 13;
  int average = 7;
};

struct Line {
  int start = 0;
  int length = 0;  // characters shown (the line break excluded)
};

// One per window, reached through its extra bytes from WM_NCCREATE to WM_NCDESTROY. The lines and
// widths are derived from text, font and fmt, so a change to any of these needs Layout before
// anything measures or hit-tests. Layout leaves at least one line and ascending starts, which
// LineOf and its callers rely on. The anchor and caret are offsets into text: the anchor is the
// fixed end of a selection, the caret the moving one, and equal values mean no selection.
struct EditState {
  std::string text;
  HFONT font = nullptr;
  int anchor = 0;
  int caret = 0;
  RECT fmt{0, 0, 0, 0};
  bool fmtSet = false;  // set by EM_SETRECT: kept across size and font changes
  // The line placed at fmt.top. It can differ from the first one in sight, because fmt may begin
  // above the client area.
  int firstLine = 0;
  int xOffset = 0;  // pixels scrolled to the left
  int limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  // True while a left-button drag extends the selection with the mouse captured.
  bool tracking = false;
  std::vector<Line> lines;
  // Points into the cache of WidthsFor, whose entries are not removed, so a copy of the state can
  // share it.
  const CharWidths* widths = nullptr;
  // Undo: the text and selection before the last change (one level; undoing twice redoes).
  bool canUndo = false;
  bool typing = false;  // consecutive typed characters share one undo step
  std::string undoText;
  int undoAnchor = 0;
  int undoCaret = 0;
};

// Widths by font description, shared by every field with that font.
const CharWidths* WidthsFor(HWND hwnd, HFONT font) {
  // Allocated once and not freed, so the pointers held by the fields stay valid until the process
  // ends.
  static auto* cache = new std::map<std::string, std::unique_ptr<CharWidths>>;
  HFONT used = UsedFont(font);
  LOGFONTA lf{};
  GetObjectA(used, sizeof lf, &lf);
  std::string key(lf.lfFaceName);
  key += '|' + std::to_string(lf.lfHeight) + '|' + std::to_string(lf.lfWidth) + '|' + std::to_string(lf.lfWeight) + '|' +
         std::to_string(lf.lfItalic) + '|' + std::to_string(lf.lfUnderline);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second.get();
  auto cw = std::make_unique<CharWidths>();
  HDC dc = GetDC(hwnd);
  // The measurements below depend on the selected font; the previous one goes back before the
  // context is released.
  HGDIOBJ old = SelectObject(dc, used);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  cw->height = tm.tmHeight > 0 ? tm.tmHeight : 16;
  cw->ascent = tm.tmAscent;
  cw->average = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
  for (int c = 32; c < 256; ++c) {
    char ch = static_cast<char>(c);
    SIZE sz{0, 0};
    GetTextExtentPointA(dc, &ch, 1, &sz);
    cw->w[c] = sz.cx;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  const CharWidths* result = cw.get();
  (*cache)[key] = std::move(cw);
  return result;
}

bool Multi(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
bool Wraps(HWND hwnd) { return Multi(hwnd) && !(StyleOf(hwnd) & ES_AUTOHSCROLL); }
// ES_PASSWORD has no effect on a multi-line field, which is why Layout can measure its wrapped
// text with password false.
bool Password(HWND hwnd) { return !Multi(hwnd) && (StyleOf(hwnd) & ES_PASSWORD); }

// A tab stop is eight average characters wide. The minimum of 1 keeps the remainder in CharWidth
// from dividing by zero.
int TabWidth(const EditState& s) { return std::max(1, s.widths->average * 8); }

int CharWidth(const EditState& s, char c, bool password, int x) {
  if (password) return s.widths->w[static_cast<unsigned char>('*')];
  if (c == '\t') {
    int tab = TabWidth(s);
    // A tab reaches to the next stop, so its width depends on x, the distance from the line's
    // start. With stops every 56 pixels, a tab at x 60 is 56 - 4 = 52 wide.
    return tab - (x % tab);
  }
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 ? 0 : s.widths->w[u];
}

// Width of text[from, to) on a line starting at pixel 0.
int RunWidth(const EditState& s, int from, int to, bool password) {
  int x = 0;
  // The running x feeds the tab stops, so a run containing tabs measures correctly only when from
  // is the start of its line. To find the place of a later character, callers measure from the
  // line's start.
  for (int i = from; i < to; ++i) x += CharWidth(s, s.text[static_cast<std::size_t>(i)], password, x);
  return x;
}

// Answers how many characters the line break at i takes: 2 for CR LF, 1 for a lone CR or LF, 0 for
// other characters and at the end of the text. Layout uses it to end lines, and the keyboard code
// to step over or delete a break as one unit.
int BreakLength(const std::string& t, int i) {
  if (i >= static_cast<int>(t.size())) return 0;
  if (t[static_cast<std::size_t>(i)] == '\r')
    return (i + 1 < static_cast<int>(t.size()) && t[static_cast<std::size_t>(i) + 1] == '\n') ? 2 : 1;
  return t[static_cast<std::size_t>(i)] == '\n' ? 1 : 0;
}

// Rebuilds the line table from the whole text. It needs fmt to be current, because its width
// decides the wrapping, so callers that recompute the rectangle do so first. Stored lines exclude
// their CR or LF, while a wrapped line ends exactly where the next one starts.
void Layout(HWND hwnd, EditState& s) {
  s.widths = WidthsFor(hwnd, s.font);
  s.lines.clear();
  const std::string& t = s.text;
  int n = static_cast<int>(t.size());
  if (!Multi(hwnd)) {
    // A single-line field is one line even when empty, so that lookups in the table find an entry.
    s.lines.push_back(Line{0, n});
    return;
  }
  bool wrap = Wraps(hwnd);
  int width = std::max(1, static_cast<int>(s.fmt.right - s.fmt.left));
  int i = 0;
  for (;;) {
    int start = i;
    int x = 0;
    int lastSpaceEnd = -1;  // a break may follow this position
    while (i < n && BreakLength(t, i) == 0) {
      int cw = CharWidth(s, t[static_cast<std::size_t>(i)], false, x);
      // Requiring i > start puts at least one character on a line. Without it, a character wider
      // than the rectangle would leave i in place and the outer loop would not end.
      if (wrap && x + cw > width && i > start) {
        if (t[static_cast<std::size_t>(i)] == ' ') {
          // Blanks at the end of a line stay on it.
          while (i < n && t[static_cast<std::size_t>(i)] == ' ') ++i;
          break;
        }
        // Goes back to just after the last blank or tab, so the whole word moves down. If "one
        // two" overflows at the 'w' (5), lastSpaceEnd is 4: the first line is 0 to 4 and the next
        // starts at the 't'. A word without an earlier blank is cut where it overflows.
        if (lastSpaceEnd > start) i = lastSpaceEnd;
        break;
      }
      x += cw;
      if (t[static_cast<std::size_t>(i)] == ' ' || t[static_cast<std::size_t>(i)] == '\t') lastSpaceEnd = i + 1;
      ++i;
    }
    int len = i - start;
    int brk = BreakLength(t, i);
    s.lines.push_back(Line{start, len});
    if (i >= n) break;
    if (brk) {
      i += brk;
      if (i >= n) {
        // Text ending in a line break gets an empty last line, which gives the caret a place after
        // the break. "a" followed by CR LF yields the lines {0, 1} and {3, 0}.
        s.lines.push_back(Line{n, 0});
        break;
      }
    }
  }
}

int LineOf(const EditState& s, int pos) {
  int lo = 0, hi = static_cast<int>(s.lines.size()) - 1;
  while (lo < hi) {
    // Searches for the last line whose start is at or before pos. Rounding mid up is needed
    // because lo = mid would otherwise repeat forever once hi is lo + 1. A position at a word wrap
    // belongs to the line that starts there.
    int mid = (lo + hi + 1) / 2;
    if (s.lines[static_cast<std::size_t>(mid)].start <= pos)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

int LineWidth(HWND hwnd, const EditState& s, int line) {
  const Line& l = s.lines[static_cast<std::size_t>(line)];
  return RunWidth(s, l.start, l.start + l.length, Password(hwnd));
}

// Left edge of a line's text relative to the formatting rectangle's left, after alignment.
int AlignOffset(HWND hwnd, const EditState& s, int line) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (ES_CENTER | ES_RIGHT))) return 0;
  if (!Multi(hwnd) && (style & ES_AUTOHSCROLL)) {
    // A scrolling single line aligns only while it fits.
    int w = LineWidth(hwnd, s, line), room = s.fmt.right - s.fmt.left;
    if (w > room) return 0;
  }
  int room = s.fmt.right - s.fmt.left;
  int w = LineWidth(hwnd, s, line);
  // The floor of 0 keeps a line wider than the rectangle at the left edge, so its beginning stays
  // readable.
  if (style & ES_CENTER) return std::max(0, (room - w) / 2);
  return std::max(0, room - w - 1);  // the caret after the last character stays inside
}

// At least 1, because the scrolling and hit-testing code divides by it.
int LineHeight(const EditState& s) { return std::max(1, s.widths->height); }

int VisibleLines(HWND hwnd, const EditState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Counts whole lines in the part of fmt that lies inside the client area. The minimum of 1 lets
  // paging move even when not a single line fits.
  int bottom = std::min(s.fmt.bottom, client.bottom);
  int top = std::max(s.fmt.top, client.top);
  return std::max(1, (bottom - top) / LineHeight(s));
}

// Client position of the character's top-left corner (or of the end of its line).
POINT PosOf(HWND hwnd, const EditState& s, int pos) {
  pos = std::clamp(pos, 0, static_cast<int>(s.text.size()));
  int line = LineOf(s, pos);
  const Line& l = s.lines[static_cast<std::size_t>(line)];
  // A position inside a line break is drawn at the end of the line's text, since the break itself
  // has no width.
  int end = std::min(pos, l.start + l.length);
  int x = s.fmt.left + AlignOffset(hwnd, s, line) + RunWidth(s, l.start, end, Password(hwnd)) - s.xOffset;
  int y = s.fmt.top + (line - s.firstLine) * LineHeight(s);
  return POINT{x, y};
}

int CharAt(HWND hwnd, const EditState& s, POINT p) {
  int lh = LineHeight(s);
  // Rounds towards the line above for points over the rectangle, where plain division would round
  // towards zero. With 16-pixel lines, a point 1 to 16 pixels above gives -1 and one 17 above
  // gives -2. The clamp then sends points outside the text to the first or last line.
  int line = s.firstLine + (p.y >= s.fmt.top ? (p.y - s.fmt.top) / lh : -1 - (s.fmt.top - p.y - 1) / lh);
  line = std::clamp(line, 0, static_cast<int>(s.lines.size()) - 1);
  const Line& l = s.lines[static_cast<std::size_t>(line)];
  int x = p.x - (s.fmt.left + AlignOffset(hwnd, s, line) - s.xOffset);
  bool pw = Password(hwnd);
  int cx = 0;
  for (int i = l.start; i < l.start + l.length; ++i) {
    int w = CharWidth(s, s.text[static_cast<std::size_t>(i)], pw, cx);
    // The nearer edge of a character wins. For the first character with a width of 7, x 0 to 3
    // gives the position before it, and 4 onwards moves on to the next character.
    if (x < cx + (w + 1) / 2) return i;
    cx += w;
  }
  return l.start + l.length;
}

// Sets the rectangle used until EM_SETRECT supplies another. A multi-line field takes nearly the
// whole client area; a single line gets a strip one line high, centred vertically: a client height
// of 24 and a line of 16 put it at 4 to 20. The widths are fetched here because LineHeight needs
// them before Layout has run.
void DefaultFormatRect(HWND hwnd, EditState& s) {
  RECT c;
  GetClientRect(hwnd, &c);
  s.widths = WidthsFor(hwnd, s.font);
  if (Multi(hwnd)) {
    s.fmt = RECT{c.left + 2, c.top + 1, c.right - 2, c.bottom};
  } else {
    int lh = LineHeight(s);
    int top = std::max(0, static_cast<int>((c.bottom - c.top - lh) / 2));
    s.fmt = RECT{c.left + 2, c.top + top, c.right - 2, c.top + top + lh};
  }
  if (s.fmt.right < s.fmt.left) s.fmt.right = s.fmt.left;
}

void UpdateScrollBars(HWND hwnd, EditState& s) {
  DWORD style = StyleOf(hwnd);
  if (!(style & WS_VSCROLL) || !Multi(hwnd)) return;
  int maxTop = std::max(0, static_cast<int>(s.lines.size()) - VisibleLines(hwnd, s));
  // An equal minimum and maximum would hide the bar, so the range is at least 0 to 1. When all
  // lines fit, the bar is disabled instead and the layout width stays the same.
  SetScrollRange(hwnd, SB_VERT, 0, std::max(1, maxTop), FALSE);
  EnableScrollBar(hwnd, SB_VERT, maxTop > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  SetScrollPos(hwnd, SB_VERT, s.firstLine, TRUE);
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Brings the caret into view by changing firstLine and xOffset, then updates the scroll bar. It
// reads the line table, so Layout must come first after a change of text, and it does not repaint
// by itself.
void ScrollToCaret(HWND hwnd, EditState& s) {
  DWORD style = StyleOf(hwnd);
  int line = LineOf(s, s.caret);
  if (Multi(hwnd)) {
    // A formatting rectangle moved above the client area (EM_SETRECT) has already
    // scrolled those lines out of sight, as the painting counts them.
    RECT client;
    GetClientRect(hwnd, &client);
    const int lh = LineHeight(s);
    // Counts the lines lost above the client area, rounded up so that a partly hidden one counts
    // too. With fmt.top 20 pixels above and 16-pixel lines this is (20 + 15) / 16 = 2, so the
    // caret line must be at least firstLine + 2.
    const int above = s.fmt.top < client.top ? (client.top - s.fmt.top + lh - 1) / lh : 0;
    int visible = VisibleLines(hwnd, s);
    if (line < s.firstLine + above) s.firstLine = line - above;
    if (line >= s.firstLine + above + visible) s.firstLine = line - above - visible + 1;
    s.firstLine = std::max(0, s.firstLine);
  }
  if (style & ES_AUTOHSCROLL) {
    const Line& l = s.lines[static_cast<std::size_t>(line)];
    int x = AlignOffset(hwnd, s, line) + RunWidth(s, l.start, std::min(s.caret, l.start + l.length), Password(hwnd));
    int room = s.fmt.right - s.fmt.left;
    if (x - s.xOffset < 0) s.xOffset = std::max(0, x - room / 3);
    // Moves on by an extra third of the width, so that typing at the edge does not scroll at every
    // character. With room 90 and x 100 the offset becomes 100 - 90 + 1 + 30 = 41, and the caret
    // lands at 59.
    if (x - s.xOffset > room - 1) s.xOffset = x - room + 1 + room / 3;
    if (s.xOffset < 0) s.xOffset = 0;
  } else {
    s.xOffset = 0;
  }
  UpdateScrollBars(hwnd, s);
}

// Draws background, text, selection and caret from the current layout, without changing the state.
// The caret is a painted one-pixel bar, so moving it or changing the focus needs a repaint.
void Paint(HWND hwnd, HDC dc, EditState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = StyleOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  UINT colorMsg = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  // Must run before GetTextColor below, because the parent sets the text colour on the context
  // while answering. Disabled and read-only fields ask for the colours of a static control.
  HBRUSH bk = ParentBrush(hwnd, dc, colorMsg);
  FillRect(dc, &client, bk);
  COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  HGDIOBJ oldFont = SelectObject(dc, UsedFont(s.font));
  RECT clip;
  IntersectRect(&clip, &client, &s.fmt);
  // Saved after the font is selected: RestoreDC takes back clipping, colours and background mode,
  // and the previous font is put back separately at the end.
  SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetBkMode(dc, TRANSPARENT);
  bool showSel = s.anchor != s.caret && (s.focused || (style & ES_NOHIDESEL));
  int selA = std::min(s.anchor, s.caret), selB = std::max(s.anchor, s.caret);
  bool pw = Password(hwnd);
  int lh = LineHeight(s);
  int first = s.firstLine;
  // Skips lines wholly above the client area; a partly visible one is still drawn and clipped.
  if (s.fmt.top < client.top) first = std::max(first, s.firstLine + (client.top - s.fmt.top) / lh);
  std::vector<INT> dx;
  std::string shown;
  for (int li = first; li < static_cast<int>(s.lines.size()); ++li) {
    int y = s.fmt.top + (li - s.firstLine) * lh;
    if (y >= clip.bottom) break;
    const Line& l = s.lines[static_cast<std::size_t>(li)];
    int x0 = s.fmt.left + AlignOffset(hwnd, s, li) - s.xOffset;
    // Starts as asterisks, which a password field keeps. Other fields overwrite them below, with
    // blanks standing for tabs and control characters.
    shown.assign(static_cast<std::size_t>(l.length), '*');
    dx.assign(static_cast<std::size_t>(l.length), 0);
    int x = 0;
    for (int i = 0; i < l.length; ++i) {
      char c = s.text[static_cast<std::size_t>(l.start + i)];
      int w = CharWidth(s, c, pw, x);
      if (!pw) shown[static_cast<std::size_t>(i)] = (c == '\t' || static_cast<unsigned char>(c) < 32) ? ' ' : c;
      // Passing these widths to ExtTextOutA places the glyphs exactly where PosOf and CharAt
      // expect them, whatever spacing the font itself would give.
      dx[static_cast<std::size_t>(i)] = w;
      x += w;
    }
    // Unselected text, then the selected part over its highlight.
    SetTextColor(dc, textColor);
    if (l.length) ExtTextOutA(dc, x0, y, 0, nullptr, shown.data(), static_cast<UINT>(l.length), dx.data());
    if (showSel) {
      int a = std::max(selA, l.start), b = std::min(selB, l.start + l.length);
      // Set when the selection runs on past the end of this line. A small block is then
      // highlighted after the text, so that a selected empty line also shows.
      bool breakSelected = selA <= l.start + l.length && selB > l.start + l.length;
      if (a < b || breakSelected) {
        int xa = x0 + RunWidth(s, l.start, std::max(a, l.start), pw);
        int xb = x0 + RunWidth(s, l.start, std::max(b, a), pw);
        if (breakSelected) xb += std::max(2, s.widths->w[' ']);
        FillSysColor(dc, RECT{xa, y, xb, y + lh}, COLOR_HIGHLIGHT);
        if (a < b) {
          SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
          // Reuses the characters and widths of the first pass from the same index, so the
          // highlighted text covers the plain text exactly.
          ExtTextOutA(dc, xa, y, 0, nullptr, shown.data() + (a - l.start), static_cast<UINT>(b - a),
                      dx.data() + (a - l.start));
        }
      }
    }
  }
  if (s.focused && s.anchor == s.caret) {
    POINT p = PosOf(hwnd, s, s.caret);
    FillColor(dc, RECT{p.x, p.y, p.x + 1, p.y + lh}, GetSysColor(COLOR_WINDOWTEXT));
  }
  RestoreDC(dc, -1);
  if (oldFont) SelectObject(dc, oldFont);
}

// The common end of edits and undo: layout first, then scrolling, which needs the new lines, then
// the two notifications around the repaint request. The parent may destroy the field in either
// notification, so callers must not touch the state afterwards without looking it up again.
void Changed(HWND hwnd, EditState& s, bool scroll) {
  s.modified = true;
  Layout(hwnd, s);
  if (scroll) ScrollToCaret(hwnd, s);
  Notify(hwnd, EN_UPDATE);
  if (!IsWindow(hwnd)) return;
  Redraw(hwnd);
  Notify(hwnd, EN_CHANGE);
}

void SaveUndo(EditState& s, bool typing) {
  // The snapshot taken before the first typed character stays for the whole run, so one undo
  // removes the run. A caret move, loss of focus or an edit that is not typing ends it.
  if (typing && s.typing) return;
  s.undoText = s.text;
  s.undoAnchor = s.anchor;
  s.undoCaret = s.caret;
  s.canUndo = true;
  s.typing = typing;
}

std::string Filtered(HWND hwnd, const std::string& in) {
  DWORD style = StyleOf(hwnd);
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (!Multi(hwnd) && (c == '\r' || c == '\n')) {
      // A single line keeps only what comes before the first line break.
      break;
    }
    // Only the 26 ASCII letters change case here; accented letters pass through as they are.
    if (style & ES_UPPERCASE) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (style & ES_LOWERCASE) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    out += c;
  }
  return out;
}

// Replaces the selection; answers false when nothing could be inserted.
bool ReplaceSelection(HWND hwnd, EditState& s, std::string insert, bool undoable, bool typing) {
  // Text is filtered first, so the limits below count what would really be stored. ES_READONLY is
  // not tested here: the keyboard and clipboard paths check it before calling, while EM_REPLACESEL
  // comes straight through.
  insert = Filtered(hwnd, insert);
  int a = std::min(s.anchor, s.caret), b = std::max(s.anchor, s.caret);
  // The selected characters are about to go, so their space counts as free. With a limit of 10, 8
  // characters and 3 of them selected, room is 10 - 5 = 5. It can be negative, since WM_SETTEXT
  // does not apply the limit.
  int room = s.limit - (static_cast<int>(s.text.size()) - (b - a));
  bool truncated = false;
  if (static_cast<int>(insert.size()) > std::max(0, room)) {
    insert.resize(static_cast<std::size_t>(std::max(0, room)));
    truncated = true;
  }
  // A single line that does not scroll takes only what fits.
  if (!Multi(hwnd) && !(StyleOf(hwnd) & ES_AUTOHSCROLL) && !insert.empty()) {
    int roomPx = s.fmt.right - s.fmt.left;
    // Removing the selection leaves a as a valid insertion point in kept. The loop then drops
    // characters from the end of the insert until the combined text fits the rectangle, measuring
    // a copy so that the field itself is unchanged.
    std::string kept = s.text.substr(0, static_cast<std::size_t>(a)) + s.text.substr(static_cast<std::size_t>(b));
    EditState probe = s;
    while (!insert.empty()) {
      probe.text = kept.substr(0, static_cast<std::size_t>(a)) + insert + kept.substr(static_cast<std::size_t>(a));
      if (RunWidth(probe, 0, static_cast<int>(probe.text.size()), Password(hwnd)) <= roomPx) break;
      insert.pop_back();
      truncated = true;
    }
  }
  if (truncated) Notify(hwnd, EN_MAXTEXT);
  if (!IsWindow(hwnd)) return false;
  // With a selection the edit goes on even if nothing is left to insert, and so becomes a plain
  // deletion. That is how the delete, cut and clear paths use this method with an empty string.
  if (insert.empty() && a == b) {
    if (truncated) MessageBeep(0);
    return false;
  }
  // The snapshot must be taken before the text and selection change.
  if (undoable) SaveUndo(s, typing);
  s.text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), insert);
  s.anchor = s.caret = a + static_cast<int>(insert.size());
  Changed(hwnd, s, true);
  return true;
}

void SetSelection(HWND hwnd, EditState& s, int anchor, int caret, bool scroll) {
  int n = static_cast<int>(s.text.size());
  anchor = std::clamp(anchor, 0, n);
  caret = std::clamp(caret, 0, n);
  // Never between the CR and the LF of a line break.
  auto fix = [&](int p) {
    if (p > 0 && p < n && s.text[static_cast<std::size_t>(p) - 1] == '\r' && s.text[static_cast<std::size_t>(p)] == '\n') return p + 1;
    return p;
  };
  anchor = fix(anchor);
  caret = fix(caret);
  // An unchanged selection returns early and leaves the typing run open, so such a call does not
  // split the undo step.
  if (anchor == s.anchor && caret == s.caret) return;
  s.anchor = anchor;
  s.caret = caret;
  s.typing = false;
  if (scroll) ScrollToCaret(hwnd, s);
  Redraw(hwnd);
}

std::string SelectedText(const EditState& s) {
  int a = std::min(s.anchor, s.caret), b = std::max(s.anchor, s.caret);
  return s.text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

void Copy(HWND hwnd, EditState& s) {
  // Password text must not reach the clipboard, so the copy ends before the clipboard is opened.
  if (s.anchor == s.caret || Password(hwnd)) return;
  std::string t = SelectedText(s);
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1);
  if (block) {
    auto* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, t.c_str(), t.size() + 1);
    GlobalUnlock(block);
    // From here the block belongs to the system, so it is not freed.
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}

void Paste(HWND hwnd, EditState& s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (!OpenClipboard(hwnd)) return;
  HANDLE h = GetClipboardData(CF_TEXT);
  std::string t;
  if (h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    SIZE_T size = GlobalSize(h);
    // The length is bounded by the block's size in case the data has no terminating zero. The text
    // is copied out because the block belongs to the clipboard.
    if (p) t.assign(p, strnlen(p, size));
    GlobalUnlock(h);
  }
  CloseClipboard();
  // Runs after the clipboard is closed, because the insertion notifies the parent, whose handler
  // may want the clipboard itself.
  if (!t.empty()) ReplaceSelection(hwnd, s, t, true, false);
}

bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips blanks and breaks to the left, then the word before them. In "foo  bar" it goes from 8 to
// 5 and from 5 to 0.
int WordLeft(const EditState& s, int p) {
  while (p > 0 && !IsWordChar(s.text[static_cast<std::size_t>(p) - 1])) --p;
  while (p > 0 && IsWordChar(s.text[static_cast<std::size_t>(p) - 1])) --p;
  return p;
}

// Skips the rest of the word and then the blanks, ending at the start of the next word: from 0 to
// 5 in "foo  bar". Line breaks count as blanks, so the move crosses lines.
int WordRight(const EditState& s, int p) {
  int n = static_cast<int>(s.text.size());
  while (p < n && IsWordChar(s.text[static_cast<std::size_t>(p)])) ++p;
  while (p < n && !IsWordChar(s.text[static_cast<std::size_t>(p)])) ++p;
  return p;
}

// The caret one line up or down, keeping its horizontal place.
int VerticalMove(HWND hwnd, const EditState& s, int lines) {
  int line = LineOf(s, s.caret);
  int target = std::clamp(line + lines, 0, static_cast<int>(s.lines.size()) - 1);
  if (target == line) return s.caret;
  // Takes the caret's pixel position, shifts it to the target line and lets CharAt find the
  // nearest character. The place is measured afresh at every call, so after passing a short line
  // the caret goes on from that line's end.
  POINT p = PosOf(hwnd, s, s.caret);
  p.y = s.fmt.top + (target - s.firstLine) * LineHeight(s);
  return CharAt(hwnd, s, p);
}

void KeyDown(HWND hwnd, EditState& s, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  int n = static_cast<int>(s.text.size());
  int caret = s.caret;
  bool move = true;
  bool multi = Multi(hwnd);
  int line = LineOf(s, s.caret);
  const Line& l = s.lines[static_cast<std::size_t>(line)];
  switch (vk) {
    case VK_LEFT:
      if (!shift && s.anchor != s.caret && !ctrl) {
        // Without Shift, an arrow first collapses the selection to its near end instead of moving
        // one further.
        caret = std::min(s.anchor, s.caret);
      } else if (ctrl) {
        caret = WordLeft(s, caret);
      } else if (caret > 0) {
        // CR LF is crossed in one step, as SetSelection would push a caret between the two forward
        // again.
        caret -= (caret >= 2 && s.text[static_cast<std::size_t>(caret) - 1] == '\n' && s.text[static_cast<std::size_t>(caret) - 2] == '\r') ? 2 : 1;
      }
      break;
    case VK_RIGHT:
      if (!shift && s.anchor != s.caret && !ctrl) {
        caret = std::max(s.anchor, s.caret);
      } else if (ctrl) {
        caret = WordRight(s, caret);
      } else if (caret < n) {
        caret += std::max(1, BreakLength(s.text, caret));
      }
      break;
    case VK_UP:
      if (!multi) {
        caret = caret > 0 ? caret - 1 : 0;
        break;
      }
      caret = VerticalMove(hwnd, s, -1);
      break;
    case VK_DOWN:
      if (!multi) {
        caret = std::min(n, caret + 1);
        break;
      }
      caret = VerticalMove(hwnd, s, 1);
      break;
    case VK_PRIOR:
      if (!multi) return;
      caret = VerticalMove(hwnd, s, -VisibleLines(hwnd, s));
      break;
    case VK_NEXT:
      if (!multi) return;
      caret = VerticalMove(hwnd, s, VisibleLines(hwnd, s));
      break;
    case VK_HOME:
      caret = ctrl ? 0 : l.start;
      break;
    case VK_END:
      caret = ctrl ? n : l.start + l.length;
      break;
    case VK_DELETE:
      move = false;
      if (StyleOf(hwnd) & ES_READONLY) return;
      if (shift) {
        // Sent as a message, so that a procedure subclassing the field sees this cut like any
        // other. Nothing may use s after it, because the notifications that follow can end the
        // window.
        SendMessageA(hwnd, WM_CUT, 0, 0);
        return;
      }
      if (s.anchor == s.caret) {
        if (s.caret >= n) return;
        // Selects the character or the whole line break after the caret and then deletes it as a
        // selection. The undo snapshot includes this selection, so undo brings the character back
        // selected.
        s.anchor = s.caret + std::max(1, BreakLength(s.text, s.caret));
      }
      ReplaceSelection(hwnd, s, "", true, false);
      return;
    case VK_INSERT:
      if (ctrl) SendMessageA(hwnd, WM_COPY, 0, 0);
      if (shift) SendMessageA(hwnd, WM_PASTE, 0, 0);
      return;
    default:
      return;
  }
  if (!move) return;
  // With Shift the anchor stays and the selection grows or shrinks; otherwise both ends move to
  // the new caret.
  SetSelection(hwnd, s, shift ? s.anchor : caret, caret, true);
}

// Handles translated characters. Ctrl with a letter arrives as that letter's place in the
// alphabet, so 3, 22, 24 and 26 are C, V, X and Z. They are sent on as the matching messages,
// which do their own checks.
void Character(HWND hwnd, EditState& s, WPARAM wParam) {
  BYTE ch = static_cast<BYTE>(wParam);
  DWORD style = StyleOf(hwnd);
  bool readOnly = (style & ES_READONLY) != 0;
  switch (ch) {
    case 3:
      SendMessageA(hwnd, WM_COPY, 0, 0);
      return;
    case 22:
      SendMessageA(hwnd, WM_PASTE, 0, 0);
      return;
    case 24:
      SendMessageA(hwnd, WM_CUT, 0, 0);
      return;
    case 26:
      SendMessageA(hwnd, WM_UNDO, 0, 0);
      return;
    case 8:
      if (readOnly) return;
      if (s.anchor == s.caret) {
        if (s.caret == 0) return;
        int back = (s.caret >= 2 && s.text[static_cast<std::size_t>(s.caret) - 1] == '\n' &&
                    s.text[static_cast<std::size_t>(s.caret) - 2] == '\r')
                       ? 2
                       : 1;
        s.anchor = s.caret - back;
      }
      ReplaceSelection(hwnd, s, "", true, false);
      return;
    case 13:
    case 10:
      if (!Multi(hwnd) || readOnly) return;
      // Enter does not count as typing, so it takes its own undo step and the next character
      // starts another.
      ReplaceSelection(hwnd, s, "\r\n", true, false);
      return;
    case 9:
      if (!Multi(hwnd) || readOnly) return;
      ReplaceSelection(hwnd, s, "\t", true, true);
      return;
    default:
      break;
  }
  if (ch < 32 || readOnly) return;
  // Applies to typed characters; pasted and replaced text goes through Filtered, which does not
  // look at ES_NUMBER.
  if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) {
    MessageBeep(0);
    return;
  }
  ReplaceSelection(hwnd, s, std::string(1, static_cast<char>(ch)), true, true);
}

// The signed conversion keeps coordinates left of or above the client area negative, as they occur
// while the mouse is captured: a low word of 0xFFFB becomes -5.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

// Owns the life of the state and turns messages into calls of the helpers above. Cases that notify
// the parent do so last or look the state up again, since st refers to freed memory once the
// window is destroyed.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<EditState>(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      auto* st = new EditState;
      SetStateOf(hwnd, st);
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // An integer resource in place of a title is not a pointer and must not be read as text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) st->text = Filtered(hwnd, cs->lpszName);
      DefaultFormatRect(hwnd, *st);
      Layout(hwnd, *st);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      // The pointer is cleared after the delete, so later messages find no state and go to the
      // default procedure.
      delete s;
      SetStateOf(hwnd, nullptr);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  // Messages can arrive before WM_NCCREATE has stored a state, and those take the default path.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  EditState& st = *s;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc, st);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased; Paint fills the client area itself, which avoids flicker.
      return 1;
    case WM_SIZE:
      // The rectangle comes before Layout, which wraps to its width, and scrolling comes last
      // because it needs the new lines.
      if (!st.fmtSet) DefaultFormatRect(hwnd, st);
      Layout(hwnd, st);
      ScrollToCaret(hwnd, st);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      auto* m = reinterpret_cast<const MSG*>(lParam);
      // Claims Enter from the dialog manager, which would otherwise press the default button.
      // lParam is null when the query concerns no particular message.
      if (Multi(hwnd) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (StyleOf(hwnd) & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFONT:
      st.font = reinterpret_cast<HFONT>(wParam);
      if (!st.fmtSet) DefaultFormatRect(hwnd, st);
      Layout(hwnd, st);
      ScrollToCaret(hwnd, st);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(st.font);
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      st.text = Filtered(hwnd, text ? text : "");
      // Selection, scroll position and undo refer to the old text, so they are reset before Layout
      // and the notifications use the new one.
      st.anchor = st.caret = 0;
      st.firstLine = 0;
      st.xOffset = 0;
      st.canUndo = false;
      st.typing = false;
      Layout(hwnd, st);
      UpdateScrollBars(hwnd, st);
      Notify(hwnd, EN_UPDATE);
      if (!IsWindow(hwnd)) return TRUE;
      Redraw(hwnd);
      Notify(hwnd, EN_CHANGE);
      // The field may be gone after EN_CHANGE, so the state is looked up again. A handler of that
      // notification still sees the earlier modified flag, which is cleared here.
      if ((s = StateOf<EditState>(hwnd))) s->modified = false;
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the zero as well: a buffer of 5 receives "hell" from "hello".
      std::size_t n = std::min<std::size_t>(st.text.size(), wParam - 1);
      std::memcpy(out, st.text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(st.text.size());
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_SETFOCUS:
      st.focused = true;
      Redraw(hwnd);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      st.focused = false;
      st.typing = false;
      if (st.tracking) {
        st.tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      Redraw(hwnd);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, st, wParam);
      return 0;
    case WM_CHAR:
      Character(hwnd, st, wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // The owner may have sent the focus back (a refused field): then this click neither
      // selects nor captures, or the capture would steal every later click.
      if (GetFocus() != hwnd || !(s = StateOf<EditState>(hwnd))) return 0;
      int p = CharAt(hwnd, *s, PointOf(lParam));
      bool extend = (wParam & MK_SHIFT) != 0;
      SetSelection(hwnd, *s, extend ? s->anchor : p, p, true);
      s->tracking = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int p = CharAt(hwnd, st, PointOf(lParam));
      int a = p, b = p;
      int n = static_cast<int>(st.text.size());
      while (a > 0 && IsWordChar(st.text[static_cast<std::size_t>(a) - 1])) --a;
      while (b < n && IsWordChar(st.text[static_cast<std::size_t>(b)])) ++b;
      while (b < n && st.text[static_cast<std::size_t>(b)] == ' ') ++b;
      SetSelection(hwnd, st, a, b, true);
      return 0;
    }
    case WM_MOUSEMOVE:
      // The anchor stays where the button went down. Scrolling to the caret lets a drag past the
      // edge move the text along.
      if (st.tracking && (wParam & MK_LBUTTON)) SetSelection(hwnd, st, st.anchor, CharAt(hwnd, st, PointOf(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (st.tracking) {
        st.tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd) st.tracking = false;
      return 0;
    case WM_CUT:
      if ((StyleOf(hwnd) & ES_READONLY) || st.anchor == st.caret) return 0;
      Copy(hwnd, st);
      ReplaceSelection(hwnd, st, "", true, false);
      return 0;
    case WM_COPY:
      Copy(hwnd, st);
      return 0;
    case WM_PASTE:
      Paste(hwnd, st);
      return 0;
    case WM_CLEAR:
      if (!(StyleOf(hwnd) & ES_READONLY) && st.anchor != st.caret) ReplaceSelection(hwnd, st, "", true, false);
      return 0;
    case WM_UNDO:
    case EM_UNDO: {
      if (!st.canUndo) return FALSE;
      // Swapping instead of copying turns the snapshot into the state just left, so a second undo
      // restores it.
      std::swap(st.text, st.undoText);
      std::swap(st.anchor, st.undoAnchor);
      std::swap(st.caret, st.undoCaret);
      st.typing = false;
      Changed(hwnd, st, true);
      return TRUE;
    }
    case EM_CANUNDO:
      return st.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      st.canUndo = false;
      st.typing = false;
      return 0;
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(st.anchor, st.caret)), b = static_cast<DWORD>(std::max(st.anchor, st.caret));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // The packed answer has 16 bits per end, so larger positions give -1, while the pointers
      // above receive the full values.
      if (b > 0xFFFF) return -1;
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b)));
    }
    case EM_SETSEL: {
      int n = static_cast<int>(st.text.size());
      int a = static_cast<int>(static_cast<INT_PTR>(wParam));
      int b = static_cast<int>(lParam);
      // A start of -1 drops the selection at the caret. Otherwise a negative value means the end
      // of the text, so 0 and -1 select everything. The view does not scroll; EM_SCROLLCARET does
      // that.
      if (a == -1) {
        SetSelection(hwnd, st, st.caret, st.caret, false);
        return 0;
      }
      if (a < 0) a = n;
      if (b < 0) b = n;
      SetSelection(hwnd, st, a, b, false);
      return 0;
    }
    case EM_REPLACESEL: {
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      ReplaceSelection(hwnd, st, text ? text : "", wParam != 0, false);
      // Without undo, SaveUndo has not run and a typing run could still be open, so it is closed
      // here. The state is looked up again because the notifications may have destroyed the
      // window.
      if ((s = StateOf<EditState>(hwnd))) s->typing = false;
      return 0;
    }
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = st.fmt;
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lParam) {
        st.fmt = *reinterpret_cast<const RECT*>(lParam);
        if (st.fmt.right < st.fmt.left) st.fmt.right = st.fmt.left;
        st.fmtSet = true;
      } else {
        // A null rectangle returns the field to the default one, which again follows size and font
        // changes.
        st.fmtSet = false;
        DefaultFormatRect(hwnd, st);
      }
      Layout(hwnd, st);
      UpdateScrollBars(hwnd, st);
      if (msg == EM_SETRECT) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(st.lines.size());
    case EM_LINEINDEX: {
      int line = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (line < 0) line = LineOf(st, st.caret);
      if (line >= static_cast<int>(st.lines.size())) return -1;
      return st.lines[static_cast<std::size_t>(line)].start;
    }
    case EM_LINEFROMCHAR: {
      int p = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (p < 0) p = std::min(st.anchor, st.caret);
      return LineOf(st, std::min(p, static_cast<int>(st.text.size())));
    }
    // wParam is a character position, not a line number; the answer is the length of the line
    // containing it.
    case EM_LINELENGTH: {
      int p = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (p < 0) {
        // The characters of the selection's lines that are not selected.
        int a = std::min(st.anchor, st.caret), b = std::max(st.anchor, st.caret);
        const Line& la = st.lines[static_cast<std::size_t>(LineOf(st, a))];
        const Line& lb = st.lines[static_cast<std::size_t>(LineOf(st, b))];
        // With 3 to 8 selected in a line of 10 characters, this gives 3 before and 2 after, so 5.
        return (a - la.start) + std::max(0, lb.start + lb.length - b);
      }
      if (p > static_cast<int>(st.text.size())) return 0;
      return st.lines[static_cast<std::size_t>(LineOf(st, p))].length;
    }
    case EM_GETLINE: {
      int line = static_cast<int>(wParam);
      auto* buf = reinterpret_cast<LPSTR>(lParam);
      if (!buf || line < 0 || line >= static_cast<int>(st.lines.size())) return 0;
      WORD max;
      // The caller puts the buffer's capacity in its first two bytes, so it must be read before
      // the text overwrites them. No terminating zero is written; the caller uses the returned
      // count.
      std::memcpy(&max, buf, sizeof max);
      const Line& l = st.lines[static_cast<std::size_t>(line)];
      int n = std::min<int>(l.length, max);
      std::memcpy(buf, st.text.data() + l.start, static_cast<std::size_t>(n));
      return n;
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Existing text is not cut; the limit applies to later
      // insertions.
      st.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return st.limit;
    case EM_GETMODIFY:
      return st.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      st.modified = wParam != 0;
      return 0;
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      style = wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      // Read-only fields take their colours from a different message, so the change shows only
      // after a repaint.
      Redraw(hwnd);
      return TRUE;
    }
    case EM_GETFIRSTVISIBLELINE:
      if (Multi(hwnd)) return st.firstLine;
      // A single line answers the first visible character instead, found by hit-testing the left
      // edge of the rectangle.
      return CharAt(hwnd, st, POINT{st.fmt.left, st.fmt.top});
    case EM_LINESCROLL: {
      if (!Multi(hwnd)) return FALSE;
      // Allows scrolling until the last line is at the top, whereas EM_SCROLL aims to keep the
      // last page filled.
      int maxTop = std::max(0, static_cast<int>(st.lines.size()) - 1);
      st.firstLine = std::clamp(st.firstLine + static_cast<int>(lParam), 0, maxTop);
      if (StyleOf(hwnd) & ES_AUTOHSCROLL)
        st.xOffset = std::max(0, st.xOffset + static_cast<int>(static_cast<INT_PTR>(wParam)) * st.widths->average);
      UpdateScrollBars(hwnd, st);
      Redraw(hwnd);
      return TRUE;
    }
    case EM_SCROLL: {
      if (!Multi(hwnd)) return FALSE;
      int visible = VisibleLines(hwnd, st);
      int delta = 0;
      switch (wParam) {
        case SB_LINEUP: delta = -1; break;
        case SB_LINEDOWN: delta = 1; break;
        case SB_PAGEUP: delta = -visible; break;
        case SB_PAGEDOWN: delta = visible; break;
        default: return FALSE;
      }
      int maxTop = std::max(0, static_cast<int>(st.lines.size()) - visible);
      int before = st.firstLine;
      // A position already beyond maxTop is not pulled back. With 10 lines and 4 visible, maxTop
      // is 6: from 8, line up gives 7 and page down stays at 8.
      st.firstLine = std::clamp(st.firstLine + delta, 0, std::max(maxTop, before));
      UpdateScrollBars(hwnd, st);
      Redraw(hwnd);
      return MAKELONG(static_cast<WORD>(st.firstLine - before), TRUE);
    }
    case EM_SCROLLCARET:
      ScrollToCaret(hwnd, st);
      Redraw(hwnd);
      return TRUE;
    case EM_POSFROMCHAR: {
      int p = static_cast<int>(wParam);
      // The position just after the last character is accepted, being a valid caret place.
      if (p < 0 || p > static_cast<int>(st.text.size())) return -1;
      POINT pt = PosOf(hwnd, st, p);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
    }
    case EM_CHARFROMPOS: {
      int p = CharAt(hwnd, st, PointOf(lParam));
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(p), static_cast<WORD>(LineOf(st, p))));
    }
    case WM_VSCROLL: {
      if (!Multi(hwnd)) return 0;
      WORD code = LOWORD(wParam);
      if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        st.firstLine = std::clamp(static_cast<int>(HIWORD(wParam)), 0, std::max(0, static_cast<int>(st.lines.size()) - 1));
        UpdateScrollBars(hwnd, st);
        Redraw(hwnd);
        return 0;
      }
      // The line and page codes are the lowest four and mean the same to EM_SCROLL; the remaining
      // codes are ignored.
      if (code <= SB_PAGEDOWN) EditProc(hwnd, EM_SCROLL, code, 0);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is needed for the window to receive WM_LBUTTONDBLCLK, on which word selection
// depends.
void RegisterEditClass() { RegisterControlClass("Edit", EditProc, CS_DBLCLKS, IDC_IBEAM); }

}  // namespace win32::controls
