// Cut, Copy, Paste and Duplicate through the ClipBoard window: names and layers
// travel, units are converted, the target's selection is replaced and undone as
// one step, groups are copied once, and lights alone replace the ClipBoard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/units.h"
#include "display/lights.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/clipboard.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/undo.h"
#include "project_fixture.h"
#include "scratch_fixture.h"
#include "shell/clipboardcommands.h"
#include "tools/options/toolstate.h"

namespace {

// The using-declaration makes the cube builder public here, so that Clipboard, which derives from
// a different fixture, can call it.
struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
};

// Works with three window slots: kSlot as the source, kClipboardSlot as the ClipBoard and kTarget
// as a second project in other units. The static helpers build cubes, groups, picks and lights
// straight in a slot's records, so the tests depend on the commands only for the step they check.
class Clipboard : public ScratchProject {
 protected:
  static constexpr std::int16_t kTarget = 3;

  void SetUp() override {
    ScratchProject::SetUp();
    ASSERT_EQ(InitWindowRecord(kClipboardSlot, kModelWindowKind), 0);
    ASSERT_EQ(InitWindowRecord(kTarget, kModelWindowKind), 0);
    gWindowRecords[kTarget].slotState = kSlotShown;
    if (gHighestWindowSlot < kTarget) gHighestWindowSlot = kTarget;
    // The differing unit types make a paste from kSlot into kTarget convert lengths, while a paste
    // back into kSlot leaves them alone.
    units(kSlot).unitType = 0;
    units(kTarget).unitType = 1;
    // The offset is global and one test sets it to 3, so it is cleared here to keep the other
    // tests' cubes in place.
    gDuplicationOffset[0] = gDuplicationOffset[1] = gDuplicationOffset[2] = 0;
  }
  void TearDown() override {
    DeselectAllLights(kSlot, 0);
    ScratchProject::TearDown();
  }

  static UnitFormat& units(std::int16_t slot) { return *gWindowRecords[slot].unitFormat; }
  static ProjectModel& model(std::int16_t slot) { return gWindowRecords[slot].project; }
  static ObjectRecord& obj(std::int16_t slot, std::int32_t o) { return model(slot).objects[o]; }

  // A named unit cube with its node under the parent (the current group when -1).
  static std::int32_t Cube(std::int16_t slot, const char* name, std::int16_t layer = 0, std::int32_t parent = -1) {
    std::int32_t o = Cubes::BuildUnitCube(slot);
    // Room must be reserved before lastGroupNode is raised, and groupNodes is read after that,
    // since growing may move the array. EXPECT is used because an ASSERT cannot appear in a
    // function that returns a value.
    EXPECT_EQ(GrowGroupNodes(slot, 1), 0);
    std::int32_t node = ++*model(slot).lastGroupNode;
    InsertGroupNode(slot, model(slot).groupNodes, node, kNodeObject, parent < 0 ? *model(slot).currentGroup : parent,
                    o, -1, 0);
    obj(slot, o).layer = layer;
    // The name is stored as an attribute, so the ring is passed by address: adding a first
    // attribute changes it from 0.
    if (name) SetObjectName(&obj(slot, o), &obj(slot, o).ring, kTagName, name);
    return o;
  }
  static std::int32_t Group(std::int16_t slot) {
    EXPECT_EQ(GrowGroupNodes(slot, 1), 0);
    std::int32_t node = ++*model(slot).lastGroupNode;
    // A group node carries no object, hence the -1. The returned node serves as a parent for Cube
    // and as the node for Pick.
    InsertGroupNode(slot, model(slot).groupNodes, node, kNodeGroup2, *model(slot).currentGroup, -1, -1, 0);
    return node;
  }

  // Appends an entry directly, without deselecting what was picked before. A group is picked with
  // object -1 and its node in subEntity. The ASSERT leaves just this helper, not the calling test.
  static void Pick(std::int16_t slot, std::int16_t kind, std::int32_t object, std::int32_t node = -1) {
    PickList* list = gWindowRecords[slot].pickList;
    ASSERT_EQ(GrowPickList(list, 1), 0);
    PickEntry& e = list->entries[++list->last];
    e = PickEntry{};
    e.kind = kind;
    e.object = object;
    e.subEntity = node;
    e.link = -1;
  }

