/*
 * Shows the current mapping in the preview pane as a wire shape with three labelled axes.
 * BuildMappingGlyphPoints lays the shape out in the mapping's own frame; DrawMappingGlyph carries
 * those points to world and on to pane pixels, and the code for each kind joins them with lines.
 * The order of the points is the contract between the two, since the drawing side indexes corners
 * and circles by position. Colours are palette entries set before drawing and put back to entry 1
 * afterwards. MappingAxesGlyph also passes hit tests and drags on to the placement code.
 */
#include "tools/materials/mappingglyphs.h"

#include <algorithm>
#include <cmath>

#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "platform/checkedcasts.h"
#include "tools/materials/mappingplacement.h"
#include "tools/materials/parametricgrid.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/windows.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/fonts.h"
#include "ui/dialogkit.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

namespace {

constexpr double kGlyphStep = 3.14159265358979323846 / 12;  // 15 degrees
// 24 steps of 15 degrees plus the start again: point 24 falls on point 0, so a circle is drawn as
// 24 chords without wrapping the index.
constexpr std::int16_t kGlyphCirclePoints = 25;
constexpr std::int16_t kGlyphEntry = 2;
constexpr std::int16_t kGlyphAxisEntry = 6;
constexpr std::int16_t kGlyphRestoreEntry = 1;
constexpr std::int16_t kGlyphLabels = 2048;

// A glyph point carried to world and into the pane: its pixel and its view point.
struct GlyphPixel {
  std::int32_t h = 0, v = 0;
  ModelPoint view{};
  ModelPoint world{};
};

// p is in the mapping's frame. The world point is kept apart from the view point because the
// sphere interpolates in world and projects again.
GlyphPixel GlyphToPane(const Matrix4& frame, const ModelPoint& p) {
  GlyphPixel g;
  g.world = p;
  TransformPoint(&frame, &g.world);
  g.view = g.world;
  PreviewPointToPane(&g.view, &g.h, &g.v, 1);
  return g;
}

GlyphPixel WorldToGlyphPixel(const ModelPoint& world) {
  GlyphPixel g;
  g.world = world;
  g.view = world;
  PreviewPointToPane(&g.view, &g.h, &g.v, 1);
  return g;
}

void GlyphLine(const GlyphPixel& a, const GlyphPixel& b) {
  HookMoveTo(a.h, a.v);
  HookLineTo(b.h, b.v);
}

// 1 when the polygon runs clockwise in view x, y (it faces the viewer), else -1.
std::int16_t GlyphOrientation(const GlyphPixel* const* corners, int n) {
  // Shoelace sum, twice the signed area in view x, y. Corners (0,0), (1,0), (1,1) add up to 1 and
  // give -1; the reverse order gives 1. A polygon seen edge-on sums to 0 and counts as turned
  // away.
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const ModelPoint& a = corners[i]->view;
    const ModelPoint& b = corners[(i + 1) % n]->view;
    area += a.x * b.y - b.x * a.y;
  }
  return area < 0 ? 1 : -1;
}

const ObjectRecord* GlyphObject(std::int16_t window) {
  if (window < 0 || !gWindowRecords) return nullptr;
  const WindowRecord& w = gWindowRecords[window];
  if (gTextureMapObject < 0 || !w.project.lastObject || gTextureMapObject > *w.project.lastObject) return nullptr;
  return &w.project.objects[gTextureMapObject];
}

