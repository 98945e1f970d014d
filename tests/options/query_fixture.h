// The started program with the option-dialog user, and objects for the query and
// attribute tests built in Untitled-1: boxes, square faces with holes, open lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "tests/options/options_fixture.h"
#include "tools/options/attributedialogs.h"
#include "tools/options/queryobject.h"
#include "tools/options/querytool.h"
#include "ui/popups.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace querytest {

constexpr std::int16_t kQuerySlot = 2;

class QueryTest : public optionstest::OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    SetPort(window().window);
    RecordedErrors().clear();
    gQueryCalculations = 7, gQueryCalculated = 0, gStrictPlanarity = 0;
    gObjectAreaUnit = 2, gObjectVolumeUnit = 2, gFaceAreaUnit = 2, gHoleAreaUnit = 2, gOutlineAreaUnit = 2;
    gShadowOption = gColorToolOption = gTransparencyOption = gGhostingOption = 0;
    gSmoothingOption = kDefaultObjectSmoothing;
    gSetAttributesMask = 0, gGetAttributesMask = kAttrAll;
  }

  static ObjectRecord& O(std::int32_t i) { return window().project.objects[i]; }

  static std::int32_t Build(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces,
                            bool mates = true) {
    EXPECT_EQ(GrowObjectArray(kQuerySlot, 1), 0);
    const std::int32_t index = ++*window().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(kQuerySlot, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = O(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()), 1);
    if (mates) LinkMateSegments(&o);
    EXPECT_EQ(GrowGroupNodes(kQuerySlot, 1), 0);
    AddNewObjectToGroupTree(kQuerySlot);
    SetObjectAttributeShort(&O(index), 1, kTagColor);
    DrawNewObjectInViews(kQuerySlot, index);
    return index;
  }
  // A box of the side from the origin; without the top face when open.
  static std::int32_t Box(double side, bool open = false) {
    std::vector<ModelPoint> points;
    for (int i = 0; i < 8; ++i) points.push_back({side * (i & 1), side * ((i >> 1) & 1), side * ((i >> 2) & 1)});
    std::vector<std::vector<std::int32_t>> faces = {{0, 1, 3, 2}, {0, 4, 5, 1}, {2, 3, 7, 6},
                                                    {0, 2, 6, 4}, {1, 5, 7, 3}, {4, 6, 7, 5}};
    if (open) faces.pop_back();
    return Build(points, faces);
  }
  // A square face of side 10 in the xy plane, with a square hole of side 2 when asked.
  static std::int32_t Square(bool hole, double lift = 0) {
    std::vector<ModelPoint> points = {{0, 0, 0}, {10, 0, 0}, {10, 10, lift}, {0, 10, 0}};
    const std::int32_t index = Build(points, {{0, 1, 2, 3}}, false);
    if (!hole) return index;
    ObjectRecord& o = O(index);
    for (ModelPoint p : {ModelPoint{4, 4, 0}, ModelPoint{4, 6, 0}, ModelPoint{6, 6, 0}, ModelPoint{6, 4, 0}})
      AddObjectPoint(&o, &p);
    const std::int32_t ring[4] = {4, 5, 6, 7};
    EXPECT_EQ(AddOutline(&o, 4, ring, 0), 1);
    const std::int32_t outer = o.faces[0].firstOutline, inner = o.lastOutline;
    o.outlines[outer].next = o.outlines[outer].previous = inner;
    o.outlines[inner].next = o.outlines[inner].previous = outer;
    return index;
  }
  // Journal steps newer than the start of the test.
  static std::int32_t Newest() { return window().journalNewest ? *window().journalNewest : -1; }
  static void UndoOnce() { UndoLastStep(kQuerySlot, window().journal, window().journalEnd, window().journalNewest, 1); }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
  // Presses on a swatch item, moves onto a colour's cell of the grid that opens beside
  // it and lets go: the three queued together, as a quick user would.
  static void PickSwatchColor(win32::HWND dialog, int item, std::int16_t color) {
    const WindowColorTable* table = window().colorTable;
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(dialog, item), &r);
    const SwatchGridLayout g = LayoutColorSwatchGrid(table->colorMode, table->colorCount,
                                                     Rect{r.left, r.top, r.right, r.bottom}, Rect{0, 0, 4000, 4000});
    ASSERT_GT(g.size, 0);
    const int column = (color - 1) % g.columns, row = (color - 1) / g.columns;
    host::headless::MoveMouse((r.left + r.right) / 2 - 6, (r.top + r.bottom) / 2);
    host::headless::PressButton();
    host::headless::MoveMouse(g.grid.left + 2 + column * g.size + g.size / 2, g.grid.top + 2 + row * g.size + g.size / 2);
    host::headless::ReleaseButton();
  }
  // The screen colour at the middle of a swatch's colour part, and a colour of the table.
  static std::uint32_t SwatchPixel(win32::HWND dialog, int item) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(dialog, item), &r);
    return host::headless::Pixel(r.left + 4, (r.top + r.bottom) / 2);
  }
  // Whether a screen colour is the table's colour, give or take the screen's rounding.
  static bool ShowsColor(std::uint32_t pixel, std::int16_t color) {
    const RGBColor& c = window().colorTable->colors[color - 1];
    const int want[3] = {c.red >> 8, c.green >> 8, c.blue >> 8};
    for (int k = 0; k < 3; ++k)
      if (std::abs(static_cast<int>((pixel >> (16 - 8 * k)) & 0xFF) - want[k]) > 2) return false;
    return true;
  }
};

}  // namespace querytest
