// The group tools on the pick list, the groups list's row arithmetic, purging
// empty groups and deleting subtrees with their undo steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/picklist.h"
#include "model/grouptools.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/undo.h"
#include "project_fixture.h"
#include "scratch_fixture.h"
#include "tools/edit/grouping.h"

namespace {

// The using declaration makes the cube builder public, so that GroupTools, whose base is
// ScratchProject, can call it.
struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
};

// Builds small trees and picks parts of them as a user would. Group answers a node index but
// Object answers an object index, so comparisons with Children go through NodeOf.
class GroupTools : public ScratchProject {
 protected:
  ProjectModel& project() { return window().project; }
  // Read from the project at each call, so no test holds on to an address while the node array
  // grows.
  GroupNode* nodes() { return project().groupNodes; }

  // Makes room for one node, claims the next index and appends the node as the parent's last
  // child; the sibling of -1 asks for the end.
  std::int32_t NewNode(std::uint8_t kind, std::int32_t parent, std::int32_t item) {
    EXPECT_EQ(GrowGroupNodes(kSlot, 1), 0);
    std::int32_t node = ++*project().lastGroupNode;
    InsertGroupNode(kSlot, nodes(), node, kind, parent, item, -1, 0);
    return node;
  }
  std::int32_t Group(std::int32_t parent) { return NewNode(kNodeGroup2, parent, -1); }
  // A cube whose node goes under the parent: the object's index.
  std::int32_t Object(std::int32_t parent) {
    std::int32_t o = Cubes::BuildUnitCube(kSlot);
    // The object's groupNode is set by this insertion, and NodeOf depends on it.
    NewNode(kNodeObject, parent, o);
    return o;
  }
  std::int32_t NodeOf(std::int32_t object) { return project().objects[object].groupNode; }

  // The children of a group in ring order.
  std::vector<std::int32_t> Children(std::int32_t group) {
    std::vector<std::int32_t> out;
    std::int32_t first = nodes()[group].item;
    // Ends at once for an empty group (-1), and after 100 nodes if the ring never comes back to
    // its start.
    for (std::int32_t c = first; c >= 0 && out.size() < 100;) {
      out.push_back(c);
      c = nodes()[c].next;
      if (c == first) break;
    }
    return out;
  }

  void PickGroup(std::int32_t node) { Add(kPickGroup, -1, node); }
  void PickObject(std::int32_t object) { Add(kPickObject, object, -1); }
  // An entry names either an object or, in subEntity, a group node, and the other one is -1. It is
  // cleared first so that nothing of an earlier pick in that place remains, and a link of -1 means
  // tied to no group entry.
  void Add(std::int16_t kind, std::int32_t object, std::int32_t node) {
    PickList* list = window().pickList;
    ASSERT_EQ(GrowPickList(list, 1), 0);
    PickEntry& e = list->entries[++list->last];
    e = PickEntry{};
    e.kind = kind;
    e.object = object;
    e.subEntity = node;
    e.link = -1;
  }

  // Every live node's sibling ring holds only live nodes of one parent.
  void ExpectSoundRings() {
    for (std::int32_t n = 0; n <= *project().lastGroupNode; ++n) {
      const GroupNode& g = nodes()[n];
      // Free nodes may hold stale links and the root has no siblings, so both are passed over.
      if (g.kind == kNodeFree || g.parent < 0) continue;
      std::int32_t s = g.next;
      // Starts at the next sibling, so the link out of n itself is checked only when the walk
      // begins at another node of the ring. An only child points to itself and passes without a
      // step.
      for (int steps = 0; s != n && steps < 1000; ++steps, s = nodes()[s].next) {
        ASSERT_NE(nodes()[s].kind, kNodeFree) << "free node " << s << " in the ring of " << n;
        EXPECT_EQ(nodes()[s].parent, g.parent) << s;
        EXPECT_EQ(nodes()[nodes()[s].next].previous, s);
      }
      EXPECT_EQ(s, n) << "the ring of " << n << " does not close";
    }
  }
};

