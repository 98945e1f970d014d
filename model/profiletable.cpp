#include "model/profiletable.h"

#include <algorithm>

#include "model/arrays.h"
#include "toolbox/memory.h"

ProfileTable gProfileTable = {nullptr, -1, 0, 1, -1, 0};

std::int16_t GrowProfileTable(ProfileTable* table, std::int16_t n) {
  if (n <= 0) n = kProfileChunk;
  if (table->last + n < table->capacity) return 0;
  if (static_cast<std::int32_t>(table->last) + n >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  const std::int16_t old = table->capacity;
  if (GrowArray16(&table->profiles, &table->capacity, sizeof(ProfileRecord), RoundUpToMultiple16(n, kProfileChunk)))
    return 1;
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
  for (std::int16_t i = 1; i <= profile->lastPoint; ++i) {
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
