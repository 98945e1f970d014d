// Rounding Options and Rounding Preview driven by a scripted user, and controlled
// rounding through them: the copy with its record, the operand ghosted, editing the
// result in place, Cancel bringing the option bytes back, and unmarking making it plain;
// marking, clearing and editing edges by clicks in the preview pane; a controlled record
// written and read back rebuilding the same object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "files/objectrecords.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/toolsettings.h"
#include "model/topology.h"
#include "model/undo.h"
#include "solids/roundrecord.h"
#include "tests/options/options_fixture.h"
#include "tools/options/querytool.h"
#include "tools/solids/rounding.h"
#include "tools/solids/roundingdialogs.h"
#include "toolbox/resources.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/previewpanes.h"

namespace optionstest {
namespace {

constexpr std::int32_t kRoundingOptions = 5028;
constexpr std::int32_t kRoundingPreview = 2983;
constexpr const char* kOddPoints = "Invalid Value. Number of Rounding Points Must Be A Even Number.";

class RoundingDialogs : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    gRoundingTypeOption = 1;
    gRoundingPointsOption = 4;
    gRoundingRadiusOption = 1;
  }
  void TearDown() override {
    gPreviewClickMode = 0;  // a test that leaves Edit mode on would turn the next one's clicks into edits
    gRoundingTypeOption = 1;
    gRoundingMethodOption = 1;
    gRoundingPointsOption = 4;
    gRoundingRadiusOption = 48;
    OptionsTest::TearDown();
  }
  static ObjectRecord& Obj(std::int32_t i) { return window().project.objects[i]; }
  static std::int32_t LastObject() { return *window().project.lastObject; }
  // The box [0, 10]^3 (points 0 to 7, then any more given), faces clockwise from
  // outside, mates paired.
  static std::int32_t RoundingBox(const std::vector<std::vector<std::int32_t>>& faces = {{0, 1, 3, 2},
                                                                                         {4, 6, 7, 5},
                                                                                         {0, 4, 5, 1},
                                                                                         {2, 3, 7, 6},
                                                                                         {0, 2, 6, 4},
                                                                                         {1, 5, 7, 3}},
                                  const std::vector<ModelPoint>& more = {}) {
    EXPECT_EQ(GrowObjectArray(2, 1), 0);
    const std::int32_t index = ++*window().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(2, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = Obj(index);
    for (int i = 0; i < 8; ++i) {
      const ModelPoint p{10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)};
      AddObjectPoint(&o, &p);
    }
    for (const ModelPoint& p : more) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()), 1);
    LinkMateSegments(&o);
    AddNewObjectToGroupTree(2);
    DrawNewObjectInViews(2, index);
    return index;
  }
  void RoundPicked(std::int32_t object, std::vector<Step> steps) {
    std::int16_t entry = -1;
    AddToPickList(2, window().pickList, 0, 0, 0, 0, kPickObject, object, -1, &entry);
    RunWith([] { DoRoundingTool(2, -10000, -10000); }, std::move(steps));
  }
  // Marks (mode 1) or clears (mode 3) every edge of the edited object's shape.
  static Step EveryEdge(std::int16_t mode) {
    return Do(kRoundingPreview, [mode](win32::HWND) {
      ObjectRecord& o = Obj(gRoundingObject);
      for (std::int32_t s = 0; s <= o.rounding->shape->lastSegment; ++s)
        if (s < o.rounding->shape->segments[s].mate || mode == 3) SetRoundingItem(2, &o, mode, s, 4, 1);
    });
  }
  static bool RoundingWellFormed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t m = o.segments[s].mate;
      if (m < 0 || o.segments[m].mate != s) return false;
    }
    return o.lastFace >= 0;
  }
};

