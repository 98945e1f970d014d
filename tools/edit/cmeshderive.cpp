/*
 * Turns a control net into mesh points and faces. DeriveCMesh runs the length direction first:
 * each control record is smoothed into its curve points, then resampled and appended to the object
 * as one row of W points. DeriveDepthDirection reads the columns of that grid, smooths them
 * through temporary line objects and writes the points again with the final number of rows. A
 * point's index is row * W + column throughout, and BuildMeshFaces relies on it. The steps read
 * gCMeshParameters and the gCurve options, index 0 for length and 1 for depth, so these must be
 * set before the call.
 */
#include "tools/edit/cmeshderive.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "model/cmesh.h"
#include "model/compaction.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/topology.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/seamround.h"
#include "solids/triangulate.h"
#include "tools/edit/ccurve.h"

// Until a tool fills them, both directions are # Of Segments, with ten segments in depth, a
// rounding ratio of one half, a depth interval of 48 and open ends.
CMeshParameters gCMeshParameters{0, 0, 1, 10, 0, 0.5, 1, 48, 0, 0, 0, 0};
std::uint8_t gCMeshRowsAtControlLines = 0;

namespace {

constexpr std::int16_t kMeshMessages = 140;

// Looks the record up by index each time. Callers fetch it again after steps that can add objects
// instead of keeping the pointer across them.
ObjectRecord* MeshObjectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// The smoothing options of the two mesh directions, put back when the derivation ends:
// the derivation smooths with what the options hold while it runs.
class SmoothingOptionsKept {
 public:
  // Index 0 is the length direction and index 1 the depth; both are kept, since the Query's
  // records overwrite both.
  SmoothingOptionsKept() {
    for (int d = 0; d < 2; ++d)
      type_[d] = gCurveType[d], degree_[d] = gCurveDegree[d], points_[d] = gCurvePointCount[d],
      interval_[d] = gCurveSmoothInterval[d];
  }
  // Runs on each way out of the derivation, the failures included, so no return there has to put
  // the options back itself.
  ~SmoothingOptionsKept() {
    for (int d = 0; d < 2; ++d)
      gCurveType[d] = type_[d], gCurveDegree[d] = degree_[d], gCurvePointCount[d] = points_[d],
      gCurveSmoothInterval[d] = interval_[d];
  }
  // A copy would write the options back a second time, at a moment nobody chose.
  SmoothingOptionsKept(const SmoothingOptionsKept&) = delete;
  SmoothingOptionsKept& operator=(const SmoothingOptionsKept&) = delete;

