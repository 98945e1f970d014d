// Fonts and text: the GDI side of the font engine. Faces come from the engine by request;
// glyph masks are drawn here through the context's clip in the text colour.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/checkedcasts.h"
#include "platform/win32/gdi/raster.h"

namespace win32::gdi {

namespace {

// Measures and paints text for device contexts and answers font queries in logical units. The text
// entry points look up the context, get its face from CurrentFace, convert the reference point or
// rectangle to device pixels, measure the run, and only then paint background, glyphs and strokes.
// Results meant for the caller go back through LogicalWidth, LogicalHeight or LogicalExtent. The
// context carries the state these calls share: the selected font, the cached face, colours,
// alignment and the current position. Measuring and drawing must follow the same width rules, or
// backgrounds, alignment and tabs drift away from the glyphs.
int Sign(int v) { return v < 0 ? -1 : 1; }

// Device lengths back to logical units (vertical and horizontal).
int Unscale(const DC& dc, int v, LONG windowExt, LONG viewportExt) {
  // Only the anisotropic mode scales; in other modes a device length already equals the logical
  // one.
  if (dc.s.mapMode != MM_ANISOTROPIC) return v;
  long long num = static_cast<long long>(v) * std::abs(windowExt);
  long long den = std::abs(viewportExt);
  // Adding half the divisor rounds a positive length to nearest. With a window extent of 100 and a
  // viewport extent of 200, 5 pixels become (500 + 100) / 200 = 3 units. The product is 64-bit so
  // that large extents can't overflow it.
  return static_cast<int>((num + den / 2) / den);
}
int LogicalHeight(const DC& dc, int v) { return Unscale(dc, v, dc.s.windowExt.cy, dc.s.viewportExt.cy); }
int LogicalWidth(const DC& dc, int v) { return Unscale(dc, v, dc.s.windowExt.cx, dc.s.viewportExt.cx); }

// Width and height of a run as the extent functions answer them, in logical units.
DWORD LogicalExtent(const DC& dc, int width, int height) {
  // Width goes in the low word and height in the high word. Each is cut to 16 bits, so a width
  // above 65535 wraps.
  return MAKELONG(static_cast<WORD>(LogicalWidth(dc, width)), static_cast<WORD>(LogicalHeight(dc, height)));
}

// The baseline of text whose reference point is at device y under the given alignment.
int Baseline(UINT align, int y, const fonts::FontMetrics& m) {
  // TA_BASELINE includes the TA_BOTTOM bit, so the full mask has to be compared first; testing
  // TA_BOTTOM earlier would catch baseline text too. With neither set, y is the top of the cell
  // and the baseline lies one ascent below it.
  if ((align & TA_BASELINE) == TA_BASELINE) return y;
  if (align & TA_BOTTOM) return y - m.descent;
  return y + m.ascent;
}

// Fills a device rectangle with the background colour.
void PaintBackground(DC& dc, const Target& t, const RECT& r) {
  Paint back;
  SolidPaint(dc, *t.surface, dc.s.bkColor, 0xF0, back);
  PaintRect(t, back, r);
}

// strnlen bounds the read, so a name that fills the whole array without a terminator is still
// taken correctly.
std::string FaceNameOf(const LOGFONTA& lf) { return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)); }

