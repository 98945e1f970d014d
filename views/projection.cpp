/*
 * Turns a window's view settings into matrices, sines and cosines, and uses them to carry points
 * from the world through view coordinates to pixels and back. BuildViewMatrices has to run after a
 * change of view: it refreshes the window record, the active plane's equation and the projected
 * axis lines. Projector then reads that record and settles on one projection case, which the point
 * functions use. Perspective clipping and the way back onto a plane work with the wide matrices
 * instead. The standard view matrix is one shared cache, held by one window slot at a time.
 */
#include <cmath>

#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "views/camera.h"
#include "views/namedviews.h"
#include "views/planes.h"
#include "views/projector.h"
#include "views/viewstate.h"

Matrix4* gStandardViewMatrix = nullptr;
Matrix4* gStandardViewInverse = nullptr;
// Slot whose matrix the cache holds, -1 for none. Projector compares only the slot, so new angles
// in the same window need BuildStandardViewMatrix again.
std::int16_t gStandardViewWindow = -1;
Matrix4* gComposerMatrices = nullptr;
ReferencePlane* gScratchPlane = nullptr;

namespace {

// The standard views' matrices and the composer's work matrices in one block, and
// the scratch plane: static, so that nothing here can fail for want of memory.
Matrix4 gViewWork[4];
ReferencePlane gScratchPlaneStorage;

// Stands in for a w that is zero or negative, and is the least slope in depth at which a plane can
// still be solved for z.
constexpr double kTinyW = 0x1p-126;
constexpr double kAngleZero = 1e-18;

// A vector shorter than 1e-9 becomes zero instead of being divided by almost nothing; three plane
// points in one line end up here.
void NormalizeOrZero(double v[3]) {
  double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l < 1e-9) {
    v[0] = v[1] = v[2] = 0;
    return;
  }
  v[0] /= l, v[1] /= l, v[2] /= l;
}

// The rotations of the view, in the row-vector form the projection uses.
void TurnAboutX(ModelPoint* p, double t) {
  double y = p->y * std::cos(t) + p->z * std::sin(t), z = p->z * std::cos(t) - p->y * std::sin(t);
  p->y = y, p->z = z;
}
// Turning by atan2(x, z) brings x to 0 and z to the length of the pair;
// SetViewAnglesFromDirections relies on this. Both results are computed before either is stored,
// because each needs the old x and z.
void TurnAboutY(ModelPoint* p, double t) {
  double x = p->x * std::cos(t) - p->z * std::sin(t), z = p->x * std::sin(t) + p->z * std::cos(t);
  p->x = x, p->z = z;
}
void TurnAboutZ(ModelPoint* p, double t) {
  double x = p->x * std::cos(t) + p->y * std::sin(t), y = p->y * std::cos(t) - p->x * std::sin(t);
  p->x = x, p->y = y;
}

// Row vector times matrix, so the translation sits in row 3. The output must not be the input
// array, which is still read after the first column is written.
void Transform4(const Matrix4& m, const double in[4], double out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
}

// Perspective division without the guard of w, then the wide window matrix.
void FinishPerspective(const WindowRecord& w, const double h[4], ModelPoint* out) {
  // Callers must see to it that h[3] is not zero. Depth changes sign here, and
  // UnprojectPerspectiveToPlane flips it again before it applies the inverse.
  double x = h[0] / h[3], y = h[1] / h[3], z = -h[2] / h[3];
  const Matrix4& m = w.wideWindowMatrix;
  out->x = views::Homogeneous(m, x, y, z, 0);
  out->y = views::Homogeneous(m, x, y, z, 1);
  out->z = views::Homogeneous(m, x, y, z, 2);
}

