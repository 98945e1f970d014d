/*
 * Turns raw points into profiles scaled to their own width and height, and manages the table that
 * holds them. BuildProfileFromPoints moves the points to the origin, orders them left to right and
 * closes them to the baseline; NormalizeProfile then records the size and divides it out. From
 * there on only width and height carry the size, so a unit change rescales those and leaves the
 * points alone.
 */
#include "model/profiletable.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/arrays.h"
#include "toolbox/memory.h"

ProfileTable gProfileTable = {nullptr, -1, 0, 1, -1, 0};

std::int16_t GrowProfileTable(ProfileTable* table, std::int16_t n) {
  if (n <= 0) n = kProfileChunk;
  // last is an index, so last + n is the index of the final record wanted. With last 4 and
  // capacity 5, one more gives 5, which is not below 5, and the array grows.
  if (table->last + n < table->capacity) return 0;
  if (static_cast<std::int32_t>(table->last) + n >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  const std::int16_t old = table->capacity;
  if (GrowArray16(&table->profiles, &table->capacity, sizeof(ProfileRecord), RoundUpToMultiple16(n, kProfileChunk)))
    return 1;
  // Null points in the unused records let FreeProfileTable walk the whole capacity, not just the
  // records up to last.
  for (std::int16_t i = old; i < table->capacity; ++i) {
    ProfileRecord& p = table->profiles[i];
    p = ProfileRecord{};
    p.name[0] = ' ';
    p.lastPoint = -1;
  }
  return 0;
}

void ComputeProfileSize(ProfileRecord* profile) {
  if (!profile->points || profile->lastPoint < 0) {
    profile->width = profile->height = 0;
    return;
  }
  double left = profile->points[0].x, right = left, bottom = profile->points[0].y, top = bottom;
  for (std::int32_t i = 1; i <= profile->lastPoint; ++i) {
    left = std::min(left, profile->points[i].x);
    right = std::max(right, profile->points[i].x);
    bottom = std::min(bottom, profile->points[i].y);
    top = std::max(top, profile->points[i].y);
  }
  profile->width = right - left;
  profile->height = top - bottom;
}

void FreeProfileTable(ProfileTable* table) {
  for (std::int16_t i = 0; i < table->capacity; ++i)
    if (table->profiles[i].points) DisposePtr(reinterpret_cast<Ptr>(table->profiles[i].points));
  if (table->profiles) DisposePtr(reinterpret_cast<Ptr>(table->profiles));
  table->profiles = nullptr;
  table->last = -1;
  table->capacity = 0;
  table->current = -1;
}

namespace {

constexpr double kProfileToMetric = 2.54000508;
constexpr double kProfileToEnglish = 0.39370000000157485;

}  // namespace

void ConvertProfileUnits(ProfileTable* table, std::int16_t unitSystem) {
  if (table->unitSystem == unitSystem) return;
  // The factors are reciprocals to within rounding: a width of 2 becomes 5.08001016 in metric and
  // 2 again in English.
  const double factor = unitSystem == 1 ? kProfileToMetric : kProfileToEnglish;
  for (std::int16_t i = 0; i <= table->last; ++i) ScaleProfileSize(&table->profiles[i], factor);
  table->unitSystem = unitSystem;
}

void ScaleProfileSize(ProfileRecord* profile, double factor) {
  profile->width *= factor;
  profile->height *= factor;
}

void NormalizeProfile(ProfileRecord* profile) {
  if (!profile->points || profile->lastPoint < 0) return;
  double left = profile->points[0].x, right = left, bottom = profile->points[0].y, top = bottom;
  for (std::int32_t i = 1; i <= profile->lastPoint; ++i) {
    left = std::min(left, profile->points[i].x), right = std::max(right, profile->points[i].x);
    bottom = std::min(bottom, profile->points[i].y), top = std::max(top, profile->points[i].y);
  }
  profile->width = right - left;
  profile->height = top - bottom;
  // A flat profile gets aspect 0, and a zero extent is not divided out below. Nothing is shifted
  // here, so points reach the range 0 to 1 only if their minimum is already 0.
  profile->aspect = profile->height != 0 ? profile->width / profile->height : 0;
  for (std::int32_t i = 0; i <= profile->lastPoint; ++i) {
    if (profile->width != 0) profile->points[i].x /= profile->width;
    if (profile->height != 0) profile->points[i].y /= profile->height;
  }
}

std::int16_t BuildProfileFromPoints(ProfileRecord* profile) {
  const std::int16_t last = profile->lastPoint;
  if (!profile->points || last < 0) return 0;
  ProfilePoint* p = profile->points;
  double minX = 3.4028234663852886e38, minY = 3.4028234663852886e38;
  for (std::int32_t i = 0; i <= last; ++i) minX = std::min(minX, p[i].x), minY = std::min(minY, p[i].y);
  for (std::int32_t i = 0; i <= last; ++i) p[i].x -= minX, p[i].y -= minY;
  std::int32_t l = 0, r = 0;
  for (std::int32_t i = 1; i <= last; ++i) {
    if (p[i].x < p[l].x) l = i;
    if (p[i].x > p[r].x) r = i;
  }
  // Among the points at either end, the one highest above the first such point.
  auto pickEnd = [&](std::int32_t found) {
    const double x = p[found].x;
    std::int32_t firstAt = -1, chosen = found;
    for (std::int32_t i = 0; i <= last; ++i) {
      if (std::fabs(p[i].x - x) > 1e-8) continue;
      if (firstAt < 0) {
        firstAt = i;
        continue;
      }
      if (p[i].y > p[firstAt].y) chosen = i;
    }
    return chosen;
  };
  l = pickEnd(l);
  r = pickEnd(r);
  const bool flat = std::fabs(p[r].x - p[l].x) <= 1e-8;
  const std::int32_t from = flat ? r : l, to = flat ? l : r;
  // Points stored from right to left are walked backwards, so the result still runs left to right.
  const std::int32_t direction = to >= from ? 1 : -1;
  std::vector<ProfilePoint> out;
  if (p[from].y > 1e-10) out.push_back({0, 0});
  // Points that turn back in x are left out.
  double lastX = -1;
  for (std::int32_t i = from;; i += direction) {
    // An equal x passes, which keeps vertical edges; x values 0, 2, 1, 3 lose only the 1.
    if (i == from || p[i].x >= lastX) {
      out.push_back(p[i]);
      lastX = p[i].x;
    }
    if (i == to) break;
  }
  // Raw (1,2), (3,4), (5,3) shift to (0,0), (2,2), (4,1). The end stands above the baseline, so
  // (4,0) is added, and dividing by 4 and 2 gives (0,0), (0.5,1), (1,0.5), (1,0).
  if (p[to].y > 1e-10) out.push_back({p[to].x, 0});
  if (out.size() > static_cast<std::size_t>(kSixteenBitLimit)) return 0;
  auto* points = reinterpret_cast<ProfilePoint*>(NewPtr(static_cast<std::int32_t>(out.size() * sizeof(ProfilePoint))));
  if (!points) return 0;
  std::copy(out.begin(), out.end(), points);
  // The old array goes only after the new one is filled, so a failed allocation leaves the profile
  // its points, already shifted to the origin.
  DisposePtr(reinterpret_cast<Ptr>(profile->points));
  profile->points = points;
  profile->lastPoint = static_cast<std::int16_t>(out.size() - 1);
  NormalizeProfile(profile);
  return 0;
}
