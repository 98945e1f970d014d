/*
 * Turns a model object's faces, or its curved mesh, into kernel primitives gathered in a
 * RenderGeometryWalk. For flat faces, ComputeSmoothNormals first settles which corners share an
 * averaged normal and leaves the result in the walk's faceNormals and cornerMap.
 * AddFacePolygonsToKernel then reads both while building one polygon per face, so when it is told
 * the object is smoothed it must get the same source object. AddCurvedMeshToKernel needs no such
 * step and builds a single spline patch. Failures to get memory go to the render error latch,
 * whose fatal flag is the usual return value.
 */
#include "render/facepolygons.h"

#include "materials/mapping.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "display/modes.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/cmesh.h"
#include "model/displaygeom.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/splinepatch.h"
#include "model/windows.h"
#include "base/errorlatch.h"
#include "render/modelgeometry.h"
#include "render/rendersettings.h"
#include "render/texturespaces.h"
#include "toolbox/memory.h"
#include "views/viewstate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The type lists run parallel to the value arrays given to LiCreatePolygon: type 0 pairs with the
// walk's points, type 1 with its normals.
constexpr int kPositionTypes[] = {0};
constexpr int kNormalTypes[] = {0, 1};

// Decides for positions and normals alike: when true, points go through ProjectToView and the
// points behind the normals through RotateForObliqueNormals. The two must switch together or the
// shading won't match the drawn shape.
bool ObliqueView(const WindowRecord& w) { return (w.projectionKind & (1 | 4)) != 0; }

// A face's first outline and its first segment, when the face has them.
bool FaceStart(const ObjectRecord& o, std::int32_t face, std::int32_t* outline, std::int32_t* segment) {
  const std::int32_t first = o.faces[face].firstOutline;
  if (first < 0 || first > o.lastOutline) return false;
  const std::int32_t s = o.outlines[first].firstSegment;
  if (s < 0 || s > o.lastSegment || o.segments[s].startPoint < 0 || o.segments[s].startPoint > o.lastPoint)
    return false;
  *outline = first;
  *segment = s;
  return true;
}

// An open chain shows itself by a first segment without a predecessor (a negative previous). Such
// an outline bounds no area, so it gets no normal and takes no part in smoothing.
bool OutlineClosed(const ObjectRecord& o, std::int32_t outline) {
  if (outline < 0 || outline > o.lastOutline) return false;
  const std::int32_t s = o.outlines[outline].firstSegment;
  return s >= 0 && s <= o.lastSegment && o.segments[s].previous >= 0;
}

// Counts segments by following next until the ring comes round. A broken link gives 0, and the
// count bound ends a walk that never meets its first segment again.
std::int32_t Sides(const ObjectRecord& o, std::int32_t outline) {
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first, n = 0;
  do {
    if (s < 0 || s > o.lastSegment) return 0;
    ++n;
    s = o.segments[s].next;
  } while (s != first && n <= o.lastSegment);
  return n;
}

void Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector shorter than 1e-6 is divided by 1, so a degenerate face keeps its near-zero normal
  // instead of causing a division by zero.
  const double d = length < 1e-6 ? 1.0 : length;
  for (int i = 0; i < 3; ++i) v[i] /= d;
}

const double* FaceNormal(const RenderGeometryWalk& walk, std::int32_t index) { return &walk.faceNormals[3 * index]; }

// Emits one outline's points from its first segment; false when its ring is broken.
bool EmitOutline(const ObjectRecord& o, std::int32_t outline, bool mirror, std::vector<std::int32_t>* corners) {
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
    if (s < 0 || s > o.lastSegment) return false;
    const std::int32_t p = o.segments[s].startPoint;
    if (p < 0 || p > o.lastPoint) return false;
    corners->push_back(s);
    s = mirror ? o.segments[s].next : o.segments[s].previous;
    if (s == first) return true;
  }
  return false;
}

