/*
 * Supplies default texture mappings and converts between a mapping's stored origin and angles and
 * the matrix frame they describe. BuildMappingFrame makes the matrix and TransformMappingFrame
 * takes a moved matrix back into stored values, so the two depend on one rotation order. A
 * parametric mapping lives in the object's spline parameters instead of in space, so
 * TransformMappingFrame leaves it alone and SetParametricSpaceRange passes its scales and origin
 * to the kernel.
 */
#include "materials/mapping.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/units.h"
#include "base/unitsystems.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/tilefitting.h"
#include "model/attributes.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/splinepatch.h"
#include "model/windows.h"
#include "toolbox/memory.h"

TextureMapping* gCurrentMapping = nullptr;

namespace {

constexpr double kMappingTwoPi = 6.283185307179586;
constexpr char kObjectMappingName[] = "Object";

void SetSpaceFloat(LiTextureSpace* space, const char* name, double value) {
  const float f = static_cast<float>(value);
  LiSetTextureSpaceParameter(space, name, &f);
}

const WindowRecord* MappingCurrentWindow() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  return w.kind == kModelWindowKind ? &w : nullptr;
}

}  // namespace

// A size of 0.04 gives 25; 0, or a value within 1e-9 of it, gives 1 instead of an infinite scale.
double MappingReciprocal(double x) { return std::fabs(x) < 1e-9 ? 1.0 : 1.0 / x; }

// The defaults from the start, before the render start-up sets them again.
TextureMapping gTextureMapOptions = [] {
  TextureMapping m;
  InitTextureMapping(&m);
  return m;
}();

double DefaultMappingSize() {
  const WindowRecord* w = MappingCurrentWindow();
  return w && w->unitFormat && w->unitFormat->unitType == kMetricUnits ? 25.0 : 12.0;
}

void InitTextureMapping(TextureMapping* mapping) {
  if (!mapping) return;
  *mapping = TextureMapping{};
  mapping->flags = kMappingDefaultFlags;
  std::strcpy(mapping->name, kObjectMappingName);
  mapping->kind = kMappingCubic;
  mapping->uSize = mapping->vSize = mapping->solidSize = DefaultMappingSize();
  mapping->uTiles = mapping->vTiles = 1.0;
}

void CentreTextureMapping(std::int16_t window, const ObjectRecord* object, TextureMapping* mapping) {
  if (mapping->kind == kMappingParametric) {
    mapping->origin[0] = mapping->origin[1] = 0.5;
    mapping->origin[2] = 0;
    return;
  }
  double box[6];
  ObjectBoundingBox(window, object, box);
  // A box from 2 to 10 along an axis puts the origin at 6.
  for (int i = 0; i < 3; ++i) mapping->origin[i] = box[i] + (box[i + 3] - box[i]) * 0.5;
}

void ResetGroupMapping(std::int16_t window, const ObjectRecord* object, TextureMapping* mapping) {
  CentreTextureMapping(window, object, mapping);
  mapping->kind = kMappingCubic;
}

void BuildMappingFrame(const TextureMapping* mapping, Matrix4* full, Matrix4* rotationOnly, bool invert) {
  Matrix4 z, y, x, zy, r;
  SetIdentityMatrix(&z);
  SetIdentityMatrix(&y);
  SetIdentityMatrix(&x);
  SetPlaneRotation(&z, 0, 1, 1, -1, mapping->rotation[2]);
  SetPlaneRotation(&y, 0, 2, -1, 1, mapping->rotation[1]);
  SetPlaneRotation(&x, 1, 2, 1, -1, mapping->rotation[0]);
  // With row vectors the leftmost factor acts first: z, then y, then x. TransformMappingFrame
  // relies on DecomposeMatrix reading the angles in this same order.
  MultiplyMatrices(&z, &y, &zy);
  MultiplyMatrices(&zy, &x, &r);
  if (rotationOnly) {
    if (invert)
      InvertMatrix(&r, rotationOnly);
    else
      *rotationOnly = r;
  }
  if (full) {
    // The origin is set after the rotations are multiplied, so the angles do not turn it.
    Matrix4 f = r;
    f.m[3][0] = mapping->origin[0];
    f.m[3][1] = mapping->origin[1];
    f.m[3][2] = mapping->origin[2];
    if (invert)
      InvertMatrix(&f, full);
    else
      *full = f;
  }
}

void TransformMappingFrame(TextureMapping* mapping, const Matrix4* matrix) {
  if (!mapping || mapping->kind == kMappingParametric) return;
  Matrix4 frame, moved;
  BuildMappingFrame(mapping, &frame, nullptr, false);
  // The matrix multiplies on the right, so it acts after the frame, in world space. The scale it
  // carries ends up in scales and is not stored; a caller that wants the sizes to follow must
  // adjust them itself.
  MultiplyMatrices(&frame, matrix, &moved);
  ModelPoint origin{}, scales{}, angles{};
  DecomposeMatrix(&moved, &origin, &scales, &angles);
  mapping->origin[0] = origin.x, mapping->origin[1] = origin.y, mapping->origin[2] = origin.z;
  mapping->rotation[0] = angles.x, mapping->rotation[1] = angles.y, mapping->rotation[2] = angles.z;
}

void CurrentMappingMatrix(Matrix4* out, bool invert) {
  if (!gCurrentMapping) {
    SetIdentityMatrix(out);
    return;
  }
  BuildMappingFrame(gCurrentMapping, out, nullptr, invert);
}

void DropInvalidParametricMapping(ObjectRecord* object) {
  TextureMapping m;
  if (!object || GetTextureMapping(object, object->ring, &m) != 0 || m.kind != kMappingParametric) return;
  if (IsUniformControlledMesh(object)) return;
  SetTextureMapping(object, &object->ring, nullptr, 0);
  MarkObjectChanged(&object->changeWord, 2, static_cast<std::int16_t>(0xFF00));
}

void SetParametricSpaceRange(const ObjectRecord* object, const TextureMapping* mapping, LiTextureSpace* space) {
  if (!object || !mapping || !space) return;
  // A direction whose spline cannot be read keeps these values: one span, starting at 0.
  std::int32_t spans[2] = {1, 1};
  double starts[2] = {0, 0};
  for (std::int16_t d = 0; d < 2; ++d) {
    std::int16_t closed = 0;
    std::int32_t count = 0, order = 0;
    double* knots = nullptr;
    double start = 0, end = 0;
    if (GetControlledObjectSpline(object, d, &closed, &count, &order, &knots, &start, &end) == 0) {
      // The spans of the parameter range.
      spans[d] = count - order + 1;
      // Seven control points of order 4 make 4 spans; fewer points than the order would give zero
      // or less, so 1 is the least.
      if (spans[d] < 1) spans[d] = 1;
      starts[d] = start;
    }
    // Stands outside the success branch, so knots handed over by a failed call are freed too.
    if (knots) DisposePtr(reinterpret_cast<Ptr>(knots));
  }
  // With 4 spans, a uSize of 0.5 gives a u scale of 4 x 2 = 8.
  SetSpaceFloat(space, "u scale", spans[0] * MappingReciprocal(mapping->uSize));
  SetSpaceFloat(space, "v scale", spans[1] * MappingReciprocal(mapping->vSize));
  // The origin is a fraction of the range: 0.5 over 4 spans starting at 0 lands at 2.
  SetSpaceFloat(space, "u origin", mapping->origin[0] * spans[0] + starts[0]);
  SetSpaceFloat(space, "v origin", mapping->origin[1] * spans[1] + starts[1]);
}
