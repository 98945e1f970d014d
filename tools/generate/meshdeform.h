// The drag's side of a mesh move: the footprint built, rebuilt after the turn, the
// scale or the profile scale changed, and written moved into the drag buffer. Every call
// is recorded in gMeshDeformLog so that a drag can be followed.
#pragma once

#include <cstdint>

#include "model/points.h"

struct PreviewBuffer;

extern std::uint8_t gMeshMoveKind;  // 0 radial, 1 linear, 2 from path
extern double gProfileScale;        // the active profile's scale
extern bool gMeshMovePathClosed;    // the path handed to the drag closes on itself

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
