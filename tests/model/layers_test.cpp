// Layer lists: the display rules other subsystems ask, the display chain and its
// changes, deleting and purging with their questions, and an object whose layer is
// gone coming back through undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/groups.h"
#include "ui/layerlist.h"
#include "model/layers.h"
#include "model/objects.h"
#include "platform/win32/strings.h"
#include "project_fixture.h"
#include "scratch_fixture.h"

namespace {

// The unit cube and empty objects of the core model's tests.
struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
  using ProjectTest::NewObject;
};

// Names along the display chain.
std::vector<std::string> Order(const LayerList* list) {
  // Follows the next links from firstInOrder until a negative index ends the chain. The cap of 100
  // names makes a chain that loops back on itself fail the comparison instead of hanging the test,
  // so expected orders must stay shorter than that.
  std::vector<std::string> names;
  for (std::int16_t l = list->firstInOrder; l >= 0 && names.size() < 100; l = list->layers[l].next)
    names.emplace_back(list->layers[l].name);
  return names;
}

// list() and project() go through window() on each call, so the tests see the current layer
// pointer even after additions have made the list grow.
class Layers : public ScratchProject {
 protected:
  LayerList* list() { return window().layers; }
  ProjectModel& project() { return window().project; }

  // A unit cube with a group node under the root, on the layer.
  std::int32_t Cube(std::int16_t layer) {
    // The node count is raised only after GrowGroupNodes has made room, and groupNodes is read
    // after that growth, in the insert call itself. The node hangs under the current group and
    // refers to the object by its index. The layer is set last, directly in the object record.
    std::int32_t o = Cubes::BuildUnitCube(kSlot);
    EXPECT_EQ(GrowGroupNodes(kSlot, 1), 0);
    std::int32_t node = ++*project().lastGroupNode;
    InsertGroupNode(kSlot, project().groupNodes, node, kNodeObject, *project().currentGroup, o, -1, 0);
    project().objects[o].layer = layer;
    return o;
  }
};

TEST_F(Layers, ANewWindowHasOneActiveLayerAndNewLayersCountOn) {
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(list()->lastLayer, 0);
  EXPECT_STREQ(list()->layers[0].name, "layer 1");
  EXPECT_EQ(list()->layers[0].flags, kLayerVisible | kLayerSnapable);
  EXPECT_EQ(list()->activeLayer, 0);
  // The number for the next default name is already past "layer 1". Adding a layer raises it to 3
  // below, although that layer brings its own name.
  EXPECT_EQ(list()->nextNumber, 2);
  EXPECT_EQ(list()->capacity, 20);
  EXPECT_EQ(list()->mayDelete, &LayerMayBeDeleted);

  std::int16_t walls = AddLayer(list(), 0, "walls", kLayerVisible | kLayerLocked);
  EXPECT_EQ(walls, 1);
  EXPECT_EQ(list()->nextNumber, 3);
  // With 1 as the second argument an existing name is returned as its index and nothing is added,
  // so lastLayer stays 1. With 0 the name is not looked up, and names in the list can therefore
  // repeat.
  EXPECT_EQ(AddLayer(list(), 1, "walls", 0), walls) << "looked up by name";
  EXPECT_EQ(list()->lastLayer, 1);
  EXPECT_EQ(AddLayer(list(), 0, "walls", 0), 2) << "without the look-up a second one is made";
  // Of the two layers now called "walls", at indexes 1 and 2, the search gives the first.
  EXPECT_EQ(FindLayerByName(list(), "walls"), walls);
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"layer 1", "walls", "walls"}));

  // A long name is cut to 61 characters.
  std::string longName(80, 'x');
  std::int16_t l = AddLayer(list(), 0, longName.c_str(), kNewLayerFlags);
  EXPECT_EQ(std::string(list()->layers[l].name), std::string(61, 'x'));
}