  static std::string Name(std::int16_t slot, std::int32_t o) {
    char name[64] = {};
    GetObjectName(&obj(slot, o), obj(slot, o).ring, kTagName, name);
    return name;
  }
  // Deleted objects leave unused slots behind, so lastObject alone does not give the count. The
  // indexes come out in ascending order.
  static std::vector<std::int32_t> LiveObjects(std::int16_t slot) {
    std::vector<std::int32_t> out;
    for (std::int32_t o = 0; o <= *model(slot).lastObject; ++o)
      if (ObjectSlotInUse(&obj(slot, o))) out.push_back(o);
    return out;
  }
  // A unit cube reaches x = 1, so this one number shows both scaling and shifting. An object
  // without points gives -1e30.
  static double MaxX(std::int16_t slot, std::int32_t o) {
    double m = -1e30;
    for (std::int32_t p = 0; p <= obj(slot, o).lastPoint; ++p) m = std::max(m, obj(slot, o).points[p].x);
    return m;
  }
  // Storage grows before the item's address is taken. The links are cleared to -1 first, then the
  // item is chained after the one in the slot before it, or after -1 when it is the first.
  static std::int16_t AddLight(std::int16_t slot, const char* name) {
    NamedList* lights = gWindowRecords[slot].lights;
    EXPECT_EQ(GrowNamedListStorage(lights, 1, 1), 0);
    auto i = static_cast<std::int16_t>(++lights->lastIndex);
    NamedItemHeader* h = NamedItemAt(lights, i);
    std::strcpy(h->name, name);
    h->previous = h->next = -1;
    RelinkNamedItem(lights, i, lights->lastIndex > 0 ? static_cast<std::int16_t>(i - 1) : -1, kRelinkAfter);
    return i;
  }
};

TEST_F(Clipboard, PasteIntoAMetricProjectKeepsNameAndLayerAndUndoesAsOne) {
  std::int16_t walls = AddLayer(gWindowRecords[kSlot].layers, 0, "walls", kNewLayerFlags);
  std::int32_t cube = Cube(kSlot, "Cube", walls);
  Pick(kSlot, kPickObject, cube);
  ASSERT_EQ(CopySelectionToClipboard(kSlot), 1);
  EXPECT_EQ(gClipboardSource, kSlot);
  EXPECT_EQ(gClipboardMetric, 0);
  EXPECT_EQ(LiveObjects(kClipboardSlot).size(), 1u);

  // The target has a cube of the same name, picked: the paste replaces it.
  MakeCurrent(kTarget);
  std::int32_t old = Cube(kTarget, "Cube");
  Pick(kTarget, kPickObject, old);
  // Taken after the target's own cube is built and picked, so the undo check below measures the
  // paste alone.
  const std::int32_t endBefore = *gWindowRecords[kTarget].journalEnd;
  PasteClipboard(kTarget);

  std::vector<std::int32_t> live = LiveObjects(kTarget);
  ASSERT_EQ(live.size(), 1u);
  std::int32_t pasted = live[0];
  EXPECT_FALSE(ObjectSlotInUse(&obj(kTarget, old)));
  EXPECT_EQ(Name(kTarget, pasted), "Cube");
  const LayerList* layers = gWindowRecords[kTarget].layers;
  // Layer indexes belong to one project, so the layer is checked by its name and not against the
  // index in the source.
  ASSERT_TRUE(IsLiveLayer(layers, obj(kTarget, pasted).layer));
  EXPECT_STREQ(layers->layers[obj(kTarget, pasted).layer].name, "walls");
  // One unit in the source becomes 2.54 in the metric target.
  EXPECT_NEAR(MaxX(kTarget, pasted), 2.54, 1e-5);
  const PickList* picks = gWindowRecords[kTarget].pickList;
  ASSERT_EQ(picks->last, 0);
  EXPECT_EQ(picks->entries[0].kind, kPickObject);
  EXPECT_EQ(picks->entries[0].object, pasted);
  // The ClipBoard still holds its copy for another paste.
  EXPECT_EQ(LiveObjects(kClipboardSlot).size(), 1u);

  WindowRecord& t = gWindowRecords[kTarget];
  ASSERT_EQ(UndoLastStep(kTarget, t.journal, t.journalEnd, t.journalNewest, 1), 1);
  EXPECT_EQ(*t.journalEnd, endBefore) << "one undo takes back the whole paste";
  // The undo has to do both halves: remove the pasted cube and bring back the one it replaced,
  // still at its old size.
  EXPECT_EQ(LiveObjects(kTarget), (std::vector<std::int32_t>{old}));
  EXPECT_NEAR(MaxX(kTarget, old), 1.0, 1e-9);
}

TEST_F(Clipboard, DuplicateNamesCopiesAndMovesThemByTheOffset) {
  std::int32_t chair = Cube(kSlot, "Chair");
  gDuplicationOffset[0] = 3;
  Pick(kSlot, kPickObject, chair);
  DuplicateSelection(kSlot);
  std::vector<std::int32_t> live = LiveObjects(kSlot);
  ASSERT_EQ(live.size(), 2u);
  std::int32_t first = live[1];
  EXPECT_EQ(Name(kSlot, first), "Chair Copy");
  // The cube's far side moves from 1 to 1 + 3 = 4.
  EXPECT_NEAR(MaxX(kSlot, first), 4.0, 1e-9);
  const PickList* picks = gWindowRecords[kSlot].pickList;
  ASSERT_EQ(picks->last, 0);
  EXPECT_EQ(picks->entries[0].object, first);

  // Duplicating leaves the copy picked. The list is emptied so that the second run starts from the
  // original again and has to find a free name, instead of copying the copy too.
  gWindowRecords[kSlot].pickList->last = -1;
  Pick(kSlot, kPickObject, chair);
  DuplicateSelection(kSlot);
  live = LiveObjects(kSlot);
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(Name(kSlot, live[2]), "Chair Copy 2");
}

