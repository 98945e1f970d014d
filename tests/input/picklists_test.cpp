// Pick lists: adding with the equality rules, removing with the group links, the
// sort and normalisation by object, dropping ghosted entries and empty groups, the
// quicksort's stack on sorted input, the queries, and the selection criteria record.
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "input/pickqueries.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/selectby.h"
#include "input/selectcriteria.h"
#include "materials/attributes.h"
#include "model/groups.h"
#include "shell/tooldispatch.h"
#include "shell/windowsetup.h"
#include "tests/model/project_fixture.h"

namespace {

class PickLists : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    gCurrentWindow = kSlot;
    gTransformCopyMode = 0;
  }
  void TearDown() override {
    gCurrentWindow = -1;
    gTransformCopyMode = 0;
    gLastCopyMode = 0;
    ProjectTest::TearDown();
  }
  static PickList* list() { return window().pickList; }
  static std::int16_t Add(std::int16_t kind, std::int32_t object, std::int32_t sub, std::int16_t* index = nullptr) {
    std::int16_t at = -2;
    const std::int16_t added = AddToPickList(kSlot, list(), 1, 2, 3, 4, kind, object, sub, &at);
    if (index) *index = at;
    return added;
  }
  struct Row {
    std::int16_t kind;
    std::int32_t object;
    std::int32_t sub;
    bool operator==(const Row&) const = default;
  };
  static std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (std::int16_t i = 0; i <= list()->last; ++i) {
      const PickEntry& e = list()->entries[i];
      rows.push_back({e.kind, e.object, e.subEntity});
    }
    return rows;
  }
};

TEST_F(PickLists, AddingFindsEqualEntriesByKind) {
  const std::int32_t cube = BuildUnitCube();
  struct Case {
    std::int16_t kind;
    std::int32_t object;
    std::int32_t sub;
    std::int16_t added;
    std::int16_t index;
  } cases[] = {
      {kPickObject, cube, 7, 1, -1},      // a new object entry
      {kPickObject, cube, 3, 0, 0},       // the same object under another segment
      {kPickGroup, 99, 12, 1, -1},        // a group entry ...
      {kPickGroup, -1, 12, 0, 1},         // ... matches on its node alone
      {kPickSegment, cube, 3, 1, -1},     // other kinds need object and sub-entity
      {kPickSegment, cube, 4, 1, -1},
      {kPickSegment, cube, 3, 0, 2},
      {kPickPoint, cube, 3, 1, -1},
  };
  for (const Case& c : cases) {
    std::int16_t index = -2;
    EXPECT_EQ(Add(c.kind, c.object, c.sub, &index), c.added) << c.kind << " " << c.sub;
    EXPECT_EQ(index, c.index) << c.kind << " " << c.sub;
  }
  const PickEntry& e = list()->entries[3];
  EXPECT_EQ(e.pickOrder, 3);
  EXPECT_EQ(e.link, -1);
  EXPECT_EQ(e.click1[0], 1);
  EXPECT_EQ(e.click2[1], 4);

}

TEST_F(PickLists, RemovingLowersOnlyObjectEntriesLinks) {
  const std::int32_t cube = BuildUnitCube();
  for (std::int16_t k = 0; k < 6; ++k) Add(kPickSegment, cube, k);
  // An object entry linked to entry 4, another to entry 3, and an outline entry of a
  // hole keyed by outline 4.
  list()->entries[1].kind = kPickObject;
  list()->entries[1].link = 4;
  list()->entries[2].kind = kPickObject;
  list()->entries[2].link = 3;
  list()->entries[5].kind = kPickOutline;
  list()->entries[5].link = 4;
  RemoveFromPickList(kSlot, list(), 3);
  ASSERT_EQ(list()->last, 4);
  EXPECT_EQ(list()->entries[1].link, 3) << "its group entry moved down";
  EXPECT_EQ(list()->entries[2].link, 3) << "a link to the removed entry stays";
  EXPECT_EQ(list()->entries[4].link, 4) << "a hole's outline key is no entry index";
  EXPECT_EQ(list()->entries[3].subEntity, 4);
  EXPECT_EQ(list()->entries[3].pickOrder, 4) << "pick orders are not renumbered";
}

