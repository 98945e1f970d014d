// A headless model window with its journal open (slot 2, current), the tool
// options at known values, and helpers that draw shapes, build boxes from
// the topology kit and prepick entities.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/errors.h"
#include "input/inputline.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/generationsettings.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "ui/prompts.h"
#include "input/toolinput.h"
#include "tests/model/reported_errors.h"
#include "tests/model/scratch_fixture.h"
#include "tools/generate/graphicheight.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/toolstate.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

class ToolsTest : public ScratchProject {
 protected:
  void SetUp() override {
    SetAlertScript(true);
    ScratchProject::SetUp();
    RecordedErrors().clear();
    gPromptStep = 1;
    ScriptedInputs().clear();
    gHeightInputMode = 0;
    gCurrentHeight = 10;
    gOperandStatusOption = 0;
    gNewObjectStatusOption = 1;
    gExtrusionDirection = 0;
    gOpenSourceSurfaceOption = 0;
    // 2D Surface derives from each picked entity unless its options say otherwise.
    gDerivativeSurfaceSource = 0;
    gEnclosureJustification = 1;
    gEnclosureWallWidth = 1;
    gEnclosureTopThickness = 1;
    gEnclosureBaseThickness = 1;
    gEnclosureEnds = 1;
    gAllowIntersectingLines = 0;
    gCurrentPickLevel = 4;
    gPickFaceMethod = 1;
    gPickFallbackDepth = 0;
    window().activePlane = 0;
    window().inputPlane = 0;
    window().colorTable->currentColor = 7;
  }

  void TearDown() override {
    SetAlertScript(false);
    gTempPlaneActive = 0;
    ScratchProject::TearDown();
  }

  static ObjectRecord& object(std::int32_t i) { return project().objects[i]; }
  static PickList* picks() { return window().pickList; }
  static std::int32_t lastObject() { return *project().lastObject; }

