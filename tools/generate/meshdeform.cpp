#include "tools/generate/meshdeform.h"

#include "model/projection.h"

std::uint8_t gMeshMoveKind = 0;
double gProfileScale = 1.0;
MeshDeformLog gMeshDeformLog{};
void (*gMeshDeformWriteHook)(std::int32_t writes) = nullptr;

namespace {

void WriteMovedMeshPreview(const ModelPoint* centre, const ModelPoint* moved, const PreviewBuffer* source,
                           PreviewBuffer* destination) {
  if (!source || !destination || !source->lastPoint || !destination->pointCapacity) return;
  const std::int32_t last = *source->lastPoint;
  if (last >= *destination->pointCapacity) return;
  const double dx = moved->x - centre->x, dy = moved->y - centre->y, dz = moved->z - centre->z;
  for (std::int32_t i = 0; i <= last; ++i) {
    const ModelPoint& p = source->worldPoints[i];
    destination->worldPoints[i] = ModelPoint{p.x + dx, p.y + dy, p.z + dz};
  }
}

}  // namespace

std::int16_t BuildMeshDeformationPreview(std::int16_t, std::int32_t, const ModelPoint* centre, double* angle,
                                         double* scale, const ModelPoint*, std::int16_t, PreviewBuffer* buffer) {
  ++gMeshDeformLog.builds;
  gMeshDeformLog.centre = *centre;
  gMeshDeformLog.angle = angle ? *angle : 0;
  gMeshDeformLog.scale = scale ? *scale : 1;
  if (!buffer || GrowPreviewBuffer(buffer, 5) != 0) return 0;
  const double d[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    buffer->worldPoints[i] = ModelPoint{centre->x + d[i][0], centre->y + d[i][1], centre->z};
    buffer->pointLinks[i] = 1;
  }
  for (int i = 0; i < 5; ++i) {
    buffer->segmentStarts[i] = static_cast<std::int16_t>(i % 4);
    buffer->segmentEnds[i] = i == 0 ? 0 : 1;
  }
  *buffer->lastPoint = 3;
  *buffer->lastSegment = 4;
  return 0;
}

void RebuildRadialDeformation(PreviewBuffer*, double angle, double scale, double profileScale, std::int16_t) {
  ++gMeshDeformLog.rebuilds;
  gMeshDeformLog.angle = angle;
  gMeshDeformLog.scale = scale;
  gMeshDeformLog.profileScale = profileScale;
}

void RebuildPathDeformation(PreviewBuffer*, double profileScale, std::int16_t) {
  ++gMeshDeformLog.rebuilds;
  gMeshDeformLog.profileScale = profileScale;
}

void WriteRadialMeshDeformation(std::int16_t, const ModelPoint* centre, const ModelPoint* movedCentre, double angle,
                                double scale, const PreviewBuffer* source, PreviewBuffer* destination) {
  ++gMeshDeformLog.writes;
  gMeshDeformLog.centre = *centre;
  gMeshDeformLog.movedCentre = *movedCentre;
  gMeshDeformLog.angle = angle;
  gMeshDeformLog.scale = scale;
  gMeshDeformLog.profileScale = gProfileScale;
  WriteMovedMeshPreview(centre, movedCentre, source, destination);
  if (gMeshDeformWriteHook) gMeshDeformWriteHook(gMeshDeformLog.writes);
}

void WritePathMeshDeformation(std::int16_t, const ModelPoint* centre, const ModelPoint* movedCentre,
                              const PreviewBuffer* source, PreviewBuffer* destination, const ModelPoint*,
                              std::int16_t) {
  ++gMeshDeformLog.writes;
  gMeshDeformLog.centre = *centre;
  gMeshDeformLog.movedCentre = *movedCentre;
  gMeshDeformLog.profileScale = gProfileScale;
  WriteMovedMeshPreview(centre, movedCentre, source, destination);
  if (gMeshDeformWriteHook) gMeshDeformWriteHook(gMeshDeformLog.writes);
}