TEST_F(PickLists, NormalisingCollapsesAWholeObjectAndKeepsHolesInPickingOrder) {
  const std::int32_t a = BuildUnitCube();
  const std::int32_t b = BuildUnitCube();
  Add(kPickFace, b, 2);
  Add(kPickPoint, a, 5);
  Add(kPickFace, a, 1);
  Add(kPickObject, a, -1);
  Add(kPickHole, b, 4);
  Add(kPickHole, b, 0);
  Add(kPickOutline, b, 3);
  SortAndNormalizePickList(list());
  ASSERT_EQ(list()->last, 4);
  EXPECT_EQ(list()->entries[0].kind, kPickObject) << "point + face + object of one object: the object";
  EXPECT_EQ(list()->entries[0].object, a);
  for (std::int16_t i = 0; i <= list()->last; ++i) EXPECT_EQ(list()->entries[i].pickOrder, i);
  // b's run: sorted by kind, its holes back in the order they were picked.
  std::vector<std::int16_t> kinds;
  for (std::int16_t i = 1; i <= 4; ++i) kinds.push_back(list()->entries[i].kind);
  EXPECT_EQ(kinds, (std::vector<std::int16_t>{kPickOutline, kPickFace, kPickHole, kPickHole}));
  EXPECT_EQ(list()->entries[3].subEntity, 4);
  EXPECT_EQ(list()->entries[4].subEntity, 0);

  // Empty and single lists are left alone; a range of one is sorted.
  list()->last = -1;
  SortAndNormalizePickList(list());
  EXPECT_EQ(list()->last, -1);
  EXPECT_EQ(QuickSortRange(0, 0, PartitionPickListByObject), 1);
}

// The sort recurses into the smaller part: sorted input leaves the stack shallow. A
// thread with a small stack would overflow on a recursion as deep as the list.
void* SortSortedList(void* arg) {
  auto* list = static_cast<PickList*>(arg);
  gPartitionPickList = list;
  QuickSortRange(0, list->last, PartitionPickListByObject);
  gPartitionPickList = nullptr;
  return nullptr;
}

TEST_F(PickLists, SortedInputSortsInAShallowStack) {
  std::vector<PickEntry> entries(30000);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = PickEntry{kPickObject, std::int32_t(i), 0, 0, -1, {}, {}, 0};
  PickList sorted{static_cast<std::int16_t>(entries.size() - 1), static_cast<std::int16_t>(entries.size()), entries.data()};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, SortSortedList, &sorted), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  for (std::size_t i = 1; i < entries.size(); ++i) ASSERT_LE(entries[i - 1].object, entries[i].object);
  // Reversed and with many equal keys too.
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].object = std::int32_t((entries.size() - i) % 7);
  SortSortedList(&sorted);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const PickEntry& x, const PickEntry& y) { return x.object < y.object; }));
}

TEST_F(PickLists, ClearingEndsMacroRecordingAndDroppingFollowsGroups) {
  const std::int32_t a = BuildUnitCube();
  const std::int32_t b = BuildUnitCube();
  gLastCopyMode = 2;
  gTransformCopyMode = 4;
  Add(kPickObject, a, -1);
  ClearPickList(kSlot, list(), 0);
  EXPECT_EQ(list()->last, -1);
  EXPECT_EQ(gTransformCopyMode, 2) << "back to the mode before recording";

  // A group entry with its members linked; ghosting one member and locking the other
  // drops both, and then the group entry that holds nothing.
  std::int16_t group = -1;
  Add(kPickGroup, -1, 0);
  group = list()->last;
  Add(kPickObject, a, -1);
  list()->entries[list()->last].link = group;
  Add(kPickObject, b, -1);
  list()->entries[list()->last].link = group;
  Add(kPickFace, b, 0);
  SetObjectFlags(&object(a), 1, 1);
  DropGhostedFromPickList(kSlot, list());
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickGroup, -1, 0}, {kPickObject, b, -1}, {kPickFace, b, 0}}));
  SetObjectFlags(&object(b), 1, 8);
  DropGhostedFromPickList(kSlot, list());
  EXPECT_EQ(list()->last, -1);
}

