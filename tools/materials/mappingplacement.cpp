/*
 * Places a mapping on an object in the preview pane: its origin is dragged, its axes are turned by
 * their ends, and the faces it covers are picked by click, by two edges or by area. During a drag
 * the axes are drawn in exclusive-or, once before and once after each change of gCurrentMapping.
 * Picking updates gFaceGroupTable, where a face holds a group number or -1, and keeps the picked
 * edges in gPreviewEdgePick so that the mapping can be aligned to the face. The pickers select
 * pane 1 before they project points, because the hit tests compare pane pixels. Modifier keys and
 * follow-up clicks come through two function pointers that ScopedMapPreviewInput can replace for a
 * while.
 */
#include "tools/materials/mappingplacement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "input/areapick.h"
#include "input/facepick.h"
#include "input/picking.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/snapsettings.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "tools/materials/mappingglyphs.h"
#include "tools/materials/parametricgrid.h"
#include "tools/symbols/definitiondialog.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

// Holds the first edge between two clicks, with firstPicked set while the second is awaited. It
// also carries the edges that ApplyPreviewFacePick aligns by.
PreviewEdgePick gPreviewEdgePick;
// Id of the cursor last set by ShowPlacementCursor, 0 for the arrow; it spares setting the same
// cursor on each mouse move.
std::int16_t gMapPreviewCursor = 0;