// With row vectors the product z, x, y turns about z first and y last, the same order as the
// axonometric case of Projector. Entries are snapped before the inversion, so that the inverse
// belongs to the matrix actually used.
void StandardMatrix(const WindowRecord& w, Matrix4* out, Matrix4* inverse) {
  Matrix4 z, x, y, zx;
  MakeAxisRotationMatrix(&z, w.viewAngles[2], 2);
  MakeAxisRotationMatrix(&x, w.viewAngles[0], 0);
  MakeAxisRotationMatrix(&y, w.viewAngles[1], 1);
  MultiplyMatrices(&z, &x, &zx);
  MultiplyMatrices(&zx, &y, out);
  SnapMatrixEntries(out, 1e-10);
  if (inverse) InvertMatrix(out, inverse);
}

// The active plane's view equation of a perspective window, from the ±10000 square
// of the plane clipped at the hither plane; kept when fewer than two edges show.
void PerspectivePlaneEquation(WindowRecord& w, std::int16_t slot) {
  std::int16_t code = w.activePlane;
  // Codes 4 to 7 name the same four planes as 0 to 3 but span the local y and z instead of x and
  // y: code 6 is plane 2.
  std::int16_t k = code > 3 ? static_cast<std::int16_t>(code - 4) : code;
  if (k < 0 || k > 3) return;
  const ReferencePlane& plane = w.planes[k];
  // The fifth corner repeats the first, so that edge e always runs from corner e to e + 1.
  const double u[5] = {10000, -10000, -10000, 10000, 10000};
  const double v[5] = {10000, 10000, -10000, -10000, 10000};
  ModelPoint corners[5];
  for (int i = 0; i < 5; ++i) {
    corners[i] = code <= 3 ? ModelPoint{u[i], v[i], 0} : ModelPoint{0, u[i], v[i]};
    PlaneToWorld(&plane, &corners[i]);
  }
  ModelPoint found[3] = {};
  int count = 0, firstEdge = -1;
  for (int e = 0; e < 4 && count < 3; ++e) {
    ModelPoint a = corners[e], b = corners[e + 1];
    if (ClipProjectSegment(slot, &a, &b, nullptr, nullptr) == 0) continue;
    if (count == 0) {
      found[0] = a, found[1] = b;
      firstEdge = e;
      count = 2;
    } else {
      // The third point must differ from the first two. After edge 0 gave corners 0 and 1, edge 3
      // ends at corner 0 again, so its start, corner 3, is taken; otherwise the edge's end is the
      // new point.
      found[2] = (firstEdge == 0 && e == 3) ? a : b;
      count = 3;
    }
  }
  if (count < 3) return;
  // The projected plane origin supplies the constant term of the equation, while the three found
  // points supply the normal.
  ModelPoint origin{0, 0, 0};
  PlaneToWorld(&plane, &origin);
  double h[4];
  const double in[4] = {origin.x, origin.y, origin.z, 1};
  Transform4(w.wideViewProjection, in, h);
  FinishPerspective(w, h, &origin);
  double a[3] = {found[0].x - found[1].x, found[0].y - found[1].y, found[0].z - found[1].z};
  double b[3] = {found[2].x - found[1].x, found[2].y - found[1].y, found[2].z - found[1].z};
  double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  NormalizeOrZero(n);
  w.activePlaneInView[0] = n[0];
  w.activePlaneInView[1] = n[1];
  w.activePlaneInView[2] = n[2];
  w.activePlaneInView[3] = -(n[0] * origin.x + n[1] * origin.y + n[2] * origin.z);
}

