/*
 * Paints the sorted polygons of a window's scene with GDI in list order, so a later polygon covers
 * the ones painted before it. BeginSceneFill has to come first: it puts the view-to-pixel mapping
 * and the scene's shadow entry into the shared gFill, and EndSceneFill gives the port its own
 * brush and pen back. In between, DrawScenePolygon chooses a colour, turns the ring into pixels in
 * gFill.points and fills them, and the shadow and edge steps reuse those same pixels. Because
 * gFill is shared, one fill must end before another begins.
 */
#include "display/scenedraw.h"

#include "display/shadecolor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "model/colors.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/gdi.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"

namespace {

struct SceneFill {
  std::int16_t window = -1;
  double xMin = 0, yMin = 0, sx = 1, sy = 1, left = 0, bottom = 0;
  // Means no colour is selected yet: ToColorRef leaves the top byte zero, so no real colour equals
  // it.
  win32::COLORREF colour = 0xFFFFFFFFu;
  win32::HBRUSH brush = nullptr;
  win32::HPEN pen = nullptr;
  win32::HGDIOBJ oldBrush = nullptr, oldPen = nullptr;
  std::vector<win32::POINT> points;
  SceneObject* shadows = nullptr;  // the scene's shadow entry
  bool open = false;
};

SceneFill gFill;

// Keeps the high byte of each 16-bit channel, so 32768 becomes 128.
win32::COLORREF ToColorRef(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  return win32::RGB(static_cast<win32::BYTE>(r >> 8), static_cast<win32::BYTE>(g >> 8), static_cast<win32::BYTE>(b >> 8));
}

// Black when the window has no colour table.
win32::COLORREF PaletteColour(std::int16_t window, std::int16_t slot) {
  const WindowColorTable* table = gWindowRecords[window].colorTable;
  const RGBColor c = table ? GetEntryColor(table->palette, slot) : RGBColor{0, 0, 0};
  return ToColorRef(c.red, c.green, c.blue);
}

// Brush and pen of one colour, made only when the colour changes.
void UseColour(win32::COLORREF colour) {
  if (colour == gFill.colour) return;
  win32::HDC dc = gCurrentPortDC;
  win32::HBRUSH brush = win32::CreateSolidBrush(colour);
  win32::HPEN pen = win32::CreatePen(static_cast<int>(win32::PS_SOLID), 1, colour);
  win32::HGDIOBJ oldBrush = win32::SelectObject(dc, brush);
  win32::HGDIOBJ oldPen = win32::SelectObject(dc, pen);
  // Only the first swap returns the port's own objects; later swaps return ours, which must not be
  // kept because they are deleted just below.
  if (!gFill.oldBrush) gFill.oldBrush = oldBrush;
  if (!gFill.oldPen) gFill.oldPen = oldPen;
  // Deleted only now, when the new brush and pen are selected, since GDI objects must not be
  // deleted while a DC holds them.
  if (gFill.brush) win32::DeleteObject(gFill.brush);
  if (gFill.pen) win32::DeleteObject(gFill.pen);
  gFill.brush = brush;
  gFill.pen = pen;
  gFill.colour = colour;
}

// Changes the pen and leaves the brush. Forgetting the colour makes the next UseColour build both
// again; otherwise a following face of the same colour would keep the edge pen.
void UseEdgePen(win32::COLORREF colour) {
  win32::HDC dc = gCurrentPortDC;
  win32::HPEN pen = win32::CreatePen(static_cast<int>(win32::PS_SOLID), 1, colour);
  win32::HGDIOBJ oldPen = win32::SelectObject(dc, pen);
  if (!gFill.oldPen) gFill.oldPen = oldPen;
  if (gFill.pen) win32::DeleteObject(gFill.pen);
  gFill.pen = pen;
  gFill.colour = 0xFFFFFFFFu;  // the brush no longer matches a pen of its colour
}

// Follows the next links from vertex 0, so point k is the k-th vertex in ring order, not in
// storage order. EdgePass relies on that.
void RingPixels(const ScenePolygon* p) {
  gFill.points.clear();
  std::int16_t i = 0;
  // Bounds the walk to lastVertex + 1 steps, even if the links never lead back to vertex 0.
  for (std::int16_t n = 0; n <= p->lastVertex; ++n) {
    const RingVertex& v = p->ring[static_cast<std::size_t>(i)];
    const ModelPoint& q = VertexPoint(p->owner, v);
    int h, vv;
    ScenePointToPixel(q.x, q.y, &h, &vv);
    gFill.points.push_back({h, vv});
    i = v.next;
    if (i == 0) break;
  }
}

// Pass 0 draws the edges whose flag is clear, pass 1 those whose flag is set.
void EdgePass(const ScenePolygon* p, int pass) {
  win32::HDC dc = gCurrentPortDC;
  const std::size_t n = gFill.points.size();
  if (n == 0) return;
  win32::MoveToEx(dc, gFill.points[0].x, gFill.points[0].y, nullptr);
  std::int16_t i = p->ring[0].next;
  for (std::size_t k = 1; k < n; ++k) {
    // The flag belongs to the vertex where an edge ends: this one governs the line from point k -
    // 1 to point k.
    const RingVertex& v = p->ring[static_cast<std::size_t>(i)];
    const bool set = v.edge != 0;
    if ((pass == 0) != set)
      win32::LineTo(dc, gFill.points[k].x, gFill.points[k].y);
    else
      win32::MoveToEx(dc, gFill.points[k].x, gFill.points[k].y, nullptr);
    i = v.next;
  }
  // Vertex 0 ends the closing edge, so its flag decides that one.
  const bool closeSet = p->ring[0].edge == 1;
  if ((pass == 0 && !closeSet) || (pass == 1 && closeSet)) win32::LineTo(dc, gFill.points[0].x, gFill.points[0].y);
}

// The shadow polygons that fall on a polygon, filled and framed in the shadow colour within
// the polygon just filled (its pixels in gFill): a piece of it shows only its part of them.
void DrawShadowsWithin(const ScenePolygon* polygon, win32::COLORREF colour) {
  win32::HDC dc = gCurrentPortDC;
  SceneObject* shadows = gFill.shadows;
  if (!dc || !shadows || gFill.points.size() < 3 || polygon->shadowLink < 0 || polygon->shadowLink > shadows->lastPolygon)
    return;
  // RingPixels overwrites gFill.points for each shadow, so the polygon's own pixels are copied
  // here and put back at the end for the edge pass that follows.
  const std::vector<win32::POINT> within = gFill.points;
  const int saved = win32::SaveDC(dc);
  win32::HRGN region = win32::CreatePolygonRgn(within.data(), static_cast<int>(within.size()), win32::ALTERNATE);
  win32::HRGN clip = win32::CreateRectRgn(0, 0, 0, 0);
  // SelectClipRgn replaces the current clipping, so an existing clip region is intersected first;
  // otherwise shadows could paint outside it.
  if (win32::GetClipRgn(dc, clip) == 1) win32::CombineRgn(region, region, clip, win32::RGN_AND);
  win32::SelectClipRgn(dc, region);
  win32::HBRUSH brush = win32::CreateSolidBrush(colour);
  win32::HPEN pen = win32::CreatePen(static_cast<int>(win32::PS_SOLID), 1, colour);
  win32::HGDIOBJ oldBrush = win32::SelectObject(dc, brush);
  win32::HGDIOBJ oldPen = win32::SelectObject(dc, pen);
  const ScenePolygon* first = shadows->polygon(polygon->shadowLink);
  const ScenePolygon* p = first;
  // The shadows form a ring through next. The guard ends the walk even if it never returns to the
  // first.
  for (std::int32_t guard = 0; p && guard <= shadows->lastPolygon; ++guard) {
    // Clipped away, or replaced by its clipped copy further along the ring.
    if (p->lastVertex >= 2 && !(p->flags & (kPolyHiddenByClip | kPolyOutside))) {
      RingPixels(p);
      win32::Polygon(dc, gFill.points.data(), static_cast<int>(gFill.points.size()));
    }
    p = p->next;
    if (p == first) break;
  }
  // Our brush and pen must be out of the DC before they are deleted; RestoreDC then brings back
  // the earlier clipping.
  win32::SelectObject(dc, oldBrush);
  win32::SelectObject(dc, oldPen);
  win32::RestoreDC(dc, saved);
  win32::DeleteObject(brush);
  win32::DeleteObject(pen);
  win32::DeleteObject(clip);
  win32::DeleteObject(region);
  gFill.points = within;
}

}  // namespace

