/*
 * Converts the lengths of a project between English and metric units by multiplying them in place
 * with one factor, and fills a window's drafting settings from a unit system's record.
 * ConvertModelUnits drives the conversion: it walks objects, views, planes, styles and lights from
 * given first indexes and leaves an object's attached blocks to ScaleObjectBlocks. Its flags
 * decide what happens to project settings and to the windows of the ring. Nothing records that a
 * value was converted, so each must be reached only once per conversion.
 */
#include "model/unitsystems.h"

#include <cstring>

#include "base/unitsystems.h"
#include "model/attributeservices.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/namedviewitems.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/referenceplanes.h"
#include "model/shaderlayer.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "toolbox/windows.h"

ModelingDefaults gProjectUnitDefaults = {192.0, {}};

namespace {

void ScalePoint(ModelPoint* p, double factor) {
  p->x *= factor;
  p->y *= factor;
  p->z *= factor;
}

// The last index is inclusive, so -1 marks an empty array and scales nothing.
void ScalePoints(ModelPoint* points, std::int32_t last, double factor) {
  if (!points) return;
  for (std::int32_t i = 0; i <= last; ++i) ScalePoint(&points[i], factor);
}

// Doubles kept unaligned in a stored record.
void ScaleStoredReals(std::uint8_t* at, int count, double factor) {
  for (int i = 0; i < count; ++i) {
    double v;
    // Goes through a local double because the stored address may not be aligned for direct access.
    std::memcpy(&v, at + 8 * i, 8);
    v *= factor;
    std::memcpy(at + 8 * i, &v, 8);
  }
}

// A named view: its view rectangle, hither and yon, and its four points (the centre of
// interest, the view point and the two further points of its perspective block).
void ScaleNamedView(std::uint8_t* view, double factor) {
  ScaleStoredReals(view + kNamedViewRectOffset, 4, factor);
  ScaleStoredReals(view + kNamedViewCameraOffset, 2, factor);
  // The first two reals at the camera offset are scaled above. The next two, 16 bytes, are passed
  // over unchanged, and the 12 from byte 32 on are the four points.
  ScaleStoredReals(view + kNamedViewCameraOffset + 4 * 8, 12, factor);
}

// A reference plane's axis lines and grid, with the frame they give.
void ScaleReferencePlane(ReferencePlane* plane, double factor) {
  // A plane never defined has no axes to give a frame.
  const AxisLineRecord& x = plane->axes[0];
  if (x.worldStart.x == x.worldEnd.x && x.worldStart.y == x.worldEnd.y && x.worldStart.z == x.worldEnd.z) return;
  for (AxisLineRecord& axis : plane->axes) {
    ScalePoint(&axis.worldStart, factor);
    ScalePoint(&axis.worldEnd, factor);
  }
  for (double& v : plane->gridExtents) v *= factor;
  for (double& v : plane->workingGridExtents) v *= factor;
  // Must come after the axes are scaled, as the frame is derived from them.
  ComputePlaneFrame(plane);
}

// The skip bit is the sign bit of a 16-bit index, so setting it on any index, such as 5, also
// makes the value negative and the list is skipped.
bool ListFrom(std::int16_t first) { return first >= 0 && !(first & kConvertSkipList); }

}  // namespace

// Copies by field position: 13 to 15 are the snap modules, 16 to 18 the grid modules and 96 to 98
// the grid divisions. Without a window or a record for the system nothing changes.
void ApplyUnitDefaultsToWindow(WindowRecord* window, std::int16_t system) {
  const UnitDefaults* record = UnitDefaultsOf(system);
  if (!window || !record) return;
  const double* v = record->field;
  for (int i = 0; i < 3; ++i) {
    window->snapModule[i] = v[13 + i];
    window->gridModule[i] = v[16 + i];
    window->gridDivisions[i] = v[96 + i];
  }
  window->radialSnapDistance = v[39];
  window->displayScale = v[95];
  for (int i = 0; i < 2; ++i) {
    window->rulers.origin[i] = v[99 + i];
    window->rulers.module[i] = v[101 + i];
  }
  // The default rectangle stands in when the record has no open window to measure.
  Rect bounds = window->defaultWindowRect;
  if (window->window) GetPortRect(&bounds, window->window);
  // Both sides must exceed the limit: 801 by 601 halves the scale, 801 by 600 does not.
  if (bounds.right - bounds.left > 800 && bounds.bottom - bounds.top > 600) window->displayScale *= 0.5;
}

