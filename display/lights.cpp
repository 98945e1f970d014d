/*
 * Draws lights in model windows as a line from position to target with a symbol at each end, plus
 * circles for a point light or two cones for a cone light, and works out which screen areas to
 * repaint when a light changes. World points are clipped and projected per window, so a light is
 * measured afresh for each view. Drawing and measuring share the symbol functions: LightSymbolRect
 * calls them with draw 0, which keeps the invalidated box in step with the picture. Circle points
 * pass through one shared buffer, gLightSymbolPoints, and must be used up before the next circle
 * is computed. Calls that cover several views follow the nextWindow links from the given slot
 * until they return to it.
 */
#include "display/lights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "model/colors.h"
#include "model/lightlist.h"
#include "model/lines2d.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "model/lightlist.h"
#include "platform/checkedcasts.h"
#include "toolbox/memory.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/cone.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

// Scratch for one circle of world points, overwritten by each cone base or axis circle. The circle
// functions write index 32, so it needs room for at least 33 points.
ModelPoint* gLightSymbolPoints = nullptr;

ModelPoint LightPosition(const LightRecord* light) {
  ModelPoint p{};
  // A byte copy makes no demand on the field's type or alignment, but location must be at least as
  // large as a ModelPoint and laid out like one.
  std::memcpy(&p, reinterpret_cast<const char*>(light) + offsetof(LightRecord, location), sizeof p);
  return p;
}

ModelPoint LightTarget(const LightRecord* light) {
  ModelPoint p{};
  std::memcpy(&p, reinterpret_cast<const char*>(light) + offsetof(LightRecord, centreOfInterest), sizeof p);
  return p;
}

void SetLightPosition(LightRecord* light, const ModelPoint& point) {
  std::memcpy(reinterpret_cast<char*>(light) + offsetof(LightRecord, location), &point, sizeof point);
}

void SetLightTarget(LightRecord* light, const ModelPoint& point) {
  std::memcpy(reinterpret_cast<char*>(light) + offsetof(LightRecord, centreOfInterest), &point, sizeof point);
}

void AllocLightSymbolBuffer() {
  if (gLightSymbolPoints) return;
  gLightSymbolPoints = new (std::nothrow) ModelPoint[kLightCirclePoints];
  // operator new need not set MemError, so -108, the Toolbox code for a full heap, stands in when
  // MemError reports nothing.
  if (!gLightSymbolPoints) FatalError(MemError() ? MemError() : -108, 253);
}

void FreeLightSymbolBuffer() {
  delete[] gLightSymbolPoints;
  // Clearing the pointer makes a second free harmless and lets LightCircleScratch allocate again
  // on the next draw.
  gLightSymbolPoints = nullptr;
}

