/*
 * Turns an outline, or a stored control record, into a curve: control points are loaded into
 * shared global work arrays, sampled there as a B-spline, Bezier or quick curve, optionally
 * edited, and written back as the object's segments together with a control record that allows a
 * later rebuild. SmoothCurveTool checks the picks and hands them to BuildControlledCurve, which
 * runs these stages in order. Control points must be loaded before weights and knots, since both
 * are sized from them, and gCurveWork must already hold the degree. Because the work arrays are
 * global, one curve is built at a time, and the build frees them at its end. Drawing helpers for
 * the polyline and the control polygon close the file.
 */
#include "tools/edit/ccurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/cmesh.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/readout.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "tools/edit/ccurveedit.h"
#include "tools/edit/cmeshderive.h"
#include "tools/edit/curveeditor.h"
#include "ui/prompts.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

CurveArray<ModelPoint> gCurveInputPoints;
// BuildControlledCurve sets degree, pointCount and family before it evaluates, so a build does not
// depend on the numbers given here.
CurveWork gCurveWork{gCurveKnots, gCurveWeights, gCurveControlPoints, gCurvePolyline, gCurveInputPoints, 2, 40, 4};

namespace {

constexpr std::int16_t kCurveMessages = 140;

ObjectRecord* CurveObjectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// Checks the index against both the used count and the allocated capacity, and answers null for
// anything outside. Callers take null as "no stored record" and fall back to defaults or give up.
const ControlRecord* CurveRecordAt(const ObjectRecord* object, std::int32_t index) {
  if (!object || !object->controls || index < 0 || index > object->lastControl || index >= object->controlCapacity)
    return nullptr;
  return &object->controls[index];
}

// The points of an outline from its first segment along the next links.
template <class Visit>
void WalkCurveOutline(const ObjectRecord* object, std::int32_t outline, Visit visit) {
  if (outline < 0 || outline > object->lastOutline) return;
  const std::int32_t first = object->outlines[outline].firstSegment;
  std::int32_t s = first;
  // An open outline ends at a negative next link, a closed one on return to the first segment. The
  // step count caps the walk at lastSegment + 1 visits, so a chain that loops without reaching its
  // start still ends.
  for (std::int32_t steps = 0; s >= 0 && s <= object->lastSegment && steps <= object->lastSegment; ++steps) {
    visit(object->points[object->segments[s].startPoint]);
    s = object->segments[s].next;
    if (s == first) break;
  }
}

std::int32_t CountCurveOutlinePoints(const ObjectRecord* object, std::int32_t outline) {
  std::int32_t n = 0;
  WalkCurveOutline(object, outline, [&](const ModelPoint&) { ++n; });
  return n;
}

// Frees before growing, so the old contents are gone and the array starts empty. Like
// GrowCurveArray it answers nonzero on success, the reverse of the object and control record
// growers used further down.
std::int16_t ResizeCurveArray(CurveArray<double>& a, std::int32_t room) {
  FreeCurveArray(a);
  return GrowCurveArray(a, -1, room);
}

// Whether the stored samples stay: has control, adjust off, and a curve (or a mesh row
// built directly).
bool StoredSamplesStay(bool hasControl, bool adjust, std::int16_t direction) {
  // Direction 1 fails both alternatives, so its samples are computed again on each build.
  return hasControl && !adjust && (direction == 2 || (direction == 0 && gCMeshInterface == 1));
}

ModelPoint CurveMidpoint(const ModelPoint& a, const ModelPoint& b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}


bool KnotsNonDecreasing() {
  // The comparison is negated so that a NaN knot fails as well. Equal neighbours pass, because
  // repeated knots are legal and the default open knots rely on them.
  for (std::int32_t i = 1; i <= gCurveKnots.last; ++i)
    if (!(gCurveKnots[i] >= gCurveKnots[i - 1])) return false;
  return true;
}

}  // namespace

// The family selects the evaluator in BuildControlledCurve: 1 and 2 are B-splines, 3 the Bezier
// kinds, 4 the quick curves. Zero and negative types give 0; types above 10 still give 4 here and
// are turned away by the build.
std::uint8_t CurveFamily(std::int16_t curveType) {
  if (curveType == 1 || curveType == 2) return static_cast<std::uint8_t>(curveType);
  if (curveType >= 3 && curveType <= 5) return 3;
  if (curveType >= 6) return 4;
  return 0;
}

// In these growers last is the highest index in use, -1 for an empty array, and n the number of
// further entries wanted. They make room without moving the array's own last, which the caller
// sets after writing.
std::int16_t GrowControlPointWork(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurveControlPoints, last, n); }
std::int16_t GrowCurvePointWork(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurvePolyline, last, n); }
std::int16_t GrowInputPointWork(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurveInputPoints, last, n); }
std::int16_t GrowCurveControlPoints(std::int32_t last, std::int32_t n) { return GrowControlPointWork(last, n); }
std::int16_t GrowCurvePolyline(std::int32_t last, std::int32_t n) { return GrowCurvePointWork(last, n); }
std::int16_t GrowTangentHandles(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurveHandles, last, n); }
void FreeControlPointWork() { FreeCurveArray(gCurveControlPoints); }
void FreeCurvePointWork() { FreeCurveArray(gCurvePolyline); }
void FreeKnotWork() { FreeCurveKnots(); }
void FreeWeightWork() { FreeCurveWeights(); }

// ---------------------------------------------------------------------------------------------
// Weights and knots

