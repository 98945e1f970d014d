/*
 * Draws the tile boundaries of the current mapping over an object's faces in preview pane 1.
 * DrawObjectTileBoundaries walks the object, placing the members of a symbol definition in turn,
 * and hands each plain object to DrawFaceTileBoundaries. That clips to one face at a time, finds
 * which tiles the face covers and carries their boundary lines onto the face plane. The walk
 * shares a nesting depth, an offset into the projected points and a stop flag; the outermost call
 * resets the offset and the flag. An abort or a waiting mouse click raises the flag, and the
 * drawing winds down through its normal clean-up.
 */
#include "tools/materials/mappingpreview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "kernel/geometry.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/displaygeom.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/gdi.h"
#include "render/modelgeometry.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "toolbox/devices.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "tools/materials/previewclip.h"
#include "tools/symbols/previewdraw.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

// When set, lines are cut against the face's contours by DrawClippedSegment instead of by a GDI
// clip region; Win32s takes that road whatever the value.
bool gPreviewAnalyticClip = false;
// Grows with each boundary tried, also one that turns out to leave no mark on the face; the
// drawing itself does not reset it.
std::int32_t gTileBoundaryLines = 0;

namespace {

constexpr double kTilePi = 3.14159265358979323846;
constexpr double kTileArcStep = kTilePi / 12;
constexpr std::int32_t kTileProjectDoubleSidedOff = 0x10;
// With this bit the tiles end at the decal's repeat counts; the next two bits lift that limit
// across and up.
constexpr std::int32_t kTileDecalLimited = 0x10000;
constexpr std::int32_t kTileDecalFreeAcross = 0x20000;
constexpr std::int32_t kTileDecalFreeUp = 0x40000;
constexpr int kTilePollLines = 20;

// -1 while no drawing is under way.
std::int16_t gTileDepth = -1;
// Index in gPreviewPointCache of the current object's first point. It moves on by each plain
// object's point count, so the walk has to meet the objects in the order in which they were
// projected.
std::int32_t gTilePointOffset = 0;
// Once set it stays set until the next outermost call, so that every level of the walk and every
// loop ends.
bool gTileStopped = false;

struct TileVec {
  double x, y, z;
};

TileVec TileSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ModelPoint TileAdd(const ModelPoint& p, const TileVec& d, double t) {
  return {p.x + t * d.x, p.y + t * d.y, p.z + t * d.z};
}
double TileDot(const Plane& n, const TileVec& d) { return n.a * d.x + n.b * d.y + n.c * d.z; }
// The plane is a x + b y + c z = d: the value is 0 on it and positive on the side the normal
// points to.
double TilePlaneValue(const Plane& n, const ModelPoint& p) { return n.a * p.x + n.b * p.y + n.c * p.z - n.d; }
// A zero vector comes back unchanged rather than being divided by its length.
TileVec TileUnit(TileVec d) {
  const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (l > 0) d = {d.x / l, d.y / l, d.z / l};
  return d;
}
ModelPoint TileFramePoint(const Matrix4& f, double x, double y, double z) {
  ModelPoint p{x, y, z};
  TransformPoint(&f, &p);
  return p;
}

// The flag is tested first, so after a stop the event queue is not asked again.
bool TilePoll() {
  if (gTileStopped) return true;
  if (UserAborted() || PreviewClickPending()) gTileStopped = true;
  return gTileStopped;
}

// One face's drawing: the clip road, the line counter that paces polling.
struct TileFaceDraw {
  bool analytic = false;
  int lines = 0;

  // The end of the last line and its pixel: paths go on from there.
  ModelPoint lastWorld{1e300, 1e300, 1e300};
  // The 1e300 in lastWorld matches no real point, so the first line projects its own start.
  std::int32_t lastH = 0, lastV = 0;

