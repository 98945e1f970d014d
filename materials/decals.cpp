/*
 * Places, fits and scales the decals of an object and loads them for editing. The geometry is
 * borrowed from texture mappings: a decal is copied into a TextureMapping, worked on there, and
 * its placement copied back. Changes to an object's decals are made on a local list that is read
 * whole and written back whole, while editing uses the global list and a mask per face.
 */
#include "materials/decals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "materials/attributes.h"
#include "materials/mappingtools.h"
#include "materials/tilefitting.h"
#include "model/attributes.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"

DecalList gEditDecals{};
std::vector<std::int32_t> gDecalFaceMasks;
std::int16_t gCurrentDecal = -1;

namespace {

constexpr double kDecalTwoPi = 6.283185307179586;

bool DecalKeepsTiles(const DecalRecord& d) {
  return d.kind == kMappingFlat || d.kind == kMappingCylindrical || d.kind == kMappingSpherical;
}

// A tile count over a size, or the count as it was when the size cannot divide.
double DecalTiles(double extent, double size, double old) { return std::fabs(size) < 1e-9 ? old : extent / size; }

// Only lengths are scaled. A cylinder's uSize and both sizes of a sphere are angles, since
// FitDecalTilesToObject divides a full turn by them, so they stay as they are.
void ScaleDecalSizes(DecalRecord* d, double f) {
  switch (d->kind) {
    case kMappingFlat:
    case kMappingCubic:
      d->uSize *= f;
      d->vSize *= f;
      d->solidSize *= f;
      break;
    case kMappingCylindrical:
      d->vSize *= f;
      d->solidSize *= f;
      break;
    default:
      d->solidSize *= f;
      break;
  }
}

}  // namespace

void InitDecalRecord(DecalRecord* decal) {
  TextureMapping m;
  InitTextureMapping(&m);
  *decal = DecalRecord{};
  StoreDecalPlacement(m, decal);
  // The decal's own bits are added to the flags of a default mapping, as both records share one
  // flag word; DecalAsMapping later copies it across unchanged.
  decal->flags = static_cast<std::int32_t>(m.flags | kDecalCentreAcross | kDecalCentreUp | kDecalLimited |
                                           kDecalHasColour | kDecalHasReflectance | kDecalVisible);
  std::memcpy(decal->name, m.name, sizeof decal->name);
  decal->kind = kMappingFlat;
  decal->style = 0;
  decal->horizontalRepeat = decal->verticalRepeat = 1;
}

void DecalAsMapping(const DecalRecord& d, TextureMapping* m) {
  *m = TextureMapping{};
  m->flags = d.flags;
  std::memcpy(m->name, d.name, sizeof m->name);
  m->kind = d.kind;
  std::memcpy(m->origin, d.origin, sizeof m->origin);
  std::memcpy(m->rotation, d.rotation, sizeof m->rotation);
  m->uSize = d.uSize, m->vSize = d.vSize;
  m->uTiles = d.uTiles, m->vTiles = d.vTiles;
  m->solidSize = d.solidSize;
}

// Returns only the placement. Flags, name and kind are not copied back, so changes made to them in
// the mapping are lost.
void StoreDecalPlacement(const TextureMapping& m, DecalRecord* d) {
  std::memcpy(d->origin, m.origin, sizeof d->origin);
  std::memcpy(d->rotation, m.rotation, sizeof d->rotation);
  d->uSize = m.uSize, d->vSize = m.vSize;
  d->uTiles = m.uTiles, d->vTiles = m.vTiles;
  d->solidSize = m.solidSize;
}

// Sets the tile counts so that tiles of the present size cover the object. Around a sphere or
// cylinder the extent is a full turn: a uSize of a quarter turn gives 4 tiles. For a flat decal it
// is the measured width, so 30 over 10 gives 3.
void FitDecalTilesToObject(DecalRecord* decal, const double box[6], const Matrix4* matrix) {
  if (decal->kind == kMappingSpherical) {
    decal->uTiles = DecalTiles(kDecalTwoPi, decal->uSize, decal->uTiles);
    decal->vTiles = DecalTiles(kDecalTwoPi, decal->vSize, decal->vTiles);
    return;
  }
  if (decal->kind != kMappingFlat && decal->kind != kMappingCylindrical) return;
  TextureMapping m;
  DecalAsMapping(*decal, &m);
  double uLo = 1e308, uHi = -1e308, vLo = 1e308, vHi = -1e308;
  for (int c = 0; c < 8; ++c) {
    // The box holds the low corner in 0 to 2 and the high corner in 3 to 5, and each bit of c
    // picks one side: c = 5 takes high x, low y, high z.
    const ModelPoint p{box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]};
    double u = 0, v = 0;
    MapPointToTexture(&m, matrix, 0, &p, &u, &v);
    uLo = std::min(uLo, u), uHi = std::max(uHi, u);
    vLo = std::min(vLo, v), vHi = std::max(vHi, v);
  }
  const double across = decal->kind == kMappingFlat ? uHi - uLo : kDecalTwoPi;
  decal->uTiles = DecalTiles(across, decal->uSize, decal->uTiles);
  decal->vTiles = DecalTiles(vHi - vLo, decal->vSize, decal->vTiles);
}