// g holds 50 points: 0 to 24 on the z0 circle and 25 to 49 on the z1 circle, with k and 25 + k at
// the same angle.
void DrawCylinderGlyph(const GlyphPixel* g) {
  const GlyphPixel* bottom[kGlyphCirclePoints];
  for (int k = 0; k < kGlyphCirclePoints; ++k) bottom[k] = &g[k];
  // The circle nearer the viewer is seen whole.
  const bool topWhole = GlyphOrientation(bottom, kGlyphCirclePoints) == 1;
  // The circles run clockwise as seen from the frame's +z. If the z0 circle looks clockwise, +z
  // points at the viewer and the z1 circle is the near one.
  const int whole = topWhole ? kGlyphCirclePoints : 0;
  const int other = topWhole ? 0 : kGlyphCirclePoints;
  for (int k = 0; k + 1 < kGlyphCirclePoints; ++k) GlyphLine(g[whole + k], g[whole + k + 1]);
  int silhouettes = 0;
  std::int16_t previous = 0;
  // The side is taken as 24 flat panels. Where a panel faces the other way from the one before,
  // their shared upright is a silhouette line.
  for (int k = 0; k + 1 < kGlyphCirclePoints; ++k) {
    const GlyphPixel* panel[4] = {&g[k], &g[k + 1], &g[kGlyphCirclePoints + k + 1], &g[kGlyphCirclePoints + k]};
    const std::int16_t facing = GlyphOrientation(panel, 4);
    if (k > 0 && facing != previous) {
      GlyphLine(g[k], g[kGlyphCirclePoints + k]);
      ++silhouettes;
    }
    // The far circle shows just along panels that face the viewer; the rest of it lies behind the
    // body.
    if (facing == 1) GlyphLine(g[other + k], g[other + k + 1]);
    previous = facing;
  }
  // The loop does not compare panel 23 with panel 0. If panels 0 to 11 face the viewer and 12 to
  // 23 do not, it finds the change at 12 alone, and the other silhouette is the seam at 0.
  if (silhouettes == 1) GlyphLine(g[0], g[kGlyphCirclePoints]);
}

void DrawSphereGlyph(const GlyphPixel* g, const Matrix4& frame) {
  ModelPoint o{0, 0, 0};
  const GlyphPixel origin = GlyphToPane(frame, o);
  // The half nearer the viewer than the origin is drawn.
  const double depth = origin.view.z;
  const bool towards = PreviewDepthTowardsViewer();
  const auto near = [&](const GlyphPixel& q) { return towards ? q.view.z >= depth : q.view.z <= depth; };
  // Stays negative while no circle has crossed the cutting depth, which selects the fallback
  // further down.
  double reach = -1;
  // Finds where a chord passes the cutting depth: with a at depth 3, b at 9 and the cut at 5, t is
  // 2/6. The largest pixel distance of such crossings from the origin becomes the radius of the
  // outline.
  auto crossing = [&](const GlyphPixel& a, const GlyphPixel& b) {
    const double t = (depth - a.view.z) / (b.view.z - a.view.z);
    const ModelPoint w{a.world.x + t * (b.world.x - a.world.x), a.world.y + t * (b.world.y - a.world.y),
                       a.world.z + t * (b.world.z - a.world.z)};
    const GlyphPixel c = WorldToGlyphPixel(w);
    reach = std::max(reach, std::hypot(double(c.h - origin.h), double(c.v - origin.v)));
    return c;
  };
  for (int circle = 0; circle < 3; ++circle) {
    const GlyphPixel* p = g + circle * kGlyphCirclePoints;
    bool down = false;
    for (int k = 0; k < kGlyphCirclePoints; ++k) {
      const bool shown = near(p[k]);
      // crossing divides by the difference of the two depths, so equal depths must not reach it.
      if (k > 0 && shown != near(p[k - 1]) && p[k].view.z != p[k - 1].view.z) {
        const GlyphPixel c = crossing(p[k - 1], p[k]);
        // With the pen down the circle is leaving the near half and its line ends at the crossing.
        // Otherwise it is entering, and the line starts there and goes on to p[k] below.
        if (down) {
          HookLineTo(c.h, c.v);
          down = false;
        } else {
          HookMoveTo(c.h, c.v);
          down = true;
        }
      }
      if (!shown) {
        down = false;
        continue;
      }
      if (down) {
        HookLineTo(p[k].h, p[k].v);
      } else {
        HookMoveTo(p[k].h, p[k].v);
        down = true;
      }
    }
  }
  if (reach < 0)
    for (int k = 0; k < 3 * kGlyphCirclePoints; ++k)
      reach = std::max(reach, std::hypot(double(g[k].h - origin.h), double(g[k].v - origin.v)));
  const auto r = ClampToInteger<std::int32_t>(std::floor(reach));
  const Rect oval{origin.h - r, origin.v - r, origin.h + r, origin.v + r};
  FrameOval(&oval);
}

