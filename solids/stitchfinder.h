// The stitch finder, in its least form until stitch identification (Round Stitch
// and the stitch finder of the rounding tools) lands: no stitch is found, and the
// caller is asked to report that.
#pragma once

#include <cstdint>

// Records of seven 32-bit words: word 0 a segment, word 4 a state (2: on the stitch).
extern std::int32_t* gStitchTable;
extern std::int32_t gStitchTableLast;
extern std::int32_t gStitchTableCapacity;

// 1 when a closed stitch through the segment was found and marked in the table;
// 0 otherwise, with report set when the caller should say so.
std::int16_t FindStitchLoop(std::int16_t window, std::int32_t object, std::int32_t segment, std::int16_t* report);
void FreeStitchTable();
