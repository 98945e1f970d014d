/*
 * Places a text's frame on the text's own plane and, when asked, in the world. The plane comes
 * from placement points 4 to 6, the frame from points 2 and 3, and the angle and anchor from
 * points 0 and 1. The frame is turned about its origin first and moved to the anchor afterwards;
 * the other order would swing it round the plane's origin.
 */
#include "text/plaintext.h"

#include <cmath>

#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/referenceplanes.h"

namespace plaintext {

double StringAngleOf(const TextObjectRecord* r, const ReferencePlane* plane) {
  // The low six bits of kind hold the placement; placement 1 takes its angle from the line between
  // its two points.
  if ((r->kind & 0x3F) != 1 || !r->placement) return r->stringAngle;
  ModelPoint a = r->placement->points[0], b = r->placement->points[1];
  WorldToPlane(plane, &a, false);
  WorldToPlane(plane, &b, false);
  return LineAngle2D(a.x, a.y, b.x, b.y);
}

// The anchor in plane coordinates.
ModelPoint AnchorOf(const TextObjectRecord* r, const ReferencePlane* plane) {
  ModelPoint a = r->placement->points[0];
  WorldToPlane(plane, &a, false);
  if ((r->kind & 0x3F) != 1) return a;
  ModelPoint b = r->placement->points[1];
  WorldToPlane(plane, &b, false);
  // Centred text on a line from x 0 to x 10 is anchored at 5.
  if (r->justification == 1) return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  if (r->justification == 2) return b;
  return a;
}

void Rotate(double angle, double* x, double* y) {
  if (std::fabs(angle) <= 1e-7) return;
  const double c = std::cos(angle), s = std::sin(angle);
  const double nx = *x * c - *y * s;
  *y = *x * s + *y * c;
  *x = nx;
}

}  // namespace plaintext

bool PlainTextStrokeBit(const ProjectionRecord* p, std::int32_t k) {
  // Point 10 is bit 2 of byte 1; a point past the capacity counts as not set.
  return p->faceBits && k / 8 < p->faceBitCapacity && ((p->faceBits[k / 8] >> (k % 8)) & 1);
}

void TextPlaneOf(const TextObjectRecord* r, ReferencePlane* plane) {
  AxisLineRecord axes[3];
  BuildPlaneAxes(axes, &r->placement->points[4], &r->placement->points[5], &r->placement->points[6]);
  SetArbitraryPlaneFromAxisLines(plane, axes);
}

std::int16_t TextFrameCorners(const ObjectRecord* object, ModelPoint corners[4], std::int16_t toWorld) {
  const TextObjectRecord* r = object ? object->text : nullptr;
  if (!r || !r->placement) return 0;
  const ModelPoint& lo = r->placement->points[2];
  const ModelPoint& hi = r->placement->points[3];
  corners[0] = {lo.x, lo.y, 0};
  corners[1] = {lo.x, hi.y, 0};
  corners[2] = {hi.x, hi.y, 0};
  corners[3] = {hi.x, lo.y, 0};
  ReferencePlane plane{};
  TextPlaneOf(r, &plane);
  const double angle = plaintext::StringAngleOf(r, &plane);
  const ModelPoint anchor = plaintext::AnchorOf(r, &plane);
  for (int k = 0; k < 4; ++k) {
    plaintext::Rotate(angle, &corners[k].x, &corners[k].y);
    // Without toWorld the corners are turned but stay relative to the anchor.
    if (!toWorld) continue;
    corners[k] = {corners[k].x + anchor.x, corners[k].y + anchor.y, anchor.z};
    PlaneToWorld(&plane, &corners[k]);
  }
  return 1;
}
