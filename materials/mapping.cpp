#include "materials/mapping.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/units.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/tilefitting.h"
#include "model/attributes.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/windows.h"
#include "render/facepolygons.h"
#include "render/modelgeometry.h"
#include "toolbox/memory.h"
#include "tools/edit/splinepatch.h"
#include "ui/unitsystems.h"
#include "views/viewstate.h"

TextureMapping* gCurrentMapping = nullptr;

namespace {

constexpr double kMappingTwoPi = 6.283185307179586;
constexpr double kMappingInverseTwoPi = 0.15915494309189535;
constexpr double kMappingInversePi = 0.3183098861837907;
constexpr char kObjectMappingName[] = "Object";

const WindowRecord* MappingCurrentWindow() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  return w.kind == kModelWindowKind ? &w : nullptr;
}

void SetSpaceFloat(LiTextureSpace* space, const char* name, double value) {
  const float f = static_cast<float>(value);
  LiSetTextureSpaceParameter(space, name, &f);
}

void SetSpacePoint(LiTextureSpace* space, const char* name, const double v[3]) {
  const float f[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  LiSetTextureSpaceParameter(space, name, f);
}

void SetSpaceInteger(LiTextureSpace* space, const char* name, std::int32_t value) {
  LiSetTextureSpaceParameter(space, name, &value);
}

bool MappingNumberSound(double v) { return !std::isnan(v) && v > -1e64 && v < 1e64; }

}  // namespace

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
  for (int i = 0; i < 3; ++i) mapping->origin[i] = box[i] + (box[i + 3] - box[i]) * 0.5;
}

void ResetGroupMapping(std::int16_t window, const ObjectRecord* object, TextureMapping* mapping) {
  CentreTextureMapping(window, object, mapping);
  mapping->kind = kMappingCubic;
}

std::int16_t IsValidTextureMapping(const TextureMapping* m) {
  if (!m || m->kind < 0 || m->kind > kMappingParametric) return 0;
  // 0x10000 is a defined flag: every value up to the highest defined bit is kept.
  if (static_cast<std::uint32_t>(m->flags) > static_cast<std::uint32_t>(kMappingFlagLimit)) return 0;
  const void* end = std::memchr(m->name, 0, kMappingNameSize);
  if (!end || end == m->name) return 0;
  for (int i = 0; i < 3; ++i)
    if (!MappingNumberSound(m->origin[i]) || !MappingNumberSound(m->rotation[i])) return 0;
  for (double v : {m->uSize, m->vSize, m->uTiles, m->vTiles})
    if (!MappingNumberSound(v)) return 0;
  return 1;
}

std::int16_t ValidateTextureMapping(const void* packed) {
  if (!packed) return 0;
  TextureMapping m;
  UnpackTextureMapping(static_cast<const std::uint8_t*>(packed), &m);
  return IsValidTextureMapping(&m);
}

