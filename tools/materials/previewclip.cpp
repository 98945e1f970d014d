/*
 * Cuts pixel segments at a face's outlines and strokes the pieces that lie inside the face or on
 * its edge. PreparePreviewClipBuffers sizes the shared arrays in gPreviewClip for an object. For
 * each face, BeginPreviewClipFace then empties the counts, AddPreviewClipContour stores an outline
 * with the line of each edge, and DrawClippedSegment passes these arrays to SplitSegmentAtContours
 * and draws by the flags it gets back. Begin has to come before a face's first contour, or the
 * outlines of the previous face still count in the even-odd test. Each split overwrites the output
 * of the one before.
 */
#include "tools/materials/previewclip.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/errors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/planes.h"
#include "platform/checkedcasts.h"
#include "views/drawhelpers.h"

// The vectors stay at their full allocated length, so only contourCount and pointCount tell which
// entries belong to the current face.
PreviewClipBuffers gPreviewClip;

namespace {

// Compared both with pixel coordinates and with doubled areas in SplitSegmentAtContours, so it is
// not purely a distance.
constexpr double kPreviewClipTolerance = 1e-9;
// Room beyond the largest face, so that a split's start and end always fit.
constexpr std::int32_t kPreviewClipSpare = 10;

std::int32_t PreviewClipPixel(double c) { return static_cast<std::int32_t>(RoundToInteger<long>(c)); }

}  // namespace

void ResetPreviewClipBuffers() { gPreviewClip = PreviewClipBuffers{}; }

// The counts and rooms drop to 0 as well, so DrawClippedSegment draws nothing until contours are
// added again.
void FreePreviewClipBuffers() {
  // Swapping with empty vectors gives the memory back.
  PreviewClipBuffers empty;
  std::swap(gPreviewClip, empty);
}

std::int16_t AllocatePreviewClipBuffers(std::int32_t n, std::int32_t m) {
  PreviewClipBuffers& b = gPreviewClip;
  // Rooms only grow: a request below the present room in one dimension keeps that room while the
  // other one is raised.
  n = std::max(n, b.pointRoom);
  m = std::max(m, b.contourRoom);
  if (n <= 0 || m <= 0) return 0;
  try {
    const auto points = static_cast<std::size_t>(n);
    // resize keeps the entries already there, so AddPreviewClipContour can grow the arrays halfway
    // through a face without losing its earlier contours.
    b.contour.resize(points);
    b.edgeSlopes.resize(points);
    b.edgeIntercepts.resize(points);
    b.distances.resize(points);
    b.points.resize(points);
    b.flags.resize(points);
    b.contourEnds.resize(static_cast<std::size_t>(m));
  } catch (const std::bad_alloc&) {
    FreePreviewClipBuffers();
    ReportMemoryError(-1, n);
    return -1;
  }
  // The rooms are recorded only after every array has its new length, so they never promise more
  // than the arrays hold.
  b.pointRoom = n;
  b.contourRoom = m;
  return 0;
}

std::int16_t PreparePreviewClipBuffers(const ObjectRecord* object) {
  if (!object || !object->faces || object->lastFace < 0) return 0;
  std::int32_t segments = 0, outlines = 0;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    std::int32_t o = 0;
    segments = std::max(segments, CountFaceSegments(object, f, &o));
    outlines = std::max(outlines, o);
  }
  // AddPreviewClipContour asks for the same spare beyond its points, so a face with no more points
  // than the segments counted here needs no growth there.
  const std::int32_t n = segments + kPreviewClipSpare, m = outlines + kPreviewClipSpare;
  // Every face of every object must fit, not only those of the first one drawn.
  if (gPreviewClip.pointRoom >= n && gPreviewClip.contourRoom >= m) return 0;
  return AllocatePreviewClipBuffers(n, m);
}

void BeginPreviewClipFace() {
  gPreviewClip.contourCount = 0;
  gPreviewClip.pointCount = 0;
}