// The mapped space of a face (-1 the curved mesh): an instance shown in its own
// colour maps its members by its own mapping, found as the whole instance's
// (no group, face or member); anything else by the object's own.
LiTextureSpace* WalkMappedSpace(const RenderGeometryWalk& walk, std::int32_t objectIndex, std::int32_t face,
                                std::int32_t member, const ObjectRecord* object) {
  if (walk.colourOverride >= 0 && walk.instance)
    return MappedSpaceForFace(walk.slot, objectIndex, -1, -1, walk.instance);
  return MappedSpaceForFace(walk.slot, objectIndex, face, member, object);
}

}  // namespace

// Turns the point in the plane of the first two axes by the view's angle, then a quarter turn in
// the plane of the last two; swapping the steps would give another orientation. Both are pure
// rotations, so a normal computed from turned points is the turned normal. A null window leaves
// the point unchanged.
void RotateForObliqueNormals(const WindowRecord* w, double point[3]) {
  if (!w) return;
  const double angle = (w->projectionKind & 4) ? w->obliqueRotation : w->viewRotation;
  Matrix4 z{}, x{};
  SetIdentityMatrix(&z);
  SetPlaneRotation(&z, 0, 1, 1, -1, -angle);
  SetIdentityMatrix(&x);
  SetPlaneRotation(&x, 1, 2, 1, -1, -kPi / 2);
  ModelPoint p{point[0], point[1], point[2]};
  TransformPoint(&z, &p);
  TransformPoint(&x, &p);
  point[0] = p.x, point[1] = p.y, point[2] = p.z;
}

// Translates a record's flag bits into a mode and writes angle, fewest and most only when their
// bit is set, so callers must initialise them. For example, flags 0x28 give the crease angle and
// side range together. Bit 0x4 overrides the other criteria and returns at once. With force, the
// record's own on/off bit is ignored.
std::int16_t ReadSmoothingRecord(const SmoothingOptions& r, float* angle, std::int16_t* fewest, std::int16_t* most,
                                 bool force) {
  if (!force && !(r.flags & kSmoothShading)) return 0;
  if (r.flags & 0x4) return kSmoothAllFaces;
  std::int16_t mode = 0;
  if (r.flags & 0x8) {
    mode |= kSmoothCreaseAngle;
    *angle = r.creaseAngle;
  }
  if (r.flags & 0x20) {
    mode |= kSmoothSideRange;
    *fewest = r.minimumSides;
    *most = r.maximumSides;
  }
  if (r.flags & 0x10) mode |= kSmoothMarkedFaces;
  return mode;
}

// Chooses between the window's smoothing setting and the object's own record. The window's switch
// comes first: when off, no object is smoothed, and when on, the object's switch no longer counts,
// hence the forced reads below.
std::int16_t GetSmoothingSettings(const WindowRecord& w, const ObjectRecord* object, float* angle,
                                  std::int16_t* fewest, std::int16_t* most) {
  const SmoothingOptions& setting =
      w.renderSettings.renderMode == 5 ? w.renderSettings.smoothing : w.shadedSettings.smoothing;
  if (!(setting.flags & kSmoothShading)) return 0;
  SmoothingOptions own{};
  const bool has = object && GetObjectSmoothing(object, object->ring, &own) == 0;
  // The order of these tests sets their precedence. This bit smooths only objects with a record of
  // their own; the next prefers that record but falls back to the setting; the third ignores it.
  // With none of them set, the two are merged.
  if (setting.flags & 0x40000000) return has ? ReadSmoothingRecord(own, angle, fewest, most, true) : 0;
  if (setting.flags & 0x08000000)
    return ReadSmoothingRecord(has ? own : setting, angle, fewest, most, true);
  if ((setting.flags & 0x20000000) || !has) return ReadSmoothingRecord(setting, angle, fewest, most, true);
  // The object's record with the setting's choices added; the setting fills what it left open.
  SmoothingOptions both = own;
  // Joining the flags means an object can add criteria but not remove the window's: own 0x8 with
  // setting 0x20 gives 0x28, so neighbours must pass both tests.
  both.flags |= setting.flags;
  if (!(own.creaseAngle > 0)) both.creaseAngle = setting.creaseAngle;
  if (own.minimumSides < 0) both.minimumSides = setting.minimumSides;
  if (own.maximumSides < 0) both.maximumSides = setting.maximumSides;
  return ReadSmoothingRecord(both, angle, fewest, most, true);
}