namespace {

// Titles of the centre button (item 28) and the bit that says it reads "Object Center".
constexpr std::int16_t kCentreButtonItem = 28;
constexpr std::int32_t kCentreReadsObject = 0x10;
constexpr std::int32_t kPlacementDecalFlag = 0x10000;
constexpr std::int16_t kCentreStrings = 8040;
constexpr std::int16_t kObjectCentreString = 21;
constexpr std::int16_t kGroupCentreString = 20;
constexpr std::int16_t kFacesCentreString = 31;
// Palette entries of the face and edge feedback.
constexpr std::int16_t kPickedEntry = 5;
constexpr std::int16_t kUngroupedEntry = 15;
constexpr std::int16_t kJoinedEntry = 1;
// In pane pixels.
constexpr double kEdgeFootTolerance = 5;
// In pane pixels; wide enough that a click well inside a large face still finds its nearest edge.
constexpr double kOrientationEdgeReach = 1000;

// Bit n sits in byte n / 8 at position n % 8: bit 34 is bit 2 of byte 4. The mask by 15 keeps the
// index inside the 16 bytes of the key map.
bool PlacementKeyBit(int bit) {
  KeyMap keys;
  GetKeys(keys);
  return ((keys[(bit >> 3) & 15] >> (bit & 7)) & 1) != 0;
}

// Reads the keyboard as it is at the call, so a key pressed or let go in the middle of a drag
// takes effect at once.
std::int16_t KeyMapModifiers() {
  return static_cast<std::int16_t>((PlacementKeyBit(32) ? kMapShift : 0) | (PlacementKeyBit(34) ? kMapOption : 0));
}

bool QueueNextClick(EventRecord* event) {
  // Any key ends the cycling as a plain click would.
  for (;;) {
    if (GetNextEvent(mDownMask | keyDownMask, event)) {
      // PickPreviewFace goes on cycling while the event carries Shift. Clearing the modifiers
      // makes a key end it even with Shift held down.
      if (event->what == keyDown) event->modifiers = 0;
      return true;
    }
  }
}

// p is taken by value because the projection works on the point it is given. Pixels far outside
// the pane are held to the 16-bit range: 40000 becomes 32767.
Point PlacementPixel(ModelPoint p) {
  std::int32_t h = 0, v = 0;
  PreviewPointToPane(&p, &h, &v, 1);
  return Point{std::clamp<std::int32_t>(h, -32768, 32767), std::clamp<std::int32_t>(v, -32768, 32767)};
}

std::int32_t SquaredPixelDistance(Point a, Point b) {
  const std::int32_t dh = a.h - b.h, dv = a.v - b.v;
  return dh * dh + dv * dv;
}

// Pane pixels of every point of the object, two per point.
std::vector<std::int32_t> ProjectPlacementPoints(const ObjectRecord* object) {
  std::vector<std::int32_t> out;
  if (!object || !object->points || object->lastPoint < 0) return out;
  out.resize(std::size_t(object->lastPoint + 1) * 2);
  for (std::int32_t p = 0; p <= object->lastPoint; ++p) {
    // A copy goes into the projection, so the object's own points stay in model coordinates.
    ModelPoint q = object->points[p];
    std::int32_t h = 0, v = 0;
    PreviewPointToPane(&q, &h, &v, 1);
    out[2 * std::size_t(p)] = h;
    out[2 * std::size_t(p) + 1] = v;
  }
  return out;
}

// The guard before segments are indexed: it rejects -1 links, numbers past the last segment and
// segments whose start point is out of range.
bool SegmentValid(const ObjectRecord* o, std::int32_t s) {
  return s >= 0 && s <= o->lastSegment && o->segments[s].startPoint >= 0 && o->segments[s].startPoint <= o->lastPoint;
}

// The segment's end: the start of its next segment, -1 when it has none.
std::int32_t SegmentEndPoint(const ObjectRecord* o, std::int32_t s) {
  // s itself must already be valid; just its next link is checked here.
  const std::int32_t n = o->segments[s].next;
  return SegmentValid(o, n) ? o->segments[n].startPoint : -1;
}

// The segments of an outline in order; closed is set when the walk comes round.
std::vector<std::int32_t> OutlineSegments(const ObjectRecord* o, std::int32_t outline, bool* closed) {
  std::vector<std::int32_t> out;
  if (closed) *closed = false;
  if (outline < 0 || outline > o->lastOutline) return out;
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t s = first;
  // A sound outline cannot hold more segments than the object has. The size test ends a chain that
  // loops without returning to its first segment, and closed then stays false.
  while (SegmentValid(o, s) && out.size() <= std::size_t(o->lastSegment)) {
    out.push_back(s);
    s = o->segments[s].next;
    if (s == first) {
      if (closed) *closed = true;
      break;
    }
  }
  return out;
}

std::int32_t FirstOutline(const ObjectRecord* o, std::int32_t face) {
  if (!o || face < 0 || face > o->lastFace) return -1;
  const std::int32_t f = o->faces[face].firstOutline;
  return f >= 0 && f <= o->lastOutline ? f : -1;
}

// The face's outlines, first outline first.
std::vector<std::int32_t> FaceOutlines(const ObjectRecord* o, std::int32_t face) {
  std::vector<std::int32_t> out;
  const std::int32_t first = FirstOutline(o, face);
  std::int32_t l = first;
  // Capped like OutlineSegments, here by the number of outlines, so a damaged chain cannot run for
  // ever.
  while (l >= 0 && l <= o->lastOutline && out.size() <= std::size_t(o->lastOutline)) {
    out.push_back(l);
    l = o->outlines[l].next;
    if (l == first) break;
  }
  return out;
}

std::int32_t SegmentFace(const ObjectRecord* o, std::int32_t s) {
  if (!SegmentValid(o, s)) return -1;
  const std::int32_t l = o->segments[s].outline;
  return l >= 0 && l <= o->lastOutline ? o->outlines[l].face : -1;
}

// False for a missing outline or a chain that does not come round, though segments may then hold
// the part that was walked.
bool FirstOutlineClosed(const ObjectRecord* o, std::int32_t face, std::vector<std::int32_t>* segments) {
  bool closed = false;
  *segments = OutlineSegments(o, FirstOutline(o, face), &closed);
  return closed && !segments->empty();
}

// Depth of the outline's plane (Newell normal in the pane's view) at a view point.
// Depth of the outline's plane in the pane's view at a view point.
double PlacementFaceDepth(const ObjectRecord* o, const std::vector<std::int32_t>& segments, double x, double y) {
  // The depth routine takes the outline as a table from point to next point. For corners 4, 7, 9
  // the entries are links[4] = 7, links[7] = 9 and links[9] = 4. segments must not be empty, since
  // the walk starts at its front.
  std::vector<std::int32_t> links(std::size_t(o->lastPoint + 1), 0);
  for (std::size_t k = 0; k < segments.size(); ++k)
    links[std::size_t(o->segments[segments[k]].startPoint)] =
        o->segments[segments[(k + 1) % segments.size()]].startPoint;
  const ModelPoint at{x, y, 0};
  double depth = 0;
  PreviewOutlineDepth(links.data(), o->points, o->segments[segments.front()].startPoint, &at, &depth);
  return depth;
}

// The pane pixel as view coordinates through the pane's view rectangle.
void PlacementPixelToView(Point p, double* x, double* y) {
  // Pixels count v downwards while view y grows upwards, hence the subtraction from the bottom
  // edge. With left 10, pixelWidth 200, xmin -5 and viewWidth 10, pixel h 110 gives x = -5 + 100 /
  // 200 * 10 = 0.
  const PreviewMapping& m = gPreviewMapping;
  *x = m.xmin + (p.h - m.left) / static_cast<double>(m.pixelWidth) * m.viewWidth;
  *y = m.ymin + (m.top + m.pixelHeight - p.v) / static_cast<double>(m.pixelHeight) * m.viewHeight;
}

// Nearest projected vertex, then edge midpoint, then point on an edge, within the aperture.
bool SnapPlacementPoint(std::int16_t window, const ObjectRecord* o, Point mouse, Point* pixel, ModelPoint* world) {
  if (!o || !o->points) return false;
  const std::int32_t ap = MappingPickAperture(window);
  const std::vector<std::int32_t> px = ProjectPlacementPoints(o);
  // One more than the largest squared distance allowed, so the first point in reach is taken: an
  // aperture of 5 starts at 26. Later points must be strictly nearer.
  std::int32_t best = ap * ap + 1;
  bool found = false;
  const auto consider = [&](std::int32_t h, std::int32_t v, const ModelPoint& w) {
    const std::int32_t d = SquaredPixelDistance(mouse, Point{h, v});
    if (d <= ap * ap && d < best) {
      best = d, found = true;
      pixel->h = h, pixel->v = v;
      *world = w;
    }
  };
  for (std::int32_t p = 0; p <= o->lastPoint; ++p) consider(px[2 * p], px[2 * p + 1], o->points[p]);
  // Leaving after each stage lets a vertex in reach win even when a midpoint is nearer to the
  // mouse.
  if (found) return true;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const std::int32_t e = SegmentValid(o, s) ? SegmentEndPoint(o, s) : -1;
    if (e < 0) continue;
    const ModelPoint& a = o->points[o->segments[s].startPoint];
    const ModelPoint& b = o->points[e];
    const ModelPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    const Point mp = PlacementPixel(mid);
    consider(mp.h, mp.v, mid);
  }
  if (found) return true;
  double bestDistance = 1e300;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const std::int32_t e = SegmentValid(o, s) ? SegmentEndPoint(o, s) : -1;
    if (e < 0) continue;
    const std::int32_t a = o->segments[s].startPoint;
    const double ah = px[2 * a], av = px[2 * a + 1], bh = px[2 * e], bv = px[2 * e + 1];
    // An edge seen end-on falls on one pixel and has no extent to divide by below.
    if (ah == bh && av == bv) continue;
    double fx = 0, fy = 0, d = 0;
    if (!ProjectPointOnSegment2D(mouse.h, mouse.v, ah, av, bh, bv, ap, &fx, &fy, &d) || d >= bestDistance) continue;
    bestDistance = d;
    // The fraction is measured along the longer pixel direction, which cannot be zero here. From
    // (10, 10) to (110, 20) a foot at h = 60 gives t = 0.5, and the same fraction is then taken
    // between the two model points.
    const double t = std::fabs(bh - ah) >= std::fabs(bv - av) ? (fx - ah) / (bh - ah) : (fy - av) / (bv - av);
    const ModelPoint& pa = o->points[a];
    const ModelPoint& pb = o->points[e];
    *world = {pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y), pa.z + t * (pb.z - pa.z)};
    pixel->h = static_cast<std::int32_t>(RoundToInteger<long>(fx)), pixel->v = static_cast<std::int32_t>(RoundToInteger<long>(fy));
    found = true;
  }
  return found;
}

void ShowPlacementCursor(std::int16_t id) {
  if (id == gMapPreviewCursor) return;
  gMapPreviewCursor = id;
  ::SetCursor(id ? GetCursor(id) : gArrowCursor);
}

