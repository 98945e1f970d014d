// The Query tool's dialogs and Query Object in the started program: counts, areas and
// volume, planarity, object types, editing in place with its undo steps.
#include <cmath>
#include <string>

#include "base/units.h"
#include "input/picking.h"
#include "materials/mapping.h"
#include "model/cmesh.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "shell/tooldispatch.h"
#include "tests/options/query_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/memory.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/quickcurves.h"
#include "tools/options/toolstate.h"
#include "ui/numericfields.h"
#include "views/projectpoints.h"

namespace querytest {
namespace {

void QueryPressPopup(win32::HWND d, std::int16_t slot, win32::POINT* at);
void QueryReleaseOneDown(const win32::POINT& at);

// The text colour a dialog gives one of its static items.
win32::COLORREF QueryTextColorOf(win32::HWND d, int item) {
  win32::HWND h = win32::GetDlgItem(d, item);
  win32::HDC dc = win32::GetDC(h);
  win32::SendMessageA(d, win32::WM_CTLCOLORSTATIC, reinterpret_cast<win32::WPARAM>(dc), reinterpret_cast<win32::LPARAM>(h));
  const win32::COLORREF c = win32::GetTextColor(dc);
  win32::ReleaseDC(h, dc);
  return c;
}

TEST_F(QueryTest, ObjectTypesOfFacesLinesBoxesAndTwoSidedSurfaces) {
  const std::int32_t face = Square(false);
  const std::int32_t line = Square(false);
  ObjectRecord& l = O(line);
  const std::int32_t first = l.outlines[0].firstSegment, last = l.segments[first].previous;
  l.segments[first].previous = -1, l.segments[last].next = -1;
  const std::int32_t open = Box(12, true), closed = Box(12);
  // A face and its reversed copy, mates paired across.
  const std::int32_t twoSided = Build({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
  const struct {
    std::int32_t object;
    std::int16_t type;
  } rows[] = {{face, 1}, {line, 2}, {open, 3}, {closed, 8}, {twoSided, 4}};
  for (const auto& r : rows) EXPECT_EQ(GetObjectType(&O(r.object)), r.type) << r.object;
}

TEST_F(QueryTest, QueryObjectOfACubeCountsMeasuresAndLeavesNoStepWhenUnchanged) {
  const std::int32_t cube = Box(12);
  gQueryObject = cube;
  std::string faces, edges, points, formed, area, cubicFeet, gallons, calcBefore;
  bool calculateEnabled = false;
  win32::POINT at{};
  const std::int32_t before = Newest();
  // The volume in cubic feet, then in gallons chosen from its pop-up (one item down).
  const auto result = Run(6005, {Read(6005, 40, &faces), Read(6005, 41, &edges), Read(6005, 42, &points),
                                 Read(6005, 16, &formed), Click(6005, 34), Read(6005, 28, &area),
                                 Read(6005, 31, &cubicFeet), Do(6005, [&](win32::HWND d) { QueryPressPopup(d, 3, &at); }),
                                 Do(6005, [&](win32::HWND) { QueryReleaseOneDown(at); }), Read(6005, 31, &gallons),
                                 Do(6005, [&](win32::HWND) { calculateEnabled = true; }), Click(6005, 25),
                                 Do(6005, [&](win32::HWND d) { calculateEnabled = Enabled(d, 34); }), Ok(6005)});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(faces, "6 (All Flat Shaded)");
  EXPECT_EQ(edges, "12");
  EXPECT_EQ(points, "8");
  EXPECT_EQ(formed, "Yes");
  EXPECT_NEAR(gObjectSurfaceArea, 864, 1e-9);
  EXPECT_DOUBLE_EQ(std::stod(area), 6) << area;
  EXPECT_NEAR(std::fabs(std::stod(cubicFeet)), 1, 1e-6) << cubicFeet;
  EXPECT_NEAR(std::fabs(std::stod(gallons)), 7.480519, 0.0005) << gallons;  // the decimals shown
  EXPECT_EQ(gObjectVolumeUnit, 3) << "gallons";
  EXPECT_TRUE(calculateEnabled) << "Strict Planarity asks for the count again";
  EXPECT_EQ(Newest(), before) << "OK without a change leaves no step";
  gStrictPlanarity = 0;
}

TEST_F(QueryTest, TriangulatedBoxIsNeverNonPlanar) {
  std::vector<ModelPoint> points;
  for (int i = 0; i < 8; ++i) points.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
  const std::int32_t box = Build(points, {{0, 1, 3}, {0, 3, 2}, {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6},
                                          {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}, {4, 6, 7}, {4, 7, 5}});
  gQueryCalculations = 7, gQueryCalculated = 0, gStrictPlanarity = 1;
  CalculateObjectMeasures(kQuerySlot, &O(box));
  gStrictPlanarity = 0;
  EXPECT_EQ(gNonPlanarFaceCount, 0);
  EXPECT_TRUE(gQueryCalculated & 2);
  EXPECT_NEAR(std::fabs(gObjectVolume), 1000, 1e-9);
}

TEST_F(QueryTest, FaceWithAHoleHasItsAreaEdgesAndCircumference) {
  const std::int32_t face = Square(true);
  std::int32_t edges = 0, holes = 0;
  double holeArea = 0, perimeter = 0;
  EXPECT_NEAR(FaceAreaInOwnPlane(kQuerySlot, &O(face), 0, &edges, &holes, &holeArea, &perimeter, -1), 96, 1e-9);
  EXPECT_NEAR(std::fabs(holeArea), 4, 1e-9);
  EXPECT_EQ(edges, 8);
  EXPECT_EQ(holes, 1);
  EXPECT_NEAR(perimeter, 48, 1e-9);
  gQueryObject = face, gQueryEntityIndex = 0, gFaceAreaUnit = 1, gHoleAreaUnit = 1;
  std::string area, holeText, edgeText, holeCount;
  Run(6004, {Read(6004, 28, &area), Read(6004, 29, &holeText), Read(6004, 15, &edgeText), Read(6004, 16, &holeCount),
             Ok(6004)});
  EXPECT_DOUBLE_EQ(std::stod(area), 96) << area;
  EXPECT_DOUBLE_EQ(std::stod(holeText), 4) << holeText;
  EXPECT_EQ(edgeText, "8");
  EXPECT_EQ(holeCount, "1");
}

TEST_F(QueryTest, PlanarityNormalAndStrictAndUseObjectColorUndoneByCancel) {
  const std::int32_t face = Square(false, 0.2);
  EXPECT_TRUE(QueryFacePlanar(&O(face), 0, false));
  EXPECT_FALSE(QueryFacePlanar(&O(face), 0, true));
  SetFaceAttributeShort(&O(face), 0, 5, kTagColor);
  gQueryObject = face, gQueryEntityIndex = 0;
  bool enabledAfter = true;
  std::string planarStrict;
  Run(6004, {Click(6004, 36), Read(6004, 30, &planarStrict), Click(6004, 35),
             Do(6004, [&](win32::HWND d) { enabledAfter = IsItemActive(d, 35); }), Cancel(6004)});
  EXPECT_EQ(planarStrict, "No");
  EXPECT_FALSE(enabledAfter);
  EXPECT_EQ(GetFaceAttributeShort(&O(face), 0, kTagColor, 0), 5);
  EXPECT_EQ(gStrictPlanarity, 0) << "Cancel puts Strict Planarity back";
}

TEST_F(QueryTest, OpenOutlineShowsOpenInTheWarningColourAndNoArea) {
  const std::int32_t line = Square(false);
  ObjectRecord& l = O(line);
  const std::int32_t first = l.outlines[0].firstSegment, last = l.segments[first].previous;
  l.segments[first].previous = -1, l.segments[last].next = -1;
  gQueryObject = line, gQueryEntityIndex = 0;
  std::string type, area;
  std::int16_t color = 0;
  Run(6003, {Read(6003, 8, &type), Read(6003, 18, &area), Do(6003, [&](win32::HWND) { color = gQueryRows[0].color; }),
             Ok(6003)});
  EXPECT_EQ(type, "Open");
  EXPECT_EQ(color, 12);
  EXPECT_DOUBLE_EQ(std::stod(area), 0) << area;
  EXPECT_EQ(gQueryRowLast, -1);
}

TEST_F(QueryTest, QueryPointEditsInPlaceWithOneStep) {
  const std::int32_t box = Box(10);
  gQueryObject = box, gQueryEntityIndex = 1;
  const ModelPoint start = O(box).points[1];
  const std::int32_t before = Newest();
  // The same text leaves no step.
  std::string shown;
  Run(6001, {Read(6001, 8, &shown), Fill(6001, 8, "")[0], Do(6001, [&](win32::HWND d) { SetDialogText(d, 8, shown.c_str()); }),
             Ok(6001)});
  EXPECT_EQ(Newest(), before);
  EXPECT_EQ(O(box).points[1].x, start.x);
  // An edited X moves the point, one step.
  Run(6001, optionstest::Steps({Fill(6001, 8, "4"), {Ok(6001)}}));
  EXPECT_NEAR(O(box).points[1].x, 4, 1e-9);
  EXPECT_NE(Newest(), before);
  UndoOnce();
  EXPECT_EQ(O(box).points[1].x, start.x);
  EXPECT_EQ(Newest(), before);
  // Cancel restores.
  Run(6001, optionstest::Steps({Fill(6001, 9, "7"), {Click(6001, 10), Cancel(6001)}}));
  EXPECT_EQ(O(box).points[1].y, start.y);
}

TEST_F(QueryTest, NestedRenameKeptByThePointStepAndUndoneByOneUndo) {
  const std::int32_t box = Box(10);
  gQueryObject = box, gQueryEntityIndex = 1;
  const std::int32_t before = Newest();
  Run(6001, optionstest::Steps({{Click(6001, 11)}, Fill(6005, 5, "Renamed"), {Ok(6005), Ok(6001)}}));
  char name[32] = {};
  GetObjectName(&O(box), O(box).ring, kTagName, name);
  EXPECT_STREQ(name, "Renamed");
  ASSERT_NE(Newest(), before);
  UndoOnce();
  GetObjectName(&O(box), O(box).ring, kTagName, name);
  EXPECT_STRNE(name, "Renamed");
  EXPECT_EQ(Newest(), before);
}

TEST_F(QueryTest, CancelAfterALayerChangePutsTheObjectBack) {
  const std::int32_t box = Box(10);
  const std::int16_t layer = AddLayer(window().layers, 0, "other", 5);
  const std::int16_t was = O(box).layer;
  gQueryObject = box;
  // The layer pop-up's choice acts on the object at once.
  Run(6005, {Do(6005, [&](win32::HWND) { O(box).layer = layer; }), Cancel(6005)});
  EXPECT_EQ(O(box).layer, was);
  const std::int32_t before = Newest();
  Run(6005, {Do(6005, [&](win32::HWND) { O(box).layer = layer; }), Ok(6005)});
  EXPECT_EQ(O(box).layer, layer);
  UndoOnce();
  EXPECT_EQ(O(box).layer, was);
  EXPECT_EQ(Newest(), before);
}


TEST_F(QueryTest, FaceSwatchShowsTheFaceColourAndRowsTakeTheirColours) {
  const std::int32_t face = Square(false, 0.2);
  SetFaceAttributeShort(&O(face), 0, 3, kTagColor);
  gQueryObject = face, gQueryEntityIndex = 0;
  ASSERT_NE(window().colorTable, nullptr);
  std::uint32_t own = 0, objects = 0;
  win32::COLORREF planarColor = 0, edgesColor = 0;
  // Strict planarity makes the lifted face non-planar: its row in colour 12, others plain;
  // Use Object Color shows the object's colour in the swatch.
  Run(6004, {Click(6004, 36), Do(6004, [&](win32::HWND d) {
               own = SwatchPixel(d, 39);
               planarColor = QueryTextColorOf(d, 30), edgesColor = QueryTextColorOf(d, 15);
             }),
             Click(6004, 35), Do(6004, [&](win32::HWND d) { objects = SwatchPixel(d, 39); }), Cancel(6004)});
  const RGBColor& warning = window().colorTable->fixedColors[12];
  EXPECT_EQ(planarColor, win32::RGB(warning.red >> 8, warning.green >> 8, warning.blue >> 8));
  EXPECT_EQ(edgesColor, win32::RGB(0, 0, 0));
  EXPECT_TRUE(ShowsColor(own, 3)) << std::hex << own;
  EXPECT_TRUE(ShowsColor(objects, 1)) << std::hex << objects;
  EXPECT_EQ(GetFaceAttributeShort(&O(face), 0, kTagColor, 0), 3);
  // Picked in the swatch's grid: the face's own colour, Use Object Color enabled, one step.
  SetFaceAttributeShort(&O(face), 0, 0, kTagColor);
  bool useObjectColor = false;
  Run(6004, {Do(6004, [&](win32::HWND d) { PickSwatchColor(d, 39, 5); }),
             Do(6004, [&](win32::HWND d) { useObjectColor = IsItemActive(d, 35); }), Ok(6004)});
  EXPECT_TRUE(useObjectColor);
  EXPECT_EQ(GetFaceAttributeShort(&O(face), 0, kTagColor, 0), 5);
  EXPECT_EQ(GetObjectAttributeShort(&O(face), kTagColor), 1);
  UndoOnce();
  EXPECT_EQ(GetFaceAttributeShort(&O(face), 0, kTagColor, 0), 0);
}

// While the button is held on a swatch its grid shows every colour of the table, the
// current one framed black and white; the frame follows the mouse from cell to cell, and
// letting go puts back what the grid covered.
TEST_F(QueryTest, TheSwatchGridFollowsTheHeldMouseAndPutsBackWhatItCovered) {
  const std::int32_t face = Square(false);
  SetFaceAttributeShort(&O(face), 0, 3, kTagColor);
  gQueryObject = face, gQueryEntityIndex = 0;
  const WindowColorTable* table = window().colorTable;
  ASSERT_NE(table, nullptr);
  constexpr std::uint32_t kBlack = 0, kWhite = 0xFFFFFF;
  win32::RECT box{};
  SwatchGridLayout g{};
  std::vector<std::uint32_t> under;
  std::uint32_t strip = 0;
  auto cell = [&](int k) {
    const int column = (k - 1) % g.columns, row = (k - 1) / g.columns;
    return win32::POINT{g.grid.left + 2 + column * g.size, g.grid.top + 2 + row * g.size};
  };
  auto at = [](win32::POINT p, int dx, int dy) { return host::headless::Pixel(p.x + dx, p.y + dy); };
  // A highlighted cell: two black frames, a white one inside, its colour in the middle.
  auto framed = [&](int k) {
    const win32::POINT c = cell(k);
    const int mid = g.size / 2;
    return at(c, 0, mid) == kBlack && at(c, 1, mid) == kBlack && at(c, 2, mid) == kWhite &&
           at(c, g.size - 4, mid) == kWhite && ShowsColor(at(c, mid, mid), static_cast<std::int16_t>(k));
  };
  auto plain = [&](int k) { return ShowsColor(at(cell(k), 0, g.size / 2), static_cast<std::int16_t>(k)); };
  auto gridRow = [&] {
    std::vector<std::uint32_t> row;
    for (int x = g.grid.left + 1; x < g.grid.right; ++x) row.push_back(host::headless::Pixel(x, g.grid.top + 9));
    return row;
  };
  Run(6004, {Do(6004,
                [&](win32::HWND d) {
                  win32::GetWindowRect(win32::GetDlgItem(d, 39), &box);
                  g = LayoutColorSwatchGrid(table->colorMode, table->colorCount, Rect{box.left, box.top, box.right, box.bottom},
                                            Rect{0, 0, 4000, 4000});
                  under = gridRow();
                  strip = host::headless::Pixel(box.right - 3, box.top + 2);
                  host::headless::MoveMouse((box.left + box.right) / 2 - 6, (box.top + box.bottom) / 2);
                  host::headless::PressButton();
                }),
             Do(6004,
                [&](win32::HWND) {
                  ASSERT_GT(g.count, 4);
                  EXPECT_EQ(host::headless::Pixel(box.right - 3, box.top + 2), strip ^ 0xFFFFFF) << "the strip inverted";
                  EXPECT_EQ(host::headless::Pixel(g.grid.left, g.grid.top + 9), kBlack) << "the grid's frame";
                  for (int k = 1; k <= g.count; ++k)
                    EXPECT_TRUE(ShowsColor(at(cell(k), g.size / 2, g.size / 2), static_cast<std::int16_t>(k))) << k;
                  EXPECT_TRUE(framed(3));
                  EXPECT_TRUE(plain(5));
                  const win32::POINT five = cell(5);
                  host::headless::MoveMouse(five.x + g.size / 2, five.y + g.size / 2);
                }),
             Do(6004,
                [&](win32::HWND) {
                  EXPECT_TRUE(framed(5)) << "the frame follows the mouse";
                  EXPECT_TRUE(plain(3)) << "and leaves the cell it was on";
                  host::headless::ReleaseButton();
                }),
             Do(6004,
                [&](win32::HWND) {
                  EXPECT_EQ(gridRow(), under) << "what the grid covered is back";
                  EXPECT_EQ(host::headless::Pixel(box.right - 3, box.top + 2), strip);
                }),
             Cancel(6004)});
}

TEST_F(QueryTest, ObjectAndSetAttributesSwatchesShowTheirColours) {
  const std::int32_t box = Box(10);
  SetObjectAttributeShort(&O(box), 4, kTagColor);
  gQueryObject = box;
  std::uint32_t shown = 0;
  Run(6005, {Do(6005, [&](win32::HWND d) { shown = SwatchPixel(d, 9); }), Cancel(6005)});
  EXPECT_TRUE(ShowsColor(shown, 4)) << std::hex << shown;
  const std::int16_t before = window().colorTable->currentColor;
  window().colorTable->currentColor = 6;
  gSetAttributesMask = kAttrColor;
  Run(5206, {Do(5206, [&](win32::HWND d) { shown = SwatchPixel(d, 9); }), Cancel(5206)});
  EXPECT_TRUE(ShowsColor(shown, 6)) << std::hex << shown;
  // The grid chooses the current colour only while colour is in the set; Cancel puts it back.
  gSetAttributesMask = 0;
  Run(5206, {Do(5206, [&](win32::HWND d) { PickSwatchColor(d, 9, 2); }), Ok(5206)});
  EXPECT_EQ(window().colorTable->currentColor, 6);
  gSetAttributesMask = kAttrColor;
  Run(5206, {Do(5206, [&](win32::HWND d) { PickSwatchColor(d, 9, 2); }), Cancel(5206)});
  EXPECT_EQ(window().colorTable->currentColor, 6);
  Run(5206, {Do(5206, [&](win32::HWND d) { PickSwatchColor(d, 9, 2); }), Ok(5206)});
  EXPECT_EQ(window().colorTable->currentColor, 2);
  ASSERT_GE(window().surfaceStyles->lastIndex, 1);
  EXPECT_EQ(window().surfaceStyles->currentItem, 1) << "the colour's style is the current one";
  window().colorTable->currentColor = before;
}

// Cancel in Set Attributes Options puts back the mapping its Texture Map Options edited;
// OK keeps it.
TEST_F(QueryTest, SetAttributesCancelRestoresTheTextureMapOptions) {
  gSetAttributesMask = kAttrTextureMap;
  const TextureMapping before = gTextureMapOptions;
  Run(5206, {Click(5206, 27), Click(8049, 22), Ok(8049), Cancel(5206)});
  EXPECT_EQ(gTextureMapOptions.flags, before.flags);
  Run(5206, {Click(5206, 27), Click(8049, 22), Ok(8049), Ok(5206)});
  EXPECT_NE(gTextureMapOptions.flags, before.flags);
  gTextureMapOptions = before;
}

TEST_F(QueryTest, ObjectSwatchSetsTheColourCancelAndUndoPutItBack) {
  const std::int32_t box = Box(10);
  gQueryObject = box;
  Run(6005, {Do(6005, [&](win32::HWND d) { PickSwatchColor(d, 9, 4); }), Cancel(6005)});
  EXPECT_EQ(GetObjectAttributeShort(&O(box), kTagColor), 1);
  Run(6005, {Do(6005, [&](win32::HWND d) { PickSwatchColor(d, 9, 4); }), Ok(6005)});
  EXPECT_EQ(GetObjectAttributeShort(&O(box), kTagColor), 4);
  UndoOnce();
  EXPECT_EQ(GetObjectAttributeShort(&O(box), kTagColor), 1);
}

// The screen point of a pop-up box, dx in from its left edge and halfway down.
win32::POINT QueryPopupBoxPoint(win32::HWND d, std::int16_t slot, int dx) {
  Rect box{};
  EXPECT_TRUE(GetDialogPopupBox(d, slot, &box));
  win32::POINT p{box.left + dx, (box.top + box.bottom) / 2};
  win32::ClientToScreen(d, &p);
  return p;
}

// Presses in the box; the menu opens with the current item under the mouse.
void QueryPressPopup(win32::HWND d, std::int16_t slot, win32::POINT* at) {
  *at = QueryPopupBoxPoint(d, slot, 6);
  host::headless::MoveMouse(at->x, at->y);
  host::headless::PressButton();
}

// Lets go one item further down the open menu.
void QueryReleaseOneDown(const win32::POINT& at) {
  host::headless::MoveMouse(at.x, at.y + 18);
  host::headless::ReleaseButton();
}

TEST_F(QueryTest, PopupBoxesOfFaceAndSetAttributesAreDrawnAndTrackTheirMenus) {
  const std::int32_t face = Square(true);
  gQueryObject = face, gQueryEntityIndex = 0, gFaceAreaUnit = 1;
  std::uint32_t frame = 0, inside = 0;
  std::string area;
  win32::POINT at{};
  Run(6004, {Do(6004, [&](win32::HWND d) {
               const win32::POINT edge = QueryPopupBoxPoint(d, 1, -1), middle = QueryPopupBoxPoint(d, 1, 6);
               frame = host::headless::Pixel(edge.x, edge.y), inside = host::headless::Pixel(middle.x, middle.y - 3);
               QueryPressPopup(d, 1, &at);
             }),
             Do(6004, [&](win32::HWND) { QueryReleaseOneDown(at); }), Read(6004, 28, &area), Ok(6004)});
  EXPECT_EQ(frame & 0xFFFFFF, 0u) << "the box is framed in black";
  EXPECT_NE(inside & 0xFFFFFF, 0u);
  EXPECT_EQ(gFaceAreaUnit, 2);
  EXPECT_NEAR(std::stod(area), 96.0 / 144, 1e-3) << area;
  // Set Attributes Options: the ghosting box draws and its menu sets the option; Cancel undoes.
  gSetAttributesMask = kAttrGhosting;
  std::uint8_t chosen = 0;
  Run(5206, {Do(5206, [&](win32::HWND d) {
               const win32::POINT edge = QueryPopupBoxPoint(d, 1, -1);
               frame = host::headless::Pixel(edge.x, edge.y);
               QueryPressPopup(d, 1, &at);
             }),
             Do(5206, [&](win32::HWND) { QueryReleaseOneDown(at); }),
             Do(5206, [&](win32::HWND) { chosen = gGhostingOption; }), Cancel(5206)});
  EXPECT_EQ(frame & 0xFFFFFF, 0u);
  EXPECT_EQ(chosen, 1) << "Ghosted";
  EXPECT_EQ(gGhostingOption, 0) << "Cancel puts it back";
  Run(5206, {Do(5206, [&](win32::HWND d) { QueryPressPopup(d, 1, &at); }), Do(5206, [&](win32::HWND) { QueryReleaseOneDown(at); }),
             Ok(5206)});
  EXPECT_EQ(gGhostingOption, 1);
}

TEST_F(QueryTest, QueryObjectRowsTakeTheirColoursAndTheVolumeItsNote) {
  const RGBColor& w = window().colorTable->fixedColors[12];
  const win32::COLORREF warning = win32::RGB(w.red >> 8, w.green >> 8, w.blue >> 8), plain = win32::RGB(0, 0, 0);
  // A box without its top: not well formed, so no volume; its faces are planar.
  gQueryObject = Box(10, true);
  std::string volume;
  win32::COLORREF formed = 0, planar = 0, area = 0, volumeColor = 0;
  Run(6005, {Click(6005, 34), Read(6005, 31, &volume), Do(6005, [&](win32::HWND d) {
               formed = QueryTextColorOf(d, 16), planar = QueryTextColorOf(d, 24), area = QueryTextColorOf(d, 28), volumeColor = QueryTextColorOf(d, 31);
             }),
             Cancel(6005)});
  EXPECT_EQ(volume, "N/A Object Is Not Well Formed");
  EXPECT_EQ(formed, warning);
  EXPECT_EQ(planar, plain);
  EXPECT_EQ(area, plain);
  EXPECT_EQ(volumeColor, warning);
  // A closed cube: every row plain once calculated.
  gQueryObject = Box(12);
  Run(6005, {Click(6005, 34), Read(6005, 31, &volume), Do(6005, [&](win32::HWND d) {
               formed = QueryTextColorOf(d, 16), volumeColor = QueryTextColorOf(d, 31);
             }),
             Cancel(6005)});
  EXPECT_NE(volume.find("1"), std::string::npos) << volume;
  EXPECT_EQ(formed, plain);
  EXPECT_EQ(volumeColor, plain);
}


// A C-curve's options button opens 5062 on the curve's own settings; Cancel there and in
// Query Object leaves the object, the settings and the journal as they were.
TEST_F(QueryTest, CurveOptionsButtonOpensItsDialogAndCancelChangesNothing) {
  const std::int32_t curve = Square(false);
  ObjectRecord& c = O(curve);
  c.controls = reinterpret_cast<ControlRecord*>(NewPtrClear(sizeof(ControlRecord)));
  c.controlCapacity = 1, c.lastControl = 0;
  c.controls[0].curveType = 2, c.controls[0].degree = 3, c.controls[0].pointCount = 5;
  c.controls[0].smoothInterval = 2, c.controls[0].lastKnot = -1, c.controls[0].lastWeight = -1;
  c.controls[0].lastControlPoint = -1, c.controls[0].lastCurvePoint = -1;
  gQueryObject = curve;
  const std::uint8_t type = gCurveType[2];
  const std::int16_t degree = gCurveDegree[2];
  const std::int32_t before = Newest(), segments = c.lastSegment;
  std::string title, shown;
  bool opened = false;
  const auto result = Run(6005, optionstest::Steps({{Read(6005, 10, &title), Click(6005, 10)},
                                                    {Do(5062, [&](win32::HWND) { opened = true; }), Read(5062, 17, &shown),
                                                     Cancel(5062), Cancel(6005)}}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(title, "Smoothing...");
  EXPECT_TRUE(opened);
  EXPECT_EQ(shown, "3");
  EXPECT_EQ(gCurveType[2], type);
  EXPECT_EQ(gCurveDegree[2], degree);
  EXPECT_EQ(Newest(), before);
  EXPECT_EQ(O(curve).lastSegment, segments);
  EXPECT_EQ(O(curve).controls[0].degree, 3);
  // A plain box has no such button: it is moved out of the dialog.
  gQueryObject = Box(10);
  Rect button{};
  Run(6005, {Do(6005, [&](win32::HWND d) { GetDialogItemRect(d, 10, &button); }), Cancel(6005)});
  EXPECT_GE(button.left, 1000);
}

// C-curves and C-meshes made by their tools (constructed at once, no interactive edit).
class QueryControls : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    ResetCurveMeshSettings();
    gCurveInterface = 1, gCMeshInterface = 1;
  }
  void TearDown() override {
    FreeCurveWorkArea();
    ResetCurveMeshSettings();
    QueryTest::TearDown();
  }
  // An open zigzag line of n points at the height y0.
  static std::int32_t Zigzag(int n, double y0) {
    std::vector<ModelPoint> points;
    std::vector<std::int32_t> ring;
    for (int i = 0; i < n; ++i) points.push_back({10.0 * i, y0 + (i % 2 ? 10.0 : 0.0), 0}), ring.push_back(i);
    const std::int32_t index = Build(points, {ring}, false);
    ObjectRecord& o = O(index);
    o.segments[o.outlines[0].firstSegment].previous = -1;
    o.segments[o.lastSegment].next = -1;
    return index;
  }
  static void Pick(std::int32_t object) {
    ASSERT_EQ(AddToPickList(kQuerySlot, window().pickList, 0, 0, 0, 0, kPickObject, object, -1, nullptr), 1);
  }
};

// OK in 5062 and in Query Object rebuilds the curve with the new degree and point count
// in one undo step; the curve settings come back afterwards.
TEST_F(QueryControls, CurveOptionsOkRebuildsTheCurveInOneStep) {
  const std::int32_t curve = Zigzag(5, 0);
  gCurveType[2] = 2, gCurveDegree[2] = 3, gCurvePointCount[2] = 40;
  Pick(curve);
  ASSERT_EQ(SmoothCurveTool(kQuerySlot, 0, 0), 1);
  ASSERT_NE(O(curve).controls, nullptr);
  ASSERT_EQ(O(curve).lastPoint, 39);
  gCurveDegree[2] = 4, gCurvePointCount[2] = 12;
  gQueryObject = curve;
  const std::int32_t before = Newest();
  const auto result = Run(6005, optionstest::Steps({{Click(6005, 10)}, Fill(5062, 17, "2"), Fill(5062, 18, "20"),
                                                    {Ok(5062), Ok(6005)}}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(O(curve).controls[0].degree, 2);
  EXPECT_EQ(O(curve).lastPoint, 19);
  EXPECT_EQ(gCurveDegree[2], 4) << "the settings are put back";
  EXPECT_EQ(gCurvePointCount[2], 12);
  EXPECT_GT(Newest(), before);
  UndoOnce();
  EXPECT_EQ(O(curve).controls[0].degree, 3);
  EXPECT_EQ(O(curve).lastPoint, 39);
}

// Object Attributes offers "Always Render C-Meshes Smooth" for a uniform controlled mesh
// and not for a plain object; turning it off stores SMTH flag 64.
TEST_F(QueryControls, AlwaysRenderSmoothOfferedForControlledMeshesOnly) {
  gCMeshLengthMethod = 1, gCMeshLengthSegments = 6, gCMeshDepthMethod = 1, gCMeshDepthSegments = 4;
  const std::int32_t a = Zigzag(5, 0), b = Zigzag(5, 30), c = Zigzag(5, 60);
  for (std::int32_t l : {a, b, c}) Pick(l);
  const std::int32_t mesh = CreateCMeshTool(kQuerySlot, 0, 0, 0);
  ASSERT_GE(mesh, 0);
  ClearPickList(kQuerySlot, window().pickList, 0);
  gQueryObject = mesh;
  bool offered = false;
  Run(6005, {Click(6005, 19), Do(6006, [&](win32::HWND d) { offered = IsItemActive(d, 29); }), Click(6006, 29),
             Ok(6006), Ok(6005)});
  EXPECT_TRUE(offered);
  SmoothingOptions stored{};
  ASSERT_EQ(GetObjectSmoothing(&O(mesh), O(mesh).ring, &stored), 0);
  EXPECT_TRUE(stored.flags & kSmoothMeshesNotAlways);
  gQueryObject = Box(10);
  Run(6005, {Click(6005, 19), Do(6006, [&](win32::HWND d) { offered = IsItemActive(d, 29); }), Cancel(6006),
             Cancel(6005)});
  EXPECT_FALSE(offered);
}

// OK in 5063 rebuilds the mesh with the smoothing its 5064 records hold: the mesh is the one
// a new mesh made with that smoothing is, and its stored parameters take the depth smoothing
// it was built with; one Undo takes the whole change back. A row's own smoothing (a length
// record) reaches that row's part of the mesh and no other.
TEST_F(QueryControls, MeshOptionsOkRebuildsTheMeshAndStoresItsDepthSmoothing) {
  gCMeshLengthMethod = 1, gCMeshLengthSegments = 6, gCMeshDepthMethod = 1, gCMeshDepthSegments = 4;
  gCurveType[0] = gCurveType[1] = 2, gCurveDegree[0] = gCurveDegree[1] = 2;
  // Four rows, so that a depth degree of 3 has a curve to make.
  const std::vector<std::int32_t> lines = {Zigzag(5, 0), Zigzag(5, 30), Zigzag(5, 60), Zigzag(5, 90)};
  auto makeMesh = [&] {
    for (std::int32_t l : lines) Pick(l);
    return CreateCMeshTool(kQuerySlot, 0, 0, 0);
  };
  auto points = [](std::int32_t i) { return std::vector<ModelPoint>(O(i).points, O(i).points + O(i).lastPoint + 1); };
  auto same = [](const std::vector<ModelPoint>& x, const std::vector<ModelPoint>& y, std::size_t from, std::size_t n) {
    if (x.size() < from + n || y.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
      if (std::fabs(x[i].x - y[i].x) > 1e-9 || std::fabs(x[i].y - y[i].y) > 1e-9 || std::fabs(x[i].z - y[i].z) > 1e-9)
        return false;
    return true;
  };
  const std::int32_t mesh = makeMesh();
  ASSERT_GE(mesh, 0) << ::testing::PrintToString(Errors());
  ASSERT_NE(O(mesh).controlParameters, nullptr);
  const ControlParameters kept = *O(mesh).controlParameters;
  const std::int32_t faces = O(mesh).lastFace;
  ASSERT_EQ(kept.curveOption3, 2);
  gQueryObject = mesh;
  const std::int32_t before = Newest();
  std::string shown;
  const auto result =
      Run(6005, optionstest::Steps({{Click(6005, 10)}, {Click(5063, 19)}, {Read(5064, 29, &shown)}, Fill(5064, 29, "3"),
                                    {Ok(5064)}, Fill(5063, 15, "6"), {Ok(5063), Ok(6005)}}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown, "2");
  const ControlParameters& now = *O(mesh).controlParameters;
  EXPECT_EQ(now.curveOption3, 3) << "the depth degree of 5064";
  EXPECT_EQ(now.curveOption2, kept.curveOption2);
  EXPECT_NE(O(mesh).lastFace, faces) << "six rows of depth segments";
  EXPECT_EQ(gCurveDegree[1], 2);
  EXPECT_GT(Newest(), before);
  const std::vector<ModelPoint> rebuilt = points(mesh);
  UndoOnce();
  EXPECT_EQ(O(mesh).lastFace, faces);
  EXPECT_EQ(O(mesh).controlParameters->curveOption3, 2);
  // A new mesh with depth degree 3 and six depth segments is the rebuilt one.
  gCurveDegree[1] = 3, gCMeshDepthSegments = 6;
  const std::int32_t fresh = makeMesh();
  ASSERT_GT(fresh, mesh);
  EXPECT_TRUE(same(points(fresh), rebuilt, 0, rebuilt.size())) << "built with the depth smoothing it stores";

  // Row 0's own degree 3 (length record 1): the mesh's first row is a degree 3 row's, its
  // last row stays as the fourth line's.
  const std::size_t width = 7;  // six length segments
  const std::vector<ModelPoint> withRows = points(fresh);
  gQueryObject = fresh;
  Run(6005, optionstest::Steps({{Click(6005, 10)}, {Click(5063, 16)}, Fill(5064, 29, "3"), {Ok(5064), Ok(5063), Ok(6005)}}));
  const std::vector<ModelPoint> rowChanged = points(fresh);
  gCurveDegree[0] = 3;
  const std::int32_t third = makeMesh();
  ASSERT_GT(third, fresh);
  EXPECT_TRUE(same(rowChanged, points(third), 0, width)) << "row 0 smoothed with its own degree 3";
  EXPECT_FALSE(same(rowChanged, withRows, 0, width));
  EXPECT_TRUE(same(rowChanged, withRows, withRows.size() - width, width)) << "the last row as it was";
}


// Cancel in Query: C-Mesh Options takes back what its Length Smoothing... dialog changed:
// opened again in the same query, that smoothing shows its old degree.
TEST_F(QueryControls, MeshOptionsCancelTakesBackTheSmoothingItsNestedDialogChanged) {
  gCMeshLengthMethod = 1, gCMeshLengthSegments = 6, gCMeshDepthMethod = 1, gCMeshDepthSegments = 4;
  gCurveType[0] = gCurveType[1] = 2, gCurveDegree[0] = gCurveDegree[1] = 2;
  const std::int32_t a = Zigzag(5, 0), b = Zigzag(5, 30), c = Zigzag(5, 60);
  for (std::int32_t l : {a, b, c}) Pick(l);
  const std::int32_t mesh = CreateCMeshTool(kQuerySlot, 0, 0, 0);
  ASSERT_GE(mesh, 0) << ::testing::PrintToString(Errors());
  gQueryObject = mesh;
  std::string first, again;
  Run(6005, optionstest::Steps({{Click(6005, 10)}, {Click(5063, 16)}, {Read(5064, 29, &first)}, Fill(5064, 29, "3"),
                                {Ok(5064)}, {Cancel(5063)}, {Click(6005, 10)}, {Click(5063, 16)},
                                {Read(5064, 29, &again), Cancel(5064), Cancel(5063), Cancel(6005)}}));
  EXPECT_EQ(first, "2");
  EXPECT_EQ(again, "2") << "the cancelled change is gone";
}

// The Query tool chosen from its palette the user's way, with the pick level, and clicks
// posted at the window pixels of model points.
class QueryToolTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // Faces are picked by a click inside them (not by two of their edges).
    savedFaceMethod_ = gPickFaceMethod;
    gPickFaceMethod = 1;
    gQueryMode = 0;
    SelectTool(345);
    Pump();
  }
  void TearDown() override {
    SelectTool(264);
    SelectTool(190);
    gPickFaceMethod = savedFaceMethod_;
    QueryTest::TearDown();
  }
  std::int16_t savedFaceMethod_ = 0;
  // The screen point of a model point in the window.
  static Point ScreenOf(ModelPoint p) {
    for (std::int32_t i = 0; i <= *window().project.lastObject; ++i)
      if (ObjectSlotInUse(&window().project.objects[i])) UpdateObjectProjection(kQuerySlot, i);
    Point out{};
    WorldToWindowPoint(kQuerySlot, &p, &out);
    SetPort(window().window);
    LocalToGlobal(&out);
    return Point{out.h + gGlobalOrigin.x, out.v + gGlobalOrigin.y};
  }
  // Clicks at the model point with the pick level chosen and runs the dialogs' steps.
  void ClickWithQuery(std::int16_t level, ModelPoint at, std::vector<Step> steps) {
    SelectTool(static_cast<std::int16_t>(260 + level));
    SelectTool(345);
    const Point g = ScreenOf(at);
    RunWith(
        [&] {
          host::headless::AdvanceClock(2000);
          host::headless::MoveMouse(g.h, g.v);
          host::headless::Click(g.h, g.v);
          Pump();
        },
        std::move(steps));
  }
  static void Pick(std::int16_t kind, std::int32_t object, std::int32_t sub) {
    std::int16_t index = -1;
    AddToPickList(kQuerySlot, window().pickList, 0, 0, 0, 0, kind, object, sub, &index);
  }
  // A length as the query dialogs show it.
  static std::string AsLength(double value) {
    char text[kUnitTextSize] = {};
    FormatValueByKind(&value, text, kValueLengthAligned);
    return text;
  }
};

// A click with nothing picked queries what lies under it and clears that pick after the
// dialog; a click on empty space opens nothing.
TEST_F(QueryToolTest, OwnPickIsQueriedAndClearedEmptySpaceOpensNothing) {
  const std::int32_t face = Square(false);
  std::string edges;
  ClickWithQuery(kPickFace, {5, 5, 0}, {Read(6004, 15, &edges), Ok(6004)});
  EXPECT_EQ(edges, "4");
  EXPECT_EQ(gQueryObject, face);
  EXPECT_EQ(window().pickList->last, -1) << "the tool's own pick is cleared";
  ClickWithQuery(kPickFace, {60, 60, 0}, {});
  EXPECT_EQ(window().pickList->last, -1);
}

// A pick list made beforehand is queried in pick order and kept; Cancel in the first
// dialog leaves the later entries unqueried; a group entry is refused in the log and the
// entries after it are still queried.
TEST_F(QueryToolTest, PickListInPickOrderCancelStopsAndGroupsAreRefused) {
  const std::int32_t face = Square(false), box = Box(10);
  Pick(kPickFace, face, 0);
  Pick(kPickPoint, box, 1);
  std::vector<int> order;
  ClickWithQuery(kPickFace, {60, 60, 0},
                 {Do(6004, [&](win32::HWND) { order.push_back(6004); }), Ok(6004),
                  Do(6001, [&](win32::HWND) { order.push_back(6001); }), Cancel(6001)});
  EXPECT_EQ(order, (std::vector<int>{6004, 6001}));
  EXPECT_EQ(window().pickList->last, 1) << "a pick list made beforehand stays";
  order.clear();
  ClickWithQuery(kPickFace, {60, 60, 0}, {Do(6004, [&](win32::HWND) { order.push_back(6004); }), Cancel(6004)});
  EXPECT_EQ(order, (std::vector<int>{6004})) << "Cancel ends the loop before Query Point";
  ClearPickList(kQuerySlot, window().pickList, 0);
  Pick(kPickGroup, box, -1);
  Pick(kPickObject, face, -1);
  RecordedErrors().clear();
  ClickWithQuery(kPickFace, {60, 60, 0}, {Cancel(6005)});
  EXPECT_EQ(Errors(), (std::vector<int>{128031}));
}

// Query Segment: its two end points edited in place move the shared points, its length
// follows them, and OK leaves one step that Undo takes back.
TEST_F(QueryToolTest, QuerySegmentEditsBothEndsAndShowsTheLength) {
  const std::int32_t box = Box(10);
  const std::int32_t before = Newest();
  std::string length, lengthAfter, endX;
  ClickWithQuery(kPickSegment, {5, 0, 0},
                 optionstest::Steps({{Read(6002, 19, &length), Read(6002, 14, &endX)},
                                     Fill(6002, 14, "40"),
                                     {Click(6002, 15), Read(6002, 19, &lengthAfter), Ok(6002)}}));
  EXPECT_EQ(length, AsLength(10));
  ASSERT_EQ(gQueryObject, box);
  const ObjectRecord& o = O(box);
  const SegmentRecord& s = o.segments[gQueryEntityIndex];
  const ModelPoint& a = o.points[s.startPoint];
  const ModelPoint& b = o.points[o.segments[s.next].startPoint];
  EXPECT_NEAR(b.x, 40, 1e-9) << "the end point's X";
  EXPECT_EQ(lengthAfter, AsLength(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y))));
  // The point is shared: the other faces' segments at it moved too.
  std::int32_t users = 0;
  for (std::int32_t k = 0; k <= o.lastSegment; ++k)
    if (o.points[o.segments[k].startPoint].x > 39) ++users;
  EXPECT_EQ(users, 3) << "a box corner starts three segments";
  EXPECT_NE(Newest(), before);
  UndoOnce();
  EXPECT_EQ(Newest(), before);
  for (std::int32_t k = 0; k <= O(box).lastPoint; ++k) EXPECT_LE(O(box).points[k].x, 10);
}

// Strict Planarity measures from the first corners of a face: a flat face whose first
// three points lie on a line is planar, and a solid made of such faces is counted planar
// and gets its volume.
TEST_F(QueryToolTest, StrictPlanarityOfFacesWhoseFirstPointsRunStraight) {
  const std::int32_t face = Build({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 1, 2, 3, 4}}, false);
  std::string planar;
  ClickWithQuery(kPickFace, {5, 5, 0}, {Click(6004, 36), Read(6004, 30, &planar), Cancel(6004)});
  ASSERT_EQ(gQueryObject, face);
  EXPECT_EQ(planar, "Yes");
  // A box of side 10 whose bottom and front faces share an edge split at m (point 8).
  std::vector<ModelPoint> points;
  for (int i = 0; i < 8; ++i) points.push_back({40 + 10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
  points.push_back({45, 0, 0});
  const std::int32_t box = Build(points, {{0, 8, 1, 3, 2}, {0, 4, 5, 1, 8}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3},
                                          {4, 6, 7, 5}});
  std::string count, volume;
  ClickWithQuery(kPickObject, {50, 5, 0},
                 {Click(6005, 25), Click(6005, 34), Read(6005, 24, &count), Read(6005, 31, &volume), Cancel(6005)});
  ASSERT_EQ(gQueryObject, box);
  EXPECT_EQ(count, "0");
  EXPECT_NEAR(std::fabs(std::stod(volume)) * 1728, 1000, 1) << volume;  // cubic feet to three decimals
  EXPECT_EQ(gStrictPlanarity, 0) << "Cancel puts Strict Planarity back";
}

}  // namespace
}  // namespace querytest