// Draws glyphs with their pen origin at (x, baseline) in device pixels; answers the advance.
int DrawGlyphs(DC& dc, const Target& t, const fonts::Face& face, int x, int baseline, const char* text, int count,
               const INT* dx) {
  const Surface& s = *t.surface;
  Paint paint;
  SolidPaint(dc, s, dc.s.textColor, 0xF0, paint);
  const std::uint32_t textRgb = ColorToRgb(ResolveColor(dc, dc.s.textColor));
  // Below 24 bits per pixel nothing is mixed: coverage of 128 or more counts as solid and the rest
  // is dropped.
  const bool blend = s.bitsPerPixel >= 24;
  std::vector<Span> spans;
  int pen = x;
  for (int i = 0; i < count; ++i) {
    auto ch = static_cast<unsigned char>(text[i]);
    const fonts::GlyphMask& g = fonts::Glyph(face, ch);
    int gx = pen + g.left, gy = baseline - g.top;
    for (int row = 0; row < g.height; ++row) {
      // Rows are pitch bytes apart, which need not equal the glyph width.
      const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(row) * g.pitch;
      int col = 0;
      while (col < g.width) {
        if (cov[col] == 255 || (!blend && cov[col] >= 128)) {
          int start = col;
          while (col < g.width && (cov[col] == 255 || (!blend && cov[col] >= 128))) ++col;
          // Spans stay in device coordinates; the target's offset is added by hand only for the
          // pixels written directly below.
          spans.push_back(Span{gy + row, gx + start, gx + col});
        } else if (cov[col] > 0 && blend) {
          // Partial coverage: mix the text colour into the pixel where the clip allows.
          int sx = gx + col + t.dx, sy = gy + row + t.dy;
          // These pixels bypass PaintSpans, so the clip test, which works in surface coordinates,
          // and the dirty mark both have to be done here.
          if (t.clip->Contains(sx, sy)) {
            std::uint32_t d = RgbFromPixel(s, ReadPixel(s, sx, sy));
            unsigned a = cov[col];
            auto mix = [a](std::uint32_t f, std::uint32_t b, int shift) {
              std::uint32_t fv = (f >> shift) & 0xFF, bv = (b >> shift) & 0xFF;
              // Weighted average of one colour channel, with 127 added to round to nearest. Text
              // 200 over background 100 at coverage 64 gives (12800 + 19100 + 127) / 255 = 125.
              return ((fv * a + bv * (255 - a) + 127) / 255) << shift;
            };
            std::uint32_t rgb = mix(textRgb, d, 16) | mix(textRgb, d, 8) | mix(textRgb, d, 0);
            WritePixel(*t.surface, sx, sy, PixelFromRgb(s, rgb));
            t.surface->MarkDirty(RECT{sx, sy, sx + 1, sy + 1});
          }
          ++col;
        } else {
          ++col;
        }
      }
    }
    // Caller-supplied spacing replaces the glyph's own advance. RunWidth uses the same expression
    // for its sum; change both together, or the measured width no longer matches where the pen
    // ends.
    pen += dx ? ScaleWidth(dc, dx[i]) * Sign(dx[i]) : fonts::Advance(face, ch);
  }
  if (!spans.empty()) PaintSpans(t, paint, spans.data(), spans.size());
  return pen - x;
}

// Underline and strike-out strokes of a run.
void DrawDecorations(DC& dc, const Target& t, const fonts::FontMetrics& m, int x, int baseline, int width) {
  if (!m.underline && !m.strikeOut) return;
  Paint paint;
  SolidPaint(dc, *t.surface, dc.s.textColor, 0xF0, paint);
  // Stroke thickness is a twentieth of the cell height but at least one pixel: a height of 40
  // gives 2, and a height of 16 would give 0 and is raised to 1.
  int thick = std::max(1, m.height / 20);
  if (m.underline) {
    int y = baseline + std::max(1, m.descent / 3);
    PaintRect(t, paint, RECT{x, y, x + width, y + thick});
  }
  if (m.strikeOut) {
    int y = baseline - m.ascent / 3;
    PaintRect(t, paint, RECT{x, y, x + width, y + thick});
  }
}

int RunWidth(DC& dc, const fonts::Face& face, const char* text, int count, const INT* dx) {
  if (!dx) return fonts::TextWidth(face, text, count);
  int w = 0;
  for (int i = 0; i < count; ++i) w += ScaleWidth(dc, dx[i]) * Sign(dx[i]);
  return w;
}

// A target limited further to a device rectangle.
struct ClippedTarget {
  Target target;
  Region clip;
  // Answers false when there is no target to draw on or when the limit leaves nothing visible, so
  // callers can skip painting. Without a limit, the clip set by MakeTarget stays in force.
  bool Make(DC& dc, const RECT* deviceLimit) {
    if (!MakeTarget(dc, target)) return false;
    if (deviceLimit) {
      RECT r = *deviceLimit;
      // The limit arrives in device coordinates while the clip region is in surface coordinates,
      // hence the shift by the context's origin before intersecting.
      OffsetRect(&r, dc.origin.x, dc.origin.y);
      clip = target.clip->Intersect(r);
      if (clip.Empty()) return false;
      target.clip = &clip;
    }
    return true;
  }
};

// Tab stop after device position `pos` (measured from `origin`).
int NextTab(int pos, int origin, const std::vector<int>& stops, int every) {
  int rel = pos - origin;
  for (int s : stops)
    if (s > rel) return origin + s;
  int base = stops.empty() ? 0 : stops.back();
  // Reached only with no listed stops and a position left of the origin; the origin itself then
  // serves as the next stop.
  if (rel < base) return origin + base;
  return origin + base + ((rel - base) / every + 1) * every;
}