// World direction of a mapping axis at unit length, used as the normal of the plane in which a
// drag moves. An axis that comes out with no length is replaced by world z.
ModelPoint MappingAxisInWorld(std::int16_t axis) {
  Matrix4 r;
  BuildMappingFrame(gCurrentMapping, nullptr, &r, false);
  ModelPoint a{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
  TransformPoint(&r, &a);
  const double len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return len > 0 ? ModelPoint{a.x / len, a.y / len, a.z / len} : ModelPoint{0, 0, 1};
}

// From here to EndPlacementDrag the axes are drawn in exclusive-or, where a second drawing at the
// same place undoes the first. This call and the one in EndPlacementDrag frame the pairs made by
// the drag steps, so none may be dropped alone.
void BeginPlacementDrag(DialogPtr dialog, std::int16_t window) {
  PenMode(patXor);
  TextMode(srcXor);
  MappingAxesGlyph(dialog, window, Point{0, 0}, 0);
}

void EndPlacementDrag(DialogPtr dialog, std::int16_t window) {
  MappingAxesGlyph(dialog, window, Point{0, 0}, 0);
  PenMode(patCopy);
  TextMode(srcOr);
  ::SetCursor(gArrowCursor);
  gMapPreviewCursor = 0;
}

// Writes fields in the normal modes and goes back to drawing in exclusive-or.
void ShowPlacementFields(DialogPtr dialog, std::int16_t first, const double values[3], std::int16_t kind) {
  if (!dialog) return;
  PenMode(patCopy);
  TextMode(srcOr);
  // The three values go into consecutive items: first = 4 fills items 4, 5 and 6.
  for (std::int16_t k = 0; k < 3; ++k) SetDialogNumber(dialog, static_cast<std::int16_t>(first + k), &values[k], kind);
  PenMode(patXor);
  TextMode(srcXor);
}

// The plane-angle basis of a rotation axis in the mapping frame: ang(p.e1, p.e2).
void AxisPlaneBasis(std::int16_t axis, ModelPoint* e1, ModelPoint* e2) {
  // In each case e1 x e2 is the axis itself, so a positive angle turns the same way round for all
  // three. For axis 1 that is why e1 is -x: (-x) x z = y.
  switch (axis) {
    case 0: *e1 = {0, 1, 0}, *e2 = {0, 0, 1}; break;
    case 1: *e1 = {-1, 0, 0}, *e2 = {0, 0, 1}; break;
    default: *e1 = {1, 0, 0}, *e2 = {0, 1, 0}; break;
  }
}

double Dot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

ModelPoint Cross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Leaves the point as it was and returns false for a length near zero; the negated test also turns
// away a length that is not a number.
bool Normalise(ModelPoint* p) {
  const double len = std::sqrt(Dot(*p, *p));
  if (!(len > 1e-12)) return false;
  *p = {p->x / len, p->y / len, p->z / len};
  return true;
}

// Takes the stored plane when there is one and otherwise adds up the outline's Newell normal. A
// unit square in z = 0 with corners (0,0), (1,0), (1,1), (0,1) sums to (0, 0, 2), that is +z after
// scaling. Without segments the normal stays zero, and AlignMappingToFace changes nothing for such
// a face.
Plane PlacementFacePlane(const ObjectRecord* o, std::int32_t face) {
  if (face >= 0 && std::size_t(face) < gPreviewFacePlanes.size()) return gPreviewFacePlanes[std::size_t(face)];
  std::vector<std::int32_t> segments;
  FirstOutlineClosed(o, face, &segments);
  ModelPoint n{0, 0, 0}, c{0, 0, 0};
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const ModelPoint& a = o->points[o->segments[segments[k]].startPoint];
    const ModelPoint& b = o->points[o->segments[segments[(k + 1) % segments.size()]].startPoint];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    c = a;
  }
  Normalise(&n);
  return Plane{n.x, n.y, n.z, -Dot(n, c)};
}

std::int16_t GroupColour(std::int16_t window) { return PickByBackgroundLightness(window, 0); }

// The sources in force for modifiers and for the next click; code in this namespace and its
// callers goes through them instead of reading the keyboard directly.
std::int16_t (*gMapPreviewModifiers)() = KeyMapModifiers;
bool (*gMapPreviewNextClick)(EventRecord* event) = QueueNextClick;

}  // namespace

std::int16_t MapPreviewModifiers() { return gMapPreviewModifiers(); }
bool MapPreviewNextClick(EventRecord* event) { return gMapPreviewNextClick(event); }

// A null argument leaves that source as it is. The destructor puts both back, so nested scopes
// unwind correctly as long as they end in reverse order.
ScopedMapPreviewInput::ScopedMapPreviewInput(std::int16_t (*modifiers)(), bool (*nextClick)(EventRecord* event))
    : savedModifiers_(gMapPreviewModifiers), savedNextClick_(gMapPreviewNextClick) {
  if (modifiers) gMapPreviewModifiers = modifiers;
  if (nextClick) gMapPreviewNextClick = nextClick;
}

ScopedMapPreviewInput::~ScopedMapPreviewInput() {
  gMapPreviewModifiers = savedModifiers_;
  gMapPreviewNextClick = savedNextClick_;
}

// Dropping a waiting first edge matters: the next click would otherwise be taken as the second
// edge of an old pick.
void ResetPreviewPlacement() {
  gPreviewEdgePick = PreviewEdgePick{};
  gMapPreviewCursor = 0;
}

// In pixels and above zero in every case: an unusable window or a tolerance of 0 or less gives 5.
std::int16_t MappingPickAperture(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 5;
  const std::int16_t r = ObjectSnapTolerance(gWindowRecords[window]);
  return r > 0 ? r : 5;
}

ObjectRecord* PlacementObject(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return nullptr;
  const ProjectModel& p = gWindowRecords[window].project;
  if (!p.objects || !p.lastObject || gTextureMapObject < 0 || gTextureMapObject > *p.lastObject) return nullptr;
  return &p.objects[gTextureMapObject];
}

// Angle of (a, b) in radians. When a is practically zero the result is put on exactly a quarter
// turn: (0, 3) gives pi/2, while (0, 0) gives -pi/2 because b is not above zero.
double MappingPlaneAngle(double a, double b) {
  if (std::fabs(a) < 1e-7) return b > 0 ? M_PI / 2 : -M_PI / 2;
  return std::atan2(b, a);
}

bool MappingOriginHit(std::int16_t window, Point click) {
  const TextureMapping* m = gCurrentMapping;
  if (!m) return false;
  const std::int32_t ap = MappingPickAperture(window);
  // Compared as squares, so no root is needed; a click exactly at the aperture still counts.
  return SquaredPixelDistance(click, PlacementPixel(ModelPoint{m->origin[0], m->origin[1], m->origin[2]})) <= ap * ap;
}

// Shift reverses the setting. With snapping on and the object shown, a drag snaps until Shift is
// held; otherwise it snaps just while Shift is held.
bool PlacementSnapping(std::int16_t modifiers) {
  const bool option = (gTextureDialogOptions & kTextureSnap) && (gTextureDialogOptions & kTextureShowObject);
  return ((modifiers & kMapShift) != 0) != option;
}