void DrawGlyphLabel(const GlyphPixel& at, std::int16_t entry) {
  unsigned char text[256];
  GetIndString(text, kGlyphLabels, entry);
  HookMoveTo(at.h, at.v);
  DrawString(text);
}

}  // namespace

bool PreviewDepthTowardsViewer() { return gPreviewViewType != 0; }

void BuildMappingGlyphPoints(std::int16_t window, ModelPoint* points, std::int16_t* count,
                             const Matrix4* inverseFrame) {
  *count = 0;
  const ObjectRecord* object = GlyphObject(window);
  if (!gCurrentMapping || !object || gCurrentMapping->kind == kMappingParametric) return;
  // Low x, y, z come first, then high x, y, z, measured in the mapping's frame.
  double b[6];
  ComputeMappingBounds(window, object, gCurrentMapping, inverseFrame, b);
  const double x0 = b[0], y0 = b[1], z0 = b[2], x1 = b[3], y1 = b[4], z1 = b[5];
  switch (gCurrentMapping->kind) {
    case kMappingFlat:
      // The rectangle lies in the frame's z = 0 plane whatever the bounds in z, with its corners
      // in order round the edge.
      points[0] = {x0, y0, 0}, points[1] = {x0, y1, 0}, points[2] = {x1, y1, 0}, points[3] = {x1, y0, 0};
      *count = 4;
      break;
    case kMappingCubic:
      // Corners 0 to 3 go round at the low z and 4 to 7 repeat them at the high z, so corner n + 4
      // stands over corner n.
      for (int z = 0; z < 2; ++z) {
        const double h = z ? z1 : z0;
        points[4 * z] = {x0, y0, h}, points[4 * z + 1] = {x0, y1, h};
        points[4 * z + 2] = {x1, y1, h}, points[4 * z + 3] = {x1, y0, h};
      }
      *count = 8;
      break;
    case kMappingCylindrical: {
      // Half the longer side is the radius: bounds of 4 by 2 give 2.
      const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, r = std::max(x1 - x0, y1 - y0) / 2;
      for (int k = 0; k < kGlyphCirclePoints; ++k) {
        const double t = k * kGlyphStep, s = std::sin(t), c = std::cos(t);
        // Sine for x and cosine for y start the circle at +y and run it towards +x.
        // DrawCylinderGlyph's facing tests depend on this direction.
        points[k] = {cx + r * s, cy + r * c, z0};
        points[kGlyphCirclePoints + k] = {cx + r * s, cy + r * c, z1};
      }
      *count = 2 * kGlyphCirclePoints;
      break;
    }
    case kMappingSpherical: {
      const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, cz = (z0 + z1) / 2;
      const double r = std::max({x1 - x0, y1 - y0, z1 - z0}) / 2;
      for (int k = 0; k < kGlyphCirclePoints; ++k) {
        const double t = k * kGlyphStep, s = std::sin(t), c = std::cos(t);
        // One circle in each coordinate plane of the frame: the bounds give its centre within the
        // plane, and the third coordinate is 0.
        points[k] = {cx + r * s, cy + r * c, 0};
        points[kGlyphCirclePoints + k] = {0, cy + r * s, cz + r * c};
        points[2 * kGlyphCirclePoints + k] = {cx + r * c, 0, cz + r * s};
      }
      *count = 3 * kGlyphCirclePoints;
      break;
    }
    default:
      break;
  }
}

