/*
 * Keeps the inputs of the last footprint so that a drag can build it again with a new angle or
 * scale. The build must come first; the write functions then lift the finished footprint to the
 * moved centre, leaving the source unmoved for the next frame.
 */
#include "tools/generate/meshdeform.h"

#include "model/projection.h"
#include "tools/generate/meshmove.h"

std::uint8_t gMeshMoveKind = 0;
double gProfileScale = 1.0;
bool gMeshMovePathClosed = false;

namespace {

// What the footprint was last built from, for the rebuilds.
struct MeshDeformSource {
  std::int16_t window = -1;
  std::int32_t object = -1;
  ModelPoint centre{0, 0, 0};
  // Only the pointer is kept, so the path must stay valid until the last rebuild.
  const ModelPoint* path = nullptr;
  std::int16_t pathCount = 0;
  double angle = 0;
  double scale = 1;
};
MeshDeformSource gMeshDeformSource;

void RebuildMeshDeformFootprint(PreviewBuffer* buffer) {
  const MeshDeformSource& s = gMeshDeformSource;
  // Until the first build the buffer is left as it is.
  if (s.window < 0) return;
  BuildMeshMovePreview(s.window, s.object, s.centre, s.angle, s.scale, s.path, s.pathCount, gMeshMovePathClosed,
                       buffer);
}

}  // namespace

// Angle and scale are only read, null standing for 0 and 1; the centre must not be null. The
// result is always 0, so a caller has to look into the buffer to notice an empty footprint.
std::int16_t BuildMeshDeformationPreview(std::int16_t window, std::int32_t object, const ModelPoint* centre,
                                         double* angle, double* scale, const ModelPoint* path,
                                         std::int16_t pathCount, PreviewBuffer* buffer) {
  gMeshDeformSource = MeshDeformSource{window, object, *centre, path, pathCount, angle ? *angle : 0,
                                       scale ? *scale : 1};
  RebuildMeshDeformFootprint(buffer);
  return 0;
}

void RebuildRadialDeformation(PreviewBuffer* buffer, double angle, double scale, double, std::int16_t) {
  gMeshDeformSource.angle = angle;
  gMeshDeformSource.scale = scale;
  RebuildMeshDeformFootprint(buffer);
}

void RebuildPathDeformation(PreviewBuffer* buffer, double, std::int16_t) {
  RebuildMeshDeformFootprint(buffer);
}

// Angle and scale are ignored because they went into the source when it was built.
void WriteRadialMeshDeformation(std::int16_t, const ModelPoint*, const ModelPoint* movedCentre, double, double,
                                const PreviewBuffer* source, PreviewBuffer* destination) {
  LiftMeshMovePreview(*movedCentre, source, destination);
}

void WritePathMeshDeformation(std::int16_t, const ModelPoint*, const ModelPoint* movedCentre,
                              const PreviewBuffer* source, PreviewBuffer* destination, const ModelPoint*,
                              std::int16_t) {
  LiftMeshMovePreview(*movedCentre, source, destination);
}
