#include "views/rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/strings.h"
#include "base/units.h"
#include "input/planepoint.h"
#include "input/snapping.h"
#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "shell/toolinput.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/colors.h"
#include "ui/palettewindows.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

constexpr int kBar = 15;
constexpr int kRulerWidth = 16;
constexpr int kRulerStep = 17;
constexpr int kFontSize = 9;
constexpr int kMinSpacing = 3;

bool Valid(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

std::uint32_t Enabled(const WindowRecord& w) { return w.rulers.flags & (kRulerLeft | kRulerTop | kRulerRight | kRulerBottom); }

bool Shown(const WindowRecord& w) { return (w.viewWords[kAxisFlagsWord] & kShowRulers) && Enabled(w); }

Rect RulerArea(const WindowRecord& w) {
  Rect port{};
  GetPortRect(&port, w.window);
  return Rect{port.left, port.top, port.right - kBar, port.bottom - kBar};
}

// The strip of one ruler: side 0 left, 1 top, 2 right, 3 bottom.
Rect Strip(const WindowRecord& w, int side) {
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

bool PlaneDecreases(std::int16_t slot, bool horizontal) {
  const WindowRecord& w = gWindowRecords[slot];
  if (w.kind != kModelWindowKind || (w.projectionKind & kPerspective)) return false;
  const std::int16_t code = static_cast<std::int16_t>(w.activePlane & 3);
  const ReferencePlane& plane = w.planes[code];
  auto local = [&](double x, double y) {
    ModelPoint p{x, y, 0};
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
    factor = std::fabs(plot) < 1e-7 || !std::isfinite(plot) ? 1 : 1 / plot;
  }
  lo *= factor, hi *= factor;
  if (PlaneDecreases(slot, horizontal)) lo = -lo, hi = -hi, factor = -factor;
  if (r.flags & kRulerRelative) {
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
        const double e = std::fabs(ViewCoordinate(slot, b, horizontal) - ViewCoordinate(slot, a, horizontal));
        if (e > extent + 1e-12) extent = e, best = k;
      }
      module = w.gridModule[best];
      divisions = static_cast<int>(w.gridDivisions[best]);
    } else {
      module = r.module[horizontal ? 0 : 1];
      divisions = r.divisions[horizontal ? 0 : 1];
    }
    // A stored module that is not finite and positive, or divisions below 1, lay out
    // as automatic settings.
    if (!std::isfinite(module) || !(module > 0) || divisions < 1) {
      module = 1;
    } else {
      l.divisions = divisions;
      l.subdivisions = (r.flags & kRulerSubdivisions) ? r.subdivisions[horizontal ? 0 : 1] : -1;
      l.startLevel = 1;
    }
  }
  l.module = module;
  // Labels read in the ruler's own scale: plot scale and direction stay in.
  l.valueToLength = module;
  l.first = lo / module;
  l.last = hi / module;
  return l;
}

// The major step and the level it splits at.
void MajorStep(const Layout& l, double* step, int* level) {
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
  const double larger = s * p.a * p.b;
  if (p.a >= 1 && p.b >= 1 && std::isfinite(larger) && larger > 0) {
    const double lo = std::min(l.first, l.last), hi = std::max(l.first, l.last);
    const double m = std::ceil(lo / larger) * larger;
    if (m > lo && m <= hi) s = larger, ++lv;
  }
  *step = s;
  *level = lv;
}

struct Drawer {
  std::int16_t slot;
  const Layout* l;
  bool draw;
  double minPixel, maxPixel;  // the ruler's pixel range
  int inner;                  // pixel of the inner edge across the ruler
  int sign;                   // tick direction across the ruler
  std::vector<RulerTick> ticks;
  std::vector<RulerLabel> labels;
  int labelLevel = 0;  // ticks at this depth and above carry labels
  int widest = 0;
  int baseline = 0;