TEST_F(RoundingDialogs, OddPointCountsAreRefusedInBothDialogs) {
  gRoundingTypeOption = 0;
  Run(kRoundingOptions, Steps({Fill(kRoundingOptions, 15, "5"), {Ok(kRoundingOptions), Cancel(kRoundingOptions)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{kOddPoints});
  EXPECT_EQ(gRoundingPointsOption, 4);
  // Controlled rounding greys the plain choices and offers the status of objects.
  bool methodActive = true, statusActive = false;
  Run(kRoundingOptions, {Click(kRoundingOptions, 5), Do(kRoundingOptions, [&](win32::HWND d) {
                           methodActive = Enabled(d, 6);
                           statusActive = Enabled(d, 19);
                         }),
                         Ok(kRoundingOptions)});
  EXPECT_FALSE(methodActive);
  EXPECT_TRUE(statusActive);
  EXPECT_EQ(gRoundingTypeOption, 1);

  const std::int32_t box = RoundingBox();
  RoundPicked(box, Steps({Fill(kRoundingPreview, 10, "5"), {Ok(kRoundingPreview), Cancel(kRoundingPreview)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{kOddPoints});
  EXPECT_EQ(LastObject(), box) << "nothing marked, no new object";
}

// Black pixels inside an item's rectangle (inset); gray ones along its left and bottom
// sides (below the title).
int RoundingItemInk(win32::HWND d, int item) {
  win32::RECT r{};
  win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
  int dark = 0;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x) dark += (host::headless::Pixel(x, y) & 0xFFFFFF) == 0;
  return dark;
}
int RoundingFrameGray(win32::HWND d, int item) {
  win32::RECT r{};
  win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
  int gray = 0;
  for (int y = r.top + 12; y < r.bottom - 1; ++y) gray += (host::headless::Pixel(r.left, y) & 0xFFFFFF) == 0x808080;
  for (int x = r.left + 1; x < r.right - 1; ++x) gray += (host::headless::Pixel(x, r.bottom - 1) & 0xFFFFFF) == 0x808080;
  return gray;
}

// The method and stitch pictures and the group frames of Rounding Options are drawn, the
// type radios under the frames still take clicks, and Rounding Preview shows its picture.
// A radius below the least length the unit format tells apart (1/16" here) is refused
// with the field's message and the radius stays.
TEST_F(RoundingDialogs, ARadiusBelowTheUnitsLeastLengthIsRefused) {
  gRoundingTypeOption = 0;
  const double radius = gRoundingRadiusOption;
  Run(kRoundingOptions, Steps({Fill(kRoundingOptions, 14, "0.01"), {Ok(kRoundingOptions), Cancel(kRoundingOptions)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Invalid Value.", 0), 0u) << messages_[0];
  EXPECT_EQ(gRoundingRadiusOption, radius);
  gRoundingTypeOption = 1;
}

TEST_F(RoundingDialogs, TheDialogsDrawTheirPicturesAndGroupFrames) {
  gRoundingTypeOption = 1;
  std::vector<int> ink;
  int plainFrame = 0, stitchFrame = 0;
  win32::RECT plain{}, stitch{};
  Run(kRoundingOptions, {Do(kRoundingOptions, [&](win32::HWND d) {
                           for (int item : {26, 27, 28, 30}) ink.push_back(RoundingItemInk(d, item));
                           plainFrame = RoundingFrameGray(d, 29);
                           stitchFrame = RoundingFrameGray(d, 31);
                           win32::GetWindowRect(win32::GetDlgItem(d, 29), &plain);
                           win32::GetWindowRect(win32::GetDlgItem(d, 31), &stitch);
                         }),
                         Click(kRoundingOptions, 24), Ok(kRoundingOptions)});
  ASSERT_EQ(ink.size(), 4u);
  for (std::size_t i = 0; i < ink.size(); ++i) EXPECT_GT(ink[i], 30) << "picture " << i;
  EXPECT_NE(ink[0], ink[1]);
  EXPECT_NE(ink[1], ink[2]);
  EXPECT_GT(plainFrame, (plain.bottom - plain.top + plain.right - plain.left) * 3 / 4);
  EXPECT_GT(stitchFrame, (stitch.bottom - stitch.top + stitch.right - stitch.left) * 3 / 4);
  EXPECT_EQ(gRoundingTypeOption, 2) << "Stitch Rounding takes its click inside the frame";
  Run(kRoundingOptions, {Click(kRoundingOptions, 4), Ok(kRoundingOptions)});
  EXPECT_EQ(gRoundingTypeOption, 0);
  gRoundingTypeOption = 1;

  const std::int32_t box = RoundingBox();
  int previewInk = 0;
  RoundPicked(box, {Do(kRoundingPreview, [&](win32::HWND d) { previewInk = RoundingItemInk(d, 26); }),
                    Cancel(kRoundingPreview)});
  EXPECT_GT(previewInk, 30);
}

// The nine view and tool buttons under the preview pane show their pictures, each its own.
TEST_F(RoundingDialogs, ThePreviewsViewButtonsShowTheirPictures) {
  const std::int32_t box = RoundingBox();
  std::vector<std::vector<std::uint32_t>> cells;
  RoundPicked(box, {Do(kRoundingPreview,
                       [&](win32::HWND d) {
                         // The pane is square at the top of its item, the buttons under it.
                         win32::RECT item{};
                         win32::GetWindowRect(win32::GetDlgItem(d, 4), &item);
                         const win32::POINT row{item.left, item.top + gRoundingPaneRect.bottom - gRoundingPaneRect.top};
                         for (int i = 0; i < 9; ++i) {
                           std::vector<std::uint32_t> cell;
                           for (int y = 2; y < 16; ++y)
                             for (int x = 2; x < 16; ++x)
                               cell.push_back(host::headless::Pixel(row.x + i * 19 + x, row.y + y) & 0xFFFFFF);
                           cells.push_back(cell);
                         }
                       }),
                    Cancel(kRoundingPreview)});
  ASSERT_EQ(cells.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    int ink = 0;
    for (std::uint32_t c : cells[i]) ink += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 200;
    EXPECT_GT(ink, 10) << "button " << i + 1 << " shows nothing";
    for (int j = 0; j < i; ++j) EXPECT_NE(cells[i], cells[j]) << "buttons " << j + 1 << " and " << i + 1 << " look alike";
  }
}

TEST_F(RoundingDialogs, ControlledRoundingMakesAnEditableCopyAndUnmarkingMakesItPlain) {
  const std::int32_t box = RoundingBox();
  RoundPicked(box, {EveryEdge(1), Ok(kRoundingPreview)});
  ASSERT_EQ(LastObject(), box + 1);
  const std::int32_t rounded = box + 1;
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_TRUE(RoundingWellFormed(Obj(rounded)));
  EXPECT_LT(std::fabs(ObjectVolume(&Obj(rounded), nullptr)), 1000);
  EXPECT_EQ(Obj(rounded).rounding->shape->lastPoint, 7);
  EXPECT_TRUE(GetObjectAttributeShort(&Obj(box), kTagObjectFlags) & kObjectGhosted);

  // Cancel after Use Distance and Bevel brings both bytes back; the object is edited in place.
  const std::int32_t points = Obj(rounded).lastPoint;
  RoundPicked(rounded, {Click(kRoundingPreview, 7), Click(kRoundingPreview, 11), Cancel(kRoundingPreview)});
  EXPECT_EQ(LastObject(), rounded);
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundUseDistance], 0);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundBevel], 0);
  EXPECT_EQ(Obj(rounded).lastPoint, points);

  // A bigger value on one edge through Edit's values; then every mark cleared.
  std::int16_t count = 0;
  double value = 0;
  EXPECT_EQ(GetRoundingItemValues(&Obj(rounded), 1, 0, &count, &value), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(value, 1);
  RoundPicked(rounded, {EveryEdge(3), Ok(kRoundingPreview)});
  EXPECT_EQ(Obj(rounded).rounding, nullptr) << "plain again";
  EXPECT_NEAR(std::fabs(ObjectVolume(&Obj(rounded), nullptr)), 1000, 1e-9);
}

// Query's Object Options on a rounded object whose shape is not planar asks whether to go
// on; No leaves the object as it was and the busy cursor ended while Query stays open.
TEST_F(RoundingDialogs, DecliningTheNonPlanarQuestionFromQueryEndsTheBusyCursor) {
  const std::int32_t box = RoundingBox();
  RoundPicked(box, {EveryEdge(1), Ok(kRoundingPreview)});
  const std::int32_t rounded = box + 1;
  ASSERT_EQ(LastObject(), rounded);
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  Obj(rounded).rounding->shape->points[7].z = 12;  // three faces of the shape bend
  const std::int32_t points = Obj(rounded).lastPoint, last = LastObject();
  gQueryObject = rounded;
  int spinning = -1;
  Run(6005, {Click(6005, 10), Click(2001, cancel), Do(6005, [&](win32::HWND) { spinning = gBusySpinning; }),
             Cancel(6005)});
  EXPECT_EQ(spinning, 0) << "the busy cursor is still on";
  EXPECT_EQ(LastObject(), last);
  EXPECT_EQ(Obj(rounded).lastPoint, points);
}

// The pane position of a shape point or of an edge's middle, and its place on the screen.
struct PanePlace {
  std::int32_t h = 0, v = 0;
  int x = 0, y = 0;
};
PanePlace PreviewPlace(win32::HWND d, double h, double v) {
  win32::RECT screen{};
  win32::GetWindowRect(win32::GetDlgItem(d, 4), &screen);
  Rect local{};
  GetDialogItemRect(d, 4, &local);
  PanePlace p;
  p.h = static_cast<std::int32_t>(std::lround(h));
  p.v = static_cast<std::int32_t>(std::lround(v));
  p.x = p.h - local.left + screen.left;
  p.y = p.v - local.top + screen.top;
  return p;
}
// The edge (segment below its mate) whose middle lies farthest from every other edge
// and point in the pane, so that clicks and pixels there belong to it alone.
std::int32_t ClearestPreviewEdge(const ObjectRecord& shape, double* h, double* v) {
  const auto& at = gPreviewPoints;
  auto end = [&](std::int32_t s) { return shape.segments[shape.segments[s].next].startPoint; };
  std::int32_t best = -1;
  double clearance = -1;
  for (std::int32_t s = 0; s <= shape.lastSegment; ++s) {
    if (s > shape.segments[s].mate) continue;
    const std::int32_t a = shape.segments[s].startPoint, b = end(s);
    const double mh = (at[2 * a] + at[2 * b]) / 2.0, mv = (at[2 * a + 1] + at[2 * b + 1]) / 2.0;
    double nearest = 1e9;
    for (std::int32_t i = 0; i <= shape.lastPoint; ++i)
      nearest = std::min(nearest, std::hypot(mh - at[2 * i], mv - at[2 * i + 1]));
    for (std::int32_t t = 0; t <= shape.lastSegment; ++t) {
      if (t == s || t == shape.segments[s].mate) continue;
      const std::int32_t c = shape.segments[t].startPoint, e = end(t);
      const double dx = at[2 * e] - at[2 * c], dy = at[2 * e + 1] - at[2 * c + 1];
      const double len2 = dx * dx + dy * dy;
      double u = len2 > 0 ? ((mh - at[2 * c]) * dx + (mv - at[2 * c + 1]) * dy) / len2 : 0;
      u = std::clamp(u, 0.0, 1.0);
      nearest = std::min(nearest, std::hypot(mh - at[2 * c] - u * dx, mv - at[2 * c + 1] - u * dy));
    }
    if (nearest > clearance) clearance = nearest, best = s, *h = mh, *v = mv;
  }
  return best;
}
std::uint32_t SlotPixel(std::int16_t slot) {
  const RGBColor c = GetEntryColor(gWindowRecords[2].colorTable->palette, slot);
  return (static_cast<std::uint32_t>(c.red >> 8) << 16) | (static_cast<std::uint32_t>(c.green >> 8) << 8) |
         static_cast<std::uint32_t>(c.blue >> 8);
}

TEST_F(RoundingDialogs, ThePaneMarksClearsAndEditsEdgesByClicks) {
  const std::int32_t box = RoundingBox();
  std::int32_t edge = -1;
  PanePlace middle, corner;
  auto shape = [] { return Obj(gRoundingObject).rounding->shape; };
  auto find = [&](win32::HWND d) {
    double h = 0, v = 0;
    edge = ClearestPreviewEdge(*shape(), &h, &v);
    middle = PreviewPlace(d, h, v);
    corner = PreviewPlace(d, gPreviewPoints[0], gPreviewPoints[1]);
    ASSERT_GE(edge, 0);
  };
  auto clickEdge = [&](win32::HWND) { host::headless::Click(middle.x, middle.y); };
  std::int16_t count = 0;
  double value = 0;
  std::uint32_t marked = 0, plain = 0, selected = 0;
  std::string shownCount, shownValue;
  std::int16_t edgeCursor = 0, pointCursor = 0, emptyCursor = 0;
  RoundPicked(box, Steps({{Do(kRoundingPreview, find)},
                          Fill(kRoundingPreview, 9, "2"),
                          Fill(kRoundingPreview, 10, "4"),
                          {Do(kRoundingPreview, clickEdge), Do(kRoundingPreview, [&](win32::HWND) {
                             EXPECT_EQ(GetRoundingItemValues(&Obj(gRoundingObject), 1, edge, &count, &value), 1);
                             marked = host::headless::Pixel(middle.x, middle.y);
                             edgeCursor = RoundingPreviewCursorAt(middle.h, middle.v);
                             pointCursor = RoundingPreviewCursorAt(corner.h, corner.v);
                             emptyCursor = RoundingPreviewCursorAt(gRoundingPaneRect.left + 1, gRoundingPaneRect.top + 1);
                           }),
                           Click(kRoundingPreview, 23), Do(kRoundingPreview, clickEdge),
                           Do(kRoundingPreview, [&](win32::HWND) {
                             EXPECT_EQ(shape()->segments[edge].ring, -1);
                             plain = host::headless::Pixel(middle.x, middle.y);
                           }),
                           Click(kRoundingPreview, 22), Do(kRoundingPreview, clickEdge)},
                          Fill(kRoundingPreview, 9, "3"),
                          Fill(kRoundingPreview, 10, "6"),
                          {Click(kRoundingPreview, 24), Do(kRoundingPreview, clickEdge),
                           Do(kRoundingPreview, [&](win32::HWND d) {
                             shownCount = Text(d, 10);
                             shownValue = Text(d, 9);
                             selected = host::headless::Pixel(middle.x, middle.y);
                           }),
                           Ok(kRoundingPreview)}}));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(marked, SlotPixel(PickByBackgroundLightness(2, 0))) << "a marked edge contrasts with the background";
  EXPECT_EQ(plain, SlotPixel(15));
  EXPECT_EQ(selected, SlotPixel(5));
  EXPECT_NE(marked, plain);
  EXPECT_NE(selected, plain);
  EXPECT_EQ(shownCount, "4");
  EXPECT_EQ(std::stod(shownValue), 2);
  EXPECT_EQ(edgeCursor, 321);
  EXPECT_EQ(pointCursor, 320);
  EXPECT_EQ(emptyCursor, 0);
  // OK stored the edited edge again with the values it showed; the rounded copy exists.
  ASSERT_EQ(LastObject(), box + 1);
  const ObjectRecord& rounded = Obj(box + 1);
  ASSERT_NE(rounded.rounding, nullptr);
  EXPECT_EQ(GetRoundingItemValues(&rounded, 1, edge, &count, &value), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(RoundingWellFormed(rounded));
  EXPECT_GT(rounded.lastPoint, 7);
}

// Query Object's "Rounding..." edits the rounded object in place: Cancel in Query Object
// takes an accepted change back, OK keeps it and one Undo takes it back.
TEST_F(RoundingDialogs, QueryObjectRunsTheRoundingOfItsObject) {
  const std::int32_t box = RoundingBox();
  RoundPicked(box, {EveryEdge(1), Ok(kRoundingPreview)});
  const std::int32_t rounded = box + 1;
  ASSERT_EQ(LastObject(), rounded);
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  const std::int32_t points = Obj(rounded).lastPoint;
  gQueryObject = rounded;
  std::string title;
  EXPECT_EQ(Run(6005, {Do(6005, [&](win32::HWND d) { title = Text(d, 10); }), Click(6005, 10),
                       Click(kRoundingPreview, 11), Ok(kRoundingPreview), Cancel(6005)}),
            0);
  EXPECT_EQ(title, "Rounding...");
  EXPECT_EQ(LastObject(), rounded);
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundBevel], 0);
  EXPECT_EQ(Obj(rounded).lastPoint, points);

  EXPECT_EQ(Run(6005, {Click(6005, 10), Click(kRoundingPreview, 11), Ok(kRoundingPreview), Ok(6005)}), 1);
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundBevel], 1);
  EXPECT_NE(Obj(rounded).lastPoint, points) << "bevelled corners take fewer points";
  UndoLastStep(2, window().journal, window().journalEnd, window().journalNewest, 1);
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundBevel], 0);
  EXPECT_EQ(Obj(rounded).lastPoint, points);
}

TEST_F(RoundingDialogs, AControlledRecordSurvivesSavingAndRebuildsTheSamePoints) {
  const std::int32_t box = RoundingBox();
  RoundPicked(box, {EveryEdge(1), Ok(kRoundingPreview)});
  ASSERT_EQ(LastObject(), box + 1);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(WriteObjectRecord(&Obj(box + 1), f, kCurrentObjectVersion, 4, 1), 0);
  std::rewind(f);
  ASSERT_EQ(GrowObjectArray(2, 1), 0);
  const std::int32_t back = ++*window().project.lastObject;
  ASSERT_EQ(ReadObjectRecord(f, &Obj(back), kCurrentObjectVersion, 4), 0);
  std::fclose(f);
  const ObjectRecord& a = Obj(box + 1);
  ObjectRecord& b = Obj(back);
  ASSERT_NE(b.rounding, nullptr);
  const RoundingRecord& x = *a.rounding;
  const RoundingRecord& y = *b.rounding;
  ASSERT_EQ(x.lastItem, y.lastItem);
  for (std::int32_t i = 0; i <= x.lastItem; ++i) {
    EXPECT_EQ(x.items[i].pointCount, y.items[i].pointCount);
    EXPECT_EQ(x.items[i].radius, y.items[i].radius);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(x.options[i], y.options[i]);
  ASSERT_EQ(x.shape->lastPoint, y.shape->lastPoint);
  ASSERT_EQ(x.shape->lastSegment, y.shape->lastSegment);
  for (std::int32_t i = 0; i <= x.shape->lastPoint; ++i) {
    EXPECT_EQ(x.pointItems[i], y.pointItems[i]);
    EXPECT_EQ(x.shape->points[i].x, y.shape->points[i].x);
    EXPECT_EQ(x.shape->points[i].y, y.shape->points[i].y);
    EXPECT_EQ(x.shape->points[i].z, y.shape->points[i].z);
  }
  for (std::int32_t s = 0; s <= x.shape->lastSegment; ++s)
    EXPECT_EQ(x.shape->segments[s].ring, y.shape->segments[s].ring);

  // Rebuilt from the reopened record as Preview does, it has the same points.
  b.lastFace = b.lastOutline = b.lastSegment = b.lastPoint = -1;
  RoundingRecord* kept = b.rounding;
  b.rounding = nullptr;
  ASSERT_NE(CopyObject(kept->shape, &b), 0);
  b.rounding = kept;
  ASSERT_EQ(BuildRoundedObject(2, &b, back, 1), 1);
  const ObjectRecord& c = Obj(box + 1);
  const ObjectRecord& r = Obj(back);
  ASSERT_EQ(c.lastPoint, r.lastPoint);
  for (std::int32_t i = 0; i <= c.lastPoint; ++i) {
    EXPECT_NEAR(c.points[i].x, r.points[i].x, 1e-12);
    EXPECT_NEAR(c.points[i].y, r.points[i].y, 1e-12);
    EXPECT_NEAR(c.points[i].z, r.points[i].z, 1e-12);
  }
  EXPECT_EQ(c.lastFace, r.lastFace);
}

// Cancel takes back what the dialog did: a first rounding leaves no object though edges
// were marked; an edited object comes back as it was, previews and all, and no undo
// step is left behind.
TEST_F(RoundingDialogs, CancelTakesBackTheRounding) {
  const std::int32_t box = RoundingBox();
  bool plainOffered = false;
  RoundPicked(box, {EveryEdge(1), Do(kRoundingPreview, [&](win32::HWND d) { plainOffered = Enabled(d, 27); }),
                    Cancel(kRoundingPreview)});
  EXPECT_EQ(LastObject(), box) << "no rounded copy";
  EXPECT_FALSE(GetObjectAttributeShort(&Obj(box), kTagObjectFlags) & kObjectGhosted);
  EXPECT_TRUE(plainOffered) << "Make Plain Object is offered from the tool";

  RoundPicked(box, {EveryEdge(1), Ok(kRoundingPreview)});
  const std::int32_t rounded = box + 1;
  ASSERT_EQ(LastObject(), rounded);
  const std::int32_t points = Obj(rounded).lastPoint;
  const std::int32_t journal = *window().journalNewest;
  RoundPicked(rounded, {Click(kRoundingPreview, 11), Click(kRoundingPreview, 5), Cancel(kRoundingPreview)});
  ASSERT_NE(Obj(rounded).rounding, nullptr);
  EXPECT_EQ(Obj(rounded).rounding->options[kRoundBevel], 0);
  EXPECT_EQ(Obj(rounded).lastPoint, points) << "the bevelled preview is gone";
  EXPECT_EQ(*window().journalNewest, journal) << "no step left";
}

// Opened from Query Object the object cannot be made plain there; while the dialog runs
// a refused size check is shown at once, whatever the setting outside it.
TEST_F(RoundingDialogs, FromQueryObjectNoPlainObjectAndErrorsShownAtOnce) {
  const std::int32_t box = RoundingBox();
  RoundPicked(box, {EveryEdge(1), Ok(kRoundingPreview)});
  gQueryObject = box + 1;
  gShowErrorsImmediately = 0;
  bool plainOffered = true;
  std::uint8_t shownInside = 0;
  Run(6005, {Click(6005, 10), Do(kRoundingPreview, [&](win32::HWND d) {
               plainOffered = Enabled(d, 27);
               shownInside = gShowErrorsImmediately;
             }),
             Cancel(kRoundingPreview), Cancel(6005)});
  EXPECT_FALSE(plainOffered);
  EXPECT_EQ(shownInside, 1);
  EXPECT_EQ(gShowErrorsImmediately, 0) << "back as it was";
  gShowErrorsImmediately = 1;
}

// With the size checks delayed, an edge of a face without width (its points on one
// line) is marked without a check; Preview checks first and refuses it (R.21), and the
// dialog stays for the user to put the mark right.
TEST_F(RoundingDialogs, DelayedSizeChecksRunAtPreview) {
  const std::int32_t index = RoundingBox(
      {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1, 8}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}, {0, 8, 1}}, {{5, 0, 0}});
  RecordedErrors().clear();
  const std::int16_t delay = gDelaySizeChecksOption;
  RoundPicked(index, {Click(kRoundingPreview, 25), Do(kRoundingPreview, [](win32::HWND) {
                        ObjectRecord& copy = Obj(gRoundingObject);
                        const ObjectRecord& shape = *copy.rounding->shape;
                        for (std::int32_t s = 0; s <= shape.lastSegment; ++s)
                          if (shape.segments[s].startPoint == 0 &&
                              shape.segments[shape.segments[s].next].startPoint == 1)
                            SetRoundingItem(2, &copy, 1, s, 4, 1);
                      }),
                      Click(kRoundingPreview, 5), Do(kRoundingPreview, [](win32::HWND) {
                        ASSERT_FALSE(RecordedErrors().empty());
                        EXPECT_EQ(RecordedErrors().back().list * 1000 + RecordedErrors().back().index, 138021);
                        EXPECT_EQ(gRoundingPreviewValid, 0);
                      }),
                      Cancel(kRoundingPreview)});
  gDelaySizeChecksOption = delay;
  EXPECT_EQ(LastObject(), index) << "no rounded copy";
}

}  // namespace
}  // namespace optionstest