// The scene keeps y negated, so it is negated again here, and pixels count down from the bottom.
// With yMin 0, sy 2 and bottom 100, y = -10 gives 100 - 10 * 2 = 80. The clamp keeps far-off
// points within integer range.
void ScenePointToPixel(double x, double y, int* h, int* v) {
  const double ph = gFill.left + (x - gFill.xMin) * gFill.sx;
  const double pv = gFill.bottom - (-y - gFill.yMin) * gFill.sy;
  *h = static_cast<int>(RoundToInteger<long>(std::clamp(ph, -1e8, 1e8)));
  *v = static_cast<int>(RoundToInteger<long>(std::clamp(pv, -1e8, 1e8)));
}

bool BeginSceneFill(std::int16_t window) {
  if (!gCurrentPortDC) return false;
  const WindowRecord& w = gWindowRecords[window];
  gFill.window = window;
  const double wx = w.viewRect[2] - w.viewRect[0], wy = w.viewRect[3] - w.viewRect[1];
  gFill.xMin = w.viewRect[0];
  gFill.yMin = w.viewRect[1];
  // An empty view gets scale 0 instead of a division by zero, and all points then fall on the left
  // or bottom edge.
  gFill.sx = wx != 0 ? (w.drawingRect.right - w.drawingRect.left) / wx : 0;
  gFill.sy = wy != 0 ? (w.drawingRect.bottom - w.drawingRect.top) / wy : 0;
  gFill.left = w.drawingRect.left;
  gFill.bottom = w.drawingRect.bottom;
  gFill.colour = 0xFFFFFFFFu;
  gFill.oldBrush = gFill.oldPen = nullptr;
  // The shadow entry is looked up in gScene, so it is used only when the window shows that scene.
  const std::int32_t shadows = w.sceneState == gScene ? FindSceneObject(kShadowEntryKey) : -1;
  gFill.shadows = shadows >= 0 ? gScene->object(shadows) : nullptr;
  gFill.open = true;
  return true;
}