// Measures (and draws when `target` is given) text with tabs; positions in device pixels.
int Tabbed(DC& dc, const fonts::Face& face, const Target* target, int x, int baseline, const char* text, int count,
           const std::vector<int>& stops, int every, int origin) {
  int pen = x;
  int start = 0;
  // The loop runs one step past the last character so that the final piece is flushed by the same
  // branch; text[i] isn't read on that step.
  for (int i = 0; i <= count; ++i) {
    if (i == count || text[i] == '\t') {
      int n = i - start;
      if (target && n > 0) DrawGlyphs(dc, *target, face, pen, baseline, text + start, n, nullptr);
      pen += fonts::TextWidth(face, text + start, n);
      if (i < count) pen = NextTab(pen, origin, stops, every);
      start = i + 1;
    }
  }
  return pen - x;
}

}  // namespace

// Answers the face for the selected font at the context's present scale, falling back to the stock
// system font when the handle isn't a known font. The context owns the face, and a later call that
// opens another one replaces it, so the pointer shouldn't be kept across changes of font or
// mapping.
const fonts::Face* CurrentFace(DC& dc) {
  HGDIOBJ font = dc.s.font;
  FontObj* f = FindFont(font);
  if (!f) {
    font = Stock(SYSTEM_FONT);
    f = FindFont(font);
  }
  const LOGFONTA& lf = f->lf;
  int h = lf.lfHeight == 0 ? 0 : ScaleHeight(dc, std::abs(lf.lfHeight)) * Sign(lf.lfHeight);
  // A height of zero asks for the default size, so a small nonzero height that scales to nothing
  // is kept at 1 or -1, with its sign.
  if (lf.lfHeight != 0 && h == 0) h = Sign(lf.lfHeight);
  int w = ScaleWidth(dc, std::abs(lf.lfWidth));
  // The handle stands for all the unscaled attributes. Height and width are compared in device
  // pixels, because the same font needs another face once the scale changes.
  if (dc.face && dc.faceFont == font && dc.faceHeight == h && dc.faceWidth == w) return dc.face.get();
  fonts::FontRequest req;
  req.faceName = FaceNameOf(lf);
  req.height = h;
  req.width = w;
  req.weight = lf.lfWeight == 0 ? 400 : lf.lfWeight;
  req.italic = lf.lfItalic != 0;
  req.underline = lf.lfUnderline != 0;
  req.strikeOut = lf.lfStrikeOut != 0;
  req.pitchAndFamily = lf.lfPitchAndFamily;
  req.charSet = lf.lfCharSet;
  dc.face = fonts::OpenFace(req);
  dc.faceFont = font;
  dc.faceHeight = h;
  dc.faceWidth = w;
  return dc.face.get();
}

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  auto f = std::make_unique<FontObj>();
  f->lf = *font;
  // Guarantees a terminated name, at most LF_FACESIZE - 1 characters long.
  f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return AddObject(std::move(f));
}

// Lengths are converted to logical units; weight, character codes and flags are passed on as the
// engine gives them.
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  DC* dc = FindDC(hdc);
  if (!dc || !tm) return FALSE;
  const fonts::FontMetrics& m = fonts::Metrics(*CurrentFace(*dc));
  *tm = TEXTMETRICA{};
  tm->tmHeight = LogicalHeight(*dc, m.height);
  tm->tmAscent = LogicalHeight(*dc, m.ascent);
  tm->tmDescent = LogicalHeight(*dc, m.descent);
  tm->tmInternalLeading = LogicalHeight(*dc, m.internalLeading);
  tm->tmExternalLeading = LogicalHeight(*dc, m.externalLeading);
  tm->tmAveCharWidth = LogicalWidth(*dc, m.aveCharWidth);
  tm->tmMaxCharWidth = LogicalWidth(*dc, m.maxCharWidth);
  tm->tmWeight = m.weight;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = m.firstChar;
  tm->tmLastChar = m.lastChar;
  tm->tmDefaultChar = m.defaultChar;
  tm->tmBreakChar = m.breakChar;
  tm->tmItalic = m.italic ? 255 : 0;
  tm->tmUnderlined = m.underline ? 255 : 0;
  tm->tmStruckOut = m.strikeOut ? 255 : 0;
  tm->tmPitchAndFamily = m.pitchAndFamily;
  tm->tmCharSet = m.charSet;
  return TRUE;
}

// An empty run is valid, even with null text: its width is 0 and its height is still that of the
// font.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  DC* dc = FindDC(hdc);
  if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
  const fonts::Face& face = *CurrentFace(*dc);
  size->cx = LogicalWidth(*dc, count ? fonts::TextWidth(face, text, count) : 0);
  size->cy = LogicalHeight(*dc, fonts::Metrics(face).height);
  return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(hdc, text, count, size);
}

