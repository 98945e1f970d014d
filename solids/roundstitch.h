// Round Stitch and stitch identification. A stitch is a closed sequence of edges
// in which each edge continues the one before without turning sharply (more than
// 1.7 radians between them at their vertex); the search tries the straightest
// continuation first and backtracks. Round Stitch finds the stitch through each
// picked segment and has the stitch rounding engine (solids/seamround.h) replace
// the sharp seam by a rounded band. The search is shared with the Separate tool's
// Along Stitch mode and the derivative surface from a closed stitch.
#pragma once

#include <cstdint>
#include <vector>

struct StitchRow {
  std::int32_t segment;
  std::int32_t parent;      // -1 for the first row
  std::int32_t firstChild;  // -1 none
  std::int32_t lastChild;
  std::int32_t state;  // -1 untried, 1 chosen, 0 exhausted, 2 on the stitch
  double angle;        // at the vertex between the parent's segment and this one
};

// The search tree, rows of a sibling group consecutive.
extern std::vector<StitchRow> gStitchTable;
extern std::int32_t gStitchCurrentRow;
extern std::int32_t gStitchLastRow;  // -1 empty
// The objects on the two sides of the stitch being rounded.
extern std::int32_t gStitchObject1;
extern std::int32_t gStitchObject2;

// 1 with the stitch's rows in state 2; 0 otherwise, notFound 1 when no proper
// stitch exists (R.31 is due) and 0 when the table could not grow.
std::int16_t IdentifyStitch(std::int16_t window, std::int32_t object, std::int32_t segment, std::int16_t* notFound);
// The next row to expand, or -1 when the search is exhausted.
std::int32_t NextStitchCandidate();
// Room for index + n rows (n <= 0: 25); 0 after the memory alert.
std::int16_t GrowStitchTable(std::int32_t index, std::int32_t n);
void FreeStitchTable();
// The stitch segments of the last successful search, in row order.
std::vector<std::int32_t> StitchSegments();

// Round Stitch over the segments of the pick list (the tool's entry, which picks
// at the click first, is tools/solids/roundstitchtool.h); mode goes on to the
// rounding engine. 0 when nothing was picked, else 1.
std::int16_t RoundPickedStitches(std::int16_t window, std::int16_t mode);