TEST_F(PickLists, GroupMarksFollowTheCurrentList) {
  const std::int32_t a = BuildUnitCube();
  const std::int32_t b = BuildUnitCube();
  const std::int32_t group = NewNode(kNodeGroup2, 0, -1);
  const std::int32_t na = NewNode(kNodeObject, group, a);
  const std::int32_t nb = NewNode(kNodeObject, group, b);
  object(a).groupNode = na;
  object(b).groupNode = nb;
  auto marked = [&](std::int32_t n) { return (nodes()[n].flags & kNodePicked) != 0; };
  Add(kPickObject, a, -1);
  EXPECT_TRUE(marked(na));
  EXPECT_FALSE(marked(group));
  Add(kPickGroup, -1, group);
  EXPECT_TRUE(marked(group) && marked(nb));
  RemoveFromPickList(kSlot, list(), 1);
  EXPECT_FALSE(marked(group) || marked(na) || marked(nb));
  Add(kPickObject, b, -1);
  ClearPickList(kSlot, list(), 0);
  EXPECT_FALSE(marked(nb));
  // The previous selection keeps no marks.
  AddToPickList(kSlot, window().previousPickList, 0, 0, 0, 0, kPickObject, a, -1, nullptr);
  EXPECT_FALSE(marked(na));
  ClearPickList(kSlot, window().previousPickList, 0);
}

TEST_F(PickLists, QueriesAndSelectAll) {
  const std::int32_t a = BuildUnitCube();
  const std::int32_t b = BuildUnitCube();
  for (std::int32_t k = 0; k <= object(b).lastPoint; ++k) object(b).points[k].x += 5;
  SetObjectFlags(&object(b), 1, 1);
  EXPECT_EQ(SelectAllObjects(kSlot, 0, 1, kPickObject), 1);
  EXPECT_EQ(Rows(), (std::vector<Row>{{kPickObject, b, 1}})) << "only the ghosted one";
  EXPECT_EQ(ObjectInPickList(list(), b), 1);
  EXPECT_EQ(ObjectInPickList(list(), a), 0);
  EXPECT_EQ(PickListHasKind(list(), kPickObject), 1);
  EXPECT_EQ(IsEntityInPickList(kSlot, kPickObject, b, 1), 1);
  EXPECT_EQ(IsEntityInPickList(kSlot, kPickObject, b, -1), 0);
  ClearPickList(kSlot, list(), 0);

  double box[6] = {7, 7, 7, 7, 7, 7};
  ASSERT_EQ(GetModelBoundingBox(kSlot, 1, box, nullptr), 1);
  EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{0, 0, 0, 1, 1, 1})) << "the ghosted box left out";
  ASSERT_EQ(GetModelBoundingBox(kSlot, 0, box, nullptr), 1);
  EXPECT_EQ(box[3], 6);
  SetObjectFlags(&object(a), 1, 1);
  double untouched[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(GetModelBoundingBox(kSlot, 1, untouched, nullptr), 0);
  EXPECT_EQ(untouched[0], 9);
}

// Selecting every top-level group (the group kind of Select All, which no menu command
// offers) when one group is picked already: its members are linked to its own entry.
TEST_F(PickLists, SelectingAllGroupsLinksMembersToTheirGroupsEntry) {
  const std::int32_t a = BuildUnitCube();
  const std::int32_t b = BuildUnitCube();
  const std::int32_t first = NewNode(kNodeGroup2, 0, -1);
  const std::int32_t na = NewNode(kNodeObject, first, a);
  const std::int32_t second = NewNode(kNodeGroup2, 0, -1);
  const std::int32_t nb = NewNode(kNodeObject, second, b);
  object(a).groupNode = na;
  object(b).groupNode = nb;
  Add(kPickGroup, -1, first);
  const std::int16_t firstEntry = list()->last;
  Add(kPickFace, b, 0);
  ASSERT_EQ(SelectAllObjects(kSlot, 0, -1, kPickGroup), 1);
  for (std::int16_t i = 0; i <= list()->last; ++i) {
    const PickEntry& e = list()->entries[i];
    if (e.kind != kPickObject) continue;
    const std::int32_t node = e.object == a ? first : second;
    ASSERT_GE(e.link, 0);
    EXPECT_EQ(list()->entries[e.link].kind, kPickGroup) << e.object;
    EXPECT_EQ(list()->entries[e.link].subEntity, node) << e.object;
  }
  EXPECT_EQ(list()->entries[firstEntry].subEntity, first);
}

