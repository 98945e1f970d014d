/*
 * Keeps an object's texture mappings and decals in step when the object is moved, scaled or
 * mirrored, and restores the ties between object and face mappings. Faces can share a mapping, so
 * changes are written through a representative face, once for a shared mapping. A transformation
 * first moves the frames and then, where scaling applies, adjusts the sizes. For uneven scaling it
 * collects copies in gTextureGroups, with gFaceGroupTable holding each face's index into them, and
 * frees both at the end. That working list is global, so a transformation discards one collected
 * earlier.
 */
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/errors.h"
#include "base/stringlists.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/tilefitting.h"
#include "model/matrix.h"
#include "model/mirrorelement.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/referenceplanes.h"
#include "model/windows.h"

std::vector<TextureMapping> gTextureGroups;
std::vector<std::int32_t> gFaceGroupTable;
std::int32_t gCurrentGroup = -1;
std::int32_t gTextureMapObject = -1;
std::int32_t gTextureTransforms = 0;

namespace {

constexpr char kMapToolObjectName[] = "Object";

// The caller must have checked gWindowRecords and the window number. lastObject points to the last
// index in use, so an index equal to it is still valid.
ObjectRecord* MapToolObject(std::int16_t window, std::int32_t index) {
  ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || index < 0 || index > *p.lastObject || !ObjectSlotInUse(&p.objects[index])) return nullptr;
  return &p.objects[index];
}

// True for a face whose mapping can be read and whose share state is at most 1; m is then filled.
// Loops that modify mappings skip the other faces, since moving a shared mapping once per face
// would apply the matrix several times.
bool MapToolIsRepresentative(const ObjectRecord* o, std::int32_t f, TextureMapping* m) {
  return GetTextureMappingShareState(o, o->faces[f].ring) <= 1 && GetTextureMapping(o, o->faces[f].ring, m) == 0;
}

// Sizes that follow a uniform scale, by kind.
void ScaleMappingSizes(TextureMapping* m, double factor) {
  // With a factor of 2, a flat mapping of 12 by 12 becomes 24 by 24, while a cylindrical one keeps
  // its uSize of 12 and takes a vSize of 24. The kinds under default change only solidSize.
  switch (m->kind) {
    case kMappingFlat:
    case kMappingCubic:
      m->uSize *= factor;
      m->vSize *= factor;
      m->solidSize *= factor;
      break;
    case kMappingCylindrical:
      m->vSize *= factor;
      m->solidSize *= factor;
      break;
    default:
      m->solidSize *= factor;
      break;
  }
}

bool KeepsTileCounts(const TextureMapping& m) {
  return m.kind == kMappingFlat || m.kind == kMappingCylindrical || m.kind == kMappingSpherical;
}

// The tile counts stay as they were: the sizes follow the object's new extent.
void HoldTileCounts(ObjectRecord* o, TextureMapping* m) {
  const double oldU = m->uTiles, oldV = m->vTiles;
  TextureMapping* saved = gCurrentMapping;
  // The fitting routine works on gCurrentMapping, so m is put there for the call and the former
  // pointer is restored straight after.
  gCurrentMapping = m;
  Matrix4 inverse;
  BuildMappingFrame(m, &inverse, nullptr, true);
  FitTilesToSize(o, &inverse, 3);
  gCurrentMapping = saved;
  // The fit leaves new tile counts at the old size, and their ratio to the old counts becomes the
  // change of size. With size 12 and 4 tiles, an object twice as long fits 8 tiles: the ratio is
  // 2, the size becomes 24 and the count goes back to 4. An old count near zero gives a ratio of 1
  // instead of a division by zero.
  double ru = std::fabs(oldU) <= 1e-6 ? 1.0 : m->uTiles / oldU;
  double rv = std::fabs(oldV) <= 1e-6 ? 1.0 : m->vTiles / oldV;
  // A ratio near zero would shrink the size to nothing, so the size is kept.
  if (std::fabs(ru) < 1e-6) ru = 1.0;
  if (std::fabs(rv) < 1e-6) rv = 1.0;
  m->uTiles = oldU;
  m->vTiles = oldV;
  m->uSize *= ru;
  m->vSize *= rv;
}

std::string MapToolText(std::int16_t list, std::int16_t index) {
  // A std::string must not be built from a null pointer, hence the empty text.
  const char* s = GetIndCString(list, index);
  return s ? s : "";
}