bool AddPreviewClipContour(const PreviewClipPoint* points, std::int32_t count) {
  PreviewClipBuffers& b = gPreviewClip;
  if (!points || count <= 0) return true;
  // The spare is kept free after every contour, which covers the two extra entries a split needs.
  // Growth is by at least half: with room 40, 30 points stored and 12 to add, 52 are needed and 60
  // are allocated.
  const std::int32_t needPoints = b.pointCount + count + kPreviewClipSpare;
  const std::int32_t needContours = b.contourCount + 1;
  if ((needPoints > b.pointRoom || needContours > b.contourRoom) &&
      AllocatePreviewClipBuffers(std::max(needPoints, b.pointRoom + b.pointRoom / 2),
                                 std::max(needContours + kPreviewClipSpare, b.contourRoom)) != 0)
    return false;
  const std::int32_t first = b.pointCount;
  for (std::int32_t i = 0; i < count; ++i) {
    const PreviewClipPoint& p = points[i];
    // The last point pairs with the first, so the closing edge gets its line too and the caller
    // need not repeat the first point.
    const PreviewClipPoint& q = points[i + 1 < count ? i + 1 : 0];
    const auto k = static_cast<std::size_t>(first + i);
    b.contour[k] = p;
    std::int16_t kind = 0;
    LineThroughPoints2D(p.x, p.y, q.x, q.y, &b.edgeSlopes[k], &b.edgeIntercepts[k], &kind);
  }
  b.pointCount += count;
  // Ends are inclusive indices over all contours: outlines of 4 and 3 points give the ends 3 and
  // 6, and the next contour starts at end + 1.
  b.contourEnds[static_cast<std::size_t>(b.contourCount++)] = b.pointCount - 1;
  return true;
}

std::int16_t ContourCrossingParity(double x, double y, const PreviewClipPoint* points, std::int32_t count) {
  // Half-open in y: a vertex on the ray counts once where the contour passes through
  // and twice (not at all) where it only touches, runs along the ray included.
  std::int16_t parity = 0;
  for (std::int32_t i = 0, j = count - 1; i < count; j = i++) {
    const PreviewClipPoint& a = points[i];
    const PreviewClipPoint& b = points[j];
    if ((a.y > y) == (b.y > y)) continue;
    // The test above has dropped horizontal edges, so a.y - b.y is not zero here. For the square
    // (0,0) to (4,4) and the point (1,2), the edge at x = 4 flips the parity and the one at x = 0
    // does not: result 1, inside.
    const double at = b.x + (y - b.y) * (a.x - b.x) / (a.y - b.y);
    if (at >= x) parity ^= 1;
  }
  return parity;
}