  // A world segment drawn through the face's clip.
  void Line(const ModelPoint& a, const ModelPoint& b) {
    std::int32_t h0 = 0, v0 = 0, h1 = 0, v1 = 0;
    // The exact comparison is meant: CarryPathOntoFace passes the previous end again as the next
    // start, so a shared vertex is projected once and the pieces join on the same pixel.
    if (a.x == lastWorld.x && a.y == lastWorld.y && a.z == lastWorld.z)
      h0 = lastH, v0 = lastV;
    else
      PreviewPixelOf(a, &h0, &v0);
    PreviewPixelOf(b, &h1, &v1);
    lastWorld = b, lastH = h1, lastV = v1;
    if (analytic) {
      DrawClippedSegment(h0, v0, h1, v1);
    } else {
      HookMoveTo(h0, v0);
      HookLineTo(h1, v1);
    }
  }
  // Counts a drawn line; true when the drawing is to stop.
  bool Count() {
    ++gTileBoundaryLines;
    // The line count is tested before polling, so events are looked at on every 20th line only.
    return ++lines % kTilePollLines == 0 && TilePoll();
  }
};

// Carries a path of world points onto the face plane: vertices are drawn where they or
// their predecessor lie on the plane's far side from the reference; the first vertex
// only serves as a predecessor.
void CarryPathOntoFace(TileFaceDraw& draw, const Plane& plane, const ModelPoint* path, int count,
                       const ModelPoint& reference) {
  // The sign is chosen so that the reference has a value of at most 0. Negative then means the
  // reference's side of the plane and positive the far side, whichever way the normal points.
  double sign = TilePlaneValue(plane, reference) > 0 ? -1 : 1;
  const double sRef = sign * TilePlaneValue(plane, reference);
  bool down = false;
  ModelPoint last{};
  double sPrev = sign * TilePlaneValue(plane, path[0]);
  for (int i = 1; i < count; ++i) {
    const double s = sign * TilePlaneValue(plane, path[i]);
    // Both ends of this step lie on the reference's side, so nothing of it reaches the face. The
    // pen is lifted and the next carried vertex starts a new piece.
    if (s < 0 && sPrev < 0) {
      down = false;
      sPrev = s;
      continue;
    }
    ModelPoint q = path[i];
    if (std::fabs(s) >= 1e-6) {
      const bool acrossEdge = s * sPrev <= 0;
      // A step that crosses the plane is cut where it crosses. One wholly on the far side has its
      // vertex pulled back towards the reference until it meets the plane.
      const ModelPoint& r = acrossEdge ? path[i - 1] : reference;
      const double sr = acrossEdge ? sPrev : sRef;
      // The fraction s / (s - sr) makes the plane value 0. With s = 3 and sr = -2 it is 0.6, and 3
      // + 0.6 * (-2 - 3) = 0. The test keeps the divisor from vanishing.
      if (std::fabs(s - sr) > 1e-12) q = TileAdd(q, TileSub(r, q), s / (s - sr));
    }
    if (down) draw.Line(last, q);
    last = q;
    down = true;
    sPrev = s;
  }
}

// An arc's angles: one undrawn step before the start, then 15-degree steps with the
// last vertex exactly at the end of the span.
int TileArcAngles(double start, double span, int limit, double* out) {
  // For a span of 90 degrees and a limit of 8, room is 6: the result is -15, 0, 15 and so on to
  // 75, then 90 relative to the start, 8 angles in all. The 1e-9 keeps rounding from adding a step
  // to an exact multiple.
  const int room = std::max(1, std::min(limit - 1, ClampToInteger<int>(std::ceil(span / kTileArcStep - 1e-9))));
  out[0] = start - kTileArcStep;
  for (int i = 0; i < room; ++i) out[i + 1] = start + std::min(i * kTileArcStep, span);
  out[room + 1] = start + std::min(span, room * kTileArcStep);
  return room + 2;
}

// Gives an arc its share of the full vertex count: a quarter circle with most = 25 gets ceil(6.25)
// + 1 = 8. With 25 TileArcAngles writes at most 26 angles, which fits the callers' arrays of 27.
int TileArcLimit(double span, int most, double full) {
  return std::min(most, ClampToInteger<int>(std::ceil(most * span / full)) + 1);
}

// Bounds are counted in tiles, not in model units or radians; across and up say whether a pair
// applies.
struct TileDecalRange {
  bool across = false, up = false;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

// The face's pixels, from the preview's projected points when they are this object's.
void TileObjectPixels(const ObjectRecord* object, std::vector<PreviewClipPoint>& out) {
  const std::int32_t count = object->lastPoint + 1;
  out.resize(static_cast<std::size_t>(std::max(count, 0)));
  const auto base = static_cast<std::size_t>(gTilePointOffset);
  // The cache is used only if it is long enough and the first point's x and y and the last point's
  // z agree with the object. The count is tested first, so an object without points is not read.
  // Otherwise each point is projected afresh.
  const bool cached = count > 0 && gPreviewPointCache.size() >= base + static_cast<std::size_t>(count) &&
                      gPreviewPointCache[base].world.x == object->points[0].x &&
                      gPreviewPointCache[base].world.y == object->points[0].y &&
                      gPreviewPointCache[base + count - 1].world.z == object->points[count - 1].z;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t h = 0, v = 0;
    if (cached) {
      h = gPreviewPointCache[base + static_cast<std::size_t>(i)].h;
      v = gPreviewPointCache[base + static_cast<std::size_t>(i)].v;
    } else {
      PreviewPixelOf(object->points[i], &h, &v);
    }
    out[static_cast<std::size_t>(i)] = {double(h), double(v)};
  }
}

// The face's outlines as closed point lists (point indices); false for an open or
// broken outline.
// The lists are kept from face to face (count says how many are this face's), so
// that no face allocates.
bool TileFaceOutlines(const ObjectRecord* object, std::int32_t face, std::vector<std::vector<std::int32_t>>& out,
                      std::size_t* count) {
  *count = 0;
  const std::int32_t first = object->faces[face].firstOutline;
  if (first < 0 || first > object->lastOutline) return false;
  std::int32_t o = first;
  // The guard bounds the walk by the number of outlines, so a chain that never returns to its
  // first one still ends.
  for (std::int32_t guard = 0; guard <= object->lastOutline; ++guard) {
    const std::int32_t s0 = object->outlines[o].firstSegment;
    if (s0 < 0 || s0 > object->lastSegment) return false;
    if (object->segments[s0].previous < 0) return false;
    if (out.size() <= *count) out.emplace_back();
    // Taken after the vector may have grown, since growing would leave an earlier reference
    // dangling.
    std::vector<std::int32_t>& points = out[(*count)++];
    points.clear();
    std::int32_t s = s0;
    // Bounded by the segment count for the same reason as the outline walk.
    for (std::int32_t g = 0; g <= object->lastSegment; ++g) {
      const SegmentRecord& seg = object->segments[s];
      if (seg.startPoint < 0 || seg.startPoint > object->lastPoint) return false;
      points.push_back(seg.startPoint);
      s = seg.next;
      if (s < 0) return false;
      if (s == s0) break;
    }
    o = object->outlines[o].next;
    if (o < 0 || o == first) break;
  }
  return *count > 0;
}

}  // namespace