namespace {

bool LightSymbolSlotOk(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

bool LightSymbolModelWindow(std::int16_t slot) {
  return LightSymbolSlotOk(slot) && gWindowRecords[slot].kind == kModelWindowKind && gWindowRecords[slot].window;
}

ModelPoint* LightCircleScratch() {
  if (!gLightSymbolPoints) AllocLightSymbolBuffer();
  return gLightSymbolPoints;
}


bool LightPerspective(const WindowRecord& w) { return (w.projectionKind & kPerspective) != 0; }

// Turns (u, v) by -angle about the origin and rounds, as the symbols place their corners.
Point LightTurnedOffset(std::int32_t x, std::int32_t y, double u, double v, double angle) {
  // With angle at 90 degrees c is 0 and s is -1, so the offset (14, 0) becomes (0, 14), which is
  // down the screen.
  const double c = std::cos(-angle), s = std::sin(-angle);
  // floor(value + 0.5) rounds halves upward on both sides of zero (2.5 gives 3, -2.5 gives -2), so
  // corners don't shift towards the centre as truncation would make them.
  return Point{x + ClampToInteger<std::int32_t>(std::floor(u * c + v * s + 0.5)),
               y + ClampToInteger<std::int32_t>(std::floor(v * c - u * s + 0.5))};
}

void LightLine(WindowRecord& w, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  HookMoveTo(x0, y0);
  HookLineTo(x1, y1);
  // Pixels drawn while output goes to the redraw buffer have to be recorded as dirty, so lines go
  // through here instead of calling the hooks alone.
  AddRedrawBufferDirtyLine(w.redrawBuffer, x0, y0, x1, y1);
}

// A world segment clipped and projected as the window needs; false when none is left.
bool LightProjectedSegment(std::int16_t slot, bool perspective, ModelPoint a, ModelPoint b, Point* pa, Point* pb,
                           std::int16_t* firstCut) {
  // Stays 0 in a parallel view. In perspective it takes the clip result, which ProjectLightLine
  // reads as 1 for a cut start and 2 for a cut end.
  if (firstCut) *firstCut = 0;
  if (perspective) {
    const std::int16_t r = ClipProjectSegment(slot, &a, &b, nullptr, nullptr);
    if (r == 0) return false;
    if (firstCut) *firstCut = r;
  } else {
    ProjectToView(slot, &a);
    ProjectToView(slot, &b);
  }
  // Both projections end in view coordinates, so this second clip, to the view's edges, serves
  // either. The points are by-value copies, which leaves the caller's world points untouched.
  if (!ClipSegmentToView(slot, &a, &b)) return false;
  ViewToWindowPoint(slot, &a, pa);
  ViewToWindowPoint(slot, &b, pb);
  return true;
}

void LightDrawWorldEdge(std::int16_t slot, bool perspective, const ModelPoint& a, const ModelPoint& b) {
  Point pa{}, pb{};
  if (LightProjectedSegment(slot, perspective, a, b, &pa, &pb, nullptr))
    LightLine(gWindowRecords[slot], pa.h, pa.v, pb.h, pb.v);
}

// Grows a box point by point; a nonzero startFlag means the box is still empty and its contents
// are ignored. Points (10, 20) and then (4, 25) give left 4, top 20, right 10, bottom 25.
void LightGrowRect(Rect* rect, std::int16_t* startFlag, std::int32_t h, std::int32_t v) {
  if (*startFlag) {
    *rect = Rect{h, v, h, v};
    *startFlag = 0;
    return;
  }
  if (h < rect->left)
    rect->left = h;
  else if (h > rect->right)
    rect->right = h;
  if (v < rect->top)
    rect->top = v;
  else if (v > rect->bottom)
    rect->bottom = v;
}

void LightGrowByRect(Rect* rect, std::int16_t* startFlag, const Rect& r) {
  LightGrowRect(rect, startFlag, r.left, r.top);
  LightGrowRect(rect, startFlag, r.right, r.bottom);
}

std::int16_t LightAutoColour(std::int16_t slot, const LightRecord* light) {
  return (light->flags & kLightGhosted) ? 15 : PickByBackgroundLightness(slot, 0);
}

template <class F>
void ForEachListedLight(NamedList* list, F f) {
  // Visits lights in link order, skipping deleted ones. The guard allows at most lastIndex + 1
  // steps, so a chain that links back on itself still ends.
  if (!list || !list->items) return;
  std::int16_t i = list->firstItem;
  for (std::int32_t guard = 0; i >= 0 && i <= list->lastIndex && guard <= list->lastIndex; ++guard) {
    LightRecord* l = LightAt(list, i);
    // Read before f runs, so a callback that unlinks or changes this light doesn't derail the
    // walk.
    const std::int16_t next = l->header.next;
    if (!(l->flags & kLightDeleted)) f(i, l);
    i = next;
  }
}

// Draws the symbol into the current port of one modeling window.
void DrawLightSymbolHere(std::int16_t slot, std::int16_t colour, const LightRecord* light) {
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t c = colour == -1 ? LightAutoColour(slot, light) : colour;
  const bool perspective = LightPerspective(w);
  const std::uint32_t f = light->flags;
  PenNormal();
  // The line takes the selection colour when both part bits are set; each end symbol below follows
  // its own bit. The pen must be set before ProjectLightLine, which draws the line itself.
  PenColor(w, (f & kLightSelectedBits) == kLightSelectedBits ? kSlotSelection : c);
  Point pp{}, tp{};
  std::int16_t pv = 0, tv = 0;
  const std::int16_t inView = ProjectLightLine(&w, slot, light, 1, perspective ? 1 : 0, &pp, &tp, &pv, &tv);
  if (inView && pv) {
    PenColor(w, (f & kLightPositionSelected) ? kSlotSelection : c);
    DrawLightPositionSymbol(slot, pp.h, pp.v, tp.h, tp.v, 1, nullptr);
  }
  // A point light has no separate target, so it leaves before the arrow. Its circles keep
  // whichever pen colour was set last.
  if (light->type == kPointLight) {
    DrawPointLightCircles(slot, light, light->radius, perspective ? 1 : 0);
    return;
  }
  if (inView && tv) {
    PenColor(w, (f & kLightTargetSelected) ? kSlotSelection : c);
    DrawLightTargetArrow(slot, pp.h, pp.v, tp.h, tp.v, 1, nullptr);
  }
  if (light->type == kConeLight) {
    PenColor(w, c);
    DrawLightCone(slot, light, light->innerAngle, perspective ? 1 : 0);
    PenColor(w, c);
    DrawLightCone(slot, light, light->outerAngle, perspective ? 1 : 0);
  }
}

}  // namespace

// Projects the line from position to target, draws it when asked, and reports where its ends fall.
// Result pointers may be null. When it returns 0 the pixels are (0, 0) and mean nothing. When an
// end was clipped its pixel is the cut point rather than the light's own, so test the visible
// flags before placing a symbol there.
std::int16_t ProjectLightLine(WindowRecord* record, std::int16_t window, const LightRecord* light, std::int16_t draw,
                              std::int16_t perspective, Point* positionPixel, Point* targetPixel,
                              std::int16_t* positionVisible, std::int16_t* targetVisible) {
  std::int16_t pv = 0, tv = 0;
  Point pp{}, tp{};
  const bool point = light->type == kPointLight;
  const ModelPoint a = LightPosition(light);
  // Using the position for both ends makes the two pixels equal, which DrawLightPositionSymbol
  // takes as having no direction.
  const ModelPoint b = point ? a : LightTarget(light);
  std::int16_t cut = 0;
  const bool kept = LightProjectedSegment(window, perspective != 0, a, b, &pp, &tp, &cut);
  if (kept) {
    // The clip flags are globals, so they are read here before another segment is clipped. An end
    // counts as visible when neither the perspective clip nor the view clip moved it.
    pv = !gClipMovedStart && cut != 1 ? 1 : 0;
    tv = !gClipMovedEnd && cut != 2 ? 1 : 0;
    if (draw && !point) LightLine(*record, pp.h, pp.v, tp.h, tp.v);
  }
  if (positionPixel) *positionPixel = pp;
  if (targetPixel) *targetPixel = tp;
  if (positionVisible) *positionVisible = pv;
  if (targetVisible) *targetVisible = tv;
  return kept ? 1 : 0;
}

void DrawLightPositionSymbol(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t targetX,
                             std::int32_t targetY, std::int16_t draw, Rect* rect) {
  // Right and bottom are exclusive, giving a 15-pixel square centred on the point: x = 100 covers
  // 93 to 108, and the dot inset by 4 covers 97 to 104.
  const Rect cover{x - 7, y - 7, x + 8, y + 8};
  // Handed back before the draw test, so a call with draw 0 measures the symbol without touching
  // the port.
  if (rect) *rect = cover;
  if (!draw) return;
  Rect dot{cover.left + 4, cover.top + 4, cover.right - 4, cover.bottom - 4};
  PaintOval(&dot);
  // With both ends on one pixel there is no angle to turn to, so eight fixed rays are drawn. This
  // happens for a point light and for a light seen straight along its line.
  if (targetX == x && targetY == y) {
    HookMoveTo(x - 7, y);
    HookLineTo(x + 8, y);
    HookMoveTo(x, y - 7);
    HookLineTo(x, y + 8);
    HookMoveTo(x - 4, y - 4);
    HookLineTo(x + 5, y + 5);
    HookMoveTo(x + 5, y - 4);
    HookLineTo(x - 4, y + 5);
  } else {
    const double g = LineAngle2D(x, y, targetX, targetY);
    const Point a = LightTurnedOffset(x, y, -7, 0, g), b = LightTurnedOffset(x, y, 7, 0, g);
    const Point c = LightTurnedOffset(x, y, 0, -7, g), d = LightTurnedOffset(x, y, 0, 7, g);
    HookMoveTo(a.h, a.v);
    HookLineTo(b.h, b.v);
    HookMoveTo(c.h, c.v);
    HookLineTo(d.h, d.v);
  }
  if (LightSymbolSlotOk(window)) AddRedrawBufferDirtyRect(gWindowRecords[window].redrawBuffer, &cover);
  HookMoveTo(x, y);
}

void DrawLightTargetArrow(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t targetX,
                          std::int32_t targetY, std::int16_t draw, Rect* rect) {
  // The angle runs from the target back to the position, so positive u offsets lie behind the tip.
  // At angle 0 the barbs land at (14, 5) and (14, -5) from it.
  const double g = LineAngle2D(targetX, targetY, x, y);
  const Point p0 = LightTurnedOffset(targetX, targetY, 0, 0, g);
  const Point p1 = LightTurnedOffset(targetX, targetY, 14, 14.0 / 3.0, g);
  const Point p2 = LightTurnedOffset(targetX, targetY, 14, -14.0 / 3.0, g);
  Rect cover{std::min({p0.h, p1.h, p2.h}), std::min({p0.v, p1.v, p2.v}), std::max({p0.h, p1.h, p2.h}),
             std::max({p0.v, p1.v, p2.v})};
  if (rect) *rect = cover;
  if (!draw) return;
  HookMoveTo(p0.h, p0.v);
  HookLineTo(p1.h, p1.v);
  HookLineTo(p2.h, p2.v);
  if (LightSymbolSlotOk(window)) AddRedrawBufferDirtyRect(gWindowRecords[window].redrawBuffer, &cover);
  HookLineTo(p0.h, p0.v);
}

// Fills 33 points of the circle where the cone meets the plane through the target, perpendicular
// to the light's direction. angle is the full opening in radians and should stay below pi, since
// the tangent grows without bound there. If position and target coincide, the radius is 0 and
// every point equals the target.
void ComputeConeBaseCircle(const double position[3], const double target[3], double angle, ModelPoint* points) {
  const double dx = target[0] - position[0], dy = target[1] - position[1], dz = target[2] - position[2];
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Turn the direction onto +z: about z into the yz plane, then about x.
  const double b = -std::atan2(dx, dy);
  // The direction's horizontal length: dx = 3, dy = 4 gives 5. Together with dz it yields the tilt
  // away from +z.
  const double ty = -dx * std::sin(b) + dy * std::cos(b);
  const double c = -std::atan2(ty, dz);
  // Half the opening angle gives the radius: a 90-degree cone over a distance of 10 has radius 10.
  const double r = std::tan(angle * 0.5) * length;
  const double cb = std::cos(-b), sb = std::sin(-b), cc = std::cos(-c), sc = std::sin(-c);
  for (int k = 0; k < 32; ++k) {
    const double t = k * M_PI / 16.0;
    const double x = r * std::cos(t), y = -r * std::sin(t), z = 0;
    // About x by -c, then about z by -b (the inverse turns).
    const double y1 = y * cc + z * sc, z1 = -y * sc + z * cc;
    const double x2 = x * cb + y1 * sb, y2 = -x * sb + y1 * cb;
    points[k] = ModelPoint{target[0] + x2, target[1] + y2, target[2] + z1};
  }
  // Repeating the first point closes the circle, so edges can be drawn as k - 1 to k for k from 1
  // to 32.
  points[32] = points[0];
}

void ComputeAxisCircle(const double centre[3], double radius, ModelPoint* points, std::int16_t axisIndex) {
  // Folds any index, negative ones included, into 0 to 2 (-1 becomes 2). The circle lies in the
  // plane of i and j while k stays fixed: index 0 gives the xy plane, 1 yz, 2 zx.
  const int i = ((axisIndex % 3) + 3) % 3, j = (i + 1) % 3, k = (i + 2) % 3;
  for (int n = 0; n < 32; ++n) {
    const double t = n * M_PI / 16.0;
    double p[3];
    p[i] = centre[i] + radius * std::cos(t);
    p[j] = centre[j] - radius * std::sin(t);
    p[k] = centre[k];
    points[n] = ModelPoint{p[0], p[1], p[2]};
  }
  points[32] = points[0];
}

// Draws the base circle and two side lines to the light's position. The sides start where the
// cone's outline turns as seen in this view, so they are found from projected points, while the
// edges are drawn from world points and clipped one by one.
void DrawLightCone(std::int16_t window, const LightRecord* light, double angle, std::int16_t perspective) {
  if (!LightSymbolSlotOk(window)) return;
  ModelPoint* circle = LightCircleScratch();
  if (!circle) return;
  const ModelPoint from = LightPosition(light), to = LightTarget(light);
  ComputeConeBaseCircle(&from.x, &to.x, angle, circle);
  ModelPoint apex = LightPosition(light);
  ProjectToView(window, &apex);
  auto projected = [&](int k) {
    ModelPoint p = circle[k];
    ProjectToView(window, &p);
    return p;
  };
  int silhouette[2] = {-1, -1};
  int found = 0;
  // Point 31 precedes point 0, so the first pass yields the sign for the closing edge and vertex 0
  // can be tested at k = 1.
  ModelPoint previous = projected(31);
  double previousF = 0;
  for (int k = 0; k <= 32; ++k) {
    const ModelPoint p = projected(k);
    // The line through previous and p evaluated at the projected apex: its sign tells which side
    // of that edge the apex is on, and it is 0 when the apex lies on the line.
    const double f = (p.y - previous.y) * apex.x + (previous.x - p.x) * apex.y - p.y * previous.x + previous.y * p.x;
    if (k >= 1) {
      // A sign change between neighbouring edges marks their shared vertex, k - 1, as an outline
      // point.
      if (previousF * f < 0 && found < 2) silhouette[found++] = k - 1;
      LightDrawWorldEdge(window, perspective != 0, circle[k - 1], circle[k]);
    }
    previousF = f;
    previous = p;
  }
  // One silhouette point alone gives no second side: fall back to both.
  if (found < 2) silhouette[0] = 1, silhouette[1] = 17;
  const ModelPoint position = LightPosition(light);
  for (int s : silhouette) LightDrawWorldEdge(window, perspective != 0, circle[s], position);
}

void DrawPointLightCircles(std::int16_t window, const LightRecord* light, double radius, std::int16_t perspective) {
  if (!LightSymbolSlotOk(window)) return;
  ModelPoint* circle = LightCircleScratch();
  if (!circle) return;
  for (std::int16_t axis = 0; axis < 3; ++axis) {
    const ModelPoint centre = LightPosition(light);
    ComputeAxisCircle(&centre.x, radius, circle, axis);
    for (int k = 1; k <= 32; ++k) LightDrawWorldEdge(window, perspective != 0, circle[k - 1], circle[k]);
  }
}

// Without allViews it draws into the current port, which the caller must have set to this window
// or its buffer. With allViews it sets each view's port and puts the old one back afterwards.
void DrawLightSymbol(std::int16_t window, std::int16_t colour, const LightRecord* light, std::int16_t allViews) {
  if (!light || !LightSymbolModelWindow(window) || !(light->flags & kLightVisible)) return;
  if (!allViews) {
    DrawLightSymbolHere(window, colour, light);
    return;
  }
  GrafPtr saved = CurrentPort();
  std::int16_t s = window;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    if (w.kind == kModelWindowKind && w.window) {
      SetPort(w.window);
      // A result of 0 means drawing was redirected to the buffer, and only then is the matching
      // End call made.
      const bool redirected = BeginRedrawBufferDrawing(&w, w.redrawBuffer) == 0;
      DrawLightSymbolHere(s, colour, light);
      if (redirected) EndRedrawBufferDrawing(&w, w.redrawBuffer);
    }
    s = w.nextWindow;
    // Stops on coming back to the start or on a bad link: slots 2, 5, 2 draw views 2 and 5 once
    // each. The loop count bounds a ring that never returns to its start.
    if (s == window || !LightSymbolSlotOk(s)) break;
  }
  if (saved) SetPort(saved);
}

