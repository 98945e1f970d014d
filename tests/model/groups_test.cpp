/*
 * Checks the group tree, which lives in one array of nodes: children form a ring through next and
 * previous, and their parent's item names the first of them, or is -1 when there are none. The
 * tests insert, unlink, remove and compact nodes and then read the rings back through Children.
 * Node 0 is the root. The last test covers the pick list, where picked objects are tied to the
 * picked group that holds them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/picklist.h"
#include "project_fixture.h"
#include "toolbox/memory.h"

namespace {

class Groups : public ProjectTest {
 protected:
  // The children of a group in ring order, checking the ring both ways.
  static std::vector<std::int32_t> Children(std::int32_t group) {
    std::vector<std::int32_t> out;
    GroupNode* n = nodes();
    std::int32_t first = n[group].item;
    // An empty group has -1 as its first child and gives an empty list. The limit of 1000 ends the
    // walk when a damaged ring never returns to its first child.
    for (std::int32_t c = first; c >= 0 && out.size() < 1000;) {
      EXPECT_EQ(n[c].parent, group);
      EXPECT_EQ(n[n[c].next].previous, c);
      out.push_back(c);
      c = n[c].next;
      if (c == first) break;
    }
    return out;
  }
  using V = std::vector<std::int32_t>;
};

TEST_F(Groups, InsertAtTheEndOrFirstBeforeASibling) {
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  std::int32_t a = NewNode(kNodeGroup, g, -1);
  std::int32_t b = NewNode(kNodeGroup, g, -1);
  std::int32_t c = NewNode(kNodeGroup, g, -1);
  EXPECT_EQ(Children(g), (V{a, b, c}));
  ASSERT_EQ(GrowGroupNodes(kSlot, 1), 0);
  // A node index is claimed by raising lastGroupNode, which needs the room made just before. Only
  // the insertion then fills in and links the node.
  std::int32_t d = ++*project().lastGroupNode;
  // The new node goes in front of the sibling a, and kInsertAsFirst also makes it the group's
  // first child.
  InsertGroupNode(kSlot, nodes(), d, kNodeGroup, g, -1, a, kInsertAsFirst);
  EXPECT_EQ(Children(g), (V{d, a, b, c}));
  ASSERT_EQ(GrowGroupNodes(kSlot, 1), 0);
  std::int32_t e = ++*project().lastGroupNode;
  // Without the flag the node still goes in front of the given sibling, but the group's first
  // child stays d.
  InsertGroupNode(kSlot, nodes(), e, kNodeGroup, g, -1, c, 0);
  EXPECT_EQ(Children(g), (V{d, a, b, e, c}));
}

TEST_F(Groups, RemovingTheOnlyObjectRemovesEmptyGroupsUpwards) {
  std::int32_t outer = NewNode(kNodeGroup2, 0, -1);
  std::int32_t sibling = NewNode(kNodeObject, 0, NewObject());
  std::int32_t inner = NewNode(kNodeGroup, outer, -1);
  std::int32_t only = NewNode(kNodeObject, inner, NewObject());
  // Taking the only object away empties inner, and removing inner empties outer, so both are freed
  // too. The climb stops at the root, which still has another child.
  RemoveGroupNode(nodes(), only);
  EXPECT_EQ(nodes()[only].kind, kNodeFree);
  EXPECT_EQ(nodes()[inner].kind, kNodeFree);
  EXPECT_EQ(nodes()[outer].kind, kNodeFree);
  EXPECT_EQ(Children(0), (V{sibling}));
  RemoveGroupNode(nodes(), sibling);
  EXPECT_EQ(nodes()[0].kind, kNodeGroup) << "the root is never removed";
  EXPECT_EQ(nodes()[0].item, -1);
}

// A group is removed with everything below it and unlinked once: the rings
// around it stay whole and no node is left behind.
TEST_F(Groups, RemovingAGroupRemovesItsDescendantsAndUnlinksItOnce) {
  std::int32_t before = NewNode(kNodeObject, 0, NewObject());
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  std::int32_t after = NewNode(kNodeObject, 0, NewObject());
  std::int32_t a = NewNode(kNodeObject, g, NewObject());
  std::int32_t sub = NewNode(kNodeGroup, g, -1);
  std::int32_t s1 = NewNode(kNodeObject, sub, NewObject());
  std::int32_t s2 = NewNode(kNodeObject, sub, NewObject());
  // The group holds an object and a nested group with two more, so five nodes must be freed by one
  // call, while the two neighbours end up linked to each other.
  RemoveGroupNode(nodes(), g);
  for (std::int32_t n : {g, a, sub, s1, s2}) EXPECT_EQ(nodes()[n].kind, kNodeFree) << n;
  EXPECT_EQ(Children(0), (V{before, after}));
  EXPECT_EQ(nodes()[before].kind, kNodeObject);
  // Removing a free node or -1 does nothing.
  RemoveGroupNode(nodes(), g);
  RemoveGroupNode(nodes(), -1);
  EXPECT_EQ(Children(0), (V{before, after}));
}

TEST_F(Groups, FirstChildMovesDifferentlyOnUnlinkAndRemove) {
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  std::int32_t a = NewNode(kNodeObject, g, NewObject());
  std::int32_t b = NewNode(kNodeObject, g, NewObject());
  std::int32_t c = NewNode(kNodeObject, g, NewObject());
  // a is the first child, so the previous one in the ring is the last, c. Unlinking moves the
  // start on to the next sibling, b.
  EXPECT_EQ(UnlinkGroupNode(nodes(), a), c) << "answers the previous sibling";
  EXPECT_EQ(Children(g), (V{b, c}));
  std::int32_t d = NewNode(kNodeObject, g, NewObject());
  // The ring is b, c, d at this point. Removing b makes its previous sibling d the start, and from
  // there the order reads d, c.
  RemoveGroupNode(nodes(), b);
  EXPECT_EQ(Children(g), (V{d, c})) << "the previous sibling, the last in order, becomes first";
  UnlinkGroupNode(nodes(), d);
  // Unlinking the last child only empties the group, whereas removing it would free the group as
  // well.
  UnlinkGroupNode(nodes(), c);
  EXPECT_EQ(nodes()[g].item, -1);
  EXPECT_EQ(nodes()[g].kind, kNodeGroup2) << "unlinking leaves the empty group";
}

TEST_F(Groups, QueriesOfTheTree) {
  std::int32_t top = NewNode(kNodeGroup2, 0, -1);
  std::int32_t mid = NewNode(kNodeGroup, top, -1);
  std::int32_t leaf = NewNode(kNodeObject, mid, NewObject());
  std::int32_t loose = NewNode(kNodeObject, top, NewObject());
  // The answer is the ancestor directly below the root. The root and negative indexes come back
  // unchanged.
  EXPECT_EQ(TopLevelGroupOf(nodes(), leaf), top);
  EXPECT_EQ(TopLevelGroupOf(nodes(), 0), 0);
  EXPECT_EQ(TopLevelGroupOf(nodes(), -3), -3);
  EXPECT_EQ(InnermostOpenAncestor(nodes(), leaf), mid) << "stops below the kind-2 group";
  EXPECT_EQ(HasNoNestedGroups(nodes(), loose), 1);
  EXPECT_EQ(HasNoNestedGroups(nodes(), mid), 1);
  EXPECT_EQ(HasNoNestedGroups(nodes(), 0), 0) << "the root's child group holds a group";

  // An empty list has last at -1 and no storage.
  ShortList list{-1, 0, nullptr};
  EXPECT_EQ(CollectGroupObjects(nodes(), &list, -1), 0);
  // Objects are collected depth first in ring order: the leaf inside mid comes before loose, which
  // follows mid under top.
  ASSERT_EQ(CollectGroupObjects(nodes(), &list, 0), 1);
  ASSERT_EQ(list.last, 1);
  EXPECT_EQ(list.values[0], nodes()[leaf].item);
  EXPECT_EQ(list.values[1], nodes()[loose].item);
  // The values were allocated while collecting and are the caller's to dispose of.
  DisposePtr(reinterpret_cast<Ptr>(list.values));
}

TEST_F(Groups, CompactionKeepsOrderLinksAndObjectBackReferences) {
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  std::int32_t gone = NewNode(kNodeObject, 0, NewObject());
  std::int32_t a = NewNode(kNodeObject, g, NewObject());
  std::int32_t b = NewNode(kNodeObject, g, NewObject());
  std::int32_t objA = nodes()[a].item, objB = nodes()[b].item;
  UnlinkGroupNode(nodes(), gone);
  std::int32_t working = g, current = b;
  // Before the call the nodes are root 0, g 1, gone 2, a 3 and b 4. Closing the gap at 2 moves a
  // to 2 and b to 3, and the slot left at 4 becomes free. The two indexes passed by pointer are
  // renumbered along with the links: working stays 1, current goes from 4 to 3.
  CompactGroupNodes(nodes(), project().objects, 0, project().lastGroupNode, &working, &current);
  EXPECT_EQ(*project().lastGroupNode, 3);
  EXPECT_EQ(working, 1);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(Children(0), (V{1}));
  EXPECT_EQ(Children(1), (V{2, 3}));
  // Objects keep the index of their node, so these have to follow the move as well.
  EXPECT_EQ(object(objA).groupNode, 2);
  EXPECT_EQ(object(objB).groupNode, 3);
  EXPECT_EQ(nodes()[4].kind, kNodeFree);
}

TEST_F(Groups, PickedObjectsAreLinkedToTheirPickedGroups) {
  std::int32_t top = NewNode(kNodeGroup2, 0, -1);
  std::int32_t object = NewObject();
  NewNode(kNodeObject, top, object);
  PickList& list = *window().pickList;
  list.entries = reinterpret_cast<PickEntry*>(NewPtrClear(sizeof(PickEntry) * 2));
  list.capacity = 2;
  list.last = 1;
  list.entries[0] = {kPickGroup, -1, 0, top, -1, {}, {}, 0};
  list.entries[1] = {kPickObject, object, 1, -1, -1, {}, {}, 0};
  // The order of the two calls matters. The first stores the node of the picked group in the
  // object's link, and the second replaces that node by the position of the group's entry in the
  // pick list.
  AssignPickedObjectGroups(kSlot);
  EXPECT_EQ(list.entries[1].link, top);
  LinkPickedObjectsToGroupPicks(kSlot);
  EXPECT_EQ(list.entries[1].link, 0) << "the index of the group's entry";
}

}  // namespace
