/*
 * Turns a paint and a ternary raster operation into pixel writes through a clip region. A drawing
 * call gets its Target from MakeTarget, fills a Paint for that surface with SolidPaint or
 * BrushPaint, then calls PaintSpans, PaintRect or PaintRegion. These pick a kernel from paint.rop,
 * cut the shape against the clip's bands and write each run, in place on 32-bit surfaces and
 * through scratch rows on other formats. The touched area is gathered along the way and marked
 * dirty once per span batch or rectangle. The kernels with a source operand are only handed out
 * here; painting does not use them.
 */
#include "platform/win32/gdi/raster.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace win32::gdi {

namespace {

// Complements set the top byte as well; masking with this keeps results within 0x00RRGGBB.
constexpr std::uint32_t kMask = 0x00FFFFFF;

// The ternary operation R over pattern, source and destination bits; bit (P<<2 | S<<1 | D)
// of R is the result. Common codes are spelled out; the rest fold from their minterms.
template <std::uint8_t R>
inline std::uint32_t Rop(std::uint32_t P, std::uint32_t S, std::uint32_t D) {
  // R is a template argument, so each instance keeps just one branch. To read a code, look at its
  // set bits: 0xCC has bits 2, 3, 6 and 7, exactly the indices where S is 1, so the result is S.
  if constexpr (R == 0x00) return 0;
  else if constexpr (R == 0xFF) return kMask;
  else if constexpr (R == 0xCC) return S;
  else if constexpr (R == 0xF0) return P;
  else if constexpr (R == 0xAA) return D;
  else if constexpr (R == 0x55) return ~D & kMask;
  else if constexpr (R == 0x33) return ~S & kMask;
  else if constexpr (R == 0x0F) return ~P & kMask;
  else if constexpr (R == 0x66) return S ^ D;
  else if constexpr (R == 0x5A) return P ^ D;
  else if constexpr (R == 0x88) return S & D;
  else if constexpr (R == 0xEE) return S | D;
  else if constexpr (R == 0xA0) return P & D;
  else if constexpr (R == 0xFA) return P | D;
  else if constexpr (R == 0xC0) return P & S;
  else if constexpr (R == 0xBB) return (~S | D) & kMask;
  else if constexpr (R == 0x44) return S & ~D;
  else if constexpr (R == 0x11) return ~(S | D) & kMask;
  else if constexpr (R == 0xB8) return ((P ^ D) & S) ^ P;  // 0x00B8074A: S ? D : P
  else if constexpr (R == 0xE2) return ((P ^ D) & S) ^ D;  // S ? P : D
  else {
    // Each set bit of R adds the pixels' bits where P, S and D have that combination. 0x96 has
    // bits 1, 2, 4 and 7, the cases with an odd number of ones, which gives P ^ S ^ D.
    std::uint32_t r = 0;
    if constexpr (R & 0x01) r |= ~P & ~S & ~D;
    if constexpr (R & 0x02) r |= ~P & ~S & D;
    if constexpr (R & 0x04) r |= ~P & S & ~D;
    if constexpr (R & 0x08) r |= ~P & S & D;
    if constexpr (R & 0x10) r |= P & ~S & ~D;
    if constexpr (R & 0x20) r |= P & ~S & D;
    if constexpr (R & 0x40) r |= P & S & ~D;
    if constexpr (R & 0x80) r |= P & S & D;
    return r & kMask;
  }
}

// The source operand is passed as 0, so only codes that ignore the source give a meaningful
// result. 0xAA leaves the destination as it is, hence the empty branch.
template <std::uint8_t R>
void KC(std::uint32_t* d, int n, std::uint32_t p) {
  if constexpr (R == 0xF0) {
    std::fill_n(d, n, p);
  } else if constexpr (R == 0xAA) {
  } else {
    for (int i = 0; i < n; ++i) d[i] = Rop<R>(p, 0, d[i]);
  }
}

template <std::uint8_t R>
void KP(std::uint32_t* d, int n, const std::uint32_t* p) {
  for (int i = 0; i < n; ++i) d[i] = Rop<R>(p[i], 0, d[i]);
}

template <std::uint8_t R>
void KSC(std::uint32_t* d, int n, const std::uint32_t* s, std::uint32_t p) {
  for (int i = 0; i < n; ++i) d[i] = Rop<R>(p, s[i], d[i]);
}

template <std::uint8_t R>
void KSP(std::uint32_t* d, int n, const std::uint32_t* s, const std::uint32_t* p) {
  for (int i = 0; i < n; ++i) d[i] = Rop<R>(p[i], s[i], d[i]);
}

// The 256 instances of one kernel, indexed by code; `pick` names the instance for code R.
template <class Kernel, class Pick, std::size_t... I>
constexpr std::array<Kernel, 256> KernelTable(Pick pick, std::index_sequence<I...>) {
  return {pick.template operator()<static_cast<std::uint8_t>(I)>()...};
}
template <class Kernel, class Pick>
constexpr std::array<Kernel, 256> KernelTable(Pick pick) {
  return KernelTable<Kernel>(pick, std::make_index_sequence<256>());
}

constexpr auto kC = KernelTable<KernelC>([]<std::uint8_t R>() { return &KC<R>; });
constexpr auto kP = KernelTable<KernelP>([]<std::uint8_t R>() { return &KP<R>; });
constexpr auto kSC = KernelTable<KernelSC>([]<std::uint8_t R>() { return &KSC<R>; });
constexpr auto kSP = KernelTable<KernelSP>([]<std::uint8_t R>() { return &KSP<R>; });

// The % operator keeps the sign of a, and points left of or above the pattern origin give a
// negative a: Mod(-3, 8) turns -3 into 5. m must be positive.
inline int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

// The paint over n pixel values d of surface row y from column x0.
inline void ApplyPaint(const Paint& paint, KernelC kc, KernelP kp, std::uint32_t* d, int x0, int y, int n) {
  if (!paint.patterned) {
    kc(d, n, paint.color);
  } else {
    // Buffer 1, because PaintRun may be holding the destination pixels in buffer 0.
    std::uint32_t* p = Scratch(1, n);
    PatternRow(paint, x0, y, n, p);
    kp(d, n, p);
  }
}

// One clipped run [x0, x1) of surface row y.
void PaintRun(Surface& s, const Paint& paint, KernelC kc, KernelP kp, int y, int x0, int x1) {
  int n = x1 - x0;
  if (s.bitsPerPixel == 32) {
    ApplyPaint(paint, kc, kp, s.Row32(y) + x0, x0, y, n);
    return;
  }
  std::uint32_t* d = Scratch(0, n);
  // Unpacking is skipped when the result does not depend on D, as with 0xF0. The buffer then holds
  // stale values, which the kernel overwrites before PackRow stores them.
  if (RopUsesDest(paint.rop)) UnpackRow(s, x0, y, n, d);
  ApplyPaint(paint, kc, kp, d, x0, y, n);
  PackRow(s, x0, y, n, d);
}

struct Bounds {
  // Starts inverted, so the first Add replaces all four sides and Flush without any Add marks
  // nothing.
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  void Add(int x0, int y0, int x1, int y1) {
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  }
  void Flush(Surface& s) {
    if (left < right && top < bottom) s.MarkDirty(RECT{left, top, right, bottom});
  }
};

}  // namespace

