// Block transfers: BitBlt, StretchBlt, StretchDIBits and surface scrolling. The raster
// operation picks one kernel per call; a 32-bit source copy runs as plain row copies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/checkedcasts.h"
#include "platform/win32/gdi/convert.h"
#include "platform/win32/gdi/raster.h"

namespace win32::gdi {

namespace {

// Describes what one Transfer call reads; both pointers are borrowed. `dc` stays null for DIBs and
// for scrolling, which have no source context.
struct Source {
  const Surface* surface = nullptr;
  DC* dc = nullptr;  // the source context, for monochrome conversions
  int x = 0, y = 0, w = 0, h = 0;  // surface coordinates; negative sizes mirror
};

// One source pixel's share in a destination pixel. The shares of one destination pixel add up to
// about 1, so filtering keeps the brightness.
struct Weight {
  int index;
  float weight;
};

// Source index of each destination index for whole-pixel scaling; -1 outside the source.
void NearestMap(int srcStart, int srcLen, bool flip, int dstLen, int srcLimit, std::vector<int>& out) {
  out.resize(static_cast<std::size_t>(dstLen));
  if (srcLen == dstLen && !flip) {
    // 1:1: index i is source index srcStart + i, no division needed.
    const int lo = std::clamp(-srcStart, 0, dstLen);
    // Keeping `hi` at or above `lo` leaves the three ranges in order even when the source lies
    // wholly outside. With srcStart -2, dstLen 5 and limit 10, lo is 2 and hi is 5, giving -1, -1,
    // 0, 1, 2.
    const int hi = std::clamp(srcLimit - srcStart, lo, dstLen);
    std::fill(out.begin(), out.begin() + lo, -1);
    std::iota(out.begin() + lo, out.begin() + hi, srcStart + lo);
    std::fill(out.begin() + hi, out.end(), -1);
    return;
  }
  for (int i = 0; i < dstLen; ++i) {
    // Samples at pixel centres in whole numbers, which keeps k within 0 to srcLen - 1. Shrinking 4
    // to 2 picks 1 and 3; enlarging 2 to 4 picks 0, 0, 1, 1.
    long long k = (2LL * i + 1) * srcLen / (2LL * dstLen);
    int s = flip ? srcStart + srcLen - 1 - static_cast<int>(k) : srcStart + static_cast<int>(k);
    out[static_cast<std::size_t>(i)] = (s >= 0 && s < srcLimit) ? s : -1;
  }
}

// Smoothing weights: box averaging when shrinking, linear interpolation when enlarging.
void SmoothWeights(int srcStart, int srcLen, bool flip, int dstLen, int srcLimit,
                   std::vector<std::vector<Weight>>& out) {
  out.assign(static_cast<std::size_t>(dstLen), {});
  double scale = static_cast<double>(srcLen) / dstLen;
  // Indices outside the surface are pulled to the nearest edge pixel, where NearestMap would give
  // -1. The weights therefore always refer to readable pixels, provided the surface is not empty.
  auto clampIndex = [&](int k) {
    int s = flip ? srcStart + srcLen - 1 - k : srcStart + k;
    return std::clamp(s, 0, srcLimit - 1);
  };
  for (int i = 0; i < dstLen; ++i) {
    auto& w = out[static_cast<std::size_t>(i)];
    if (scale > 1.0) {
      // Each destination pixel covers the source span [a, b), and each source pixel counts by its
      // overlap. For 3 to 2 the scale is 1.5: the first pixel takes all of source 0 and half of
      // source 1, so the weights are 0.667 and 0.333.
      double a = i * scale, b = (i + 1) * scale;
      for (int k = ClampToInteger<int>(std::floor(a)); k < ClampToInteger<int>(std::ceil(b)); ++k) {
        double cover = std::min<double>(b, k + 1) - std::max<double>(a, k);
        if (cover > 0 && k < srcLen) w.push_back(Weight{clampIndex(k), static_cast<float>(cover / scale)});
      }
    } else {
      // Maps the destination pixel's centre into the source and blends the two neighbours. For 2
      // to 4, pixel 1 gives c = 1.5 * 0.5 - 0.5 = 0.25, so the weights are 0.75 and 0.25. Pixel 0
      // gives c = -0.25; both neighbours then clamp to source 0.
      double c = (i + 0.5) * scale - 0.5;
      int k = ClampToInteger<int>(std::floor(c));
      double f = c - k;
      int k0 = std::clamp(k, 0, srcLen - 1), k1 = std::clamp(k + 1, 0, srcLen - 1);
      w.push_back(Weight{clampIndex(k0), static_cast<float>(1 - f)});
      if (f > 0) w.push_back(Weight{clampIndex(k1), static_cast<float>(f)});
    }
  }
}

// Colour tables are not compared, so equal formats alone do not allow a raw copy; Transfer also
// requires that the pixel map is an identity.
bool SameFormat(const Surface& a, const Surface& b) {
  return a.bitsPerPixel == b.bitsPerPixel && a.redMask == b.redMask && a.greenMask == b.greenMask &&
         a.blueMask == b.blueMask && a.monochromeDevice == b.monochromeDevice;
}

// Pixels of a rectangle of `s` copied into a surface of the same format.
void Snapshot(const Surface& s, const RECT& r, Surface& out) {
  // The rectangle must lie inside `s`, which Transfer ensures by clipping it first. Masks, table
  // and monochrome flag are copied so that pixel values keep their meaning.
  out = Surface{};
  InitDibSurface(out, r.right - r.left, r.bottom - r.top, s.bitsPerPixel, true, 4);
  out.colors = s.colors;
  out.redMask = s.redMask;
  out.greenMask = s.greenMask;
  out.blueMask = s.blueMask;
  out.monochromeDevice = s.monochromeDevice;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(out.width));
  for (int y = 0; y < out.height; ++y) {
    UnpackRow(s, r.left, r.top + y, out.width, row.data());
    PackRow(out, 0, y, out.width, row.data());
  }
}

// dst rectangle in device coordinates (sizes may be negative: mirrored).
bool Transfer(DC& dst, int dx, int dy, int dw, int dh, Source* src, std::uint8_t rop) {
  Target target;
  // Having no target counts as success, as do empty rectangles further down.
  if (!MakeTarget(dst, target)) return true;
  Surface& ds = *target.surface;
  bool flipX = false, flipY = false;
  // A negative size is turned into a positive one with the mirroring remembered: dx 10 and dw -4
  // become dx 6 and dw 4.
  if (dw < 0) {
    dx += dw;
    dw = -dw;
    flipX = !flipX;
  }
  if (dh < 0) {
    dy += dh;
    dh = -dh;
    flipY = !flipY;
  }
  if (dw == 0 || dh == 0) return true;
  const bool useS = RopUsesSource(rop) && src;
  const bool useP = RopUsesPattern(rop);

  Paint pat;
  if (useP) {
    if (!BrushPaint(dst, ds, dst.s.brush, rop, pat)) {
      // A null brush offers black to operations that need a pattern.
      pat.patterned = false;
      pat.color = PixelFromRgb(ds, 0);
    }
  }
  pat.rop = rop;

  // Destination rectangle on the surface.
  RECT dr{dx + dst.origin.x, dy + dst.origin.y, dx + dst.origin.x + dw, dy + dst.origin.y + dh};
  std::vector<int> xmap, ymap;
  Surface snapshot;
  const Surface* ss = nullptr;
  bool oneToOne = true;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  bool sFlipX = false, sFlipY = false;
  if (useS) {
    ss = src->surface;
    sx = src->x;
    sy = src->y;
    sw = src->w;
    sh = src->h;
    if (sw < 0) {
      sx += sw;
      sw = -sw;
      sFlipX = true;
    }
    if (sh < 0) {
      sy += sh;
      sh = -sh;
      sFlipY = true;
    }
    if (sw == 0 || sh == 0) return true;
    // Mirroring on both sides cancels out, so only a difference between them flips the image.
    flipX = flipX != sFlipX;
    flipY = flipY != sFlipY;
    oneToOne = sw == dw && sh == dh && !flipX && !flipY;
    if (ss == &ds) {
      RECT srect{sx, sy, sx + sw, sy + sh}, inter;
      RECT bounds{0, 0, ss->width, ss->height};
      // Clipped to the surface because Snapshot reads every pixel of the rectangle.
      IntersectRect(&srect, &srect, &bounds);
      if (IntersectRect(&inter, &srect, &dr)) {
        // Overlapping copy within one surface: read from a snapshot.
        Snapshot(*ss, srect, snapshot);
        // The snapshot starts at srect's corner, so the source position is moved by the same
        // amount. It stays negative if the source began outside the surface, and those pixels are
        // still skipped.
        sx -= srect.left;
        sy -= srect.top;
        ss = &snapshot;
      }
    }
    // 1:1 columns need no map: destination column i reads source column sx + i.
    if (!oneToOne) NearestMap(sx, sw, flipX, dw, ss->width, xmap);
    // Rows use a map even at 1:1; its -1 entries are how rows outside the source are recognised.
    NearestMap(sy, sh, flipY, dh, ss->height, ymap);
  }

  const bool halftone = useS && !oneToOne && dst.s.stretchMode == HALFTONE;
  PixelMap pmap = useS ? PixelMap(*ss, ds, src->dc, &dst) : PixelMap(ds, ds);
  const bool direct32 = ds.bitsPerPixel == 32;
  // 0xCC is the operation byte of SRCCOPY. Rows can be copied as raw bytes only if there is no
  // scaling, no colour conversion and 32-bit pixels on both sides.
  const bool fastCopy = useS && oneToOne && rop == 0xCC && pmap.Identity() && SameFormat(*ss, ds) && direct32;
  // A 1:1 copy of pixels that need no mapping is unpacked straight into 32-bit rows.
  const bool unpackCopy = useS && oneToOne && rop == 0xCC && pmap.Identity() && direct32 && !fastCopy;
  // 32-bit source rows that need no conversion are read in place.
  const bool sourceDirect = useS && pmap.Identity() && ss->bitsPerPixel == 32;

  // Halftone support: source colours and the conversion of filtered colours.
  std::vector<std::vector<Weight>> hw, vw;
  Surface rgbFormat;
  rgbFormat.bitsPerPixel = 32;
  // Filtered colours are RGB values and no longer source pixels, so they need their own
  // conversion; `pmap` expects the source's format.
  PixelMap fromRgb(rgbFormat, ds);
  std::uint32_t monoColors[2] = {0, 0};
  if (halftone) {
    SmoothWeights(sx, sw, flipX, dw, ss->width, hw);
    SmoothWeights(sy, sh, flipY, dh, ss->height, vw);
    // Filtering has to blend colours, not bits, so monochrome pixels are resolved first: 0 to the
    // destination's text colour, 1 to its background colour.
    if (ss->monochromeDevice) {
      monoColors[0] = ColorToRgb(ResolveColor(dst, dst.s.textColor));
      monoColors[1] = ColorToRgb(ResolveColor(dst, dst.s.bkColor));
    }
  }

  // Four variants, for a source or none and for a pattern or a single colour. The inner loop picks
  // by which row pointers are set.
  KernelC kc = ConstKernel(rop);
  KernelP kp = PatternKernel(rop);
  KernelSC ksc = SourceConstKernel(rop);
  KernelSP ksp = SourcePatternKernel(rop);
  const bool useD = RopUsesDest(rop);

  const std::vector<RECT>& rects = target.clip->Rects();
  RECT dirty{0, 0, 0, 0};
  std::vector<float> acc;
  // Starts at the band for the destination's top and stops at the first rectangle below it, which
  // relies on the clip rectangles being ordered by top edge.
  for (std::size_t ri = target.clip->BandFor(dr.top); ri < rects.size() && rects[ri].top < dr.bottom; ++ri) {
    RECT c;
    if (!IntersectRect(&c, &rects[ri], &dr)) continue;
    if (useS) {
      // Keep to destination pixels whose source pixel exists.
      if (oneToOne) {
        // Destination column c reads source column c - dr.left + sx, which must lie in [0, width).
        // With dr.left 100 and sx -5, drawing starts at column 105.
        c.left = std::max(c.left, dr.left - sx);
        c.right = std::min(c.right, dr.left - sx + ss->width);
      } else {
        while (c.left < c.right && xmap[static_cast<std::size_t>(c.left - dr.left)] < 0) ++c.left;
        while (c.right > c.left && xmap[static_cast<std::size_t>(c.right - 1 - dr.left)] < 0) --c.right;
      }
      if (c.left >= c.right) continue;
    }
    const int n = c.right - c.left;
    const int i0 = c.left - dr.left;
    const int firstColumn = !useS ? 0 : oneToOne ? sx + i0 : xmap[static_cast<std::size_t>(i0)];
    UnionRect(&dirty, &dirty, &c);
    for (int y = c.top; y < c.bottom; ++y) {
      const int j = y - dr.top;
      int srow = useS ? ymap[static_cast<std::size_t>(j)] : 0;
      if (useS && srow < 0) continue;
      if (fastCopy) {
        std::memmove(ds.Row32(y) + c.left, ss->Row32(srow) + firstColumn,
                     static_cast<std::size_t>(n) * 4);
        continue;
      }
      if (unpackCopy) {
        // Unpacking writes the destination row directly, without a scratch row or kernel.
        UnpackRow(*ss, firstColumn, srow, n, ds.Row32(y) + c.left);
        continue;
      }
      // At 32 bits the kernel works on the surface itself. Other depths go through a scratch row
      // that is packed back at the end. The slots 0 destination, 1 pattern, 2 source and 3 raw
      // source are distinct because their contents are in use together.
      std::uint32_t* d = direct32 ? ds.Row32(y) + c.left : Scratch(0, static_cast<std::size_t>(n));
      // The old pixels are unpacked only if the operation reads them; otherwise the kernel
      // overwrites the whole row.
      if (!direct32 && useD) UnpackRow(ds, c.left, y, n, d);
      const std::uint32_t* s = nullptr;
      if (useS) {
        std::uint32_t* sbuf = Scratch(2, static_cast<std::size_t>(n));
        if (halftone) {
          // Finds the source columns this clip piece needs, so that only those are unpacked and
          // filtered.
          int lo = ss->width, hi = -1;
          for (int i = i0; i < i0 + n; ++i)
            for (const Weight& w : hw[static_cast<std::size_t>(i)]) {
              lo = std::min(lo, w.index);
              hi = std::max(hi, w.index);
            }
          int span = hi - lo + 1;
          acc.assign(static_cast<std::size_t>(span) * 3, 0.f);
          std::uint32_t* raw = Scratch(3, static_cast<std::size_t>(span));
          // The filter runs in two passes: source rows are first summed by vertical weight into
          // three floats per column, then the columns are combined by horizontal weight.
          for (const Weight& vwt : vw[static_cast<std::size_t>(j)]) {
            UnpackRow(*ss, lo, vwt.index, span, raw);
            for (int k = 0; k < span; ++k) {
              std::uint32_t rgb = ss->monochromeDevice ? monoColors[raw[k] & 1] : RgbFromPixel(*ss, raw[k]);
              acc[static_cast<std::size_t>(k) * 3] += vwt.weight * ((rgb >> 16) & 0xFF);
              acc[static_cast<std::size_t>(k) * 3 + 1] += vwt.weight * ((rgb >> 8) & 0xFF);
              acc[static_cast<std::size_t>(k) * 3 + 2] += vwt.weight * (rgb & 0xFF);
            }
          }
          for (int i = 0; i < n; ++i) {
            float r = 0, g = 0, b = 0;
            for (const Weight& w : hw[static_cast<std::size_t>(i0 + i)]) {
              std::size_t k = static_cast<std::size_t>(w.index - lo) * 3;
              r += w.weight * acc[k];
              g += w.weight * acc[k + 1];
              b += w.weight * acc[k + 2];
            }
            // Rounded and clamped because float sums can drift slightly past 255, which would
            // spill into the neighbouring channel.
            auto to8 = [](float v) { return static_cast<std::uint32_t>(std::clamp(RoundToInteger<long>(v), 0L, 255L)); };
            sbuf[i] = (to8(r) << 16) | (to8(g) << 8) | to8(b);
          }
          fromRgb.MapRow(sbuf, n);
        } else if (oneToOne && sourceDirect) {
          // Here the source row is the surface's own memory and not a copy, so nothing after this
          // point may write through `sbuf`.
          sbuf = ss->Row32(srow) + firstColumn;
        } else if (oneToOne) {
          UnpackRow(*ss, firstColumn, srow, n, sbuf);
          pmap.MapRow(sbuf, n);
        } else {
          // The map runs steadily up or down and its -1 ends were trimmed above, so the first and
          // last entries bound the range. A mirrored 7, 6, 5 unpacks columns 5 to 7 and then reads
          // offsets 2, 1, 0.
          int lo = xmap[static_cast<std::size_t>(i0)], hi = xmap[static_cast<std::size_t>(i0 + n - 1)];
          if (lo > hi) std::swap(lo, hi);
          std::uint32_t* raw = Scratch(3, static_cast<std::size_t>(hi - lo + 1));
          UnpackRow(*ss, lo, srow, hi - lo + 1, raw);
          for (int i = 0; i < n; ++i) sbuf[i] = raw[xmap[static_cast<std::size_t>(i0 + i)] - lo];
          pmap.MapRow(sbuf, n);
        }
        s = sbuf;
      }
      const std::uint32_t* p = nullptr;
      if (useP && pat.patterned) {
        std::uint32_t* pbuf = Scratch(1, static_cast<std::size_t>(n));
        PatternRow(pat, c.left, y, n, pbuf);
        p = pbuf;
      }
      if (s) {
        if (p)
          ksp(d, n, s, p);
        else
          ksc(d, n, s, pat.color);
      } else {
        if (p)
          kp(d, n, p);
        else
          kc(d, n, pat.color);
      }
      if (!direct32) PackRow(ds, c.left, y, n, d);
    }
  }
  // The bounding box of the clipped pieces, which may include rows skipped for want of a source.
  ds.MarkDirty(dirty);
  return true;
}

BOOL BlitBetween(HDC hdest, int x, int y, int width, int height, HDC hsource, int xSrc, int ySrc, int srcWidth,
                 int srcHeight, DWORD ropCode) {
  DC* d = FindDC(hdest);
  if (!d) return FALSE;
  // Only bits 16 to 23 select the operation: SRCCOPY, 0x00CC0020, becomes 0xCC.
  auto rop = static_cast<std::uint8_t>(ropCode >> 16);
  // Converting both corners instead of the size lets the context's mapping scale the rectangle or
  // turn it round; a reversed axis shows up as a negative size.
  POINT p0 = ToDevice(*d, POINT{x, y}), p1 = ToDevice(*d, POINT{x + width, y + height});
  // Operations that ignore the source, such as PATCOPY, succeed without a valid source context.
  if (!RopUsesSource(rop)) return Transfer(*d, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, nullptr, rop) ? TRUE : FALSE;
  DC* s = FindDC(hsource);
  if (!s || !s->surface) return FALSE;
  POINT q0 = ToDevice(*s, POINT{xSrc, ySrc}), q1 = ToDevice(*s, POINT{xSrc + srcWidth, ySrc + srcHeight});
  Source src;
  src.surface = s->surface;
  src.dc = s;
  // The source origin is added here because Source holds surface coordinates; Transfer adds the
  // destination's origin itself.
  src.x = q0.x + s->origin.x;
  src.y = q0.y + s->origin.y;
  src.w = q1.x - q0.x;
  src.h = q1.y - q0.y;
  return Transfer(*d, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, &src, rop) ? TRUE : FALSE;
}

}  // namespace