// "Texture Group %d" with the smallest number no other representative has.
void NameTextureGroup(const ObjectRecord* o, std::int32_t self, char* name) {
  const std::string pattern = MapToolText(8040, 19);
  for (int k = 1;; ++k) {
    char candidate[kMappingNameSize * 2];
    std::snprintf(candidate, sizeof candidate, pattern.c_str(), k);
    // Cuts the candidate to the length a name field holds, so the comparison below sees the name
    // as it would be stored.
    candidate[kMappingNameSize - 1] = 0;
    bool taken = false;
    for (std::int32_t f = 0; f <= o->lastFace && !taken; ++f) {
      TextureMapping m;
      if (f != self && MapToolIsRepresentative(o, f, &m) && std::strncmp(m.name, candidate, kMappingNameSize) == 0)
        taken = true;
    }
    if (!taken) {
      // Clears the whole field first, so nothing of a longer former name is left behind the new
      // one.
      std::memset(name, 0, kMappingNameSize);
      std::memcpy(name, candidate, std::strlen(candidate));
      return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture groups

void FreeTextureGroups() {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<TextureMapping>().swap(gTextureGroups);
  std::vector<std::int32_t>().swap(gFaceGroupTable);
  gCurrentGroup = -1;
}

// Groups are appended, so call FreeTextureGroups first to start from an empty list. The point
// buffer is reserved only when points is set and the buffer is empty, and this happens even when
// collect is false.
std::int16_t CollectTextureGroups(ObjectRecord* o, bool collect, bool sort, bool points) {
  if (!o) return 0;
  if (points && gMappingPointBuffer.empty() && o->lastPoint >= 0 && !ReserveMappingPoints(o->lastPoint + 1))
    return -1;
  if (!collect || o->lastFace < 0) return 0;
  try {
    // Here -2 marks a face not yet visited. If faces 0 and 2 share one mapping, face 1 has none
    // and faces 3 and 4 share another, the table ends as 0, -1, 0, 1, 1 with two groups.
    gFaceGroupTable.assign(static_cast<std::size_t>(o->lastFace + 1), -2);
    for (std::int32_t i = 0; i <= o->lastFace; ++i) {
      if (gFaceGroupTable[i] != -2) continue;
      TextureMapping m;
      if (GetTextureMapping(o, o->faces[i].ring, &m) != 0) {
        gFaceGroupTable[i] = -1;
        continue;
      }
      if (gTextureGroups.size() == gTextureGroups.capacity()) gTextureGroups.reserve(gTextureGroups.size() + 10);
      gTextureGroups.push_back(m);
      const auto group = static_cast<std::int32_t>(gTextureGroups.size() - 1);
      gFaceGroupTable[i] = group;
      if (GetTextureMappingShareState(o, o->faces[i].ring) == 1)
        for (std::int32_t j = i + 1; j <= o->lastFace; ++j)
          if (gFaceGroupTable[j] == -2 && SharesTextureMapping(o, o->faces[i].ring, o->faces[j].ring))
            gFaceGroupTable[j] = group;
    }
  } catch (const std::bad_alloc&) {
    // What was collected up to the failure stays in the lists until the caller frees them.
    ReportMemoryError(-1, o->lastFace + 1);
    return -1;
  }
  if (sort && !gTextureGroups.empty()) SortTextureGroups(o->lastFace + 1);
  return 0;
}

// An exchange sort by name. Table entries and gCurrentGroup are indices into the list, so each
// swap renumbers them too; otherwise faces would point at another group's mapping. Names B, A with
// table 0, 1, 0 become A, B with table 1, 0, 1. The markers -1 and -2 match no index and stay.
void SortTextureGroups(std::int32_t faceCount) {
  const auto n = static_cast<std::int32_t>(gTextureGroups.size());
  for (std::int32_t i = 0; i + 1 < n; ++i)
    for (std::int32_t j = i + 1; j < n; ++j) {
      if (std::strncmp(gTextureGroups[i].name, gTextureGroups[j].name, kMappingNameSize) <= 0) continue;
      std::swap(gTextureGroups[i], gTextureGroups[j]);
      for (std::int32_t f = 0; f < faceCount && f < static_cast<std::int32_t>(gFaceGroupTable.size()); ++f) {
        if (gFaceGroupTable[f] == i)
          gFaceGroupTable[f] = j;
        else if (gFaceGroupTable[f] == j)
          gFaceGroupTable[f] = i;
      }
      if (gCurrentGroup == i)
        gCurrentGroup = j;
      else if (gCurrentGroup == j)
        gCurrentGroup = i;
    }
}


// ---------------------------------------------------------------------------------------------
// Mappings following their objects

void TransformTextureMappings(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t scaleMode) {
  // Counted before the checks, so calls that change nothing count as well.
  ++gTextureTransforms;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  if (ObjectRecord* o = MapToolObject(window, object)) TransformObjectTextureMappings(window, o, matrix, scaleMode);
}

// An object without a mapping of its own is left as it is, face mappings included;
// ConsolidateTextureMappings gives an object with mapped faces one.
void TransformObjectTextureMappings(std::int16_t window, ObjectRecord* o, const Matrix4* matrix,
                                    std::int16_t scaleMode) {
  if (!o || (o->lastFace < 0 && !o->text && !o->symbol)) return;
  TextureMapping om;
  if (GetTextureMapping(o, o->ring, &om) != 0) return;
  FreeTextureGroups();
  Matrix4 d = *matrix;
  const WindowRecord& w = gWindowRecords[window];
  if (w.inputPlane == kPlaneCodeArbitrary)
    if (const ReferencePlane* plane = WindowReferencePlane(window, kPlaneCodeArbitrary)) {
      Matrix4 toPlane, step;
      if (InvertMatrix(&plane->planeToWorld, &toPlane)) {
        // The matrix is given in the plane's coordinates, so it is wrapped as world to plane,
        // matrix, plane to world. If the plane's matrix cannot be inverted, d stays the matrix as
        // passed.
        MultiplyMatrices(&toPlane, matrix, &step);
        MultiplyMatrices(&step, &plane->planeToWorld, &d);
      }
    }
  // Only origins and angles change in this pass. The moved mappings are stored now, because the
  // steps below may return early or read them back from the faces.
  TransformMappingFrame(&om, &d);
  SetTextureMapping(o, &o->ring, &om, 0);
  const bool decalsFollow = TransformObjectDecals(o, &d) != 0;
  const bool objectFollows = (om.flags & kMappingScaleWithObject) != 0;
  bool groupsFollow = false;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    TextureMapping g;
    if (!MapToolIsRepresentative(o, f, &g)) continue;
    TransformMappingFrame(&g, &d);
    SetTextureMapping(o, &o->faces[f].ring, &g, 0);
    if (g.flags & kMappingScaleWithObject) groupsFollow = true;
  }
  double s[3];
  bool scales;
  if (scaleMode) {
    // In this mode the factors come straight from the diagonal of the matrix as passed, not from
    // d, and the sizes are scaled whatever the flags say.
    s[0] = matrix->m[0][0], s[1] = matrix->m[1][1], s[2] = matrix->m[2][2];
    scales = true;
  } else {
    ModelPoint origin, factors, angles;
    DecomposeMatrix(&d, &origin, &factors, &angles);
    s[0] = factors.x, s[1] = factors.y, s[2] = factors.z;
    scales = false;
    // Magnitudes are compared, so a factor of -1 does not count as scaling.
    for (double f : s)
      if (std::fabs(std::fabs(f) - 1) > 1e-6) scales = true;
  }
  if (!scales || !(scaleMode || (o->lastFace >= 0 && (objectFollows || groupsFollow || decalsFollow)))) return;
  // Signed factors are compared: 2, 2, 2 is uniform, but 2, 2, -2 is not.
  const bool uniform = std::fabs(s[0] - s[1]) <= 1e-6 && std::fabs(s[1] - s[2]) <= 1e-6;
  // Sizes take the magnitude of the first factor; one near zero leaves them unchanged rather than
  // collapsing them.
  const double factor = std::fabs(s[0]) < 1e-6 ? 1.0 : std::fabs(s[0]);
  bool collected = false, measurable = true;
  if (!uniform) {
    // Without the point buffer (the user told) the sizes stay: the tile counts follow the
    // object's new extent rather than being measured on its points as they lie.
    measurable = CollectTextureGroups(o, groupsFollow, false, true) == 0;
    // Set even when collecting failed, so the lists and points are still released at the end.
    collected = true;
  }
  if (decalsFollow) ScaleDecalsWithObject(window, o, s, false, uniform);
  if (scaleMode || (uniform && objectFollows)) {
    ScaleMappingSizes(&om, factor);
    SetTextureMapping(o, &o->ring, &om, 0);
  } else if (!uniform && measurable && objectFollows && KeepsTileCounts(om)) {
    // While the object mapping is fitted the current group is -1; the loop below sets it to the
    // group in hand.
    gCurrentGroup = -1;
    HoldTileCounts(o, &om);
    SetTextureMapping(o, &o->ring, &om, 0);
  }
  // After a uniform scale this list is empty, since it was freed above and not collected again;
  // the face mappings are then read and scaled in the last loop.
  for (std::int32_t g = 0; g < static_cast<std::int32_t>(gTextureGroups.size()); ++g) {
    TextureMapping& m = gTextureGroups[g];
    if (scaleMode) {
      ScaleMappingSizes(&m, factor);
    } else if (measurable && (m.flags & kMappingScaleWithObject) && KeepsTileCounts(m)) {
      gCurrentGroup = g;
      HoldTileCounts(o, &m);
    }
  }
  gCurrentGroup = -1;
  if (scaleMode || groupsFollow) {
    // A collected group is written back once, through its first face, which is the face its copy
    // was taken from.
    std::vector<bool> stored(gTextureGroups.size(), false);
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      TextureMapping m;
      if (!uniform && !scaleMode) {
        // The table can be shorter than the face list when collecting failed; such faces count as
        // having no group.
        const std::int32_t g = f < static_cast<std::int32_t>(gFaceGroupTable.size()) ? gFaceGroupTable[f] : -1;
        if (g < 0 || stored[g]) continue;
        stored[g] = true;
        m = gTextureGroups[g];
      } else {
        if (!MapToolIsRepresentative(o, f, &m)) continue;
        if (!scaleMode && !(m.flags & kMappingScaleWithObject)) continue;
        ScaleMappingSizes(&m, factor);
      }
      if (!scaleMode && !(m.flags & kMappingScaleWithObject)) continue;
      m.flags |= kMappingStored;
      SetTextureMapping(o, &o->faces[f].ring, &m, 0);
    }
  }
  if (collected) {
    FreeTextureGroups();
    FreeMappingPoints();
  }
}

// A mapping passed in replaces the object's own as the starting point, and its reflection is
// stored on the object.
void MirrorTextureMappings(std::int16_t window, std::int32_t object, const TextureMapping* mapping,
                           const ReferencePlane* plane, const MirrorElement* element) {
  ObjectRecord* o = gWindowRecords && window >= 0 && window < gWindowSlotCount ? MapToolObject(window, object) : nullptr;
  if (!o || !element) return;
  TextureMapping om{};
  if (mapping)
    om = *mapping;
  else if (GetTextureMapping(o, o->ring, &om) != 0)
    return;
  // In this case the points are reflected one by one and the angles stay as they are; otherwise a
  // single matrix moves whole frames.
  const bool originsOnly = element->kind >= 2 && element->relative;
  if (originsOnly) {
    auto reflect = [&](double origin[3]) {
      ModelPoint p{origin[0], origin[1], origin[2]};
      ReflectPoint(element, &p);
      origin[0] = p.x, origin[1] = p.y, origin[2] = p.z;
    };
    reflect(om.origin);
    SetTextureMapping(o, &o->ring, &om, 0);
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      TextureMapping g;
      if (!MapToolIsRepresentative(o, f, &g)) continue;
      reflect(g.origin);
      SetTextureMapping(o, &o->faces[f].ring, &g, 0);
    }
    DecalList decals;
    if (GetObjectDecals(o, o->ring, &decals) == 0) {
      for (std::int16_t i = 0; i < decals.count; ++i) reflect(decals.decals[i].origin);
      SetObjectDecals(o, &o->ring, &decals);
    }
    return;
  }
  // The reflection as one matrix: linear part L and translation t (row vectors).
  Matrix4 m;
  SetIdentityMatrix(&m);
  if (element->kind == 1) {
    ModelPoint q = element->point;
    if (element->relative && plane) {
      Matrix4 toPlane, local, step;
      InvertMatrix(&plane->planeToWorld, &toPlane);
      WorldToPlane(plane, &q, false);
      SetIdentityMatrix(&local);
      // In plane coordinates x and y are negated and the height is kept, a half turn about the
      // normal through q. With q at (3, 1), the point (5, 1) goes to (1, 1).
      local.m[0][0] = local.m[1][1] = -1;
      local.m[3][0] = 2 * q.x, local.m[3][1] = 2 * q.y;
      MultiplyMatrices(&toPlane, &local, &step);
      MultiplyMatrices(&step, &plane->planeToWorld, &m);
    } else {
      // Reflection through a point in space: v' = 2q - v on all three axes.
      for (int i = 0; i < 3; ++i) m.m[i][i] = -1;
      m.m[3][0] = 2 * q.x, m.m[3][1] = 2 * q.y, m.m[3][2] = 2 * q.z;
    }
  } else {
    double n[3], p[3];
    double sign;
    if (element->kind == 2) {
      // About a line: v' = 2 (v . a) a - v.
      n[0] = element->unit[0], n[1] = element->unit[1], n[2] = element->unit[2];
      p[0] = element->origin.x, p[1] = element->origin.y, p[2] = element->origin.z;
      sign = 1;
    } else {
      // About a plane: v' = v - 2 (v . n) n.
      const Plane& f = element->face;
      n[0] = f.a, n[1] = f.b, n[2] = f.c;
      // The foot of the normal from the world origin, a point on the plane; it needs a, b, c to be
      // a unit normal.
      p[0] = f.d * f.a, p[1] = f.d * f.b, p[2] = f.d * f.c;
      sign = -1;
    }
    // Both cases share 2nn - I, with the sign turned for a plane. For the normal (0, 0, 1) the
    // diagonal becomes 1, 1, -1, so only z is reversed.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m.m[i][j] = sign * (2 * n[i] * n[j] - (i == j ? 1 : 0));
    // The translation is chosen so that p maps to itself. For the plane z = 5 it is 5 - (-5) = 10,
    // which takes z = 7 to 3.
    for (int j = 0; j < 3; ++j) {
      double moved = 0;
      for (int i = 0; i < 3; ++i) moved += p[i] * m.m[i][j];
      m.m[3][j] = p[j] - moved;
    }
  }
  TransformMappingFrame(&om, &m);
  SetTextureMapping(o, &o->ring, &om, 0);
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    TextureMapping g;
    if (!MapToolIsRepresentative(o, f, &g)) continue;
    TransformMappingFrame(&g, &m);
    SetTextureMapping(o, &o->faces[f].ring, &g, 0);
  }
  TransformObjectDecals(o, &m);
}

