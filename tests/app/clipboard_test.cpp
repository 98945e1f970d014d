// Edit > Duplicate and Paste with objects and lights selected, in the started program:
// a frame of the pick tool selects a square and a light, the command's key runs it, and
// one Undo takes the whole command back.
#include <string>
#include <vector>

#include "display/lights.h"
#include "model/colors.h"
#include "model/objectattributes.h"
#include "model/clipboard.h"
#include "model/groups.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/picks.h"
#include "model/topology.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

// The Edit menu's items of a pick.
constexpr std::int16_t kCut = 7, kCopy = 8, kDuplicate = 10, kDeselect = 19;

class ClipboardRoad : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    W().gridSnap = W().objectSnap = W().directionSnap = 0;
    ShowPlanView(W(), -10, 50, 30);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    ShellWindowTest::TearDown();
  }
  // A square face from (0, 0) to (10, 10), drawn.
  std::int32_t Square() {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, 4, 4), 0);
    ObjectRecord& o = W().project.objects[index];
    std::vector<std::int32_t> ids;
    for (ModelPoint p : {ModelPoint{0, 0, 0}, ModelPoint{0, 10, 0}, ModelPoint{10, 10, 0}, ModelPoint{10, 0, 0}})
      ids.push_back(AddObjectPoint(&o, &p));
    EXPECT_EQ(AddFace(&o, 4, ids.data()), 1);
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  std::int32_t LiveObjects() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i) n += ObjectSlotInUse(&W().project.objects[i]);
    return n;
  }
  std::int32_t LiveLights() const {
    std::int32_t n = 0;
    for (std::int16_t i = 0; i <= W().lights->lastIndex; ++i)
      n += NamedItemIsLive(W().lights, i) && !(LightAt(W().lights, i)->flags & kLightDeleted);
    return n;
  }
  // "Copy, Paste" by their keys, or Duplicate.
  static void CopyPasteOrDuplicate(const char* road) {
    if (road[0] == 'C') {
      Command('C');
      Command('V');
    } else {
      Command('D');
    }
  }
  // The window's first light, shown and standing in the view beside the square.
  std::int16_t StandLightInView() {
    const std::int16_t light = W().lights->firstItem;
    if (light < 0) return light;
    LightRecord* l = LightAt(W().lights, light);
    l->flags |= kLightVisible;
    l->location[0] = 30, l->location[1] = 10, l->location[2] = 5;
    l->centreOfInterest[0] = 25, l->centreOfInterest[1] = 5, l->centreOfInterest[2] = 0;
    InvalidateLightsInViews(slot_);
    Pump();
    return light;
  }
  // The pick tool's frame over the world rectangle.
  void Frame(ModelPoint from, ModelPoint to) {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) UpdateObjectProjection(slot_, i);
    const Point a = ScreenPointOf(slot_, from), b = ScreenPointOf(slot_, to);
    host::headless::AdvanceClock(2000);
    DragOnScreen({a.h, a.v}, {{(a.h + b.h) / 2, (a.v + b.v) / 2}, {b.h, b.v}});
    Pump();
  }
  static void Command(char key) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(static_cast<win32::UINT>(key));
    host::headless::KeyUp(win32::VK_CONTROL);
    ShellTest::Pump();
  }
};

