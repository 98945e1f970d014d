#include "display/hiddenlines.h"
#include "display/instancesceneentries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "display/depthsort.h"
#include "display/images.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "symbols/instancescenes.h"
#include "toolbox/devices.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/windows.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/projector.h"
#include "views/redraw.h"
#include "views/viewclip.h"
#include "views/viewstate.h"

namespace {

double gTolerance = 1e-6;
std::size_t gGridEntries = 0;

// A polygon over more cells than this is kept in one list of large polygons instead,
// so that the grid's memory stays in proportion to the polygons.
constexpr int kCellsPerPolygon = 64;

// The polygons of the depth list in a grid over x and y; each cell lists its polygons
// in list order (ascending greatest depth), so the nearer ones are found by a search.
// Polygons that reach over many cells are listed once, in the same order, in large.
struct LineGrid {
  double x0 = 0, y0 = 0, cw = 1, ch = 1;
  int nx = 1, ny = 1;
  std::vector<std::vector<ScenePolygon*>> cells;
  std::vector<ScenePolygon*> large;

  int CellX(double x) const { return GridCell(x, x0, cw, nx); }
  int CellY(double y) const { return GridCell(y, y0, ch, ny); }
};

struct Run {
  std::int16_t window = -1;
  std::uint8_t options = 0;
  double cosineLimit = -2;
  std::vector<EdgeSegment> stack;
  std::vector<ScenePolygon*> candidates;
  std::vector<ModelPoint> crossings;
  LineGrid grid;
  std::uint32_t stamp = 1;
  std::FILE* image = nullptr;
  bool toImage = false;
  bool imageFailed = false;  // a block did not reach the image: it is not written on
  bool stopped = false;
  std::int32_t openShapeObject = 0;
  // Edges of each scene entry by their two point records, for the angle rule.
  std::unordered_map<const SceneObject*, std::unordered_multimap<std::uint64_t, ScenePolygon*>> edgeMaps;
};

Run* gRun = nullptr;

std::uint64_t PointKey(const RingVertex& v) { return (static_cast<std::uint64_t>(v.source) << 32) | static_cast<std::uint32_t>(v.point); }
std::uint64_t EdgeKey(const RingVertex& a, const RingVertex& b) { return PointKey(a) * 0x9E3779B97F4A7C15ull ^ PointKey(b); }

bool Push(const EdgeSegment& s) {
  try {
    gRun->stack.push_back(s);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool Reserve(std::size_t more) {
  try {
    const std::size_t want = gRun->stack.size() + more;
    if (want > gRun->stack.capacity()) gRun->stack.reserve((want + 49) / 50 * 50);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

ScenePolygon* LastPolygon() {
  HiddenScene* s = gScene;
  return s && s->tail && s->tail->previous != s->head ? s->tail->previous : nullptr;
}

std::int16_t FaceColour(std::int16_t window, std::int32_t object, std::int32_t face) {
  const WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return 1;
  const ObjectRecord& o = w.project.objects[object];
  return GetFaceAttributeShort(&o, face, kTagColor, 1);
}

bool EdgeOnBackFace(const ScenePolygon* polygon, const RingVertex& from, const RingVertex& to) {
  const SceneObject* e = polygon->owner;
  for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
    const ScenePolygon* q = e->polygon(j);
    if (q == polygon || q->face != polygon->face || q->facing >= 0 || q->lastVertex < 0 || (q->flags & kPolyHiddenAny))
      continue;
    for (std::int16_t i = 0; i <= q->lastVertex; ++i) {
      const RingVertex& v = q->ring[static_cast<std::size_t>(i)];
      const RingVertex& u = q->ring[static_cast<std::size_t>(v.previous)];
      if (SamePointRecord(v, from) && SamePointRecord(u, to)) return true;
    }
  }
  return false;
}

// The polygons of the entry that face the viewer, by their edges.
const std::unordered_multimap<std::uint64_t, ScenePolygon*>& EdgeMap(const SceneObject* e) {
  auto found = gRun->edgeMaps.find(e);
  if (found != gRun->edgeMaps.end()) return found->second;
  auto& map = gRun->edgeMaps[e];
  for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
    ScenePolygon* q = e->polygon(j);
    if (q->lastVertex < 1 || !(q->flags & kPolyDrawable) || q->facing <= 0) continue;
    for (std::int16_t i = 0; i <= q->lastVertex; ++i) {
      const RingVertex& v = q->ring[static_cast<std::size_t>(i)];
      map.emplace(EdgeKey(q->ring[static_cast<std::size_t>(v.previous)], v), q);
    }
  }
  return map;
}

bool CollectPolygonEdges(ScenePolygon* polygon) {
  if (!Reserve(static_cast<std::size_t>(polygon->lastVertex + 1))) return false;
  const bool angleRule = (gRun->options & kHiddenEdgeAngle) != 0;
  ScenePolygon* first = LastPolygon();
  for (std::int16_t i = 0; i <= polygon->lastVertex; ++i) {
    const RingVertex& v = polygon->ring[static_cast<std::size_t>(i)];
    const RingVertex& u = polygon->ring[static_cast<std::size_t>(v.previous)];
    if (!v.edge && !EdgeOnBackFace(polygon, u, v)) continue;
    if (angleRule) {
      const auto& map = EdgeMap(polygon->owner);
      auto range = map.equal_range(EdgeKey(v, u));
      bool dropped = false;
      for (auto it = range.first; it != range.second; ++it) {
        const ScenePolygon* q = it->second;
        if (q == polygon || q->face == polygon->face) continue;
        // The reversed edge, as point records.
        bool has = false;
        for (std::int16_t k = 0; k <= q->lastVertex && !has; ++k) {
          const RingVertex& b = q->ring[static_cast<std::size_t>(k)];
          has = SamePointRecord(b, u) && SamePointRecord(q->ring[static_cast<std::size_t>(b.previous)], v);
        }
        if (!has) continue;
        const auto& normals = polygon->owner->faceNormals;
        const ModelPoint& n1 = normals[static_cast<std::size_t>(polygon->faceSlot)];
        const ModelPoint& n2 = normals[static_cast<std::size_t>(q->faceSlot)];
        const double d = n1.x * n2.x + n1.y * n2.y + n1.z * n2.z;
        dropped = !(std::fabs(d - gRun->cosineLimit) < 1e-8 || d < gRun->cosineLimit);
        break;
      }
      if (dropped) continue;
    }
    if (SamePointRecord(u, v)) continue;
    EdgeSegment s{VertexPoint(polygon->owner, u), VertexPoint(polygon->owner, v),
                  static_cast<std::int16_t>(polygon->owner->key), static_cast<std::int16_t>(polygon->face), polygon, first};
    if (!Push(s)) return false;
  }
  return true;
}

// Output: two records per visible segment, drawn and stored in blocks of 25 segments.
bool FlushOutput() {
  if (gDisplayListBlock.last < 0) return true;
  const std::int16_t drawn = DrawDisplayListBlock(gRun->window);
  if (gRun->toImage && gRun->image && !gRun->imageFailed && WriteDisplayListBlock(gRun->image) != 0)
    gRun->imageFailed = true;
  gDisplayListBlock.last = -1;
  return drawn != -999;
}

bool Emit(const EdgeSegment& s) {
  std::int16_t colour;
  if (s.source && s.source->faceSlot >= 0 &&
      static_cast<std::size_t>(s.source->faceSlot) < s.source->owner->faceShades.size())
    colour = s.source->owner->faceShades[static_cast<std::size_t>(s.source->faceSlot)].colour;
  else if (s.face < 0)
    colour = static_cast<std::int16_t>(-s.face);
  else
    colour = FaceColour(gRun->window, s.object, s.face);
  DisplayListBlock& b = gDisplayListBlock;
  b.records[++b.last] = DisplayListRecord{static_cast<float>(s.start.x), static_cast<float>(s.start.y),
                                          static_cast<std::uint8_t>(colour), 0};
  b.records[++b.last] = DisplayListRecord{static_cast<float>(s.end.x), static_cast<float>(s.end.y),
                                          static_cast<std::uint8_t>(colour), 0};
  if (b.last + 1 >= kDisplayListBlockRecords) return FlushOutput();
  return true;
}

bool OnEdgeOfEdge(const ScenePolygon* p, std::int16_t edgeA, std::int16_t whereA, std::int16_t edgeB,
                  std::int16_t whereB) {
  // Corners of each end: the corner it lies at, or the two corners of its edge.
  auto cornerAt = [&](std::int16_t edge, std::int16_t where) {
    return where == 1 ? edge : (where == 2 ? NextCorner(p, edge) : static_cast<std::int16_t>(-1));
  };
  const std::int16_t ca = cornerAt(edgeA, whereA), cb = cornerAt(edgeB, whereB);
  if (ca < 0 && cb < 0) return edgeA == edgeB;
  if (ca >= 0 && cb >= 0) return ca != cb && (NextCorner(p, ca) == cb || NextCorner(p, cb) == ca);
  // One end between the corners of its edge, the other at one of those corners.
  const std::int16_t edge = ca < 0 ? edgeA : edgeB;
  const std::int16_t corner = ca < 0 ? cb : ca;
  return corner == edge || corner == NextCorner(p, edge);
}

// 1 when the segment needs no splitting by the polygon.
std::int16_t SegmentEndsOnPolygon(const ScenePolygon* p, const ModelPoint& start, const ModelPoint& end,
                                  bool* bothInside) {
  *bothInside = false;
  std::int16_t ea = 0, wa = 0, eb = 0, wb = 0;
  const std::int16_t a = PointOnPolygonOutline(p, start, &ea, &wa);
  if (a == -1) {
    const std::int16_t b = PointOnPolygonOutline(p, end, &eb, &wb);
    if (b != -1) return 0;
    return OnEdgeOfEdge(p, ea, wa, eb, wb) ? 1 : 0;
  }
  if (a == 1) {
    const std::int16_t b = PointOnPolygonOutline(p, end, &eb, &wb);
    if (b == 1) {
      *bothInside = true;
      return 1;
    }
  }
  return 0;
}

// Splits the segment where the polygon's outline crosses it in front of nothing but
// the polygon: 1 replaced by pieces, 0 not crossed, -1 memory.
std::int16_t SplitSegmentAtOutline(const ScenePolygon* p, const EdgeSegment& seg, ScenePolygon* occluder) {
  const ModelPoint& s = seg.start;
  const ModelPoint& e = seg.end;
  const double dx = e.x - s.x, dy = e.y - s.y;
  const bool alongY = std::fabs(dx) < std::fabs(dy);
  const double t = gTolerance;
  // Room for a crossing with every edge of the outline.
  std::vector<ModelPoint>& found = gRun->crossings;
  found.clear();
  int count = 0;
  const std::int16_t firstCorner = FirstCorner(p);
  if (firstCorner < 0) return 0;
  std::int16_t c = firstCorner;
  for (std::int16_t n = 0; n <= p->lastVertex; ++n) {
    const std::int16_t d = NextCorner(p, c);
    const ModelPoint& a = VertexPoint(p, c);
    const ModelPoint& b = VertexPoint(p, d);
    c = d;
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double den = dx * ey - dy * ex;
    // Parallel lines (directions within a thousandth) have no crossing.
    const double ls = std::hypot(dx, dy), le = std::hypot(ex, ey);
    if (ls == 0 || le == 0 || std::fabs(den) <= 0.001 * ls * le) {
      if (c == firstCorner) break;
      continue;
    }
    const double u = ((a.x - s.x) * ey - (a.y - s.y) * ex) / den;  // along the segment
    const double x = s.x + u * dx, y = s.y + u * dy;
    const bool keep = [&] {
      if (std::fabs(x - s.x) <= t && std::fabs(y - s.y) <= t) return false;
      if (std::fabs(x - e.x) <= t && std::fabs(y - e.y) <= t) return false;
      const double sv = alongY ? y : x, s0 = alongY ? s.y : s.x, s1 = alongY ? e.y : e.x;
      if (!(sv > std::min(s0, s1) && sv < std::max(s0, s1))) return false;
      const bool edgeAlongY = std::fabs(ex) < std::fabs(ey);
      const double ev = edgeAlongY ? y : x, e0 = edgeAlongY ? a.y : a.x, e1 = edgeAlongY ? b.y : b.x;
      if (ev < std::min(e0, e1) - 1e-6 || ev > std::max(e0, e1) + 1e-6) return false;
      for (int k = 0; k < count; ++k)
        if (std::fabs(found[k].x - x) <= t && std::fabs(found[k].y - y) <= t) return false;
      return true;
    }();
    if (keep) {
      const double along = alongY ? (y - s.y) / dy : (x - s.x) / dx;
      const ModelPoint point{x, y, s.z + along * (e.z - s.z)};
      if (p->lastVertex < 1 || SideOfPolygonPlane(VertexPoint(p, 0), VertexPoint(p, 1), p->plane, point) >= 0) {
        found.push_back(point);
        ++count;
      }
    }
    if (c == firstCorner) break;
  }
  if (count == 0) return 0;
  std::sort(found.begin(), found.end(), [&](const ModelPoint& a, const ModelPoint& b) {
    return alongY ? std::fabs(a.y - s.y) < std::fabs(b.y - s.y) : std::fabs(a.x - s.x) < std::fabs(b.x - s.x);
  });
  if (!Reserve(static_cast<std::size_t>(count + 1))) return -1;
  ModelPoint from = s;
  for (int k = 0; k <= count; ++k) {
    const ModelPoint to = k < count ? found[k] : e;
    if (!Push(EdgeSegment{from, to, seg.object, seg.face, seg.source, occluder})) return -1;
    from = to;
  }
  return 1;
}

// Candidates that may cover the segment, nearest first: polygons up to its first
// occluder in list order whose greatest depth reaches the segment.
void Candidates(const EdgeSegment& seg, double xMin, double xMax, double yMin, double yMax, double zMin) {
  LineGrid& g = gRun->grid;
  std::vector<ScenePolygon*>& out = gRun->candidates;
  out.clear();
  const double limit = seg.firstOccluder ? seg.firstOccluder->rank : -1;
  const std::uint32_t stamp = ++gRun->stamp;
  // Ranks ascend along a cell; so do greatest depths.
  auto take = [&](const std::vector<ScenePolygon*>& cell) {
    auto hi = std::upper_bound(cell.begin(), cell.end(), limit, [](double r, const ScenePolygon* p) { return r < p->rank; });
    auto lo = std::lower_bound(cell.begin(), hi, zMin, [](const ScenePolygon* p, double z) { return p->bounds[5] < z; });
    for (auto it = lo; it != hi; ++it) {
      ScenePolygon* p = *it;
      if (p->stamp == stamp) continue;
      p->stamp = stamp;
      if (p->bounds[0] > xMax || p->bounds[2] < xMin || p->bounds[1] > yMax || p->bounds[3] < yMin) continue;
      out.push_back(p);
    }
  };
  const int i0 = g.CellX(xMin), i1 = g.CellX(xMax), j0 = g.CellY(yMin), j1 = g.CellY(yMax);
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) take(g.cells[static_cast<std::size_t>(j * g.nx + i)]);
  if (!g.large.empty()) take(g.large);
  std::sort(out.begin(), out.end(), [](const ScenePolygon* a, const ScenePolygon* b) { return a->rank > b->rank; });
}

// Tests the segment against the polygons before it; true when it is to be drawn.
// A split replaces it by pieces (pushed) and it is not drawn.
int TestSegment(const EdgeSegment& seg) {
  const double xMin = std::min(seg.start.x, seg.end.x), xMax = std::max(seg.start.x, seg.end.x);
  const double yMin = std::min(seg.start.y, seg.end.y), yMax = std::max(seg.start.y, seg.end.y);
  const double zMin = std::min(seg.start.z, seg.end.z);
  const bool solid = (gRun->options & kHiddenTransparentSolid) != 0;
  Candidates(seg, xMin, xMax, yMin, yMax, zMin);
  for (ScenePolygon* p : gRun->candidates) {
    // Its own face (the parts of an instance share their object's key).
    if (p->face == seg.face && p->owner->key == seg.object && (!seg.source || p->owner == seg.source->owner)) continue;
    if (!solid && (p->flags & kPolyTransparent)) continue;
    bool bothInside = false;
    const std::int16_t r = SegmentEndsOnPolygon(p, seg.start, seg.end, &bothInside);
    if (r == 0) {
      const std::int16_t split = SplitSegmentAtOutline(p, seg, p);
      if (split < 0) return -1;
      if (split == 1) return 0;
      if (SegmentHiddenByPolygon(seg, p)) return 0;
    }
    if (bothInside && SegmentHiddenByPolygon(seg, p)) return 0;
  }
  return 1;
}

void BuildGrid() {
  HiddenScene* s = gScene;
  LineGrid& g = gRun->grid;
  double b[4];
  const std::size_t n = RankDepthList(b);
  const int side = std::clamp(ClampToInteger<int>(std::sqrt(static_cast<double>(n) / 2)), 1, 256);
  g.nx = g.ny = side;
  g.x0 = n ? b[0] : 0, g.y0 = n ? b[1] : 0;
  g.cw = n ? std::max((b[2] - b[0]) / side, 1e-9) : 1;
  g.ch = n ? std::max((b[3] - b[1]) / side, 1e-9) : 1;
  g.cells.assign(static_cast<std::size_t>(side * side), {});
  g.large.clear();
  gGridEntries = 0;
  for (ScenePolygon* p = s->head->next; p != s->tail; p = p->next) {
    const int i0 = g.CellX(p->bounds[0]), i1 = g.CellX(p->bounds[2]), j0 = g.CellY(p->bounds[1]), j1 = g.CellY(p->bounds[3]);
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > kCellsPerPolygon) {
      g.large.push_back(p);
      ++gGridEntries;
      continue;
    }
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) g.cells[static_cast<std::size_t>(j * side + i)].push_back(p);
    gGridEntries += static_cast<std::size_t>((i1 - i0 + 1) * (j1 - j0 + 1));
  }
}