// With a null name, answers the room needed including the terminator; otherwise copies what fits
// and answers the characters copied without it. For a five-letter face, a null name gives 6, and a
// count of 4 copies three letters and gives 3.
int GetTextFaceA(HDC hdc, int count, LPSTR name) {
  DC* dc = FindDC(hdc);
  if (!dc) return 0;
  const std::string& face = fonts::Metrics(*CurrentFace(*dc)).faceName;
  if (!name) return static_cast<int>(face.size()) + 1;
  if (count <= 0) return 0;
  int n = std::min(static_cast<int>(face.size()), count - 1);
  std::memcpy(name, face.data(), static_cast<std::size_t>(n));
  name[n] = '\0';
  return n;
}

// Paints in a fixed order: opaque rectangle, background behind the run, glyphs, then strokes.
// Empty text is accepted, which lets a caller fill a rectangle with ETO_OPAQUE alone. An empty
// clip skips the drawing but still moves the current position and answers TRUE.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  DC* dc = FindDC(hdc);
  if (!dc || (count > 0 && !text)) return FALSE;
  const fonts::Face& face = *CurrentFace(*dc);
  const fonts::FontMetrics& m = fonts::Metrics(face);
  const UINT align = dc->s.textAlign;
  // With TA_UPDATECP the current position replaces x and y altogether. It is kept in logical
  // units, so it passes through ToDevice just as the arguments do.
  POINT ref = (align & TA_UPDATECP) ? dc->s.position : POINT{x, y};
  POINT p = ToDevice(*dc, ref);
  int n = static_cast<int>(std::min<UINT>(count, 0x7FFFFFFF));
  int width = n ? RunWidth(*dc, face, text, n, dx) : 0;
  int left = p.x;
  // TA_CENTER contains the TA_RIGHT bit, so it needs the full-mask comparison and must be tested
  // first. The same holds for the position update below.
  if ((align & TA_CENTER) == TA_CENTER)
    left = p.x - width / 2;
  else if (align & TA_RIGHT)
    left = p.x - width;
  int baseline = Baseline(align, p.y, m);

  RECT deviceRect{0, 0, 0, 0};
  if (rect) deviceRect = ToDeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
  ClippedTarget ct;
  bool clipped = rect && (options & ETO_CLIPPED);
  if (rect && (options & ETO_OPAQUE)) {
    Target t;
    if (MakeTarget(*dc, t)) PaintBackground(*dc, t, deviceRect);
  }
  if (n > 0 && ct.Make(*dc, clipped ? &deviceRect : nullptr)) {
    if (dc->s.bkMode == OPAQUE)
      PaintBackground(*dc, ct.target, RECT{left, baseline - m.ascent, left + width, baseline + m.descent});
    DrawGlyphs(*dc, ct.target, face, left, baseline, text, n, dx);
    DrawDecorations(*dc, ct.target, m, left, baseline, width);
  }
  if (align & TA_UPDATECP) {
    // The position moves by the run's width: rightwards for left-aligned text, leftwards for
    // right-aligned text, and not at all for centred text.
    int w = LogicalWidth(*dc, width);
    if ((align & TA_CENTER) == TA_CENTER)
      ;
    else if (align & TA_RIGHT)
      dc->s.position.x -= w;
    else
      dc->s.position.x += w;
  }
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  // Refused before the cast, since a negative count would turn into a huge unsigned one.
  if (count < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

namespace {

// One nonzero stop means a repeating interval and leaves the list empty; several stops become a
// list, after which the default interval of eight average characters takes over. With an average
// width of 7 the default is 56 pixels. `every` is set on every path and is at least 1, because
// NextTab divides by it.
std::vector<int> TabStops(DC& dc, int count, const INT* stops, int& every, const fonts::FontMetrics& m) {
  every = 8 * std::max(1, m.aveCharWidth);
  std::vector<int> out;
  if (count == 1 && stops && stops[0] != 0) {
    every = std::max(1, ScaleWidth(dc, std::abs(stops[0])));
  } else if (count > 1 && stops) {
    for (int i = 0; i < count; ++i) out.push_back(ScaleWidth(dc, std::abs(stops[i])));
  }
  return out;
}

}  // namespace

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin) {
  DC* dc = FindDC(hdc);
  if (!dc || count < 0 || (count > 0 && !text)) return 0;
  const fonts::Face& face = *CurrentFace(*dc);
  const fonts::FontMetrics& m = fonts::Metrics(face);
  int every;
  std::vector<int> stops = TabStops(*dc, tabCount, tabStops, every, m);
  POINT p = ToDevice(*dc, (dc->s.textAlign & TA_UPDATECP) ? dc->s.position : POINT{x, y});
  // The tab origin is mapped to device pixels like the text position, so the stops line up across
  // calls that share an origin but start at different x.
  int origin = ToDevice(*dc, POINT{tabOrigin, 0}).x;
  // A measuring pass comes first because the background must cover the whole run before any glyph
  // is drawn on it. The baseline is irrelevant without a target, hence 0.
  int width = Tabbed(*dc, face, nullptr, p.x, 0, text, count, stops, every, origin);
  int baseline = Baseline(dc->s.textAlign, p.y, m);
  Target t;
  if (MakeTarget(*dc, t)) {
    if (dc->s.bkMode == OPAQUE)
      PaintBackground(*dc, t, RECT{p.x, baseline - m.ascent, p.x + width, baseline + m.descent});
    Tabbed(*dc, face, &t, p.x, baseline, text, count, stops, every, origin);
  }
  if (dc->s.textAlign & TA_UPDATECP) dc->s.position.x += LogicalWidth(*dc, width);
  return static_cast<LONG>(LogicalExtent(*dc, width, m.height));
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int tabCount, const INT* tabStops) {
  DC* dc = FindDC(hdc);
  if (!dc || count < 0 || (count > 0 && !text)) return 0;
  const fonts::Face& face = *CurrentFace(*dc);
  const fonts::FontMetrics& m = fonts::Metrics(face);
  int every;
  std::vector<int> stops = TabStops(*dc, tabCount, tabStops, every, m);
  // Start and origin are both 0, so stops are counted from the beginning of the text.
  int width = Tabbed(*dc, face, nullptr, 0, 0, text, count, stops, every, 0);
  return LogicalExtent(*dc, width, m.height);
}