KernelC ConstKernel(std::uint8_t rop3) { return kC[rop3]; }
KernelP PatternKernel(std::uint8_t rop3) { return kP[rop3]; }
KernelSC SourceConstKernel(std::uint8_t rop3) { return kSC[rop3]; }
KernelSP SourcePatternKernel(std::uint8_t rop3) { return kSP[rop3]; }

namespace {

// The ternary truth table of each binary operation (R2_BLACK .. R2_WHITE).
constexpr std::array<std::uint8_t, 16> kRop2Rop3 = [] {
  std::array<std::uint8_t, 16> table{};
  for (unsigned nibble = 0; nibble < 16; ++nibble) {  // bit (P<<1 | D)
    std::uint8_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
      // The S bit of i is left out, so both of its values get the same result and the code ignores
      // the source. R2_XORPEN is 7, nibble 6 (binary 0110): set where P and D differ, at i = 1, 3,
      // 4 and 6, which makes 0x5A.
      unsigned p = (i >> 2) & 1, d = i & 1;
      if ((nibble >> ((p << 1) | d)) & 1) r |= static_cast<std::uint8_t>(1u << i);
    }
    table[nibble] = r;
  }
  return table;
}();

}  // namespace

std::uint8_t Rop2ToRop3(int rop2) {
  // Unknown modes fall back to a plain copy. The R2 codes start at 1, the table at 0.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  return kRop2Rop3[static_cast<unsigned>(rop2 - 1)];
}

