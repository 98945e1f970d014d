/*
 * Lays out and draws the rulers along a window's edges and fits the drawing rectangle between
 * them. MakeLayout turns the view rectangle into a range of ruler values, MajorStep picks the
 * coarsest step, and LayOutOrientation measures how deep labels can go. Drawer then splits the
 * major intervals again and again, placing ticks and labels in order along the ruler. Measuring
 * and drawing rely on shared state: the window must be the current port at text size 9, with its
 * unit format in gCurrentUnitFormat, and both entry points set this up and restore it.
 */
#include "views/rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/strings.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "model/colors.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/gdi.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/grids.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/unproject.h"
#include "views/viewstate.h"

namespace {

constexpr int kBar = 15;
// The strip is 16 pixels wide but the drawing area moves by 17, which leaves one pixel between
// them for the frame line.
constexpr int kRulerWidth = 16;
constexpr int kRulerStep = 17;
constexpr int kFontSize = 9;
// Parts closer together than this many pixels are neither drawn nor divided further.
constexpr int kMinSpacing = 3;

bool Valid(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

std::uint32_t Enabled(const WindowRecord& w) { return w.rulers.flags & (kRulerLeft | kRulerTop | kRulerRight | kRulerBottom); }

// Both conditions are needed: the window's ruler switch is on and at least one side is enabled.
bool Shown(const WindowRecord& w) { return (w.viewWords[kAxisFlagsWord] & kShowRulers) && Enabled(w); }

Rect RulerArea(const WindowRecord& w) {
  Rect port{};
  GetPortRect(&port, w.window);
  return Rect{port.left, port.top, port.right - kBar, port.bottom - kBar};
}

// The strip of one ruler: side 0 left, 1 top, 2 right, 3 bottom.
Rect Strip(const WindowRecord& w, int side) {
  // Rulers that meet at a corner both stop short of it. With an area of 0,0,400,300 and the left
  // and top rulers on, the left strip is 0,17,16,300 and the top strip 17,0,400,16.
  const Rect a = RulerArea(w);
  const std::uint32_t f = w.rulers.flags;
  const int top = a.top + ((f & kRulerTop) ? kRulerStep : 0), bottom = a.bottom - ((f & kRulerBottom) ? kRulerStep : 0);
  const int left = a.left + ((f & kRulerLeft) ? kRulerStep : 0), right = a.right - ((f & kRulerRight) ? kRulerStep : 0);
  switch (side) {
    case 0: return Rect{a.left, top, a.left + kRulerWidth, bottom};
    case 1: return Rect{left, a.top, right, a.top + kRulerWidth};
    case 2: return Rect{a.right - kRulerWidth, top, a.right, bottom};
    default: return Rect{left, a.bottom - kRulerWidth, right, a.bottom};
  }
}

// The two factors between neighbouring levels: a step at level n divides into a * b steps of level
// n - 1, with the pair taken from PairAt(n - 1).
struct Pair {
  int a, b;
};

struct Layout {
  bool horizontal;
  double first, last;    // values at the two ends of the pixel range
  double p0, p1;         // pixels of the two ends (vertical: bottom, top)
  double module;
  int divisions = -1, subdivisions = -1;
  bool feet = false;
  std::uint8_t display = 3;
  bool metric = true;
  double valueToLength = 1;  // labels: value * this is a model length
  int startLevel = 0;
};

// Level 0 holds the grid's divisions when there are any, and finer levels repeat the subdivisions;
// the pair of -1 ends the splitting. Otherwise steps are decimal, except that non-metric units
// split by 2 and 6 at level 0, giving 12 parts, and below that by tenths or by quarters, depending
// on the display.
Pair PairAt(const Layout& l, int level) {
  if (l.divisions > 0 && level <= 0) {
    if (level == 0) return {l.divisions, l.subdivisions};
    return l.subdivisions >= 2 ? Pair{l.subdivisions, l.subdivisions} : Pair{-1, -1};
  }
  if (l.metric || l.display == 3) return {2, 5};
  if (level > 0) return {2, 5};
  if (level == 0) return {2, 6};
  return l.display == 1 ? Pair{2, 5} : Pair{2, 2};
}

// The value along the ruler's direction of a world point.
double ViewCoordinate(std::int16_t slot, const ModelPoint& world, bool horizontal) {
  ModelPoint p = world;
  ProjectToView(slot, &p);
  return horizontal ? p.x : p.y;
}

// Tells whether values on the active plane fall while the ruler runs right or up, so that
// MakeLayout can mirror them. Two corners of the view are converted to plane coordinates and
// compared. Perspective views and other window kinds answer false.
bool PlaneDecreases(std::int16_t slot, bool horizontal) {
  const WindowRecord& w = gWindowRecords[slot];
  if (w.kind != kModelWindowKind || (w.projectionKind & kPerspective)) return false;
  const std::int16_t code = static_cast<std::int16_t>(w.activePlane & 3);
  const ReferencePlane& plane = w.planes[code];
  auto local = [&](double x, double y) {
    ModelPoint p{x, y, 0};
    // ViewToPlanePoint works from the record's active plane, so the masked code is put there for
    // the call and the old value goes back at once.
    const std::int16_t saved = w.activePlane;
    gWindowRecords[slot].activePlane = code;
    ViewToPlanePoint(slot, &p);
    gWindowRecords[slot].activePlane = saved;
    WorldToPlane(&plane, &p, false);
    return p;
  };
  ModelPoint a, b;
  if (horizontal) {
    a = local(w.viewRect[0], w.viewRect[3]);
    b = local(w.viewRect[2], w.viewRect[3]);
    const double dx = b.x - a.x;
    // When the plane's first axis hardly changes along the ruler, its direction would be noise, so
    // the other axis decides.
    if (std::fabs(dx) >= 1e-7) return dx < 0;
    return b.y - a.y < 0;
  }
  a = local(w.viewRect[0], w.viewRect[1]);
  b = local(w.viewRect[0], w.viewRect[3]);
  const double dy = b.y - a.y;
  if (std::fabs(dy) >= 1e-7) return dy < 0;
  return b.x - a.x < 0;
}

Layout MakeLayout(std::int16_t slot, bool horizontal) {
  const WindowRecord& w = gWindowRecords[slot];
  const RulerSettings& r = w.rulers;
  Layout l{};
  l.horizontal = horizontal;
  const Rect& d = w.drawingRect;
  // The vertical range runs from bottom to top because view values grow upwards while pixels grow
  // downwards. Pixel spans of vertical rulers are therefore negative throughout.
  if (horizontal)
    l.p0 = d.left, l.p1 = d.right;
  else
    l.p0 = d.bottom, l.p1 = d.top;
  double lo = horizontal ? w.viewRect[0] : w.viewRect[1];
  double hi = horizontal ? w.viewRect[2] : w.viewRect[3];
  ModelPoint origin{0, 0, 0};
  if ((r.flags & kRulerPlane) && !(r.flags & kRulerRelative)) {
    origin = ModelPoint{0, 0, 0};
    PlaneToWorld(&w.planes[w.activePlane & 3], &origin);
  }
  const double o = ViewCoordinate(slot, origin, horizontal);
  lo -= o, hi -= o;
  if (r.flags & kRulerUserOrigin) {
    const double u = r.origin[horizontal ? 0 : 1];
    if (std::isfinite(u)) lo -= u, hi -= u;
  }
  double factor = 1;
  if (r.flags & kRulerPlotScale) {
    const double plot = w.project.unitSettings ? w.project.unitSettings->scale : 1;
    // A plot scale that is near zero or not finite counts as 1, which avoids dividing by it.
    factor = std::fabs(plot) < 1e-7 || !std::isfinite(plot) ? 1 : 1 / plot;
  }
  lo *= factor, hi *= factor;
  // The factor changes sign along with the range, so that the click offset below gets the same
  // scale and direction.
  if (PlaneDecreases(slot, horizontal)) lo = -lo, hi = -hi, factor = -factor;
  if (r.flags & kRulerRelative) {
    // Puts zero at the last click; o is taken off both sides and cancels out. With a view of 0 to
    // 200, a plot scale of 0.5 and a click at 50, the range 0 to 400 becomes -100 to 300.
    const double last = ViewCoordinate(slot, gLastClickPoint, horizontal) - o;
    lo -= factor * last, hi -= factor * last;
  }
  const UnitFormat* format = w.unitFormat ? w.unitFormat : gCurrentUnitFormat;
  l.metric = format && format->unitType == 1;
  l.display = format ? format->lengthDisplay : 3;
  const int mode = static_cast<int>((r.flags & kRulerModeMask) >> kRulerModeShift);
  double module = 1;
  if (mode == 1 || mode > 2 || (r.flags & kRulerForceAutomatic)) {
    if (!l.metric && format && format->englishBase == 1) {
      // One unit of the layout is now 12 model units. Starting at level 1 makes the first split
      // below it the 2 by 6 pair of level 0.
      module = 12;
      l.feet = true;
      l.startLevel = 1;
    }
  } else {
    int divisions = -1;
    if (mode == 0) {
      // The model axis the ruler shows best.
      int best = 0;
      double extent = -1;
      for (int k = 0; k < 3; ++k) {
        ModelPoint a{0, 0, 0}, b{k == 0 ? 100.0 : 0, k == 1 ? 100.0 : 0, k == 2 ? 100.0 : 0};
        if (r.flags & kRulerPlane) {
          const ReferencePlane& p = w.planes[w.activePlane & 3];
          PlaneToWorld(&p, &a);
          PlaneToWorld(&p, &b);
        }
        // Each axis is tried with a length of 100, and the one that covers most of the ruler's
        // direction wins. The small margin keeps the earlier axis when two are equal but for
        // rounding.
        const double e = std::fabs(ViewCoordinate(slot, b, horizontal) - ViewCoordinate(slot, a, horizontal));
        if (e > extent + 1e-12) extent = e, best = k;
      }
      module = w.gridModule[best];
      divisions = WholeGridDivisions(w.gridDivisions[best]);
    } else {
      module = r.module[horizontal ? 0 : 1];
      divisions = r.divisions[horizontal ? 0 : 1];
    }
    // A stored module that is not finite and positive, or divisions below 1, lay out
    // as automatic settings.
    if (!std::isfinite(module) || !(module > 0) || divisions < 1) {
      // The divisions in the layout stay at -1 here, which is what makes PairAt and SplitStep
      // treat it as automatic.
      module = 1;
    } else {
      l.divisions = divisions;
      l.subdivisions = (r.flags & kRulerSubdivisions) ? r.subdivisions[horizontal ? 0 : 1] : -1;
      // A step of 1 is one whole module, so it sits at level 1 and splits by the divisions at
      // level 0. Without the subdivisions flag the second factor is -1 and splitting ends there.
      l.startLevel = 1;
    }
  }
  l.module = module;
  // Labels read in the ruler's own scale: plot scale and direction stay in.
  l.valueToLength = module;
  // Values count modules from here on, and LabelText multiplies them back: with a module of 12, a
  // length of 240 is held as 20.
  l.first = lo / module;
  l.last = hi / module;
  return l;
}

// The major step and the level it splits at.
void MajorStep(const Layout& l, double* step, int* level) {
  // Starts at a step of 1 and climbs while more than one of the next step would fit the range. For
  // 0 to 250 in decimal units it goes 1, 10, 100 and stops, since 1000 exceeds the range.
  const double range = std::fabs(l.last - l.first);
  int lv = l.startLevel;
  double s = 1;
  if (range >= 1) {
    for (int guard = 0; guard < 400; ++guard) {
      const Pair p = PairAt(l, lv);
      const double next = s * p.a * p.b;
      if (!std::isfinite(next) || p.a < 1 || range / next <= 1 || p.b <= 1) break;
      s = next;
      ++lv;
    }
  } else {
    // Ranges below 1 go the other way, until at least one step fits: 0.03 passes 0.1 and stops at
    // 0.01. Keeping the inverse means multiplying whole numbers and dividing only once.
    double inverse = 1;
    for (int guard = 0; guard < 400; ++guard) {
      const Pair p = PairAt(l, lv - 1);
      if (p.b < 2 || p.a < 1) break;
      const double next = inverse * p.a * p.b;
      if (!std::isfinite(next)) break;
      --lv;
      inverse = next;
      if (inverse * range >= 1) break;
    }
    s = 1 / inverse;
  }
  // The larger step when one of its multiples is in view.
  const Pair p = PairAt(l, lv);
  // Prefers a step too long for the range if one of its multiples is visible. From -50 to 200 the
  // step 100 becomes 1000, because 0 lies inside and is a tick of the larger step too.
  const double larger = s * p.a * p.b;
  if (p.a >= 1 && p.b >= 1 && std::isfinite(larger) && larger > 0) {
    const double lo = std::min(l.first, l.last), hi = std::max(l.first, l.last);
    const double m = std::ceil(lo / larger) * larger;
    if (m > lo && m <= hi) s = larger, ++lv;
  }
  *step = s;
  *level = lv;
}

// One orientation's ticks and labels: the major ticks, the widest label, the label
// level and step found by measuring, shared by both rulers of that orientation.
struct RulerLayout {
  // A plain value made once for an orientation. While valid is false the remaining figures mean
  // nothing, and DrawOneRuler draws no ruler from it.
  Layout l;
  bool valid = false;
  double minPixel = 0, maxPixel = 0;  // the ruler's pixel range
  double firstPixel = 0, spanPixels = 0;  // the first major tick and the span to the last
  double firstValue = 0, spanValues = 0;
  int majors = 0;  // major intervals
  int level = 0;   // the level the major step splits at
  int start = 0;   // the counter's start value
  // Labels go to splits whose counter is below labelLevel. At the last of these only every
  // labelStep-th part gets one.
  int labelLevel = 0;
  int labelStep = 1;
  int widest = 0;
};

std::string LabelText(std::int16_t slot, const Layout& l, double v) {
  char text[kUnitTextSize];
  double length = v * l.valueToLength;
  // Rounding while adding up steps can leave a tiny value at the origin, which might print as a
  // signed zero.
  if (std::fabs(length) < 1e-9) length = 0;
  const std::int16_t flags =
      kLengthAligned | ((gWindowRecords[slot].rulers.flags & kRulerUnitMarks) ? 0 : kLengthNoMarks);
  FormatLength(length, text, flags);
  TrimBlanks(text);
  return text;
}

// StringWidth uses the current port's font and size, so the window and text size 9 must be set
// before measuring.
int TextWidth(const std::string& text) {
  unsigned char pascal[256];
  CToPascalString(text.c_str(), pascal);
  return StringWidth(pascal);
}

// The parts of one step: odd counters split by the second factor and go a level down;
// even ones fetch the level's pair and split by its first factor, or by the second
// first when the whole split would leave parts of 2 pixels or less.
struct StepSplit {
  int n;
  bool exchanged;
};
// With the pair 2 and 5, a step of 100 pixels splits into 2 parts and those later into 5. At 20
// pixels the full split would leave parts of 2, so the step splits into 5 parts of 4 pixels and is
// marked as exchanged.
StepSplit SplitStep(const Layout& l, int c, int* a, int* b, int* level, double span) {
  if (c % 2 != 0) {
    --*level;
    // The second factor was fetched by the even split before it. On the first call it holds the
    // number of major intervals instead.
    return {*b, false};
  }
  const Pair p = PairAt(l, *level);
  *a = p.a, *b = p.b;
  const double total = std::fabs(span);
  if (l.divisions < 0 && std::trunc(total / (double(*a) * *b)) <= 2 && *a < *b &&
      std::trunc(total / *b) >= kMinSpacing) {
    std::swap(*a, *b);
    return {p.b, true};
  }
  return {*a, false};
}

// Lays one orientation out: the major step and ticks, then how deep labels go.
RulerLayout LayOutOrientation(std::int16_t slot, bool horizontal) {
  const WindowRecord& w = gWindowRecords[slot];
  RulerLayout r;
  r.l = MakeLayout(slot, horizontal);
  const Layout& l = r.l;
  // Opposite rulers cover the same pixels along their length, so either strip serves for measuring
  // both.
  const Rect s = Strip(w, horizontal ? (w.rulers.flags & kRulerTop ? 1 : 3) : (w.rulers.flags & kRulerLeft ? 0 : 2));
  r.minPixel = horizontal ? s.left : s.top;
  r.maxPixel = horizontal ? s.right - 1 : s.bottom - 1;
  const double range = l.last - l.first, pixels = l.p1 - l.p0;
  // A range or pixel length of zero would be divided by below, so the layout is returned as not
  // valid.
  if (!std::isfinite(range) || range == 0 || pixels == 0) return r;
  double step = 1;
  MajorStep(l, &step, &r.level);
  // The largest multiple not above the first value and the smallest above the last,
  // mirrored when the values decrease along the ruler.
  double v0, v1;
  // The major ticks enclose the ruler on both sides. With a step of 100, a range of 35 to 250 runs
  // from 0 to 300, and 250 down to 35 runs from 300 to 0; either way there are 3 intervals.
  if (l.first <= l.last) {
    v0 = std::floor(l.first / step) * step;
    v1 = std::floor(l.last / step) * step + step;
  } else {
    v0 = std::ceil(l.first / step) * step;
    v1 = std::ceil(l.last / step) * step - step;
  }
  const double majors = std::round(std::fabs(v1 - v0) / step);
  // Far from the origin a step may not change a value: nothing to lay out then.
  if (!std::isfinite(majors) || majors < 1 || majors > 100000) return r;
  const double perValue = pixels / range;
  r.majors = ClampToInteger<int>(majors);
  r.firstValue = v0;
  r.spanValues = v1 - v0;
  // The first tick may lie before the start of the ruler. It still has to be the starting point,
  // because all finer ticks are counted from it.
  r.firstPixel = l.p0 + (v0 - l.first) * perValue;
  r.spanPixels = (v1 - v0) * perValue;
  // The counter rises by two per level, so the same count means the same level in both
  // orientations even when their major steps differ. This makes label levels comparable between
  // them.
  r.start = -2 * r.level;
  r.valid = true;

  // Measuring: each step once over the whole span, as deep as the widest label fits.
  r.labelLevel = r.start;
  r.labelStep = 0;
  int widest = 0, c = r.start, level = r.level, a = PairAt(l, r.level).a, b = r.majors;
  double span = r.spanPixels;
  for (int guard = 0; guard < 64; ++guard) {
    ++c;
    const StepSplit split = SplitStep(l, c, &a, &b, &level, span);
    const int n = split.n;
    if (n <= 0) break;
    const double sp = std::fabs(span) / n;
    if (std::trunc(sp) < 4) break;
    // Room for a label is the spacing less 5 pixels, over one, two or three parts. At 20 pixels
    // that is 15, 35 and 55, so with a widest label of 30 and 5 parts every second part is
    // labelled.
    const int fit1 = ClampToInteger<int>(std::trunc(sp - 5)), fit2 = ClampToInteger<int>(std::trunc(2 * sp - 5)),
              fit3 = ClampToInteger<int>(std::trunc(3 * sp - 5));
    int u;
    if (fit1 >= widest)
      u = 1;
    else if (n > 2 && widest < fit2)
      u = 2;
    else if (n == 6 && widest < fit3)
      u = 3;
    else
      break;
    const int savedWidest = widest, savedStep = r.labelStep;
    r.labelLevel = c + 1;
    r.labelStep = u;
    const double partPixels = span / n, partValues = (span == 0 ? 0 : r.spanValues * (partPixels / r.spanPixels));
    const int count = ClampToInteger<int>(std::trunc(std::fabs(r.spanPixels) / sp));
    bool ended = false;
    for (int j = 0; j <= count && !ended; ++j) {
      const double p = r.firstPixel + j * partPixels;
      // Only places on the ruler count, and those in its last 15 pixels are left out.
      if (!(p > r.minPixel - 1 && p < r.maxPixel - 15)) continue;
      // These positions are ticks of the coarser split and were measured with it.
      if (c > r.start + 1 && j % n == 0) continue;
      const int m = TextWidth(LabelText(slot, l, r.firstValue + j * partValues));
      if (m <= widest) continue;
      // A wider label has turned up. Labelling fewer parts may still make room; otherwise this
      // split gets no labels and the earlier width and step come back.
      if (fit1 < m / u) {
        if (n > 2 && m < fit2) {
          u = 2;
        } else if (n == 6 && m < fit3) {
          u = 3;
        } else {
          widest = savedWidest;
          r.labelStep = savedStep;
          --r.labelLevel;
          ended = true;
          break;
        }
        r.labelStep = u;
      }
      widest = m;
    }
    if (ended) break;
    // The next round looks at a single part, since the parts of a split are all alike.
    span = partPixels;
  }
  r.widest = widest;
  return r;
}

// Holds the state of one pass along one ruler. Positions must arrive in order from the first pixel
// to the last, because the bands are measured as distance travelled since the last label.
struct Drawer {
  std::int16_t slot;
  const RulerLayout* r;
  bool draw;
  bool text;
  int inner;     // pixel of the inner edge across the ruler
  int baseline;  // of the labels across the ruler
  int labelLevel;
  std::vector<RulerTick> ticks;
  std::vector<RulerLabel> labels;
  // The pending bands after a drawn label: no label while the label band lasts, and
  // ticks stay off the label line while the tick band lasts.
  bool pending = false;
  double labelBand = 0, tickBand = 0;

  bool Horizontal() const { return r->l.horizontal; }

  // The tick band is 4 pixels shorter than the label band and runs out first, so full ticks return
  // before another label may start.
  void Reduce(double by) {
    if (!pending) return;
    labelBand -= by;
    tickBand -= by;
    if (labelBand < 0) pending = false;
  }

  void Tick(int x, int t, int depth) {
    // Beside a label the tick is cut back to end before the text. On the left ruler the baseline
    // is 8 pixels from the inner edge, so a tick of 16 becomes 8; on the right one it is cut to 5.
    if (pending && tickBand > 0) {
      if (t < 0)
        t = std::max(t, baseline - inner);
      else
        t = std::min(t, baseline - kFontSize - inner);
    }
    // Recorded before the drawing test, so a pass that only lays out returns the same ticks as one
    // that draws.
    ticks.push_back({x, static_cast<std::int16_t>(depth), static_cast<std::int16_t>(t)});
    if (!draw) return;
    if (Horizontal()) {
      DrawingHooks.MoveTo(gCurrentPortDC, x, inner, nullptr);
      DrawingHooks.LineTo(gCurrentPortDC, x, inner + t);
    } else {
      DrawingHooks.MoveTo(gCurrentPortDC, inner, x, nullptr);
      DrawingHooks.LineTo(gCurrentPortDC, inner + t, x);
    }
  }

  void Label(int x, double v, double e) {
    const std::string text = LabelText(slot, r->l, v);
    const int w = TextWidth(text);
    // The label must end before the interval does, judged by the widest label and not by its own
    // width. With a tick at 100 and a widest label of 30, a horizontal interval has to reach pixel
    // 137.
    if (Horizontal() ? e < x + 2 + r->widest + 5 : e > x - 1 - r->widest - 5) return;
    labels.push_back({x, text});
    pending = true;
    labelBand = w + 5;
    tickBand = w + 1;
    if (!draw) return;
    if (Horizontal()) {
      unsigned char pascal[256];
      CToPascalString(text.c_str(), pascal);
      DrawingHooks.MoveTo(gCurrentPortDC, x + 2, baseline, nullptr);
      DrawString(pascal);
    } else {
      DrawVerticalLabel(gWindowRecords[slot].window, baseline + 1, x - 1, text.c_str());
    }
  }

  // Divides one interval into the parts of the next step, draws their ticks and labels
  // and divides each part that reaches into the ruler; true when it passed the far end.
  bool Ticks(double P, double V, double span, double vspan, int a, int b, int level, int c, int t) {
    // The counter and the factors are passed by value, so each part goes down with its own copy
    // and the next part starts from this level's figures.
    ++c;
    const StepSplit split = SplitStep(r->l, c, &a, &b, &level, span);
    const int n = split.n;
    const double spacing = n >= 1 ? std::fabs(span) / n : 0;
    // The small addition keeps a spacing of exactly 3 from being lost to rounding. False means
    // only that this interval is too small, so the caller goes on to its next part.
    if (n < 1 || std::trunc(spacing + 1e-7) < kMinSpacing) return false;
    const double ps = span / n, vs = vspan / n;
    const bool labelled = text && c < labelLevel;
    // Each split below the major one shortens ticks by 2 pixels, never to less than 2: -16, -14,
    // -12 and so on for left and top.
    if (c > r->start + 1) {
      if (t < 0)
        t = t < -3 ? t + 2 : -2;
      else
        t = t >= 4 ? t - 2 : 2;
    }
    // The first split without labels is also kept clear of the text line, which leaves 7 pixels on
    // the left ruler.
    if (c == labelLevel) {
      if (t < 0 && inner + t <= baseline) t = baseline - inner + 1;
      if (t > 0 && inner + t > baseline - kFontSize) t = baseline - inner - kFontSize;
    }
    double e = std::trunc(P + span);
    // An interval cut by the end of the ruler has no next tick to collide with, so its end is
    // moved away and doesn't reject the label.
    if (e < r->minPixel || e > r->maxPixel) e += 2 * span;
    const int depth = c - (r->start + 1);
    double p = P, v = V;
    for (int i = 0; i < n; ++i, p += ps, v += vs) {
      // The first part begins on the tick that the coarser split has drawn. Only the major split
      // has none before it and draws its own.
      if (c == r->start + 1 || i > 0) {
        const int x = ClampToInteger<int>(std::floor(p + 0.5));
        if (x >= r->minPixel && x <= r->maxPixel) {
          Tick(x, t, depth);
          // The step can be 0 when measuring found no room, and the lower limit of 1 avoids a
          // remainder by zero. The step applies only to the deepest labelled split.
          if (labelled && !pending && (c != labelLevel - 1 || i % std::max(1, r->labelStep) == 0)) Label(x, v, e);
        }
      }
      // Distance is counted at this one depth. Counting it at the coarser splits as well would use
      // up the bands too soon.
      if (c == labelLevel) Reduce(spacing);
      const bool reaches = ps > 0 ? p + ps > r->minPixel - 1 : p + ps < r->maxPixel + 1;
      // Parts wholly before the ruler are skipped, and an exchanged split goes no deeper. A true
      // result passes up through all levels and ends the pass.
      if (!split.exchanged && reaches && Ticks(p, v, ps, vs, a, b, level, c, t)) return true;
    }
    const double last = P + (n - 1) * ps;
    return ps > 0 ? last > r->maxPixel + 1 : last < r->minPixel - 1;
  }
};

// Both orientations' layouts of a window's enabled rulers and the deepest label level
// of the two, which all rulers use.
struct WindowRulers {
  RulerLayout vertical, horizontal;
  int labelLevel = 0;
};

WindowRulers LayOutWindowRulers(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  WindowRulers out;
  bool any = false;
  const std::uint32_t f = w.rulers.flags;
  if (f & (kRulerLeft | kRulerRight)) {
    out.vertical = LayOutOrientation(slot, false);
    if (out.vertical.valid) out.labelLevel = out.vertical.labelLevel, any = true;
  }
  if (f & (kRulerTop | kRulerBottom)) {
    out.horizontal = LayOutOrientation(slot, true);
    // Label levels are often negative, so the initial 0 must not take part in the comparison when
    // there is no valid vertical layout.
    if (out.horizontal.valid)
      out.labelLevel = any ? std::max(out.labelLevel, out.horizontal.labelLevel) : out.horizontal.labelLevel;
  }
  return out;
}

// Draws (or only lays out) one ruler from its orientation's layout: side 0 left, 1 top,
// 2 right, 3 bottom.
void DrawOneRuler(std::int16_t slot, int side, const RulerLayout& r, int labelLevel, bool draw,
                  std::vector<RulerTick>* ticks, std::vector<RulerLabel>* labels) {
  if (!r.valid) return;
  const WindowRecord& w = gWindowRecords[slot];
  const Rect s = Strip(w, side);
  // Left and top ticks run back from the inner edge and are negative; right and bottom ticks are
  // positive and a pixel shorter.
  const int tickLength = side < 2 ? -kRulerWidth : kRulerWidth - 1;
  const int offset = side == 3 ? 0 : -1;
  Drawer d;
  d.slot = slot;
  d.r = &r;
  d.draw = draw;
  d.text = (w.rulers.flags & kRulerShowText) != 0;
  d.inner = side == 0 ? s.right : side == 1 ? s.bottom : side == 2 ? s.left : s.top;
  // Lands 8 pixels before the inner edge on the left and top, 14 after it on the right and 15
  // after it on the bottom.
  d.baseline = d.inner + tickLength + offset + (side < 2 ? kFontSize : 0);
  d.labelLevel = labelLevel;
  // The number of major intervals goes in as the second factor, because the first split is an odd
  // one and divides by it.
  d.Ticks(r.firstPixel, r.firstValue, r.spanPixels, r.spanValues, PairAt(r.l, r.level).a, r.majors, r.level,
          r.start, tickLength);
  if (ticks) *ticks = std::move(d.ticks);
  if (labels) *labels = std::move(d.labels);
}

void Run(std::int16_t slot, int side, bool draw, std::vector<RulerTick>* ticks, std::vector<RulerLabel>* labels) {
  WindowRecord& w = gWindowRecords[slot];
  UnitFormat* savedFormat = gCurrentUnitFormat;
  if (w.unitFormat) gCurrentUnitFormat = w.unitFormat;
  GrafPtr savedPort = CurrentPort();
  SetPort(w.window);
  const std::int16_t size = GetPortTextSize(w.window);
  TextSize(kFontSize);
  // Both orientations are laid out even for one side, since the label level is shared between
  // them.
  const WindowRulers rulers = LayOutWindowRulers(slot);
  const bool horizontal = side == 1 || side == 3;
  DrawOneRuler(slot, side, horizontal ? rulers.horizontal : rulers.vertical, rulers.labelLevel, draw, ticks, labels);
  // TextSize acts on the current port, so the old size must go back before the port does.
  TextSize(size);
  SetPort(savedPort);
  gCurrentUnitFormat = savedFormat;
}

GWorldPtr gHorizontalText = nullptr;
GWorldPtr gVerticalText = nullptr;

}  // namespace

bool RulersShown(std::int16_t slot) { return Valid(slot) && gWindowRecords[slot].window && Shown(gWindowRecords[slot]); }

// Leaves the rectangle alone when rulers are hidden. With left and top on, 0,0,400,300 becomes
// 17,17,400,300.
void ShrinkByRulers(std::int16_t slot, Rect* rect) {
  if (!Valid(slot) || !rect) return;
  const WindowRecord& w = gWindowRecords[slot];
  if (!Shown(w)) return;
  const std::uint32_t f = w.rulers.flags;
  if (f & kRulerLeft) rect->left += kRulerStep;
  if (f & kRulerTop) rect->top += kRulerStep;
  if (f & kRulerRight) rect->right -= kRulerStep;
  if (f & kRulerBottom) rect->bottom -= kRulerStep;
}

// The drawing area keeps the window's own coordinates: the rulers move the drawing
// rectangle instead of the port origin, so every window point stays what it was.
void SetRulerOrigin(std::int16_t) {}

void InvalidateRulers(std::int16_t slot, std::int16_t mode) {
  if (!Valid(slot) || !gWindowRecords[slot].window) return;
  WindowRecord& w = gWindowRecords[slot];
  if (mode > 0) {
    const bool shown = Shown(w);
    // Mode 1 needs visible rulers, and mode 2 also needs them to follow the last click. Modes 0
    // and -1 skip this test.
    if (!((shown && mode == 1) || (shown && mode == 2 && (w.rulers.flags & kRulerRelative)))) return;
  }
  const Rect a = RulerArea(w), d = w.drawingRect;
  // The four bands between the ruler area and the current drawing rectangle, so the result depends
  // on whether that rectangle has been changed yet.
  const Rect parts[4] = {{a.left, a.top, a.right, d.top}, {a.left, d.bottom, a.right, a.bottom},
                         {a.left, d.top, d.left, d.bottom}, {d.right, d.top, a.right, d.bottom}};
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  for (const Rect& r : parts) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (mode == -1) {
      // The clip is opened to the band for erasing and set to the drawing rectangle after the
      // loop.
      Rect clip = r;
      ClipRect(&clip);
      EraseRect(&r);
    }
    InvalRect(&r);
  }
  if (mode == -1) ClipRect(&w.drawingRect);
  SetPort(saved);
}