// Computes a flat normal for each closed face, then walks round the vertex of each corner to find
// the neighbours it blends with. The first lastFace + 1 entries of faceNormals are the flat
// normals and the averaged ones are appended after them, so one cornerMap index can name either
// kind. Smoothed stays 0 when smoothing is off or memory runs out.
std::int16_t ComputeSmoothNormals(RenderGeometryWalk* walk, const ObjectRecord* object, const ObjectRecord* source,
                                  std::int16_t* smoothed) {
  const WindowRecord& w = gWindowRecords[walk->slot];
  float angle = 0;
  std::int16_t fewest = 0, most = 0;
  const std::int16_t mode = GetSmoothingSettings(w, object, &angle, &fewest, &most);
  *smoothed = 0;
  if (mode == 0) return RenderErrorLatch(kLatchFatal, 0, 0);
  const ObjectRecord& o = *source;
  // The crease angle is measured between the faces themselves, so a flat join is pi and the
  // normals differ by pi minus the angle. An angle of 150 degrees gives cos 30, about 0.866:
  // neighbours blend while their normals are at most 30 degrees apart.
  const double limit = std::cos(kPi - angle);
  try {
    const std::size_t faces = static_cast<std::size_t>(o.lastFace + 1);
    walk->faceNormals.assign(3 * faces, 0.0);
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      const std::int32_t first = o.faces[f].firstOutline;
      // A face skipped here keeps the zero normal assigned above.
      if (!OutlineClosed(o, first)) continue;
      const std::int32_t s0 = o.outlines[first].firstSegment;
      double n[3] = {0, 0, 0};
      auto point = [&](std::int32_t segment, double out[3]) {
        const std::int32_t p = o.segments[segment].startPoint;
        const ModelPoint& m = o.points[p >= 0 && p <= o.lastPoint ? p : 0];
        out[0] = m.x, out[1] = m.y, out[2] = m.z;
        if (ObliqueView(w)) RotateForObliqueNormals(&w, out);
      };
      double p[3], q[3];
      // Starting from the last point counts the closing edge on the first step.
      point(o.segments[s0].previous, p);
      std::int32_t s = s0;
      for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
        if (s < 0 || s > o.lastSegment) break;
        point(s, q);
        // Sums the edges by Newell's method, which also copes with concave and slightly bent
        // faces. Subtracting makes the normal face the side from which the next order runs
        // clockwise: the square (0,0), (1,0), (1,1), (0,1) gives z = -2. EmitOutline's backward
        // walk is therefore counterclockwise about it.
        n[0] -= (p[2] + q[2]) * (p[1] - q[1]);
        n[1] -= (p[0] + q[0]) * (p[2] - q[2]);
        n[2] -= (p[0] - q[0]) * (p[1] + q[1]);
        std::memcpy(p, q, sizeof p);
        s = o.segments[s].next;
        if (s == s0) break;
      }
      Normalise(n);
      for (int i = 0; i < 3; ++i) walk->faceNormals[3 * f + i] = walk->mirror ? -n[i] : n[i];
    }
    // -1 means not yet decided. Corners still at -1 at the end, such as those of open outlines,
    // fall back to their face's normal when the polygon is built.
    walk->cornerMap.assign(static_cast<std::size_t>(o.lastSegment + 1), -1);
    auto faceOf = [&o](std::int32_t segment) -> std::int32_t {
      const std::int32_t outline = o.segments[segment].outline;
      return outline >= 0 && outline <= o.lastOutline ? o.outlines[outline].face : -1;
    };
    auto inRange = [&](std::int32_t face) {
      const std::int32_t sides = Sides(o, o.faces[face].firstOutline);
      return sides >= fewest && sides <= most;
    };
    // A decomposed copy keeps no attributes: its faces are asked of the faces they came from.
    auto marked = [&](std::int32_t face) {
      if (source != object && walk->sourceFaces)
        face = face < static_cast<std::int32_t>(walk->sourceFaces->size()) ? (*walk->sourceFaces)[face] : 0;
      return GetFaceAttributeByte(object, face, kTagFaceSmoothing, 0) != 0;
    };
    std::vector<std::int32_t> accepted;
    std::vector<std::int32_t> acceptedFaces;
    for (std::int32_t e = 0; e <= o.lastSegment; ++e) {
      // An earlier corner at the same vertex has already taken this one into its group.
      if (walk->cornerMap[e] != -1) continue;
      const std::int32_t outline = o.segments[e].outline;
      if (!OutlineClosed(o, outline)) continue;
      const std::int32_t F = o.outlines[outline].face;
      std::int32_t fo = 0, fs = 0;
      if (F < 0 || F > o.lastFace || !FaceStart(o, F, &fo, &fs)) continue;
      // When marks are the only criterion, an unmarked face keeps its flat normal without a walk.
      const bool qualifies = mode != 0 && (mode != kSmoothMarkedFaces || marked(F));
      if (!qualifies) {
        walk->cornerMap[e] = F;
        continue;
      }
      const bool fInRange = !(mode & kSmoothSideRange) || inRange(F);
      accepted.clear();
      acceptedFaces.clear();
      bool backAtStart = false;
      // Goes round the vertex one way until a face is refused or an edge has no mate, then the
      // other way from the starting corner, so a fan cut by a border or crease is still gathered
      // on both sides.
      for (int direction = 0; direction < 2 && !backAtStart; ++direction) {
        const double* previous = FaceNormal(*walk, F);
        std::int32_t s = e;
        for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
          std::int32_t next;
          if (direction == 0) {
            const std::int32_t before = o.segments[s].previous;
            // The previous segment ends at this vertex and its mate runs the opposite way, so the
            // mate starts here, in the neighbouring face.
            next = before >= 0 && before <= o.lastSegment ? o.segments[before].mate : -1;
          } else {
            const std::int32_t mate = o.segments[s].mate;
            // The mirror step: the mate of this segment ends at the vertex, so the segment after
            // it starts there.
            next = mate >= 0 && mate <= o.lastSegment ? o.segments[mate].next : -1;
          }
          if (next < 0 || next > o.lastSegment) break;
          const std::int32_t G = faceOf(next);
          if (G == F) {
            // The walk closed a full circle, so a second pass would add the same faces again and
            // count them twice.
            if (direction == 0) backAtStart = true;
            break;
          }
          if (G < 0 || G > o.lastFace || !OutlineClosed(o, o.segments[next].outline)) break;
          const double* g = FaceNormal(*walk, G);
          bool ok = true;
          // Each face is compared with the one before it, not with F. With a 30 degree limit,
          // three faces each turned by 20 degrees all blend, though the outer two differ by 40.
          if (mode & kSmoothCreaseAngle)
            ok = g[0] * previous[0] + g[1] * previous[1] + g[2] * previous[2] >= limit;
          if (ok && (mode & kSmoothMarkedFaces)) ok = marked(G);
          if (ok && (mode & kSmoothSideRange)) ok = fInRange && inRange(G);
          if (!ok) break;
          accepted.push_back(next);
          acceptedFaces.push_back(G);
          previous = g;
          s = next;
        }
      }
      if (accepted.empty()) {
        walk->cornerMap[e] = F;
        continue;
      }
      double n[3];
      std::memcpy(n, FaceNormal(*walk, F), sizeof n);
      // Each face counts equally whatever its size, as unit normals are summed: three square faces
      // of a cube corner give about 0.577 on each axis.
      for (std::int32_t G : acceptedFaces)
        for (int i = 0; i < 3; ++i) n[i] += FaceNormal(*walk, G)[i];
      Normalise(n);
      const auto index = static_cast<std::int32_t>(walk->faceNormals.size() / 3);
      // Growing the vector can move its storage, so pointers obtained from FaceNormal must not be
      // used past this point.
      walk->faceNormals.insert(walk->faceNormals.end(), n, n + 3);
      walk->cornerMap[e] = index;
      for (std::int32_t s : accepted) walk->cornerMap[s] = index;
    }
  } catch (const std::bad_alloc&) {
    RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
    return 1;
  }
  *smoothed = 1;
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

