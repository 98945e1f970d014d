// Visible-line output: a hidden-line picture of the polygons fed in screen
// space, drawn as 3-D lines whose kind tells what each piece is (bits:
// 1 hidden, 2 boundary, 4 outline, 8 visible, 16 used twice, 32 both uses
// by one polygon).
#pragma once

#include "kernel/geometry.h"

void LwInitVisibleLines();
// Forgets the free lists (they go with the kernel's others at shut-down).
void LwTermVisibleLines();
// Opens a polygon with its world-space plane (a, b, c, d).
void LwBeginVisiblePolygon(const float plane[4]);
// Adds a vertex by the address of its homogeneous screen position; the
// address identifies the vertex, so polygons of one mesh share edges.
void LwAddVisibleVertex(const float* position);
void LwEndVisiblePrimitive();
void LwFinishVisibleLines();
void LwFreeVisibleLines();
// Counts of the pass (for tests).
int LwVisiblePolygonCount();
int LwVisibleEdgeCount();