  void Tick(double p, int depth) {
    const int x = static_cast<int>(std::floor(p + 0.5));
    if (x < minPixel || x > maxPixel) return;
    int length = 16 - 2 * depth;
    if (length < 2) length = 2;
    ticks.push_back({x, static_cast<std::int16_t>(depth)});
    if (!draw) return;
    if (l->horizontal) {
      DrawingHooks.MoveTo(gCurrentPortDC, x, inner, nullptr);
      DrawingHooks.LineTo(gCurrentPortDC, x, inner + sign * length);
    } else {
      DrawingHooks.MoveTo(gCurrentPortDC, inner, x, nullptr);
      DrawingHooks.LineTo(gCurrentPortDC, inner + sign * length, x);
    }
  }

  std::string Text(double v) const {
    char text[kUnitTextSize];
    double length = v * l->valueToLength;
    if (std::fabs(length) < 1e-9) length = 0;
    const WindowRecord& w = gWindowRecords[slot];
    const std::int16_t flags = (w.rulers.flags & kRulerUnitMarks) ? 0 : kLengthNoMarks;
    FormatLength(length, text, flags);
    TrimBlanks(text);
    return text;
  }

  struct Candidate {
    int x;
    int start, width;
    std::string text;
  };
  std::vector<Candidate> candidates;

  void Label(double p, double v, double farEnd) {
    const int x = static_cast<int>(std::floor(p + 0.5));
    if (x < minPixel || x > maxPixel) return;
    const std::string text = Text(v);
    unsigned char pascal[256];
    CToPascalString(text.c_str(), pascal);
    const int width = StringWidth(pascal);
    // Along increasing pixels: horizontal labels start at x + 2; vertical ones end at x - 1.
    const int start = l->horizontal ? x + 2 : x - 1 - width;
    if (l->horizontal ? farEnd < x + 2 + widest + 5 : farEnd > x - 1 - widest - 5) return;
    if (start < minPixel || start + width > maxPixel + 1) return;
    candidates.push_back({x, start, width, text});
  }

  // Labels in pixel order; while a drawn label's band is pending no other is drawn.
  void DrawLabels() {
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.x < b.x; });
    double bandEnd = -1e300;
    for (const Candidate& c : candidates) {
      if (c.start < bandEnd) continue;
      bandEnd = c.start + c.width + 5;
      labels.push_back({c.x, c.text});
      if (!draw) continue;
      unsigned char pascal[256];
      CToPascalString(c.text.c_str(), pascal);
      if (l->horizontal) {
        DrawingHooks.MoveTo(gCurrentPortDC, c.x + 2, baseline, nullptr);
        DrawString(pascal);
      } else {
        DrawVerticalLabel(gWindowRecords[slot].window, baseline + 1, c.x - 1, c.text.c_str());
      }
    }
  }

  // Divides [p, p + span) (values v, v + vspan) at the given level; depth counts steps
  // below the majors.
  void Divide(double p, double span, double v, double vspan, int level, int depth) {
    const Pair pr = PairAt(*l, level);
    if (pr.a < 1) return;
    const double total = std::fabs(span);
    int n = pr.a, then = pr.b;
    bool stop = false;
    if (l->divisions < 0 && std::trunc(total / (double(pr.a) * pr.b)) <= 2 && pr.a < pr.b &&
        std::trunc(total / pr.b) >= kMinSpacing) {
      n = pr.b;
      stop = true;
    }
    if (std::trunc(total / n + 1e-7) < kMinSpacing) return;
    const double ps = span / n, vs = vspan / n;
    for (int i = 1; i < n; ++i) Tick(p + i * ps, depth + 1);
    if (depth + 1 <= labelLevel)
      for (int i = 1; i < n; ++i) Label(p + i * ps, v + i * vs, p + span);
    if (stop) return;
    for (int i = 0; i < n; ++i) {
      const double q = p + i * ps;
      if (ps > 0 ? q > maxPixel + 1 : q < minPixel - 1) break;
      if (ps > 0 ? q + ps < minPixel - 1 : q + ps > maxPixel + 1) continue;
      if (then < 1) continue;
      if (std::trunc(std::fabs(ps) / then + 1e-7) < kMinSpacing) continue;
      const double qs = ps / then, ws = vs / then;
      for (int k = 1; k < then; ++k) Tick(q + k * qs, depth + 2);
      if (depth + 2 <= labelLevel)
        for (int k = 1; k < then; ++k) Label(q + k * qs, v + i * vs + k * ws, q + ps);
      for (int k = 0; k < then; ++k) Divide(q + k * qs, qs, v + i * vs + k * ws, ws, level - 1, depth + 2);
    }
  }
};