namespace {

struct Line {
  std::string text;     // prefix characters removed
  int underline = -1;   // index of the character a prefix marks
  int width = 0;        // device pixels
};

// Removes prefix characters: "&x" marks x, "&&" is one "&".
void StripPrefix(std::string& s, int& underline) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&' && underline < 0) underline = static_cast<int>(out.size());
    } else if (s[i] == '&') {
      continue;
    }
    out += s[i];
  }
  s = std::move(out);
}

}  // namespace

// Breaks the text into lines, measures them, and then either reports the size (DT_CALCRECT) or
// draws line by line. The answer is the height of all lines in logical units, also when the clip
// leaves nothing to draw; 0 means bad arguments.
int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DC* dc = FindDC(hdc);
  if (!dc || !rect || (!text && count != 0)) return 0;
  std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
  const fonts::Face& face = *CurrentFace(*dc);
  const fonts::FontMetrics& m = fonts::Metrics(face);
  const bool expandTabs = format & DT_EXPANDTABS;
  // DT_TABSTOP carries the tab width in characters in bits 8 to 15 of the format; zero there falls
  // back to 8.
  int tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
  if (tabChars <= 0) tabChars = 8;
  const int tabEvery = tabChars * std::max(1, m.aveCharWidth);
  RECT r = ToDeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
  const int maxWidth = r.right - r.left;
  const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);

  // Paragraphs, then word-wrapped lines.
  std::vector<std::string> paragraphs;
  // Single-line text isn't split, so line-break characters stay in the run.
  if (format & DT_SINGLELINE) {
    paragraphs.push_back(all);
  } else {
    std::string cur;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == '\r' || all[i] == '\n') {
        paragraphs.push_back(cur);
        cur.clear();
        // A carriage return followed by a line feed counts as one break.
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      } else {
        cur += all[i];
      }
    }
    // Pushed even when empty, so there is at least one paragraph, and text ending in a break gets
    // a blank last line.
    paragraphs.push_back(cur);
  }
  // Must mirror the choice made when drawing: tab expansion goes through Tabbed, and otherwise a
  // tab is measured like any other character.
  auto measure = [&](const std::string& s) {
    if (!expandTabs) return fonts::TextWidth(face, s.data(), static_cast<int>(s.size()));
    return Tabbed(*dc, face, nullptr, 0, 0, s.data(), static_cast<int>(s.size()), {}, tabEvery, 0);
  };
  std::vector<Line> lines;
  for (std::string& para : paragraphs) {
    int underline = -1;
    if (!(format & DT_NOPREFIX)) StripPrefix(para, underline);
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines.push_back(Line{para, underline, measure(para)});
      continue;
    }
    // Greedy breaking at spaces; a word wider than the rectangle stands alone.
    std::size_t pos = 0;
    int offset = 0;
    // The body runs at least once, so an empty paragraph still yields a blank line.
    do {
      std::size_t end = pos, lastFit = std::string::npos;
      while (end <= para.size()) {
        std::size_t next = para.find(' ', end);
        if (next == std::string::npos) next = para.size();
        // The line grows word by word until it is too wide. The lastFit test lets the first word
        // through whatever its width, which also keeps the loop moving forward. If "aa bb" fits
        // but "aa bb cc" doesn't, the line ends at 5, the space is skipped and the next line
        // starts at 6 with "cc".
        if (measure(para.substr(pos, next - pos)) > maxWidth && lastFit != std::string::npos) break;
        lastFit = next;
        end = next + 1;
        if (next == para.size()) break;
      }
      std::string piece = para.substr(pos, lastFit - pos);
      // Rebases the marked index from the paragraph to this line: a mark at 7 in a line starting
      // at 6 becomes 1. A mark outside the line gives -1.
      int u = underline >= static_cast<int>(pos) && underline < static_cast<int>(lastFit) ? underline - static_cast<int>(pos) : -1;
      lines.push_back(Line{piece, u, measure(piece)});
      offset = static_cast<int>(lastFit);
      pos = lastFit;
      while (pos < para.size() && para[pos] == ' ') ++pos;
    } while (pos < para.size());
    (void)offset;
  }

  int textHeight = static_cast<int>(lines.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    // Only right and bottom are rewritten; the rectangle keeps its top left corner. The widest
    // line can exceed the original width when a single word didn't fit.
    POINT br = ToLogical(*dc, POINT{r.left + widest, r.top + textHeight});
    rect->right = br.x;
    rect->bottom = br.y;
    return LogicalHeight(*dc, textHeight);
  }

  int top = r.top;
  // Vertical placement applies to single-line text only. Text 16 high in a rectangle 40 high is
  // centred by starting 12 pixels down.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = r.top + (r.bottom - r.top - textHeight) / 2;
    else if (format & DT_BOTTOM)
      top = r.bottom - textHeight;
  }
  ClippedTarget ct;
  if (!ct.Make(*dc, (format & DT_NOCLIP) ? nullptr : &r)) return LogicalHeight(*dc, textHeight);
  Paint back;
  SolidPaint(*dc, *ct.target.surface, dc->s.bkColor, 0xF0, back);
  for (const Line& l : lines) {
    int x = r.left;
    if (format & DT_CENTER)
      x = r.left + (maxWidth - l.width) / 2;
    else if (format & DT_RIGHT)
      x = r.right - l.width;
    int baseline = top + m.ascent;
    if (dc->s.bkMode == OPAQUE) PaintRect(ct.target, back, RECT{x, top, x + l.width, top + m.height});
    const int n = static_cast<int>(l.text.size());
    // Tab stops are counted from each line's own left edge, x, which matches the measurement made
    // with start and origin both 0.
    if (expandTabs)
      Tabbed(*dc, face, &ct.target, x, baseline, l.text.data(), n, {}, tabEvery, x);
    else
      DrawGlyphs(*dc, ct.target, face, x, baseline, l.text.data(), n, nullptr);
    DrawDecorations(*dc, ct.target, m, x, baseline, l.width);
    // The marked character gets a line one pixel high just under the baseline, starting after the
    // width of the characters before it.
    if (l.underline >= 0 && l.underline < n) {
      int ux = x + fonts::TextWidth(face, l.text.data(), l.underline);
      int uw = fonts::Advance(face, static_cast<unsigned char>(l.text[static_cast<std::size_t>(l.underline)]));
      Paint ink;
      SolidPaint(*dc, *ct.target.surface, dc->s.textColor, 0xF0, ink);
      PaintRect(ct.target, ink, RECT{ux, baseline + 1, ux + uw, baseline + 2});
    }
    top += lineHeight;
  }
  return LogicalHeight(*dc, textHeight);
}