// An open shape's segment from world to view space (y as the scene keeps it), cut
// where it leaves the view volume in depth: in perspective at the eye plane, or at
// hither and yon with "Clip Hither/Yon", before the division; in a parallel view at
// hither and yon with "Clip Hither/Yon". False when nothing of it is left.
bool ProjectOpenSegment(std::int16_t window, ModelPoint* a, ModelPoint* b) {
  const WindowRecord& w = gWindowRecords[window];
  std::int16_t moved[2];
  if (w.projectionKind & kPerspective) {
    const Matrix4& m = w.clipHitherYon ? w.viewProjection : w.wideViewProjection;
    double p[4], q[4];
    for (int c = 0; c < 4; ++c) {
      p[c] = views::Homogeneous(m, a->x, a->y, a->z, c);
      q[c] = views::Homogeneous(m, b->x, b->y, b->z, c);
    }
    if (!ClipSegmentHomogeneousDepth(p, q, moved)) return false;
    // Into the view space of the scene, which the wide pair maps: the pairs share x, y
    // and w and differ in z only.
    Matrix4 wide;
    SetIdentityMatrix(&wide);
    MakePerspectiveMatrix(&wide, w.viewAngle, kWideYon, kWideHither, 1);
    for (auto [h, out] : {std::pair{p, a}, std::pair{q, b}}) {
      const double hw = h[3] > 0x1p-126 ? h[3] : 0x1p-126;
      const double x = h[0] / hw, y = h[1] / hw, z = -(wide.m[2][2] * h[3] + wide.m[3][2]) / hw;
      const Matrix4& v = w.wideWindowMatrix;
      *out = ModelPoint{views::Homogeneous(v, x, y, z, 0), views::Homogeneous(v, x, y, z, 1),
                        views::Homogeneous(v, x, y, z, 2)};
    }
  } else {
    ProjectToView(window, a);
    ProjectToView(window, b);
    if (w.clipHitherYon) {
      ModelPoint eye = w.viewPoint;
      ProjectToView(window, &eye);
      if (!ClipSegmentDepth(eye.z - w.hither, eye.z - w.yon, a, b, moved)) return false;
    }
  }
  if (!ClipSegmentToView(window, a, b)) return false;
  a->y = -a->y, b->y = -b->y;
  return true;
}

