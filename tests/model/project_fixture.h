// A project in a window slot for the model tests, and a closed unit cube.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/win32/memory.h"
#include "tests/model/fixture_helpers.h"
#include "tests/model/reported_errors.h"

class ProjectTest : public ::testing::Test {
 protected:
  static constexpr std::int16_t kSlot = 2;

  void SetUp() override {
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(10), 0);
    }
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    RecordedAlerts().clear();
    SetAlertScript(true);
    gInternalLimitFlag = 0;
  }

  void TearDown() override {
    SetAlertScript(false);
    win32::SetGlobalAllocLimitForTesting(0);
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s)
      if (gWindowRecords[s].project.lastObject && gWindowRecords[s].nextWindow == s) FreeWindowRecord(s);
  }

  static WindowRecord& window(std::int16_t slot = kSlot) { return gWindowRecords[slot]; }
  static ProjectModel& project(std::int16_t slot = kSlot) { return gWindowRecords[slot].project; }
  static ObjectRecord& object(std::int32_t i, std::int16_t slot = kSlot) { return project(slot).objects[i]; }
  static GroupNode* nodes(std::int16_t slot = kSlot) { return project(slot).groupNodes; }

  // A new empty object at the end of the project: its index.
  static std::int32_t NewObject(std::int16_t slot = kSlot) {
    EXPECT_EQ(GrowObjectArray(slot, 1), 0);
    return ++*project(slot).lastObject;
  }

  // A new node at the end of the group tree under parent.
  static std::int32_t NewNode(std::uint8_t kind, std::int32_t parent, std::int32_t item, std::int16_t slot = kSlot) {
    EXPECT_EQ(GrowGroupNodes(slot, 1), 0);
    std::int32_t node = ++*project(slot).lastGroupNode;
    InsertGroupNode(slot, nodes(slot), node, kind, parent, item, -1, 0);
    return node;
  }

  // Appends a closed outline (its own face) through the given points.
  static void AddFace(ObjectRecord& o, std::initializer_list<std::int32_t> points) { fixturehelp::AddFace(o, points); }

  // Links every segment to the one running the other way along its edge.
  static void MateSegments(ObjectRecord& o) { fixturehelp::MateSegments(o); }

  // A closed unit cube from the growers: 6 faces, 24 mated segments, 8 points.
  // Each outline runs clockwise seen from outside, so its normal points out.
  static std::int32_t BuildUnitCube(std::int16_t slot = kSlot) {
    std::int32_t index = NewObject(slot);
    EXPECT_EQ(ReserveNewObjectArrays(slot, index, 6, 6, 24, 8), 0);
    ObjectRecord& o = object(index, slot);
    for (int i = 0; i < 8; ++i) o.points[i] = {double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)};
    o.lastPoint = 7;
    fixturehelp::AddBoxFaces(o);
    return index;
  }
};
