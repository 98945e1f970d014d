// The layer between the render list and the renderers: the wire-frame,
// hidden-line and retained passes, polygons projected to the screen, the
// scanline buckets and the ray test.
#pragma once

#include "kernel/geometry.h"

void LwWireFramePass(LwLinkList* list);
void LwHiddenLinePass(LwLinkList* list);
void LwRetainedPass(LwLinkList* list);
void LwSetExpansionDepthLimit(int depth);

int LwPolygonCulled(LwPolygon* polygon);
// 1 when something of the polygon is left after clipping (its clipped
// outline replaces the last pass's, which stays when it is the same);
// `start_row` is set while the scan renderers keep row buckets.
int LwProjectPolygon(LwPolygon* polygon, int* start_row);
int LwPreparePolygon(LwPolygon* polygon, int* start_row);
void LwDrawPolygonOutline(LwPolygon* polygon);
void LwDrawTransformedOutline(LwPolygon* polygon);
void LwHiddenLinePolygon(LwPolygon* polygon);
int LwBoxInView(const float box[6]);

// Ray tests: the ray's axis classes (0 negative, 1 near zero, 2 positive)
// and reciprocals are set by LwPrepareRay.
void LwPrepareRay(const float direction[3]);
int LwRayHitsBox(const float box[6], const float origin[3], float* t_near);
int LwRayHitsPolygon(LwPolygon* polygon, const float origin[3], const float direction[3],
                     float* t);
