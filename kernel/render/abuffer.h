// A-buffer fragments of the anti-aliased scanline renderer: the coverage
// mask and depth range of one polygon in one pixel crossed by its edges,
// sample counting, and the resolve of a depth-ordered fragment list into
// one colour, coverage and alpha.
#pragma once

#include <cstdint>

#include "kernel/render/scan.h"

constexpr uint32_t kLwAllSamples = 0xFFFFFFFFu;

// The full scanline renderer's work fields of an active polygon.
enum {
    kLwEdgesInColumn,  // its edges in the current column
    kLwCountdown,      // the same, counted down while its mask is built
    kLwTopEnds,        // piece ends on the pixel's top, bottom and left side
    kLwBottomEnds,
    kLwLeftEnds,
    kLwLowOffset,   // depth range of a pixel about its lower-left corner
    kLwHighOffset,
    kLwNearest,  // depth range in the current pixel
    kLwFarthest,
};
inline int32_t& LwWork(LwActivePoly* p, int field) {
    return p->full_work[field];
}
inline LwActivePoly* LwNextFragment(const LwActivePoly* p) {
    return static_cast<LwActivePoly*>(p->fragment_next);
}

// The edges whose row piece crosses the current column, linked through
// `column_next` (kept by the full scanline renderer).
extern LwEdge* gLwColumnEdges;

// 1 when `edge` was the last of its polygon in column x of row r: the
// polygon's mask and depth range are then complete.
int LwPolygonPixelMask(int x, int r, LwEdge* edge);
float LwCoverage(uint32_t mask);
void LwResolveFragments(LwActivePoly* first, uint32_t samples, float colour[3], float* cover,
                        float x, float* alpha);
// Heights (24.8) where the polygon's pieces meet the left side of the pixel
// whose top-left corner is (px, py), ascending; returns how many.
int LwLeftSideCrossings(int32_t px, int32_t py, LwActivePoly* poly, int n, int32_t* buffer);
int LwFirstLeftSideCrossing(int32_t px, int32_t py, LwActivePoly* poly, int32_t* y);
// The crossing buffer (20 heights to start with).
int LwBeginCrossings();
void LwEndCrossings();
