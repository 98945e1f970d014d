// Scan-record memory (the free lists of active polygons and edges) and the
// coverage-mask table of the anti-aliased renderer: for every pair of
// quantised points of a pixel square, the samples right of the segment
// between them, so that an edge piece costs one look-up.
#include "kernel/hooks.h"
#include "kernel/render/scan.h"

LwFreeList* gLwActivePolyRecords = nullptr;
LwFreeList* gLwEdgeRecords = nullptr;
LwMaskTable gLwMaskTable = {};

void LwInitActivePolyMemory() {
    gLwActivePolyRecords = LwNewFreeList("active poly", sizeof(LwActivePoly));
    gLwEdgeRecords = LwNewFreeList("edge", sizeof(LwEdge));
    // The clipped-vertex records of an earlier start went with its free lists.
    gLwClippedEdgeRecords = nullptr;
}

uint32_t LwEdgeMask(double x1, double y1, double x2, double y2) {
    const LwMaskTable& t = gLwMaskTable;
    uint32_t mask = 0;
    for (int row = 0; row < t.b; ++row) {
        const double y = (row + 0.5) / t.b;
        mask <<= t.a;
        if (y < y1 || y >= y2) continue;
        uint32_t row_mask = t.row_mask;
        for (int k = 0; k < t.a; ++k) {
            const double x = (k + 0.5) / t.a;
            // Negative strictly right of the line.
            const double f = (x - x1) * (y1 - y2) + (y - y1) * (x2 - x1);
            if (f < 0.0) break;
            row_mask >>= 1;
        }
        mask |= row_mask;
    }
    return mask;
}

uint32_t LwMaskEntry(int i1, int j1, int i2, int j2) {
    const LwMaskTable& t = gLwMaskTable;
    const int p = j1 * t.x_points + i1, q = j2 * t.x_points + i2;
    return t.masks[p * t.points + q];
}

int LwBuildMaskTables(int a, int b, int xsteps, int ysteps) {
    if (a < 1 || a > 8 || b < 1 || b > 8 || a * b > 32 || xsteps < 1 || ysteps < 1) return 0;
    LwMaskTable& t = gLwMaskTable;
    LwFreeRenderMemory(t.masks);
    t = LwMaskTable{};
    t.a = a;
    t.b = b;
    t.xsteps = xsteps;
    t.ysteps = ysteps;
    t.x_points = xsteps + 1;
    t.points = (xsteps + 1) * (ysteps + 1);
    t.sample_dx = 1.0f / a;
    t.sample_dy = 1.0f / b;
    t.first_x = 0.5f / a;
    t.first_y = 0.5f / b;
    t.step_x = 1.0f / xsteps;
    t.step_y = 1.0f / ysteps;
    t.sample_weight = 1.0f / (a * b);
    t.row_mask = static_cast<uint8_t>(255 >> (8 - a));
    const long entries = static_cast<long>(t.points) * t.points;
    t.masks = static_cast<uint32_t*>(LwAllocateRenderMemory(entries * long(sizeof(uint32_t))));
    if (!t.masks) return 0;
    long k = 0;
    for (int j1 = 0; j1 <= ysteps; ++j1)
        for (int i1 = 0; i1 <= xsteps; ++i1)
            for (int j2 = 0; j2 <= ysteps; ++j2)
                for (int i2 = 0; i2 <= xsteps; ++i2, ++k) {
                    if (j1 == j2) {
                        t.masks[k] = 0;
                        continue;
                    }
                    const double x1 = double(i1) / xsteps, y1 = double(j1) / ysteps;
                    const double x2 = double(i2) / xsteps, y2 = double(j2) / ysteps;
                    t.masks[k] = j1 < j2 ? LwEdgeMask(x1, y1, x2, y2) : LwEdgeMask(x2, y2, x1, y1);
                }
    return 1;
}

void LwFreeMaskTables() {
    LwFreeRenderMemory(gLwMaskTable.masks);
    gLwMaskTable = LwMaskTable{};
    // The records' lists go with every free list at shut-down.
    gLwActivePolyRecords = gLwEdgeRecords = nullptr;
}