// Applies three rules in order: an object with mapped faces has a mapping itself, faces whose
// mappings have the same name share one, and no face group keeps the default name.
void ConsolidateTextureMappings(ObjectRecord* o) {
  if (!o) return;
  if (GetTextureMapping(o, o->ring, nullptr) != 0) {
    bool faces = false;
    for (std::int32_t f = 0; f <= o->lastFace && !faces; ++f)
      faces = GetTextureMapping(o, o->faces[f].ring, nullptr) == 0;
    if (!faces) return;
    SetTextureMapping(o, &o->ring, &gTextureMapOptions, 0);
  }
  for (std::int32_t i = 0; i <= o->lastFace; ++i) {
    TextureMapping a;
    if (!MapToolIsRepresentative(o, i, &a)) continue;
    for (std::int32_t j = i + 1; j <= o->lastFace; ++j) {
      TextureMapping b;
      if (GetTextureMapping(o, o->faces[j].ring, &b) != 0) continue;
      if (std::strncmp(a.name, b.name, kMappingNameSize) != 0) continue;
      if (SharesTextureMapping(o, o->faces[i].ring, o->faces[j].ring)) continue;
      // A null mapping with a source ring makes face j share face i's mapping, so the later face
      // gives up its own values for those of the first.
      SetTextureMapping(o, &o->faces[j].ring, nullptr, o->faces[i].ring);
    }
  }
  // Renaming has to follow the joining. Two unshared faces both called Object are first joined and
  // then get one new name; renamed first, they would get different names and stay apart.
  for (std::int32_t i = 0; i <= o->lastFace; ++i) {
    TextureMapping a;
    if (!MapToolIsRepresentative(o, i, &a) || std::strncmp(a.name, kMapToolObjectName, kMappingNameSize) != 0)
      continue;
    NameTextureGroup(o, i, a.name);
    SetTextureMapping(o, &o->faces[i].ring, &a, 0);
  }
}