 private:
  std::uint8_t type_[2];
  std::int16_t degree_[2], points_[2];
  double interval_[2];
};

// Overwrites the option globals and keeps nothing, so it belongs inside the lifetime of a
// SmoothingOptionsKept.
void UseSmoothing(int direction, std::uint8_t type, std::int16_t degree, std::int16_t points, double interval) {
  gCurveType[direction] = type, gCurveDegree[direction] = degree, gCurvePointCount[direction] = points;
  gCurveSmoothInterval[direction] = interval;
}

// The depth smoothing the derivation uses, into the depth options: the Query's record 0,
// or what the mesh stored when a rebuild keeps its own depth parameters.
void ChooseDepthSmoothing(const ObjectRecord* o, bool rebuild, bool query) {
  // The Query wins over both the stored values and the options, so it is tested first.
  if (query) {
    const MeshSmoothing& m = gMeshSmoothings[0];
    UseSmoothing(1, m.type, m.degree, m.pointCount, m.interval);
    return;
  }
  const ControlParameters* stored = o->controlParameters;
  // Leaving here means the depth options stand as the user has them: for a new mesh, when the
  // depth is adjusted to new parameters, or when the mesh has no usable stored type.
  if (!rebuild || gCurveAdjustToNewParameters[1] || !stored || stored->curveOption2 > 10) return;
  // The stored fields are out of order: option 2 is the type, option 3 the degree, option 1 the
  // point count. A stored interval of zero or less is replaced by the current option, because the
  // interval check later would refuse it.
  UseSmoothing(1, stored->curveOption2, stored->curveOption3, stored->curveOption1,
               stored->curveValue > 0 ? stored->curveValue : gCurveSmoothInterval[1]);
}

double MeshDistance(const ModelPoint& a, const ModelPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

ModelPoint MeshLerp(const ModelPoint& a, const ModelPoint& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The point at arc length s along the polyline (closed: the closing edge included).
ModelPoint PointAtArcLength(const ModelPoint* pts, std::int32_t count, bool closed, double s) {
  return PolylinePointAtLength(pts, count, closed, s);
}

// Returns a copy, so the caller can go on while the object's arrays grow. A row that has not been
// smoothed gives an empty vector, which callers must expect.
std::vector<ModelPoint> RowCurvePoints(const ObjectRecord* o, std::int32_t row) {
  const ControlRecord& r = o->controls[row];
  std::vector<ModelPoint> out;
  if (!r.curvePoints) return out;
  // The last index is held to the allocated capacity; a last of -1 makes the range empty.
  const std::int32_t last = std::min<std::int32_t>(r.lastCurvePoint, r.curvePointCapacity - 1);
  out.assign(r.curvePoints, r.curvePoints + last + 1);
  return out;
}

bool AppendMeshPoint(ObjectRecord* o, const ModelPoint& p) { return AddObjectPoint(o, &p) >= 0; }

// A copy of the row of W points starting at first, moved toward its centre.
bool AddRoundedEndRow(ObjectRecord* o, std::int32_t first, std::int32_t W, bool back, bool closed) {
  // The row must be the last one in the object, because the copy is appended and has to land right
  // behind it. The ratio is the share of the way to the centre: 0.25 leaves each point at 75% of
  // its distance. The clamp keeps the moved row from falling onto the centre or onto the row it
  // was copied from.
  const double ratio = std::clamp(gCMeshParameters.roundRatio, 0.01, 0.99);
  for (std::int32_t c = 0; c < W; ++c) {
    const ModelPoint copy = o->points[first + c];  // the array may move as it grows
    if (!AppendMeshPoint(o, copy)) return false;
  }
  ModelPoint centre{0, 0, 0};
  // A closed row shrinks toward the mean of its points, an open one toward the midpoint between
  // its two ends.
  if (closed) {
    for (std::int32_t c = 0; c < W; ++c) {
      centre.x += o->points[first + c].x / W;
      centre.y += o->points[first + c].y / W;
      centre.z += o->points[first + c].z / W;
    }
  } else {
    centre = MeshLerp(o->points[first], o->points[first + W - 1], 0.5);
  }
  // Two equal rows now lie at first and first + W. At the front the earlier one is shrunk, at the
  // back the later one, so the small row is the outermost in either case.
  const std::int32_t moved = back ? first + W : first;
  for (std::int32_t c = 0; c < W; ++c) {
    ModelPoint& p = o->points[moved + c];
    p = MeshLerp(centre, p, 1 - ratio);
  }
  return true;
}

// The smoothed row resampled into s segments of step x, appended to the object.
bool ResampleControlLineIntoRow(ObjectRecord* o, std::int32_t row, bool closed, std::int32_t s, double x) {
  const std::vector<ModelPoint> pts = RowCurvePoints(o, row);
  if (pts.empty()) return false;
  const std::int32_t count = static_cast<std::int32_t>(pts.size());
  if (!AppendMeshPoint(o, pts[0])) return false;
  // The start point is already appended, so an open row ends with s + 1 points and a closed one
  // with s, its closing segment running back to the first.
  for (std::int32_t k = 1; k <= s - (closed ? 1 : 0); ++k) {
    ModelPoint p = pts[0];
    // A row shorter than 0.0001 per step repeats its first point, so that it still fills its W
    // places in the grid. The end of an open row is taken from the curve itself, since k * x could
    // miss it by rounding.
    if (x >= 0.0001) p = (!closed && k == s) ? pts[count - 1] : PointAtArcLength(pts.data(), count, closed, k * x);
    if (!AppendMeshPoint(o, p)) return false;
  }
  return true;
}

// A temporary open or closed line through the points, as the project's next object.
std::int32_t AddTemporaryLine(std::int16_t window, const std::vector<ModelPoint>& pts, bool closed) {
  // Columns become real objects because BuildControlledCurve works on an object of the project.
  // The caller must note the last object index beforehand and drop the temporaries afterwards.
  if (GrowObjectArray(window, 1)) return -1;
  const std::int32_t index = ++*gWindowRecords[window].project.lastObject;
  const std::int32_t n = static_cast<std::int32_t>(pts.size());
  // A failed reservation has given the slot back itself.
  if (ReserveNewObjectArrays(window, index, 1, 1, n + 1, n + 1)) return -1;
  ObjectRecord* o = MeshObjectAt(window, index);
  std::vector<std::int32_t> ids;
  for (const ModelPoint& p : pts) ids.push_back(AddObjectPoint(o, &p));
  if (AddFace(o, n, ids.data()) != 1) return index;
  // The face's outline runs round, so for an open line the link between its last and first segment
  // is cut.
  if (!closed && o->lastSegment >= 0) {
    o->segments[0].previous = -1;
    o->segments[o->lastSegment].next = -1;
  }
  return index;
}

// Deletes from the end downward, so the indexes of the objects that stay do not change.
void DropTemporaryObjects(std::int16_t window, std::int32_t keepLast) {
  std::int32_t* last = gWindowRecords[window].project.lastObject;
  while (*last > keepLast) {
    DeleteObject(window, *last, 0);
    --*last;
  }
}

std::vector<ModelPoint> LinePoints(const ObjectRecord* o) { return LineObjectPoints(o); }

// The smoothed column's points at the row positions, k steps per span between them.
void ResampleAtControlLines(ObjectRecord* target, const std::vector<ModelPoint>& curve,
                            const std::vector<ModelPoint>& rows, bool ring, std::int32_t k, std::int32_t stride,
                            std::int32_t start) {
  // Places each row on the smoothed curve by its share of the straight polygon's length. With row
  // gaps of 10 and 30 and a curve 44 long, the scale is 44 / 40 = 1.1, so the middle row lands at
  // 11 along the curve. Each span between two such places is then cut into k equal steps.
  const std::int32_t nc = static_cast<std::int32_t>(curve.size());
  const std::int32_t nr = static_cast<std::int32_t>(rows.size());
  const double curveLength = PolylineLength(curve.data(), nc, ring);
  const double polygonLength = PolylineLength(rows.data(), nr, ring);
  std::vector<double> at(static_cast<std::size_t>(nr) + 1, 0.0);
  for (std::int32_t i = 1; i <= nr; ++i) {
    // Only a ring has a span from the last row back to the first; for it, i % nr wraps to row 0.
    if (i == nr && !ring) break;
    at[i] = at[i - 1] + MeshDistance(rows[i - 1], rows[i % nr]);
  }
  // Rows that nearly coincide give no usable ratio; scale 0 puts their points at the curve's start
  // instead of dividing by almost nothing.
  const double scale = polygonLength < 0.01 ? 0 : curveLength / polygonLength;
  std::int32_t position = 0;
  const std::int32_t spans = ring ? nr : nr - 1;
  for (std::int32_t i = 0; i < spans; ++i) {
    const double a = at[i] * scale, b = at[i + 1] * scale;
    for (std::int32_t j = 0; j < k; ++j)
      target->points[start + stride * position++] = PointAtArcLength(curve.data(), nc, ring, a + (b - a) * j / k);
  }
  // The loop writes the start of each span but not its end, so an open column still needs its last
  // point.
  if (!ring) target->points[start + stride * position] = curve.empty() ? rows.back() : curve.back();
}

// Expects R rows of W points in the object and leaves the final grid there, with faces where they
// must be built. On failure the object may be half changed; DeriveCMesh restores or deletes it.
std::int16_t DeriveDepthDirection(std::int16_t window, std::int32_t object, std::int32_t W, std::int32_t R,
                                  bool ring, bool closedRows, bool rebuild, std::int32_t lengthSegments) {
  WindowRecord& w = gWindowRecords[window];
  // Objects above this index are the temporary columns made here, and each exit below drops them.
  const std::int32_t keepLast = *w.project.lastObject;
  // The depth options hold the depth smoothing of this derivation (ChooseDepthSmoothing).
  const std::int16_t depthType = gCurveType[1];
  const double interval = gCurveSmoothInterval[1];
  // Written as a negated comparison so that a NaN interval is refused too.
  if (!(interval >= 1e-6)) {
    ShowError(kMeshMessages, 27);
    return 0;
  }
  // In these cases the depth keeps one mesh row for each row of the grid instead of dividing the
  // depth anew.
  const bool atControlLines = gCMeshParameters.depthMethod == 2 || gCMeshInterpolatedRows;
  // Columns through the rows, smoothed as depth curves.
  std::vector<std::vector<ModelPoint>> rowsOfColumn(W), curves(W);
  double total = 0;
  for (std::int32_t c = 0; c < W; ++c) {
    // The mesh is looked up again for each point, since the column added in the pass before may
    // have moved the object array.
    for (std::int32_t r = 0; r < R; ++r) rowsOfColumn[c].push_back(MeshObjectAt(window, object)->points[r * W + c]);
    const std::int32_t column = AddTemporaryLine(window, rowsOfColumn[c], ring);
    if (column < 0) {
      DropTemporaryObjects(window, keepLast);
      return 0;
    }
    // Type 0 leaves the column as the straight polyline through the rows.
    if (depthType != 0 &&
        BuildControlledCurve(window, column, 0, depthType, ring, 0, interval, 1, false, false, false) < 0) {
      DropTemporaryObjects(window, keepLast);
      return 0;
    }
    curves[c] = LinePoints(MeshObjectAt(window, column));
    total += PolylineLength(curves[c].data(), static_cast<std::int32_t>(curves[c].size()), ring);
  }
  // The curves are held as copies by now, so the temporary objects can go before the mesh's own
  // points grow.
  DropTemporaryObjects(window, keepLast);

  // The depth segment count.
  std::int32_t segments = 1;
  ControlParameters* params = MeshObjectAt(window, object)->controlParameters;
  if (gCMeshInterpolatedRows) {
    segments = R - 1;
  } else if (!rebuild || gCMeshParameters.adjust) {
    if (gCMeshParameters.depthMethod == 1) {
      segments = gCMeshParameters.depthSegments;
    } else if (gCMeshParameters.depthMethod == 2) {
      segments = R - 1;
    } else {
      // The mean column length sets one count for all columns, since a grid needs equal columns. A
      // total of 410 over 4 columns gives 102 after truncation, and at an interval of 10 that
      // makes 10 segments.
      const double mean = std::trunc(total / std::max<std::int32_t>(W, 1));
      const double count = std::trunc(mean / gCMeshParameters.depthInterval);
      // The negated form also catches the infinity or NaN that a zero interval would produce,
      // before the conversion to an integer.
      if (!(count <= 32500)) {
        ShowError(kMeshMessages, 28);
        return 0;
      }
      segments = count < 1 ? 1 : ClampToInteger<std::int32_t>(count);
    }
  } else {
    // A rebuild that does not adjust repeats the count stored with the mesh, so the grid keeps its
    // size and the existing faces still fit.
    segments = gCMeshParameters.depthMethod == 2 ? R - 1 : (params ? params->meshOption1 : R - 1);
  }
  if (segments < 1) segments = 1;
  // The count really used goes back into the parameters and the object, where the next rebuild
  // finds it.
  gCMeshParameters.depthSegments = static_cast<std::int16_t>(std::min<std::int32_t>(segments, 32767));
  if (params) params->meshOption1 = gCMeshParameters.depthSegments;

  // With two rows there is a single span, so counting per span would change nothing; three are
  // needed. Rows kept at their control lines rule it out.
  const bool perSegment =
      gCMeshParameters.depthMethod == 1 && gCMeshParameters.perSegment && R >= 3 && !atControlLines;
  const bool spans = perSegment || atControlLines;
  const std::int32_t k = perSegment ? segments : 1;
  // Number of mesh rows. Per span with k = 5 and R = 4, an open mesh gets 5 * 3 + 1 = 16 rows and
  // a ring 5 * 4 = 20. Without spans, 10 segments give 11 rows open and 10 in a ring.
  const std::int32_t count = spans ? k * (R - 1 + (ring ? 1 : 0)) + (ring ? 0 : 1) : segments + (ring ? 0 : 1);
  // The products are formed in double because they could overflow 32 bits before being compared.
  if (static_cast<double>(segments + 1) * (lengthSegments + 2) * (perSegment ? R : 1) > 32499 ||
      static_cast<double>(count) * W > 32499 * 4) {
    ShowError(kMeshMessages, 28);
    return 0;
  }

  ObjectRecord* o = MeshObjectAt(window, object);
  if (GrowObjectPoints(o, count * W - o->lastPoint)) {
    ReportMemoryError(1090, 115);
    return 0;
  }
  // From here the old grid is overwritten in place. That works because the columns and their
  // curves were copied out above.
  o->lastPoint = count * W - 1;
  for (std::int32_t c = 0; c < W; ++c) {
    const std::vector<ModelPoint>& curve = curves[c];
    if (!spans) {
      // Even spacing over the whole curve: the rows shape the column, but no mesh row need pass
      // through them.
      ResamplePolylineEvenly(o, curve.data(), static_cast<std::int32_t>(curve.size()), ring, W, c, segments);
    } else if (perSegment && depthType == 0) {
      // Straight columns need no arc length search: the points between two rows are interpolated
      // directly, and each row is met exactly.
      const std::vector<ModelPoint>& rows = rowsOfColumn[c];
      std::int32_t position = 0;
      const std::int32_t spanCount = ring ? R : R - 1;
      for (std::int32_t i = 0; i < spanCount; ++i)
        for (std::int32_t j = 0; j < k; ++j)
          o->points[c + W * position++] = MeshLerp(rows[i], rows[(i + 1) % R], static_cast<double>(j) / k);
      if (!ring) o->points[c + W * position] = rows[R - 1];
    } else {
      ResampleAtControlLines(o, curve, rowsOfColumn[c], ring, k, W, c);
    }
  }
  // A rebuild with the same grid moves only the points and keeps its faces, and with them what is
  // stored per face.
  if (!rebuild || gCMeshParameters.adjust || o->lastFace < 0) {
    o->lastFace = o->lastOutline = o->lastSegment = -1;
    if (!BuildMeshFaces(o, W - 1, closedRows, count, ring, gCMeshParameters.objectType)) return 0;
  }
  return 1;
}

}  // namespace

// Measures the smoothed curve points, not the control polygon, so the row must have been smoothed
// before.
double ControlLineLength(const ObjectRecord* object, std::int32_t row, bool closed) {
  const std::vector<ModelPoint> pts = RowCurvePoints(object, row);
  return PolylineLength(pts.data(), static_cast<std::int32_t>(pts.size()), closed);
}

void ResamplePolylineEvenly(ObjectRecord* target, const ModelPoint* source, std::int32_t count, bool closed,
                            std::int32_t stride, std::int32_t start, std::int32_t segments) {
  // The target must already hold room for the last index written. A length of 12 in 4 segments
  // gives points at 0, 3, 6 and 9, and for an open line also 12. With no source points nothing is
  // written.
  if (count <= 0 || segments < 1) return;
  const double total = PolylineLength(source, count, closed);
  const double step = total / segments;
  target->points[start] = source[0];
  const std::int32_t last = closed ? segments - 1 : segments;
  for (std::int32_t k = 1; k <= last; ++k) {
    ModelPoint p = source[0];
    if (total >= 0.0001) p = (!closed && k == segments) ? source[count - 1] : PointAtArcLength(source, count, closed, k * step);
    target->points[start + stride * k] = p;
  }
}

// Takes its data from gCurveWork and gCurvePolyline, so it must run before another curve build
// replaces their contents.
std::int32_t StoreControlLine(std::int16_t window, std::int32_t object, std::int32_t row, bool closed,
                              std::int16_t curveType, bool edit, bool storeInterval) {
  ObjectRecord* o = MeshObjectAt(window, object);
  if (!o->controls || row < 0 || row > o->lastControl) return -1;
  ControlRecord* r = &o->controls[row];
  if (!FillControlRecordFromWork(r, curveType, edit)) return -1;
  const std::int32_t last = gCurvePolyline.last;
  FreeControlAuxPoints(r);
  if (last >= 0) {
    // The last index is stored in 16 bits, so a longer curve is refused. The old points are
    // already freed here, and a failure leaves the row without curve points.
    if (last >= 32767 || GrowControlAuxPoints(r, static_cast<std::int16_t>(last + 1))) {
      ReportMemoryError(1114, last + 1);
      return -1;
    }
    for (std::int32_t i = 0; i <= last; ++i) r->curvePoints[i] = gCurvePolyline[i];
    r->lastCurvePoint = static_cast<std::int16_t>(last);
  }
  r->degree = static_cast<std::int16_t>(gCurveWork.degree);
  r->pointCount = static_cast<std::int16_t>(std::min<std::int32_t>(gCurveWork.pointCount, 32767));
  r->curveType = curveType;
  r->closedFlag = closed ? 1 : 0;
  if (storeInterval) r->smoothInterval = gCurveSmoothInterval[0];
  return object;
}

// Empties the polyline first, so that a failure does not leave another row's points in it. A row
// without curve points counts as success with an empty polyline.
std::int16_t LoadControlLinePoints(const ObjectRecord* object, std::int32_t row) {
  gCurvePolyline.last = -1;
  if (!object->controls || row < 0 || row > object->lastControl) return 0;
  const std::vector<ModelPoint> pts = RowCurvePoints(object, row);
  if (!GrowCurvePointWork(-1, static_cast<std::int32_t>(pts.size()) + 5)) return 0;
  for (const ModelPoint& p : pts) gCurvePolyline[++gCurvePolyline.last] = p;
  return 1;
}

// The control points themselves become the row's curve. With append they also go straight into the
// mesh as a grid row; without it the caller resamples the curve later.
std::int32_t MakeStraightControlLine(std::int16_t window, std::int32_t object, std::int32_t row, bool append) {
  ObjectRecord* o = MeshObjectAt(window, object);
  if (!o->controls || row < 0 || row > o->lastControl) return -1;
  ControlRecord* r = &o->controls[row];
  r->curveType = 0;
  r->degree = 0;
  r->pointCount = 0;
  FreeControlKnots(r);
  FreeControlWeights(r);
  FreeControlAuxPoints(r);
  const std::int32_t last = r->controlPoints ? std::min<std::int32_t>(r->lastControlPoint, r->controlPointCapacity - 1) : -1;
  if (last >= 0) {
    if (GrowControlAuxPoints(r, static_cast<std::int16_t>(last + 1))) {
      ReportMemoryError(1116, last + 1);
      return -1;
    }
    for (std::int32_t i = 0; i <= last; ++i) r->curvePoints[i] = r->controlPoints[i];
    r->lastCurvePoint = static_cast<std::int16_t>(last);
  }
  if (append)
    for (std::int32_t i = 0; i <= last; ++i)
      if (AddObjectPoint(o, &o->controls[row].controlPoints[i]) < 0) return -1;
  return 0;
}

// Appends to the faces the object has, so a caller replacing them clears the last face, outline
// and segment first. Faces run along the depth within a column, then on to the next column.
std::int16_t BuildMeshFaces(ObjectRecord* o, std::int32_t lastColumn, bool closedRows, std::int32_t rows, bool ring,
                            std::uint8_t objectType) {
  const std::int32_t W = lastColumn + 1;
  const std::int32_t gaps = ring ? rows : rows - 1;
  const std::int32_t columns = closedRows ? W : W - 1;
  for (std::int32_t a = 0; a < columns; ++a)
    for (std::int32_t i = 0; i < gaps; ++i) {
      const std::int32_t next = (i + 1) % rows, b = (a + 1) % W;
      // With W = 4 and closed rows, i = 1 and a = 3 give next = 2 and b = 0, thus points 7, 11, 8
      // and 4: the wrap joins the last column to the first.
      const std::int32_t quad[4] = {i * W + a, next * W + a, next * W + b, i * W + b};
      if (AddFace(o, 4, quad) != 1) return 0;
    }
  if ((objectType == 1 || objectType == 2) && !ring) {
    std::vector<std::int32_t> cap;
    for (std::int32_t c = 0; c < W; ++c) cap.push_back(c);
    if (AddFace(o, W, cap.data()) != 1) {
      ReportMemoryError(1090, 114);
      return 0;
    }
    cap.clear();
    for (std::int32_t c = 0; c < W; ++c) cap.push_back((rows - 1) * W + c);
    if (AddFace(o, W, cap.data()) != 1) {
      ReportMemoryError(1090, 114);
      return 0;
    }
    // Both caps list their points in the same column order, so one must be reversed for the two to
    // face opposite ways.
    ReverseFace(o, o->lastFace);
  }
  return 1;
}

std::int16_t DeriveCMesh(std::int16_t window, std::int32_t object, std::int32_t lastRow, bool ring,
                         std::int32_t lastControl, bool closed, std::int32_t lengthSegments, bool rebuild,
                         std::int32_t firstRow, std::int32_t lastRowToSmooth, bool edit, bool queryOverrides) {
  WindowRecord& w = gWindowRecords[window];
  // Declared before the options are first changed, so that what it saves are the caller's values.
  const SmoothingOptionsKept kept;
  // A rebuild keeps the mesh as it was until the new one is whole.
  if (rebuild && SaveObjectBackup(MeshObjectAt(window, object)) != 1) {
    ReportMemoryError(1090, 113);
    return 0;
  }
  // Message 0 ends without showing one here. A new mesh leaves its group as well, and the object
  // count drops only when the mesh was the last object.
  auto fail = [&](std::int16_t message) -> std::int16_t {
    if (message > 0) ShowError(kMeshMessages, message);
    if (rebuild) {
      RestoreObjectBackup(MeshObjectAt(window, object));
    } else {
      RemoveGroupNode(w.project.groupNodes, MeshObjectAt(window, object)->groupNode);
      DeleteObject(window, object, 0);
      if (object == *w.project.lastObject) --*w.project.lastObject;
    }
    return 0;
  };
  ObjectRecord* o = MeshObjectAt(window, object);
  if (!o->controls || lastRow < 1 || lastRow > o->lastControl) return fail(12);
  // The Query's records are this mesh's when there is one for each of its rows.
  const bool query = queryOverrides && gMeshSmoothingLast == o->lastControl + 1;
  ChooseDepthSmoothing(o, rebuild, query);
  // A ring has no ends to round.
  const std::uint8_t e = gCMeshParameters.objectType < 3 ? gCMeshParameters.roundedEnds : 0;
  const bool roundFront = e == 1 || e == 2, roundBack = e == 2 || e == 3;
  const std::int32_t previousPoints = o->lastPoint;
  // The rows are appended from index 0 again; the old last point is kept to tell later whether the
  // grid's size has changed.
  o->lastPoint = -1;
  std::int32_t W = 0;
  std::int32_t rows = 0;
  // At Control Points skips smoothing and resampling: the control points are the row, and the
  // range of rows to smooth plays no part.
  if (gCMeshParameters.lengthMethod == 2) {
    W = lastControl + 1;
    for (std::int32_t r = 0; r <= lastRow; ++r) {
      if (MakeStraightControlLine(window, object, r, true) < 0) return fail(0);
      o = MeshObjectAt(window, object);
      // A row with another number of points would shift each later one against its columns, so the
      // derivation stops.
      if (o->lastPoint + 1 != (rows + 1) * W) return fail(12);
      ++rows;
      if ((r == 0 && roundFront) || (r == lastRow && roundBack)) {
        if (!AddRoundedEndRow(o, (rows - 1) * W, W, r == lastRow && roundBack && !(r == 0 && roundFront), closed))
          return fail(0);
        ++rows;
      }
    }
  } else {
    // Rows outside the range keep the curve points of an earlier derivation. This lets a drag
    // smooth only what it touched, while the resampling below still takes each row.
    for (std::int32_t r = std::max<std::int32_t>(firstRow, 0); r <= std::min(lastRowToSmooth, lastRow); ++r) {
      const ControlRecord& record = MeshObjectAt(window, object)->controls[r];
      if (query) {
        const MeshSmoothing& m = gMeshSmoothings[r + 1];
        UseSmoothing(0, m.type, m.degree, m.pointCount, m.interval);
      }
      // A type of -1 means the row has no smoothing of its own yet. Otherwise its stored type and
      // interval hold unless the options or the Query override them.
      const bool fromOptions = record.curveType == -1 || gCurveAdjustToNewParameters[0] || query;
      const std::int16_t type = fromOptions ? gCurveType[0] : record.curveType;
      const double interval = fromOptions ? gCurveSmoothInterval[0] : record.smoothInterval;
      if (!(interval >= 1e-6)) return fail(27);
      if (type == 0) {
        if (MakeStraightControlLine(window, object, r, false) < 0) return fail(0);
      } else if (BuildControlledCurve(window, object, r, type, closed, 0, interval, 0, record.curveType != -1, true,
                                      edit) < 0) {
        return fail(0);
      }
    }
    o = MeshObjectAt(window, object);
    // Computed only now because it needs the smoothed lengths, and it replaces the count passed
    // in. Rows of 95 and 105 at an interval of 10 have a mean of 100 and get 10 segments.
    if (gCMeshParameters.adjust && gCMeshParameters.lengthMethod == 0) {
      double total = 0;
      for (std::int32_t r = 0; r <= lastRow; ++r) total += ControlLineLength(o, r, closed);
      const double count = std::trunc(total / (lastRow + 1) / gCMeshLengthInterval);
      if (!(count <= 32500)) return fail(28);
      lengthSegments = count < 1 ? 1 : ClampToInteger<std::int32_t>(count);
    }
    if (lengthSegments < 1) lengthSegments = 1;
    // Points per row: 10 segments make 11 points in an open row and 10 in a closed one.
    W = lengthSegments - (closed ? 1 : 0) + 1;
    for (std::int32_t r = 0; r <= lastRow; ++r) {
      // The step differs from row to row while the count is the same, which keeps the columns
      // lined up.
      const double x = ControlLineLength(o, r, closed) / lengthSegments;
      if (!ResampleControlLineIntoRow(o, r, closed, lengthSegments, x)) return fail(0);
      o = MeshObjectAt(window, object);
      ++rows;
      if (o->lastPoint + 1 != rows * W) return fail(12);
      if ((r == 0 && roundFront) || (r == lastRow && roundBack)) {
        if (!AddRoundedEndRow(o, (rows - 1) * W, W, r == lastRow && roundBack && !(r == 0 && roundFront), closed))
          return fail(0);
        ++rows;
      }
    }
    // A single net row rounded at both ends gets its back row after the front row.
  }
  o = MeshObjectAt(window, object);
  const std::int16_t depthType = gCurveType[1];
  const bool atControlLines = gCMeshParameters.depthMethod == 2 || gCMeshInterpolatedRows;
  // Only straight columns with the rows left at their control lines need no depth pass; the grid
  // built above is then final and lacks just its faces.
  if (depthType != 0 || !atControlLines) {
    if (!DeriveDepthDirection(window, object, W, rows, ring, closed, rebuild, lengthSegments)) return fail(0);
  } else if (!rebuild || gCMeshParameters.adjust || previousPoints != o->lastPoint || o->lastFace < 0) {
    o->lastFace = o->lastOutline = o->lastSegment = -1;
    if (!BuildMeshFaces(o, W - 1, closed, rows, ring, gCMeshParameters.objectType)) return fail(0);
  }
  o = MeshObjectAt(window, object);
  LinkMateSegments(o);
  // The caps cover only the two end rows; with open rows the sides are still free and are covered
  // here.
  if (gCMeshParameters.objectType == 2 && !closed) CloseFreeEdgesWithFace(o);
  if (gCMeshParameters.triangulate && !TriangulateObject(window, object, 0, 0, nullptr)) return fail(0);
  // The backup is given up only after the last step that can fail.
  if (rebuild) DiscardObjectBackup();
  return 1;
}

std::int16_t GenerateRoundingMesh(std::int16_t window, std::int32_t mesh, std::int32_t lastControl,
                                  std::int32_t depthSegments, double interval) {
  // The rounding sets the generator up for this one mesh and gives the user's options back.
  const CMeshParameters parameters = gCMeshParameters;
  // These are kept here because DeriveCMesh puts back only the smoothing options it found, which
  // are the ones set below.
  const std::uint8_t interpolated = gCMeshInterpolatedRows;
  const std::uint8_t type = gCurveType[1], adjust = gCurveAdjustToNewParameters[1];
  const double smoothing = gCurveSmoothInterval[1];
  gCMeshParameters.adjust = 1;
  gCMeshParameters.depthMethod = 1;
  gCMeshParameters.depthSegments = static_cast<std::int16_t>(std::clamp<std::int32_t>(depthSegments, 1, 32767));
  gCMeshParameters.perSegment = 0;
  gCMeshParameters.lengthMethod = 2;
  gCMeshParameters.roundedEnds = 0;
  gCMeshParameters.twoSided = 0;
  gCMeshParameters.triangulate = 0;
  gCMeshParameters.objectType = 0;
  // Left on, this would force one segment per row gap and ignore depthSegments.
  gCMeshInterpolatedRows = 0;
  gCurveType[1] = 7;
  gCurveAdjustToNewParameters[1] = 1;
  gCurveSmoothInterval[1] = interval;
  // Three closed rows, 0 to 2. A closed row of lastControl + 1 points has as many segments; since
  // the points are taken directly, that count only enters the size limit of the depth pass.
  const std::int16_t made =
      DeriveCMesh(window, mesh, 2, false, lastControl, true, lastControl + 1, false, 0, 2, false, false);
  gCMeshParameters = parameters;
  gCMeshInterpolatedRows = interpolated;
  gCurveType[1] = type;
  gCurveAdjustToNewParameters[1] = adjust;
  gCurveSmoothInterval[1] = smoothing;
  return made;
}

void InstallRoundingMeshGenerator() { gRoundingMeshGenerator.Install({.generate = GenerateRoundingMesh}); }
