// The interfaces through which the files, the engines and the render road reach the
// layers above them are installed whole once the program has started, as ./run.sh
// starts it: a routine left out would fail only when its road runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "files/projectmaterials.h"
#include "files/targa.h"
#include "render/kernelstart.h"
#include "render/renderscene.h"
#include "solids/seamround.h"
#include "symbols/palettehooks.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/upward.h"

namespace {

// Installed, with every routine of its table there.
template <class Table>
::testing::AssertionResult Whole(const UpwardInterface<Table>& interface) {
  if (!interface.Installed()) return ::testing::AssertionFailure() << interface.Name() << " is not installed";
  std::uintptr_t words[sizeof(Table) / sizeof(std::uintptr_t)];
  static_assert(sizeof words == sizeof(Table), "a table holds routines only");
  std::memcpy(words, &interface.Get(), sizeof words);
  for (std::size_t i = 0; i < std::size(words); ++i)
    if (!words[i]) return ::testing::AssertionFailure() << interface.Name() << " lacks its routine " << i;
  return ::testing::AssertionSuccess();
}

using apptest::ShellTest;

TEST_F(ShellTest, TheStartUpInstallsTheFilesEnginesAndRenderInterfacesWhole) {
  EXPECT_TRUE(Whole(gProjectFileMaterials));
  EXPECT_TRUE(Whole(gRenderMessages));
  EXPECT_TRUE(Whole(gSymbolsPaletteRoutines));
  EXPECT_TRUE(Whole(gSymbolLevelDisplay));
  EXPECT_TRUE(Whole(gRoundingMeshGenerator));
  EXPECT_TRUE(Whole(gRenderRegionTracking));
  EXPECT_TRUE(Whole(gShaderDialogProcs));
}

}  // namespace