// Without a family name, reports the regular style of each family; with one, reports the styles of
// the first family that matches. A callback answering 0 stops the enumeration. The result is the
// last callback's answer, or 1 if it was never called.
int EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
  if (!FindDC(hdc) || !proc) return 0;
  const auto& families = fonts::Families();
  struct Style {
    const char* name;
    LONG weight;
    bool italic;
  };
  static const Style kStyles[] = {{"Regular", FW_NORMAL, false}, {"Bold", FW_BOLD, false},
                                  {"Italic", FW_NORMAL, true},   {"Bold Italic", FW_BOLD, true}};
  int result = 1;
  // Opens a sample face for the style, fills both structures from its metrics and calls the
  // callback. Structures and face live only for this call, so the callback must copy what it wants
  // to keep.
  auto emit = [&](const fonts::FamilyInfo& info, const Style& style) {
    fonts::FontRequest req;
    req.faceName = info.name;
    req.height = 16;
    req.weight = style.weight;
    req.italic = style.italic;
    req.pitchAndFamily = info.pitchAndFamily;
    fonts::FacePtr face = fonts::OpenFace(req);
    const fonts::FontMetrics& m = fonts::Metrics(*face);
    ENUMLOGFONTA elf{};
    elf.elfLogFont.lfHeight = m.height;
    elf.elfLogFont.lfWidth = m.aveCharWidth;
    elf.elfLogFont.lfWeight = style.weight;
    elf.elfLogFont.lfItalic = style.italic ? 255 : 0;
    elf.elfLogFont.lfCharSet = m.charSet;
    elf.elfLogFont.lfOutPrecision = info.scalable ? OUT_STROKE_PRECIS : OUT_STRING_PRECIS;
    elf.elfLogFont.lfClipPrecision = CLIP_STROKE_PRECIS;
    elf.elfLogFont.lfQuality = DRAFT_QUALITY;
    elf.elfLogFont.lfPitchAndFamily = info.pitchAndFamily;
    // Copying one character less than the array holds leaves the last byte at zero from the
    // initialisation, so long names are cut but terminated.
    std::strncpy(elf.elfLogFont.lfFaceName, info.name.c_str(), LF_FACESIZE - 1);
    std::string full = info.name;
    if (style.weight != FW_NORMAL || style.italic) full += std::string(" ") + style.name;
    std::strncpy(reinterpret_cast<char*>(elf.elfFullName), full.c_str(), LF_FULLFACESIZE - 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfStyle), style.name, LF_FACESIZE - 1);
    NEWTEXTMETRICA ntm{};
    ntm.tmHeight = m.height;
    ntm.tmAscent = m.ascent;
    ntm.tmDescent = m.descent;
    ntm.tmInternalLeading = m.internalLeading;
    ntm.tmExternalLeading = m.externalLeading;
    ntm.tmAveCharWidth = m.aveCharWidth;
    ntm.tmMaxCharWidth = m.maxCharWidth;
    ntm.tmWeight = style.weight;
    ntm.tmDigitizedAspectX = 96;
    ntm.tmDigitizedAspectY = 96;
    ntm.tmFirstChar = m.firstChar;
    ntm.tmLastChar = m.lastChar;
    ntm.tmDefaultChar = m.defaultChar;
    ntm.tmBreakChar = m.breakChar;
    ntm.tmItalic = style.italic ? 255 : 0;
    ntm.tmPitchAndFamily = m.pitchAndFamily;
    ntm.tmCharSet = m.charSet;
    ntm.ntmFlags = style.italic ? NTM_ITALIC : (style.weight == FW_BOLD ? NTM_BOLD : NTM_REGULAR);
    // The em size is the cell height without the internal leading: 16 - 3 = 13.
    ntm.ntmSizeEM = static_cast<UINT>(m.height - m.internalLeading);
    ntm.ntmCellHeight = static_cast<UINT>(m.height);
    ntm.ntmAvgWidth = static_cast<UINT>(m.aveCharWidth);
    DWORD type = info.scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
    // NEWTEXTMETRICA starts with the same fields as TEXTMETRICA, which is what makes this cast
    // workable.
    result = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&ntm), type, data);
    return result != 0;
  };
  auto sameName = [](const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    // Compares without regard to case. The casts matter because std::tolower is undefined for
    // negative char values.
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  };
  for (const fonts::FamilyInfo& info : families) {
    if (!family) {
      if (!emit(info, kStyles[0])) break;
      continue;
    }
    if (!sameName(info.name, family)) continue;
    // Scalable families report all four styles, others only the first.
    int styles = info.scalable ? 4 : 1;
    for (int s = 0; s < styles; ++s)
      if (!emit(info, kStyles[s])) return result;
    break;
  }
  return result;
}