void Run(std::int16_t slot, int side, bool draw, std::vector<RulerTick>* ticks, std::vector<RulerLabel>* labels) {
  WindowRecord& w = gWindowRecords[slot];
  UnitFormat* savedFormat = gCurrentUnitFormat;
  if (w.unitFormat) gCurrentUnitFormat = w.unitFormat;
  const bool horizontal = side == 1 || side == 3;
  const Layout l = MakeLayout(slot, horizontal);
  const Rect s = Strip(w, side);
  Drawer d;
  d.slot = slot;
  d.l = &l;
  d.draw = draw;
  d.minPixel = horizontal ? s.left : s.top;
  d.maxPixel = horizontal ? s.right - 1 : s.bottom - 1;
  d.inner = side == 0 ? s.right - 1 : side == 1 ? s.bottom - 1 : side == 2 ? s.left : s.top;
  d.sign = side < 2 ? -1 : 1;
  d.baseline = side == 0 ? s.left + kFontSize + 1 : side == 1 ? s.top + kFontSize + 1 : side == 2 ? s.right - 2 : s.bottom - 2;
  double step = 1;
  int level = 0;
  const double range = l.last - l.first, pixels = l.p1 - l.p0;
  if (std::isfinite(range) && range != 0 && pixels != 0) {
    MajorStep(l, &step, &level);
    const double perValue = pixels / range;
    const double lo = std::min(l.first, l.last), hi = std::max(l.first, l.last);
    double v = std::floor(lo / step) * step;
    const double end = std::ceil(hi / step) * step + step;
    const double stepPixels = step * std::fabs(perValue);
    // Labels: as deep as the widest label fits with 5 pixels to spare.
    d.widest = 0;
    // Bounded: far from the origin a step can be too small to change the value.
    double t = v;
    for (int guard = 0; t <= end && guard < 1000; ++guard) {
      unsigned char p[256];
      CToPascalString(d.Text(t).c_str(), p);
      d.widest = std::max<int>(d.widest, StringWidth(p));
      const double next = t + step;
      if (!(next > t)) break;
      t = next;
    }
    const bool text = (w.rulers.flags & kRulerShowText) != 0;
    // Labels go as deep as the widest label fits its spacing with 5 pixels to spare.
    d.labelLevel = -1;
    if (text) {
      double spacing = stepPixels;
      int lv = level - 1;
      for (int depth = 0; depth < 64 && spacing - 5 >= d.widest; ++depth) {
        d.labelLevel = depth;
        const Pair p = PairAt(l, lv);
        const int n = depth % 2 == 0 ? p.a : p.b;
        if (n < 1) break;
        spacing /= n;
        if (depth % 2 == 1) --lv;
      }
    }
    for (int guard = 0; v <= end && guard < 4000; v += step, ++guard) {
      const double p = l.p0 + (v - l.first) * perValue;
      d.Tick(p, 0);
      if (d.labelLevel >= 0) d.Label(p, v, p + step * perValue);
      d.Divide(p, step * perValue, v, step, level - 1, 0);
    }
  }
  d.DrawLabels();
  if (ticks) *ticks = d.ticks;
  if (labels) *labels = d.labels;
  gCurrentUnitFormat = savedFormat;
}