TEST_F(Clipboard, AnObjectWhoseGroupIsPickedIsCopiedOnce) {
  std::int32_t g = Group(kSlot);
  std::int32_t inside = Cube(kSlot, "Inside", 0, g);
  Cube(kSlot, "Sibling", 0, g);
  Pick(kSlot, kPickGroup, -1, g);
  Pick(kSlot, kPickObject, inside);
  // The result is an index into the pick list: entry 0 is the group that contains the cube.
  EXPECT_EQ(PickedGroupEntryOfObject(kSlot, inside), 0);
  ASSERT_EQ(CopySelectionToClipboard(kSlot), 1);
  std::vector<std::int32_t> copied = LiveObjects(kClipboardSlot);
  // Two cubes, not three: Inside is reached through its group and its own pick adds nothing.
  ASSERT_EQ(copied.size(), 2u);
  std::vector<std::string> names{Name(kClipboardSlot, copied[0]), Name(kClipboardSlot, copied[1])};
  // Sorted because the order in which a group's members are copied does not matter here.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Inside", "Sibling"}));
}

TEST_F(Clipboard, CopyWithOnlyLightsKeepsOnlyLights) {
  std::int32_t cube = Cube(kSlot, "Cube");
  Pick(kSlot, kPickObject, cube);
  ASSERT_EQ(CopySelectionToClipboard(kSlot), 1);
  // The ClipBoard must hold an object first, or the check that copying a light clears it would
  // prove nothing.
  ASSERT_EQ(LiveObjects(kClipboardSlot).size(), 1u);

  gWindowRecords[kSlot].pickList->last = -1;
  std::int16_t sun = AddLight(kSlot, "Sun");
  AddLight(kSlot, "Lamp");
  // Lamp stays unselected, so a copy that took the whole list would show up as a count of 2.
  SetLightSelection(kSlot, sun, 1);
  CopySelectionToClipboard(kSlot);
  EXPECT_TRUE(LiveObjects(kClipboardSlot).empty());
  const NamedList* lights = gWindowRecords[kClipboardSlot].lights;
  ASSERT_EQ(CountNamedItems(lights), 1);
  EXPECT_STREQ(NamedItemAt(lights, lights->firstItem)->name, "Sun");

  // Nothing picked and no light selected: the ClipBoard is emptied.
  DeselectAllLights(kSlot, 0);
  EXPECT_EQ(CopySelectionToClipboard(kSlot), 0);
  EXPECT_EQ(CountNamedItems(gWindowRecords[kClipboardSlot].lights), 0);
}

TEST_F(Clipboard, CutRemovesThePickedObjectsAndPasteBringsThemBack) {
  std::int32_t a = Cube(kSlot, "A");
  std::int32_t b = Cube(kSlot, "B");
  Pick(kSlot, kPickObject, a);
  CutSelection(kSlot);
  EXPECT_FALSE(ObjectSlotInUse(&obj(kSlot, a)));
  EXPECT_TRUE(ObjectSlotInUse(&obj(kSlot, b)));
  EXPECT_EQ(gWindowRecords[kSlot].pickList->last, -1);
  PasteClipboard(kSlot);
  std::vector<std::int32_t> live = LiveObjects(kSlot);
  ASSERT_EQ(live.size(), 2u);
  // The pasted cube may take A's freed slot or a new one, so it is identified as whichever live
  // object is not b.
  EXPECT_EQ(Name(kSlot, live[0] == b ? live[1] : live[0]), "A");
  EXPECT_NEAR(MaxX(kSlot, live[1]), 1.0, 1e-9) << "no conversion within one unit system";
}

TEST_F(Clipboard, LayersMapByNameOrOntoTheActiveLayer) {
  LayerList* from = gWindowRecords[kSlot].layers;
  LayerList* to = gWindowRecords[kTarget].layers;
  // These flags include the lock, so finding them on the new layer shows that they came over from
  // the source.
  std::int16_t roof = AddLayer(from, 0, "roof", kLayerVisible | kLayerLocked);
  std::int16_t mapped = -1;
  ASSERT_EQ(MapLayerToProject(from, roof, to, &mapped), 0);
  ASSERT_TRUE(IsLiveLayer(to, mapped));
  EXPECT_STREQ(to->layers[mapped].name, "roof");
  EXPECT_EQ(to->layers[mapped].flags, kLayerVisible | kLayerLocked);
  std::int16_t again = -1;
  ASSERT_EQ(MapLayerToProject(from, roof, to, &again), 0);
  EXPECT_EQ(again, mapped) << "found by name the second time";
  // Within one project the layer maps to itself.
  ASSERT_EQ(MapLayerToProject(from, roof, from, &again), 0);
  EXPECT_EQ(again, roof);
  // With this flag set, the active layer wins even though the target already has a layer named
  // "roof".
  to->flags |= kLayersPasteOnActive;
  to->activeLayer = 0;
  ASSERT_EQ(MapLayerToProject(from, roof, to, &again), 0);
  EXPECT_EQ(again, 0);
}

}  // namespace
