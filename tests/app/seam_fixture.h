// The program started headless on Untitled-1 for the solid tools (Booleans, trim,
// split, stitch, seam rounding and Separate): objects built from point and face lists (faces
// clockwise seen from outside, mates paired), clicks posted on world points, and
// the checks the tests share (well formed, volume, messages, undo).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/topology.h"
#include "model/undo.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "tests/app/shell_fixture.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"
#include "views/viewstate.h"

namespace apptest {

class SeamShell : public ShellTest {
 protected:
  static constexpr std::int16_t kSeamSlot = 2;

  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(gCurrentWindow, kSeamSlot);
    SetPort(W().window);
    RecordedErrors().clear();
    gOperandStatusOption = 1;
    gNewObjectStatusOption = 1;
  }
  void TearDown() override {
    gActiveToolId = 190;
    ShellTest::TearDown();
  }

  static WindowRecord& W() { return gWindowRecords[kSeamSlot]; }
  static ObjectRecord& O(std::int32_t i) { return W().project.objects[i]; }
  static std::int32_t Last() { return *W().project.lastObject; }

  // faces: each a list of outlines, each a list of point indices.
  static std::int32_t Build(const std::vector<ModelPoint>& points,
                            const std::vector<std::vector<std::vector<std::int32_t>>>& faces) {
    return AddObjectOfFaces(kSeamSlot, points, faces);
  }
  static std::vector<std::vector<std::vector<std::int32_t>>> Faces(std::vector<std::vector<std::int32_t>> simple) {
    std::vector<std::vector<std::vector<std::int32_t>>> out;
    for (auto& f : simple) out.push_back({f});
    return out;
  }
  // The box [x0, x0 + s] x [y0, y0 + s] x [z0, z0 + s]; without the faces listed
  // (0 bottom, 1 top, 2 front, 3 back, 4 left, 5 right); inside out reverses it.
  static std::vector<ModelPoint> BoxPoints(double x0, double y0, double z0, double s) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({x0 + s * (i & 1), y0 + s * ((i >> 1) & 1), z0 + s * ((i >> 2) & 1)});
    return p;
  }
  static std::vector<std::vector<std::int32_t>> BoxFaces(std::int32_t base = 0, std::vector<int> without = {},
                                                         bool insideOut = false) {
    std::vector<std::vector<std::int32_t>> f = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    std::vector<std::vector<std::int32_t>> out;
    for (int i = 0; i < 6; ++i) {
      if (std::find(without.begin(), without.end(), i) != without.end()) continue;
      for (auto& k : f[i]) k += base;
      if (insideOut) std::reverse(f[i].begin(), f[i].end());
      out.push_back(f[i]);
    }
    return out;
  }
  static std::int32_t Box(double x0, double y0, double z0, double s = 10) {
    return Build(BoxPoints(x0, y0, z0, s), Faces(BoxFaces()));
  }
  // A square plate at height z over [x0, x1] x [x0, x1].
  static std::int32_t Plate(double z, double x0, double x1) {
    return Build({{x0, x0, z}, {x0, x1, z}, {x1, x1, z}, {x1, x0, z}}, Faces({{0, 1, 2, 3}}));
  }
  // The 10 box with a 12-sided prism of radius 3 standing on its top face, one
  // object: the seam is the prism's foot, a closed stitch.
  // pocket: the four corners (anticlockwise from above) of a square pocket 1 deep in
  // the top, none when empty.
  static constexpr int kSeamSides = 12;
  static std::int32_t BoxWithPrism(double height = 5, const std::vector<ModelPoint>& pocket = {}) {
    std::vector<ModelPoint> p = BoxPoints(0, 0, 0, 10);
    for (int level = 0; level < 2; ++level)
      for (int k = 0; k < kSeamSides; ++k) {
        const double a = 2 * M_PI * k / kSeamSides;
        p.push_back({5 + 3 * std::cos(a), 5 + 3 * std::sin(a), 10 + level * height});
      }
    auto foot = [](int k) { return 8 + (k % kSeamSides); };
    auto head = [](int k) { return 8 + kSeamSides + (k % kSeamSides); };
    std::vector<std::vector<std::vector<std::int32_t>>> faces;
    for (auto& f : BoxFaces(0, {1})) faces.push_back({f});
    std::vector<std::int32_t> hole, top;
    for (int k = 0; k < kSeamSides; ++k) hole.push_back(foot(k));
    for (int k = kSeamSides - 1; k >= 0; --k) top.push_back(head(k));
    faces.push_back({{4, 6, 7, 5}, hole});
    faces.push_back({top});
    for (int k = 0; k < kSeamSides; ++k) faces.push_back({{foot(k), head(k), head(k + 1), foot(k + 1)}});
    if (pocket.size() == 4) {
      const std::int32_t first = static_cast<std::int32_t>(p.size());
      for (double z : {10.0, 9.0})
        for (const ModelPoint& q : pocket) p.push_back({q.x, q.y, z});
      faces[5].push_back({first, first + 1, first + 2, first + 3});
      for (int k = 0; k < 4; ++k) {
        const std::int32_t a = first + k, b = first + (k + 1) % 4;
        faces.push_back({{b, a, a + 4, b + 4}});
      }
      faces.push_back({{first + 7, first + 6, first + 5, first + 4}});
    }
    return Build(p, faces);
  }
  static ModelPoint SeamMid(int k) {
    const double a0 = 2 * M_PI * k / kSeamSides, a1 = 2 * M_PI * (k + 1) / kSeamSides;
    return {5 + 1.5 * (std::cos(a0) + std::cos(a1)), 5 + 1.5 * (std::sin(a0) + std::sin(a1)), 10};
  }

  static void UpdateProjections() {
    for (std::int32_t i = 0; i <= Last(); ++i)
      if (ObjectSlotInUse(&O(i))) UpdateObjectProjection(kSeamSlot, i);
  }
  static Point Local(ModelPoint world) {
    UpdateProjections();
    Point p{};
    WorldToWindowPoint(kSeamSlot, &world, &p);
    return p;
  }
  // Clicks on world points, posted in turn as a user gives them (then an Escape when
  // asked), and the loop run until idle: a tool waiting for its next pick takes the
  // clicks after the first.
  static void ClickOn(std::vector<ModelPoint> worlds, bool escape = false) {
    UpdateProjections();
    for (ModelPoint world : worlds) {
      Point p{};
      WorldToWindowPoint(kSeamSlot, &world, &p);
      SetPort(W().window);
      LocalToGlobal(&p);
      host::headless::AdvanceClock(2000);
      host::headless::Click(p.h + gGlobalOrigin.x, p.v + gGlobalOrigin.y);
    }
    if (escape) host::headless::PressKey(win32::VK_ESCAPE);
    Pump();
  }
  // Picks a segment (or face) of an object beforehand, as a user's earlier click would.
  static void Prepick(std::int16_t kind, std::int32_t object, std::int32_t sub) {
    std::int16_t at = -1;
    ASSERT_EQ(AddToPickList(kSeamSlot, W().pickList, 0, 0, 0, 0, kind, object, sub, &at), 1);
  }
  // The segment of the object from a to b.
  static std::int32_t SegmentBetween(std::int32_t object, ModelPoint a, ModelPoint b) {
    const ObjectRecord& o = O(object);
    auto same = [](const ModelPoint& p, const ModelPoint& q) {
      return std::fabs(p.x - q.x) < 1e-6 && std::fabs(p.y - q.y) < 1e-6 && std::fabs(p.z - q.z) < 1e-6;
    };
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t n = o.segments[s].next;
      if (n >= 0 && same(o.points[o.segments[s].startPoint], a) && same(o.points[o.segments[n].startPoint], b)) return s;
    }
    return -1;
  }

  static bool WellFormed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint >= 0 &&
          (o.segments[s].mate < 0 || o.segments[o.segments[s].mate].mate != s))
        return false;
    return o.lastSegment >= 0;
  }
  static bool Ghosted(std::int32_t i) { return GetObjectAttributeShort(&O(i), kTagObjectFlags) & kObjectGhosted; }
  static std::vector<std::int32_t> LiveAbove(std::int32_t from) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = from + 1; i <= Last(); ++i)
      if (ObjectSlotInUse(&O(i))) out.push_back(i);
    return out;
  }
  static double Volume(std::int32_t i) { return std::fabs(ObjectVolume(&O(i), nullptr)); }
  static bool AllPoints(std::int32_t i, const std::function<bool(const ModelPoint&)>& f) {
    const ObjectRecord& o = O(i);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint >= 0 && !f(o.points[o.segments[s].startPoint])) return false;
    return true;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
  static void Undo() {
    UndoLastStep(kSeamSlot, W().journal, W().journalEnd, W().journalNewest, 1);
    Pump();
  }
  static std::int32_t Newest() { return *W().journalNewest; }
};

}  // namespace apptest