void DrawMappingGlyph(DialogPtr, std::int16_t window) {
  if (!gCurrentMapping) return;
  PmForeColor(kGlyphEntry);
  if (gCurrentMapping->kind == kMappingParametric) {
    DrawParametricGrid();
    PmForeColor(kGlyphRestoreEntry);
    return;
  }
  // The inverse measures the object in the mapping's frame; the forward matrix brings the finished
  // points back to world.
  Matrix4 frame, inverse;
  CurrentMappingMatrix(&frame, false);
  CurrentMappingMatrix(&inverse, true);
  ModelPoint points[kMappingGlyphPointLimit];
  std::int16_t count = 0;
  BuildMappingGlyphPoints(window, points, &count, &inverse);
  GlyphPixel g[kMappingGlyphPointLimit];
  for (int k = 0; k < count; ++k) g[k] = GlyphToPane(frame, points[k]);
  switch (gCurrentMapping->kind) {
    case kMappingFlat:
      // count stays 0 when there is no object to measure, and the points are then unset.
      if (count < 4) break;
      for (int k = 0; k < 4; ++k) GlyphLine(g[k], g[(k + 1) % 4]);
      break;
    case kMappingCubic:
      if (count < 8) break;
      // Each pass draws a bottom edge, the upright at n and the top edge back. The upright at l
      // belongs to the pass before, so four passes give the 12 edges once each.
      for (int l = 0; l < 4; ++l) {
        const int n = (l + 1) % 4;
        HookMoveTo(g[l].h, g[l].v);
        HookLineTo(g[n].h, g[n].v);
        HookLineTo(g[n + 4].h, g[n + 4].v);
        HookLineTo(g[l + 4].h, g[l + 4].v);
      }
      break;
    case kMappingCylindrical:
      if (count == 2 * kGlyphCirclePoints) DrawCylinderGlyph(g);
      break;
    case kMappingSpherical:
      if (count == 3 * kGlyphCirclePoints) DrawSphereGlyph(g, frame);
      break;
    default:
      break;
  }
  PmForeColor(kGlyphRestoreEntry);
}

std::int16_t MappingAxesGlyph(DialogPtr dialog, std::int16_t window, Point where, std::int16_t mode) {
  if (mode == 1) return MappingAxisHit(window, where);
  if (mode == 2) return DragMappingAxis(dialog, window, where);
  if (!gCurrentMapping) return 0;
  double lo[3] = {gMappingFrameBox[0], gMappingFrameBox[1], gMappingFrameBox[2]};
  double hi[3] = {gMappingFrameBox[3], gMappingFrameBox[4], gMappingFrameBox[5]};
  // For a box of 10 by 4 by 0 at z = 0, e is 1 and the z axis runs from -1 to 1. MappingAxisEnds
  // widens the same way, so the two must change together or clicks miss the drawn line.
  const double e = 0.1 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // A flat object seen edge-on still shows an axis along its thin side.
  for (int j = 0; j < 3; ++j)
    if (hi[j] - lo[j] < 1e-6) lo[j] -= e, hi[j] += e;
  Matrix4 frame;
  CurrentMappingMatrix(&frame, false);
  SetTextStyle(GetAppFont(), 0, 9);
  for (std::int16_t j = 0; j < 3; ++j) {
    double ea[3] = {0, 0, 0}, eb[3] = {0, 0, 0};
    ea[j] = lo[j];
    eb[j] = hi[j];
    const ModelPoint a{ea[0], ea[1], ea[2]}, b{eb[0], eb[1], eb[2]};
    const GlyphPixel from = GlyphToPane(frame, a), to = GlyphToPane(frame, b);
    PmForeColor(j == gPreviewAxis ? kGlyphAxisEntry : kGlyphEntry);
    GlyphLine(from, to);
    // The label list pairs the ends by axis, high end first: for j = 1 the low end takes string 4
    // and the high end string 3.
    DrawGlyphLabel(from, static_cast<std::int16_t>(2 * j + 2));
    DrawGlyphLabel(to, static_cast<std::int16_t>(2 * j + 1));
  }
  PmForeColor(kGlyphRestoreEntry);
  UseBoldDialogFont();
  return 0;
}