// Contents are not cleared, and a pointer holds only until a larger request for the same index,
// which may move the buffer. which must be 0 to 3.
std::uint32_t* Scratch(int which, std::size_t n) {
  static std::vector<std::uint32_t> buffers[4];
  std::vector<std::uint32_t>& b = buffers[which];
  if (b.size() < n) b.resize(std::max(n, b.size() * 2));
  return b.data();
}

void PatternRow(const Paint& paint, int x, int y, int n, std::uint32_t* out) {
  const int w = paint.patWidth;
  // The row is fixed for the whole run, so only the column has to wrap. With orgY 2 and height 8,
  // y = 1 takes row Mod(-1, 8) = 7. Both pattern sizes must be positive.
  const std::uint32_t* row = paint.pattern.data() + static_cast<std::size_t>(Mod(y - paint.orgY, paint.patHeight)) * w;
  int px = Mod(x - paint.orgX, w);
  for (int i = 0; i < n; ++i) {
    out[i] = row[px];
    if (++px == w) px = 0;
  }
}

bool MakeTarget(DC& dc, Target& target) {
  const Region* clip = EffectiveClip(dc);
  if (!clip || clip->Empty()) return false;
  // Surface and clip are borrowed pointers, so the target should be used before the context's clip
  // or surface changes.
  target.surface = dc.surface;
  target.clip = clip;
  target.dx = dc.origin.x;
  target.dy = dc.origin.y;
  return true;
}

// Spans are half-open [x0, x1) and may come in any order, since each looks up its own band.
// Overlapping spans are painted twice, which shows with operations that read the destination, such
// as XOR.
void PaintSpans(const Target& t, const Paint& paint, const Span* spans, std::size_t count) {
  if (!t.surface || !t.clip || t.clip->Empty()) return;
  Surface& s = *t.surface;
  KernelC kc = ConstKernel(paint.rop);
  KernelP kp = PatternKernel(paint.rop);
  const std::vector<RECT>& rects = t.clip->Rects();
  const RECT box = t.clip->Box();
  Bounds bounds;
  // With a single rectangle the box is the whole clip, so clamping to it is enough and no band
  // lookup is needed.
  const bool single = rects.size() == 1;
  if (single && s.bitsPerPixel == 32 && !paint.patterned) {
    // One clip rectangle: the usual case for lines and shapes.
    for (std::size_t k = 0; k < count; ++k) {
      int y = spans[k].y + t.dy;
      if (y < box.top || y >= box.bottom) continue;
      int a = std::max(spans[k].x0 + t.dx, static_cast<int>(box.left));
      int b = std::min(spans[k].x1 + t.dx, static_cast<int>(box.right));
      if (a >= b) continue;
      if (paint.rop == 0xF0)
        std::fill_n(s.Row32(y) + a, b - a, paint.color);
      else
        kc(s.Row32(y) + a, b - a, paint.color);
      bounds.Add(a, y, b, y + 1);
    }
    bounds.Flush(s);
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
    int y = spans[k].y + t.dy;
    int x0 = spans[k].x0 + t.dx;
    int x1 = spans[k].x1 + t.dx;
    if (y < box.top || y >= box.bottom || x1 <= box.left || x0 >= box.right || x0 >= x1) continue;
    // BandFor may return a band that starts below y when y falls in a gap; the test on top ends
    // the loop then, and also once the band of y is done.
    for (std::size_t i = t.clip->BandFor(y); i < rects.size() && rects[i].top <= y; ++i) {
      const RECT& r = rects[i];
      // Rectangles of a band run left to right, so no later one can reach the span.
      if (r.left >= x1) break;
      int a = std::max(x0, static_cast<int>(r.left));
      int b = std::min(x1, static_cast<int>(r.right));
      if (a < b) {
        PaintRun(s, paint, kc, kp, y, a, b);
        bounds.Add(a, y, b, y + 1);
      }
    }
  }
  bounds.Flush(s);
}

