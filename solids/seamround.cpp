#include "solids/seamround.h"

#include <cmath>
#include <vector>

#include "materials/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/errors.h"
#include "solids/roundrecord.h"
#include "solids/solidbool.h"
#include "tools/edit/compaction.h"
#include "tools/edit/objectcopy.h"
#include "views/objectdraw.h"

double gStitchWorkDistance = 0;
std::int16_t gStitchWorkPoints = 0;

namespace {

constexpr std::int16_t kSeamErrors = 138;
constexpr std::int16_t kSeamNoSideLine = 26;

}  // namespace

std::int16_t AppendSharedTopology(std::int16_t window, ObjectRecord* destination, const ObjectRecord* source) {
  if (source->lastFace < 0 || destination == source) return -1;
  ObjectRecord* d = destination;
  std::vector<std::int32_t> map(static_cast<std::size_t>(source->lastPoint + 1), -1);
  std::int32_t unmatched = 0;
  for (std::int32_t p = 0; p <= source->lastPoint; ++p) {
    const ModelPoint& q = source->points[p];
    for (std::int32_t k = 0; k <= d->lastPoint && map[p] < 0; ++k)
      if (std::fabs(d->points[k].x - q.x) < 1e-7 && std::fabs(d->points[k].y - q.y) < 1e-7 &&
          std::fabs(d->points[k].z - q.z) < 1e-7)
        map[p] = k;
    unmatched += map[p] < 0;
  }
  if (GrowObjectFaces(d, source->lastFace + 1) || GrowObjectOutlines(d, source->lastOutline + 1) ||
      GrowObjectSegments(d, source->lastSegment + 1) || GrowObjectPoints(d, unmatched + 1)) {
    ReportMemoryError(kPartPoints, d->lastPoint);
    return -1;
  }
  for (std::int32_t p = 0; p <= source->lastPoint; ++p)
    if (map[p] < 0) map[p] = AddObjectPoint(d, &source->points[p]);
  const std::int32_t df = d->lastFace + 1, dO = d->lastOutline + 1, ds = d->lastSegment + 1;
  auto shift = [](std::int32_t value, std::int32_t by) { return value < 0 ? value : value + by; };
  for (std::int32_t s = 0; s <= source->lastSegment; ++s) {
    const SegmentRecord& g = source->segments[s];
    d->segments[ds + s] = {g.startPoint < 0 ? -1 : map[g.startPoint], 0, shift(g.mate, ds), shift(g.previous, ds),
                           shift(g.next, ds), shift(g.outline, dO)};
  }
  for (std::int32_t o = 0; o <= source->lastOutline; ++o) {
    const OutlineRecord& k = source->outlines[o];
    d->outlines[dO + o] = {shift(k.firstSegment, ds), 0, shift(k.previous, dO), shift(k.next, dO), shift(k.face, df)};
  }
  for (std::int32_t f = 0; f <= source->lastFace; ++f)
    d->faces[df + f] = {shift(source->faces[f].firstOutline, dO), 0, source->faces[f].faceWord};
  d->lastSegment += source->lastSegment + 1;
  d->lastOutline += source->lastOutline + 1;
  d->lastFace += source->lastFace + 1;
  return CopyPartAttributes(window, source, d, df, dO, ds) ? -1 : 0;
}

std::int32_t RoundStitchSeam(std::int16_t window, std::int32_t object, std::int16_t, std::int16_t mode,
                             const ModelPoint*) {
  gStitchWorkDistance = gStitchDistanceOption;
  gStitchWorkPoints = gStitchPointsOption;
  (void)mode;
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  RelinkAllMateSegments(o);
  ShowError(kSeamErrors, kSeamNoSideLine);
  RedrawObjectInViews(window, object, 2);
  return object;
}