TEST_F(GroupTools, UngroupingSplicesTheChildrenWhereTheGroupWas) {
  std::int32_t a = Object(0);
  std::int32_t g = Group(0);
  std::int32_t c1 = Object(g), c2 = Object(g), c3 = Object(g);
  std::int32_t b = Object(0);
  PickGroup(g);
  EXPECT_EQ(UngroupSelection(kSlot, 0, 0), 1);
  // The children take the group's place between a and b, but the first of them ends up behind its
  // siblings: c1, c2, c3 become c2, c3, c1.
  EXPECT_EQ(Children(0), (std::vector<std::int32_t>{NodeOf(a), NodeOf(c2), NodeOf(c3), NodeOf(c1), NodeOf(b)}));
  EXPECT_EQ(nodes()[g].kind, kNodeFree);
  EXPECT_EQ(window().pickList->last, -1);
  ExpectSoundRings();

  // A group that was its parent's only child hands over its children in order.
  std::int32_t outer = Group(0);
  std::int32_t inner = Group(outer);
  std::int32_t d1 = Object(inner), d2 = Object(inner);
  PickGroup(inner);
  EXPECT_EQ(UngroupSelection(kSlot, 0, 0), 1);
  // Here no siblings surround the group, so its children can be taken over as they are, starting
  // with d1.
  EXPECT_EQ(Children(outer), (std::vector<std::int32_t>{NodeOf(d1), NodeOf(d2)}));
  EXPECT_EQ(nodes()[NodeOf(d1)].parent, outer);
  ExpectSoundRings();

  // The whole operation is one step.
  std::int32_t end = *window().journalEnd;
  // One undo must bring back the dissolved group together with the links of both children. The
  // node indexes noted earlier are valid again afterwards.
  ASSERT_EQ(UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1), 1);
  EXPECT_LT(*window().journalEnd, end);
  EXPECT_EQ(Children(inner), (std::vector<std::int32_t>{NodeOf(d1), NodeOf(d2)}));
}

TEST_F(GroupTools, GroupingTheOnlyChildrenOfTwoGroupsRemovesBoth) {
  std::int32_t g1 = Group(0), g2 = Group(0);
  std::int32_t x = Object(g1), y = Object(g2);
  std::int32_t z = Object(0);
  PickObject(x);
  PickObject(y);
  // x and y have different parents, but each is the only child of its own. The new group takes
  // them both, and g1 and g2, now empty, are freed instead of staying behind.
  EXPECT_EQ(GroupSelection(kSlot, 0, 0), 1);
  EXPECT_EQ(nodes()[g1].kind, kNodeFree);
  EXPECT_EQ(nodes()[g2].kind, kNodeFree);
  std::int32_t made = nodes()[NodeOf(x)].parent;
  EXPECT_EQ(nodes()[NodeOf(y)].parent, made);
  EXPECT_EQ(nodes()[made].parent, 0);
  EXPECT_EQ(Children(made), (std::vector<std::int32_t>{NodeOf(x), NodeOf(y)}));
  std::vector<std::int32_t> top = Children(0);
  ASSERT_EQ(top.size(), 2u);
  // Whether the new group stands before or after z is left open; only the two members are fixed.
  EXPECT_TRUE((top == std::vector<std::int32_t>{NodeOf(z), made}) || (top == std::vector<std::int32_t>{made, NodeOf(z)}));
  EXPECT_EQ(window().pickList->last, -1);
  ExpectSoundRings();
}

TEST_F(GroupTools, MembersWithDifferentParentsAreNotGrouped) {
  std::int32_t g = Group(0);
  // The second object in g makes the difference from the test above: g would not be empty without
  // x, so x and y count as having different parents and are not grouped.
  std::int32_t x = Object(g), x2 = Object(g);
  std::int32_t y = Object(0);
  (void)x2;
  std::int32_t lastNode = *project().lastGroupNode;
  PickObject(x);
  PickObject(y);
  EXPECT_EQ(GroupSelection(kSlot, 0, 0), 0);
  EXPECT_EQ(*project().lastGroupNode, lastNode);
  EXPECT_EQ(nodes()[NodeOf(x)].parent, g);
  // The picks are cleared even though nothing was grouped.
  EXPECT_EQ(window().pickList->last, -1);
}

TEST_F(GroupTools, ExtractMovesObjectsToTheCurrentGroupAsOneStep) {
  std::int32_t g = Group(0);
  std::int32_t inside = Object(g), stays = Object(g);
  std::int32_t top = Object(0);
  PickObject(inside);
  PickObject(top);
  // Only inside has to move. The object named top already lies under the root, the current group
  // here, and must not be moved or linked a second time.
  EXPECT_EQ(ExtractFromGroups(kSlot, kPickObject, 0, 0), 1);
  EXPECT_EQ(nodes()[NodeOf(inside)].parent, 0);
  EXPECT_EQ(nodes()[NodeOf(stays)].parent, g);
  // The three children are g, which still holds stays, the object that was already there and the
  // one moved out.
  EXPECT_EQ(Children(0).size(), 3u) << "the object already at the top did not move";
  ExpectSoundRings();
  ASSERT_EQ(UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1), 1);
  EXPECT_EQ(nodes()[NodeOf(inside)].parent, g);
  // The journal is back at its start after a single undo, so no part of the operation was left as
  // a step of its own.
  EXPECT_EQ(*window().journalEnd, 0) << "group tree and object steps came back as one";
}