// Covers only the blocks hanging from the object. Its own points are not touched, and
// ConvertModelUnits transforms them separately.
void ScaleObjectBlocks(ObjectRecord* object, double factor) {
  if (!object) return;
  if (object->controls)
    for (std::int32_t i = 0; i <= object->lastControl; ++i) {
      ControlRecord& c = object->controls[i];
      c.smoothInterval *= factor;
      ScalePoints(c.controlPoints, c.lastControlPoint, factor);
      ScalePoints(c.curvePoints, c.lastCurvePoint, factor);
    }
  if (TextObjectRecord* t = object->text) {
    t->height *= factor;
    t->depth *= factor;
    t->smoothingInterval *= factor;
    if (t->placement)
      for (ModelPoint& p : t->placement->points) ScalePoint(&p, factor);
  }
  if (RoundingRecord* r = object->rounding) {
    if (r->items)
      for (std::int32_t i = 0; i <= r->lastItem; ++i) r->items[i].radius *= factor;
    if (r->shape) ScalePoints(r->shape->points, r->shape->lastPoint, factor);
  }
  // The instance's scale and rotation are not lengths, so they stay as they are. Only its offset
  // and box are converted.
  if (SymbolInstanceRecord* s = object->symbol) {
    ScalePoint(&s->offset, factor);
    ScalePoint(&s->boxMinimum, factor);
    ScalePoint(&s->boxMaximum, factor);
  }
}

