// Closed shapes drawn on the input plane: rectangles, three-point rectangles, regular
// polygons, circles (by centre, diameter or three points) and ellipses. The tool's
// first click starts TrackClosedShapeInput, which takes the remaining points with a
// rubber-band preview in every window of the project and appends the shape's corners
// to the caller's point list. The circular shapes' generator serves the arcs of line
// input too.
#pragma once

#include <cstdint>

#include "model/points.h"

struct PointPairList;
struct PreviewBuffer;
struct ReferencePlane;

// The first point of an input: coordinates typed in the prompts palette when they
// wait, else the snapped point of the click (h, v global), shown in the readout.
ModelPoint FirstInputPoint(std::int16_t window, std::int32_t h, std::int32_t v);
// The face plane object snapping found, else the window's input plane.
const ReferencePlane* GetInputPlane(std::int16_t window);

// h, v: the tool's first click (global). 1 when the shape was appended to list;
// centreOut and lastOut, when given, receive the centre and the last point.
std::int16_t TrackClosedShapeInput(std::int16_t window, std::int32_t h, std::int32_t v, PointPairList* list,
                                   ModelPoint* centreOut, ModelPoint* lastOut);

// An arc (open: the start S first, then the arc, the centre M and the end E), a full
// circle, a polygon (by the input kind and options) or an ellipse (E gives the second
// axis) into the buffer; countOut receives the segment count.
void BuildCircularShape(std::int16_t window, const ModelPoint* start, const ModelPoint* centre,
                        const ModelPoint* end, std::int16_t direction, std::int16_t closed, std::int16_t ellipse,
                        PreviewBuffer* buffer, std::int16_t* countOut);
// Appends the points of the arc around centre (plane coordinates) with semi-axes a and
// b, from the direction phi over the sweep; count in: the segments of a full turn, out:
// the segments made. Direction +1 runs clockwise in the plane.
void GenerateArcPoints(std::int16_t window, const ModelPoint* centre, double a, double b, double phi, double sweep,
                       std::int16_t closed, std::int16_t direction, std::int16_t* count, std::int16_t halfStep,
                       PreviewBuffer* buffer);
void BuildRectanglePreview(std::int16_t window, const ModelPoint* p0, const ModelPoint* c, PreviewBuffer* buffer);
void BuildThreePointRectanglePreview(std::int16_t window, const ModelPoint* p0, const ModelPoint* p1,
                                     const ModelPoint* c, PreviewBuffer* buffer);
// Entries drawing points 0 to 3 and back to 0.
void SetClosedLoopSegments(PreviewBuffer* buffer);
// Closed: a polyline through points 0 to n-1 and back; open: through 0 to n+1, then a
// separate line from point n+2 to n+3 (an arc and its centre-to-end line).
void SetPolylineSegments(PreviewBuffer* buffer, std::int16_t n, std::int16_t closed);
// The centre of the circle through three plane points; 0 when they are colinear.
std::int16_t CircleThroughThreePoints2D(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                                        ModelPoint* centre);
// Appends buffer points first to last (world points with their pixels) to the list;
// 0 when it cannot grow.
std::int16_t AppendPreviewPoints(PointPairList* list, const PreviewBuffer* buffer, std::int32_t first,
                                 std::int32_t last);