// The result is no error code: 1 means that some transformed decal carries kDecalScaleWithObject,
// the flag ScaleDecalsWithObject tests.
std::int16_t TransformObjectDecals(ObjectRecord* object, const Matrix4* matrix) {
  DecalList list;
  if (!object || GetObjectDecals(object, object->ring, &list) != 0) return 0;
  std::int16_t follows = 0;
  for (std::int16_t i = 0; i < list.count; ++i) {
    DecalRecord& d = list.decals[i];
    if (d.kind == kMappingParametric) continue;
    TextureMapping m;
    DecalAsMapping(d, &m);
    TransformMappingFrame(&m, matrix);
    StoreDecalPlacement(m, &d);
    if (d.flags & kDecalScaleWithObject) follows = 1;
  }
  SetObjectDecals(object, &object->ring, &list);
  return follows;
}

std::int16_t ScaleDecalsWithObject(std::int16_t window, ObjectRecord* object, const double scale[3], bool all,
                                   bool uniform) {
  DecalList list;
  if (const std::int16_t err = GetObjectDecals(object, object->ring, &list)) return err;
  double box[6];
  // Measures the object as it is now, so it must already have its new size. The uneven case never
  // reads `scale`.
  if (!uniform) ObjectBoundingBox(window, object, box);
  for (std::int16_t i = 0; i < list.count; ++i) {
    DecalRecord& d = list.decals[i];
    if (!all && !(d.flags & kDecalScaleWithObject)) continue;
    if (uniform) {
      ScaleDecalSizes(&d, scale[0] >= 1e-6 ? scale[0] : 1.0);
      continue;
    }
    if (!DecalKeepsTiles(d)) continue;
    const double oldU = d.uTiles, oldV = d.vTiles;
    TextureMapping m;
    DecalAsMapping(d, &m);
    Matrix4 inverse;
    BuildMappingFrame(&m, &inverse, nullptr, true);
    FitDecalTilesToObject(&d, box, &inverse);
    const double ru = std::fabs(oldU) <= 1e-6 ? 1.0 : d.uTiles / oldU;
    const double rv = std::fabs(oldV) <= 1e-6 ? 1.0 : d.vTiles / oldV;
    // The fit served only to measure growth. With 4 tiles before and 8 fitted, the ratio is 2: the
    // count returns to 4 and uSize doubles, so the same tiles cover the larger object.
    d.uTiles = oldU, d.vTiles = oldV;
    d.uSize *= ru;
    d.vSize *= rv;
  }
  return SetObjectDecals(object, &object->ring, &list);
}

// An object whose decals cannot be read is no error; editing starts from an empty list of
// initialised records. Only lack of memory gives -1.
std::int16_t LoadDecalsForEditing(const ObjectRecord* object) {
  if (GetObjectDecals(object, object->ring, &gEditDecals) != 0) {
    gEditDecals.count = 0;
    for (DecalRecord& d : gEditDecals.decals) InitDecalRecord(&d);
    gCurrentDecal = -1;
  } else {
    gCurrentDecal = gEditDecals.count > 0 ? 0 : -1;
  }
  const std::int32_t faces = object->lastFace + 1;
  if (faces <= 0) return 0;
  try {
    gDecalFaceMasks.assign(static_cast<std::size_t>(faces), 0);
    // Replaced only when too short, and then every entry becomes -2; a table that is long enough
    // keeps its contents.
    if (gFaceGroupTable.size() < static_cast<std::size_t>(faces)) gFaceGroupTable.assign(faces, -2);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(-1, faces);
    return -1;
  }
  // The stored word is inverted: a face with 0 gets a mask with all bits set, and each stored 1
  // clears a bit.
  for (std::int32_t f = 0; f < faces; ++f) gDecalFaceMasks[f] = ~GetFaceAttributeLong(object, f, kTagFaceDecal, 0);
  return 0;
}