// Tries a snap to the object first. Failing that, the standard views go through MapPreviewPoint,
// and view type 0 meets the mouse with the plane through start that has the given normal. pixel
// and out are meaningful when the result is true.
bool FindPlacementOrigin(std::int16_t window, Point mouse, const ModelPoint& start, const ModelPoint& normal,
                         std::int16_t modifiers, Point* pixel, ModelPoint* out) {
  if (PlacementSnapping(modifiers) && SnapPlacementPoint(window, PlacementObject(window), mouse, pixel, out))
    return true;
  if (gPreviewViewType != 0) return MapPreviewPoint(mouse, &start, pixel, out) != 0;
  Point copy = mouse;
  if (!PanePointToPlane(&copy, nullptr, &normal, &start, out)) return false;
  *pixel = PlacementPixel(*out);
  ShowPlacementCursor(kMapMoveCursor);
  return true;
}

// Returns 0 when the click misses the origin or nothing moved, and 1 once gCurrentMapping has been
// changed. There is no undo here: steps are written straight into the mapping.
std::int16_t DragMappingOrigin(WindowRecord*, DialogPtr dialog, Point click, std::int16_t window) {
  TextureMapping* m = gCurrentMapping;
  if (!m || !MappingOriginHit(window, click)) return 0;
  const ModelPoint start{m->origin[0], m->origin[1], m->origin[2]};
  // The origin's own pixel, not the click, so a press slightly beside the origin can already move
  // it.
  Point last = PlacementPixel(start);
  // The origin fields are rewritten as the origin moves: the focused one keeps no selection.
  if (dialog) {
    const win32::HWND focus = win32::GetFocus();
    for (std::int16_t item = 4; item <= 6 && focus; ++item) {
      std::int16_t kind = 0;
      ItemHandle handle = nullptr;
      Rect box{};
      GetDItem(dialog, item, &kind, &handle, &box);
      if (handle == focus) SelIText(dialog, item, 0, 0);
    }
  }
  BeginPlacementDrag(dialog, window);
  // Both start and normal are fixed before the first step, so the whole drag stays in one plane.
  const ModelPoint normal = MappingAxisInWorld(gPreviewAxis);
  bool moved = false;
  const auto follow = [&] {
    Point now{}, pixel{};
    GetMouse(&now);
    ModelPoint found{};
    if (!FindPlacementOrigin(window, now, start, normal, MapPreviewModifiers(), &pixel, &found) ||
        (pixel.h == last.h && pixel.v == last.v))
      return;
    last = pixel;
    // Must come before the new origin is stored: it draws the axes where they were last drawn,
    // which takes them off the pane. The call after the assignment puts them at the new place.
    MappingAxesGlyph(dialog, window, Point{0, 0}, 0);
    m->origin[0] = found.x, m->origin[1] = found.y, m->origin[2] = found.z;
    MappingAxesGlyph(dialog, window, Point{0, 0}, 0);
    ShowPlacementFields(dialog, 4, m->origin, kValueLength);
    moved = true;
  };
  while (StillDown()) {
    follow();
    AwaitTrackingInput();
  }
  // The release point counts too: a quick drag may end before the loop saw it move.
  follow();
  EndPlacementDrag(dialog, window);
  return moved ? 1 : 0;
}

// Ends are stored as 2 * axis + side, with side 0 low and 1 high: the high end of y is entry 3.
// GrabbedMappingAxisEnd returns this number and DragMappingAxis takes it apart again.
void MappingAxisEnds(ModelPoint world[6], Point pixels[6]) {
  double lo[3] = {gMappingFrameBox[0], gMappingFrameBox[1], gMappingFrameBox[2]};
  double hi[3] = {gMappingFrameBox[3], gMappingFrameBox[4], gMappingFrameBox[5]};
  const double e = 0.1 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  for (int j = 0; j < 3; ++j)
    if (hi[j] - lo[j] < 1e-6) lo[j] -= e, hi[j] += e;
  Matrix4 frame;
  CurrentMappingMatrix(&frame, false);
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 2; ++k) {
      double c[3] = {0, 0, 0};
      c[j] = k ? hi[j] : lo[j];
      ModelPoint p{c[0], c[1], c[2]};
      TransformPoint(&frame, &p);
      world[2 * j + k] = p;
      pixels[2 * j + k] = PlacementPixel(p);
    }
  }
}

std::int16_t MappingAxisHit(std::int16_t window, Point point) {
  if (!gCurrentMapping) return 0;
  ModelPoint world[6];
  Point px[6];
  MappingAxisEnds(world, px);
  const double ap = MappingPickAperture(window);
  for (int j = 0; j < 3; ++j) {
    // The mapping turns about this axis, so pulling at its own ends could not turn it.
    if (j == gPreviewAxis) continue;
    double fx = 0, fy = 0, d = 0;
    if (ProjectPointOnSegment2D(point.h, point.v, px[2 * j].h, px[2 * j].v, px[2 * j + 1].h, px[2 * j + 1].v, ap, &fx,
                                &fy, &d))
      return 1;
  }
  return 0;
}

// Unlike MappingAxisHit this tests the two halves of an axis apart, from the origin's pixel out to
// each end, because the drag must know which end it holds. The first half within the aperture
// wins; -1 means none.
std::int16_t GrabbedMappingAxisEnd(std::int16_t window, Point click) {
  if (!gCurrentMapping) return -1;
  ModelPoint world[6];
  Point px[6];
  MappingAxisEnds(world, px);
  const Point o = PlacementPixel(ModelPoint{gCurrentMapping->origin[0], gCurrentMapping->origin[1],
                                            gCurrentMapping->origin[2]});
  const double ap = MappingPickAperture(window);
  for (int j = 0; j < 3; ++j) {
    if (j == gPreviewAxis) continue;
    for (int k = 0; k < 2; ++k) {
      double fx = 0, fy = 0, d = 0;
      if (ProjectPointOnSegment2D(click.h, click.v, o.h, o.v, px[2 * j + k].h, px[2 * j + k].v, ap, &fx, &fy, &d))
        return static_cast<std::int16_t>(2 * j + k);
    }
  }
  return -1;
}

