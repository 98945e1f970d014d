// Closed solids built in a scratch project, the 3D Boolean run on them, and
// the checks every result must pass: each segment mated with the segment
// running back along it, planar faces, no zero-length segment.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/solidbool.h"
#include "tests/model/reported_errors.h"
#include "tests/model/scratch_fixture.h"
#include "toolbox/dialogs.h"
#include "tools/options/toolstate.h"

using Corners = std::array<ModelPoint, 8>;
using FaceList = std::vector<std::vector<std::int32_t>>;

// Corner i of a box: bit 0 along x, bit 1 along y, bit 2 along z.
inline Corners AxisBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  Corners c;
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0};
  return c;
}

// The six faces of a box over its corners, clockwise seen from outside.
inline FaceList BoxFaces() {
  return {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
}

class SolidProject : public ScratchProject {
 protected:
  void SetUp() override {
    ScratchProject::SetUp();
    RecordedErrors().clear();
    RecordedAlerts().clear();
    RecordedDialogs().clear();
    gNewObjectsStatus = 1;
    gSingleResultObject = 0;
    gUndoStepCount = 0;
  }
  void TearDown() override {
    gNewObjectsStatus = 1;
    gSingleResultObject = 0;
    ScratchProject::TearDown();
  }

  static ObjectRecord& object(std::int32_t i) { return project().objects[i]; }
  static std::int32_t lastObject() { return *project().lastObject; }

  // A new object of the given faces over the points, mates paired, with its group node.
  static std::int32_t Solid(const std::vector<ModelPoint>& points, const FaceList& faces) {
    EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
    const std::int32_t index = ++*project().lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = object(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()), 1);
    LinkMateSegments(&o);
    EXPECT_EQ(GrowGroupNodes(kSlot, 2), 0);
    AddNewObjectToGroupTree(kSlot);
    return index;
  }

  static std::int32_t Box(const Corners& c) { return Solid(std::vector<ModelPoint>(c.begin(), c.end()), BoxFaces()); }

  // Runs the operation; the objects it made (first to last), its answer in result.
  static std::vector<std::int32_t> Run(std::int16_t operation, std::int32_t a, std::int32_t b,
                                       std::int32_t* result = nullptr, std::int32_t* extra1 = nullptr,
                                       std::int32_t* extra2 = nullptr) {
    const std::int32_t before = lastObject();
    std::int32_t e1 = -1, e2 = -1;
    std::int32_t r = BooleanSolidObjects(kSlot, operation, a, b, static_cast<std::int16_t>(222 + operation), &e1, &e2);
    if (result) *result = r;
    if (extra1) *extra1 = e1;
    if (extra2) *extra2 = e2;
    std::vector<std::int32_t> made;
    for (std::int32_t i = before + 1; i <= lastObject(); ++i)
      if (ObjectSlotInUse(&object(i))) made.push_back(i);
    return made;
  }

  static double Volume(const std::vector<std::int32_t>& objects) {
    double v = 0;
    for (std::int32_t i : objects) v += ObjectVolume(&object(i), nullptr);
    return v;
  }

  static std::int32_t LiveFaces(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f)
      if (o.faces[f].firstOutline >= 0) ++n;
    return n;
  }

  static std::int32_t OutlinesOfFace(const ObjectRecord& o, std::int32_t f) {
    std::int32_t n = 0;
    std::int32_t first = o.faces[f].firstOutline, k = first;
    do {
      ++n;
      k = o.outlines[k].next;
    } while (k != first && k >= 0 && n <= o.lastOutline + 1);
    return n;
  }

  // Why an object is not a well-formed closed solid; empty when it is.
  static std::string Malformed(const ObjectRecord& o) {
    auto end = [&](std::int32_t s) { return o.segments[o.segments[s].next].startPoint; };
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const SegmentRecord& g = o.segments[s];
      if (g.startPoint < 0) continue;
      if (g.next < 0 || g.previous < 0) return "open outline at segment " + std::to_string(s);
      const ModelPoint &p = o.points[g.startPoint], &q = o.points[end(s)];
      if (std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z) < 1e-9)
        return "zero-length segment " + std::to_string(s);
      if (g.mate < 0 || g.mate > o.lastSegment) return "unmated segment " + std::to_string(s);
      const SegmentRecord& m = o.segments[g.mate];
      if (m.mate != s || m.startPoint != end(s) || end(g.mate) != g.startPoint)
        return "mate of segment " + std::to_string(s) + " does not run back along it";
    }
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (o.faces[f].firstOutline < 0) continue;
      Plane plane;
      if (!OutlinePlaneChecked(&o, o.faces[f].firstOutline, &plane)) return "face without plane " + std::to_string(f);
      if (!FaceWithinPlaneTolerance(&o, f, &plane, 1e-6)) return "face not planar " + std::to_string(f);
    }
    return "";
  }

  static bool AskedAboutMalformedResult() {
    for (std::int16_t id : RecordedDialogs())
      if (id == 2001) return true;
    return false;
  }

  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
};