  // The ids of the messages shown, as list * 1000 + entry.
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }

  // A shape drawn on the active plane, through the source-shape builder.
  static std::int32_t DrawShape(std::vector<ModelPoint> points, bool closed, std::int16_t journal = 0,
                                bool enclosure = false) {
    PointPairList line{static_cast<std::int16_t>(points.size() - 1), static_cast<std::int16_t>(points.size()),
                       points.data(), nullptr};
    const std::int32_t closedFlag = closed ? 1 : 0;
    return enclosure ? BuildEnclosureShapeFromInputLine(kSlot, &line, &closedFlag, journal)
                     : BuildShapeFromInputLine(kSlot, &line, &closedFlag, journal);
  }

  // The 10 x 10 square at height z, clockwise seen from +z.
  static std::vector<ModelPoint> Square(double z = 0, double x0 = 0) {
    return {{x0, 0, z}, {x0, 10, z}, {x0 + 10, 10, z}, {x0 + 10, 0, z}};
  }

  // A new object in the project holding the given faces over its points,
  // with its group node; its origin code says "made elsewhere".
  static std::int32_t BuildObject(const std::vector<ModelPoint>& points,
                                  const std::vector<std::vector<std::int32_t>>& faces) {
    EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
    const std::int32_t index = ++*project().lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = object(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()), 1);
    AddNewObjectToGroupTree(kSlot);
    return index;
  }

  // The 10 x 10 face of the xy plane with a 4 x 4 square hole at (3, 3) running the
  // other way, its two outlines linked in one ring.
  static std::int32_t BuildHoledPlate() {
    const std::int32_t index = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {3, 3, 0}, {7, 3, 0},
                                            {7, 7, 0}, {3, 7, 0}},
                                           {{0, 1, 2, 3}});
    ObjectRecord& o = object(index);
    const std::int32_t hole[] = {4, 5, 6, 7};
    EXPECT_EQ(AddOutline(&o, 4, hole, 0), 1);
    o.outlines[0].next = o.outlines[0].previous = 1;
    o.outlines[1].next = o.outlines[1].previous = 0;
    return index;
  }

  // A closed box [0, s]^3 whose faces run clockwise seen from outside (or
  // inside out), with its mates paired.
  static std::int32_t BuildBox(double s = 10, bool insideOut = false) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({s * (i & 1), s * ((i >> 1) & 1), s * ((i >> 2) & 1)});
    std::vector<std::vector<std::int32_t>> f = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    if (insideOut)
      for (auto& face : f) std::reverse(face.begin(), face.end());
    std::int32_t index = BuildObject(p, f);
    PairMatesByPoints(object(index));
    return index;
  }
  // Every segment mated with the one running back between the same two points.
  static void PairMatesByPoints(ObjectRecord& o) {
    for (std::int32_t a = 0; a <= o.lastSegment; ++a)
      for (std::int32_t b = 0; b <= o.lastSegment; ++b)
        if (o.segments[a].startPoint == o.segments[o.segments[b].next].startPoint &&
            o.segments[b].startPoint == o.segments[o.segments[a].next].startPoint)
          o.segments[a].mate = b;
  }

  // Every object projected into the window's cache, as the window's drawing leaves it;
  // the window first gets an axonometric view of the region around the origin.
  static void ProjectAll() {
    WindowRecord& w = window();
    if (w.viewRect[2] <= w.viewRect[0]) {
      const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
      w.viewRect[0] = -30, w.viewRect[2] = 50;
      w.viewRect[1] = -30 * aspect, w.viewRect[3] = 50 * aspect;
      UpdateViewScale(&w);
      BuildViewMatrices(&w);
    }
    for (std::int32_t i = 0; i <= lastObject(); ++i) ReprojectAndDrawObject(kSlot, i, 0);
  }
  // The window pixel of a world point, the objects projected first.
  static Point Pixel(ModelPoint p) {
    ProjectAll();
    Point out{};
    WorldToWindowPoint(kSlot, &p, &out);
    return out;
  }
  // Halfway along a segment, and the centre of a face's first outline.
  static Point SegmentPixel(std::int32_t o, std::int32_t s) {
    const ObjectRecord& r = object(o);
    const ModelPoint& a = r.points[r.segments[s].startPoint];
    const ModelPoint& b = r.points[r.segments[r.segments[s].next].startPoint];
    return Pixel({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
  }
  static Point FacePixel(std::int32_t o, std::int32_t face) {
    const std::vector<ModelPoint> pts = OutlinePoints(object(o), object(o).faces[face].firstOutline);
    ModelPoint c{0, 0, 0};
    for (const ModelPoint& p : pts) c = {c.x + p.x / pts.size(), c.y + p.y / pts.size(), c.z + p.z / pts.size()};
    return Pixel(c);
  }
  // A pixel far from every object.
  static Point Nowhere() { return Point{window().drawingRect.right - 2, window().drawingRect.bottom - 2}; }

  static void Prepick(std::int16_t kind, std::int32_t object, std::int32_t sub) {
    ASSERT_EQ(AddToPickList(kSlot, picks(), 0, 0, 0, 0, kind, object, sub, nullptr), 1);
  }

  static bool AllMated(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].mate < 0 || o.segments[o.segments[s].mate].mate != s) return false;
    return true;
  }

  // The points of an outline in order along its segments.
  static std::vector<ModelPoint> OutlinePoints(const ObjectRecord& o, std::int32_t outline) {
    std::vector<ModelPoint> out;
    const std::int32_t first = o.outlines[outline].firstSegment;
    for (std::int32_t s = first; s >= 0;) {
      out.push_back(o.points[o.segments[s].startPoint]);
      s = o.segments[s].next;
      if (s == first || out.size() > 1000) break;
    }
    return out;
  }

  static bool Near(const ModelPoint& a, const ModelPoint& b, double tolerance = 1e-9) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
  }
};