// Works from the mapping as it was at the start of the drag, not from the last step, so rounding
// does not pile up over many mouse moves.
void TurnMappingTowards(TextureMapping* mapping, const TextureMapping& start, std::int16_t axis,
                        const ModelPoint& grabbedEnd, const ModelPoint& target) {
  Matrix4 frame, inverse;
  BuildMappingFrame(&start, &frame, nullptr, false);
  BuildMappingFrame(&start, &inverse, nullptr, true);
  // Brought into the starting frame, where grabbedEnd is given too, so the two angles can be
  // subtracted.
  ModelPoint t = target;
  TransformPoint(&inverse, &t);
  ModelPoint e1{}, e2{};
  AxisPlaneBasis(axis, &e1, &e2);
  // About axis 2, a grabbed end at (2, 0, 0) and a target at (0, 3, 0) give 90 - 0 = 90 degrees.
  // Distance from the origin plays no part.
  const double delta =
      MappingPlaneAngle(Dot(t, e1), Dot(t, e2)) - MappingPlaneAngle(Dot(grabbedEnd, e1), Dot(grabbedEnd, e2));
  const double c = std::cos(delta), s = std::sin(delta);
  const double a1[3] = {e1.x, e1.y, e1.z}, a2[3] = {e2.x, e2.y, e2.z};
  Matrix4 turn;
  SetIdentityMatrix(&turn);
  // Adds a turn in the e1, e2 plane to the identity and leaves the axis itself alone. For axis 2
  // the upper rows become (c, s, 0) and (-s, c, 0), so with points as row vectors a quarter turn
  // takes x to y.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      turn.m[r][k] += (c - 1) * (a1[r] * a1[k] + a2[r] * a2[k]) + s * (a1[r] * a2[k] - a2[r] * a1[k]);
  Matrix4 turned;
  MultiplyMatrices(&turn, &frame, &turned);
  ModelPoint origin{}, scales{}, angles{};
  DecomposeMatrix(&turned, &origin, &scales, &angles);
  *mapping = start;
  // Just the angles are taken from the turned matrix; origin, sizes and flags stay as they were in
  // start.
  mapping->rotation[0] = angles.x, mapping->rotation[1] = angles.y, mapping->rotation[2] = angles.z;
}

std::int16_t DragMappingAxis(DialogPtr dialog, std::int16_t window, Point click) {
  TextureMapping* m = gCurrentMapping;
  const std::int16_t end = GrabbedMappingAxisEnd(window, click);
  if (!m || end < 0) return 0;
  // A copy, since each step overwrites *m and must still turn from the original position.
  const TextureMapping start = *m;
  ModelPoint grabbed{0, 0, 0};
  {
    double lo[3] = {gMappingFrameBox[0], gMappingFrameBox[1], gMappingFrameBox[2]};
    double hi[3] = {gMappingFrameBox[3], gMappingFrameBox[4], gMappingFrameBox[5]};
    const double e = 0.1 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    // The grabbed end in the mapping's frame, with a thin side widened as in MappingAxisEnds. End
    // 3 gives axis 1 and the high side, that is (0, hi[1], 0).
    const int j = end / 2;
    if (hi[j] - lo[j] < 1e-6) lo[j] -= e, hi[j] += e;
    double c[3] = {0, 0, 0};
    c[j] = end % 2 ? hi[j] : lo[j];
    grabbed = {c[0], c[1], c[2]};
  }
  BeginPlacementDrag(dialog, window);
  const ModelPoint normal = MappingAxisInWorld(gPreviewAxis);
  const ModelPoint origin{m->origin[0], m->origin[1], m->origin[2]};
  const ObjectRecord* object = PlacementObject(window);
  // A press without movement gives the click's own pixel again, so nothing turns unless snapping
  // pulls the point elsewhere.
  Point last = click;
  bool turned = false;
  const auto follow = [&] {
    Point now{};
    GetMouse(&now);
    Point pixel{};
    ModelPoint target{};
    // A snapped point may lie off the drag plane; TurnMappingTowards uses just its part in the
    // plane of rotation.
    bool ok = PlacementSnapping(MapPreviewModifiers()) && SnapPlacementPoint(window, object, now, &pixel, &target);
    if (!ok) {
      Point copy = now;
      ok = PanePointToPlane(&copy, nullptr, &normal, &origin, &target) != 0;
      pixel = now;
    }
    if (!ok || (pixel.h == last.h && pixel.v == last.v)) return;
    last = pixel;
    // Takes the axes off at the old angles, so it has to run before the mapping turns.
    MappingAxesGlyph(dialog, window, Point{0, 0}, 0);
    TurnMappingTowards(m, start, gPreviewAxis, grabbed, target);
    MappingAxesGlyph(dialog, window, Point{0, 0}, 0);
    ShowPlacementFields(dialog, 10, m->rotation, kValueAngle);
    turned = true;
  };
  while (StillDown()) {
    follow();
    AwaitTrackingInput();
  }
  follow();
  EndPlacementDrag(dialog, window);
  return turned ? 1 : 0;
}

void TrackMapPreviewCursor(DialogPtr dialog, Point mouse, const Rect* pane) {
  const WindowRecord* record =
      gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount ? &gWindowRecords[gCurrentWindow]
                                                                                 : nullptr;
  const TextureMapping* m = gCurrentMapping;
  const bool inPane = pane && mouse.h >= pane->left && mouse.h < pane->right && mouse.v >= pane->top &&
                      mouse.v < pane->bottom;
  if ((gPreviewType == kPreviewWireframe || gPreviewType == kPreviewTiled) &&
      (gTextureDialogOptions & kTextureShowMappingType) && m && gPreviewTool == 9 && inPane) {
    const std::int16_t ap = MappingPickAperture(gCurrentWindow);
    const bool parametric = m->kind == kMappingParametric;
    // A parametric mapping shows the origin of its grid and has no axes to grab, hence the second
    // test is skipped for it.
    const Point o = PlacementPixel(parametric ? gParametricGrid.origin : ModelPoint{m->origin[0], m->origin[1], m->origin[2]});
    std::int16_t id = 0;
    if (std::abs(mouse.h - o.h) <= ap && std::abs(mouse.v - o.v) <= ap)
      id = kMapOriginCursor;
    else if (!parametric && MappingAxesGlyph(dialog, gCurrentWindow, mouse, 1))
      id = kMapAxisCursor;
    ShowPlacementCursor(id);
    // The tool reads 0 during this one call, so TrackPreviewCursor does not act on tool 9 after
    // the cursor has been chosen here. It is put back at once.
    const std::int8_t tool = gPreviewTool;
    gPreviewTool = 0;
    TrackPreviewCursor(record, mouse.h, mouse.v, pane);
    gPreviewTool = tool;
  } else {
    TrackPreviewCursor(record, mouse.h, mouse.v, pane);
  }
  if (!m || m->kind == kMappingParametric || !dialog) return;
  const bool option = (MapPreviewModifiers() & kMapOption) != 0;
  // The option bit remembers which title the button shows, so the title is written when Option
  // goes down or up and not on every mouse move.
  if (option && (gTextureDialogOptions & kCentreReadsObject)) {
    const std::int16_t which = (m->flags & kPlacementDecalFlag) ? kFacesCentreString : kGroupCentreString;
    SetDialogItemTitle(dialog, kCentreButtonItem, GetIndCString(kCentreStrings, which));
    gTextureDialogOptions &= ~kCentreReadsObject;
  } else if (!option && !(gTextureDialogOptions & kCentreReadsObject)) {
    SetDialogItemTitle(dialog, kCentreButtonItem, GetIndCString(kCentreStrings, kObjectCentreString));
    gTextureDialogOptions |= kCentreReadsObject;
  }
}