// The engine supplies the untransformed glyph; a matrix other than identity is then applied here
// to the outline in the caller's buffer and to the metrics. The result is the engine's own, and on
// GDI_ERROR the caller's metrics stay untouched.
DWORD GetGlyphOutlineA(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, LPVOID buffer,
                       const MAT2* matrix) {
  DC* dc = FindDC(hdc);
  if (!dc) return GDI_ERROR;
  UINT kind = format & ~0x100u;  // unhinted outlines are the only kind there is
  if (kind != GGO_METRICS && kind != GGO_NATIVE && kind != GGO_BITMAP) return GDI_ERROR;
  const fonts::Face& face = *CurrentFace(*dc);
  GLYPHMETRICS gm{};
  DWORD result = fonts::GlyphOutline(face, ch & 0xFF, kind, &gm, bufferSize, buffer);
  if (result == GDI_ERROR) return result;
  // The fraction is unsigned and is added to the signed whole part, so -0.5 is held as value -1
  // with fract 32768. toFixed below splits numbers the same way.
  auto fx = [](FIXED f) { return f.value + f.fract / 65536.0; };
  bool identity = !matrix || (fx(matrix->eM11) == 1.0 && fx(matrix->eM22) == 1.0 && fx(matrix->eM12) == 0.0 &&
                              fx(matrix->eM21) == 0.0);
  if (!identity) {
    const double m11 = fx(matrix->eM11), m12 = fx(matrix->eM12), m21 = fx(matrix->eM21), m22 = fx(matrix->eM22);
    auto toFixed = [](double v) {
      auto raw = static_cast<std::int32_t>(RoundToInteger<long>(v * 65536.0));
      return FIXED{static_cast<WORD>(raw & 0xFFFF), static_cast<SHORT>(raw >> 16)};
    };
    auto transform = [&](POINTFX& p) {
      double x = fx(p.x), y = fx(p.y);
      p.x = toFixed(x * m11 + y * m21);
      p.y = toFixed(x * m12 + y * m22);
    };
    // Points are rewritten in place, so this needs a buffer large enough for the whole outline; a
    // size query changes only the metrics.
    if (kind == GGO_NATIVE && buffer && bufferSize >= result) {
      auto* bytes = static_cast<std::uint8_t*>(buffer);
      std::size_t pos = 0;
      while (pos + sizeof(TTPOLYGONHEADER) <= result) {
        auto* header = reinterpret_cast<TTPOLYGONHEADER*>(bytes + pos);
        std::size_t end = pos + header->cb;
        // A contour's cb covers its header and all its curves. One that is too small or runs past
        // the data ends the walk, since the next contour couldn't be located.
        if (header->cb < sizeof(TTPOLYGONHEADER) || end > result) break;
        transform(header->pfxStart);
        std::size_t c = pos + sizeof(TTPOLYGONHEADER);
        while (c + 4 <= end) {
          auto* curve = reinterpret_cast<TTPOLYCURVE*>(bytes + c);
          // The 4 bytes are the curve's type and point count, which precede its points.
          std::size_t size = 4 + static_cast<std::size_t>(curve->cpfx) * sizeof(POINTFX);
          if (c + size > end) break;
          for (WORD k = 0; k < curve->cpfx; ++k) transform(curve->apfx[k]);
          c += size;
        }
        pos = end;
      }
    }
    // The black box of the transformed glyph and its advance.
    double x0 = gm.gmptGlyphOrigin.x, y0 = gm.gmptGlyphOrigin.y;
    // Glyph space has y growing upwards and the origin is the box's top left corner, so the bottom
    // edge is y0 minus the height.
    double corners[4][2] = {{x0, y0}, {x0 + gm.gmBlackBoxX, y0}, {x0, y0 - gm.gmBlackBoxY},
                            {x0 + gm.gmBlackBoxX, y0 - gm.gmBlackBoxY}};
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (auto& c : corners) {
      double x = c[0] * m11 + c[1] * m21, y = c[0] * m12 + c[1] * m22;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
    double incX = gm.gmCellIncX * m11 + gm.gmCellIncY * m21, incY = gm.gmCellIncX * m12 + gm.gmCellIncY * m22;
    // The new box encloses all four turned corners, rounded outwards and at least one unit each
    // way. Take a quarter turn (m12 = 1, m21 = -1, others 0) of a 6 by 10 box with origin (1, 10):
    // x runs from -10 to 0 and y from 1 to 7, giving origin (-10, 7) and size 10 by 6. An advance
    // of (8, 0) becomes (0, 8).
    gm.gmptGlyphOrigin.x = ClampToInteger<LONG>(std::floor(minX));
    gm.gmptGlyphOrigin.y = ClampToInteger<LONG>(std::ceil(maxY));
    gm.gmBlackBoxX = ClampToInteger<UINT>(std::max(1.0, std::ceil(maxX - std::floor(minX))));
    gm.gmBlackBoxY = ClampToInteger<UINT>(std::max(1.0, std::ceil(std::ceil(maxY) - minY)));
    gm.gmCellIncX = static_cast<SHORT>(RoundToInteger<long>(incX));
    gm.gmCellIncY = static_cast<SHORT>(RoundToInteger<long>(incY));
  }
  if (metrics) *metrics = gm;
  return result;
}

}  // namespace win32