GWorldPtr gHorizontalText = nullptr;
GWorldPtr gVerticalText = nullptr;

}  // namespace

bool RulersShown(std::int16_t slot) { return Valid(slot) && gWindowRecords[slot].window && Shown(gWindowRecords[slot]); }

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
    if (!((shown && mode == 1) || (shown && mode == 2 && (w.rulers.flags & kRulerRelative)))) return;
  }
  const Rect a = RulerArea(w), d = w.drawingRect;
  const Rect parts[4] = {{a.left, a.top, a.right, d.top}, {a.left, d.bottom, a.right, a.bottom},
                         {a.left, d.top, d.left, d.bottom}, {d.right, d.top, a.right, d.bottom}};
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  for (const Rect& r : parts) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (mode == -1) {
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
  InvalidateRulers(slot, how == 3 || (!shown && how != 0) ? -1 : 0);
  if (shown || how != 0) {
    const Rect a = RulerArea(w);
    Rect now = a;
    ShrinkByRulers(slot, &now);
    const Rect old = w.drawingRect;
    const double pw = old.right - old.left, ph = old.bottom - old.top;
    if (pw > 0 && ph > 0) {
      const double ux = (w.viewRect[2] - w.viewRect[0]) / pw, uy = (w.viewRect[3] - w.viewRect[1]) / ph;
      w.viewRect[0] += (now.left - old.left) * ux;
      w.viewRect[2] += (now.right - old.right) * ux;
      w.viewRect[3] -= (now.top - old.top) * uy;
      w.viewRect[1] -= (now.bottom - old.bottom) * uy;
    }
    SetRulerOrigin(slot);
    w.recomputeDisplay = 1;
    w.drawingRect = now;
    BuildViewMatrices(&w);
    UpdateViewScale(&w);
    UpdatePaletteClipRegion();
    InvalidateRulers(slot, 0);
  }
  if (w.redrawBuffer) ReopenRedrawBuffer(&w, w.redrawBuffer);
}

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
    Rect grown{s.left - 1, s.top - 1, s.right + 1, s.bottom + 1};
    ClipRect(&grown);
    if (mode == 1) {
      EraseRect(&grown);
      FrameRect(&grown);
    }
    Run(slot, side, true, nullptr, nullptr);
  }
  // The corner squares between adjacent rulers.
  const Rect a = RulerArea(w);
  ClipRect(&port);
  auto corner = [&](bool on, Rect r) {
    if (!on) return;
    Rect e{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    EraseRect(&e);
  };
  corner((f & kRulerLeft) && (f & kRulerTop), {a.left, a.top, a.left + kRulerStep, a.top + kRulerStep});
  corner((f & kRulerTop) && (f & kRulerRight), {a.right - kRulerStep, a.top, a.right, a.top + kRulerStep});
  corner((f & kRulerRight) && (f & kRulerBottom), {a.right - kRulerStep, a.bottom - kRulerStep, a.right, a.bottom});
  corner((f & kRulerBottom) && (f & kRulerLeft), {a.left, a.bottom - kRulerStep, a.left + kRulerStep, a.bottom});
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
  win32::HDC worldDC = gCurrentPortDC;
  EraseRect(&bounds);
  TextSize(kFontSize);
  DrawingHooks.MoveTo(gCurrentPortDC, 0, height - 3, nullptr);
  DrawString(pascal);
  SetGWorld(savedPort, nullptr);
  (void)savedDC;
  SetPort(port);
  win32::HDC dc = gCurrentPortDC;
  const win32::COLORREF white = win32::GetPixel(worldDC, width + 1, 0);
  // Turned a quarter counterclockwise: the text's first character ends at the bottom.
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < height; ++j) {
      const win32::COLORREF c = win32::GetPixel(worldDC, i, j);
      if (c == white) continue;
      win32::SetPixel(dc, x - (height - 1 - j), y - i, c);
    }
  DisposeGWorld(world);
}