namespace optionstest {
namespace {

// The pane's pixels on the screen, inside its frame (the view buttons below it left out).
std::vector<std::uint32_t> RoundingPanePixels(win32::HWND d) {
  win32::POINT origin{0, 0};
  win32::ClientToScreen(d, &origin);
  const Rect& r = gRoundingPaneRect;
  std::vector<std::uint32_t> out;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x) out.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
  return out;
}

TEST_F(RoundingDialogs, ThePreviewButtonShowsTheFilletInThePane) {
  const std::int32_t box = RoundingBox();
  PanePlace middle;
  auto find = [&](win32::HWND d) {
    double h = 0, v = 0;
    ASSERT_GE(ClearestPreviewEdge(*Obj(gRoundingObject).rounding->shape, &h, &v), 0);
    middle = PreviewPlace(d, h, v);
  };
  std::vector<std::uint32_t> marked, previewed, redrawn;
  RoundPicked(box, Steps({{Do(kRoundingPreview, find)},
                          Fill(kRoundingPreview, 9, "3"),
                          {Do(kRoundingPreview, [&](win32::HWND) {
                             host::headless::Click(middle.x, middle.y);
                           }),
                           Do(kRoundingPreview, [&](win32::HWND d) { marked = RoundingPanePixels(d); }),
                           Click(kRoundingPreview, 5),
                           Do(kRoundingPreview, [&](win32::HWND d) {
                             previewed = RoundingPanePixels(d);
                             win32::InvalidateRect(d, nullptr, win32::TRUE);
                           }),
                           Do(kRoundingPreview, [&](win32::HWND d) { redrawn = RoundingPanePixels(d); }),
                           Ok(kRoundingPreview)}}));
  ASSERT_FALSE(marked.empty());
  ASSERT_EQ(previewed.size(), marked.size());
  ASSERT_EQ(redrawn.size(), marked.size());
  std::size_t changed = 0, stale = 0;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    changed += previewed[i] != marked[i];
    stale += previewed[i] != redrawn[i];
  }
  EXPECT_GT(changed, 20u) << "the pane shows the fillet";
  EXPECT_EQ(stale, 0u) << "as a redraw of the pane shows it";
}

}  // namespace
}  // namespace optionstest
