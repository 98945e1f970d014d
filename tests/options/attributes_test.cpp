// The attribute tools, their option dialogs with the smoothing controls, Object
// Attributes and the measuring modes in the started program.
#include <cmath>
#include <cstdio>

#include "input/picking.h"
#include "model/picklist.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "tools/materials/mapoptions.h"
#include "materials/texturedialogstate.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "tests/options/query_fixture.h"
#include "tools/edit/attributetools.h"
#include "tools/edit/measure.h"
#include "model/colors.h"
#include "ui/palettewindows.h"
#include "views/projectpoints.h"

namespace querytest {
namespace {

// Runs tools and dialogs against the query window. A test either fills the pick list with Pick and
// calls a tool at 0, 0, or leaves the list empty and passes a point from GlobalOf, so that the
// tool picks for itself.
class AttributeTest : public QueryTest {
 protected:
  // Puts an entry straight into the window's pick list without a click. What sub counts follows
  // from kind: an outline, segment, point or face number, or -1 when the whole object is meant.
  static void Pick(std::int16_t kind, std::int32_t object, std::int32_t sub) {
    std::int16_t index = -1;
    AddToPickList(kQuerySlot, window().pickList, 0, 0, 0, 0, kind, object, sub, &index);
  }
  // The global point of a world point in the window.
  static Point GlobalOf(ModelPoint p) {
    // Only the last object is projected here, so the object to be clicked should be the newest
    // one.
    UpdateObjectProjection(kQuerySlot, *window().project.lastObject);
    Point out{};
    WorldToWindowPoint(kQuerySlot, &p, &out);
    // LocalToGlobal converts through the current port, so the window's port must be set first.
    SetPort(window().window);
    LocalToGlobal(&out);
    return out;
  }
  // Runs a measuring handler and answers the sentences shown (alert 5217).
  std::vector<std::string> Measure(const std::function<void()>& run, int alerts) {
    std::vector<std::string> shown;
    std::vector<Step> steps;
    for (int i = 0; i < alerts; ++i)
      steps.push_back(Do(5217, [&shown](win32::HWND d) {
        shown.push_back(Text(d, 2));
        win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
      }));
    RunWith(run, steps);
    return shown;
  }
};

TEST_F(AttributeTest, ColorToolClearingFaceColorsUndoneByOneStep) {
  const std::int32_t box = Box(10);
  // lastFace is an index, not a count, so the loop includes it.
  for (std::int32_t f = 0; f <= O(box).lastFace; ++f) SetFaceAttributeShort(&O(box), f, 7, kTagColor);
  window().colorTable->currentColor = 3;
  gColorToolOption = 1;
  const Point click = GlobalOf({10, 5, 0});
  gCurrentPickLevel = kPickObject;
  // The pick list is empty, so the tool has to find the box under the click.
  RunAttributeTool(kQuerySlot, click.h, click.v, 314);
  ASSERT_TRUE(Errors().empty());
  for (std::int32_t f = 0; f <= O(box).lastFace; ++f) EXPECT_EQ(GetFaceAttributeShort(&O(box), f, kTagColor, 0), 0);
  EXPECT_EQ(GetObjectAttributeShort(&O(box), kTagColor), 3);
  EXPECT_EQ(window().pickList->last, -1) << "the tool's own pick is cleared";
  // One undo must bring back both the face colours, 7, and the object's colour, 1. If the clearing
  // were a step of its own, one of the two would still show the new state.
  UndoOnce();
  for (std::int32_t f = 0; f <= O(box).lastFace; ++f) EXPECT_EQ(GetFaceAttributeShort(&O(box), f, kTagColor, 0), 7);
  EXPECT_EQ(GetObjectAttributeShort(&O(box), kTagColor), 1);
}

TEST_F(AttributeTest, ClearColorAnswerIsUndoneWithTheColourInOneStep) {
  const std::int32_t box = Box(10);
  for (std::int32_t f = 0; f <= O(box).lastFace; ++f) SetFaceAttributeShort(&O(box), f, 7, kTagColor);
  window().colorTable->currentColor = 3;
  Pick(kPickObject, box, -1);
  // The answer is queued before the tool runs, because the tool asks its question during the call.
  ScriptedAlertItems().push_back(3);  // "Clear Color"
  RunAttributeTool(kQuerySlot, 0, 0, 314);
  EXPECT_EQ(GetFaceAttributeShort(&O(box), 0, kTagColor, 0), 0);
  UndoOnce();
  for (std::int32_t f = 0; f <= O(box).lastFace; ++f) EXPECT_EQ(GetFaceAttributeShort(&O(box), f, kTagColor, 0), 7);
}

TEST_F(AttributeTest, HolesAreCountedAndSmoothToolOnAFaceSetsOnlyItsMark) {
  // Both squares have a hole: outline 0 is the outer one and outline 1 the hole.
  const std::int32_t a = Square(true), b = Square(true);
  // A hole alone leaves nothing to colour; with the outer outline it is counted.
  Pick(kPickOutline, a, 1);
  RunAttributeTool(kQuerySlot, 0, 0, 314);
  EXPECT_EQ(Errors(), (std::vector<int>{128007}));
  // Recorded errors add up, so they are cleared before the next run; the comparison is with the
  // whole list.
  RecordedErrors().clear();
  Pick(kPickOutline, a, 0);
  Pick(kPickOutline, a, 1);
  // The outer outline gives the tool something to colour, so the hole is reported with 128016 and
  // the face still gets the current colour.
  RunAttributeTool(kQuerySlot, 0, 0, 314);
  EXPECT_EQ(Errors(), (std::vector<int>{128016}));
  EXPECT_EQ(GetFaceAttributeShort(&O(a), 0, kTagColor, 0), window().colorTable->currentColor);
  RecordedErrors().clear();
  ClearPickList(kQuerySlot, window().pickList, 0);
  Pick(kPickOutline, a, 1);
  Pick(kPickOutline, b, 1);
  // Two holes and one outer outline are picked across two objects, and the smooth tool answers
  // with one message for them.
  Pick(kPickOutline, b, 0);
  RunAttributeTool(kQuerySlot, 0, 0, 316);
  EXPECT_EQ(Errors(), (std::vector<int>{128017}));
  ClearPickList(kQuerySlot, window().pickList, 0);
  const std::int32_t c = Square(false);
  gSmoothingOption.flags |= kSmoothShadeFlag;
  Pick(kPickFace, c, 0);
  RunAttributeTool(kQuerySlot, 0, 0, 316);
  // A face pick sets the mark on the face, while the object itself must gain no smoothing record;
  // GetObjectSmoothing answers nonzero when there is none.
  EXPECT_NE(GetFaceAttributeByte(&O(c), 0, kTagFaceSmoothing, 0), 0);
  EXPECT_NE(GetObjectSmoothing(&O(c), O(c).ring, nullptr), 0) << "no SMTH for a face pick";
}

TEST_F(AttributeTest, UnghostWhileGhostsAreHiddenIsRefused) {
  const std::int32_t box = Box(10);
  SetObjectFlags(&O(box), 1, kObjectGhosted);
  window().hideGhosted = 1;
  // DispatchToolClick takes the tool from this global, so it is set before the click and put back
  // to 190 afterwards.
  gActiveToolId = 323;
  const Point click = GlobalOf({10, 5, 0});
  DispatchToolClick(click);
  gActiveToolId = 190;
  window().hideGhosted = 0;
  EXPECT_EQ(Errors(), (std::vector<int>{128034}));
  // A refusal must also leave the object unchanged, so the ghosted flag is still there.
  EXPECT_TRUE(GetObjectAttributeShort(&O(box), kTagObjectFlags) & kObjectGhosted);
}

TEST_F(AttributeTest, GetAttributesMakesTheObjectsLayerActive) {
  const std::int32_t box = Box(10);
  const std::int16_t layer = AddLayer(window().layers, 0, "second", 5);
  ASSERT_GE(layer, 0);
  // The layer is written straight into the object, which leaves the active layer as it was; a
  // change of the active layer then comes from the tool.
  O(box).layer = layer;
  Pick(kPickObject, box, -1);
  RunGetAttributesTool(kQuerySlot, 0, 0);
  EXPECT_EQ(window().layers->activeLayer, layer);
  // A last index of 0 means one entry is left. This differs from a pick the tool makes itself,
  // which it clears again.
  EXPECT_EQ(window().pickList->last, 0) << "a pick list made beforehand stays";
}

TEST_F(AttributeTest, SmoothingOptionsSwapSidesAndBoundTheEdgeAngle) {
  gSmoothingOption.flags = kSmoothShadeFlag | kSmoothAngleFlag | kSmoothSidesFlag;
  gSmoothingOption.maximumSides = 20;
  // The fields are filled the wrong way round, 10 as the minimum and 5 as the maximum, and OK
  // stores them in order as 5 and 10.
  Run(5205, optionstest::Steps({Fill(5205, 12, "10"), Fill(5205, 15, "5"), {Click(5205, 9), Ok(5205)}}));
  EXPECT_EQ(gSmoothingOption.minimumSides, 5);
  EXPECT_EQ(gSmoothingOption.maximumSides, 10);
  // OK with 0 is refused and the dialog stays open, so the same run can go on with 180, which is
  // accepted. The angle is typed in degrees and stored in radians, so 180 becomes pi.
  Run(5205, optionstest::Steps({Fill(5205, 9, "0"), {Ok(5205)}, Fill(5205, 9, "180"), {Ok(5205)}}));
  EXPECT_EQ(messages_.size(), 1u) << "0 refused";
  EXPECT_NEAR(gSmoothingOption.creaseAngle, 3.14159265f, 1e-6);
  // After the refusal the dialog is still open and needs Cancel to end the run; the stored angle
  // stays at pi.
  Run(5205, optionstest::Steps({Fill(5205, 9, "181"), {Ok(5205), Cancel(5205)}}));
  EXPECT_EQ(messages_.size(), 1u) << "over 180 refused";
  EXPECT_NEAR(gSmoothingOption.creaseAngle, 3.14159265f, 1e-6);
}

TEST_F(AttributeTest, GetAttributesOptionsAllThenCancelRestoresTheMask) {
  gGetAttributesMask = kAttrColor;
  Run(5207, {Click(5207, 11), Cancel(5207)});
  EXPECT_EQ(gGetAttributesMask, kAttrColor);
  // Starting from the restored mask, one click adds ghosting to colour. Any bit left behind by All
  // would show up here.
  Run(5207, {Click(5207, 4), Ok(5207)});
  EXPECT_EQ(gGetAttributesMask, kAttrColor | kAttrGhosting);
}

TEST_F(AttributeTest, SetAttributesOptionsAllThenCancelRestoresEverything) {
  gSetAttributesMask = kAttrColor;
  // A copy is taken because All reaches the smoothing options as well as the mask, and Cancel has
  // to restore both.
  const SmoothingOptions before = gSmoothingOption;
  bool smoothEnabled = false;
  // Whether the item is active can be read only while the dialog exists, so a step stores it for
  // the check after the run.
  Run(5206, {Click(5206, 28), Do(5206, [&](win32::HWND d) { smoothEnabled = IsItemActive(d, 11); }),
             Click(5206, 11), Cancel(5206)});
  EXPECT_TRUE(smoothEnabled) << "All turns the smoothing group on";
  EXPECT_EQ(gSetAttributesMask, kAttrColor);
  EXPECT_EQ(gSmoothingOption.flags, before.flags);
  Run(5206, {Click(5206, 4), Ok(5206)});
  EXPECT_EQ(gSetAttributesMask, kAttrColor | kAttrGhosting);
}

TEST_F(AttributeTest, ObjectAttributesSmoothingShadowsAndCancelOfQueryObject) {
  const std::int32_t box = Box(10);
  // The smoothing record must exist beforehand, so that switching the check box off has something
  // to remove.
  SmoothingOptions smooth = kDefaultObjectSmoothing;
  smooth.flags |= kSmoothShadeFlag;
  SetObjectSmoothing(&O(box), &O(box).ring, &smooth);
  // The attribute dialogs work on the object named by this global, so it must be set before they
  // open.
  gQueryObject = box;
  // Smooth shading off removes SMTH; Casts Shadows off sets flag 4.
  Run(6006, {Click(6006, 8), Click(6006, 5), Ok(6006)});
  EXPECT_NE(GetObjectSmoothing(&O(box), O(box).ring, nullptr), 0);
  EXPECT_TRUE(GetObjectAttributeShort(&O(box), kTagObjectFlags) & kObjectCastsNoShadows);
  // The second run clicks only the shadow box: the flag goes back to 0, and OK must not create a
  // smoothing record for an object that has none.
  Run(6006, {Click(6006, 5), Ok(6006)});
  EXPECT_EQ(GetObjectAttributeShort(&O(box), kTagObjectFlags), 0);
  EXPECT_NE(GetObjectSmoothing(&O(box), O(box).ring, nullptr), 0) << "none is added";
  // OK in Object Attributes, then Cancel in Query Object: all back.
  Run(6005, {Click(6005, 19), Click(6006, 4), Ok(6006), Cancel(6005)});
  EXPECT_EQ(GetObjectAttributeShort(&O(box), kTagObjectFlags), 0);
}

// The smoothing group of Object Attributes and Smooth Shading Attributes shows on the
// screen: its box frames the controls without covering them.
TEST_F(AttributeTest, SmoothingGroupsAreDrawnInsideTheirBoxes) {
  gQueryObject = Box(10);
  // Dark pixels (the check box's frame and its title) in an item's rectangle on screen.
  auto dark = [](win32::HWND d, int item) {
    win32::RECT r{};
    // The rectangle is in screen coordinates and its right and bottom edges lie outside the item,
    // which is why the loops stop before them. A pixel counts as dark when its low byte is below
    // 0x60.
    win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((host::headless::Pixel(x, y) & 0xFF) < 0x60) ++n;
    return n;
  };
  int attributes = 0, smoothing = 0;
  // The pixels are counted by a step while the dialog is still up; after Cancel the item would be
  // gone from the screen.
  Run(6005, {Click(6005, 19), Do(6006, [&](win32::HWND d) { attributes = dark(d, 8); }), Cancel(6006), Cancel(6005)});
  Run(5205, {Do(5205, [&](win32::HWND d) { smoothing = dark(d, 4); }), Cancel(5205)});
  EXPECT_GT(attributes, 20) << "Smooth Shade Object is drawn";
  EXPECT_GT(smoothing, 20);
}

TEST_F(AttributeTest, ObjectAttributesOpensDecalsForItsObjectAndCancelOfQueryObjectTakesItBack) {
  // A smaller box is made first, so the tested object is not the first of the project and a dialog
  // that opened on the wrong object would leave the count unchanged.
  Box(5);
  const std::int32_t box = Box(10);
  ObjectRecord& o = O(box);
  TextureMapping m;
  InitTextureMapping(&m);
  // The object gets a texture mapping before its list of one decal is set.
  ASSERT_EQ(SetTextureMapping(&o, &o.ring, &m, 0), 0);
  DecalList list{};
  list.count = 1;
  InitDecalRecord(&list.decals[0]);
  ASSERT_EQ(SetObjectDecals(&o, &o.ring, &list), 0);
  // Reads the decals afresh from the object at each call, and answers -1 when there are none to
  // read.
  auto count = [this, box] {
    DecalList now{};
    return GetObjectDecals(&O(box), O(box).ring, &now) == 0 ? now.count : -1;
  };
  gQueryObject = box;
  // Known values are set before the dialogs run, so that the checks below can tell whether the
  // nested dialog has put them back.
  gTextureMapObject = -1;
  gTextureDialogObject = nullptr;
  // Decals... (item 28) opens the dialog on this object; New... (39) then OK adds a decal.
  // New... names the decal in dialog 2919.
  Run(6006, {Click(6006, 28), Click(8071, 39), Ok(2919), Ok(8071), Ok(6006)});
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(gTextureMapObject, -1) << "the dialog's object is put back";
  EXPECT_EQ(gTextureDialogObject, nullptr);
  // Cancel of the nested Decals leaves the object as it was.
  Run(6006, {Click(6006, 28), Click(8071, 39), Ok(2919), Cancel(8071), Ok(6006)});
  EXPECT_EQ(count(), 2);
  // OK in Decals and Object Attributes, Cancel in Query Object: the decal goes again.
  Run(6005, {Click(6005, 19), Click(6006, 28), Click(8071, 39), Ok(2919), Ok(8071), Ok(6006), Cancel(6005)});
  EXPECT_EQ(count(), 2);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(AttributeTest, ObjectAttributesOpensTextureMapControlsForItsObject) {
  Box(5);
  const std::int32_t box = Box(10);
  TextureMapping m;
  InitTextureMapping(&m);
  ASSERT_EQ(SetTextureMapping(&O(box), &O(box).ring, &m, 0), 0);
  // Answers the first origin coordinate, or -1 when the object has no mapping; no origin typed
  // here is -1, so the two cannot be confused.
  auto originX = [this, box] {
    TextureMapping now;
    return GetTextureMapping(&O(box), O(box).ring, &now) == 0 ? now.origin[0] : -1.0;
  };
  auto type = [](const char* text) {
    return Do(8008, [text](win32::HWND d) { win32::SetDlgItemTextA(d, kMapItemOriginX, text); });
  };
  gQueryObject = box;
  gTextureMapObject = -1;
  gTextureDialogObject = nullptr;
  // Texture Maps... (item 23) edits this object's mapping: OK keeps the new origin.
  Run(6006, {Click(6006, 23), type("3"), Ok(8008), Ok(6006)});
  EXPECT_NEAR(originX(), 3, 1e-9);
  EXPECT_EQ(gTextureMapObject, -1) << "the dialog's object is put back";
  EXPECT_EQ(gTextureDialogObject, nullptr);
  // Cancel of the nested dialog leaves the mapping as it was.
  Run(6006, {Click(6006, 23), type("7"), Cancel(8008), Ok(6006)});
  EXPECT_NEAR(originX(), 3, 1e-9);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(AttributeTest, MeasuringDistancesAndItsRefusals) {
  const std::int32_t line = Build({{0, 0, 0}, {10, 0, 0}, {5, 3, 0}, {20, 4, 0}, {0, 0, 5}}, {{0, 1, 2}}, false);
  // A point 3 off the middle of a segment, and one beyond its end.
  Pick(kPickSegment, line, O(line).outlines[0].firstSegment);
  Pick(kPickPoint, line, 2);
  // The segment runs from 0 to 10 along x and the point is (5, 3, 0), so the foot of the
  // perpendicular falls inside the segment and the distance is 3.
  EXPECT_EQ(Measure([] { MeasureDistanceTool(kQuerySlot, 0, 0, 0); }, 1),
            (std::vector<std::string>{"The Distance Between The Point And The Segment Is 3\""}));
  ClearPickList(kQuerySlot, window().pickList, 0);
  Pick(kPickPoint, line, 3);
  Pick(kPickSegment, line, O(line).outlines[0].firstSegment);
  // The point (20, 4, 0) lies beyond the end at x = 10. The answer 4 is the distance to the line
  // extended past the segment; to the end point it would be about 10.8. The picks are also made in
  // the other order.
  EXPECT_EQ(Measure([] { MeasureDistanceTool(kQuerySlot, 0, 0, 0); }, 1),
            (std::vector<std::string>{"The Distance Between The Point And The Segment Is 4\""}));
  ClearPickList(kQuerySlot, window().pickList, 0);
  // A point below the arbitrary plane (here the xy plane) is at a negative distance.
  window().activePlane = 0;
  ModelPoint below{0, 0, -2};
  ObjectRecord& o = O(line);
  AddObjectPoint(&o, &below);
  // The added point is the object's last one, so its index is read after AddObjectPoint.
  Pick(kPickPoint, line, o.lastPoint);
  const auto shown = Measure([] { MeasurePointToPlaneTool(kQuerySlot, 0, 0); }, 1);
  ASSERT_EQ(shown.size(), 1u);
  // Only the sign is checked here, as the point lies at z = -2, below the plane.
  EXPECT_NE(shown[0].find("Is -"), std::string::npos) << shown[0];
  ClearPickList(kQuerySlot, window().pickList, 0);
  // Mode 2 needs the prompts palette.
  std::int16_t* prompts = PaletteShownFlag(kPromptsPalette);
  // The pointer leads to the live flag, so the old value is saved and put back once the tool has
  // refused.
  const std::int16_t was = *prompts;
  *prompts = 0;
  MeasurePointToPointTool(kQuerySlot, 0, 0);
  *prompts = was;
  EXPECT_EQ(Errors(), (std::vector<int>{128048}));
}

TEST_F(AttributeTest, ParallelSegmentsAndPointToSurface) {
  struct Case {
    double degrees;
    bool parallel;
  } cases[] = {{1.0, false}, {0.5, true}};
  for (const Case& c : cases) {
    const double r = c.degrees * 3.14159265358979323846 / 180;
    // The second segment starts one unit above the first and is turned by the angle under test.
    const ModelPoint a1{0, 0, 0}, a2{1, 0, 0}, b1{0, 1, 0}, b2{std::cos(r), 1 + std::sin(r), 0};
    EXPECT_EQ(SegmentsParallel(&a1, &a2, &b1, &b2) != 0, c.parallel) << c.degrees;
  }
  const ModelPoint a{1, 1, 1}, off{1, 4, 5};
  // Both ends of the line are the same point, so there is no direction to project on. The distance
  // then falls back to that of two points: the offset (0, 3, 4) gives 5.
  EXPECT_NEAR(DistancePointToLine(&a, &a, &off, nullptr), 5, 1e-12);
  // Point to surface: within 1.1 of the plane measured, farther refused.
  for (double lift : {1.0, 6.0}) {
    RecordedErrors().clear();
    const std::int32_t face = Square(false, lift);
    ModelPoint p{5, 5, 7};
    AddObjectPoint(&O(face), &p);
    Pick(kPickPoint, face, O(face).lastPoint);
    Pick(kPickFace, face, 0);
    // A measured distance shows one alert and a refusal shows none, since refusals go to the
    // recorded errors; the number of steps has to match.
    const auto shown = Measure([] { MeasureDistanceTool(kQuerySlot, 0, 0, 1); }, lift < 1.1 ? 1 : 0);
    if (lift < 1.1)
      EXPECT_EQ(shown.size(), 1u);
    else
      EXPECT_EQ(Errors(), (std::vector<int>{128043}));
    ClearPickList(kQuerySlot, window().pickList, 0);
  }
}

TEST_F(AttributeTest, CancelOfQueryObjectAndObjectAttributesPutsTheSurfaceStylesBack) {
  gQueryObject = Box(10);
  NamedList* styles = window().surfaceStyles;
  ASSERT_TRUE(styles && styles->lastIndex >= 0);
  // The name is copied, as the entry itself is about to be overwritten.
  const std::string name = NamedItemAt(styles, 0)->name;
  const std::int16_t last = styles->lastIndex;
  // What a nested texture or decal dialog might do to the styles.
  auto change = [styles](win32::HWND) {
    // The entry is looked up at the moment of the change, so no pointer into the list is held
    // while a dialog restores it.
    std::snprintf(NamedItemAt(styles, 0)->name, kNamedItemNameSize, "%s", "Changed");
  };
  Run(6006, {Do(6006, change), Cancel(6006)});
  EXPECT_EQ(std::string(NamedItemAt(styles, 0)->name), name);
  // The inner OK accepts the changed name, so only the copy taken when dialog 6005 opened can
  // bring the old one back.
  Run(6005, {Click(6005, 19), Do(6006, change), Ok(6006), Cancel(6005)});
  EXPECT_EQ(std::string(NamedItemAt(styles, 0)->name), name) << "Query Object's copy is older than the nested OK";
  EXPECT_EQ(styles->lastIndex, last);
  Run(6005, {Do(6005, change), Ok(6005)});
  EXPECT_EQ(std::string(NamedItemAt(styles, 0)->name), "Changed") << "OK keeps them";
  // OK has kept the changed name, so the test writes the old one back itself.
  std::snprintf(NamedItemAt(styles, 0)->name, kNamedItemNameSize, "%s", name.c_str());
}

}  // namespace
}  // namespace querytest