void DrawLightsInWindow(std::int16_t window) {
  if (!LightSymbolModelWindow(window)) return;
  ForEachListedLight(gWindowRecords[window].lights, [&](std::int16_t, LightRecord* l) {
    if (l->flags & kLightVisible) DrawLightSymbolHere(window, -1, l);
  });
  PenNormal();
}

// Adds the light's whole symbol in one view to rect. Set startFlag nonzero for a fresh box, or
// leave it 0 to gather several lights. The cone's side lines need no points of their own, as they
// join the base circle to the position.
void LightSymbolRect(std::int16_t window, const LightRecord* light, Rect* rect, std::int16_t* startFlag) {
  if (!light || !rect || !startFlag || !LightSymbolSlotOk(window)) return;
  ModelPoint* circle = LightCircleScratch();
  auto growCircle = [&]() {
    for (int k = 0; k < 32; ++k) {
      Point p{};
      WorldToWindowPoint(window, &circle[k], &p);
      LightGrowRect(rect, startFlag, p.h, p.v);
    }
  };
  if (circle && light->type == kPointLight) {
    for (std::int16_t axis = 0; axis < 3; ++axis) {
      const ModelPoint centre = LightPosition(light);
      ComputeAxisCircle(&centre.x, light->radius, circle, axis);
      growCircle();
    }
  } else if (circle && light->type == kConeLight) {
    for (double angle : {static_cast<double>(light->innerAngle), static_cast<double>(light->outerAngle)}) {
      const ModelPoint from = LightPosition(light), to = LightTarget(light);
  ComputeConeBaseCircle(&from.x, &to.x, angle, circle);
      growCircle();
    }
  }
  const ModelPoint a = LightPosition(light);
  const ModelPoint b = light->type == kPointLight ? a : LightTarget(light);
  Point pp{}, tp{};
  WorldToWindowPoint(window, &a, &pp);
  WorldToWindowPoint(window, &b, &tp);
  Rect r{};
  DrawLightPositionSymbol(window, pp.h, pp.v, tp.h, tp.v, 0, &r);
  LightGrowByRect(rect, startFlag, r);
  DrawLightTargetArrow(window, pp.h, pp.v, tp.h, tp.v, 0, &r);
  LightGrowByRect(rect, startFlag, r);
  // QuickDraw rectangles exclude their right and bottom edges, so one pixel is added to cover the
  // outermost points. Edges already at 32767, the largest 16-bit coordinate, are left alone.
  if (rect->right < 32767) ++rect->right;
  if (rect->bottom < 32767) ++rect->bottom;
}