void EndSceneFill() {
  if (!gFill.open) return;
  if (gCurrentPortDC) {
    // The port's objects go back first, so that ours are free to be deleted.
    if (gFill.oldBrush) win32::SelectObject(gCurrentPortDC, gFill.oldBrush);
    if (gFill.oldPen) win32::SelectObject(gCurrentPortDC, gFill.oldPen);
  }
  if (gFill.brush) win32::DeleteObject(gFill.brush);
  if (gFill.pen) win32::DeleteObject(gFill.pen);
  gFill.brush = nullptr;
  gFill.pen = nullptr;
  gFill.open = false;
  gFill.points.clear();
}

// Needs an open fill. With quickEdges the face is filled without an outline and its edges follow
// in two passes; without it, Polygon frames the face in its own colour.
void DrawScenePolygon(std::int16_t window, const ScenePolygon* polygon, std::int16_t quickEdges,
                      std::int16_t withShadows, std::int16_t showColor) {
  if (polygon->lastVertex < 2) return;
  const WindowRecord& w = gWindowRecords[window];
  const HiddenScene* s = w.sceneState;
  const double ambient = w.lightSettings ? w.lightSettings->level : 0.1;
  const bool intensityFlag = w.project.projectFlags && (*w.project.projectFlags & 8);
  // A face edge-on to the sun (0) counts as turned away and is painted wholly in the shadow
  // colour.
  const bool inShadow = withShadows && polygon->sunFacing <= 0;
  // Mid grey stands in when the face slot is outside the owner's shades.
  const FaceShade shade = polygon->faceSlot >= 0 && static_cast<std::size_t>(polygon->faceSlot) < polygon->owner->faceShades.size()
                              ? polygon->owner->faceShades[static_cast<std::size_t>(polygon->faceSlot)]
                              : FaceShade{32768, 32768, 32768, 1};
  // The colour of a face turned from the sun, and of the shadows on a lit one.
  const double k = intensityFlag && s ? s->shadowIntensity : ambient;
  win32::COLORREF shadow = 0;
  // The shadow colour stays unused here, as both its uses need withShadows.
  if (!withShadows) {
  } else if (showColor) {
    if (intensityFlag && s) {
      shadow = ToColorRef(ClampToInteger<std::uint16_t>(shade.red * k), ClampToInteger<std::uint16_t>(shade.green * k),
                          ClampToInteger<std::uint16_t>(shade.blue * k));
    } else {
      const RGBColor c = ShadeColorAtBrightness(window, ambient, shade.colour);
      shadow = ToColorRef(c.red, c.green, c.blue);
    }
  } else {
    // For k = 0.2 the grey is 13107 (51 per byte), or 52428 (204) when the lightness pick is 1.
    const double value = PickByBackgroundLightness(window, 1) == 1 ? 1 - k : k;
    const auto grey = ClampToInteger<std::uint16_t>(std::clamp(value, 0.0, 1.0) * 65535);
    shadow = ToColorRef(grey, grey, grey);
  }
  const win32::COLORREF face = inShadow    ? shadow
                               : showColor ? ToColorRef(shade.red, shade.green, shade.blue)
                                           : PaletteColour(window, PickByBackgroundLightness(window, 1));
  UseColour(face);
  RingPixels(polygon);
  win32::HDC dc = gCurrentPortDC;
  if (quickEdges) {
    // The null pen suppresses the outline; the face pen must be selected again afterwards because
    // pass 0 draws with it.
    win32::HGDIOBJ pen = win32::SelectObject(dc, win32::GetStockObject(win32::NULL_PEN));
    win32::Polygon(dc, gFill.points.data(), static_cast<int>(gFill.points.size()));
    win32::SelectObject(dc, pen);
  } else {
    win32::Polygon(dc, gFill.points.data(), static_cast<int>(gFill.points.size()));
  }
  SpinBusyCursor(0);
  const auto edge = [&] {
    return showColor ? PaletteColour(window, 1) : PaletteColour(window, PickByBackgroundLightness(window, 0));
  };
  if (withShadows && !inShadow && gFill.shadows && polygon->shadowLink >= 0) {
    // The edges in the face colour go under the shadows, the marked edges over them.
    if (quickEdges) EdgePass(polygon, 0);
    // Leaves gFill.points as it found them, so pass 1 still traces this polygon.
    DrawShadowsWithin(polygon, shadow);
    if (quickEdges) {
      UseEdgePen(edge());
      EdgePass(polygon, 1);
    }
    return;
  }
  if (quickEdges) {
    // Must run before UseEdgePen, while the pen still has the face colour.
    EdgePass(polygon, 0);
    UseEdgePen(edge());
    EdgePass(polygon, 1);
  }
}

// Returns 0 when finished or nothing is there to draw, 1 when the user aborted, -1 without a
// current port.
std::int16_t DrawSortedScenePolygons(std::int16_t window, std::int16_t quickEdges, std::int16_t shadows,
                                     std::int16_t showColor) {
  HiddenScene* s = gWindowRecords[window].sceneState;
  if (!s || !s->head) return 0;
  if (!BeginSceneFill(window)) return -1;
  std::int16_t result = 0;
  // Head and tail only mark the ends of the list and are not drawn.
  for (ScenePolygon* p = s->head->next; p && p != s->tail; p = p->next) {
    DrawScenePolygon(window, p, quickEdges, shadows, showColor);
    if (UserAborted()) {
      result = 1;
      // Leaves the loop rather than the function, so EndSceneFill still runs.
      break;
    }
  }
  EndSceneFill();
  return result;
}
