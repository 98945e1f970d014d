/*
 * Exercises the list code for named items through a small item type with one value, using
 * callbacks that record what the list asks of its owner. Items keep their index for life, while
 * the previous and next links give the order, so a removed item leaves the chain but keeps its
 * slot. Add puts items into the fixture's list or a separate one, and Order turns the chain into
 * text for comparison. Dialog and alert answers are queued before the call that will ask for them,
 * and the recorded dialogs and alerts are checked after it. SetUp clears the queues and counters,
 * which are shared by all the tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "scratch_fixture.h"
#include "toolbox/sound.h"

namespace {

// The header has to stay the first member, because item() casts the header pointer from
// NamedItemAt to an Item pointer.
struct Item {
  NamedItemHeader header;
  std::int32_t value;  // the "parameters"
};

std::vector<std::string> gReplaceCalls;
std::int32_t gDisposed = 0;
std::int16_t gMayDeleteAnswer = 1;

std::int16_t SameValue(const void* a, const void* b) {
  return static_cast<const Item*>(a)->value == static_cast<const Item*>(b)->value;
}
void CountDispose(void*) { ++gDisposed; }
// The object's index comes from its distance to the start of the object array, so the pointer must
// lie in the array of window record 2. An entry reads index:a,b/mode. In the mode 36 calls below,
// a is the item that takes over and b the one that goes.
void RecordReplace(ObjectRecord* object, std::int16_t a, std::int16_t b, std::int16_t mode) {
  std::int32_t index = static_cast<std::int32_t>(object - gWindowRecords[2].project.objects);
  gReplaceCalls.push_back(std::to_string(index) + ":" + std::to_string(a) + "," + std::to_string(b) + "/" +
                          std::to_string(mode));
}
// 1 lets an item go, and 0 says that it is in use, which leads to the question about a substitute.
std::int16_t AnswerMayDelete(std::int16_t, std::int16_t) { return gMayDeleteAnswer; }

class NamedLists : public ScratchProject {
 protected:
  void SetUp() override {
    ScratchProject::SetUp();
    // The list is given the address of callbacks_, so the struct is a member and lives as long as
    // list_.
    callbacks_ = NamedListCallbacks{nullptr, CountDispose, nullptr, SameValue, RecordReplace, AnswerMayDelete};
    InitNamedList(&list_, sizeof(Item), &callbacks_);
    gReplaceCalls.clear();
    gDisposed = 0;
    gMayDeleteAnswer = 1;
    RecordedDialogs().clear();
    // Answers left over from an earlier test would otherwise be taken by the first dialog of this
    // one.
    ScriptedDialogResults().clear();
    ScriptedAlertItems().clear();
  }
  void TearDown() override {
    DisposeNamedList(&list_);
    ScratchProject::TearDown();
  }
  // Appends a live item at the tail of the order.
  std::int16_t Add(const char* name, std::int32_t value = 0, NamedList* list = nullptr) {
    NamedList* l = list ? list : &list_;
    // Room is made before lastIndex moves, and the item's address is taken after that, since
    // growth may move the storage. The links start at -1, meaning not in the order, until
    // RelinkNamedItem puts the item behind the last one. The name is copied without a length
    // check, so callers pass names that fit the header.
    EXPECT_EQ(GrowNamedListStorage(l, 1, 1), 0);
    auto i = static_cast<std::int16_t>(++l->lastIndex);
    Item* it = item(i, l);
    std::memset(it, 0, sizeof *it);
    std::strcpy(it->header.name, name);
    it->header.previous = it->header.next = -1;
    it->value = value;
    RelinkNamedItem(l, i, l->lastItem, kRelinkAfter);
    return i;
  }
  Item* item(std::int16_t i, NamedList* l = nullptr) {
    return reinterpret_cast<Item*>(NamedItemAt(l ? l : &list_, i));
  }
  std::string Order(NamedList* l = nullptr) {
    NamedList* list = l ? l : &list_;
    std::string out;
    // Goes by position, so removed items do not show up although their slots are still there.
    for (std::int16_t p = 0; p < CountNamedItems(list); ++p) {
      if (!out.empty()) out += ",";
      out += item(NamedItemAtPosition(list, p), list)->header.name;
    }
    return out;
  }
  NamedListCallbacks callbacks_;
  NamedList list_;
};

TEST(CopyNames, MarkerAndNumbers) {
  // The text after the marker counts as a number only if it is one, so "Copy x" is treated like a
  // first copy and becomes "Copy 2". When the result would pass 31 characters, the base is cut and
  // the marker and number stay whole: with " Copy 2" taking 7, 24 characters of the base remain.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Box", "Box Copy"},
      {"Box Copy", "Box Copy 2"},
      {"Box Copy 2", "Box Copy 3"},
      {"Box Copy x", "Box Copy 2"},
      {"Box Copy 9", "Box Copy 10"},
      // Bounded: the text before the marker gives way so that 31 characters are never passed.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", "ABCDEFGHIJKLMNOPQRSTUVWXYZ Copy"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ Copy", "ABCDEFGHIJKLMNOPQRSTUVWX Copy 2"},
      {"ABCDEFGHIJKLMNOPQRSTUV Copy 9", "ABCDEFGHIJKLMNOPQRSTUV Copy 10"},
      {"ABCDEFGHIJKLMNOPQRSTUVW Copy 99", "ABCDEFGHIJKLMNOPQRSTUV Copy 100"},
  };
  for (const auto& c : cases) {
    char name[kNamedItemNameSize];
    std::strcpy(name, c.in);
    MakeCopyName(name);
    EXPECT_STREQ(name, c.out) << c.in;
    EXPECT_LE(std::strlen(name), 31u);
  }
}

TEST_F(NamedLists, UniqueNamesByCopyAndByNumber) {
  for (int i = 1; i <= 9; ++i) Add(("Light " + std::to_string(i)).c_str());
  char name[kNamedItemNameSize] = "";
  // Mode 2 takes the base from the string list, so the empty name passed in plays no part. The
  // first number tried is the count of live items plus one, here 10.
  MakeUniqueName(&list_, name, -1, 3000, 2, 2);
  EXPECT_STREQ(name, "Light 10") << "the count starts at the number of live items";
  Add("Light 10");
  Add("Light 11");
  MakeUniqueName(&list_, name, -1, 3000, 2, 2);
  EXPECT_STREQ(name, "Light 12");
  // Without a string list the base is "Unnamed". No such name exists, yet the number is 12,
  // because there are 11 live items.
  MakeUniqueName(&list_, name, -1, 0, 0, 2);
  EXPECT_STREQ(name, "Unnamed 12");
  // Mode 3 keeps the name itself as the base, cut so that base, blank and number fit.
  std::strcpy(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  // Numbering starts at 1 in this mode. The blank and the digit take two places, which leaves 29
  // characters for the base.
  MakeUniqueName(&list_, name, -1, 0, 0, 3);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc 1");
  // Any other mode: "Copy" until unused.
  Add("Box");
  Add("Box Copy");
  std::strcpy(name, "Box");
  MakeUniqueName(&list_, name, -1, 0, 0, 0);
  EXPECT_STREQ(name, "Box Copy 2");
  std::strcpy(name, "Box");
  // The lights take indexes 0 to 10, so "Box" is 11. With that item skipped its name is free and
  // stays unchanged.
  MakeUniqueName(&list_, name, 11, 0, 0, 0);  // skipping the item named Box
  EXPECT_STREQ(name, "Box");
}

TEST_F(NamedLists, RelinkKeepsTheCurrentItemAndSortingLeavesRemovedItemsOut) {
  // The variables hold indexes 0 to 3, which are not the names: a is the item "b", and b is the
  // item "A".
  std::int16_t a = Add("b"), b = Add("A"), c = Add("c"), d = Add("d");
  list_.currentItem = a;
  // Without the unlink flag the item's old neighbours would still point to it. The current item is
  // known by index, so moving it does not change the selection.
  RelinkNamedItem(&list_, a, c, kRelinkUnlinkFirst | kRelinkAfter);
  EXPECT_EQ(Order(), "A,c,b,d");
  EXPECT_EQ(list_.currentItem, a);
  EXPECT_EQ(FindNamedItemPosition(&list_, a), 2);
  EXPECT_EQ(NamedItemAtPosition(&list_, 9), -1);
  // Unlinking with no flag for a new place is how an item is removed. Sorting then relinks the
  // live items alone.
  RelinkNamedItem(&list_, d, -1, kRelinkUnlinkFirst);  // removed
  EXPECT_FALSE(NamedItemIsLive(&list_, d));
  SortNamedList(&list_);
  EXPECT_EQ(Order(), "A,b,c") << "case is folded for sorting";
  EXPECT_EQ(list_.currentItem, a);
  EXPECT_EQ(list_.firstItem, b);
  EXPECT_EQ(list_.lastItem, c);
  EXPECT_EQ(item(d)->header.previous, -1);
  EXPECT_EQ(item(d)->header.next, -1);
  EXPECT_EQ(NamedItemExists(&list_, "d"), 0);
  EXPECT_EQ(NamedItemExists(&list_, "A"), 1);
  EXPECT_EQ(NamedItemExists(&list_, "a"), 0) << "exact names";
}

TEST_F(NamedLists, ConflictStatusByNameAndParameters) {
  Add("Red", 1);
  Add("Green", 2);
  Add("Blue", 3);
  Item candidate{};
  const struct {
    const char* name;
    std::int32_t value;
    std::int16_t status;
    std::int16_t found;
  } cases[] = {{"Red", 1, kSameNameAndParameters, 0},
               {"Red", 5, kSameName, 0},
               {"Teal", 3, kSameParameters, 2},
               {"Teal", 9, kNoConflict, -1}};
  for (const auto& c : cases) {
    std::strcpy(candidate.header.name, c.name);
    candidate.value = c.value;
    std::int16_t status = 0;
    // The arguments after the candidate are the first index, the last index and the index to skip;
    // here -1 sets no limit and skips nothing. Status is read as well as written, so it goes back
    // to 0 before each call.
    EXPECT_EQ(FindNamedItemConflict(&list_, &candidate, 0, -1, -1, 1, &status), c.found) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
  // A name match with a preference for the same parameters gives the parameter match.
  std::strcpy(candidate.header.name, "Red");
  candidate.value = 3;
  // Status 1 on entry asks for matching parameters first. "Red" is the name of item 0, but the
  // value 3 belongs to item 2, so the search answers 2.
  std::int16_t status = 1;
  EXPECT_EQ(FindNamedItemConflict(&list_, &candidate, 0, -1, -1, 1, &status), 2);
  EXPECT_EQ(status, kSameNameAndParameters);
  // The range and the skipped index limit the search.
  status = 0;
  // The range holds just item 1, "Green" with value 2, which matches neither the name "Red" nor
  // the value 3.
  EXPECT_EQ(FindNamedItemConflict(&list_, &candidate, 1, 1, -1, 1, &status), -1);
}

TEST_F(NamedLists, NewNamesAreCheckedWithMessages) {
  std::int16_t sun = Add("Sun");
  Add("Moon");
  // The index passed is the item being renamed, which is left out of the comparison.
  EXPECT_EQ(CheckNewItemName(&list_, 3000, 2, sun, "Sun"), 0) << "its own name";
  EXPECT_EQ(CheckNewItemName(&list_, 3000, 2, sun, "Moon"), -1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 2000);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "The Light table requires unique names.  The name \"Moon\" already exists.");
  EXPECT_EQ(CheckNewItemName(&list_, 3000, 2, sun, std::string(32, 'x').c_str()), -1);
  EXPECT_EQ(RecordedAlerts().back().texts[0], "The Light name is too long.  It must have less than 31 characters.");
  EXPECT_EQ(CheckNewItemName(&list_, 3000, 2, sun, ""), -1);
  EXPECT_EQ(RecordedAlerts().size(), 2u) << "an empty name has no message";
  // A name holding a format directive is shown as it stands.
  Add("%s%n");
  CheckNewItemName(&list_, 3000, 2, sun, "%s%n");
  EXPECT_EQ(RecordedAlerts().back().texts[0], "The Light table requires unique names.  The name \"%s%n\" already exists.");
}

TEST_F(NamedLists, DeletingTheLastItemAndItemsInUse) {
  std::int16_t only = Add("Only");
  // The callback would allow the deletion, so the refusal comes from the item being the last live
  // one.
  EXPECT_EQ(DeleteNamedItem(kSlot, &list_, only, 3000, 2, -1), -1);
  EXPECT_EQ(RecordedAlerts().back().texts[0], "The last Light can not be removed from the Light table.");
  EXPECT_TRUE(NamedItemIsLive(&list_, only));

  // A list without a may-delete callback (the lights) lets its last item go.
  NamedList lights;
  InitNamedList(&lights, sizeof(Item), nullptr);
  std::int16_t l = Add("Sun", 0, &lights);
  // A plain deletion gives 0. Further down, a deletion with a substitute gives 1, and a refused or
  // cancelled one -1.
  EXPECT_EQ(DeleteNamedItem(kSlot, &lights, l, 3000, 2, -1), 0);
  EXPECT_EQ(CountNamedItems(&lights), 0);
  EXPECT_EQ(lights.firstItem, -1);
  DisposeNamedList(&lights);

  // In use: the user is asked to substitute; every object's references are replaced.
  std::int16_t second = Add("Second");
  // lastObject is an index, so the value 1 below means two objects, 0 and 1, and both appear in
  // the recorded calls.
  ASSERT_EQ(GrowObjectArray(kSlot, 2), 0);
  *project().lastObject = 1;
  gMayDeleteAnswer = 0;
  ScriptedAlertItems().push_back(2);  // Cancel
  EXPECT_EQ(DeleteNamedItem(kSlot, &list_, second, 3000, 2, -1), -1);
  EXPECT_EQ(RecordedAlerts().back().id, 2001);
  EXPECT_EQ(RecordedAlerts().back().texts[0],
            "The Light \"Second\" is used.  Substitute with \"Only\"?  This can not be Undone!");
  EXPECT_TRUE(gReplaceCalls.empty());
  ScriptedAlertItems().push_back(1);  // OK
  EXPECT_EQ(DeleteNamedItem(kSlot, &list_, second, 3000, 2, -1), 1);
  EXPECT_EQ(gReplaceCalls, (std::vector<std::string>{"0:0,1/36", "1:0,1/36"}));
  // One disposal has been counted: the refused and the cancelled attempts freed nothing, and the
  // lights list has no callback to count with.
  EXPECT_EQ(gDisposed, 1);
  EXPECT_EQ(Order(), "Only");
  *project().lastObject = -1;
}

TEST_F(NamedLists, CancelledReplacementDialogLeavesTheItemInPlace) {
  Add("a");
  std::int16_t b = Add("b");
  Add("c");
  list_.currentItem = 0;
  gMayDeleteAnswer = 0;
  // A dialog number in place of -1 asks through that dialog and not through the alert. No result
  // is queued, and that counts as cancelled.
  EXPECT_EQ(DeleteNamedItem(kSlot, &list_, b, 3000, 2, 8041), -1);
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{8041});
  EXPECT_EQ(Order(), "a,b,c");
  EXPECT_EQ(list_.currentItem, 0);
  // Chosen substitute: item 2 takes the references.
  ScriptedDialogResults().push_back(2);
  // The dialog's result is the index of the substitute, and b is then removed from the order.
  EXPECT_EQ(DeleteNamedItem(-1, &list_, b, 3000, 2, 8041), 1);
  EXPECT_EQ(Order(), "a,c");
}

TEST_F(NamedLists, CopyAndAppendKeepIndexesAndRemovedSlots) {
  Add("a", 1);
  std::int16_t gone = Add("gone", 2);
  Add("c", 3);
  RelinkNamedItem(&list_, gone, -1, kRelinkUnlinkFirst);
  NamedList copy;
  InitNamedList(&copy, sizeof(Item), nullptr);
  Add("old1", 0, &copy);
  Add("old2", 0, &copy);
  Add("old3", 0, &copy);
  Add("old4", 0, &copy);
  // The copy replaces the four items that were there, so its lastIndex drops to 2. The slot of the
  // removed item is copied too, which keeps indexes the same in both lists.
  ASSERT_EQ(CopyNamedList(&list_, &copy), 0);
  EXPECT_EQ(copy.lastIndex, 2);
  EXPECT_EQ(Order(&copy), "a,c");
  EXPECT_EQ(item(gone, &copy)->value, 2);

  NamedList target;
  InitNamedList(&target, sizeof(Item), nullptr);
  Add("t", 0, &target);
  ASSERT_EQ(AppendNamedListItems(&list_, &target, nullptr), 0);
  EXPECT_EQ(target.lastIndex, 3) << "every slot is appended, so indexes shift by one";
  EXPECT_EQ(Order(&target), "t,a,c") << "a removed item stays out of the order";
  // The mask has one entry for each source index, so this one lets just item 2, "c", through.
  const std::uint8_t mask[3] = {0, 0, 1};
  ASSERT_EQ(AppendNamedListItems(&list_, &target, mask), 0);
  EXPECT_EQ(Order(&target), "t,a,c,c");
  DisposeNamedList(&copy);
  DisposeNamedList(&target);
}

TEST_F(NamedLists, GrowthStopsAtTheSixteenBitLimit) {
  NamedList big;
  InitNamedList(&big, 2 + 2 + 32, nullptr);
  big.capacity = 32760;  // as if grown; no array is touched before the test fails
  big.lastIndex = 32759;
  // 32760 + 10 is 32770, more than the 32767 a signed 16-bit index can hold. The request fails
  // before the capacity changes.
  EXPECT_EQ(GrowNamedListStorage(&big, 10, 1), -1);
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_TRUE(MemoryAlerts()[0].internalLimit);
  EXPECT_EQ(big.capacity, 32760);
}

TEST_F(NamedLists, MergeAsksOnceWithApplyToAllAndRedirectsCopiedObjects) {
  Add("Red", 1);   // 0
  Add("Blue", 2);  // 1
  // Indexes up to this one are the items from before the merge; what Add appends after it plays
  // the part of the incoming items.
  std::int16_t lastBefore = list_.lastIndex;
  // Two objects exist; two more were copied from another project with its items.
  ASSERT_EQ(GrowObjectArray(kSlot, 4), 0);
  *project().lastObject = 3;
  Add("Red", 7);    // 2: same name, other parameters
  Add("Blue", 8);   // 3: same name, other parameters
  Add("Teal", 2);   // 4: same parameters as Blue
  Add("Green", 9);  // 5: new
  // "Apply to all" holds for one kind of conflict: "Blue" is settled silently like "Red", while
  // the parameter conflict of "Teal" still brings up its own dialog.
  ScriptedDialogResults().push_back(kChoiceUseExisting + kChoiceApplyToAll);  // for the first name conflict
  ScriptedDialogResults().push_back(kChoiceRenameNew);                        // for the parameter conflict
  // The third argument is the last object from before the merge, so objects 2 and 3 are redirected
  // and 0 and 1 keep their references.
  std::int16_t bits = MergeNamedListItems(kSlot, &list_, 1, lastBefore, 3000, 2, kModelWindowKind);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{kSameNameDialog, kSameParametersDialog}))
      << "the second name conflict is answered without asking";
  EXPECT_EQ(bits, kMergeKeptNew | kMergeRedirected);
  EXPECT_EQ(Order(), "Red,Blue,Teal,Green");
  // The mode 36 entries send the incoming items back to the existing ones, 2 to 0 for "Red" and 3
  // to 1 for "Blue". "Teal" and "Green" stay in the list and need no such call.
  EXPECT_EQ(gReplaceCalls, (std::vector<std::string>{"2:2,0/2", "3:2,0/2", "2:0,2/36", "3:0,2/36", "2:1,3/36",
                                                     "3:1,3/36"}));
  *project().lastObject = -1;
}

TEST_F(NamedLists, MergeUseNewReplacesTheExistingItemAndACancelledRenameStillMakesTheNameUnique) {
  Add("Red", 1);
  Add("Blue", 2);
  std::int16_t lastBefore = list_.lastIndex;
  Add("Red", 7);
  Add("Blue", 8);
  ScriptedDialogResults().push_back(kChoiceUseNew);
  ScriptedDialogResults().push_back(-1);  // the rename question was cancelled
  // The beep count is global, so the test compares it with its value before the merge.
  std::int32_t beeps = gBeepCount;
  std::int16_t bits = MergeNamedListItems(kSlot, &list_, -1, lastBefore, 3000, 2, 18);
  EXPECT_EQ(bits & kMergeReplacedExisting, kMergeReplacedExisting);
  EXPECT_EQ(bits & kMergeRedrawSecondKind, kMergeRedrawSecondKind);
  EXPECT_EQ(item(0)->value, 7) << "the existing item took the new contents";
  // The new contents went into slot 0, but its links were kept, so "Red" still comes before item
  // 1.
  EXPECT_EQ(item(0)->header.next, 1) << "and kept its place";
  EXPECT_EQ(gBeepCount, beeps + 1);
  // The cancelled question beeps, and the incoming "Blue" still gets a number, since two live
  // items may not share a name.
  EXPECT_EQ(Order(), "Red,Blue,Blue 1");
}

}  // namespace
