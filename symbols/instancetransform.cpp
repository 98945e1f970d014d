/*
 * Carries an instance's offset, scale and rotation through a transformation, converts offsets and
 * angles to and from the active reference plane, and collects the face planes of plain objects and
 * instances. Angles are turned into matrices, multiplied and decomposed again. Points are row
 * vectors, so the left factor of a product acts first. The globals hold settings shared with the
 * symbol tools.
 */
#include "symbols/instancetransform.h"

#include <vector>

#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/referenceplanes.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "symbols/instancewalk.h"
#include "symbols/library/symboldata.h"

std::int16_t gSymbolsDetailLevel = 0;
std::uint8_t gDefinitionOriginMode = 0;
std::int32_t gEditObject = -1;
std::uint8_t gEditSimultaneously = 0;
std::int32_t gEditMixedMask = 0;

// The null and range tests come first because the record is indexed right after them.
bool SymbolToolIsModel(std::int16_t window) {
  return gWindowRecords && window >= 0 && window < gWindowSlotCount &&
         gWindowRecords[window].kind == kModelWindowKind && LibraryTableOf(window);
}

// Rotation matrix Z x Y x X (row vectors: x first applied... as the instance matrix).
void SymbolToolRotation(const ModelPoint& angles, Matrix4* m) {
  // A scratch record takes the angles through BuildInstanceMatrix, so tools and instances agree on
  // the order of the three turns.
  SymbolInstanceRecord r{};
  InitSymbolInstanceRecord(&r);
  r.rotation = angles;
  BuildInstanceMatrix(&r, m);
}

// The plane points are placed in: the active reference plane of the window.
const ReferencePlane* SymbolToolPlane(std::int16_t window) {
  // The low two bits of activePlane pick the plane: 6 & 3 gives 2. The window is not checked here,
  // so callers must pass a valid slot.
  return WindowReferencePlane(window, static_cast<std::int16_t>(gWindowRecords[window].activePlane & 3));
}

// ---------------------------------------------------------------------------------------------
// Transforming

void TransformInstance(std::int16_t window, SymbolInstanceRecord* record, std::int16_t mode, const Matrix4* matrix) {
  if (!record || !matrix) return;
  if (mode == 4) {
    // Offset, scale and rotation are all read back from one product, and the active plane plays no
    // part.
    Matrix4 own, composed;
    BuildInstanceMatrix(record, &own);
    MultiplyMatrices(&own, matrix, &composed);
    DecomposeMatrix(&composed, &record->offset, &record->scale, &record->rotation);
    return;
  }
  ModelPoint origin, scales, angles;
  DecomposeMatrix(matrix, &origin, &scales, &angles);
  // On the arbitrary plane the transformation works in the plane's coordinates.
  const ReferencePlane* plane = nullptr;
  if (window >= 0 && window < gWindowSlotCount && SymbolToolIsModel(window) &&
      (gWindowRecords[window].activePlane & 3) == kPlaneCodeArbitrary)
    plane = WindowReferencePlane(window, kPlaneCodeArbitrary);
  if (plane) WorldToPlane(plane, &record->offset, false);
  TransformPoint(matrix, &record->offset);
  if (plane) PlaneToWorld(plane, &record->offset);
  // The factors apply along the instance's own axes whatever its rotation: a scale of 2 and a
  // factor of 1.5 give 3.
  record->scale.x *= scales.x, record->scale.y *= scales.y, record->scale.z *= scales.z;
  Matrix4 q, turn, composed;
  SymbolToolRotation(record->rotation, &q);
  SymbolToolRotation(angles, &turn);
  if (plane) {
    Matrix4 toWorld = plane->planeToWorld, toPlane, inPlane, turned;
    // Without its translation the matrix only changes directions, which is what the turns need.
    toWorld.m[3][0] = toWorld.m[3][1] = toWorld.m[3][2] = 0;
    if (InvertMatrix(&toWorld, &toPlane) != 0) {
      // Read left to right: the instance's turn, into the plane, the transformation's turn, back
      // to the world.
      MultiplyMatrices(&q, &toPlane, &inPlane);
      MultiplyMatrices(&inPlane, &turn, &turned);
      MultiplyMatrices(&turned, &toWorld, &composed);
    } else {
      MultiplyMatrices(&q, &turn, &composed);
    }
  } else {
    MultiplyMatrices(&q, &turn, &composed);
  }
  ModelPoint o2, s2;
  // Offset and scale are already set above, so only the angles are taken from this product.
  DecomposeMatrix(&composed, &o2, &s2, &record->rotation);
}

void PlaneRelativeInstanceVector(std::int16_t window, bool angles, bool toPlane, ModelPoint* vector) {
  if (!vector || window < 0) return;
  const ReferencePlane* plane = SymbolToolPlane(window);
  if (!plane) return;
  if (!angles) {
    if (toPlane)
      WorldToPlane(plane, vector, false);
    else
      PlaneToWorld(plane, vector);
    return;
  }
  // With a plane turned 30 degrees about z, a world angle of 50 about z becomes 20 in the plane,
  // and 50 again on the way back.
  Matrix4 turn = plane->planeToWorld;
  turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0;
  if (toPlane) {
    Matrix4 inverse;
    if (InvertMatrix(&turn, &inverse) == 0) return;
    turn = inverse;
  }
  Matrix4 own, turned;
  SymbolToolRotation(*vector, &own);
  MultiplyMatrices(&own, &turn, &turned);
  ModelPoint origin, scales;
  DecomposeMatrix(&turned, &origin, &scales, vector);
}

namespace {

void AppendFacePlanesOf(const ObjectRecord* o, std::vector<Plane>* planes) {
  for (std::int32_t f = 0; o->faces && f <= o->lastFace; ++f) {
    Plane plane{0, 0, 0, 0};
    // A failed face still adds a zero plane, which keeps the entries in step with the face
    // numbers.
    if (!OutlinePlaneChecked(o, o->faces[f].firstOutline, &plane)) plane = Plane{0, 0, 0, 0};
    planes->push_back(plane);
  }
}

}  // namespace

// Planes are appended without clearing the vector, and those gathered before a failure stay in it.
// A nested instance whose level is missing is left out with the result still 0.
std::int16_t GatherFacePlanes(std::int16_t window, ObjectRecord* object, std::vector<Plane>* planes) {
  if (!object || !planes) return 0;
  if (!object->symbol) {
    AppendFacePlanesOf(object, planes);
    return 0;
  }
  InstanceWalkOptions options;
  options.load = 1;
  options.transform = true;
  return WalkInstanceObjects(window, object, options, [planes](const InstanceWalkItem& item) -> std::int16_t {
    // The plane must be worked out during the visit, since the walk puts the definition's points
    // back straight afterwards.
    if (!item.box) AppendFacePlanesOf(item.object, planes);
    return 0;
  });
}