void ApplyRulerLayout(std::int16_t slot, std::int16_t how) {
  if (!Valid(slot) || !gWindowRecords[slot].window) return;
  WindowRecord& w = gWindowRecords[slot];
  const bool shown = Shown(w);
  // Has to run before the drawing rectangle changes, as it works on the old bands. They are also
  // erased when the rulers have just been hidden.
  InvalidateRulers(slot, how == 3 || (!shown && how != 0) ? -1 : 0);
  if (shown || how != 0) {
    const Rect a = RulerArea(w);
    Rect now = a;
    ShrinkByRulers(slot, &now);
    const Rect old = w.drawingRect;
    const double pw = old.right - old.left, ph = old.bottom - old.top;
    if (pw > 0 && ph > 0) {
      // The view grows or shrinks by as many pixels as the rectangle, so the scale stays and the
      // drawing doesn't shift. With 400 pixels showing 800 units, a new left ruler moves the left
      // view edge by 34.
      const double ux = (w.viewRect[2] - w.viewRect[0]) / pw, uy = (w.viewRect[3] - w.viewRect[1]) / ph;
      w.viewRect[0] += (now.left - old.left) * ux;
      w.viewRect[2] += (now.right - old.right) * ux;
      // Subtracted because pixels grow downwards: moving the top edge down lowers the highest
      // visible value.
      w.viewRect[3] -= (now.top - old.top) * uy;
      w.viewRect[1] -= (now.bottom - old.bottom) * uy;
    }
    SetRulerOrigin(slot);
    w.recomputeDisplay = 1;
    w.drawingRect = now;
    // The matrices and the scale come after both rectangles, which by now belong together.
    BuildViewMatrices(&w);
    UpdateViewScale(&w);
    if (auto fn = gWindowServices->updatePaletteClipRegion) fn();
    InvalidateRulers(slot, 0);
  }
  // The buffer takes its bounds from the drawing rectangle when it opens, so it has to be reopened
  // to fit the new one.
  if (w.redrawBuffer) ReopenRedrawBuffer(&w, w.redrawBuffer);
}