void SplitSegmentAtContours(const PreviewClipPoint& start, const PreviewClipPoint& end, double slope,
                            double intercept, const PreviewClipPoint* contour, const std::int32_t* contourEnds,
                            std::int32_t contourCount, const double* edgeSlopes, const double* edgeIntercepts,
                            double tolerance, double* distances, PreviewClipPoint* points, std::int32_t* count,
                            std::int8_t* flags) {
  *count = 0;
  const double dx = end.x - start.x, dy = end.y - start.y;
  if (std::fabs(dx) < tolerance && std::fabs(dy) < tolerance) return;
  // Positions along the segment are compared on its longer axis, so a vertical or steep segment
  // still gives distinct values.
  const bool alongY = std::fabs(dy) > std::fabs(dx);
  const double s0 = alongY ? start.y : start.x, s1 = alongY ? end.y : end.x;
  const bool increasing = s1 > s0;
  // Points at either end are left out, since the start and end are stored separately and would
  // otherwise appear twice.
  const double lo = std::min(s0, s1) + tolerance, hi = std::max(s0, s1) - tolerance;
  auto within = [&](const PreviewClipPoint& q) {
    const double c = alongY ? q.y : q.x;
    return c >= lo && c <= hi;
  };
  // Doubled signed areas: a point against the segment's line, the segment's ends
  // against an edge's line.
  auto segmentSide = [&](const PreviewClipPoint& q) { return dx * (q.y - start.y) - dy * (q.x - start.x); };
  auto edgeSide = [](const PreviewClipPoint& q0, const PreviewClipPoint& q1, const PreviewClipPoint& p) {
    return (q1.x - q0.x) * (p.y - q0.y) - (q1.y - q0.y) * (p.x - q0.x);
  };

  // While points are collected, the flags hold a kind instead of a state: kClipPieceOutside is a
  // crossing, kClipPieceInside a touch, kClipPieceBoundary the start of an edge running with the
  // segment, 2 the start of one running against it. Each edge adds at most one point, so start and
  // end bring the total to at most the contour points plus 2.
  std::int32_t n = 0;
  points[n] = start;
  flags[n++] = kClipPieceOutside;
  bool collinear = false;
  std::int32_t first = 0;
  for (std::int32_t c = 0; c < contourCount; ++c) {
    const std::int32_t last = contourEnds[c];
    const std::int32_t size = last - first + 1;
    if (size < 2) {
      first = last + 1;
      continue;
    }
    // The last vertex off the line before the contour's first vertex.
    double offSide = 0;
    // Needed when the contour begins on the line: whether it crosses or only touches there depends
    // on the side it came from, which lies at the contour's tail.
    for (std::int32_t k = last; k > first; --k) {
      const double s = segmentSide(contour[k]);
      if (std::fabs(s) >= tolerance) {
        offSide = s;
        break;
      }
    }
    for (std::int32_t e = 0; e < size; ++e) {
      const std::int32_t i0 = first + e, i1 = e + 1 < size ? i0 + 1 : first;
      const PreviewClipPoint& q0 = contour[i0];
      const PreviewClipPoint& q1 = contour[i1];
      const double sq0 = segmentSide(q0), sq1 = segmentSide(q1);
      const bool off0 = std::fabs(sq0) >= tolerance, off1 = std::fabs(sq1) >= tolerance;
      if (off0 && off1) {
        const double t0 = edgeSide(q0, q1, start), t1 = edgeSide(q0, q1, end);
        const bool splits = (t0 > tolerance && t1 < -tolerance) || (t0 < -tolerance && t1 > tolerance);
        if (splits && (sq0 > 0) != (sq1 > 0)) {
          PreviewClipPoint at{};
          if (IntersectSlopeLines2D(slope, intercept, edgeSlopes[i0], edgeIntercepts[i0], &at.x, &at.y) != 1) {
            // Nearly parallel in slope but still crossing: interpolate along the segment.
            const double t = t0 / (t0 - t1);
            at = {start.x + t * dx, start.y + t * dy};
          }
          points[n] = at;
          flags[n++] = kClipPieceOutside;
        }
        offSide = sq0;
      } else if (!off0 && off1) {
        if (within(q0)) {
          // A vertex on the line is a touch when the contour leaves to the side it came from.
          // offSide is not changed by edges lying on the line, so a whole run along the segment is
          // judged by the sides before and after it.
          const bool touches = offSide != 0 && (offSide > 0) == (sq1 > 0);
          points[n] = q0;
          flags[n++] = touches ? kClipPieceInside : kClipPieceOutside;
        }
      } else if (off0 && !off1) {
        offSide = sq0;
      } else {
        collinear = true;
        if (within(q0)) {
          const double run = alongY ? q1.y - q0.y : q1.x - q0.x;
          points[n] = q0;
          flags[n++] = (run > 0) == increasing ? kClipPieceBoundary : 2;
        }
      }
    }
    first = last + 1;
  }

  // Sort the points met by their distance from the start.
  for (std::int32_t i = 1; i < n; ++i) {
    const double ex = points[i].x - start.x, ey = points[i].y - start.y;
    distances[i] = ex * ex + ey * ey;
  }
  // Insertion sort that leaves the start at index 0; its distance is never set or read. Equal
  // distances keep the order in which they were found.
  for (std::int32_t i = 2; i < n; ++i) {
    const double d = distances[i];
    const PreviewClipPoint p = points[i];
    const std::int8_t f = flags[i];
    std::int32_t j = i - 1;
    for (; j >= 1 && distances[j] > d; --j) {
      distances[j + 1] = distances[j];
      points[j + 1] = points[j];
      flags[j + 1] = flags[j];
    }
    distances[j + 1] = d;
    points[j + 1] = p;
    flags[j + 1] = f;
  }
  // An edge running against the segment: the piece that ends at its start lies on the boundary.
  for (std::int32_t i = 1; i < n; ++i) {
    if (flags[i] != 2) continue;
    // The kind found at the near end of the edge moves to its far end, where the boundary piece
    // stops and the crossing or touch takes effect.
    flags[i] = flags[i - 1];
    flags[i - 1] = kClipPieceBoundary;
  }
  // An edge that began before the segment's start gave no point, so the first piece may run along
  // it unmarked. Its midpoint decides: for an edge from -2 to 6 and a segment from 0 to 10, the
  // first piece is 0 to 6 and its middle, 3, lies on the edge.
  if (collinear) {
    const PreviewClipPoint& next = n > 1 ? points[1] : end;
    const PreviewClipPoint mid{(start.x + next.x) / 2, (start.y + next.y) / 2};
    std::int32_t from = 0;
    for (std::int32_t c = 0; c < contourCount && flags[0] != kClipPieceBoundary; ++c) {
      const std::int32_t last = contourEnds[c];
      for (std::int32_t i0 = from; i0 <= last; ++i0) {
        const PreviewClipPoint& q0 = contour[i0];
        const PreviewClipPoint& q1 = contour[i0 < last ? i0 + 1 : from];
        if (std::fabs(segmentSide(q0)) >= tolerance || std::fabs(segmentSide(q1)) >= tolerance) continue;
        if (std::fabs(edgeSide(q0, q1, start)) >= tolerance || std::fabs(edgeSide(q0, q1, end)) >= tolerance)
          continue;
        const double a = alongY ? q0.y : q0.x, b = alongY ? q1.y : q1.x, m = alongY ? mid.y : mid.x;
        if (m >= std::min(a, b) - tolerance && m <= std::max(a, b) + tolerance) {
          flags[0] = kClipPieceBoundary;
          break;
        }
      }
      from = last + 1;
    }
  }
  // Crossings flip the state, touches keep it, boundary pieces stay.
  std::int8_t state = kClipPieceOutside;
  for (std::int32_t i = 1; i < n; ++i) {
    if (flags[i] == kClipPieceOutside) {
      state = static_cast<std::int8_t>(-state);
      flags[i] = state;
    } else if (flags[i] == kClipPieceInside) {
      flags[i] = state;
    }
  }
  points[n] = end;
  flags[n] = kClipPieceOutside;
  ++n;
  // The state assumed the start outside: test one piece and turn them all when wrong.
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    if (flags[i] == kClipPieceBoundary) continue;
    const double mx = (points[i].x + points[i + 1].x) / 2, my = (points[i].y + points[i + 1].y) / 2;
    std::int32_t sum = 0, from = 0;
    for (std::int32_t c = 0; c < contourCount; ++c) {
      // The parities add up over all outlines, so a point in a hole scores 1 + 1 = 2 and counts as
      // outside.
      sum += ContourCrossingParity(mx, my, contour + from, contourEnds[c] - from + 1);
      from = contourEnds[c] + 1;
    }
    const bool inside = (sum & 1) != 0;
    // One wrong piece means all are wrong, because the states differ only by the assumed start.
    // Negation leaves boundary pieces at 0.
    if ((flags[i] == kClipPieceInside) != inside)
      for (std::int32_t k = 0; k < n; ++k) flags[k] = static_cast<std::int8_t>(-flags[k]);
    break;
  }
  *count = n;
}

