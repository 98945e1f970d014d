// An object built in a started program's window for the input tests: the faces over
// the points with their mates paired, under the current group.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "model/groups.h"
#include "model/objects.h"
#include "model/windows.h"
#include "tools/generate/matelinks.h"
#include "tools/generate/topology.h"

inline std::int32_t BuildWindowTestObject(std::int16_t slot, const std::vector<ModelPoint>& points,
                                          const std::vector<std::vector<std::int32_t>>& faces) {
  EXPECT_EQ(GrowObjectArray(slot, 1), 0);
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t index = ++*w.project.lastObject;
  EXPECT_EQ(ReserveNewObjectArrays(slot, index, 1, 1, 1, 1), 0);
  ObjectRecord& o = w.project.objects[index];
  for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
  for (const auto& f : faces) EXPECT_EQ(AddFace(&o, std::int32_t(f.size()), f.data()), 1);
  LinkMateSegments(&o);
  EXPECT_EQ(GrowGroupNodes(slot, 1), 0);
  AddNewObjectToGroupTree(slot);
  return index;
}