// Returns a segment number, or -1 when no edge lies within the tolerance.
std::int32_t FindNearestPreviewEdge(std::int16_t, const ObjectRecord* o, Point point) {
  if (!o || !o->segments || o->lastSegment < 0) return -1;
  SelectPreviewPane(1);
  const std::vector<std::int32_t> px = ProjectPlacementPoints(o);
  std::vector<std::uint8_t> visited(std::size_t(o->lastSegment + 1), 0);
  std::int32_t best = -1;
  double bestDistance = 0;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    if (visited[std::size_t(s)] || !SegmentValid(o, s)) continue;
    visited[std::size_t(s)] = 1;
    // An edge between two faces is stored as two segments that name each other as mate. Marking
    // both tests the edge once and returns the segment met first, so callers must look at the
    // mate's face as well.
    const std::int32_t mate = o->segments[s].mate;
    if (mate >= 0 && mate <= o->lastSegment) visited[std::size_t(mate)] = 1;
    const std::int32_t a = o->segments[s].startPoint, b = SegmentEndPoint(o, s);
    if (b < 0) continue;
    double fx = 0, fy = 0, d = 0;
    if (!ProjectPointOnSegment2D(point.h, point.v, px[2 * a], px[2 * a + 1], px[2 * b], px[2 * b + 1],
                                 kEdgeFootTolerance, &fx, &fy, &d))
      continue;
    if (best < 0 || d < bestDistance) best = s, bestDistance = d;
  }
  return best;
}

// Returns -2 when the click took the first edge, the face when two edges share one, and -1
// otherwise.
std::int32_t PickFaceByTwoEdges(std::int16_t window, const ObjectRecord* o, Point point) {
  const std::int32_t edge = FindNearestPreviewEdge(window, o, point);
  // A miss returns before the state changes, so a waiting first edge stays waiting.
  // ClickPreviewFaces recognises the miss by that.
  if (edge < 0) return -1;
  PreviewEdgePick& e = gPreviewEdgePick;
  if (!e.firstPicked) {
    e.firstPicked = 1;
    e.first = edge;
    DrawPreviewEdge(window, o, edge, kPickedEntry);
    return -2;
  }
  e.firstPicked = 0;
  e.second = edge;
  const std::int32_t secondMate = o->segments[edge].mate;
  const auto borders = [&](std::int32_t face) {
    return face >= 0 && (SegmentFace(o, edge) == face || (secondMate >= 0 && SegmentFace(o, secondMate) == face));
  };
  // The first edge's own face is tried, then the face across it. If the first edge lies between
  // faces 2 and 5 and the second between 5 and 7, face 2 fails and 5 is returned.
  const std::int32_t own = SegmentFace(o, e.first);
  if (borders(own)) return own;
  const std::int32_t mate = o->segments[e.first].mate;
  const std::int32_t other = mate >= 0 ? SegmentFace(o, mate) : -1;
  return borders(other) ? other : -1;
}

std::int32_t PickPreviewFace(std::int16_t window, const ObjectRecord* o, Point point) {
  if (!o || o->lastFace < 0) return -1;
  SelectPreviewPane(1);
  const std::int16_t modifiers = MapPreviewModifiers();
  const bool shift = (modifiers & kMapShift) != 0;
  if (shift) gFaceCandidates.last = -1;
  const std::vector<std::int32_t> px = ProjectPlacementPoints(o);
  // The nearest face wins: the largest depth where depth grows towards the viewer (the
  // standard views), the smallest in the axonometric view, where it grows away.
  const bool largest = PreviewDepthTowardsViewer();
  double vx = 0, vy = 0;
  // PlacementFaceDepth wants view coordinates, while the outline tests below work in pixels.
  PlacementPixelToView(point, &vx, &vy);
  std::int32_t found = -1;
  double foundDepth = 0;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    std::vector<std::int32_t> segments;
    if (!FirstOutlineClosed(o, f, &segments)) continue;
    // Without Shift just faces turned to the viewer count, those that run clockwise on the screen.
    // Pixels (0,0), (10,0), (10,10) give -100 and pass; edge-on faces give 0 and fail. With Shift,
    // faces turned away can be picked too.
    if (!shift) {
      double area = 0;
      for (std::size_t k = 0; k < segments.size(); ++k) {
        const std::int32_t p = o->segments[segments[k]].startPoint;
        const std::int32_t q = o->segments[segments[(k + segments.size() - 1) % segments.size()]].startPoint;
        area += double(px[2 * q + 1]) * px[2 * p] - double(px[2 * p + 1]) * px[2 * q];
      }
      if (!(area < 0)) continue;
    }
    const std::vector<std::int32_t> outlines = FaceOutlines(o, f);
    if (!PointInProjectedOutline(o, px.data(), segments.front(), point.h, point.v)) continue;
    // Outlines after the first are holes: a click inside one goes through this face to whatever
    // lies behind it.
    bool inHole = false;
    for (std::size_t k = 1; k < outlines.size() && !inHole; ++k) {
      const std::int32_t first = o->outlines[outlines[k]].firstSegment;
      inHole = SegmentValid(o, first) && PointInProjectedOutline(o, px.data(), first, point.h, point.v);
    }
    if (inHole) continue;
    const double depth = PlacementFaceDepth(o, segments, vx, vy);
    if (found < 0 || (largest ? depth > foundDepth : depth < foundDepth)) found = f, foundDepth = depth;
    // last is the index of the last entry, -1 for an empty list. A face for which the list cannot
    // grow is left out of the cycle but can still be the nearest.
    if (shift && GrowFaceCandidates(1) == 0) {
      FaceCandidate& c = gFaceCandidates.items[++gFaceCandidates.last];
      c.depth = static_cast<float>(depth);
      c.object = 0;
      c.outline = f;  // the face
    }
  }
  if (found >= 0 && (modifiers & kMapOption)) {
    // The edge nearest the click becomes the orientation edge of AlignMappingToFace.
    std::int32_t best = -1;
    double bestDistance = 0;
    for (const std::int32_t l : FaceOutlines(o, found)) {
      for (const std::int32_t s : OutlineSegments(o, l, nullptr)) {
        const std::int32_t p = o->segments[s].startPoint, q = SegmentEndPoint(o, s);
        if (q < 0) continue;
        double fx = 0, fy = 0, d = 0;
        if (ProjectPointOnSegment2D(point.h, point.v, px[2 * p], px[2 * p + 1], px[2 * q], px[2 * q + 1],
                                    kOrientationEdgeReach, &fx, &fy, &d) &&
            (best < 0 || d < bestDistance))
          best = s, bestDistance = d;
      }
    }
    // A face picked alone has no second edge.
    if (best >= 0) gPreviewEdgePick.first = best;
    gPreviewEdgePick.second = -1;
  }
  if (!shift) return found;
  FaceCandidateList& list = gFaceCandidates;
  if (list.last < 0) return found;
  // Nearest last: the cycle starts there and steps away from the viewer.
  std::sort(list.items, list.items + list.last + 1, [largest](const FaceCandidate& x, const FaceCandidate& y) {
    return largest ? x.depth < y.depth : x.depth > y.depth;
  });
  std::int32_t current = list.last;
  DrawPreviewFace(window, o, list.items[current].outline, kPickedEntry);
  EventRecord event{};
  // A further click with Shift moves on to the next face; a plain click or a key accepts the one
  // that is highlighted.
  while (MapPreviewNextClick(&event) && (event.modifiers & shiftKey)) {
    const std::int32_t face = list.items[current].outline;
    // The face being left goes back to the colour of its membership, since the highlight had
    // painted over it.
    const bool inGroup = face < std::int32_t(gFaceGroupTable.size()) && gFaceGroupTable[std::size_t(face)] == gCurrentGroup;
    DrawPreviewFace(window, o, face, inGroup ? GroupColour(window) : kUngroupedEntry);
    // Wraps round: three candidates are visited as 2, 1, 0, 2.
    current = current > 0 ? current - 1 : list.last;
    DrawPreviewFace(window, o, list.items[current].outline, kPickedEntry);
  }
  const std::int32_t picked = list.items[current].outline;
  // Emptied so that the candidates do not outlive this pick.
  list.last = -1;
  return picked;
}