std::int16_t PrepareCurveWeights(bool hasControl, const ObjectRecord* object, std::int32_t record,
                                 std::int16_t direction) {
  // One weight belongs to each loaded control point, so LoadControlPoints has to run before this.
  const std::int32_t n = gCurveControlPoints.last;
  // Leaves room for the copies of the first weights that EvaluateBSplineCurve appends to a closed
  // curve, one per degree.
  if (!ResizeCurveArray(gCurveWeights, gCurveWork.degree + n + 2)) return 0;
  const ControlRecord* r = CurveRecordAt(object, record);
  // Without usable stored weights each weight is 1, which reduces the rational curve to an
  // ordinary B-spline.
  const bool stored = hasControl && !gCurveAdjustToNewParameters[direction] && r;
  for (std::int32_t i = 0; i <= n; ++i) {
    double w = 1.0;
    if (stored) {
      // Weights read from a file are trusted only up to their own last index.
      if (!r->weights || i > r->lastWeight || i >= r->weightCapacity) {
        ShowError(kCurveMessages, 5);
        return 0;
      }
      w = r->weights[i];
    }
    // Written as a negation so that NaN is refused along with negative values. Zero is accepted;
    // it takes the control point out of the sum.
    if (!(w >= 0) || !std::isfinite(w)) {
      ShowError(kCurveMessages, 5);
      return 0;
    }
    gCurveWeights[i] = w;
  }
  gCurveWeights.last = n;
  return 1;
}