// Installed as the segment procedure while an object is run through the preview only to have its
// points projected, so no edge appears.
std::int16_t SkipPreviewEdge(std::int32_t, std::int32_t) { return 0; }

std::int16_t PreviewClickPending() {
  EventRecord event{};
  // EventAvail leaves the event in the queue, so the click that stops the drawing is still there
  // for the dialog to handle. Key-downs are in the mask too, and a key first in line gives 0.
  if (!EventAvail(mDownMask | keyDownMask, &event)) return 0;
  return event.what == mouseDown ? 1 : 0;
}

// Makes the preview's primitives show both sides exactly when the object's style is see-through;
// without primitives or a window nothing happens.
void SetPreviewPrimitivesTwoSided(WindowRecord* window, const ObjectRecord* object) {
  if (gTexturePreviewPrimitives.empty() || !window) return;
  const int twoSided = UsesSeeThroughStyle(*window, object) ? 1 : 0;
  for (LiPrimitive* p : gTexturePreviewPrimitives)
    if (p) LiSetPrimitiveTwoSided(p, twoSided);
}

// facePlane is a running index into gPreviewFacePlanes, moved on by each plain object's face
// count; with null every object starts at 0.
void DrawObjectTileBoundaries(DialogPtr dialog, std::int16_t window, ObjectRecord* object, std::size_t* facePlane) {
  if (!object) return;
  // The depth rests at -1, so reaching 0 marks the outermost call, the one that resets the shared
  // state.
  if (++gTileDepth == 0) {
    gTileStopped = false;
    if (!(gTextureDialogOptions & kTextureShowObject)) {
      // Nothing projected the object yet: fill the point table without drawing.
      const PreviewSegmentProc saved = CurrentPreviewSegmentProc();
      ResetPreviewGeometry(SkipPreviewEdge);
      PmForeColor(1);
      // Without the points there is nothing to draw the tiles over (the user was told).
      const std::int16_t drawn =
          object->symbol ? DrawInstancePreview(window, object, nullptr) : DrawPreviewObject(nullptr, object);
      gTileStopped = drawn != 0;
      // The caller's procedure goes back in, or later preview drawing would keep skipping its
      // edges.
      SetPreviewSegmentProc(saved);
    }
    gTilePointOffset = 0;
  }
  if (object->symbol) {
    SymbolDefinition* definition = nullptr;
    SymbolInstanceRecord* instance = object->symbol;
    // The depth limit ends the descent into deeply nested symbols; an instance whose definition
    // cannot be had draws nothing.
    if (gTileDepth < kSymbolNestingLimit && GetInstanceDefinition(window, instance, 1, &definition, 0) == 0 &&
        definition) {
      SymbolLevel& level = definition->levels[instance->flags & kInstanceLevelMask];
      Matrix4 m;
      BuildInstanceMatrix(instance, &m);
      for (std::int32_t i = 0; level.objects && i < level.objectCount && !gTileStopped; ++i) {
        ObjectRecord* o = &level.objects[i];
        SymbolInstanceRecord saved{};
        ModelPoint* savedPoints = nullptr;
        // A member that cannot be placed ends the drawing: its alert is told once.
        if (ApplyInstanceToDefinitionObject(o, instance, &m, &saved, &savedPoints) != 0) {
          gTileStopped = true;
          break;
        }
        // Read before the recursion, because only a member that is itself an instance has its
        // record put back from saved.
        const bool nested = o->symbol != nullptr;
        DrawObjectTileBoundaries(dialog, window, o, facePlane);
        // Members are placed by changing the definition's own objects, so each is restored before
        // the next one, also when the drawing was stopped inside it.
        RestoreDefinitionObject(o, nested ? &saved : nullptr, savedPoints);
      }
    }
  } else if (!gTileStopped) {
    DrawFaceTileBoundaries(dialog, window, object, facePlane ? *facePlane : 0);
    // Both counters advance even if the face drawing returned early, so the next object still
    // finds its own planes and points.
    if (facePlane) *facePlane += static_cast<std::size_t>(std::max(object->lastFace + 1, 0));
    gTilePointOffset += std::max(object->lastPoint + 1, 0);
  }
  // Every path past the increment has to come through here; a return in between would keep the
  // next drawing from counting as outermost.
  --gTileDepth;
}