// Each first index means from here to the end of that list, so freshly appended items can be
// converted without touching the older ones. A negative index skips the list. The two unnamed
// parameters have no effect.
void ConvertModelUnits(std::int16_t window, std::int16_t toMetric, std::int32_t firstObject, std::int32_t,
                       std::int16_t firstView, std::int16_t, std::int16_t firstPlane, std::int16_t firstStyle,
                       std::int16_t firstLight, std::int16_t flags) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  // Any value other than 1 converts to English units.
  const double factor = toMetric == 1 ? kEnglishToMetric : kMetricToEnglish;
  Matrix4 scale;
  SetIdentityMatrix(&scale);
  SetMatrixScale(&scale, factor, factor, factor);
  WindowRecord& w = gWindowRecords[window];
  ProjectModel& p = w.project;

  if (firstObject >= 0 && p.objects && p.lastObject) {
    // The loop, including the texture hook, runs with input plane 0. The window's own plane is put
    // back afterwards, so the loop must not return early.
    std::int16_t inputPlane = w.inputPlane;
    w.inputPlane = 0;
    for (std::int32_t i = firstObject; i <= *p.lastObject; ++i) {
      ObjectRecord& o = p.objects[i];
      // Free slots stay in the array and are passed over, which keeps the object numbers
      // unchanged.
      if (!ObjectSlotInUse(&o)) continue;
      if (o.points)
        for (std::int32_t k = 0; k <= o.lastPoint; ++k) TransformPoint(&scale, &o.points[k]);
      ScaleObjectBlocks(&o, factor);
      // The mappings get the same matrix as the points, so textures keep their place on the
      // object.
      if (auto f = gObjectAttributeServices->transformTextureMappings) f(window, i, &scale, 1);
      MarkObjectChanged(&o.changeWord, 2, 0x00FF);
    }
    w.inputPlane = inputPlane;
  }

  if (firstView >= 0 && w.namedViews)
    for (std::int16_t i = firstView; i <= w.namedViews->lastIndex; ++i)
      if (std::uint8_t* view = NamedViewAt(w.namedViews, i)) ScaleNamedView(view, factor);
  if (firstPlane >= 0 && w.namedPlanes)
    for (std::int16_t i = firstPlane; i <= w.namedPlanes->lastIndex; ++i)
      if (NamedPlane* plane = NamedPlaneAt(w.namedPlanes, i)) {
        for (ModelPoint& point : plane->axisPoints) ScalePoint(&point, factor);
        for (double& v : plane->gridExtents) v *= factor;
      }

  // These belong to the project and are converted once, outside the ring loop; inside it they
  // would be multiplied once per window.
  if (flags & kConvertAccuracyAndScale) {
    if (w.unitFormat) w.unitFormat->accuracy *= factor;
    if (p.unitSettings) p.unitSettings->scale *= factor;
  }

  if (flags & kConvertWindowViews)
    ForEachWindowOfRing(window, [&](std::int16_t, WindowRecord& x) {
      TransformPoint(&scale, &x.centreOfInterest);
      TransformPoint(&scale, &x.viewPoint);
      x.hither *= factor;
      x.yon *= factor;
      for (double& v : x.viewRect) v *= factor;
      // Called after the view points, hither, yon and view rectangle are converted, so it works on
      // values in the new units.
      if (auto f = gModelViewNotices->buildViewMatrices) f(&x);
      for (ModelPoint& point : x.perspectivePoints) TransformPoint(&scale, &point);
      // The three axis planes need this flag as well as the one for window views.
      if (flags & kConvertAxisPlanes)
        for (int k = 0; k < 3; ++k) ScaleReferencePlane(&x.planes[k], factor);
      for (auto& block : x.viewBlocks)
        for (double& v : block) v *= factor;
      for (int i = 0; i < 2; ++i) {
        x.rulers.origin[i] *= factor;
        x.rulers.module[i] *= factor;
      }
      // Grid, snap and radial snap values are converted only when both flags are set;
      // kConvertAccuracyAndScale alone changes just the project's accuracy and scale.
      if (flags & kConvertAccuracyAndScale) {
        x.radialSnapDistance *= factor;
        for (int i = 0; i < 3; ++i) {
          x.gridModule[i] *= factor;
          x.snapModule[i] *= factor;
        }
      }
    });

  // A whole model converted: each window's arbitrary plane and the plane it keeps aside
  // stand where they stood on the model.
  if (flags & kConvertWholeModel)
    ForEachWindowOfRing(window, [&](std::int16_t, WindowRecord& x) {
      // Depends only on the whole-model flag, so it also happens when the window views are not
      // converted.
      ScaleReferencePlane(&x.planes[kPlaneCodeArbitrary], factor);
      ScaleReferencePlane(&x.savedArbitraryPlane, factor);
    });

  if (ListFrom(firstStyle) && w.surfaceStyles && w.surfaceStyles->items)
    for (std::int16_t i = firstStyle; i <= w.surfaceStyles->lastIndex; ++i) {
      auto* style = reinterpret_cast<SurfaceStyle*>(NamedItemAt(w.surfaceStyles, i));
      // A free style slot keeps its old contents.
      if (!style || (style->flags & kStyleFreeSlot)) continue;
      style->textureSizeS *= factor;
      style->textureSizeT *= factor;
      style->solidTextureSize *= factor;
    }

  if (ListFrom(firstLight) && w.lights && w.lights->items)
    for (std::int16_t i = firstLight; i <= w.lights->lastIndex; ++i) {
      LightRecord* light = LightAt(w.lights, i);
      // The product is formed in double and narrowed once, as the radii are stored as floats while
      // the positions below are scaled in place.
      light->radius = static_cast<float>(light->radius * factor);
      light->glowRadius = static_cast<float>(light->glowRadius * factor);
      for (int k = 0; k < 3; ++k) {
        light->location[k] *= factor;
        light->centreOfInterest[k] *= factor;
      }
    }
}
