// The drag's side of a mesh move: the footprint built, rebuilt after the turn, the
// scale or the profile scale changed, and written moved into the drag buffer.
#pragma once

#include <cstdint>

#include "model/points.h"

struct PreviewBuffer;

extern std::uint8_t gMeshMoveKind;  // 0 radial, 1 linear, 2 from path
extern double gProfileScale;        // the active profile's scale
extern bool gMeshMovePathClosed;    // the path handed to the drag closes on itself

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