std::int16_t PrepareCurveKnots(bool hasControl, const ObjectRecord* object, std::int32_t record, bool closed,
                               std::int16_t, std::int16_t direction) {
  const std::int32_t n = gCurveControlPoints.last;
  const std::int32_t p = gCurveWork.degree;
  // A B-spline with n + 1 control points of degree p needs n + p + 2 knots, so the last index is n
  // + p + 1. EvaluateBSplineCurve checks this same relation before it runs.
  const std::int32_t last = n + p + 1;
  if (!ResizeCurveArray(gCurveKnots, last + p + 2)) return 0;
  const ControlRecord* r = CurveRecordAt(object, record);
  if (hasControl && !gCurveAdjustToNewParameters[direction] && r) {
    // A stored array longer than needed is accepted and its tail ignored; one that is too short is
    // an error, since the basis functions read every knot up to last.
    if (!r->knots || r->lastKnot < last || r->lastKnot >= r->knotCapacity) {
      ShowError(kCurveMessages, 6);
      return 0;
    }
    for (std::int32_t i = 0; i <= last; ++i) gCurveKnots[i] = r->knots[i];
  } else if (closed) {
    // Evenly spaced knots give each control point the same influence, so a closed curve has no
    // special place where it starts. The wrap in EvaluateBSplineCurve continues the spacing.
    for (std::int32_t i = 0; i <= last; ++i) gCurveKnots[i] = i + 1;
  } else {
    // The end knots are repeated p + 1 times, which makes an open curve start and end on its outer
    // control points. With n = 4 and p = 2, last is 7 and the knots are 0 0 0 1 2 3 3 3.
    for (std::int32_t i = 0; i <= last; ++i) {
      if (i <= p)
        gCurveKnots[i] = 0;
      else if (i < n + 1)
        gCurveKnots[i] = i - p;
      else
        gCurveKnots[i] = n - p + 1;
    }
  }
  gCurveKnots.last = last;
  // Stored knots are copied without a look at their order, so the test comes after all three ways
  // of filling the array.
  if (!KnotsNonDecreasing()) {
    ShowError(kCurveMessages, 6);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// B-splines

double BSplineBasis(std::int32_t i, std::int32_t p, double u) {
  const double* k = gCurveKnots.items;
  if (p == 0) {
    // Spans are half open, so a parameter on an inner knot belongs to one span. The very last knot
    // would then belong to none; the next line gives it to function n + p so that the curve's end
    // does not vanish.
    if (k[i] <= u && u < k[i + 1]) return 1;
    return u == k[gCurveKnots.last] && i == gCurveControlPoints.last + gCurveWork.degree ? 1 : 0;
  }
  // Repeated knots make a denominator 0, and the factor then becomes 1 rather than 0. This carries
  // the special value at the last knot up through the levels: for knots 0 0 0 1 2 3 3 3, p = 2 and
  // u = 3, N(6,0) = 1 gives N(5,1) = 1 and then N(4,2) = 1, so the curve ends on control point 4.
  const double da = k[i + p] - k[i], db = k[i + p + 1] - k[i + 1];
  const double a = da == 0 ? 1 : (u - k[i]) / da;
  const double b = db == 0 ? 1 : (k[i + p + 1] - u) / db;
  return a * BSplineBasis(i, p - 1, u) + b * BSplineBasis(i + 1, p - 1, u);
}

// Weights the basis function and divides by the weighted sum over all control points, so the
// results add up to 1. A zero sum answers 0 instead of dividing. Control points, weights and knots
// must be loaded.
double RationalBasis(std::int32_t i, std::int32_t p, double u) {
  double sum = 0;
  for (std::int32_t j = 0; j <= gCurveControlPoints.last; ++j) sum += BSplineBasis(j, p, u) * gCurveWeights[j];
  return sum == 0 ? 0 : BSplineBasis(i, p, u) * gCurveWeights[i] / sum;
}

namespace {

// Every basis function of degree p at u, built level by level over the only span where
// degree 0 is nonzero: the recursion's values without its 2^p calls. basis[j] is
// N(start + j, p, u); answers start (span - p), or kNoBasisSpan when every value is 0.
constexpr std::int32_t kNoBasisSpan = -2147483647;
std::int32_t BSplineBasisRow(double u, std::int32_t p, std::int32_t n, std::vector<double>& basis,
                             std::vector<double>& previous) {
  const double* k = gCurveKnots.items;
  const std::int32_t m = gCurveKnots.last;
  std::int32_t span;
  // Same end rule as degree 0 in BSplineBasis: the last knot is assigned to span n + p, because
  // the search below would find no half-open span for it.
  if (u == k[m]) {
    span = n + p;
  } else {
    if (!(k[0] <= u && u < k[m])) return kNoBasisSpan;
    // The last s with k[s] <= u; then u < k[s + 1].
    std::int32_t lo = 0, hi = m - 1;
    while (lo < hi) {
      // Rounds up, since lo = mid would otherwise repeat forever once hi is lo + 1. For knots 0 0
      // 0 1 2 3 3 3 and u = 0 the search goes 3, 1, 2 and ends at span 2, past the empty spans.
      const std::int32_t mid = (lo + hi + 1) / 2;
      if (k[mid] <= u)
        lo = mid;
      else
        hi = mid - 1;
    }
    span = lo;
  }
  if (span < 0 || span > m - 1) return kNoBasisSpan;
  basis.assign(static_cast<std::size_t>(p) + 1, 0.0);
  previous.assign(static_cast<std::size_t>(p) + 1, 0.0);
  basis[0] = 1;
  for (std::int32_t q = 1; q <= p; ++q) {
    // After the swap previous holds the level just finished, and basis, with older values, is
    // overwritten for j = 0..q. No allocation is needed per level.
    std::swap(basis, previous);
    // previous[j] is N(span - q + 1 + j, q - 1) for j = 0..q-1.
    for (std::int32_t j = 0; j <= q; ++j) {
      const std::int32_t i = span - q + j;
      const double left = j >= 1 ? previous[j - 1] : 0;
      const double right = j <= q - 1 ? previous[j] : 0;
      double value = 0;
      // Functions whose knots would lie outside 0..m stay 0, which keeps the knot reads below in
      // bounds near both ends of the array.
      if (i >= 0 && i + q + 1 <= m && (left != 0 || right != 0)) {
        const double da = k[i + q] - k[i], db = k[i + q + 1] - k[i + 1];
        const double a = da == 0 ? 1 : (u - k[i]) / da;
        const double b = db == 0 ? 1 : (k[i + q + 1] - u) / db;
        value = a * left + b * right;
      }
      basis[j] = value;
    }
  }
  return span - p;
}

}  // namespace

// Writes samples first..last into gCurvePolyline, with the parameter range divided by last. The
// caller must have made room for them and set gCurvePolyline.last beforehand, since the closed
// case lowers that value. Control points, weights and knots must agree in number, or an error is
// shown and 0 returned.
std::int16_t EvaluateBSplineCurve(bool closed, std::int32_t first, std::int32_t last) {
  const std::int32_t p = gCurveWork.degree;
  std::int32_t n = gCurveControlPoints.last;
  if (gCurveWeights.last != n || !gCurveWeights.items) {
    ShowError(kCurveMessages, 5);
    return 0;
  }
  if (gCurveKnots.last != n + p + 1 || !KnotsNonDecreasing()) {
    ShowError(kCurveMessages, 6);
    return 0;
  }
  if (p < 1 || n < p) {
    ShowError(kCurveMessages, 4);
    return 0;
  }
  if (closed) {
    // Room before every append: the wrap adds p control points, weights and knots.
    if (!GrowControlPointWork(n, p) || !GrowCurveArray(gCurveWeights, n, p) ||
        !GrowCurveArray(gCurveKnots, gCurveKnots.last, p))
      return 0;
    // Repeating the first p control points and weights after the last ones lets the curve run on
    // into its own start.
    for (std::int32_t i = 1; i <= p; ++i) {
      gCurveControlPoints[n + i] = gCurveControlPoints[i - 1];
      gCurveWeights[n + i] = gCurveWeights[i - 1];
    }
    const std::int32_t m = gCurveKnots.last;
    // The added knots repeat the spacings that begin at knot p. With n = 3, p = 2 and knots 1..7,
    // the new ones are 8 and 9; the range is then k[2] = 3 to k[6] = 7, four spans for four
    // control points.
    for (std::int32_t i = 1; i <= p; ++i)
      gCurveKnots[m + i] = gCurveKnots[m + i - 1] + gCurveKnots[p + i] - gCurveKnots[p + i - 1];
    gCurveControlPoints.last = n + p;
    gCurveWeights.last = n + p;
    gCurveKnots.last = m + p;
    n += p;
  }
  // Outside k[p]..k[last - p] fewer than p + 1 basis functions overlap, so the curve is sampled
  // between these two knots. For a closed curve the knots read here are the extended ones.
  const double uMin = gCurveKnots[p], uMax = gCurveKnots[gCurveKnots.last - p];
  const std::int32_t samples = std::max<std::int32_t>(last, 1);
  std::vector<double> basis, previous;
  for (std::int32_t a = first; a <= last; ++a) {
    // The final sample takes uMax itself; the formula could miss it by a rounding error and step
    // past the last knot, where every basis function is 0.
    const double u = a == samples ? uMax : uMin + (uMax - uMin) * a / samples;
    ModelPoint sum{0, 0, 0};
    double weightSum = 0;
    const std::int32_t start = BSplineBasisRow(u, p, n, basis, previous);
    if (start != kNoBasisSpan) {
      // At most p + 1 basis functions are nonzero at u, so the sum runs over these rather than all
      // control points. Indexes outside 0..n have no control point and are skipped.
      for (std::int32_t j = 0; j <= p; ++j) {
        const std::int32_t i = start + j;
        if (i < 0 || i > n) continue;
        const double nw = basis[j] * gCurveWeights[i];
        weightSum += nw;
        sum.x += nw * gCurveControlPoints[i].x;
        sum.y += nw * gCurveControlPoints[i].y;
        sum.z += nw * gCurveControlPoints[i].z;
      }
    }
    SpinBusyCursor(1);
    gCurvePolyline[a] = weightSum == 0 ? ModelPoint{0, 0, 0}
                                       : ModelPoint{sum.x / weightSum, sum.y / weightSum, sum.z / weightSum};
  }
  // The last sample of a closed curve falls on the first, so it is dropped. Lowering the counts
  // takes the wrapped entries off again, and callers find the arrays as long as they were before.
  if (closed) {
    if (gCurvePolyline.last > 0) --gCurvePolyline.last;
    gCurveControlPoints.last -= p;
    gCurveWeights.last -= p;
    gCurveKnots.last -= p;
  }
  return 1;
}

// Keeps the first p and the last p knot spacings equal, as a closed curve needs after a knot was
// moved. Without side the front is copied to the back. With side the moved knot's end wins: for p
// = 2 and last = 6, knots 1 and 2 update 5 and 6, knots 5 and 6 update 1 and 2, and knots 0, 3 and
// 4 change nothing.
void SyncPeriodicKnots(std::int32_t knot, bool side) {
  const std::int32_t p = gCurveWork.degree;
  const std::int32_t last = gCurveControlPoints.last + p + 1;
  gCurveKnots.last = last;
  if (p < 1 || last - p < p) return;
  auto toBack = [&] {
    // Ascending order matters: each new knot is its left neighbour, possibly just rewritten, plus
    // the spacing from the other end.
    for (std::int32_t i = 1; i <= p; ++i)
      gCurveKnots[last - p + i] = gCurveKnots[last - p + i - 1] + gCurveKnots[i] - gCurveKnots[i - 1];
  };
  auto toFront = [&] {
    for (std::int32_t i = 1; i <= p; ++i)
      gCurveKnots[i] = gCurveKnots[i - 1] + gCurveKnots[last - p + i] - gCurveKnots[last - p + i - 1];
  };
  if (!side) {
    toBack();
  } else if (knot >= 1 && knot <= p) {
    toBack();
  } else if (knot >= last - p + 1 && knot <= last) {
    toFront();
  }
}

// ---------------------------------------------------------------------------------------------
// Bezier kinds

namespace {

// Multiplies up the binomial coefficient of d over j, each partial result being a binomial itself:
// for d = 4 and j = 2, 1 becomes 3 and then 3 * 4 / 2 = 6. Doubles hold the large values of a high
// degree that would overflow an integer.
double BezierBinomial(std::int32_t d, std::int32_t j) {
  double c = 1;
  for (std::int32_t i = 1; i <= j; ++i) c = c * (d - j + i) / i;
  return c;
}

// k - 1 samples of the segment over points[0..d] (its end is the next one's start).
void AppendBezierSegment(const std::vector<ModelPoint>& points, std::int32_t k) {
  const std::int32_t d = static_cast<std::int32_t>(points.size()) - 1;
  for (std::int32_t i = 0; i <= k - 2; ++i) {
    // t starts at 0 and stops one step before 1, so neighbouring segments do not both store their
    // shared point. k must be at least 2, and the caller passes 5 or more.
    const double t = static_cast<double>(i) / (k - 1);
    ModelPoint s{0, 0, 0};
    for (std::int32_t j = 0; j <= d; ++j) {
      const double b = BezierBinomial(d, j) * std::pow(t, j) * std::pow(1 - t, d - j);
      s.x += b * points[j].x;
      s.y += b * points[j].y;
      s.z += b * points[j].z;
    }
    // Appends without growing; EvaluateBezierCurve has reserved the room for all segments.
    gCurvePolyline[++gCurvePolyline.last] = s;
    SpinBusyCursor(1);
  }
}

}  // namespace

std::int16_t EvaluateBezierCurve(bool closed, std::int16_t curveType) {
  // Closing and padding points are appended to the control points for the computation alone. Each
  // later exit puts last back, so the curve is stored with its own control points.
  const std::int32_t savedLast = gCurveControlPoints.last;
  auto& P = gCurveControlPoints;
  auto append = [&](const ModelPoint& q) -> bool {
    if (!GrowControlPointWork(P.last, 1)) return false;
    P[++P.last] = q;
    return true;
  };
  auto fail = [&]() -> std::int16_t {
    P.last = savedLast;
    return 0;
  };
  if (P.last < 1) {
    ShowError(kCurveMessages, 4);
    return 0;
  }
  // A copy of the first point at the end leads the closed curve back to its start.
  if (closed && !append(P[0])) return fail();
  std::int32_t d = gCurveWork.degree;
  // Type 5 needs an inner control point between the ends of each segment; with a lower degree it
  // is handled as type 4.
  if (curveType == 5 && d < 2) curveType = 4;
  const std::int32_t n = P.last;
  std::int32_t step = 1, count = 1, z = 0;
  // Type 3 is one segment over all control points, its degree following from their number and not
  // from the option.
  if (curveType == 3) {
    d = n;
    step = n;
    count = 1;
  } else if (curveType == 4) {
    if (d < 1) {
      ShowError(kCurveMessages, 4);
      return fail();
    }
    // Type 4 segments share their end points, so each uses d further points. An incomplete last
    // segment is filled by repeating the last point: with d = 3 and n = 7, count is 2 with 1 left
    // over, pad is 2, and three segments cover points 0..9.
    step = d;
    count = n / d;
    if (n % d != 0) {
      const std::int32_t pad = (count + 1) * d - n;
      for (std::int32_t i = 0; i < pad; ++i)
        if (!append(P[P.last])) return fail();
      ++count;
    }
  } else {
    d = std::max<std::int32_t>(d, 2);
    // Type 5 segments overlap by two points and meet halfway between them, hence the step d - 1.
    // Open curves keep their first point, so z takes one off. With d = 3 and n = 6, count is 2,
    // pad is 1, and three segments start at 0, 2 and 4.
    step = d - 1;
    z = closed ? 0 : 1;
    count = (n - z) / step;
    if (count * step + z != n) {
      const std::int32_t pad = (count + 1) * step + z - n;
      for (std::int32_t i = 0; i < pad; ++i)
        if (!append(P[P.last])) return fail();
      ++count;
    }
    // The last closed segment ends halfway between the repeated first point and the second one,
    // which is where the first segment starts, so the second point is needed here too.
    if (closed && !append(P[1])) return fail();
  }
  if (count < 1) count = 1;
  // The requested samples are shared among the segments, with at least 4 stored for each. For 40
  // samples and 3 segments k is 14, so each stores 13, and the end point of an open curve makes
  // 40.
  const std::int32_t k = std::max<std::int32_t>(gCurveWork.pointCount / count + 1, 5);
  gCurvePolyline.last = -1;
  if (!GrowCurvePointWork(-1, count * k + 5)) return fail();
  const std::int32_t lastControl = P.last;
  std::vector<ModelPoint> segment;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t a = j * step;
    segment.assign(P.items + a, P.items + std::min(a + d, lastControl) + 1);
    if (static_cast<std::int32_t>(segment.size()) != d + 1) segment.resize(d + 1, P[lastControl]);
    if (curveType == 5) {
      if (!(j == 0 && !closed)) segment.front() = CurveMidpoint(P[a], P[a + 1]);
      // n was taken before the padding. If points were padded on, the last open segment gets a
      // midpoint after all, but both points are copies of the same one, so the curve still ends on
      // the last control point.
      if (!(a + d == n && !closed)) segment.back() = CurveMidpoint(P[a + d - 1], P[a + d]);
    }
    AppendBezierSegment(segment, k);
  }
  // The segments leave out their ends, so an open curve still lacks its last point; it is set
  // exactly to the last control point. A closed curve has that place already as its first sample.
  if (!closed) gCurvePolyline[++gCurvePolyline.last] = P[savedLast];
  P.last = savedLast;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Loading and storing

std::int16_t LoadControlPoints(const ObjectRecord* object, std::int32_t index, bool fromControlRecord) {
  gCurveControlPoints.last = -1;
  if (fromControlRecord) {
    const ControlRecord* r = CurveRecordAt(object, index);
    // The stored count is limited by the allocated capacity. With no record or no points, last is
    // -1 and the load still succeeds with an empty array, which the caller has to expect.
    const std::int32_t last = r && r->controlPoints ? std::min<std::int32_t>(r->lastControlPoint, r->controlPointCapacity - 1) : -1;
    if (!GrowControlPointWork(-1, last + 1 + 5)) return 0;
    for (std::int32_t i = 0; i <= last; ++i) gCurveControlPoints[i] = r->controlPoints[i];
    gCurveControlPoints.last = last;
    return 1;
  }
  // Counts before it copies, because the copying visitor does not check for room.
  const std::int32_t count = CountCurveOutlinePoints(object, index);
  if (!GrowControlPointWork(-1, count + 5)) return 0;
  WalkCurveOutline(object, index, [&](const ModelPoint& p) { gCurveControlPoints[++gCurveControlPoints.last] = p; });
  return 1;
}

// Loads the existing line as finished samples. BuildControlledCurve uses this when a stored curve
// is reopened without new parameters, so the shape stays as it is.
std::int16_t LoadCurvePoints(const ObjectRecord* object, std::int32_t outline) {
  gCurvePolyline.last = -1;
  const std::int32_t count = CountCurveOutlinePoints(object, outline);
  if (!GrowCurvePointWork(-1, count + 5)) return 0;
  WalkCurveOutline(object, outline, [&](const ModelPoint& p) { gCurvePolyline[++gCurvePolyline.last] = p; });
  return 1;
}

namespace {

// The object's points and segments become the samples, as outline 0 of face 0.
std::int16_t RebuildCurveLine(ObjectRecord* o, bool closed) {
  const std::int32_t last = gCurvePolyline.last;
  const std::int32_t more = last - o->lastPoint + 5;
  // Both arrays are grown before the counts are reset, so running out of memory here leaves the
  // line intact. These growers answer nonzero on failure.
  if (more > 0 && GrowObjectSegments(o, more)) {
    ReportMemoryError(1, last + 1);
    return 0;
  }
  if (more > 0 && GrowObjectPoints(o, more)) {
    ReportMemoryError(0, last + 1);
    return 0;
  }
  o->lastPoint = -1;
  o->lastSegment = -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    const std::int32_t p = AddObjectPoint(o, &gCurvePolyline[i]);
    if (p < 0 || AppendSegment(o, p, 0, 1) < 0) return 0;
  }
  // Joins the two ends for a closed line and cuts them for an open one. SmoothCurveTool later
  // tells the two apart by the previous link of the first segment.
  if (last >= 0) {
    o->segments[0].previous = closed ? last : -1;
    o->segments[last].next = closed ? 0 : -1;
  }
  if (o->lastOutline >= 0) o->outlines[0].firstSegment = last >= 0 ? 0 : -1;
  return 1;
}

template <class T>
bool CopyIntoControlArray(T** array, std::int16_t* lastField, std::int16_t* capacity, const T* source,
                          std::int32_t last, std::int16_t (*grow)(ControlRecord*, std::int16_t), ControlRecord* r) {
  *lastField = -1;
  if (last < 0) return true;
  // The record keeps its last index in 16 bits, and the count last + 1 has to fit as well, so
  // 32766 is the highest index accepted.
  if (last >= 32767 || grow(r, static_cast<std::int16_t>(last + 1))) {
    ReportMemoryError(1111, last + 1);
    return false;
  }
  // The array is read through its double pointer after growing, since grow may have put a new
  // block in the record.
  for (std::int32_t i = 0; i <= last; ++i) (*array)[i] = source[i];
  *lastField = static_cast<std::int16_t>(last);
  (void)capacity;
  return true;
}

}  // namespace

// Copies the work arrays into a record: types 1 and 2 keep knots and weights, 6 and 7 knots alone.
// Old knots and weights are freed even if the new type has none, so no leftovers remain. Without
// withControlPoints the record's control points stay. Answers 0 when a copy finds no room.
std::int16_t FillControlRecordFromWork(ControlRecord* r, std::int16_t curveType, bool withControlPoints) {
  const bool knots = curveType == 1 || curveType == 2 || curveType == 6 || curveType == 7;
  const bool weights = curveType == 1 || curveType == 2;
  FreeControlKnots(r);
  FreeControlWeights(r);
  if (knots && !CopyIntoControlArray(&r->knots, &r->lastKnot, &r->knotCapacity, gCurveKnots.items, gCurveKnots.last,
                                     GrowControlKnots, r))
    return 0;
  if (weights && !CopyIntoControlArray(&r->weights, &r->lastWeight, &r->weightCapacity, gCurveWeights.items,
                                       gCurveWeights.last, GrowControlWeights, r))
    return 0;
  if (withControlPoints) {
    FreeControlPoints(r);
    if (!CopyIntoControlArray(&r->controlPoints, &r->lastControlPoint, &r->controlPointCapacity,
                              gCurveControlPoints.items, gCurveControlPoints.last, GrowControlPoints, r))
      return 0;
  }
  return 1;
}

std::int32_t StoreControlledCurve(std::int16_t window, std::int32_t object, bool closed, std::int16_t curveType,
                                  std::int16_t direction) {
  ObjectRecord* o = CurveObjectAt(window, object);
  if (!RebuildCurveLine(o, closed)) return -1;
  // Frees the old control points, knots and weights; what the curve still needs must be in the
  // work arrays by now.
  FreeControlRecords(o);
  if (NewControlParameters(o) || GrowControlRecords(o, o->lastOutline + 1)) {
    ReportMemoryError(1111, o->lastOutline + 1);
    return -1;
  }
  o->controlParameters->curveOption2 = 0;
  o->lastControl = std::max<std::int32_t>(o->lastOutline, 0);
  ControlRecord* r = &o->controls[0];
  if (!FillControlRecordFromWork(r, curveType, true)) return -1;
  r->curveType = curveType;
  r->closedFlag = closed ? 1 : 0;
  r->degree = static_cast<std::int16_t>(gCurveWork.degree);
  r->pointCount = static_cast<std::int16_t>(std::min<std::int32_t>(gCurveWork.pointCount, 32767));
  r->smoothInterval = gCurveSmoothInterval[direction >= 0 && direction <= 2 ? direction : 2];
  return object;
}

// Keeps a two-point line as it is and gives it a record of curve type 0 with its ends as control
// points. The ends are copied out first, and the line's segments are not touched.
std::int32_t StoreStraightControlledLine(std::int16_t window, std::int32_t object) {
  ObjectRecord* o = CurveObjectAt(window, object);
  ModelPoint ends[2]{};
  std::int32_t n = 0;
  WalkCurveOutline(o, 0, [&](const ModelPoint& p) {
    if (n < 2) ends[n] = p;
    ++n;
  });
  FreeControlRecords(o);
  if (NewControlParameters(o) || GrowControlRecords(o, 1)) {
    ReportMemoryError(1111, 1);
    return -1;
  }
  o->controlParameters->curveOption2 = 0;
  o->lastControl = 0;
  ControlRecord* r = &o->controls[0];
  if (GrowControlPoints(r, 2)) {
    ReportMemoryError(1111, 2);
    return -1;
  }
  r->controlPoints[0] = ends[0];
  r->controlPoints[1] = ends[1];
  r->lastControlPoint = 1;
  r->curveType = 0;
  r->degree = 0;
  r->pointCount = 1;
  r->closedFlag = 0;
  return object;
}

// ---------------------------------------------------------------------------------------------
// The build

std::int32_t BuildControlledCurve(std::int16_t window, std::int32_t object, std::int32_t index,
                                  std::int16_t curveType, bool closed, std::int16_t reserved, double interval,
                                  std::int16_t direction, bool hasControl, bool fromControlRecord, bool edit) {
  // The direction selects the option set and the destination: 0 rebuilds one control record's line
  // through StoreControlLine, while 1 and 2 replace the whole object's line. Direction 2 also
  // records an undo step and redraws. Answers the stored object's index or -1.
  if (direction < 0 || direction > 2) return -1;
  ObjectRecord* o = CurveObjectAt(window, object);
  if (direction == 0) {
    const ControlRecord* r = CurveRecordAt(o, index);
    if (!r) return -1;
    // Two control points or fewer describe a straight line, which needs no evaluation.
    if (r->lastControlPoint <= 1) return MakeStraightControlLine(window, object, index, false);
  }
  // Recorded before anything changes. A refused curve type or degree and a cancelled edit take the
  // step back again.
  if (direction == 2) RecordUndoStep(window, 12, object);
  if (direction != 0 && o->lastOutline >= index) {
    const std::int32_t first = o->outlines[index].firstSegment;
    // No previous link means the line is open, and a second segment without a next link means it
    // has exactly two points. Such a line is stored as straight whatever the curve type.
    if (first >= 0 && o->segments[first].previous < 0) {
      const std::int32_t second = o->segments[first].next;
      if (second >= 0 && o->segments[second].next < 0) {
        const std::int32_t stored = StoreStraightControlledLine(window, object);
        if (direction == 2) RedrawObjectInViews(window, object, 2);
        return stored;
      }
    }
  }

  // Parameters: the stored ones unless the direction adjusts to the options.
  const bool adjust = gCurveAdjustToNewParameters[direction] != 0;
  std::int32_t degree = gCurveDegree[direction], pointCount = gCurvePointCount[direction];
  if (hasControl && !adjust) {
    if (direction == 1 && o->controlParameters) {
      curveType = o->controlParameters->curveOption2;
      degree = o->controlParameters->curveOption3;
      pointCount = o->controlParameters->curveOption1;
    } else if (const ControlRecord* r = CurveRecordAt(o, index)) {
      curveType = r->curveType;
      degree = r->degree;
      pointCount = r->pointCount;
    }
  } else {
    const std::uint8_t family = CurveFamily(curveType);
    // EvaluateBSplineCurve drops the repeated last sample of a closed curve, so one more is
    // requested. A stored pointCount already includes this and is therefore not adjusted again.
    if ((family == 1 || family == 2) && closed) ++pointCount;
    // EvaluateBezierCurve adds the end point itself: a request for 40 becomes 39, k is 40, and 39
    // samples plus the end make 40.
    if (curveType == 3 && !closed) --pointCount;
  }
  if (pointCount < 2) pointCount = 2;
  const std::uint8_t family = CurveFamily(curveType);
  if (curveType < 1 || curveType > 10) {
    ShowError(kCurveMessages, 4);
    if (direction == 2) DiscardLastUndoStep(window);
    return -1;
  }
  gCurveWork.degree = degree;
  gCurveWork.pointCount = pointCount;
  gCurveWork.family = family;

  // Families 1-3 need a degree and two points; B-splines more points than the degree.
  const std::int32_t points = direction == 0 ? CurveRecordAt(o, index)->lastControlPoint + 1
                                             : (fromControlRecord && CurveRecordAt(o, index)
                                                    ? CurveRecordAt(o, index)->lastControlPoint + 1
                                                    : CountCurveOutlinePoints(o, index));
  if (family >= 1 && family <= 3 && (degree < 1 || points < 2 || ((family == 1 || family == 2) && points <= degree))) {
    ShowError(kCurveMessages, 4);
    if (direction == 2) DiscardLastUndoStep(window);
    return -1;
  }

  std::int32_t result = -1;
  const double savedInterval = gCurveSmoothInterval[direction];
  const bool stays = StoredSamplesStay(hasControl, adjust, direction);
  // Runs once; each break leaves for the clean-up below, which restores the interval and frees the
  // work arrays on success and failure alike.
  do {
    if (!LoadControlPoints(o, index, fromControlRecord)) break;
    if (hasControl && !adjust && family != 4) {
      if (direction == 2 && !LoadCurvePoints(o, index)) break;
      if (direction == 0 && !LoadControlLinePoints(o, index)) break;
    }
    bool evaluated = true;
    if (family == 1 || family == 2) {
      // Weights and knots are prepared even if the stored samples stay, because storing copies
      // them into the new record.
      evaluated = PrepareCurveWeights(hasControl, o, index, direction) &&
                  PrepareCurveKnots(hasControl, o, index, closed, reserved, direction);
      if (evaluated && !stays) {
        gCurvePolyline.last = -1;
        evaluated = GrowCurvePointWork(-1, pointCount + 5);
        if (evaluated) {
          // Set before the evaluation, which lowers it by one for a closed curve.
          gCurvePolyline.last = pointCount - 1;
          evaluated = EvaluateBSplineCurve(closed, 0, pointCount - 1);
        }
      }
    } else if (family == 3) {
      if (!stays) evaluated = EvaluateBezierCurve(closed, curveType);
    } else {
      // The quick curve gets the caller's interval through this global; the saved value returns
      // after the loop.
      gCurveSmoothInterval[direction] = interval;
      evaluated = SetUpQuickCurveControls(hasControl, o, index, closed, curveType, direction) &&
                  EvaluateQuickCurve(window, closed, direction, curveType);
    }
    if (!evaluated) break;

    if (edit) {
      gCurveEditActive = 1;
      gCurveEditType = curveType;
      ShowActiveToolTitle();
      std::int16_t accepted = 0;
      if (family <= 3) {
        accepted = EditCurveControlPoints(window, object, closed, reserved, interval, curveType, hasControl, direction);
      } else {
        QuickCurveEdit quick{window, object, closed, curveType, hasControl, direction};
        accepted = EditQuickCurveControls(quick);
      }
      gCurveEditActive = 0;
      ShowActiveToolTitle();
      if (!accepted) {
        if (direction == 2) DiscardLastUndoStep(window);
        break;
      }
    }
    // Looked up again, so that no pointer from before the editing is relied on.
    o = CurveObjectAt(window, object);
    if (direction == 0) {
      result = StoreControlLine(window, object, index, closed, curveType, edit, !hasControl || adjust);
    } else {
      result = StoreControlledCurve(window, object, closed, curveType, direction);
    }
    // A plain curve keeps the sampled line but not its control records, so it can no longer be
    // rebuilt from them.
    if (result >= 0 && direction == 2 && gCurvePlain) FreeControlRecords(CurveObjectAt(window, object));
  } while (false);
  gCurveSmoothInterval[direction] = savedInterval;
  FreeKnotWork();
  FreeWeightWork();
  FreeControlPointWork();
  FreeCurvePointWork();
  FreeCurveWorkArea();
  if (direction == 2) RedrawObjectInViews(window, object, 2);
  return result;
}

// ---------------------------------------------------------------------------------------------
// The tool

std::int16_t SmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  PickList* list = w.pickList;
  bool ownPicks = false;
  if (w.window) SetPort(w.window);
  // With nothing picked, the object under the click is used. ownPicks marks that pick so that the
  // refusals below clear it while leaving the user's own picks in place.
  if (list->last < 0) {
    Point local{};
    local.h = static_cast<decltype(local.h)>(h);
    local.v = static_cast<decltype(local.v)>(v);
    GlobalToLocal(&local);
    PickEntityAtPoint(window, kPickObject, &local, 0);
    ownPicks = true;
  }
  if (list->last < 0) {
    ShowError(kCurveMessages, 1);
    return 0;
  }
  if (list->last > 0) {
    // The partition function has no list parameter, so the list is passed in a global for the
    // length of the sort.
    gPartitionPickList = list;
    QuickSortRange(0, list->last, PartitionPickListByOrder);
    gPartitionPickList = nullptr;
  }
  // In direct mode every picked object is converted in turn; otherwise the editor opens for the
  // first one and the loop ends after it.
  const bool directly = gCurveInterface == 1;
  for (std::int32_t k = 0; k <= list->last; ++k) {
    const PickEntry pick = list->entries[k];
    const std::int32_t last = *w.project.lastObject;
    if (!IsObjectPick(pick.kind) || pick.object < 0 || pick.object > last) {
      ShowError(kCurveMessages, 2);
      if (ownPicks) ClearPickList(window, list, 1);
      return 0;
    }
    ObjectRecord* o = CurveObjectAt(window, pick.object);
    // The rebuild replaces all points and segments by a single line, so objects with more than one
    // face or outline are refused.
    if (o->lastFace != 0 || o->lastOutline != 0) {
      ShowError(kCurveMessages, 3);
      if (ownPicks) ClearPickList(window, list, 1);
      return 0;
    }
    const std::int32_t first = o->outlines[0].firstSegment;
    const bool closed = first >= 0 && o->segments[first].previous >= 0;
    const bool hasControl = o->controls != nullptr && o->lastControl >= 0;
    const std::int32_t journalBefore = w.journalEnd ? *w.journalEnd : 0;
    // The line already holds the wanted samples, so making it plain takes no more than dropping
    // the records, with an undo step first.
    if (gCurvePlain && directly && hasControl && !gCurveAdjustToNewParameters[2]) {
      RecordUndoStep(window, 12, pick.object);
      FreeControlRecords(o);
    } else {
      SpinBusyCursor(0);
      const std::int32_t built = BuildControlledCurve(window, pick.object, 0, gCurveType[2], closed, 0,
                                                      gCurveSmoothInterval[2], 2, hasControl, hasControl, !directly);
      SpinBusyCursor(2);
      // A failed or cancelled build clears the picks in both modes. With the editor the answer is
      // 0; in direct mode the objects already converted stay and the answer is 1.
      if (built < 0) {
        ClearPickList(window, list, 1);
        if (!directly) return 0;
        break;
      }
    }
    if (!directly) break;
    // The menu text is refreshed if the journal end moved, that is, if this object left an undo
    // step behind.
    if (w.journalEnd && *w.journalEnd != journalBefore) RefreshUndoMenuText(window);
  }
  ClearPickList(window, list, 1);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Drawing helpers shared with the quick curves

void DrawDiamondMarker(std::int32_t h, std::int32_t v, std::int16_t half, bool filled) {
  if (filled) {
    // Row by row, each pixel once, so that drawing it again in the inverting mode erases it.
    for (std::int32_t y = v - half; y <= v + half; ++y) {
      // The half width shrinks by one for each row away from the centre: half = 2 gives 0, 1, 2,
      // 1, 0.
      const std::int32_t wd = half - (y < v ? v - y : y - v);
      HookMoveTo(h - wd, y);
      HookLineTo(h + wd + 1, y);
    }
    return;
  }
  HookMoveTo(h - half, v);
  HookLineTo(h, v - half);
  HookLineTo(h + half, v);
  HookLineTo(h, v + half);
  HookLineTo(h - half, v);
}

// Projects the samples into gCurveScreenPoints and draws from there. RedrawStoredCurvePolyline can
// then repeat exactly the same lines, as erasing in the inverting mode requires, even after the
// samples have changed. Without room for the points nothing is drawn.
void DrawCurvePolyline(std::int16_t window, bool closed) {
  if (gCurvePolyline.last < 0) return;
  if (!GrowCurveScreenPoints(-1, gCurvePolyline.last + 1)) return;
  for (std::int32_t i = 0; i <= gCurvePolyline.last; ++i) {
    Point p{};
    WorldToWindowPoint(window, &gCurvePolyline[i], &p);
    gCurveScreenPoints[i] = {p.h, p.v};
  }
  gCurveScreenPoints.last = gCurvePolyline.last;
  RedrawStoredCurvePolyline(gCurvePolyline.last, closed);
}

void RedrawStoredCurvePolyline(std::int32_t last, bool closed) {
  if (last < 0 || !gCurveScreenPoints.items) return;
  HookMoveTo(gCurveScreenPoints[0].h, gCurveScreenPoints[0].v);
  for (std::int32_t i = 1; i <= last; ++i) HookLineTo(gCurveScreenPoints[i].h, gCurveScreenPoints[i].v);
  if (closed && last > 0) HookLineTo(gCurveScreenPoints[0].h, gCurveScreenPoints[0].v);
}

void DrawControlPolygonSolid(bool closed) {
  const std::int32_t last = gControlMarks.last;
  if (last < 0) return;
  HookMoveTo(gControlMarks[0].h, gControlMarks[0].v);
  for (std::int32_t i = 1; i <= last; ++i) HookLineTo(gControlMarks[i].h, gControlMarks[i].v);
  // With two marks the closing line would run over the one already drawn, and in the inverting
  // mode erase it, so at least three are required.
  if (closed && last > 1) HookLineTo(gControlMarks[0].h, gControlMarks[0].v);
}