void BuildPerspective(WindowRecord& w, std::int16_t slot) {
  Matrix4 look, p;
  SetIdentityMatrix(&w.viewProjection);
  SetIdentityMatrix(&w.windowMatrix);
  SetIdentityMatrix(&look);
  MakeViewOrientationMatrix(&look, &w.centreOfInterest, &w.viewPoint, w.spin);
  double width = w.viewRect[2] - w.viewRect[0], height = w.viewRect[3] - w.viewRect[1];
  double pixelsAcross = w.drawingRect.right - w.drawingRect.left;
  if (pixelsAcross < 1) pixelsAcross = 1;
  double onePixel = width / pixelsAcross;
  // One pixel is added to both sides of the ratio: a 100 by 50 view across 100 pixels gives 101 /
  // 51, not 2.
  double aspect = (width + onePixel) / (height + onePixel);
  w.verticalAngle = w.viewAngle / aspect;
  SetIdentityMatrix(&p);
  MakePerspectiveMatrix(&p, w.viewAngle, w.yon, w.hither, aspect);
  MultiplyMatrices(&look, &p, &w.viewProjection);
  MakeWindowMappingMatrix(w, &w.windowMatrix, w.yon, w.hither);
  SetIdentityMatrix(&p);
  // The second pair keeps the same eye and angle but uses the fixed wide depth range. Projector
  // and ClipProjectSegment read this pair, so the window's own hither and yon do not limit them.
  MakePerspectiveMatrix(&p, w.viewAngle, kWideYon, kWideHither, aspect);
  MultiplyMatrices(&look, &p, &w.wideViewProjection);
  MakeWindowMappingMatrix(w, &w.wideWindowMatrix, kWideYon, kWideHither);
  if (!InvertMatrix(&w.wideViewProjection, &w.wideViewProjectionInverse))
    SetIdentityMatrix(&w.wideViewProjectionInverse);
  Matrix4 combined;
  MultiplyMatrices(&w.wideViewProjection, &w.wideWindowMatrix, &combined);
  if (!InvertMatrix(&combined, &w.wideCombinedInverse)) SetIdentityMatrix(&w.wideCombinedInverse);
  // Has to come last, since it clips and projects through the wide matrices just stored in the
  // record.
  PerspectivePlaneEquation(w, slot);
}

// The oblique case passes setX as false and leaves the old X values standing; its projection does
// not read them.
void SetAngleValues(WindowRecord& w, double x, double y, double z, bool setX) {
  if (setX) w.cosX = std::cos(x), w.sinX = std::sin(x);
  w.cosY = std::cos(y), w.sinY = std::sin(y);
  w.cosZ = std::cos(z), w.sinZ = std::sin(z);
}

}  // namespace

namespace views {

void EnsureWorkAreas() {
  if (gStandardViewMatrix) return;
  gStandardViewMatrix = &gViewWork[0];
  gStandardViewInverse = &gViewWork[1];
  gComposerMatrices = &gViewWork[2];
  gScratchPlane = &gScratchPlaneStorage;
}

std::int16_t SlotOfRecord(const WindowRecord* window) {
  if (!gWindowRecords || window < gWindowRecords || window >= gWindowRecords + gWindowSlotCount) return -1;
  return static_cast<std::int16_t>(window - gWindowRecords);
}

// The perspective matrices are held by pointer, so the record must outlive the projector; the
// standard matrix is copied. Kinds are tested in the same order as in BuildViewMatrices,
// perspective first.
Projector::Projector(const WindowRecord& w, std::int16_t slot)
    : cosX(w.cosX), cosY(w.cosY), cosZ(w.cosZ), sinX(w.sinX), sinY(w.sinY), sinZ(w.sinZ),
      isoU(0), isoV(0), isoScaleX(w.isoScaleX), isoScaleY(w.isoScaleY), isoScaleZ(w.isoScaleZ),
      obliqueScale(w.obliqueScale), standard{}, projection(&w.wideViewProjection), window(&w.wideWindowMatrix),
      xmin(w.viewRect[0]), ymin(w.viewRect[1]), viewWidth(w.viewWidth), viewHeight(w.viewHeight),
      pixelWidth(w.pixelWidth), pixelHeight(w.pixelHeight), left(w.drawingRect.left), top(w.drawingRect.top) {
  if (w.projectionKind & kPerspective) {
    kind = ProjectionCase::kPerspective;
  } else if (w.projectionKind & kIsometric) {
    kind = ProjectionCase::kIsometric;
    // The slope is minus the tangent of the X inclination, with a large fixed value where the
    // cosine nearly vanishes. An inclination of 30 degrees gives -0.577, and so the unit direction
    // (0.866, -0.5).
    double r = std::fabs(cosX) < 1e-7 ? 100000.0 : -sinX / cosX;
    double du = 1000, dv = 1000 * r, l = std::sqrt(du * du + dv * dv);
    isoU = du / l, isoV = dv / l;
  } else if (w.projectionKind & kOblique) {
    kind = ProjectionCase::kOblique;
  } else if (w.standardView >= 0 && w.standardView <= 2) {
    kind = ProjectionCase::kStandard;
    views::EnsureWorkAreas();
    // A record outside the window table gets a matrix of its own and leaves the shared cache
    // alone.
    if (slot < 0) {
      StandardMatrix(w, &standard, nullptr);
    } else {
      if (gStandardViewWindow != slot) BuildStandardViewMatrix(&gWindowRecords[slot]);
      standard = *gStandardViewMatrix;
    }
  } else {
    kind = ProjectionCase::kAxonometric;
  }
}

}  // namespace views