// Pixels uncovered by the move keep their old contents and are left to the caller. Scrolling a
// 100-row area by dy -10 puts rows 10 to 99 at 0 to 89, and rows 90 to 99 stay as they were.
void ScrollSurface(Surface& surface, const RECT& area, int dx, int dy, HRGN clip) {
  // A context over the surface does the clipping and the overlap handling.
  HDC dc = CreateSurfaceDC(&surface, POINT{0, 0}, clip);
  if (!dc) return;
  DC* d = FindDC(dc);
  RECT src = area, bounds{0, 0, surface.width, surface.height};
  IntersectRect(&src, &src, &bounds);
  RECT dst = src;
  OffsetRect(&dst, dx, dy);
  d->s.clip = Region(area);  // pixels land only inside the area
  Source s;
  s.surface = &surface;
  s.x = src.left;
  s.y = src.top;
  s.w = src.right - src.left;
  s.h = src.bottom - src.top;
  if (s.w > 0 && s.h > 0) Transfer(*d, dst.left, dst.top, s.w, s.h, &s, 0xCC);
  // The context exists only for this call and must be released after the transfer; `d` is not
  // valid past this point.
  DeleteDC(dc);
}

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

// Both sizes are equal in logical units, yet the copy still scales if the two contexts map them to
// different device sizes.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
  return BlitBetween(dest, x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

// Scaling is smoothed if the destination's stretch mode is HALFTONE; otherwise the nearest pixel
// is taken. Sizes of opposite sign mirror the image.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  return BlitBetween(dest, x, y, width, height, source, xSrc, ySrc, srcWidth, srcHeight, rop);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD ropCode) {
  DC* d = FindDC(hdc);
  if (!d || !info || !bits) return 0;
  Surface dib;
  if (!WrapDib(info, usage, bits, dib, d)) return 0;
  // Source coordinates count from the DIB's bottom-left for bottom-up images.
  int top = ySrc;
  // Turns a bottom-up position into a top-down one: with 100 rows, ySrc 10 and srcHeight 20, the
  // top row is 70.
  if (info->bmiHeader.biHeight > 0) top = dib.height - ySrc - srcHeight;
  Source src;
  src.surface = &dib;
  // Source positions are plain DIB pixels with no context mapping, unlike the destination corners
  // below.
  src.x = xSrc;
  src.y = top;
  src.w = srcWidth;
  src.h = srcHeight;
  auto rop = static_cast<std::uint8_t>(ropCode >> 16);
  POINT p0 = ToDevice(*d, POINT{xDest, yDest}), p1 = ToDevice(*d, POINT{xDest + destWidth, yDest + destHeight});
  if (!Transfer(*d, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, &src, rop)) return 0;
  // Reports the height of the source request, not the rows drawn, so clipping does not lower it.
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

}  // namespace win32