// Switches the faces whose corners, holes included, lie wholly in the area. Which way a face is
// turned does not matter, so hidden faces are switched too.
std::int16_t TogglePreviewFacesInArea(std::int16_t window, const ObjectRecord* o, const Rect* rect, RgnHandle region) {
  if (!o || !rect) return 0;
  const std::vector<std::int32_t> px = ProjectPlacementPoints(o);
  bool changed = false;
  for (std::int32_t f = 0; f <= o->lastFace && f < std::int32_t(gFaceGroupTable.size()); ++f) {
    bool inside = true, any = false;
    for (const std::int32_t l : FaceOutlines(o, f))
      for (const std::int32_t s : OutlineSegments(o, l, nullptr)) {
        const std::int32_t p = o->segments[s].startPoint;
        any = true;
        if (!PointInArea(rect, region, px[2 * p], px[2 * p + 1])) inside = false;
      }
    // A face without usable corners would pass as inside, since nothing contradicts it; any keeps
    // it out.
    if (!any || !inside) continue;
    std::int32_t& group = gFaceGroupTable[std::size_t(f)];
    // A face of another group is not released but taken over by the current one.
    if (group == gCurrentGroup) {
      group = -1;
      DrawPreviewFace(window, o, f, kUngroupedEntry);
    } else {
      group = gCurrentGroup;
      DrawPreviewFace(window, o, f, kJoinedEntry);
    }
    changed = true;
  }
  return changed ? 1 : 0;
}

std::int16_t AreaPickPreviewFaces(std::int16_t window, const ObjectRecord* o, Point point) {
  SelectPreviewPane(1);
  Rect rect{};
  RgnHandle region = nullptr;
  const Rect& pane = gPreviewPaneRects[1];
  if (!TrackAreaSelection(window, point, &rect, &region, &pane)) return 0;
  // A click without movement gives an empty rectangle and no region, and switches nothing.
  const std::int16_t changed = rect.right > rect.left || rect.bottom > rect.top || region
                                   ? TogglePreviewFacesInArea(window, o, &rect, region)
                                   : 0;
  // The region is released here once the faces have been tested; TogglePreviewFacesInArea just
  // reads it.
  if (region) win32::DeleteObject(region);
  return changed;
}

// Returns -1 for an unusable face, 0 when the face left the current group and 1 when it joined.
// The mapping is aligned just on joining, and just with Option held.
std::int16_t ApplyPreviewFacePick(std::int16_t window, ObjectRecord* o, std::int32_t face, TextureMapping* mapping) {
  if (!o || face < 0 || face > o->lastFace || face >= std::int32_t(gFaceGroupTable.size())) return -1;
  std::int32_t& group = gFaceGroupTable[std::size_t(face)];
  if (group == gCurrentGroup) {
    group = -1;
    DrawPreviewFace(window, o, face, kUngroupedEntry);
    return 0;
  }
  group = gCurrentGroup;
  DrawPreviewFace(window, o, face, GroupColour(window));
  if (mapping && (MapPreviewModifiers() & kMapOption)) {
    const Plane plane = PlacementFacePlane(o, face);
    // The edges picked, each as the segment that lies on this face: the first orients the
    // mapping, the second tells on which side of it the mapping's y runs.
    const auto onFace = [&](std::int32_t s) -> std::int32_t {
      if (!SegmentValid(o, s)) return -1;
      if (SegmentFace(o, s) == face) return s;
      const std::int32_t mate = o->segments[s].mate;
      return SegmentValid(o, mate) && SegmentFace(o, mate) == face ? mate : -1;
    };
    const std::int32_t edge = onFace(gPreviewEdgePick.first);
    // The second edge settles a direction relative to the first, so it means nothing when the
    // first is not on this face.
    const std::int32_t second = edge >= 0 ? onFace(gPreviewEdgePick.second) : -1;
    AlignMappingToFace(mapping, o, &plane, face, edge, second);
  }
  return 1;
}

namespace {
std::int16_t PlacementOptionAlone() { return kMapOption; }
}  // namespace

PreviewFaceClick ClickPreviewFaces(std::int16_t window, ObjectRecord* o, Point p, std::int16_t modifiers,
                                   PreviewFaceTaker take, void* context) {
  const bool byEdges = gPickFaceMethod == 0, align = (modifiers & optionKey) != 0;
  std::int32_t face = -1;
  bool picked = false;
  // A waiting first edge is finished by edges even if the picking method has changed in the
  // meantime.
  if (byEdges || gPreviewEdgePick.firstPicked) {
    // Noted before the call, because taking the second edge clears firstPicked. Still set
    // afterwards means that the click found no edge.
    const bool waiting = gPreviewEdgePick.firstPicked != 0;
    face = PickFaceByTwoEdges(window, o, p);
    if (face == -2) return PreviewFaceClick::kFirstEdge;
    // A second click that finds no edge drops the waiting one and picks an area.
    if (waiting && gPreviewEdgePick.firstPicked)
      gPreviewEdgePick.firstPicked = 0;
    else
      picked = waiting;
  }
  // Only Option reaches the placement routines: a Shift there would cycle stacked faces.
  std::optional<ScopedMapPreviewInput> optionAlone;
  // Lasts until the function returns, so the substitute is also in force while take runs.
  if (align) optionAlone.emplace(PlacementOptionAlone, nullptr);
  PreviewFaceClick result = PreviewFaceClick::kNothing;
  if (picked) {
    // Two edges of different faces pick nothing.
    if (face >= 0 && take(context, face)) result = PreviewFaceClick::kFace;
  } else {
    // By edges, a click that misses them goes straight to the area pick. Otherwise the area is
    // tried when no face lies under the click.
    face = byEdges ? -1 : PickPreviewFace(window, o, p);
    if (face >= 0)
      result = take(context, face) ? PreviewFaceClick::kFace : PreviewFaceClick::kNothing;
    else if (AreaPickPreviewFaces(window, o, p))
      result = PreviewFaceClick::kArea;
  }
  return result;
}