void PaintRect(const Target& t, const Paint& paint, RECT rect) {
  if (!t.surface || !t.clip || t.clip->Empty()) return;
  // rect is a by-value copy, so the caller's rectangle does not move.
  OffsetRect(&rect, t.dx, t.dy);
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  Surface& s = *t.surface;
  KernelC kc = ConstKernel(paint.rop);
  KernelP kp = PatternKernel(paint.rop);
  const std::vector<RECT>& rects = t.clip->Rects();
  Bounds bounds;
  for (std::size_t i = t.clip->BandFor(rect.top); i < rects.size() && rects[i].top < rect.bottom; ++i) {
    RECT c;
    // A miss must not end the loop, as a later rectangle can still overlap. Clip rectangles are
    // disjoint, so no pixel is painted twice.
    if (!IntersectRect(&c, &rects[i], &rect)) continue;
    for (int y = c.top; y < c.bottom; ++y) PaintRun(s, paint, kc, kp, y, c.left, c.right);
    bounds.Add(c.left, c.top, c.right, c.bottom);
  }
  bounds.Flush(s);
}

void PaintRegion(const Target& t, const Paint& paint, const Region& region) {
  for (const RECT& r : region.Rects()) PaintRect(t, paint, r);
}

void SolidPaint(DC& dc, const Surface& s, COLORREF color, std::uint8_t rop, Paint& out) {
  out.rop = rop;
  out.patterned = false;
  // The colour becomes a pixel value of s, so the paint suits only surfaces of that format.
  out.color = PixelFromRgb(s, ColorToRgb(ResolveColor(dc, color)));
}

bool BrushPaint(DC& dc, const Surface& s, HGDIOBJ brush, std::uint8_t rop, Paint& out) {
  auto index = reinterpret_cast<std::uintptr_t>(brush);
  // Tested before the handle lookup, because these small values are colour numbers and not brush
  // handles.
  if (index >= 1 && index <= 31) {  // (COLOR_xxx + 1)
    SolidPaint(dc, s, SysColor(static_cast<int>(index) - 1), rop, out);
    return true;
  }
  BrushObj* b = FindBrush(brush);
  // out is left untouched here, so callers must not paint with it after false.
  if (!b || b->style == BS_NULL) return false;
  if (b->style == BS_SOLID || b->pattern.empty()) {
    SolidPaint(dc, s, b->color, rop, out);
    return true;
  }
  out.rop = rop;
  out.patterned = true;
  out.patWidth = b->patWidth;
  out.patHeight = b->patHeight;
  // The origin is kept in surface coordinates, the ones PatternRow receives.
  out.orgX = dc.origin.x + dc.s.brushOrg.x;
  out.orgY = dc.origin.y + dc.s.brushOrg.y;
  out.pattern.resize(b->pattern.size());
  if (b->mono) {
    // Monochrome cells take the context's colours at this moment; later changes to them need a new
    // Paint.
    std::uint32_t fore = PixelFromRgb(s, ColorToRgb(ResolveColor(dc, dc.s.textColor)));
    std::uint32_t back = PixelFromRgb(s, ColorToRgb(ResolveColor(dc, dc.s.bkColor)));
    for (std::size_t i = 0; i < b->pattern.size(); ++i) out.pattern[i] = b->pattern[i] ? back : fore;
  } else {
    // ~0u cannot equal a 0x00RRGGBB cell, so the first cell is converted, and runs of equal colour
    // reuse the last conversion.
    std::uint32_t lastRgb = ~0u, lastPixel = 0;
    for (std::size_t i = 0; i < b->pattern.size(); ++i) {
      if (b->pattern[i] != lastRgb) {
        lastRgb = b->pattern[i];
        lastPixel = PixelFromRgb(s, lastRgb);
      }
      out.pattern[i] = lastPixel;
    }
  }
  return true;
}

}  // namespace win32::gdi
