// The projection of one window taken apart once, so that loops over many points
// (an object's points, a ring of axis lines) pay for the choice of kind and the
// field reads once. ProjectToView and the object projection both go through it,
// so that a point lands on the same pixel whichever of them projected it.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"
#include "model/windows.h"
#include "toolbox/types.h"
#include "views/viewstate.h"

namespace views {

enum class ProjectionCase : std::uint8_t { kAxonometric, kIsometric, kOblique, kStandard, kPerspective };

inline double Homogeneous(const Matrix4& m, double x, double y, double z, int c) {
  return x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
}

struct Projector {
  ProjectionCase kind;
  double cosX, cosY, cosZ, sinX, sinY, sinZ;
  double isoU, isoV, isoScaleX, isoScaleY, isoScaleZ, obliqueScale;
  Matrix4 standard;
  const Matrix4* projection;  // perspective: the wide pair
  const Matrix4* window;
  // Pixel mapping.
  double xmin, ymin, viewWidth, viewHeight, pixelWidth, pixelHeight, left, top;

  Projector(const WindowRecord& w, std::int16_t slot);

  // The view coordinates of a world point; 1 when a perspective window sees it
  // nearer than the wide hither plane.
  std::int16_t Project(ModelPoint* p) const {
    double x = p->x, y = p->y, z = p->z;
    switch (kind) {
      case ProjectionCase::kPerspective: {
        const Matrix4& m = *projection;
        double hx = Homogeneous(m, x, y, z, 0), hy = Homogeneous(m, x, y, z, 1);
        double hz = Homogeneous(m, x, y, z, 2), hw = Homogeneous(m, x, y, z, 3);
        std::int16_t behind = hz < 0 ? 1 : 0;
        if (hw <= 0) hw = 0x1p-126;
        double vx = hx / hw, vy = hy / hw, vz = -hz / hw;
        const Matrix4& v = *window;
        p->x = Homogeneous(v, vx, vy, vz, 0);
        p->y = Homogeneous(v, vx, vy, vz, 1);
        p->z = Homogeneous(v, vx, vy, vz, 2);
        return behind;
      }
      case ProjectionCase::kIsometric: {
        double a = x * cosZ + y * sinZ, b = y * cosZ - x * sinZ;
        p->x = isoScaleX * (b * sinY + a * isoU);
        p->y = isoScaleY * (b * cosY + a * isoV) + isoScaleZ * z;
        p->z = -b;
        return 0;
      }
      case ProjectionCase::kOblique: {
        double a = x * cosZ + y * sinZ, b = y * cosZ - x * sinZ;
        p->x = a + b * obliqueScale * sinY;
        p->y = z + b * obliqueScale * cosY;
        p->z = -b;
        return 0;
      }
      case ProjectionCase::kStandard: {
        const Matrix4& m = standard;
        p->x = Homogeneous(m, x, y, z, 0);
        p->y = Homogeneous(m, x, y, z, 1);
        p->z = Homogeneous(m, x, y, z, 2);
        return 0;
      }
      case ProjectionCase::kAxonometric:
      default: {
        double a = x * cosZ + y * sinZ, b = y * cosZ - x * sinZ;
        double c = z * cosX - b * sinX;
        p->y = b * cosX + z * sinX;
        p->x = a * cosY - c * sinY;
        p->z = a * sinY + c * cosY;
        return 0;
      }
    }
  }

  // The window pixel of a view point.
  Point Map(const ModelPoint& v) const {
    double h = left + std::floor((v.x - xmin) / viewWidth * pixelWidth + 0.5);
    double w = top + pixelHeight - std::floor((v.y - ymin) / viewHeight * pixelHeight + 0.5);
    return Point{ClampPixel(h), ClampPixel(w)};
  }
};

// The slot of a record of gWindowRecords, -1 for any other record.
std::int16_t SlotOfRecord(const WindowRecord* window);
// Points the view work areas at their storage (once).
void EnsureWorkAreas();

}  // namespace views