// The open outlines of the next object that has some, projected and cut at the
// polygons' planes: 2 pushed, 0 none left, 1 memory.
std::int16_t CollectOpenShapeSegments() {
  const std::int16_t window = gRun->window;
  const WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject) return 0;
  for (; gRun->openShapeObject <= *w.project.lastObject; ++gRun->openShapeObject) {
    const std::int32_t index = gRun->openShapeObject;
    const ObjectRecord& o = w.project.objects[index];
    if (o.lastFace < 0 && !o.symbol) continue;
    if (GetObjectAttributeShort(&o, MakeAttributeTag("OATR")) & kObjectGhosted) continue;
    if (ObjectLayerState(window, index) != 1) continue;
    const std::size_t first = gRun->stack.size();
    if (o.symbol) {
      // Counted first, without placing anything: most definitions hold none.
      std::int32_t lines = 0;
      if (CountInstanceLines(window, index, &lines) != 0 || lines == 0) continue;
      // An instance's open outlines, in their colours (a negative face carries it).
      bool pushed = true;
      EmitInstanceSceneLines(window, index, [&](const ModelPoint& start, const ModelPoint& end, std::int16_t colour) {
        ModelPoint a = start, b = end;
        if (!pushed || !ProjectOpenSegment(window, &a, &b)) return;
        pushed = Push(EdgeSegment{a, b, static_cast<std::int16_t>(index), static_cast<std::int16_t>(-std::max<std::int16_t>(colour, 1)),
                                  nullptr, LastPolygon()});
      });
      if (!pushed) return 1;
    }
    for (std::int32_t f = 0; f <= o.lastFace && !o.symbol; ++f) {
      const std::int32_t outline = o.faces[f].firstOutline;
      if (outline < 0) continue;
      const std::int32_t s0 = o.outlines[outline].firstSegment;
      if (s0 < 0 || o.segments[s0].previous != -1) continue;
      for (std::int32_t seg = s0, guard = 0; seg >= 0 && o.segments[seg].next >= 0 && guard <= o.lastSegment; ++guard) {
        const std::int32_t next = o.segments[seg].next;
        ModelPoint a = o.points[o.segments[seg].startPoint];
        ModelPoint b = o.points[o.segments[next].startPoint];
        seg = next;
        if (!ProjectOpenSegment(window, &a, &b)) continue;
        if (!Push(EdgeSegment{a, b, static_cast<std::int16_t>(index), static_cast<std::int16_t>(f), nullptr, LastPolygon()}))
          return 1;
      }
    }
    if (gRun->stack.size() == first) continue;
    // Cut each pushed segment where it passes through a polygon's plane inside its outline.
    for (std::size_t k = first; k < gRun->stack.size(); ++k) {
      for (ScenePolygon* p = LastPolygon(); p && p != gScene->head; p = p->previous) {
        EdgeSegment& s = gRun->stack[k];
        const FacePlane& f = p->plane;
        const double u = f.a * s.start.x + f.b * s.start.y + f.c * s.start.z + f.d;
        const double v = f.a * s.end.x + f.b * s.end.y + f.c * s.end.z + f.d;
        if (!((u >= 1e-9 && v <= -1e-9) || (u <= -1e-9 && v >= 1e-9))) continue;
        const double t = u / (u - v);
        const ModelPoint x{s.start.x + t * (s.end.x - s.start.x), s.start.y + t * (s.end.y - s.start.y),
                           s.start.z + t * (s.end.z - s.start.z)};
        if (!PointInsideCorners(p, x.x, x.y)) continue;
        EdgeSegment rest = s;
        rest.start = x;
        s.end = x;
        if (!Push(rest)) return 1;
      }
    }
    ++gRun->openShapeObject;
    return 2;
  }
  return 0;
}