void BuildMappingFrame(const TextureMapping* mapping, Matrix4* full, Matrix4* rotationOnly, bool invert) {
  Matrix4 z, y, x, zy, r;
  SetIdentityMatrix(&z);
  SetIdentityMatrix(&y);
  SetIdentityMatrix(&x);
  SetPlaneRotation(&z, 0, 1, 1, -1, mapping->rotation[2]);
  SetPlaneRotation(&y, 0, 2, -1, 1, mapping->rotation[1]);
  SetPlaneRotation(&x, 1, 2, 1, -1, mapping->rotation[0]);
  MultiplyMatrices(&z, &y, &zy);
  MultiplyMatrices(&zy, &x, &r);
  if (rotationOnly) {
    if (invert)
      InvertMatrix(&r, rotationOnly);
    else
      *rotationOnly = r;
  }
  if (full) {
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

const char* MappingComponentName(std::int16_t kind) {
  switch (kind) {
    case kMappingCubic:
      return "auto axis";
    case kMappingCylindrical:
      return "cylindrical2";
    case kMappingSpherical:
      return "spherical2";
    case kMappingParametric:
      return "uv2";
    default:
      return "arbitrary plane2";
  }
}

LiTextureSpace* BuildTextureSpace(const TextureMapping* m, LiTextureSpace* space) {
  const char* component = MappingComponentName(m->kind);
  if (space && (!space->component || !space->component->name || std::strcmp(space->component->name, component) != 0)) {
    LiDeleteTextureSpace(space);
    space = nullptr;
  }
  if (!space) space = LiCreateTextureSpace(component);
  if (!space) return nullptr;
  double n[3] = {0, 0, 1}, x[3] = {1, 0, 0}, u[3] = {0, 1, 0};
  double o[3] = {m->origin[0], m->origin[1], m->origin[2]};
  if (m->kind != kMappingParametric) {
    const WindowRecord* w = MappingCurrentWindow();
    if (w && (w->projectionKind & 5)) {
      RotateForObliqueNormals(w, n);
      RotateForObliqueNormals(w, x);
      RotateForObliqueNormals(w, u);
      ModelPoint p{o[0], o[1], o[2]};
      ProjectToView(gCurrentWindow, &p);
      o[0] = p.x, o[1] = p.y, o[2] = p.z;
    }
    Matrix4 r;
    BuildMappingFrame(m, nullptr, &r, false);
    for (double* v : {n, x, u}) {
      ModelPoint p{v[0], v[1], v[2]};
      TransformPoint(&r, &p);
      v[0] = p.x, v[1] = p.y, v[2] = p.z;
    }
  }
  const double ox[3] = {o[0] + x[0], o[1] + x[1], o[2] + x[2]};
  switch (m->kind) {
    case kMappingFlat:
      SetSpacePoint(space, "origin", o);
      SetSpacePoint(space, "normal vector", n);
      SetSpacePoint(space, "up vector", u);
      SetSpaceFloat(space, "scale", m->uSize);
      // A size too small to divide by keeps square tiles.
      SetSpaceFloat(space, "aspect ratio", std::fabs(m->uSize) < 1e-9 ? 1.0 : m->vSize / m->uSize);
      break;
    case kMappingCubic:
      SetSpacePoint(space, "origin", o);
      SetSpacePoint(space, "normal vector", n);
      SetSpacePoint(space, "up vector", u);
      SetSpaceFloat(space, "scale s", m->uSize);
      SetSpaceFloat(space, "scale t", m->vSize);
      break;
    case kMappingCylindrical:
      SetSpacePoint(space, "centre point", o);
      SetSpacePoint(space, "axis direction", n);
      SetSpacePoint(space, "origin", ox);
      SetSpaceFloat(space, "scale around axis", m->uSize * kMappingInverseTwoPi);
      SetSpaceFloat(space, "scale along axis", m->vSize);
      break;
    case kMappingSpherical:
      SetSpacePoint(space, "centre point", o);
      SetSpacePoint(space, "axis direction", n);
      SetSpacePoint(space, "origin", ox);
      SetSpaceFloat(space, "latitude scale", m->uSize * kMappingInverseTwoPi);
      SetSpaceFloat(space, "longitude scale", m->vSize * kMappingInversePi);
      break;
    case kMappingParametric:
      SetSpaceFloat(space, "u scale", MappingReciprocal(m->uSize));
      SetSpaceFloat(space, "v scale", MappingReciprocal(m->vSize));
      break;
    default:
      break;
  }
  std::int32_t alignment = 0, mirror = 0;
  if (m->flags & kMappingCentreAcross) alignment += 1;
  if (m->flags & kMappingCentreUp) alignment += 2;
  if (m->flags & kMappingFlip) alignment += 8;
  if (m->flags & kMappingMirrorAcross) mirror += 1;
  if (m->flags & kMappingMirrorUp) mirror += 2;
  SetSpaceInteger(space, "alignment", alignment);
  SetSpaceInteger(space, "mirror", mirror);
  SetSpaceFloat(space, "solid size", m->solidSize);
  return space;
}

void SetParametricSpaceRange(const ObjectRecord* object, const TextureMapping* mapping, LiTextureSpace* space) {
  if (!object || !mapping || !space) return;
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
      if (spans[d] < 1) spans[d] = 1;
      starts[d] = start;
    }
    if (knots) DisposePtr(reinterpret_cast<Ptr>(knots));
  }
  SetSpaceFloat(space, "u scale", spans[0] * MappingReciprocal(mapping->uSize));
  SetSpaceFloat(space, "v scale", spans[1] * MappingReciprocal(mapping->vSize));
  SetSpaceFloat(space, "u origin", mapping->origin[0] * spans[0] + starts[0]);
  SetSpaceFloat(space, "v origin", mapping->origin[1] * spans[1] + starts[1]);
}