// Appends exactly one entry per source face to primitives and primitiveFaces, null where no
// polygon could be made, which keeps the two lists parallel. Geometry comes from source,
// attributes from object; faceMap leads from a source face to the object's face.
std::int16_t AddFacePolygonsToKernel(RenderGeometryWalk* walk, std::int32_t objectIndex, std::int32_t member,
                                     const ObjectRecord* object,
                                     const ObjectRecord* source, bool smoothed,
                                     const std::vector<std::int32_t>* faceMap) {
  const WindowRecord& w = gWindowRecords[walk->slot];
  const ObjectRecord& o = *source;
  const bool lumen = walk->lumenField;
  const bool transparent = (GetObjectAttributeShort(object, kTagObjectFlags) & 0x2) != 0;
  const bool open = ObjectHasOpenEdges(source);
  const bool forced = lumen && UsesSeeThroughStyle(w, object, walk);
  const bool twoSided = lumen ? WantsTwoSidedLumenField(w, open, forced) : WantsTwoSidedShaded(w, open, object);
  const bool oblique = ObliqueView(w);
  std::vector<std::int32_t> corners;
  try {
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      std::int32_t firstOutline = 0, firstSegment = 0;
      LiPrimitive* primitive = nullptr;
      std::int32_t d = f;
      if (faceMap) d = f < static_cast<std::int32_t>(faceMap->size()) ? (*faceMap)[f] : 0;
      // A face number outside the object's range borrows face 0's attributes instead of reading
      // past the array.
      if (d < 0 || d > object->lastFace) d = 0;
      if (FaceStart(o, f, &firstOutline, &firstSegment)) {
        // The outer outline, then each hole joined to the outer outline's first point.
        corners.clear();
        bool whole = EmitOutline(o, firstOutline, walk->mirror != 0, &corners);
        const std::int32_t outerFirst = whole ? corners.front() : -1;
        std::int32_t k = o.outlines[firstOutline].next;
        // Holes are cut in by bridges there and back, making one continuous ring. Outer A B C D
        // with hole P Q R becomes A B C D A P Q R P A; since that ends on A again, a further hole
        // can follow directly.
        if (whole && k >= 0 && k != firstOutline) corners.push_back(outerFirst);
        for (std::int32_t steps = 0; whole && k >= 0 && k != firstOutline; ++steps) {
          // Stops a list of outlines that never returns to the first. A face with any broken
          // outline is dropped whole rather than drawn without its hole.
          if (k > o.lastOutline || steps > o.lastOutline) {
            whole = false;
            break;
          }
          const std::size_t holeStart = corners.size();
          whole = EmitOutline(o, k, walk->mirror != 0, &corners);
          if (!whole) break;
          corners.push_back(corners[holeStart]);
          corners.push_back(outerFirst);
          k = o.outlines[k].next;
        }
        if (whole && corners.size() >= 3) {
          const std::size_t n = corners.size();
          walk->points.resize(3 * n);
          if (smoothed) walk->normals.resize(3 * n);
          for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t s = corners[i];
            ModelPoint p = o.points[o.segments[s].startPoint];
            if (oblique) ProjectToView(walk->slot, &p);
            walk->points[3 * i] = static_cast<float>(p.x);
            walk->points[3 * i + 1] = static_cast<float>(p.y);
            walk->points[3 * i + 2] = static_cast<float>(p.z);
            if (smoothed) {
              std::int32_t index = s <= o.lastSegment && s < static_cast<std::int32_t>(walk->cornerMap.size())
                                       ? walk->cornerMap[s]
                                       : -1;
              // Corners without a group use the flat normal of source face f, not of d, because
              // faceNormals was built over the source's faces.
              if (index < 0) index = f;
              const double* normal = FaceNormal(*walk, index);
              for (int c = 0; c < 3; ++c) walk->normals[3 * i + c] = static_cast<float>(normal[c]);
            }
          }
          const float* values[2] = {walk->points.data(), walk->normals.data()};
          primitive = smoothed ? LiCreatePolygon(static_cast<int>(n), 2, kNormalTypes, values)
                               : LiCreatePolygon(static_cast<int>(n), 1, kPositionTypes, values);
        }
      }
      if (primitive) {
        const std::int32_t colour = RenderColourOf(*walk, GetFaceAttributeShort(object, d, kTagColor, 1));
        LiSetPrimitiveState(primitive,
                            walk->stateFor ? walk->stateFor(colour) : StateForColour(w, colour, !lumen && transparent));
        ++walk->polygons;
        if (twoSided) LiSetPrimitiveTwoSided(primitive, 1);
        if (lumen && walk->wantSpaces) {
          // The face's own mapping takes precedence; the space belonging to its colour is only the
          // fallback.
          LiTextureSpace* space = WalkMappedSpace(*walk, objectIndex, d, member, object);
          if (!space) space = SpaceForColour(w, colour);
          if (space) LiSetPrimitiveTextureSpace(primitive, space);
        }
      }
      walk->primitives.push_back(primitive);
      walk->primitiveFaces.push_back(d);
    }
  } catch (const std::bad_alloc&) {
    RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
    return 1;
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

// Fetches the spline of each direction and the control grid, converts them to floats and makes one
// patch. A mesh that can't be described for other reasons than memory adds nothing and sets no
// error.
std::int16_t AddCurvedMeshToKernel(RenderGeometryWalk* walk, std::int32_t objectIndex, std::int32_t member,
                                   const ObjectRecord* object) {
  const WindowRecord& w = gWindowRecords[walk->slot];
  std::int16_t closed[2] = {0, 0};
  std::int32_t count[2] = {0, 0}, order[2] = {0, 0};
  double* knots[2] = {nullptr, nullptr};
  double start[2] = {0, 0}, end[2] = {0, 0};
  double* grid = nullptr;
  LiPrimitive* primitive = nullptr;
  bool described = true, noMemory = false;
  for (int d = 0; d < 2 && described; ++d) {
    const std::int32_t code = GetControlledObjectSpline(object, static_cast<std::int16_t>(d), &closed[d], &count[d],
                                                        &order[d], &knots[d], &start[d], &end[d]);
    noMemory |= code == kSplineNoMemory;
    described = code == 0 && knots[d];
  }
  std::int16_t gridded = 1;
  if (described) {
    gridded = BuildCMeshControlGrid(object, closed[0], count[0], order[0], closed[1], count[1], order[1], &grid);
    noMemory |= gridded == kControlGridNoMemory;
  }
  // A surface whose blocks were refused is not left out of the picture untold.
  if (gridded == 0 && grid) {
    try {
      // A closed direction's count already holds its wrapped rows or columns.
      const std::int32_t nu = count[0], nv = count[1];
      std::vector<float> points(static_cast<std::size_t>(nu) * nv * 4);
      // A spline needs as many knots as control points plus its order: 4 points of order 4 take 8
      // knots.
      std::vector<float> ku(static_cast<std::size_t>(count[0] + order[0]));
      std::vector<float> kv(static_cast<std::size_t>(count[1] + order[1]));
      for (std::size_t i = 0; i < ku.size(); ++i) ku[i] = static_cast<float>(knots[0][i]);
      for (std::size_t i = 0; i < kv.size(); ++i) kv[i] = static_cast<float>(knots[1][i]);
      bool sound = true;
      for (std::int32_t v = 0; v < nv && sound; ++v)
        for (std::int32_t u = 0; u < nu && sound; ++u) {
          const double* g = grid + 4 * (static_cast<std::size_t>(v) * nu + u);
          const double weight = g[3];
          // The division below needs a positive weight, and written this way the test rejects NaN
          // too. One bad point gives up the whole patch.
          if (!(weight > 0)) {
            sound = false;
            break;
          }
          // Grid points are stored multiplied by their weight, but projection needs the true
          // position. A stored (4, 2, 0, 2) is the point (2, 1, 0); it is projected and then
          // multiplied by 2 again.
          ModelPoint p{g[0] / weight, g[1] / weight, g[2] / weight};
          if (ObliqueView(w)) ProjectToView(walk->slot, &p);
          // The kernel takes the points premultiplied by their weights.
          float* out = &points[4 * (static_cast<std::size_t>(v) * nu + u)];
          out[0] = static_cast<float>(p.x * weight);
          out[1] = static_cast<float>(p.y * weight);
          out[2] = static_cast<float>(p.z * weight);
          out[3] = static_cast<float>(weight);
        }
      if (sound) {
        primitive = LiCreateBSplinePatch(1, nu, order[0], ku.data(), start[0], end[0], nv, order[1], kv.data(),
                                         start[1], end[1], points.data());
        // A patch the kernel doesn't return is reported as lack of memory.
        noMemory = !primitive;
      }
    } catch (const std::bad_alloc&) {
      noMemory = true;
    }
  }
  if (noMemory) RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
  // The knots and grid are owned here and released on success and failure alike, which is why the
  // conversion above catches its exception instead of letting it leave the function.
  if (knots[0]) DisposePtr(reinterpret_cast<Ptr>(knots[0]));
  if (knots[1]) DisposePtr(reinterpret_cast<Ptr>(knots[1]));
  if (grid) DisposePtr(reinterpret_cast<Ptr>(grid));
  if (primitive) {
    const bool lumen = walk->lumenField;
    const std::int32_t colour = RenderColourOf(*walk, GetObjectAttributeShort(object, kTagColor));
    const bool transparent = (GetObjectAttributeShort(object, kTagObjectFlags) & 0x2) != 0;
    LiSetPrimitiveState(primitive,
                        walk->stateFor ? walk->stateFor(colour) : StateForColour(w, colour, !lumen && transparent));
    // The mesh is passed as open without testing its edges, unlike the polygon path, which asks
    // ObjectHasOpenEdges.
    const bool twoSided =
        lumen ? WantsTwoSidedLumenField(w, true, UsesSeeThroughStyle(w, object, walk))
              : WantsTwoSidedShaded(w, true, object);
    if (twoSided) LiSetPrimitiveTwoSided(primitive, 1);
    if (lumen && walk->wantSpaces) {
      LiTextureSpace* space = WalkMappedSpace(*walk, objectIndex, -1, member, object);
      if (!space) space = SpaceForColour(w, colour);
      if (space) LiSetPrimitiveTextureSpace(primitive, space);
    }
    ++walk->polygons;
    walk->primitives.push_back(primitive);
    // -1 stands for the mesh as a whole, as it has no face number.
    walk->primitiveFaces.push_back(-1);
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}