// Lets the system in once per polygon: its events are taken and what has been drawn
// is shown. It does not wait for a message: a wait per polygon would make a large scene
// take minutes.
void YieldToSystem() {
  // A range nobody posts to: nothing is looked for but the host's own events.
  win32::MSG m;
  win32::PeekMessageA(&m, nullptr, win32::WM_USER, win32::WM_USER, win32::PM_NOREMOVE);
}

std::int16_t TraceVisibleSegments() {
  HiddenScene* s = gScene;
  ScenePolygon* current = s->head->next;
  int openShapes = (gRun->options & kHiddenIncludeOpenShapes) ? 1 : 0;
  bool drawingStopped = false;
  for (;;) {
    if (current == s->tail || openShapes >= 2) {
      if (!openShapes) break;
      const std::int16_t r = CollectOpenShapeSegments();
      if (r == 1) return -1;
      if (r == 0) break;
      openShapes = 2;
    } else if (!CollectPolygonEdges(current)) {
      return -1;
    }
    YieldToSystem();
    while (!gRun->stack.empty()) {
      const EdgeSegment seg = gRun->stack.back();
      gRun->stack.pop_back();
      const int visible = TestSegment(seg);
      if (visible < 0) return -1;
      if (visible && !Emit(seg)) {
        drawingStopped = true;
        break;
      }
      // The user's stop takes effect after this segment.
      if (UserAborted()) {
        gRun->stopped = true;
        break;
      }
      SpinBusyCursor(0);
    }
    if (drawingStopped || gRun->stopped) break;
    if (UserAborted()) {
      gRun->stopped = true;
      break;
    }
    if (openShapes < 2) current = current->next;
  }
  // What the buffer holds is drawn, unless the drawing itself was stopped.
  if (drawingStopped) gRun->stopped = true;
  else if (!FlushOutput()) gRun->stopped = true;
  return gRun->stopped ? 1 : 0;
}

}  // namespace

