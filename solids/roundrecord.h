// The rounding options, the working values of a running rounding and the checks
// made on a rounding record before a rebuild. The record itself (RoundingRecord,
// RoundingItem) is allocated by the model's optional blocks; in the shape before
// rounding the ring word of each segment holds its edge's item index (-1 plain).
#pragma once

#include <cstdint>

#include "model/operationsettings.h"

struct ObjectRecord;
struct RoundingRecord;

// Rounding Options.
extern std::uint8_t gRoundingUseDistanceOption;
extern std::uint8_t gRoundingBevelOption;
extern std::uint8_t gRoundingAdjustOption;
extern std::uint8_t gRoundingHighDensityOption;
extern std::uint8_t gRoundingTriangulateOption;
extern double gRoundingRadiusOption;
extern std::int16_t gRoundingPointsOption;
// Round Stitch (the rounding tool's third type).
extern double gStitchDistanceOption;
extern std::int16_t gStitchPointsOption;
// The trim/split/stitch tool's seam: gStitchRoundOption rounds the seam of stitched
// results by its own distance and (even) point count, apart from Round Stitch's. The
// Stitch operation has Round Stitch work with them while it rounds its seam.
extern std::uint8_t gStitchRoundOption;
extern double gStitchRoundDistance;
extern std::int16_t gStitchRoundPoints;
struct StitchRoundValuesInForce {
  StitchRoundValuesInForce() : distance(gStitchDistanceOption), points(gStitchPointsOption) {
    gStitchDistanceOption = gStitchRoundDistance;
    gStitchPointsOption = gStitchRoundPoints;
  }
  ~StitchRoundValuesInForce() {
    gStitchDistanceOption = distance;
    gStitchPointsOption = points;
  }
  StitchRoundValuesInForce(const StitchRoundValuesInForce&) = delete;
  StitchRoundValuesInForce& operator=(const StitchRoundValuesInForce&) = delete;
  double distance;
  std::int16_t points;
};
extern std::int16_t gQuickPreviewOption;

// The record's option bytes, in order.
constexpr int kRoundUseDistance = 0, kRoundBevel = 1, kRoundAdjust = 2, kRoundHighDensity = 3, kRoundTriangulate = 4;

// Working flags loaded from the record being rebuilt.
struct RoundingFlags {
  std::uint8_t bevel;
  std::uint8_t useDistance;
  std::uint8_t adjust;
  std::uint8_t triangulate;
  std::int16_t density;  // 1 bevel, 2 normal, 3 high density
};
extern RoundingFlags gRoundingFlags;
// Index in list 138 of the running step's error; -1 already reported.
extern std::int16_t gRoundingError;
constexpr std::int16_t kRoundingErrors = 138;

// Shared by controlled rounding and the Rounding Preview dialog.
extern std::int32_t gRoundingObject;
extern std::int16_t gRoundingPreviewValid;
extern std::int16_t gMakePlainRequested;

// Copies the five option bytes into the record.
void CopyRoundingOptionsToRecord(RoundingRecord* record);
// Marks naming no live item, and items whose value is not positive and finite or
// whose point count lies outside 1..32766, become unmarked; adjustment counts above
// 3 become 3. A record from a file or a journal goes through this before a rebuild.
void SanitizeRoundingRecord(RoundingRecord* record);
// Item index of a segment's edge in the shape (-1 plain).
std::int32_t EdgeRoundingItem(const ObjectRecord* shape, std::int32_t segment);
// Writes item into the item word of the segment and of its mate in the object's shape.
void MarkRoundedEdge(ObjectRecord* object, std::int32_t segment, std::int32_t item);
// Loads the working flags and checks the record: 1 when rounding may go on, 0 after R.6.
std::int16_t PrepareRoundingRecord(ObjectRecord* unrounded, ObjectRecord* object, std::int16_t* hasEdges,
                                   std::int16_t* hasPoints, std::int16_t* pointCount, std::int16_t mode);