TEST_F(ClipboardRoad, DuplicateAndPasteWithALightSelectedAreTakenBackByOneUndo) {
  Square();
  // The window's light stands in the view, beside the square.
  const std::int16_t light = StandLightInView();
  ASSERT_GE(light, 0);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  const std::int32_t objects = LiveObjects(), lights = LiveLights();

  struct Case {
    const char* command;
    char key;
    bool copyFirst;
    std::int32_t objectsAfter, lightsAfter;  // added by the command
    const char* undoText;
  } cases[] = {
      {"Duplicate", 'D', false, 1, 1, "Undo Duplicate"},
      // Paste replaces the selection: the square and the light go, their copies come.
      {"Paste", 'V', true, 0, 0, "Undo Paste"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Edit > Deselect, then the frame.
    win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kEditMenuId * 64 + 19, 0);
    Pump();
    ASSERT_FALSE(AnyLightSelected(slot_));
    Frame({-5, -5, 0}, {45, 25, 0});
    ASSERT_TRUE(AnyLightSelected(slot_));
    ASSERT_GE(W().pickList->last, 0);
    if (c.copyFirst) Command('C');
    Command(c.key);
    EXPECT_EQ(LiveObjects(), objects + c.objectsAfter);
    EXPECT_EQ(LiveLights(), lights + c.lightsAfter);
    EXPECT_EQ(MenuText(kEditMenuId, 1).substr(0, std::string(c.undoText).size()), c.undoText);
    Command('Z');
    EXPECT_EQ(LiveObjects(), objects) << "one Undo takes the objects back";
    EXPECT_EQ(LiveLights(), lights) << "and the lights";
    // The step before the command is the square's own: nothing of this command is left.
    EXPECT_EQ(MenuText(kEditMenuId, 2).substr(0, 5 + std::string(c.command).size()),
              std::string("Redo ") + c.command);
  }
}

// Undo of a Duplicate or of a Paste leaves nothing picked, and the Edit menu's items of a
// pick (Cut, Copy, Duplicate, Deselect) are greyed with it, as for any empty pick.
TEST_F(ClipboardRoad, UndoOfDuplicateOrPasteGreysTheItemsOfAPick) {
  Square();
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  for (const char* road : {"Duplicate", "Copy, Paste"}) {
    SCOPED_TRACE(road);
    Frame({-5, -5, 0}, {15, 15, 0});
    ASSERT_GE(W().pickList->last, 0);
    CopyPasteOrDuplicate(road);
    Command('Z');
    EXPECT_EQ(W().pickList->last, -1) << "nothing is picked after the Undo";
    MenuHandle edit = GetMenuHandle(kEditMenuId);
    for (std::int16_t item : {kCut, kCopy, kDuplicate, kDeselect})
      EXPECT_EQ(IsMenuItemEnabled(edit, item), W().pickList->last >= 0) << MenuText(kEditMenuId, item);
  }
}

// A light alone framed, copied and pasted over itself, then Undo: the light is back as it
// was before the Paste and nothing of it is left picked, its position dot no more than its
// line, and the Edit menu's items of a pick agree.
TEST_F(ClipboardRoad, UndoOfAPasteOverALightLeavesNoPartOfItPicked) {
  const std::int16_t light = StandLightInView();
  ASSERT_GE(light, 0);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  const std::int32_t lights = LiveLights();
  for (const char* road : {"Copy, Paste", "Duplicate"}) {
    SCOPED_TRACE(road);
    // Edit > Deselect, then a click on the light's position.
    win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kEditMenuId * 64 + 19, 0);
    Pump();
    const Point at = ScreenPointOf(slot_, ModelPoint{30, 10, 5});
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    Pump();
    ASSERT_TRUE(AnyLightSelected(slot_));
    ASSERT_EQ(W().pickList->last, -1);
    CopyPasteOrDuplicate(road);
    Command('Z');
    Command('B');
    Command('Z');
    EXPECT_EQ(LiveLights(), lights);
    for (std::int16_t i = 0; i <= W().lights->lastIndex; ++i)
      if (NamedItemIsLive(W().lights, i) && !(LightAt(W().lights, i)->flags & kLightDeleted)) {
        EXPECT_EQ(LightAt(W().lights, i)->flags & kLightSelectedBits, 0u) << "light " << i << " is left picked";
      }
    EXPECT_FALSE(AnyLightSelected(slot_));
    MenuHandle edit = GetMenuHandle(kEditMenuId);
    for (std::int16_t item : {kCut, kCopy, kDuplicate, kDeselect})
      EXPECT_EQ(IsMenuItemEnabled(edit, item), AnyLightSelected(slot_)) << MenuText(kEditMenuId, item);
  }
}