// The counts give the full number found even when the arrays are smaller, so a caller can ask with
// null arrays first. A slot that isn't in use gives 0, and without a count pointer the matching
// array isn't filled.
void LayOutRuler(std::int16_t slot, std::int16_t side, bool draw, RulerTick* ticks, std::int32_t* tickCount,
                 std::int32_t capacity, RulerLabel* labels, std::int32_t* labelCount, std::int32_t labelCapacity) {
  std::vector<RulerTick> t;
  std::vector<RulerLabel> l;
  if (Valid(slot) && gWindowRecords[slot].window) Run(slot, side, draw, &t, &l);
  if (tickCount) {
    *tickCount = static_cast<std::int32_t>(t.size());
    for (std::int32_t i = 0; ticks && i < capacity && i < *tickCount; ++i) ticks[i] = t[i];
  }
  if (labelCount) {
    *labelCount = static_cast<std::int32_t>(l.size());
    for (std::int32_t i = 0; labels && i < labelCapacity && i < *labelCount; ++i) labels[i] = l[i];
  }
}

void DrawRulers(std::int16_t slot, std::int16_t mode) {
  if (!RulersShown(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  RGBColor savedFore{}, savedBack{};
  GetForeColor(&savedFore);
  GetBackColor(&savedBack);
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  const RGBColor fore = w.colorTable ? GetEntryColor(w.colorTable->palette, 1) : RGBColor{0, 0, 0};
  const RGBColor back = w.colorTable ? GetEntryColor(w.colorTable->palette, 0) : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&fore);
  RGBBackColor(&back);
  const std::int16_t font = GetPortTextFont(w.window), size = GetPortTextSize(w.window);
  TextSize(kFontSize);
  const std::uint32_t f = w.rulers.flags;
  const std::uint32_t bits[4] = {kRulerLeft, kRulerTop, kRulerRight, kRulerBottom};
  Rect port{};
  GetPortRect(&port, w.window);
  for (int side = 0; side < 4; ++side) {
    if (!(f & bits[side])) continue;
    Rect s = Strip(w, side);
    // One pixel more on each side makes room for the frame around the strip.
    Rect grown{s.left - 1, s.top - 1, s.right + 1, s.bottom + 1};
    ClipRect(&grown);
    if (mode == 1) {
      EraseRect(&grown);
      FrameRect(&grown);
    }
  }
  // Each orientation measured once; the window's unit format while laying out.
  UnitFormat* savedFormat = gCurrentUnitFormat;
  if (w.unitFormat) gCurrentUnitFormat = w.unitFormat;
  // Measured only now, when the window is the current port, the text size is 9 and its unit format
  // is in place.
  const WindowRulers rulers = LayOutWindowRulers(slot);
  // The corner squares between adjacent rulers.
  const Rect a = RulerArea(w);
  ClipRect(&port);
  auto corner = [&](bool on, Rect r) {
    if (!on) return;
    // Erases the inside only, leaving the outermost pixels where the frames of the two rulers run.
    Rect e{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    EraseRect(&e);
  };
  corner((f & kRulerLeft) && (f & kRulerTop), {a.left, a.top, a.left + kRulerStep, a.top + kRulerStep});
  corner((f & kRulerTop) && (f & kRulerRight), {a.right - kRulerStep, a.top, a.right, a.top + kRulerStep});
  corner((f & kRulerRight) && (f & kRulerBottom), {a.right - kRulerStep, a.bottom - kRulerStep, a.right, a.bottom});
  corner((f & kRulerBottom) && (f & kRulerLeft), {a.left, a.bottom - kRulerStep, a.left + kRulerStep, a.bottom});
  for (int side = 0; side < 4; ++side) {
    if (!(f & bits[side])) continue;
    const Rect s = Strip(w, side);
    // Vertical rulers keep their top edge: the corner's frame stays.
    Rect grown{s.left - 1, side % 2 == 0 ? s.top : s.top - 1, s.right + 1, s.bottom + 1};
    // The clip keeps ticks and labels of one ruler out of its neighbours and the drawing.
    ClipRect(&grown);
    DrawOneRuler(slot, side, side % 2 ? rulers.horizontal : rulers.vertical, rulers.labelLevel, true, nullptr, nullptr);
  }
  gCurrentUnitFormat = savedFormat;
  // The clip, text and colour calls act on the current port, so they all come before the caller's
  // port is restored.
  if (savedClip) {
    SetClip(savedClip);
    DisposeDrawingObject(savedClip);
  } else {
    ClipRect(&w.drawingRect);
  }
  TextSize(size);
  TextFont(font);
  RGBForeColor(&savedFore);
  RGBBackColor(&savedBack);
  SetPenState(&pen);
  SetPort(saved);
}

// Ends with both buffers or neither: when the second can't be made, the first is disposed of and
// both pointers are null.
void InitRulerTextBuffers() {
  Rect h{0, 0, 120, kFontSize + 1}, v{0, 0, kFontSize + 1, 120};
  if (NewGWorld(&gHorizontalText, 8, &h, nullptr, nullptr, 0) != 0) {
    gHorizontalText = nullptr;
    return;
  }
  if (NewGWorld(&gVerticalText, 8, &v, nullptr, nullptr, 0) != 0) {
    DisposeGWorld(gHorizontalText);
    gHorizontalText = gVerticalText = nullptr;
  }
}

// Draws the text level in a small world and copies it turned, with (x, y) as the bottom right
// corner of the result. The given port is still current on return.
void DrawVerticalLabel(WindowPtr port, std::int32_t x, std::int32_t y, const char* text) {
  if (!port || !text) return;
  // Pixel by pixel through the window's own device context: labels are short.
  unsigned char pascal[256];
  CToPascalString(text, pascal);
  const int width = StringWidth(pascal);
  if (width <= 0) return;
  CGrafPtr savedPort = nullptr;
  win32::HDC savedDC = nullptr;
  GetGWorld(&savedPort, &savedDC);
  const int height = kFontSize + 3;
  Rect bounds{0, 0, static_cast<std::int16_t>(width + 2), static_cast<std::int16_t>(height)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != 0 || !world) return;
  SetGWorld(world, nullptr);
  // Kept because gCurrentPortDC changes with the port, and the pixels are read after the window
  // has become current.
  win32::HDC worldDC = gCurrentPortDC;
  EraseRect(&bounds);
  TextSize(kFontSize);
  // On the bottom line: turned, the text's baseline is the label's right edge.
  DrawingHooks.MoveTo(gCurrentPortDC, 0, height - 1, nullptr);
  DrawString(pascal);
  SetGWorld(savedPort, nullptr);
  (void)savedDC;
  SetPort(port);
  win32::HDC dc = gCurrentPortDC;
  // Sampled to the right of the text, where only the erased background can be. Pixels of this
  // colour are skipped, so ticks already drawn beneath the label survive.
  const win32::COLORREF white = win32::GetPixel(worldDC, width + 1, 0);
  // Turned a quarter counterclockwise: the text's first character ends at the bottom.
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < height; ++j) {
      const win32::COLORREF c = win32::GetPixel(worldDC, i, j);
      if (c == white) continue;
      // Columns of the text run upwards and rows run from left to right. With a height of 12, row
      // 11 lands on x and row 0 on x - 11, while column 0 stays at y.
      win32::SetPixel(dc, x - (height - 1 - j), y - i, c);
    }
  DisposeGWorld(world);
}