std::size_t HiddenLineGridEntries() { return gGridEntries; }

namespace {

// Calls visit(corner, start, end) for each edge of the polygon's outline from its first
// corner, stopping early when visit returns true.
template <class Visit>
void WalkOutlineEdges(const ScenePolygon* p, Visit&& visit) {
  const std::int16_t first = FirstCorner(p);
  if (first < 0) return;
  std::int16_t c = first;
  for (std::int16_t n = 0; n <= p->lastVertex; ++n) {
    const std::int16_t d = NextCorner(p, c);
    if (visit(c, VertexPoint(p, c), VertexPoint(p, d))) return;
    c = d;
    if (c == first) break;
  }
}

}  // namespace

void SetHiddenLineTolerance(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  const double pw = std::max(1, w.drawingRect.right - w.drawingRect.left);
  const double ph = std::max(1, w.drawingRect.bottom - w.drawingRect.top);
  gTolerance = std::max((w.viewRect[2] - w.viewRect[0]) / pw, (w.viewRect[3] - w.viewRect[1]) / ph) * 0.0001;
}

std::int16_t PointOnPolygonOutline(const ScenePolygon* p, const ModelPoint& point, std::int16_t* edge,
                                   std::int16_t* where) {
  const double t = gTolerance;
  int count = 0;
  bool on = false;
  WalkOutlineEdges(p, [&](std::int16_t c, const ModelPoint& a, const ModelPoint& b) {
    const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (point.y >= lo - t && point.y <= hi + t) {
      double x;
      if (std::fabs(b.y - a.y) < 1.1754944e-38) {
        if (std::fabs(point.x - a.x) <= t || std::fabs(point.x - b.x) <= t ||
            (point.x - a.x) * (point.x - b.x) < 0) {
          x = point.x;
        } else {
          x = std::fabs(a.x - point.x) < std::fabs(b.x - point.x) ? a.x : b.x;
        }
      } else {
        const double y = std::clamp(point.y, lo, hi);
        x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      }
      if (std::fabs(x - point.x) <= t) {
        *edge = c;
        *where = (std::fabs(point.x - a.x) <= t && std::fabs(point.y - a.y) <= t)   ? 1
                 : (std::fabs(point.x - b.x) <= t && std::fabs(point.y - b.y) <= t) ? 2
                                                                                      : 0;
        on = true;
        return true;
      }
      // Strict span for the ray count: the half-open rule takes each vertex once.
      if (((a.y <= point.y && point.y < b.y) || (b.y <= point.y && point.y < a.y)) && x >= point.x) ++count;
    }
    return false;
  });
  return on ? -1 : count & 1;
}