// A top-level group whose subgroup is the current group, duplicated at the group pick
// level: the group is copied once, its copy going under the current group, and the copy
// is not copied again.
TEST_F(ClipboardRoad, DuplicateOfTheGroupHoldingTheCurrentGroupCopiesItOnce) {
  ProjectModel& p = W().project;
  auto group = [&](std::int32_t parent) {
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    const std::int32_t node = ++*p.lastGroupNode;
    InsertGroupNode(slot_, p.groupNodes, node, kNodeGroup, parent, -1, -1, 0);
    return node;
  };
  const std::int32_t outer = group(0);
  const std::int32_t inner = group(outer);
  *p.currentGroup = inner;
  Square();
  const std::int32_t nodesBefore = *p.lastGroupNode;
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  SelectTool(265);  // the group pick level
  ASSERT_EQ(gCurrentPickLevel, kPickGroup);
  Frame({-5, -5, 0}, {15, 15, 0});
  // The group is picked (its members with it).
  ASSERT_GE(W().pickList->last, 0);
  ASSERT_EQ(W().pickList->entries[0].kind, kPickGroup);
  ASSERT_EQ(W().pickList->entries[0].subEntity, outer);
  Command('D');
  EXPECT_EQ(LiveObjects(), 2) << "the square and its one copy";
  // Two groups and the square's node, once each.
  EXPECT_EQ(*p.lastGroupNode, nodesBefore + 3);
  gCurrentPickLevel = kPickObject;
}


// The clipboard dialog's Clear empties the ClipBoard and drops the extra colours its
// objects brought, leaving the one colour a table cannot be without; a later Copy brings
// the source's colours again.
TEST_F(ClipboardRoad, ClearInTheClipboardDialogDropsTheColoursNoLongerUsed) {
  WindowColorTable* own = W().colorTable;
  ASSERT_EQ(own->colorMode, kExtendedColorMode);
  ASSERT_GE(own->colorCount, 6);
  const std::int16_t ownCount = own->colorCount;
  const std::int32_t square = Square();
  SetObjectAttributeShort(&W().project.objects[square], 6, kTagColor);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  Frame({-5, -5, 0}, {15, 15, 0});
  ASSERT_GE(W().pickList->last, 0);
  Command('C');
  WindowColorTable* clip = gWindowRecords[kClipboardSlot].colorTable;
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip, own);
  ASSERT_GT(clip->colorCount, 1);
  const RGBColor first = clip->colors[0];
  int step = 0;
  host::headless::SetIdleHandler([&]() mutable {
    if (gDialogDepth < 0 || gDialogLevels[gDialogDepth].dialogId != 2930) return false;
    win32::HWND d = gDialogWindows[gDialogDepth];
    if (step == 0) dialogtest::ClickItem(d, 5);  // Clear
    else if (step == 1) dialogtest::ClickItem(d, ok);
    else return false;
    ++step;
    return true;
  });
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kEditMenuId * 64 + 24, 0);  // Show Clipboard...
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_EQ(step, 2);
  EXPECT_FALSE(ProjectHasObjects(kClipboardSlot));
  EXPECT_EQ(clip->colorCount, 1);
  EXPECT_EQ(clip->colors[0].red, first.red);
  EXPECT_EQ(clip->colors[0].green, first.green);
  EXPECT_EQ(own->colorCount, ownCount) << "the window keeps its colours";

  // Copied again, the square finds its colour in the ClipBoard's table.
  Command('C');
  ASSERT_TRUE(ProjectHasObjects(kClipboardSlot));
  EXPECT_EQ(clip->colorCount, ownCount);
  EXPECT_EQ(clip->colors[5].red, own->colors[5].red);
  EXPECT_EQ(clip->colors[5].blue, own->colors[5].blue);
}

}  // namespace
}  // namespace apptest