std::int32_t ClampPixel(double v) {
  // The test v != v catches a NaN, which goes to the positive limit; converting it to an integer
  // would be undefined.
  if (v >= kPixelLimit || v != v) return ClampToInteger<std::int32_t>(kPixelLimit);
  if (v <= -kPixelLimit) return -ClampToInteger<std::int32_t>(kPixelLimit);
  return ClampToInteger<std::int32_t>(v);
}

std::int16_t ProjectToView(std::int16_t slot, ModelPoint* point) {
  views::Projector projector(gWindowRecords[slot], slot);
  return projector.Project(point);
}

void BuildStandardViewMatrix(WindowRecord* window) {
  views::EnsureWorkAreas();
  // A record outside the table stores -1 here, which makes the next projector of a real slot
  // rebuild the matrix.
  gStandardViewWindow = views::SlotOfRecord(window);
  StandardMatrix(*window, gStandardViewMatrix, gStandardViewInverse);
}

void BuildViewMatrices(WindowRecord* window) {
  WindowRecord& w = *window;
  std::int16_t slot = views::SlotOfRecord(window);
  if (w.projectionKind & kPerspective) {
    BuildPerspective(w, slot);
  } else {
    if (w.projectionKind & kIsometric) {
      // Taking the Y inclination from a right angle swaps its sine and cosine: for 30 degrees sinY
      // is 0.866, which scales the horizontal part, and cosY is 0.5, which scales the vertical.
      SetAngleValues(w, w.inclinationX, M_PI / 2 - w.inclinationY, w.viewRotation, true);
    } else if (w.projectionKind & kOblique) {
      SetAngleValues(w, 0, M_PI / 2 - w.obliqueInclination, w.obliqueRotation, false);
    } else {
      if (w.standardView >= 0 && w.standardView <= 2) BuildStandardViewMatrix(window);
      SetAngleValues(w, w.viewAngles[0], w.viewAngles[1], w.viewAngles[2], true);
    }
    for (double* v : {&w.cosX, &w.cosY, &w.cosZ, &w.sinX, &w.sinY, &w.sinZ})
      if (std::fabs(*v) < kAngleZero) *v = 0;
    std::int16_t k = w.activePlane > 3 ? static_cast<std::int16_t>(w.activePlane - 4) : w.activePlane;
    if (k >= 0 && k <= 3) ComputeActivePlaneViewEquation(window, &w.planes[k]);
  }
  UpdateViewScale(window);
  // Axis lines are projected by slot, so a record outside the table stops here, with its matrices
  // done.
  if (slot < 0) return;
  ProjectAxisLines(slot, w.worldAxes);
  for (ReferencePlane& plane : w.planes) ProjectAxisLines(slot, plane.axes);
}

