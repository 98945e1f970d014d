// The analytic clipper of the texture-mapping previews: a face's outlines, in pane
// pixels, become closed contours, and each preview line is split where it meets
// them and drawn only inside the face (even-odd over all its outlines) or along
// its boundary. The work arrays live from the first drawing in a mapping or decal
// dialog until the dialog closes, and grow whenever a face needs more room.
#pragma once

#include <cstdint>
#include <vector>

struct ObjectRecord;

struct PreviewClipPoint {
  double x, y;
};

// Piece flags: inside, outside, along the boundary.
constexpr std::int8_t kClipPieceInside = 1;
constexpr std::int8_t kClipPieceOutside = -1;
constexpr std::int8_t kClipPieceBoundary = 0;

struct PreviewClipBuffers {
  // The current face's outlines one after the other, and per point the line of the
  // edge that starts there (the last point of a contour closes it).
  std::vector<PreviewClipPoint> contour;
  std::vector<double> edgeSlopes, edgeIntercepts;
  // Index of each contour's last point.
  std::vector<std::int32_t> contourEnds;
  std::int32_t contourCount = 0;
  std::int32_t pointCount = 0;
  // One split's output.
  std::vector<double> distances;
  std::vector<PreviewClipPoint> points;
  std::vector<std::int8_t> flags;
  // Room in points (n) and in contours (m); 0 while not allocated.
  std::int32_t pointRoom = 0;
  std::int32_t contourRoom = 0;
};
extern PreviewClipBuffers gPreviewClip;

// Start-up: no arrays.
void ResetPreviewClipBuffers();
// Makes room for every face of the object (its largest face's segments plus 10, its
// most outlines plus 10): 0, or -1 after the memory alert.
std::int16_t PreparePreviewClipBuffers(const ObjectRecord* object);
// Grows the arrays to n points and m contours: 0, or -1 (all freed, memory alert -1, n).
std::int16_t AllocatePreviewClipBuffers(std::int32_t n, std::int32_t m);
// The mapping and decal dialogs free them when they close.
void FreePreviewClipBuffers();

// Contours of the current face: begin empties them; each add appends one closed
// contour (false when the arrays have no room for it, nothing added).
void BeginPreviewClipFace();
bool AddPreviewClipContour(const PreviewClipPoint* points, std::int32_t count);

// Draws the pieces of the pixel segment inside or along the current face's contours
// through the drawing hooks of the current port.
void DrawClippedSegment(double x0, double y0, double x1, double y1);
// Splits the segment where it meets the contours: out points from start to end with
// the flag of the piece that starts at each (1 inside, -1 outside, 0 boundary).
// The outputs hold at least the contours' point count plus 2 entries.
void SplitSegmentAtContours(const PreviewClipPoint& start, const PreviewClipPoint& end, double slope,
                            double intercept, const PreviewClipPoint* contour, const std::int32_t* contourEnds,
                            std::int32_t contourCount, const double* edgeSlopes, const double* edgeIntercepts,
                            double tolerance, double* distances, PreviewClipPoint* points, std::int32_t* count,
                            std::int8_t* flags);
// Parity of the crossings of the ray from (x, y) towards +x with one closed contour.
std::int16_t ContourCrossingParity(double x, double y, const PreviewClipPoint* points, std::int32_t count);