TEST_F(GroupTools, RowsSkipTheChildrenOfCollapsedGroups) {
  std::int32_t a = Object(0);
  std::int32_t g = Group(0);
  std::int32_t c1 = Object(g), c2 = Object(g);
  std::int32_t b = Object(0);
  // The root has no row. The rows are a 0, g 1, c1 2, c2 3 and b 4, so the count is 5, and depth
  // starts at 0 for the root's own children.
  EXPECT_EQ(CountGroupsListRows(kSlot, 0), 5);
  EXPECT_EQ(RowOfNode(kSlot, 0, NodeOf(c2)), 3);
  EXPECT_EQ(NodeAtRow(kSlot, 0, 4), NodeOf(b));
  EXPECT_EQ(GroupNodeDepth(kSlot, 0, NodeOf(c1)), 1);
  EXPECT_EQ(GroupNodeDepth(kSlot, 0, NodeOf(a)), 0);
  nodes()[g].flags |= kNodeCollapsed;
  // Collapsing g hides its two children and leaves a 0, g 1 and b 2. A hidden node has no row, and
  // a row past the end has no node; both answer -1.
  EXPECT_EQ(CountGroupsListRows(kSlot, 0), 3);
  EXPECT_EQ(RowOfNode(kSlot, 0, NodeOf(c1)), -1);
  EXPECT_EQ(NodeAtRow(kSlot, 0, 2), NodeOf(b));
  EXPECT_EQ(NodeAtRow(kSlot, 0, 3), -1);
}

TEST_F(GroupTools, PurgeLeavesNoFreeNodeAmongSiblings) {
  Group(0);
  std::int32_t keep = Object(0);
  std::int32_t holder = Group(0);
  Group(holder);
  Object(holder);
  Group(0);
  // The three empty groups are the first and last child of the root and the first child of holder,
  // so the start of a ring has to move in two places. holder itself stays, because it still has an
  // object.
  EXPECT_EQ(PurgeEmptyGroups(kSlot), 3);
  ExpectSoundRings();
  EXPECT_EQ(Children(0), (std::vector<std::int32_t>{NodeOf(keep), holder}));
  EXPECT_EQ(Children(holder).size(), 1u);
  EXPECT_EQ(PurgeEmptyGroups(kSlot), 0);
}

TEST_F(GroupTools, DeletedSubtreesComeBackWhenTheirStepsAreUndone) {
  std::int32_t g = Group(0);
  std::int32_t c1 = Object(g);
  std::int32_t h = Group(g);
  std::int32_t c2 = Object(h);
  std::int32_t other = Object(0);
  // Noted before the deletion, so that undoing can stop exactly here and leave earlier steps
  // alone.
  const std::int32_t start = *window().journalEnd;
  // Deletes the group, the group nested in it and the objects of both, and answers a count that
  // has to be 4 for this tree.
  std::int32_t steps = DeleteGroupSubtreeWithUndo(kSlot, g);
  EXPECT_EQ(steps, 4);
  EXPECT_FALSE(ObjectSlotInUse(&project().objects[c1]));
  EXPECT_FALSE(ObjectSlotInUse(&project().objects[c2]));
  EXPECT_EQ(Children(0), (std::vector<std::int32_t>{NodeOf(other)}));
  ExpectSoundRings();
  // The Objects dialog's Cancel: every step back to where it opened.
  for (int guard = 0; guard < 10 && *window().journalEnd > start; ++guard)
    ASSERT_EQ(UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1), 1);
  EXPECT_TRUE(ObjectSlotInUse(&project().objects[c1]));
  EXPECT_TRUE(ObjectSlotInUse(&project().objects[c2]));
  // Nodes and objects return at their old indexes, so the ones noted before the deletion can be
  // used to check the nesting.
  EXPECT_EQ(nodes()[NodeOf(c2)].parent, h);
  EXPECT_EQ(nodes()[h].parent, g);
  EXPECT_EQ(Children(0).size(), 2u);
  ExpectSoundRings();
}

TEST_F(GroupTools, ToolsWithoutTheirPicksReport) {
  // Nothing picked and nothing under the point: S.25 for Ungroup and Dismantle, S.26 for Extract.
  Object(0);
  // Errors recorded earlier would shift the positions checked below.
  RecordedErrors().clear();
  EXPECT_EQ(UngroupSelection(kSlot, 5000, 5000), 0);
  EXPECT_EQ(ExtractFromGroups(kSlot, kPickObject, 5000, 5000), 0);
  EXPECT_EQ(ExtractFromGroups(kSlot, kPickGroup, 5000, 5000), 0);
  ASSERT_EQ(RecordedErrors().size(), 3u);
  // The entries follow the order of the three calls. The same extract function reports 26 for
  // objects but 25 for groups, so the message depends on the kind asked for.
  EXPECT_EQ(RecordedErrors()[0].index, 25);
  EXPECT_EQ(RecordedErrors()[1].index, 26);
  EXPECT_EQ(RecordedErrors()[2].index, 25);
}

}  // namespace
