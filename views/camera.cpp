#include "views/camera.h"

#include <algorithm>
#include <cmath>

#include "model/windows.h"
#include "shell/leastcalls.h"
#include "views/viewstate.h"

namespace {

void Turn(ModelPoint* p, int axis, double t) {
  double c = std::cos(t), s = std::sin(t);
  ModelPoint q = *p;
  if (axis == 0) p->y = q.y * c + q.z * s, p->z = q.z * c - q.y * s;
  if (axis == 1) p->x = q.x * c - q.z * s, p->z = q.x * s + q.z * c;
  if (axis == 2) p->x = q.x * c + q.y * s, p->y = q.y * c - q.x * s;
}

}  // namespace

void SetEyeAndTargetFromView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  double width = w.viewRect[2] - w.viewRect[0], height = w.viewRect[3] - w.viewRect[1];
  double d = std::max(width, height);
  ModelPoint eye{0, 0, d};
  ModelPoint probe = eye;
  ProjectToView(slot, &probe);
  if (std::fabs(probe.x) >= 1e-7 || std::fabs(probe.y) >= 1e-7)
    w.spin = std::atan2(probe.x, probe.y) + M_PI / 2;
  else
    w.spin = w.viewAngles[2];
  ModelPoint target{-(w.viewRect[0] + w.viewRect[2]) / 2, -(w.viewRect[1] + w.viewRect[3]) / 2, 0};
  for (ModelPoint* p : {&eye, &target}) {
    Turn(p, 1, w.viewAngles[1]);
    Turn(p, 0, w.viewAngles[0]);
    Turn(p, 2, M_PI - w.viewAngles[2]);
  }
  eye.x += target.x;
  eye.y += target.y;
  bool level = w.projectionKind == kIsometric || w.projectionKind == kOblique;
  eye.z = level ? target.z : eye.z + target.z;
  w.viewPoint = eye;
  w.centreOfInterest = target;
  BuildViewMatrices(&w);
}

void CenterViewOnTarget(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  double dx = w.viewPoint.x - w.centreOfInterest.x, dy = w.viewPoint.y - w.centreOfInterest.y,
         dz = w.viewPoint.z - w.centreOfInterest.z;
  double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  BuildViewMatrices(&w);
  ModelPoint c = w.centreOfInterest;
  ProjectToView(slot, &c);
  double width = w.viewRect[2] - w.viewRect[0], height = w.viewRect[3] - w.viewRect[1];
  double larger = std::max(width, height);
  if (larger > 0) {
    width *= d / larger;
    height *= d / larger;
  }
  w.viewRect[0] = c.x - width / 2;
  w.viewRect[1] = c.y - height / 2;
  w.viewRect[2] = c.x + width / 2;
  w.viewRect[3] = c.y + height / 2;
  w.standardView = -1;
  BuildViewMatrices(&w);
  w.recomputeDisplay = 1;
}

void PlaceEyeFromAngles(std::int16_t slot) {
  ResyncPerspectiveFromAngles(slot);
  CenterViewOnTarget(slot);
}

void SetViewFromEyeAndTarget(std::int16_t) { RecordLeastCall("SetViewFromEyeAndTarget"); }
