#include "model/unitsystems.h"

#include "base/unitsystems.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "toolbox/windows.h"

ModelingDefaults gProjectUnitDefaults = {192.0, {}};
void (*gTransformTextureMappingsHook)(std::int16_t window, std::int32_t object, const Matrix4* matrix,
                                      std::int16_t scaleMode) = nullptr;
void (*gBuildViewMatricesHook)(WindowRecord* window) = nullptr;

namespace {

void ScalePoint(ModelPoint* p, double factor) {
  p->x *= factor;
  p->y *= factor;
  p->z *= factor;
}

void ScalePoints(ModelPoint* points, std::int32_t last, double factor) {
  if (!points) return;
  for (std::int32_t i = 0; i <= last; ++i) ScalePoint(&points[i], factor);
}

}  // namespace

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
  Rect bounds = window->defaultWindowRect;
  if (window->window) GetPortRect(&bounds, window->window);
  if (bounds.right - bounds.left > 800 && bounds.bottom - bounds.top > 600) window->displayScale *= 0.5;
}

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
  if (SymbolInstanceRecord* s = object->symbol) {
    ScalePoint(&s->offset, factor);
    ScalePoint(&s->boxMinimum, factor);
    ScalePoint(&s->boxMaximum, factor);
  }
}

void ConvertModelUnits(std::int16_t window, std::int16_t toMetric, std::int32_t firstObject, std::int32_t,
                       std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t flags) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  const double factor = toMetric == 1 ? kEnglishToMetric : kMetricToEnglish;
  Matrix4 scale;
  SetIdentityMatrix(&scale);
  SetMatrixScale(&scale, factor, factor, factor);
  WindowRecord& w = gWindowRecords[window];
  ProjectModel& p = w.project;

  if (firstObject >= 0 && p.objects && p.lastObject) {
    std::int16_t inputPlane = w.inputPlane;
    w.inputPlane = 0;
    for (std::int32_t i = firstObject; i <= *p.lastObject; ++i) {
      ObjectRecord& o = p.objects[i];
      if (!ObjectSlotInUse(&o)) continue;
      if (o.points)
        for (std::int32_t k = 0; k <= o.lastPoint; ++k) TransformPoint(&scale, &o.points[k]);
      ScaleObjectBlocks(&o, factor);
      if (gTransformTextureMappingsHook) gTransformTextureMappingsHook(window, i, &scale, 1);
      MarkObjectChanged(&o.changeWord, 2, 0x00FF);
    }
    w.inputPlane = inputPlane;
  }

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
      if (gBuildViewMatricesHook) gBuildViewMatricesHook(&x);
      for (ModelPoint& point : x.perspectivePoints) TransformPoint(&scale, &point);
      for (auto& block : x.viewBlocks)
        for (double& v : block) v *= factor;
      for (int i = 0; i < 2; ++i) {
        x.rulers.origin[i] *= factor;
        x.rulers.module[i] *= factor;
      }
      if (flags & kConvertAccuracyAndScale) {
        x.radialSnapDistance *= factor;
        for (int i = 0; i < 3; ++i) {
          x.gridModule[i] *= factor;
          x.snapModule[i] *= factor;
        }
      }
    });
}