// Returns 0 when both ends lie before the wide hither plane, 1 when p0 was cut, 2 when p1 was cut
// and 3 when neither was. On 0 the points keep their world coordinates; otherwise they come back
// projected. world0 and world1 may be null.
std::int16_t ClipProjectSegment(std::int16_t slot, ModelPoint* p0, ModelPoint* p1, ModelPoint* world0,
                                ModelPoint* world1) {
  const WindowRecord& w = gWindowRecords[slot];
  double a[4], b[4];
  const double in0[4] = {p0->x, p0->y, p0->z, 1}, in1[4] = {p1->x, p1->y, p1->z, 1};
  Transform4(w.wideViewProjection, in0, a);
  Transform4(w.wideViewProjection, in1, b);
  bool behind0 = a[2] < 0, behind1 = b[2] < 0;
  if (behind0 && behind1) {
    if (world0) *world0 = *p0;
    if (world1) *world1 = *p1;
    return 0;
  }
  std::int16_t result = 3;
  if (behind0 != behind1) {
    // Share of the way from p0 to p1 at which depth is zero: depths -1 and 3 give 0.25. The signs
    // differ, so the divisor cannot be zero.
    double t = a[2] / (a[2] - b[2]);
    double* cut = behind0 ? a : b;
    double cutEnd[4];
    for (int c = 0; c < 4; ++c) cutEnd[c] = a[c] + (b[c] - a[c]) * t;
    for (int c = 0; c < 4; ++c) cut[c] = cutEnd[c];
    result = behind0 ? 1 : 2;
    double o[4];
    if (world0) {
      // No division by o[3] is needed: cutting mixes two points whose w was 1 before the
      // projection, and the inverse brings that 1 back.
      Transform4(w.wideViewProjectionInverse, a, o);
      *world0 = ModelPoint{o[0], o[1], o[2]};
    }
    if (world1) {
      Transform4(w.wideViewProjectionInverse, b, o);
      *world1 = ModelPoint{o[0], o[1], o[2]};
    }
  } else {
    if (world0) *world0 = *p0;
    if (world1) *world1 = *p1;
  }
  FinishPerspective(w, a, p0);
  FinishPerspective(w, b, p1);
  return result;
}