// A list that can hold no more entries (at its 16-bit bound) answers the group kind of
// Select All with 0 and is left empty.
TEST_F(PickLists, SelectingAllGroupsWithNoRoomEmptiesTheList) {
  const std::int32_t a = BuildUnitCube();
  object(a).groupNode = NewNode(kNodeObject, 0, a);
  PickList* l = list();
  ASSERT_EQ(GrowPickList(l, 32760), 0);
  for (std::int16_t i = 0; i < l->capacity; ++i) l->entries[i] = PickEntry{kPickPoint, a, i, i, -1, {0, 0}, {0, 0}, 0};
  l->last = static_cast<std::int16_t>(l->capacity - 1);
  EXPECT_EQ(SelectAllObjects(kSlot, 0, -1, kPickGroup), 0);
  EXPECT_EQ(l->last, -1);
}

TEST_F(PickLists, TheCriteriaRecordStartsFromThePreferencesAndCopiesWhole) {
  const SetupDefaults saved = gSetupDefaults;
  gSetupDefaults.selectionByte = 2;
  gSetupDefaults.selectionShorts[0] = 6;
  gSetupDefaults.selectionShorts[1] = 9;
  SelectionCriteria* c = nullptr;
  ASSERT_EQ(NewSelectionCriteria(&c, 10, 10, 20), 0);
  gSetupDefaults = saved;
  EXPECT_EQ(c->applyTo, 2);
  EXPECT_EQ(c->minimumFaces, 6);
  EXPECT_EQ(c->maximumFaces, 9);
  EXPECT_EQ(c->add, 1);
  EXPECT_EQ(c->smoothing, 12);
  EXPECT_EQ(c->symbol.wanted, 9);
  EXPECT_STREQ(c->name, "Object");
  EXPECT_EQ(c->lastLayer, -1);
  EXPECT_EQ(c->layerCapacity, 10);
  EXPECT_EQ(c->symbol.definitionCapacity, 20);

  // A copy grows its arrays to what it takes.
  for (std::int16_t k = 0; k < 10; ++k) c->layers[++c->lastLayer] = k;
  std::strcpy(c->symbol.libraries[++c->symbol.lastLibrary], "Doors");
  SelectionCriteria* copy = nullptr;
  ASSERT_EQ(NewSelectionCriteria(&copy, 2, 0, 0), 0);
  ASSERT_EQ(CopySelectionCriteria(c, copy), 0);
  EXPECT_EQ(copy->lastLayer, 9);
  EXPECT_EQ(copy->layers[9], 9);
  EXPECT_STREQ(copy->symbol.libraries[0], "Doors");
  EXPECT_NE(copy->layers, c->layers);

  // None keeps nothing chosen but the defaults; the symbol criteria's wanted becomes 1.
  ResetSelectionCriteria(copy);
  EXPECT_EQ(copy->lastLayer, -1);
  EXPECT_EQ(copy->symbol.lastLibrary, -1);
  EXPECT_EQ(copy->symbol.wanted, 1);
  DisposeSelectionCriteria(&copy);
  DisposeSelectionCriteria(&c);
  EXPECT_EQ(c, nullptr);
}

TEST(NameMatching, ModesCompareBytes) {
  struct Case {
    const char* pattern;
    const char* name;
    std::int16_t mode;
    std::int16_t expected;
  } cases[] = {
      {"door", "front door", 0, 1}, {"", "anything", 0, 1},    {"Wall", "Wall 3", 1, 1}, {"Wall", "wall 3", 1, 0},
      {"3", "Wall 3", 2, 1},        {"door", "door", 3, 1},    {"door", "Door", 3, 0},   {"door", "Door", 4, 1},
      {"door", "do", 4, 1},         {"door", "do", 5, 1},      {"door", "do", 0, 0},     {"oo", "door", 5, 0},
      {"door", "door", 9, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameMatches(c.pattern, c.name, c.mode, std::int32_t(std::strlen(c.pattern)),
                          std::int32_t(std::strlen(c.name))),
              c.expected)
        << c.pattern << " / " << c.name << " mode " << c.mode;
}

}  // namespace
