/*
 * Checks what names objects and groups get when they are made, copied or sorted, and what a copy
 * leaves behind when memory runs out. Object indexes and node indexes are both plain integers here
 * and must not be mixed: NamedCube answers a node, CopyNode takes a node but answers an object,
 * and ObjectName wants an object. The tests cross over with object(i).groupNode in one direction
 * and nodes()[n].item in the other. For a group node, item is instead its first child, the entry
 * to a ring linked by next and previous.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "materials/attributes.h"
#include "model/copyname.h"
#include "model/optblocks.h"
#include "platform/win32/memory.h"
#include "toolbox/memory.h"
#include "project_fixture.h"

namespace {

class CopyAndName : public ProjectTest {
 protected:
  static std::string ObjectName(std::int32_t i, std::int16_t slot = kSlot) {
    char name[32];
    const ObjectRecord& o = object(i, slot);
    return GetObjectName(&o, o.ring, kTagName, name) == 0 ? name : "<none>";
  }
  static std::string GroupName(std::int32_t node, std::int16_t slot = kSlot) {
    char name[32];
    return GetGroupName(slot, node, kTagName, name) == 0 ? name : "<none>";
  }
  // A named cube under the root: its node.
  static std::int32_t NamedCube(const char* name, std::int16_t slot = kSlot) {
    std::int32_t cube = BuildUnitCube(slot);
    NameObject(slot, cube, name, 0);
    return NewNode(kNodeObject, 0, cube, slot);
  }
  // Copies a node to the root of the target project and answers the index of the new object, not
  // of its node. The answer is simply the target's last object, so it fits only nodes that hold a
  // single object. After a failed copy the expectation is reported but the old last object is
  // still returned.
  static std::int32_t CopyNode(std::int32_t node, std::int16_t from = kSlot, std::int16_t to = kSlot) {
    std::int32_t parent = 0;
    EXPECT_EQ(CopyGroupNodeTo(from, node, to, to, &parent, 0), 1);
    return *project(to).lastObject;
  }
};

TEST_F(CopyAndName, CopiesWithinAProjectCountUpAndSkipTakenNames) {
  std::int32_t chair = NamedCube("Chair");
  std::int32_t copy = CopyNode(chair);
  EXPECT_EQ(ObjectName(copy), "Chair Copy");
  // The copy's object index has to be turned back into a node before it can be copied again.
  // Copying "Chair Copy" must give "Chair Copy 2", not "Chair Copy Copy": the suffix is taken off
  // and counted up.
  std::int32_t copy2 = CopyNode(object(copy).groupNode);
  EXPECT_EQ(ObjectName(copy2), "Chair Copy 2");
  std::int32_t copy3 = CopyNode(object(copy2).groupNode);
  EXPECT_EQ(ObjectName(copy3), "Chair Copy 3");
  // "Chair Copy 4" is taken already: the next copy of Chair skips it.
  NamedCube("Chair Copy 4");
  // The source is the plain "Chair" again, so the count starts from the beginning and passes
  // "Chair Copy", 2, 3 and 4 before it finds 5 free.
  EXPECT_EQ(ObjectName(CopyNode(chair)), "Chair Copy 5");
}

TEST_F(CopyAndName, CopiesIntoAnotherWindowKeepTheName) {
  // Slot 3 needs a record of its own before anything can be copied into it.
  ASSERT_EQ(InitWindowRecord(3, kModelWindowKind), 0);
  std::int32_t chair = NamedCube("Chair");
  std::int32_t copy = CopyNode(chair, kSlot, 3);
  EXPECT_EQ(ObjectName(copy, 3), "Chair");
  // The copy is the first object of slot 3, index 0, and the same index in the first project is
  // the source cube. Both names must be readable, each from its own project.
  EXPECT_EQ(ObjectName(copy), "Chair") << "the copy has its own store";
  EXPECT_EQ(object(copy, 3).layer, 0);
  EXPECT_EQ(nodes(3)[object(copy, 3).groupNode].parent, 0);
  // A copy has no attributes of its own before they are copied.
  ObjectRecord plain;
  InitObjectRecord(&plain);
  // The target is a local record outside any project, so it starts with no node (-1), and the test
  // itself has to free its data.
  ASSERT_EQ(CopyObject(&object(0), &plain), 1);
  for (std::int32_t s = 0; s <= plain.lastSegment; ++s) EXPECT_EQ(plain.segments[s].ring, 0);
  EXPECT_EQ(plain.ring, 0);
  EXPECT_EQ(plain.groupNode, -1);
  FreeObjectData(&plain);
}

// A copy of an instance whose texts cannot all be copied fails and keeps nothing of them:
// with memory refused at each block of the copy in turn, no block outlives the failure.
TEST_F(CopyAndName, AnInstanceCopyThatFailsForMemoryKeepsNoBlock) {
  // The source is built by hand with nothing but a symbol and three texts, which keeps the number
  // of allocations in a copy small enough to refuse one after another.
  ObjectRecord source;
  InitObjectRecord(&source);
  source.symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
  ASSERT_NE(source.symbol, nullptr);
  InitSymbolInstanceRecord(source.symbol);
  source.symbol->texts = reinterpret_cast<InstanceTextEntry*>(NewPtrClear(3 * sizeof(InstanceTextEntry)));
  source.symbol->textCapacity = 3;
  // This is the index of the last text, not a count, so three texts give 2.
  source.symbol->lastText = 2;
  const char* words[3] = {"North", "East", "South"};
  for (std::int16_t i = 0; i < 3; ++i) {
    Ptr p = NewPtr(static_cast<std::uint32_t>(std::strlen(words[i]) + 1));
    std::memcpy(p, words[i], std::strlen(words[i]) + 1);
    // The stored length includes the terminator: 6 for "North", 5 for "East".
    source.symbol->texts[i] = InstanceTextEntry{i, p, static_cast<std::int32_t>(std::strlen(words[i]) + 1)};
  }
  {
    // One whole copy first: what a copy makes once and keeps for the next is not the copy's.
    ObjectRecord copy;
    InitObjectRecord(&copy);
    ASSERT_NE(CopyObject(&source, &copy, false), 0);
    FreeObjectData(&copy);
  }
  int failed = 0;
  // Each round refuses the n-th allocation made during the copy. The loop leaves early once n lies
  // beyond the last allocation a copy needs; 12 is only an upper bound.
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    ObjectRecord copy;
    InitObjectRecord(&copy);
    const win32::SIZE_T before = win32::GlobalBlockCountForTesting();
    win32::FailGlobalAllocForTesting(n);
    const std::int16_t done = CopyObject(&source, &copy, false);
    // Passing 0 switches the refusal off, and an answer of 0 is taken to mean that it was used up.
    // It has to be read right after the copy, before other allocations can count.
    const bool fired = win32::FailGlobalAllocForTesting(0) == 0;
    if (done) {
      ASSERT_NE(copy.symbol, nullptr);
      EXPECT_STREQ(copy.symbol->texts[1].text, "East");
      FreeObjectData(&copy);
      // A copy that succeeds without the refusal being reached shows that all its allocations have
      // been tried. If the refusal was reached and the copy succeeded anyway, the next n is tried.
      if (!fired) break;
      continue;
    }
    ++failed;
    EXPECT_EQ(copy.symbol, nullptr);
    FreeObjectData(&copy);
    // The same failure again: what the first kept for good (the memory alert's own
    // bookkeeping) is there already, and a copy's blocks would be kept a second time.
    const win32::SIZE_T once = win32::GlobalBlockCountForTesting();
    ObjectRecord again;
    InitObjectRecord(&again);
    win32::FailGlobalAllocForTesting(n);
    EXPECT_EQ(CopyObject(&source, &again, false), 0);
    win32::FailGlobalAllocForTesting(0);
    FreeObjectData(&again);
    // The first failure may leave at most one block more than before. The second, identical
    // failure must then leave the count exactly where it was, which tells a one-time block from
    // one lost with every failed copy.
    EXPECT_LE(once, before + 1);
    EXPECT_EQ(win32::GlobalBlockCountForTesting(), once) << "blocks of the failed copy kept";
  }
  // Keeps the test from passing when the refusals never made a copy fail.
  EXPECT_GE(failed, 3) << "the record and each text refused in turn";
  FreeObjectData(&source);
}

TEST_F(CopyAndName, DefaultNamesTakeTheNextNumberOfTheProject) {
  std::int32_t a = BuildUnitCube();
  // A null name asks for the default one, made from the kind and the next number.
  NameObject(kSlot, a, nullptr, 0);
  EXPECT_EQ(ObjectName(a), "Object 1");
  std::int32_t b = BuildUnitCube();
  NameObject(kSlot, b, nullptr, 0);
  EXPECT_EQ(ObjectName(b), "Object 2");
  // Deleting "Object 2" leaves one object alive, yet the next name is "Object 3", so the number
  // cannot come from counting live objects or looking for a gap.
  DeleteObject(kSlot, b, 0);
  std::int32_t c = BuildUnitCube();
  NameObject(kSlot, c, nullptr, 0);
  EXPECT_EQ(ObjectName(c), "Object 3") << "numbers are not reused";
  NameObject(kSlot, c, nullptr, 0);
  EXPECT_EQ(ObjectName(c), "Object 3") << "a named object keeps its name";
  // Groups count separately from objects: after three object names the first group still gets 1.
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  NameGroupNode(kSlot, g, nullptr, 0);
  EXPECT_EQ(GroupName(g), "Group 1");
}

TEST_F(CopyAndName, CopyNamesNeverOverrunTheNameField) {
  // 31 characters fill the name field completely, so any suffix has to take its room from the
  // base.
  const std::string base(31, 'x');
  std::int32_t node = NamedCube(base.c_str());
  EXPECT_EQ(ObjectName(nodes()[node].item), base);
  std::int32_t copy = CopyNode(node);
  // " Copy" takes 5 characters, which leaves 26 of the base: 26 + 5 = 31.
  EXPECT_EQ(ObjectName(copy), std::string(26, 'x') + " Copy");
  std::int32_t copy2 = CopyNode(node);
  // " Copy 2" takes 7 characters, so the base is cut further: 24 + 7 = 31. The base must be
  // shortened again for each number tried, since a longer number needs more room.
  EXPECT_EQ(ObjectName(copy2), std::string(24, 'x') + " Copy 2");
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  NameGroupNode(kSlot, g, base.c_str(), 0);
  std::int32_t h = NewNode(kNodeGroup2, 0, -1);
  // With 1 as the last argument the given name comes out as a copy's name, while the 0 used for g
  // kept it as it was.
  NameGroupNode(kSlot, h, base.c_str(), 1);
  EXPECT_EQ(GroupName(h), std::string(26, 'x') + " Copy");
}

// The split takes one trailing " Copy", with or without a number, off the name and answers 1,
// provided some base is left in front. next is then the number plus one, or 2 when there was none;
// without a suffix it is 1. "Copy" and " Copy 3" have no base and stay whole, "A Copy Copy 2"
// loses only its last suffix, and 99999999999, too large for 32 bits, counts as no number.
TEST_F(CopyAndName, SplitCopySuffix) {
  struct Case {
    const char* name;
    std::int16_t result;
    const char* base;
    std::int32_t next;
  };
  for (const Case& c : {Case{"Chair", 0, "Chair", 1}, Case{"Chair Copy", 1, "Chair", 2},
                        Case{"Chair Copy 7", 1, "Chair", 8}, Case{"Chair Copy7", 1, "Chair", 8},
                        Case{"Chair Copy x", 0, "Chair Copy x", 1}, Case{"Copy", 0, "Copy", 1},
                        Case{" Copy 3", 0, " Copy 3", 1}, Case{"A Copy Copy 2", 1, "A Copy", 3},
                        Case{"Chair Copy 99999999999", 1, "Chair", 2}}) {
    char name[32];
    // The name is cut in place, so each case works on a writable copy.
    std::strcpy(name, c.name);
    // No case expects -5, so the check also shows that next is written when there is no suffix.
    std::int32_t next = -5;
    EXPECT_EQ(SplitCopySuffix(name, &next), c.result) << c.name;
    EXPECT_STREQ(name, c.base) << c.name;
    EXPECT_EQ(next, c.next) << c.name;
  }
}

TEST_F(CopyAndName, CopyingTheRootSubtreePutsItsChildrenUnderTheTarget) {
  std::int32_t chair = NamedCube("Chair");
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  NameGroupNode(kSlot, g, "Table", 0);
  std::int32_t leg = BuildUnitCube();
  NewNode(kNodeObject, g, leg);
  NameObject(kSlot, leg, "Leg", 0);
  ASSERT_EQ(InitWindowRecord(3, kModelWindowKind), 0);
  std::int32_t target = NewNode(kNodeGroup2, 0, -1, 3);
  // The source node is the root, for which no node is made: the chair and the table group go
  // directly under the target.
  ASSERT_EQ(CopyGroupSubtree(kSlot, 0, 3, 3, target, 0), 1);
  EXPECT_EQ(*project(3).lastObject, 1);
  std::int32_t first = nodes(3)[target].item;
  EXPECT_EQ(nodes(3)[first].kind, kNodeObject);
  EXPECT_EQ(ObjectName(nodes(3)[first].item, 3), "Chair");
  std::int32_t group = nodes(3)[first].next;
  EXPECT_EQ(nodes(3)[group].kind, kNodeGroup2);
  EXPECT_EQ(GroupName(group, 3), "Table");
  // Two steps through item: the group's item is its first child node, and that node's item is the
  // object.
  EXPECT_EQ(ObjectName(nodes(3)[nodes(3)[group].item].item, 3), "Leg");
  // The arguments are the node and then the supposed ancestor. The relation reaches through
  // several levels, does not hold the other way round, and -1 is nobody's descendant, not even the
  // root's.
  EXPECT_EQ(IsDescendantOf(nodes(3), nodes(3)[group].item, target), 1);
  EXPECT_EQ(IsDescendantOf(nodes(3), target, group), 0);
  EXPECT_EQ(IsDescendantOf(nodes(3), -1, 0), 0);
  (void)chair;
}

TEST_F(CopyAndName, AFailedCopyLeavesNoHalfObject) {
  std::int32_t chair = NamedCube("Chair");
  std::int32_t last = *project().lastObject;
  std::int32_t lastNode = *project().lastGroupNode;
  // Room for the new object is made before memory is limited, so the failure falls into the
  // copying itself. It also keeps the slot at last + 1 inside the array when it is read below.
  ASSERT_EQ(GrowObjectArray(kSlot, 2), 0);
  win32::SetGlobalAllocLimitForTesting(64);
  std::int32_t parent = 0;
  EXPECT_EQ(CopyGroupNodeTo(kSlot, chair, kSlot, kSlot, &parent, 0), 0);
  // The limit is lifted before the checks, so that neither they nor the clean-up run short of
  // memory.
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(*project().lastObject, last);
  EXPECT_EQ(*project().lastGroupNode, lastNode);
  EXPECT_FALSE(ObjectSlotInUse(&object(last + 1)));
  ASSERT_FALSE(MemoryAlerts().empty());
}

TEST_F(CopyAndName, GroupsSortByNameAtEveryLevel) {
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  const char* names[] = {"pear", "Apple", "apple", "banana"};
  std::int32_t objs[4];
  for (int i = 0; i < 4; ++i) {
    objs[i] = BuildUnitCube();
    NewNode(kNodeObject, g, objs[i]);
    NameObject(kSlot, objs[i], names[i], 0);
  }
  NameGroupNode(kSlot, g, "Fruit", 0);
  std::int32_t h = NewNode(kNodeGroup2, 0, -1);
  NameGroupNode(kSlot, h, "Bowl", 0);
  // Sorting starts at the root and goes down: "Bowl" moves ahead of the older "Fruit", and the
  // objects inside "Fruit" are sorted as well.
  SortGroupByName(kSlot, nodes(), 0);
  EXPECT_EQ(nodes()[0].item, h);
  std::vector<std::string> order;
  std::int32_t first = nodes()[g].item;
  // Walks the ring once, from the first child until it comes round again, and checks each back
  // link on the way.
  for (std::int32_t c = first;;) {
    order.push_back(ObjectName(nodes()[c].item));
    EXPECT_EQ(nodes()[nodes()[c].next].previous, c);
    c = nodes()[c].next;
    if (c == first) break;
  }
  // Case is ignored at first, so both apples come before "banana". Between names that differ only
  // in case the small letter goes first, although "Apple" was added before "apple".
  EXPECT_EQ(order, (std::vector<std::string>{"apple", "Apple", "banana", "pear"}));
}

TEST_F(CopyAndName, RegroupingRebuildsTheGroupsOfCopiedObjects) {
  std::int32_t g = NewNode(kNodeGroup2, 0, -1);
  NameGroupNode(kSlot, g, "Pair", 0);
  std::int32_t a = BuildUnitCube(), b = BuildUnitCube();
  NewNode(kNodeObject, g, a);
  NewNode(kNodeObject, g, b);
  // Copies made without grouping, each with a node under the root.
  std::int32_t map[8];
  std::int32_t ca = CopyNode(object(a).groupNode);
  std::int32_t cb = CopyNode(object(b).groupNode);
  // The map is indexed by the source object and holds its copy. Only the entries of the objects
  // below the regrouped node are filled in.
  map[a] = ca;
  map[b] = cb;
  std::int32_t top = -1;
  ASSERT_EQ(RegroupSubtree(kSlot, g, 0, map, &top), 1);
  EXPECT_EQ(nodes()[top].kind, kNodeGroup2);
  // The new group lies in the same project as "Pair", so it is named like a copy.
  EXPECT_EQ(GroupName(top), "Pair Copy");
  EXPECT_EQ(nodes()[object(ca).groupNode].parent, top);
  EXPECT_EQ(nodes()[object(cb).groupNode].parent, top);
}

}  // namespace