void DrawClippedSegment(double x0, double y0, double x1, double y1) {
  PreviewClipBuffers& b = gPreviewClip;
  // The room test covers the most entries a split can write, so the arrays cannot be overrun.
  if (b.contourCount <= 0 || b.pointRoom < b.pointCount + 2) return;
  double slope = 0, intercept = 0;
  std::int16_t kind = 0;
  LineThroughPoints2D(x0, y0, x1, y1, &slope, &intercept, &kind);
  std::int32_t n = 0;
  SplitSegmentAtContours({x0, y0}, {x1, y1}, slope, intercept, b.contour.data(), b.contourEnds.data(),
                         b.contourCount, b.edgeSlopes.data(), b.edgeIntercepts.data(), kPreviewClipTolerance,
                         b.distances.data(), b.points.data(), &n, b.flags.data());
  bool penDown = false;
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    if (b.flags[k] == kClipPieceOutside) {
      penDown = false;
      continue;
    }
    // The pen moves only after a gap; adjoining pieces continue the same line from the last pixel
    // drawn.
    if (!penDown) HookMoveTo(PreviewClipPixel(b.points[k].x), PreviewClipPixel(b.points[k].y));
    HookLineTo(PreviewClipPixel(b.points[k + 1].x), PreviewClipPixel(b.points[k + 1].y));
    penDown = true;
  }
}
