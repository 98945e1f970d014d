// The symbol option dialogs, run in the started program with scripted input.
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win32/paths.h"
#include "symbols/libraries.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/symboldata.h"
#include "tests/options/options_fixture.h"
#include "toolbox/files.h"
#include "toolbox/sound.h"
#include "tools/options/optiondialogs.h"
#include "tools/options/toolstate.h"
#include "tools/symbols/instancedialogs.h"

namespace optionstest {
namespace {

using PlacementBlock = std::array<std::uint8_t, kPlacementBlockSize>;

// Takes the whole option state as the bytes StorePlacementOptions writes, so a test can compare
// two states with one array comparison. The zero fill makes any byte that the store leaves alone
// compare equal.
PlacementBlock CurrentPlacementBlock() {
  PlacementBlock b{};
  StorePlacementOptions(b.data());
  return b;
}

// Keeps the option globals from leaking between tests: the placement options are saved before the
// test and put back after it, while the three radio options go back to 0.
class SymbolDialogs : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    saved_ = gInstancePlacementOptions;
  }
  void TearDown() override {
    gInstancePlacementOptions = saved_;
    gDefinitionObjectsStatus = 0;
    gKeepExistingHandle = 0;
    gEditInstancesSimultaneously = 0;
    OptionsTest::TearDown();
  }
  static bool Editable(win32::HWND d, int item) { return IsFieldEditable(d, static_cast<std::int16_t>(item)); }

  InstancePlacementOptions saved_{};
};

TEST_F(SymbolDialogs, PlacementScaleLockRefusesZeroAndCancelRestoresTheBlock) {
  gInstancePlacementOptions = InstancePlacementOptions{1, 0, 0, 1, 0, {1, 1, 1}, {0, 0, 0}};
  // Taken before the dialog opens; the last check needs it to show that Cancel undoes the 2 that
  // was already accepted.
  const PlacementBlock before = CurrentPlacementBlock();
  Run(5080, Steps({{Do(5080,
                       [](win32::HWND d) {
                         // Uniform scale: the rotations are read-only.
                         EXPECT_FALSE(Editable(d, 11));
                         EXPECT_TRUE(Editable(d, 9));
                       })},
                   Fill(5080, 9, "2"),
                   Fill(5080, 10, "0"),
                   {Click(5080, 8), Do(5080,
                                       [this](win32::HWND d) {
                                         // Locked: the 2 went into all three factors.
                                         EXPECT_EQ(Text(d, 8), "2");
                                         EXPECT_EQ(Text(d, 9), "2");
                                         // The global already holds the new factors while the
                                         // dialog is still open, so Cancel has to put the old
                                         // values back; closing the dialog is not enough.
                                         EXPECT_DOUBLE_EQ(gInstancePlacementOptions.scale[0], 2);
                                         EXPECT_DOUBLE_EQ(gInstancePlacementOptions.scale[2], 2);
                                         EXPECT_EQ(messages_.size(), 1u);
                                         EXPECT_TRUE(Focused(d, 10)) << "the refused field keeps the focus";
                                       }),
                    Cancel(5080)}}));
  // Counted again after the dialog has closed: cancelling with the refused 0 still in field 10
  // must not raise a second message.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Invalid Value. Scale Factor Can not Be Equal To Zero.");
  EXPECT_EQ(CurrentPlacementBlock(), before);
}

TEST_F(SymbolDialogs, PlacementMethodGreysTheRotationsAndOkKeepsTheChoice) {
  gInstancePlacementOptions = InstancePlacementOptions{0, 0, 0, 0, 0, {1, 1, 1}, {0, 0, 0}};
  // Item 6 makes field 12 read-only and item 5 makes it editable again, so the 30 can be typed.
  // The click on item 7 before OK must leave that value in place.
  Run(5080, Steps({{Do(5080, [](win32::HWND d) { EXPECT_TRUE(Editable(d, 12)); }), Click(5080, 6),
                    Do(5080, [](win32::HWND d) { EXPECT_FALSE(Editable(d, 12)); }), Click(5080, 5),
                    Do(5080, [](win32::HWND d) { EXPECT_TRUE(Editable(d, 12)); })},
                   Fill(5080, 12, "30"),
                   {Click(5080, 7), Ok(5080)}}));
  EXPECT_EQ(gInstancePlacementOptions.method, 2);
  // The field takes degrees and the option holds radians: 30 becomes about 0.5236.
  EXPECT_NEAR(gInstancePlacementOptions.rotation[1], 30 * 3.14159265358979323846 / 180, 1e-9);
  // The stored block reads back as it was written.
  const PlacementBlock block = CurrentPlacementBlock();
  // Cleared first, so the values compared below can come from nowhere but the loaded block.
  gInstancePlacementOptions = InstancePlacementOptions{};
  LoadPlacementOptions(block.data());
  EXPECT_EQ(CurrentPlacementBlock(), block);
}

TEST_F(SymbolDialogs, RadioDialogsSetTheirOptionsAndKeepHandleBeepsOnce) {
  Run(5085, {Click(5085, 5), Ok(5085)});
  EXPECT_EQ(gEditInstancesSimultaneously, 1);
  // The option is 1 from the run before; choosing the other button and cancelling must leave it at
  // 1.
  Run(5085, {Click(5085, 4), Cancel(5085)});
  EXPECT_EQ(gEditInstancesSimultaneously, 1);
  Run(5086, {Click(5086, 7), Ok(5086)});
  EXPECT_EQ(gDefinitionObjectsStatus, 3);
  // The beep counter runs on across dialogs, so the test checks its increase and not its value.
  const std::int32_t beeps = gBeepCount;
  Run(5087, {Click(5087, 4), Ok(5087)});
  EXPECT_EQ(gBeepCount, beeps + 1);
  EXPECT_EQ(gKeepExistingHandle, 1);
  Run(5087, {Click(5087, 4), Cancel(5087)});
  EXPECT_EQ(gKeepExistingHandle, 1);
}

TEST_F(SymbolDialogs, LibraryInformationShowsTheFileAndItsDefinitions) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/kelvq-symboldialogs-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  std::int16_t number = 0;
  // The library routines name a folder by number; this turns the Windows form of the path, with
  // its closing backslash, into one.
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder) + "\\").c_str(), &number), noErr);
  // Nothing but a header is written, which is why the dialog shows "0" in field 12.
  ASSERT_EQ(WriteSymbolLibraryHeader(2, number, "Info.qlb"), 0);
  const std::uintmax_t bytes = std::filesystem::file_size(folder + "/Info.qlb");
  Run(5093, {Do(5093,
                [&](win32::HWND d) {
                  EXPECT_EQ(Text(d, 4), "Info.qlb");
                  EXPECT_NE(Text(d, 6).find("kelvq-symboldialogs"), std::string::npos);
                  EXPECT_FALSE(Text(d, 8).empty());
                  EXPECT_FALSE(Text(d, 10).empty());
                  EXPECT_EQ(Text(d, 12), "0");
                  EXPECT_FALSE(Text(d, 16).empty());
                }),
             Cancel(5093), Ok(5093)});
  (void)bytes;
  // The libraries are closed before their folder is deleted. The error code overload keeps a
  // failed removal from throwing out of the test.
  CloseAllSymbolLibraries(2, -1);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace optionstest