TEST_F(Layers, DisplayPickAndSnapRules) {
  struct Case {
    const char* what;
    std::int16_t flags;
    bool active;
    std::int16_t state;
    std::int16_t pickable;
    std::int16_t snappable;
  };
  // State 0 is hidden, 1 shown and 2 ghosted. The active layer counts as shown whatever its
  // visible and ghost bits say. Picking needs state 1 and no lock. Snapping needs the snapable bit
  // and a state other than 0, so locked and ghosted layers can still be snapped to.
  const Case cases[] = {
      {"shown", kLayerVisible, false, 1, 1, 0},
      {"shown, snapable", kLayerVisible | kLayerSnapable, false, 1, 1, 1},
      {"shown, locked", kLayerVisible | kLayerLocked | kLayerSnapable, false, 1, 0, 1},
      {"ghosted, snapable", kLayerVisible | kLayerGhosted | kLayerSnapable, false, 2, 0, 1},
      {"ghost bit without visible", kLayerGhosted, false, 2, 0, 0},
      {"hidden, snapable", kLayerSnapable, false, 0, 0, 0},
      {"active with its visible bit clear", kLayerSnapable, true, 1, 1, 1},
      {"active, ghost bit set", kLayerGhosted, true, 1, 1, 0},
      {"active, locked", kLayerVisible | kLayerLocked, true, 1, 0, 0},
  };
  for (const Case& c : cases) {
    std::int16_t l = AddLayer(list(), 0, c.what, c.flags);
    ASSERT_GE(l, 0);
    // Layer 0 stands in as the active one for the other rows. The added layers start at index 1,
    // so the layer under test is then not active.
    list()->activeLayer = c.active ? l : 0;
    EXPECT_EQ(LayerDisplayState(list(), l), c.state) << c.what;
    EXPECT_EQ(IsLayerPickable(list(), l), c.pickable) << c.what;
    EXPECT_EQ(IsLayerSnappable(list(), l), c.snappable) << c.what;
  }
  // An index beyond the list or a deleted slot answers as the active layer.
  list()->activeLayer = 0;
  std::int16_t active = 0;
  // The start value 99 differs from the expected index 0, so the check shows that the field was
  // really written.
  std::int16_t field = 99;
  SetToActiveLayer(list(), &field);
  EXPECT_EQ(field, active);
  EXPECT_EQ(LayerDisplayState(list(), 500), 1);
}

TEST_F(Layers, TheDisplayChainMovesSwapsAndSorts) {
  // Indexes follow creation, with "layer 1" 0, "b" 1, "A" 2 and "a" 3. The moves below change the
  // links alone, so these indexes stay valid while display positions, counted from 0, change.
  AddLayer(list(), 0, "b", kNewLayerFlags);
  std::int16_t A = AddLayer(list(), 0, "A", kNewLayerFlags);
  std::int16_t a = AddLayer(list(), 0, "a", kNewLayerFlags);
  EXPECT_EQ(LayerDisplayPosition(list(), a), 3);
  EXPECT_EQ(LayerAtDisplayPosition(list(), 1), 1);
  EXPECT_EQ(LayerAtDisplayPosition(list(), 4), -1);
  EXPECT_EQ(PreviousLayerInDisplayOrder(list(), 0), -1);
  EXPECT_EQ(PreviousLayerInDisplayOrder(list(), A), 1);
  EXPECT_EQ(LastLayerInDisplayOrder(list()), a);

  // Moving to the top changes firstInOrder as well as the links around the old place.
  MoveLayerToTop(list(), a);
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"a", "layer 1", "b", "A"}));
  MoveLayerToBottom(list(), 0);
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"a", "b", "A", "layer 1"}));
  // Neighbours and ends exchange as well as distant places.
  SwapLayersInDisplayOrder(list(), a, 1);
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"b", "a", "A", "layer 1"}));
  // Here "b" is at the head and "layer 1" at the tail, so both ends of the chain change in one
  // swap.
  SwapLayersInDisplayOrder(list(), 1, 0);
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"layer 1", "a", "A", "b"}));
  // The last argument picks the side. False puts "b" before "a", and true below puts "layer 1"
  // after "A".
  MoveLayerNextTo(list(), 1, a, false);
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"layer 1", "b", "a", "A"}));
  MoveLayerNextTo(list(), 0, A, true);
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"b", "a", "A", "layer 1"}));

  // lstrcmpA compares by the user's locale, which decides how "a" and "A" fall. The loop therefore
  // checks neighbours with that same comparison instead of a fixed list of names. The count
  // afterwards shows that sorting dropped no layer from the chain.
  SortLayersByName(list());
  std::vector<std::string> sorted = Order(list());
  ASSERT_EQ(sorted.size(), 4u);
  for (std::size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(win32::lstrcmpA(sorted[i - 1].c_str(), sorted[i].c_str()), 0) << sorted[i - 1] << " / " << sorted[i];
  EXPECT_EQ(CountLayersInOrder(list()), 4);
}