std::int16_t PointInPolygonOutline(const ScenePolygon* p, const ModelPoint& m) {
  int count = 0;
  bool on = false;
  WalkOutlineEdges(p, [&](std::int16_t, const ModelPoint& a, const ModelPoint& b) {
    if ((a.y <= m.y && m.y < b.y) || (b.y <= m.y && m.y < a.y)) {
      const double x = a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (std::fabs(x - m.x) <= 1e-9) return on = true;
      if (x >= m.x) ++count;
    } else if (a.y == m.y && b.y == m.y && (m.x - a.x) * (m.x - b.x) <= 0) {
      return on = true;
    }
    return false;
  });
  return on ? -1 : count & 1;
}

std::int16_t SideOfPolygonPlane(const ModelPoint& c0, const ModelPoint& c1, const FacePlane& plane,
                                const ModelPoint& m) {
  auto dist2 = [&](const ModelPoint& c) {
    return (c.x - m.x) * (c.x - m.x) + (c.y - m.y) * (c.y - m.y) + (c.z - m.z) * (c.z - m.z);
  };
  const ModelPoint& c = dist2(c0) >= dist2(c1) ? c0 : c1;
  double ux = m.x - c.x, uy = m.y - c.y, uz = m.z - c.z;
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (length <= 0) return 0;
  ux /= length, uy /= length, uz /= length;
  const double d = ux * plane.a + uy * plane.b + uz * plane.c;
  if (d > 1e-7) return 1;
  if (d >= -1e-7) return 0;
  return -1;
}

