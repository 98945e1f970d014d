/*
 * Starts the toolbox and the render kernel once per test program, then resets shared error records
 * and render globals around each test. The registered environment's callback stores the kernel's
 * answer for tests to read. SetUp clears what an earlier test may have left, and TearDown resets
 * the driver globals.
 */
#include "render_fixture.h"

#include "tests/render/world_pixels.h"

#include "base/busy.h"
#include "base/errorlatch.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "tools/materials/shaderdialogs.h"
#include "platform/host/headless.h"
#include "platform/win32/memory.h"
#include "render/displaydriver.h"
#include "render/hooks.h"
#include "materials/styles.h"
#include "render/kernelstart.h"
#include "symbols/library/libraryfiles.h"
#include "tests/model/fixture_helpers.h"
#include "tests/model/reported_errors.h"
#include "toolbox/gworlds.h"
#include "toolbox/windows.h"

// Holds -32768 until the start-up callback stores the real answer, so a start-up that never ran
// does not read as 0.
std::int16_t gInitRenderKernelResult = -32768;

namespace {

// googletest owns the environment once it is registered and deletes it itself.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new fixturehelp::ToolboxEnvironment("kelvQ_RenderTests", [] {
      // As the program's start-up: a dialog that finds an image file asks the file types.
      RegisterFileTypes();
      InstallShaderDialogProcs();
      InstallLibraryFileSearch();
      InstallSurfaceStyleListRoutines();
      gInitRenderKernelResult = InitRenderKernel();
    }));

}  // namespace

bool LibraryHolds(std::int16_t type, std::int16_t kind) {
  // Background kind 13 is looked up as kind 0, while 13 of another type stays 13.
  if (type == kShaderBackground && kind == 13) kind = 0;
  return LiGetLibraryShader(type, kind) != nullptr;
}

void RenderTest::SetUp() {
  SetAlertScript(true);
  RenderErrorLatch(kLatchClear, 0, 0);
  RecordedErrors().clear();
  RecordedAlerts().clear();
  gAbortRequested = 0;
  gRenderStopPending = 0;
  gShadowPassActive = 0;
}

void RenderTest::TearDown() {
  SetAlertScript(false);
  win32::SetGlobalAllocLimitForTesting(0);
  gShadowMapReserveArmed = 0;
  gRenderWindowSlot = -1;
  gRowsToDisplayBuffer = 0;
  // Only the pointer is dropped; nothing is freed here.
  gRenderDisplayBuffer = nullptr;
  gUnpremultiplyRows = 0;
  gDisplayDriver = nullptr;
}

std::vector<std::uint32_t> WorldPixels(WindowPtr world, int* width, int* height) {
  return WorldPixelsOf(world, width, height);
}
