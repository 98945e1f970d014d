// The rasteriser's core: raster-operation kernels chosen once per call, and span and rectangle
// painting through a clip region onto any surface format.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi/private.h"

namespace win32::gdi {

// Kernels over pixel values; the raster operation is fixed by the kernel chosen.
using KernelC = void (*)(std::uint32_t* d, int n, std::uint32_t p);  // constant pattern
using KernelP = void (*)(std::uint32_t* d, int n, const std::uint32_t* p);
using KernelSC = void (*)(std::uint32_t* d, int n, const std::uint32_t* s, std::uint32_t p);
using KernelSP = void (*)(std::uint32_t* d, int n, const std::uint32_t* s, const std::uint32_t* p);
KernelC ConstKernel(std::uint8_t rop3);
KernelP PatternKernel(std::uint8_t rop3);
KernelSC SourceConstKernel(std::uint8_t rop3);
KernelSP SourcePatternKernel(std::uint8_t rop3);

inline bool RopUsesSource(std::uint8_t r) { return ((r >> 2) & 0x33) != (r & 0x33); }
inline bool RopUsesPattern(std::uint8_t r) { return ((r >> 4) & 0x0F) != (r & 0x0F); }
inline bool RopUsesDest(std::uint8_t r) { return ((r >> 1) & 0x55) != (r & 0x55); }
// The binary operations of pens as ternary truth tables that ignore the source.
std::uint8_t Rop2ToRop3(int rop2);

// How spans are coloured: the raster operation combines a pattern (one value, or a tiled
// pattern) with the destination, in the destination's pixel values.
struct Paint {
  std::uint8_t rop = 0xF0;
  bool patterned = false;
  std::uint32_t color = 0;
  std::vector<std::uint32_t> pattern;
  int patWidth = 0;
  int patHeight = 0;
  int orgX = 0;  // surface position of pattern cell (0, 0)
  int orgY = 0;
};

// A surface with its clip (surface coordinates); spans are moved by (dx, dy) first.
struct Target {
  Surface* surface = nullptr;
  const Region* clip = nullptr;
  int dx = 0;
  int dy = 0;
};

// The target of a context, false when nothing can be drawn on it.
bool MakeTarget(DC& dc, Target& target);

// Pattern of the (pattern-origin aligned) row y from x into out[0 .. n).
void PatternRow(const Paint& paint, int x, int y, int n, std::uint32_t* out);

void PaintSpans(const Target& t, const Paint& paint, const Span* spans, std::size_t count);
void PaintRect(const Target& t, const Paint& paint, RECT rect);
void PaintRegion(const Target& t, const Paint& paint, const Region& region);

// Paint setup from the context.
void SolidPaint(DC& dc, const Surface& s, COLORREF color, std::uint8_t rop, Paint& out);
// False for a null or unknown brush.
bool BrushPaint(DC& dc, const Surface& s, HGDIOBJ brush, std::uint8_t rop, Paint& out);

// Scratch buffers reused by the drawing calls (one thread).
std::uint32_t* Scratch(int which, std::size_t n);

}  // namespace win32::gdi