void DrawFaceTileBoundaries(DialogPtr, std::int16_t window, ObjectRecord* object, std::size_t facePlane) {
  TextureMapping* mapping = gCurrentMapping;
  if (!mapping || !object || !object->faces || !object->points || object->lastFace < 0 || window < 0) return;
  const std::int16_t kind = mapping->kind;
  if (kind < kMappingFlat || kind > kMappingSpherical) return;
  // Written as a negated comparison so that NaN is refused along with zero; both sizes are
  // divisors further down.
  if (!(std::fabs(mapping->uSize) > 1e-9) || !(std::fabs(mapping->vSize) > 1e-9)) return;
  const WindowRecord& w = gWindowRecords[window];
  TileFaceDraw draw;
  draw.analytic = gPreviewAnalyticClip || gPlatformKind == kPlatformWin32s;

  ForeColor(blueColor);
  RgnHandle paneRgn = nullptr, savedClip = nullptr, faceRgn = nullptr;
  if (draw.analytic) {
    if (PreparePreviewClipBuffers(object) != 0) {
      ForeColor(blackColor);
      return;
    }
  } else {
    paneRgn = NewRgn();
    RectRgn(paneRgn, &gPreviewPaneRects[1]);
    savedClip = NewRgn();
    GetClip(savedClip);
  }
  const bool doubleSided = !(w.project.projectFlags && (*w.project.projectFlags & kTileProjectDoubleSidedOff));
  // Faces turned away from the viewer are drawn only in a double-sided project and for an object
  // with open edges, through which their backs can be seen.
  const bool backsToo = doubleSided && ObjectHasOpenEdges(object);

  // The record changes for centring and comes back at the end.
  const TextureMapping saved = *mapping;
  const bool decal = (mapping->flags & kTileDecalLimited) != 0;
  TileDecalRange range;
  // Half a tile of turn puts the middle of one tile at angle zero; a centred decal turns by half
  // its whole row instead.
  double turnTiles = 0.5;
  if (decal) {
    const std::int32_t n = gDecalRepeats[0], m = gDecalRepeats[1];
    const bool angular = kind == kMappingCylindrical || kind == kMappingSpherical;
    if (!(mapping->flags & kTileDecalFreeAcross)) {
      range.across = true;
      if (mapping->flags & kMappingCentreAcross) {
        if (angular) {
          // An angular row keeps the range 0 to n and is turned back as a whole: 3 tiles turn by
          // 1.5, leaving the middle one centred.
          range.u0 = 0, range.u1 = n;
          turnTiles = n / 2.0;
        } else {
          // For n = 3 this gives -1 to 2, which the half-tile shift turns into -1.5 to 1.5. For n
          // = 4 it gives -2 to 2, already symmetric.
          range.u0 = -std::floor(n / 2.0), range.u1 = std::ceil(n / 2.0);
          // An even count is symmetric about the origin without the half-tile shift.
          if (n % 2 == 0) mapping->flags &= ~kMappingCentreAcross;
        }
      } else {
        range.u0 = 0, range.u1 = n;
      }
    }
    if (!(mapping->flags & kTileDecalFreeUp)) {
      range.up = true;
      if (mapping->flags & kMappingCentreUp) {
        range.v0 = -std::floor(m / 2.0), range.v1 = std::ceil(m / 2.0);
        if (m % 2 == 0) mapping->flags &= ~kMappingCentreUp;
      } else if (kind == kMappingSpherical) {
        // Latitudes count downwards here, since spherePoint negates the sine, so m tiles above the
        // equator run from -m to 0.
        range.v0 = -m, range.v1 = 0;
      } else {
        range.v0 = 0, range.v1 = m;
      }
    }
  }
  // Edge-on lines are left out for such a decal, because they run the length of the face and would
  // pass its limits.
  const bool decalLimited = decal && (range.across || range.up);
  // Read only after even counts have cleared their bits, so true means that a half-tile shift is
  // still wanted.
  const bool centreAcross = (mapping->flags & kMappingCentreAcross) != 0;
  const bool centreUp = (mapping->flags & kMappingCentreUp) != 0;
  const double uSize = mapping->uSize, vSize = mapping->vSize;

  Matrix4 frame, inverse;
  CurrentMappingMatrix(&frame, false);
  // The cubic kind is centred face by face in the loop, because its u and v axes depend on the
  // side a face takes.
  if (kind != kMappingCubic) {
    ModelPoint shift{0, 0, 0};
    if (centreAcross) {
      if (kind == kMappingFlat)
        shift.x = -uSize / 2;
      else
        mapping->rotation[2] -= turnTiles * uSize;
    }
    if (centreUp) {
      if (kind == kMappingFlat) shift.y = -vSize / 2;
      if (kind == kMappingCylindrical) shift.z = -vSize / 2;
    }
    // The shift is given in the mapping's frame; transforming it yields the world point that
    // becomes the new origin. The matrix is then rebuilt from the changed record.
    TransformPoint(&frame, &shift);
    mapping->origin[0] = shift.x, mapping->origin[1] = shift.y, mapping->origin[2] = shift.z;
    CurrentMappingMatrix(&frame, false);
  }
  CurrentMappingMatrix(&inverse, true);
  // The cubic branch starts from this frame for each face, so that the shifts of successive faces
  // do not add up.
  const Matrix4 unshifted = frame;
  const double* box = gMappingFrameBox;
  const double extent = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  // The whole x side of the box is the radius of the cylinder and sphere paths; vertices beyond a
  // face plane are pulled back onto it by CarryPathOntoFace.
  const double rim = box[3] - box[0];
  const ModelPoint origin = TileFramePoint(frame, 0, 0, 0);

  // Scratch kept between drawings: a redraw allocates nothing.
  static std::vector<PreviewClipPoint> pixels;
  static std::vector<std::vector<std::int32_t>> outlines;
  static std::vector<PreviewClipPoint> contour;
  static std::vector<win32::POINT> polygon;
  TileObjectPixels(object, pixels);

  for (std::int32_t f = 0; f <= object->lastFace && !TilePoll(); ++f) {
    // An empty table lets all faces through; otherwise a face outside the current group, or past
    // the table's end, is skipped.
    if (!gFaceGroupTable.empty() &&
        (static_cast<std::size_t>(f) >= gFaceGroupTable.size() || gFaceGroupTable[f] != gCurrentGroup))
      continue;
    std::size_t outlineCount = 0;
    if (!TileFaceOutlines(object, f, outlines, &outlineCount)) continue;
    if (!backsToo) {
      // Twice the signed pixel area of the first outline. As v grows downwards it is positive for
      // outlines running clockwise on screen: (0,0), (10,0), (10,10) gives 100. Faces turned the
      // other way or seen edge-on are skipped.
      double area = 0;
      const std::vector<std::int32_t>& o = outlines[0];
      for (std::size_t i = 0; i < o.size(); ++i) {
        const PreviewClipPoint& p = pixels[static_cast<std::size_t>(o[i ? i - 1 : o.size() - 1])];
        const PreviewClipPoint& q = pixels[static_cast<std::size_t>(o[i])];
        area += p.x * q.y - p.y * q.x;
      }
      if (!(area > 0.01)) continue;
    }
    Plane plane{};
    if (facePlane + static_cast<std::size_t>(f) < gPreviewFacePlanes.size())
      plane = gPreviewFacePlanes[facePlane + static_cast<std::size_t>(f)];
    else
      OutlinePlane(object, object->faces[f].firstOutline, &plane);

    // Cubic: the face takes the cube side its normal points to.
    std::int16_t axis = 0;
    Matrix4 drawFrame = frame;
    if (kind == kMappingCubic) {
      // The normal is transformed as the difference of two points, which cancels the matrix's
      // translation.
      ModelPoint n0{0, 0, 0}, n1{plane.a, plane.b, plane.c};
      TransformPoint(&inverse, &n0);
      TransformPoint(&inverse, &n1);
      double n[3] = {n1.x - n0.x, n1.y - n0.y, n1.z - n0.z};
      NormalizeVector(n);
      axis = DominantAxis(n);
      double shift[3] = {0, 0, 0};
      // Side 1 takes u and v from x and y, side 2 from y and z, side 3 from x and z.
      const int uAxis = axis == 2 ? 1 : 0, vAxis = axis == 1 ? 1 : 2;
      if (centreAcross) shift[uAxis] = -uSize / 2;
      if (centreUp) shift[vAxis] = -vSize / 2;
      const ModelPoint o = TileFramePoint(unshifted, shift[0], shift[1], shift[2]);
      mapping->origin[0] = o.x, mapping->origin[1] = o.y, mapping->origin[2] = o.z;
      Matrix4 m;
      CurrentMappingMatrix(&m, false);
      // MapPointToTexture needs the inverse with the shifted origin. The next face may still turn
      // its normal with it, as the origin cancels there.
      CurrentMappingMatrix(&inverse, true);
      Matrix4 q;
      SetIdentityMatrix(&q);
      if (axis == 2) {
        // Grid x, y, z become mapping y, z, x.
        const double r[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) q.m[i][j] = r[i][j];
      } else if (axis == 3) {
        // Grid x, y, z become mapping x, z, -y.
        const double r[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) q.m[i][j] = r[i][j];
      }
      // The side's axis swap comes first and the mapping second, so the flat drawing below can
      // work in grid x and y with z as the projection direction for every side.
      MultiplyMatrices(&q, &m, &drawFrame);
    }

    // The clip and the face's range in mapping coordinates.
    double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
    if (draw.analytic) BeginPreviewClipFace();
    if (faceRgn) win32::DeleteObject(faceRgn), faceRgn = nullptr;
    bool clipped = true;
    // Stays true only if every vertex lies in the pane, which spares the region cut below.
    bool inPane = true;
    const Rect& pane = gPreviewPaneRects[1];
    for (std::size_t oi = 0; oi < outlineCount; ++oi) {
      const std::vector<std::int32_t>& o = outlines[oi];
      contour.clear();
      polygon.clear();
      for (std::int32_t index : o) {
        const PreviewClipPoint& p = pixels[static_cast<std::size_t>(index)];
        if (draw.analytic)
          contour.push_back(p);
        else
          polygon.push_back({ClampToInteger<win32::LONG>(p.x), ClampToInteger<win32::LONG>(p.y)});
        if (p.x < pane.left || p.y < pane.top || p.x >= pane.right || p.y >= pane.bottom) inPane = false;
        double u = 0, v = 0;
        MapPointToTexture(mapping, &inverse, axis, &object->points[index], &u, &v);
        uMin = std::min(uMin, u), uMax = std::max(uMax, u);
        vMin = std::min(vMin, v), vMax = std::max(vMax, v);
      }
      if (draw.analytic) {
        if (!AddPreviewClipContour(contour.data(), static_cast<std::int32_t>(contour.size()))) clipped = false;
      } else {
        RgnHandle r = win32::CreatePolygonRgn(polygon.data(), static_cast<int>(polygon.size()), win32::ALTERNATE);
        if (!r) continue;
        if (!faceRgn) {
          faceRgn = r;
        } else {
          // XOR takes an inner outline out of the outer one, so no lines are drawn across holes.
          // The first region is kept as faceRgn, later ones are freed once combined.
          win32::CombineRgn(faceRgn, faceRgn, r, win32::RGN_XOR);
          win32::DeleteObject(r);
        }
      }
    }
    // Leaves the loop instead of returning, so that the colour and the mapping record are still
    // restored.
    if (!clipped) break;
    if (!draw.analytic) {
      if (!faceRgn) continue;
      // A face wholly inside the pane needs no cut by it.
      if (!inPane) win32::CombineRgn(faceRgn, faceRgn, paneRgn, win32::RGN_AND);
      if (EmptyRgn(faceRgn)) continue;
      SetClip(faceRgn);
    }

    // Angular coordinates: a face across the seam spans the whole circle.
    if (kind == kMappingCylindrical || kind == kMappingSpherical) {
      const double uWidth = uMax - uMin;
      // Angles are in radians. A range that holds 0 becomes the full turn; one wholly below 0
      // moves up by a turn, so -90 to -45 degrees becomes 270 to 315.
      if (uMin <= 0 && uMax >= 0) uMin = 0, uMax = 2 * kTilePi;
      if (uMin < 0) uMin += 2 * kTilePi;
      if (uMax < 0) uMax += 2 * kTilePi;
      if (kind == kMappingSpherical) {
        const double vWidth = vMax - vMin;
        // The vertices' latitudes do not bound a face that is wide, level or lies around a pole,
        // so such a face gets every latitude. uWidth was taken before the range was widened.
        if (vWidth > kTilePi || vWidth < 1e-6 || uWidth > kTilePi / 4) vMin = -kTilePi / 2, vMax = kTilePi / 2;
      }
    }
    double uLo = uMin / uSize, uHi = uMax / uSize, vLo = vMin / vSize, vHi = vMax / vSize;
    // A negative size reverses the order of the bounds.
    if (uLo > uHi) std::swap(uLo, uHi);
    if (vLo > vHi) std::swap(vLo, vHi);
    if (range.across) {
      uLo = std::max(uLo, range.u0), uHi = std::min(uHi, range.u1);
      if (uLo > uHi) continue;
    }
    if (range.up) {
      vLo = std::max(vLo, range.v0), vHi = std::min(vHi, range.v1);
      if (vLo > vHi) continue;
    }
    // Rounded outwards to whole tiles: 0.3 to 2.4 becomes 0 to 3, which is bounded by 4 lines,
    // hence the + 1 in the counts.
    const double i0 = std::floor(uLo), i1 = std::ceil(uHi), j0 = std::floor(vLo), j1 = std::ceil(vHi);
    if (!std::isfinite(i0) || !std::isfinite(i1) || !std::isfinite(j0) || !std::isfinite(j1)) continue;
    // Tiny sizes never stall the preview: the lines past the limit are left out.
    const int columns = ClampToInteger<int>(std::min(i1 - i0, double(kTileLinesPerFaceLimit - 1))) + 1;
    const int rows = ClampToInteger<int>(std::min(j1 - j0, double(kTileLinesPerFaceLimit - 1))) + 1;

    if (kind == kMappingFlat || kind == kMappingCubic) {
      const ModelPoint c = TileFramePoint(drawFrame, i0 * uSize, j0 * vSize, 0);
      // The mapping's z direction in world space, along which the flat grid is projected onto the
      // face.
      const TileVec wdir = TileSub(TileFramePoint(drawFrame, i0 * uSize, j0 * vSize, 1), c);
      const TileVec ud = TileUnit(TileSub(TileFramePoint(drawFrame, i0 * uSize + 1, j0 * vSize, 0), c));
      const TileVec vd = TileUnit(TileSub(TileFramePoint(drawFrame, i0 * uSize, j0 * vSize + 1, 0), c));
      const double dirW[3] = {wdir.x, wdir.y, wdir.z};
      // False when the projection runs within the face plane; the grid then cannot be projected
      // and segment takes its edge-on road.
      const bool across = std::fabs(TileDot(plane, wdir)) > 1e-6;
      auto segment = [&](const ModelPoint& a, const TileVec& d, double length) {
        if (across) {
          const ModelPoint b = TileAdd(a, d, length);
          ModelPoint pa, pb;
          ProjectPointAlongDirection(&a, dirW, &plane, &pa);
          ProjectPointAlongDirection(&b, dirW, &plane, &pb);
          draw.Line(pa, pb);
          return;
        }
        // Edge-on: the boundary shows as a line along the projection through the face.
        const double nd = TileDot(plane, d);
        // A boundary parallel to the face as well never crosses it, so there is no line to show.
        if (std::fabs(nd) <= 1e-6 || decalLimited) return;
        // Moves along d until the plane value is 0. The line is drawn the box's largest side both
        // ways from there, and the clip cuts it to the face.
        const ModelPoint hit = TileAdd(a, d, -TilePlaneValue(plane, a) / nd);
        draw.Line(TileAdd(hit, wdir, -extent), TileAdd(hit, wdir, extent));
      };
      bool stop = false;
      for (int k = 0; k < columns && !stop; ++k) {
        segment(TileAdd(c, ud, k * uSize), vd, (j1 - j0) * vSize);
        stop = draw.Count();
      }
      for (int k = 0; k < rows && !stop; ++k) {
        segment(TileAdd(c, vd, k * vSize), ud, (i1 - i0) * uSize);
        stop = draw.Count();
      }
    } else if (kind == kMappingCylindrical) {
      const double top = j1 * vSize, bottom = j0 * vSize;
      const ModelPoint t = TileFramePoint(frame, 0, 0, top), b = TileFramePoint(frame, 0, 0, bottom);
      bool stop = false;
      for (int k = 0; k < columns && !stop; ++k) {
        const double a = (i0 + k) * uSize, ca = std::cos(a), sa = std::sin(a);
        // The outline of the half-plane at this angle: up the axis, out to the rim, down and back.
        // Carried onto the face it leaves the line in which the boundary cuts it.
        const ModelPoint path[6] = {origin, t, TileFramePoint(frame, rim * ca, rim * sa, top),
                                    TileFramePoint(frame, rim * ca, rim * sa, bottom), b, origin};
        CarryPathOntoFace(draw, plane, path, 6, origin);
        stop = draw.Count();
      }
      const TileVec axisDir = TileUnit(TileSub(t, b));
      // On a face square to the axis the level rings run parallel to it and leave no line, so they
      // are skipped.
      const bool capFace = std::fabs(TileDot(plane, axisDir)) > 0.999999 || top == bottom;
      const double span = (i1 - i0) * uSize;
      double angles[27];
      const int n = TileArcAngles(i0 * uSize, span, TileArcLimit(span, 25, 2 * kTilePi), angles);
      ModelPoint path[27];
      double rimX[27], rimY[27];
      // The rim's sines and cosines are the same at every height, so they are computed once per
      // face.
      for (int i = 0; i < n && !capFace; ++i) rimX[i] = rim * std::cos(angles[i]), rimY[i] = rim * std::sin(angles[i]);
      for (int j = 0; j < rows && !stop && !capFace; ++j) {
        const double h = (j0 + j) * vSize;
        for (int i = 0; i < n; ++i) path[i] = TileFramePoint(frame, rimX[i], rimY[i], h);
        // The reference is the axis point at the ring's own height, so vertices are pulled in
        // level and the ring stays at h.
        CarryPathOntoFace(draw, plane, path, n, TileFramePoint(frame, 0, 0, h));
        stop = draw.Count();
      }
    } else {
      const double r = rim;
      auto spherePoint = [&](double longitude, double latitude) {
        const double c = std::cos(latitude);
        return TileFramePoint(frame, r * c * std::cos(longitude), r * c * std::sin(longitude),
                              -r * std::sin(latitude));
      };
      // Upward centring of a sphere was not put into the origin above, so the half tile is taken
      // off the latitude here. The loop then climbs to the first boundary not below -90 degrees.
      double phi0 = centreUp ? (j0 - 0.5) * vSize : j0 * vSize;
      while (phi0 < -kTilePi / 2) phi0 += std::fabs(vSize);
      std::vector<double> parallels;
      // Tiles this tall leave few parallels: none from 180 degrees on, otherwise the equator, or
      // the two edges of the middle tile when centred.
      if (std::fabs(vSize) >= kTilePi / 2) {
        if (std::fabs(vSize) < kTilePi) {
          if (centreUp)
            parallels = {-vSize / 2, vSize / 2};
          else
            parallels = {0};
        }
      } else {
        // With 45-degree tiles starting at -90 this gives -90, -45, 0, 45 and 90; the 1e-9 keeps
        // the last one in spite of rounding.
        for (double phi = phi0; phi <= kTilePi / 2 + 1e-9 && parallels.size() < std::size_t(kTileLinesPerFaceLimit);
             phi += std::fabs(vSize))
          parallels.push_back(phi);
      }
      const double lonStart = i0 * uSize, lonSpan = (i1 - i0) * uSize;
      double angles[27];
      ModelPoint path[27];
      const int n = TileArcAngles(lonStart, lonSpan, TileArcLimit(lonSpan, 25, 2 * kTilePi), angles);
      bool stop = false;
      for (std::size_t p = 0; p < parallels.size() && !stop; ++p) {
        for (int i = 0; i < n; ++i) path[i] = spherePoint(angles[i], parallels[p]);
        CarryPathOntoFace(draw, plane, path, n, origin);
        stop = draw.Count();
      }
      // A range that begins at or beyond a pole starts its meridians exactly at -90 degrees.
      const double latStart = std::fabs(j0 * vSize) >= kTilePi / 2 ? -kTilePi / 2 : phi0;
      const double latSpan = (j1 - j0) * vSize;
      // Overwrites the angles of the parallels, which have to be finished by now. A half circle
      // takes 12 steps of 15 degrees, hence the limit of 13.
      const int m = TileArcAngles(latStart, latSpan, TileArcLimit(latSpan, 13, kTilePi), angles);
      for (int k = 0; k < columns && !stop; ++k) {
        const double longitude = (i0 + k) * uSize;
        for (int i = 0; i < m; ++i) path[i] = spherePoint(longitude, angles[i]);
        CarryPathOntoFace(draw, plane, path, m, origin);
        stop = draw.Count();
      }
    }
  }

  if (!draw.analytic) {
    // The clip from before the drawing goes back before the regions are freed; the last face's
    // region is still held if any face made one.
    SetClip(savedClip);
    win32::DeleteObject(savedClip);
    win32::DeleteObject(paneRgn);
    if (faceRgn) win32::DeleteObject(faceRgn);
  }
  // Nothing returns between the saved copy and this point, so a stopped drawing also gets its
  // colour and mapping record back.
  ForeColor(blackColor);
  *mapping = saved;
}
