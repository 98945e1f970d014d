// A controlled mesh derived from its control net: every row (control record) is
// smoothed along its length and resampled into equal segments, the columns across the
// rows are smoothed and resampled in depth, and the grid is covered with quadrilateral
// faces, the ends rounded or capped as the parameters say. Also the storage of one
// control row that the curve build uses for the mesh length direction.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"
#include "solids/meshlines.h"

struct ObjectRecord;

// The parameters of the mesh being made or rebuilt (filled by the tools from the
// options or from the object's stored parameters).
struct CMeshParameters {
  std::uint8_t adjust;
  std::uint8_t adjustCopy;
  std::uint8_t depthMethod;  // 0 At Intervals, 1 # Of Segments, 2 At Control Lines
  std::int16_t depthSegments;
  std::uint8_t perSegment;
  double roundRatio;
  std::uint8_t lengthMethod;  // 0 At Intervals, 1 # Of Segments, 2 At Control Points
  double depthInterval;
  std::uint8_t roundedEnds;  // 0 none, 1 front, 2 both, 3 back
  std::uint8_t twoSided;
  std::uint8_t triangulate;
  std::uint8_t objectType;  // 0 Open Ends, 1 Closed Ends, 2 All Closed, 3 Ring
};
extern CMeshParameters gCMeshParameters;
extern std::uint8_t gCMeshRowsAtControlLines;

// 1, or 0 after the failure was shown. A rebuild that fails puts the mesh back as it
// was (from the object backup); a new mesh that fails is deleted. With query overrides the
// rows and the depth are smoothed as the Query's smoothing records say (record 0 the depth,
// record r + 1 row r); else the depth as the options say, or as the mesh stored it when a
// rebuild does not adjust the depth to new parameters. The options are as before afterwards.
std::int16_t DeriveCMesh(std::int16_t window, std::int32_t object, std::int32_t lastRow, bool ring,
                         std::int32_t lastControl, bool closed, std::int32_t lengthSegments, bool rebuild,
                         std::int32_t firstRow, std::int32_t lastRowToSmooth, bool edit, bool queryOverrides);

// The stitch rounding's mesh: the object's three closed control rows (side A, the stitch,
// side B) taken at their control points, the columns across them smoothed by Quick
// Quadratic at the interval and resampled into depthSegments; the options as before
// afterwards. 1, or 0 after the failure was shown (the mesh object deleted).
std::int16_t GenerateRoundingMesh(std::int16_t window, std::int32_t mesh, std::int32_t lastControl,
                                  std::int32_t depthSegments, double interval);
// Hands the stitch rounding the generator above (RoundingMeshGenerator, solids/seamround.h).
void InstallRoundingMeshGenerator();

// After BuildControlledCurve in direction 0: the object index, or -1.
std::int32_t StoreControlLine(std::int16_t window, std::int32_t object, std::int32_t row, bool closed,
                              std::int16_t curveType, bool edit, bool storeInterval);
std::int16_t LoadControlLinePoints(const ObjectRecord* object, std::int32_t row);
// 0, or -1 after the memory report.
std::int32_t MakeStraightControlLine(std::int16_t window, std::int32_t object, std::int32_t row, bool append);

// The source polyline (closed: its closing edge counted) resampled into equal segments,
// written to target points start, start + stride, ...; s + 1 points open, s closed.
void ResamplePolylineEvenly(ObjectRecord* target, const ModelPoint* source, std::int32_t count, bool closed,
                            std::int32_t stride, std::int32_t start, std::int32_t segments);
double ControlLineLength(const ObjectRecord* object, std::int32_t row, bool closed);

// Quadrilaterals over the grid of rows of (lastColumn + 1) points, with the caps of
// Closed Ends and All Closed. 1, or 0 on memory failure.
std::int16_t BuildMeshFaces(ObjectRecord* object, std::int32_t lastColumn, bool closedRows, std::int32_t rows,
                            bool ring, std::uint8_t objectType);
