// The Symbol Libraries dialog's commands: available buttons, name order, compaction,
// deleting and duplicating definitions, choosing a library in the list.
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/libraryfiles.h"
#include "tests/symbols/symbols_fixture.h"
#include "tools/symbols/librariesdialog.h"

namespace symboltest {
namespace {

// Runs the dialog's commands with no user present: SetUp turns scripting on, and a test queues its
// answers in ScriptedDialogResults or ScriptedAlertItems before the command that asks for them.
// The commands take only the slot, so they work on the table's current library and that library's
// current definition, which a test sets first. Results are then read from the library table, the
// report text, the recorded alerts and the file itself.
class LibrariesDialog : public SymbolLibraryTest {
 protected:
  void SetUp() override {
    SymbolLibraryTest::SetUp();
    SetDialogScript(true);
    // An answer left over from an earlier test would otherwise be taken by the first dialog of
    // this one.
    ScriptedDialogResults().clear();
  }
  void TearDown() override {
    SetDialogScript(false);
    SymbolLibraryTest::TearDown();
  }

  // Turns list position 0 into a definition index and then into a name; with no live definition
  // there the result is an empty string.
  std::string FirstInOrder(std::int16_t lib) {
    std::int16_t index = -1;
    GetDefinitionAtListPosition(kSlot, lib, 0, &index);
    const SymbolDefinition* d = LiveDefinition(kSlot, lib, index);
    return d ? d->name : "";
  }
};

TEST_F(LibrariesDialog, ButtonsFollowTheLibraryTheDefinitionAndTheLock) {
  bool on[20], viewOnly = false;
  LibraryDialogButtonStates(kSlot, on, &viewOnly);
  for (std::int16_t item = 2; item <= 19; ++item) {
    // With no library open, New, Load, item 3 and items 13 to 18 stay on; the others need a
    // library or a definition.
    const bool always = item == kLibrariesNew || item == kLibrariesLoad || (item >= 13 && item <= 18) || item == 3;
    EXPECT_EQ(on[item], always) << "no library, item " << item;
  }
  const std::int16_t lib = NewLibrary("Lib");
  ScratchCube();
  // The new definition is made current by hand, since the definition buttons depend on it.
  OpenLibrary(kSlot, lib)->currentDefinition = WriteLevel(lib, -1, 0, "Cube");
  LibraryDialogButtonStates(kSlot, on, &viewOnly);
  for (std::int16_t item = 2; item <= 19; ++item) EXPECT_TRUE(on[item]) << item;
  EXPECT_FALSE(viewOnly);
  OpenLibrary(kSlot, lib)->flags |= kLibraryLocked;
  LibraryDialogButtonStates(kSlot, on, &viewOnly);
  EXPECT_FALSE(on[kLibrariesDelete]);
  EXPECT_FALSE(on[kLibrariesDuplicate]);
  EXPECT_FALSE(on[kLibrariesSorting]);
  EXPECT_TRUE(on[kLibrariesEdit]);
  EXPECT_TRUE(viewOnly);
  // Sorting a locked library is no error: the call returns 0 and leaves the order flag off.
  EXPECT_EQ(ToggleAlphabeticalSorting(kSlot), 0);
  EXPECT_FALSE(OpenLibrary(kSlot, lib)->flags & kLibraryNameOrder) << "a locked library keeps its order";
}

TEST_F(LibrariesDialog, SortingReordersAndWritesTheOrder) {
  const std::int16_t lib = NewLibrary("Lib");
  ScratchCube();
  WriteLevel(lib, -1, 0, "Beta");
  WriteLevel(lib, -1, 0, "Alpha");
  EXPECT_EQ(FirstInOrder(lib), "Beta");
  ASSERT_EQ(ToggleAlphabeticalSorting(kSlot), 0);
  EXPECT_EQ(FirstInOrder(lib), "Alpha");
  // Read back: the file keeps the order.
  CloseAllSymbolLibraries(kSlot, -1);
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Lib", false, false), 0);
  EXPECT_EQ(FirstInOrder(LibraryTableOf(kSlot)->currentLibrary), "Alpha");
}

TEST_F(LibrariesDialog, CompactionShrinksReportsAndFailsAsAFileError) {
  const std::int16_t lib = NewLibrary("Lib");
  ScratchCube();
  const std::int16_t d = WriteLevel(lib, -1, 0, "Cube");
  OpenLibrary(kSlot, lib)->currentDefinition = d;
  char report[128];
  // No dead records: said so, nothing else.
  ASSERT_EQ(CompactCurrentLibrary(kSlot, 2, report), 0);
  EXPECT_STREQ(report, "This Library File Does Not Contain Any Deleted Definitions");
  // A replaced level leaves dead records; compaction gives them back.
  ScratchCube({2, 0, 0});
  WriteLevel(lib, d, 0, "Cube", {0, 0, 0}, 0, true);
  OpenLibrary(kSlot, lib)->flags |= kLibraryDeadRecords;
  const std::size_t before = ReadLibraryBytes(PathOf("Lib")).size();
  ASSERT_EQ(CompactCurrentLibrary(kSlot, 2, report), 0);
  EXPECT_LT(ReadLibraryBytes(PathOf("Lib")).size(), before);
  EXPECT_EQ(std::string(report).rfind("The Library File Size Was Reduced By ", 0), 0u) << report;
  // A compaction that fails is the file's error, not "nothing to clean".
  OpenLibrary(kSlot, lib)->flags |= kLibraryDeadRecords | kLibraryLocked;
  // Emptied so that the last alert checked below can only come from this compaction.
  RecordedAlerts().clear();
  EXPECT_NE(CompactCurrentLibrary(kSlot, 2, report), 0);
  EXPECT_STREQ(report, "");
  ASSERT_FALSE(RecordedAlerts().empty());
  EXPECT_NE(RecordedAlerts().back().id, 172);
}

TEST_F(LibrariesDialog, DeleteDuplicateAndLibraryRows) {
  const std::int16_t lib = NewLibrary("Lib");
  ScratchCube();
  OpenLibrary(kSlot, lib)->currentDefinition = WriteLevel(lib, -1, 0, "Cube");
  // Answers the name dialog with item 1, which lets the proposed "Cube copy" stand.
  ScriptedDialogResults().push_back(1);
  ASSERT_EQ(DuplicateCurrentDefinition(kSlot), 0);
  EXPECT_EQ(CountLiveDefinitions(kSlot, lib), 2);
  std::int16_t copy = -1;
  FindSymbolDefinition(kSlot, lib, "Cube copy", -1, &copy, nullptr);
  EXPECT_GE(copy, 0);
  ScriptedAlertItems().push_back(1);
  ASSERT_EQ(DeleteCurrentDefinition(kSlot), 0);
  EXPECT_EQ(CountLiveDefinitions(kSlot, lib), 1);
  // The deleted definition was the current one, so the command has to move the selection to one
  // still alive.
  EXPECT_NE(LiveDefinition(kSlot, lib, OpenLibrary(kSlot, lib)->currentDefinition), nullptr);

  const std::int16_t second = NewLibrary("Other");
  EXPECT_EQ(LibraryTableOf(kSlot)->currentLibrary, second);
  // Two libraries fill rows 0 and 1. Row 5 returns 0 and keeps the selection, while row 0 returns
  // 1 because the library changes.
  EXPECT_EQ(SelectLibraryAtRow(kSlot, 5), 0) << "below the last library";
  EXPECT_EQ(LibraryTableOf(kSlot)->currentLibrary, second);
  EXPECT_EQ(SelectLibraryAtRow(kSlot, 0), 1);
  EXPECT_EQ(LibraryTableOf(kSlot)->currentLibrary, lib);
}

}  // namespace
}  // namespace symboltest