std::int16_t SegmentHiddenByPolygon(const EdgeSegment& seg, const ScenePolygon* p) {
  const ModelPoint m{(seg.start.x + seg.end.x) / 2, (seg.start.y + seg.end.y) / 2, (seg.start.z + seg.end.z) / 2};
  if (PointInPolygonOutline(p, m) == 0) return 0;
  if (p->lastVertex < 1) return 0;
  const std::int16_t s = SideOfPolygonPlane(VertexPoint(p, 0), VertexPoint(p, 1), p->plane, m);
  if (s > 0) return 1;
  if (s < 0 || !seg.source) return 0;
  const ScenePolygon* src = seg.source;
  for (std::int16_t i = 0; i <= src->lastVertex; ++i) {
    if (!src->ring[static_cast<std::size_t>(i)].corner) continue;
    const ModelPoint& v = VertexPoint(src, i);
    if (p->plane.a * v.x + p->plane.b * v.y + p->plane.c * v.z + p->plane.d < -0.0001) return 0;
  }
  return 1;
}

std::int16_t RemoveHiddenLines(std::int16_t window, std::int16_t keepMode, std::int16_t toImage) {
  HiddenScene* s = gScene;
  WindowRecord& w = gWindowRecords[window];
  GrafPtr saved = CurrentPort();
  if (w.window) SetPort(w.window);
  gDisplayListBlock.last = -1;
  SpinBusyCursor(0);
  Run run;
  run.window = window;
  run.options = w.modeOptions[kHiddenLineOptionsByte];
  run.toImage = toImage != 0;
  if (run.options & kHiddenEdgeAngle) run.cosineLimit = std::cos(M_PI - std::min(HiddenLineEdgeAngle(w), M_PI));
  SetHiddenLineTolerance(window);
  const bool empty = !s || !s->head || s->head->next == s->tail;
  auto finishImage = [&](std::int16_t failed) {
    if (toImage) CloseDisplayBufferFile(window, &run.image, failed || run.imageFailed ? 1 : 0);
  };
  if (!(run.options & kHiddenIncludeOpenShapes) && empty) {
    if (toImage && CreateDisplayBufferFile(window) == 0 && OpenDisplayBufferFile(window, &run.image) == 0)
      finishImage(0);
    if (saved) SetPort(saved);
    return 0;
  }
  // The image is rewritten: until it is closed whole it is no valid picture, whatever
  // an earlier run left.
  if (toImage) w.imageValid = 0;
  if (toImage && (CreateDisplayBufferFile(window) != 0 || OpenDisplayBufferFile(window, &run.image) != 0))
    run.image = nullptr;
  SetDisplayListMapping(window);
  if (s && s->head) SortDepthListByDepth(s->head->next);
  if (!s || !s->head) {
    InitDepthList();
    s = gScene;
  }
  std::int16_t code = 0;
  gRun = &run;
  std::int16_t largest = 0;
  for (ScenePolygon* p = s->head->next; p != s->tail; p = p->next) largest = std::max(largest, p->lastVertex);
  try {
    run.stack.reserve(static_cast<std::size_t>(2 * largest + 2));
  } catch (const std::bad_alloc&) {
    code = 2;
  }
  if (!code) {
    try {
      run.crossings.reserve(static_cast<std::size_t>(largest) + 1);
      BuildGrid();
    } catch (const std::bad_alloc&) {
      code = 3;
    }
  }
  if (!code) {
    const WindowColorTable* table = w.colorTable;
    const RGBColor c = table ? GetEntryColor(table->palette, PickByBackgroundLightness(window, 0)) : RGBColor{0, 0, 0};
    PenNormal();
    RGBForeColor(&c);
    if (TraceVisibleSegments() < 0) code = 5;
  }
  gRun = nullptr;
  if (!code) {
    // A stopped run leaves its picture unfinished: the image is closed as failed so
    // that the next redraw asks to regenerate.
    finishImage(run.stopped ? 1 : 0);
    if (saved) SetPort(saved);
    return run.stopped ? 1 : 0;
  }
  finishImage(1);
  ReportMemoryError(110, code);
  WindowRecord& after = gWindowRecords[window];
  if (!keepMode) {
    after.displayMode = kDisplayWireFrame;
    after.recomputeDisplay = 1;
  }
  if (after.window) {
    SetPort(after.window);
    InvalRect(&after.drawingRect);
  }
  if (saved) SetPort(saved);
  return -1;
}
