// The Move Mesh deformation routines, in their least form until the Move Mesh tools and
// their deformation routines land: the preview is a square around the centre, the
// rebuilds do nothing, and the writes copy the preview moved with the centre; every
// call records what it got (gMeshDeformLog) so that the drag can be checked.
#pragma once

#include <cstdint>

#include "model/points.h"

struct PreviewBuffer;

extern std::uint8_t gMeshMoveKind;  // 0 radial, 1 linear, 2 from path
extern double gProfileScale;        // the active profile's scale

struct MeshDeformLog {
  std::int32_t builds;
  std::int32_t rebuilds;
  std::int32_t writes;
  ModelPoint centre;
  ModelPoint movedCentre;
  double angle;
  double scale;
  double profileScale;  // gProfileScale at the last rebuild or write
};
extern MeshDeformLog gMeshDeformLog;
// Called after each write with the number of writes so far (tests change modifiers there).
extern void (*gMeshDeformWriteHook)(std::int32_t writes);

std::int16_t BuildMeshDeformationPreview(std::int16_t window, std::int32_t object, const ModelPoint* centre,
                                         double* angle, double* scale, const ModelPoint* path,
                                         std::int16_t pathCount, PreviewBuffer* buffer);
void RebuildRadialDeformation(PreviewBuffer* buffer, double angle, double scale, double profileScale,
                              std::int16_t plane);
void RebuildPathDeformation(PreviewBuffer* buffer, double profileScale, std::int16_t plane);
void WriteRadialMeshDeformation(std::int16_t window, const ModelPoint* centre, const ModelPoint* movedCentre,
                                double angle, double scale, const PreviewBuffer* source, PreviewBuffer* destination);
void WritePathMeshDeformation(std::int16_t window, const ModelPoint* centre, const ModelPoint* movedCentre,
                              const PreviewBuffer* source, PreviewBuffer* destination, const ModelPoint* path,
                              std::int16_t pathCount);