void DrawPreviewEdge(std::int16_t, const ObjectRecord* o, std::int32_t segment, std::int16_t entry) {
  if (!o || !SegmentValid(o, segment)) return;
  const std::int32_t b = SegmentEndPoint(o, segment);
  // An open chain has no end point for its last segment, so there is nothing to draw.
  if (b < 0) return;
  PmForeColor(entry);
  const Point p = PlacementPixel(o->points[o->segments[segment].startPoint]);
  const Point q = PlacementPixel(o->points[b]);
  HookMoveTo(p.h, p.v);
  HookLineTo(q.h, q.v);
}

// Redraws holes as well as the outer outline. An edge shared with a neighbouring face takes the
// new colour for both.
void DrawPreviewFace(std::int16_t window, const ObjectRecord* o, std::int32_t face, std::int16_t entry) {
  if (!o) return;
  for (const std::int32_t l : FaceOutlines(o, face))
    for (const std::int32_t s : OutlineSegments(o, l, nullptr)) DrawPreviewEdge(window, o, s, entry);
}

// Puts the mapping's origin at the middle of the face, its z along the plane's normal and its x
// along an edge. It returns before writing to the mapping when the outline is empty or a direction
// has no length.
void AlignMappingToFace(TextureMapping* mapping, const ObjectRecord* o, const Plane* plane, std::int32_t face,
                        std::int32_t firstEdge, std::int32_t secondEdge) {
  if (!mapping || !o || !plane) return;
  const std::vector<std::int32_t> segments = OutlineSegments(o, FirstOutline(o, face), nullptr);
  if (segments.empty()) return;
  ModelPoint origin{0, 0, 0};
  // Mean of the first outline's corners: (0,0), (4,0), (4,2), (0,2) give (2, 1). Extra corners
  // along one side pull it that way.
  for (const std::int32_t s : segments) {
    const ModelPoint& p = o->points[o->segments[s].startPoint];
    origin = {origin.x + p.x, origin.y + p.y, origin.z + p.z};
  }
  const double count = static_cast<double>(segments.size());
  origin = {origin.x / count, origin.y / count, origin.z / count};
  const std::int32_t edge = SegmentValid(o, firstEdge) ? firstEdge : segments.front();
  const std::int32_t edgeEnd = SegmentEndPoint(o, edge);
  if (edgeEnd < 0) return;
  const ModelPoint& a = o->points[o->segments[edge].startPoint];
  ModelPoint x{o->points[edgeEnd].x - a.x, o->points[edgeEnd].y - a.y, o->points[edgeEnd].z - a.z};
  ModelPoint n{plane->a, plane->b, plane->c};
  if (!Normalise(&n) || !Normalise(&x)) return;
  if (SegmentValid(o, secondEdge) && SegmentEndPoint(o, secondEdge) >= 0) {
    const ModelPoint& p = o->points[o->segments[secondEdge].startPoint];
    const ModelPoint& q = o->points[SegmentEndPoint(o, secondEdge)];
    const ModelPoint mid{(p.x + q.x) / 2 - a.x, (p.y + q.y) / 2 - a.y, (p.z + q.z) / 2 - a.z};
    // y will be n x x, so a positive product means that the second edge lies on the far side of
    // it. With x = (1,0,0), n = (0,0,1) and mid = (0,-3,0) the product is 3; x turns to (-1,0,0)
    // and y becomes (0,-1,0), towards the edge.
    if (Dot(Cross(x, n), mid) > 0) x = {-x.x, -x.y, -x.z};
  }
  // Takes out whatever part of the edge runs along the normal, so the three axes are square to
  // each other. An edge parallel to the normal leaves nothing, and the mapping stays as it is.
  const double along = Dot(x, n);
  x = {x.x - along * n.x, x.y - along * n.y, x.z - along * n.z};
  if (!Normalise(&x)) return;
  const ModelPoint y = Cross(n, x);
  Matrix4 frame;
  SetIdentityMatrix(&frame);
  const ModelPoint rows[3] = {x, y, n};
  // The axes are the rows and the origin is row 3, the row-vector layout that DecomposeMatrix is
  // given here.
  for (int r = 0; r < 3; ++r) frame.m[r][0] = rows[r].x, frame.m[r][1] = rows[r].y, frame.m[r][2] = rows[r].z;
  frame.m[3][0] = origin.x, frame.m[3][1] = origin.y, frame.m[3][2] = origin.z;
  ModelPoint o3{}, scales{}, angles{};
  DecomposeMatrix(&frame, &o3, &scales, &angles);
  // Sizes are left alone: the scales from the decomposition are not used.
  mapping->origin[0] = origin.x, mapping->origin[1] = origin.y, mapping->origin[2] = origin.z;
  mapping->rotation[0] = angles.x, mapping->rotation[1] = angles.y, mapping->rotation[2] = angles.z;
}

// Mean of the corners of the current group's faces, holes included. A corner shared by several of
// these faces counts once for each, so it weighs more. Returns 0, or -1 with out unchanged when no
// closed face belongs to the group.
std::int16_t TextureGroupCenter(const ObjectRecord* o, ModelPoint* out) {
  if (!o || !out || gFaceGroupTable.empty()) return -1;
  ModelPoint sum{0, 0, 0};
  std::int32_t count = 0;
  for (std::int32_t f = 0; f <= o->lastFace && f < std::int32_t(gFaceGroupTable.size()); ++f) {
    std::vector<std::int32_t> segments;
    if (gFaceGroupTable[std::size_t(f)] != gCurrentGroup || !FirstOutlineClosed(o, f, &segments)) continue;
    for (const std::int32_t l : FaceOutlines(o, f))
      for (const std::int32_t s : OutlineSegments(o, l, nullptr)) {
        const ModelPoint& p = o->points[o->segments[s].startPoint];
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
        ++count;
      }
  }
  if (count == 0) return -1;
  *out = {sum.x / count, sum.y / count, sum.z / count};
  return 0;
}