void UnprojectPerspectiveToPlane(std::int16_t slot, ModelPoint* point) {
  WindowRecord& w = gWindowRecords[slot];
  std::int16_t code = w.activePlane;
  std::int16_t k = code > 3 ? static_cast<std::int16_t>(code - 4) : code;
  if (k < 0 || k > 3) return;
  const ReferencePlane& plane = w.planes[k];
  // These codes confine the point to the plane's third axis: it moves onto the drawn axis first,
  // and its local x and y are cleared below.
  if (code > 3) {
    const AxisLineRecord& zAxis = plane.axes[2];
    double fx, fy, distance;
    ProjectPointOnSegment2D(point->x, point->y, zAxis.viewStart.x, zAxis.viewStart.y, zAxis.viewEnd.x,
                            zAxis.viewEnd.y, 0, &fx, &fy, &distance);
    point->x = fx, point->y = fy;
  }
  const double* e = w.activePlaneInView;
  ModelPoint local{0, 0, 0};
  // A plane seen edge on, or one with a zero normal, has no depth to solve for; local then stays
  // zero and the answer is the plane's origin.
  if (std::fabs(e[2]) > kTinyW) {
    // Solves the plane equation for z: with (0, 0.6, 0.8, -4) and y = 2 the depth is 3.5.
    double z = -(e[0] * point->x + e[1] * point->y + e[3]) / e[2];
    const double in[4] = {point->x, point->y, -z, 1};
    double h[4];
    Transform4(w.wideCombinedInverse, in, h);
    if (h[3] <= 0) h[3] = kTinyW;
    local = ModelPoint{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    WorldToPlane(&plane, &local, code <= 3);
    if (code <= 3) {
      // Clears what rounding left, so that the result lies exactly in the plane.
      local.z = 0;
    } else {
      local.x = local.y = 0;
    }
  }
  PlaneToWorld(&plane, &local);
  *point = local;
  w.inputPlane = k;
}

void ResyncPerspectiveFromAngles(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  // The perspective bit is lifted for the first build, so that eye and target are derived from
  // matrices made of the angles. The second build, with the bit back, then uses that eye and
  // target.
  w.projectionKind = static_cast<std::int16_t>(w.projectionKind & ~kPerspective);
  BuildViewMatrices(&w);
  SetEyeAndTargetFromView(slot);
  w.projectionKind = static_cast<std::int16_t>(w.projectionKind | kPerspective);
  CenterViewOnTarget(slot);
  BuildViewMatrices(&w);
  w.sceneChanged = 1;
  ClearCurrentNamedView(slot);
}

// Finds the turns that bring direction a onto the view's z axis and b into its xz plane on the
// positive x side, applies them to the world axes, and reads the three view angles off the turned
// axes.
void SetViewAnglesFromDirections(std::int16_t slot, const ModelPoint* a, const ModelPoint* b, double angles[3]) {
  const WindowRecord& w = gWindowRecords[slot];
  ModelPoint da = *a, db = *b;
  double beta = std::atan2(da.x, da.z);
  TurnAboutY(&da, beta);
  TurnAboutY(&db, beta);
  double alpha = -std::atan2(da.y, da.z);
  TurnAboutX(&db, alpha);
  double gamma = std::atan2(db.y, db.x);
  ModelPoint zEnd = w.worldAxes[2].worldEnd, xEnd = w.worldAxes[0].worldEnd;
  for (ModelPoint* p : {&zEnd, &xEnd}) {
    TurnAboutY(p, beta);
    TurnAboutX(p, alpha);
    TurnAboutZ(p, gamma);
  }
  auto snap = [](double t) { return std::fabs(t) < 0.01 ? 0.0 : t; };
  // Angles are read in the order y, x, z, the reverse of how the view applies them. Each is
  // snapped to 0 below 0.01 radian before it is undone, so the next one is measured against the
  // value really returned.
  double ty = snap(-std::atan2(zEnd.x, zEnd.z));
  TurnAboutY(&zEnd, -ty);
  TurnAboutY(&xEnd, -ty);
  double tx = snap(std::atan2(zEnd.y, zEnd.z));
  TurnAboutX(&xEnd, -tx);
  double tz = snap(-std::atan2(xEnd.y, xEnd.x));
  angles[0] = tx, angles[1] = ty, angles[2] = tz;
}

void ViewToWindowPoint(std::int16_t slot, const ModelPoint* view, Point* out) {
  views::Projector projector(gWindowRecords[slot], slot);
  *out = projector.Map(*view);
}

void WorldToWindowPoint(std::int16_t slot, const ModelPoint* world, Point* out) {
  views::Projector projector(gWindowRecords[slot], slot);
  ModelPoint p = *world;
  // The result of Project is dropped, so a point before the hither plane still yields a pixel.
  projector.Project(&p);
  *out = projector.Map(p);
}

void WindowToViewPoint(std::int16_t slot, std::int32_t x, std::int32_t y, ModelPoint* view) {
  const WindowRecord& w = gWindowRecords[slot];
  // Undoes Projector::Map without its rounding; view->z is left alone. With left 0, 200 pixels, a
  // view width of 50 and a left edge of -10, pixel 100 gives 15.
  view->x = static_cast<double>(x - w.drawingRect.left) / w.pixelWidth * w.viewWidth + w.viewRect[0];
  // Pixels count downwards and view y upwards, hence the subtraction from the top edge.
  view->y = w.viewRect[3] - static_cast<double>(y - w.drawingRect.top) / w.pixelHeight * w.viewHeight;
}