TEST_F(Layers, DeletingAsksAndRefusesAsItShould) {
  std::int16_t first = 0;
  std::int16_t walls = AddLayer(list(), 0, "walls", kNewLayerFlags);
  std::int16_t roof = AddLayer(list(), 0, "roof", kNewLayerFlags);
  // "roof" is made active so that the other two layers can be deleted; layer 0 was active until
  // now.
  list()->activeLayer = roof;

  // The active layer never goes.
  RecordedDialogs().clear();
  EXPECT_EQ(DeleteLayer(kSlot, list(), roof), 0);
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  EXPECT_EQ(RecordedDialogs()[0], 2001);

  // An empty first layer goes without a question; the next one becomes first.
  RecordedDialogs().clear();
  EXPECT_EQ(DeleteLayer(kSlot, list(), first), 1);
  EXPECT_TRUE(RecordedDialogs().empty());
  EXPECT_EQ(list()->firstInOrder, walls);
  // A deleted layer keeps its slot, marked by this flag alone and cut from the chain by next -1.
  // Searching by name passes it over.
  EXPECT_EQ(list()->layers[first].flags, kLayerDeleted);
  EXPECT_EQ(list()->layers[first].next, -1);
  EXPECT_FALSE(IsLiveLayer(list(), first));
  EXPECT_EQ(FindLayerByName(list(), "layer 1"), -1);

  // A layer with objects asks; Cancel keeps it and its objects, OK deletes both.
  std::int32_t cube = Cube(walls);
  EXPECT_EQ(LayerMayBeDeleted(kSlot, walls), 0);
  // Answers are queued before the call that shows the dialog. Result 2 is Cancel and 1 is OK.
  ScriptedDialogResults().push_back(2);
  EXPECT_EQ(DeleteLayer(kSlot, list(), walls), 0);
  EXPECT_TRUE(IsLiveLayer(list(), walls));
  EXPECT_TRUE(ObjectSlotInUse(&project().objects[cube]));
  ScriptedDialogResults().push_back(1);
  EXPECT_EQ(DeleteLayer(kSlot, list(), walls), 1);
  EXPECT_FALSE(IsLiveLayer(list(), walls));
  EXPECT_FALSE(ObjectSlotInUse(&project().objects[cube]));
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"roof"}));
  // Deleted slots are never reused.
  EXPECT_EQ(AddLayer(list(), 0, "new", kNewLayerFlags), 3);
}

TEST_F(Layers, PurgeKeepsTheActiveLayerAndLayersWithObjects) {
  std::int16_t full = AddLayer(list(), 0, "full", kNewLayerFlags);
  std::int16_t empty1 = AddLayer(list(), 0, "empty 1", kNewLayerFlags);
  // This layer holds no objects, so being active is the one thing that saves it from the purge.
  std::int16_t active = AddLayer(list(), 0, "active", kNewLayerFlags);
  std::int16_t empty2 = AddLayer(list(), 0, "empty 2", kNewLayerFlags);
  list()->activeLayer = active;
  Cube(full);
  // The cube on layer 0 keeps "layer 1" alive, since that layer is no longer active.
  Cube(0);
  // An empty object does not keep its layer.
  std::int32_t hollow = Cubes::NewObject(kSlot);
  project().objects[hollow].layer = empty2;

  // The result is the number of layers removed, here "empty 1" and "empty 2". A second run finds
  // nothing more and gives 0.
  EXPECT_EQ(PurgeEmptyLayers(kSlot, list()), 2);
  EXPECT_FALSE(IsLiveLayer(list(), empty1));
  EXPECT_FALSE(IsLiveLayer(list(), empty2));
  EXPECT_EQ(Order(list()), (std::vector<std::string>{"layer 1", "full", "active"}));
  EXPECT_EQ(PurgeEmptyLayers(kSlot, list()), 0);
}

TEST_F(Layers, AnObjectWhoseLayerWasPurgedComesBackOnTheActiveLayer) {
  std::int16_t walls = AddLayer(list(), 0, "walls", kNewLayerFlags);
  std::int32_t cube = Cube(walls);
  // The step is recorded while the cube still exists, because undo has to bring it back from that
  // record. Then the node goes, then the object, which leaves "walls" empty for the purge. Layer 0
  // is also empty but active, so one layer is purged.
  ASSERT_EQ(RecordUndoStep(kSlot, kStepObjectRemoved, cube), 1);
  RemoveGroupNode(project().groupNodes, project().objects[cube].groupNode);
  DeleteObject(kSlot, cube, 1);
  ASSERT_EQ(PurgeEmptyLayers(kSlot, list()), 1);

  RecordedAlerts().clear();
  // The object returns to its old index. Its recorded layer is no longer live, so it lands on the
  // active layer, and alert 179 tells the user with the object's name.
  ASSERT_EQ(UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1), 1);
  ASSERT_TRUE(ObjectSlotInUse(&project().objects[cube]));
  EXPECT_EQ(project().objects[cube].layer, list()->activeLayer);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 179);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "Object");
}

TEST_F(Layers, ScrollMaximumCountsWholeRows) {
  // With the first layer this makes 30, more than the starting capacity of 20, so the list has to
  // grow on the way.
  for (int i = 0; i < 29; ++i) AddLayer(list(), 0, "x", kNewLayerFlags);
  // 30 layers, (146 - 26) / 12 = 10 rows fit: the last at position 29.
  EXPECT_EQ(LayersScrollMaximum(list(), 146), 29 - 10 + 1);
  // (1000 - 26) / 12 gives 81 whole rows, more than the 30 layers. 29 - 81 + 1 would be negative,
  // and the maximum stops at 0.
  EXPECT_EQ(LayersScrollMaximum(list(), 1000), 0);
}

}  // namespace