// Marks the light's box for repainting in each linked model view. A non-null light is used
// directly and index is ignored; otherwise index is looked up in this window's list. The box comes
// from the light's present place, so moving a light takes one call before and one after.
// Visibility isn't tested, so a light that has just been hidden still gets its area repainted.
void InvalidateLightInViews(std::int16_t window, const void* light, std::int16_t index) {
  if (!LightSymbolSlotOk(window)) return;
  const LightRecord* l = static_cast<const LightRecord*>(light);
  if (!l) {
    NamedList* list = gWindowRecords[window].lights;
    if (index < 0 || !list || !list->items || index > list->lastIndex) return;
    l = LightAt(list, index);
  }
  GrafPtr saved = CurrentPort();
  std::int16_t s = window;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    // The slot showing the cone preview is passed over while cone mode is active.
    const bool conePreview = gConeModeActive && s == gConePreviewSlot;
    if (w.kind == kModelWindowKind && w.window && !conePreview) {
      SetPort(w.window);
      Rect r{};
      std::int16_t start = 1;
      LightSymbolRect(s, l, &r, &start);
      InvalidateViewRect(w.redrawBuffer, &r);
    }
    s = w.nextWindow;
    if (s == window || !LightSymbolSlotOk(s)) break;
  }
  if (saved) SetPort(saved);
}

void InvalidateLightsInViews(std::int16_t window) {
  if (!LightSymbolSlotOk(window)) return;
  ForEachListedLight(gWindowRecords[window].lights,
                     [&](std::int16_t i, LightRecord* l) { InvalidateLightInViews(window, l, i); });
}

// Takes each view's own light list in turn, and each light then goes round the linked views again:
// three model windows with four lights each make 3 x 4 x 3 = 36 boxes when no cone preview is
// active.
void InvalidateProjectLights(std::int16_t window) {
  if (!LightSymbolSlotOk(window)) return;
  std::int16_t s = window;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    if (w.kind == kModelWindowKind && w.window) InvalidateLightsInViews(s);
    s = w.nextWindow;
    if (s == window || !LightSymbolSlotOk(s)) break;
  }
}
