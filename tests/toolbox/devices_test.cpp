/*
 * Checks the device and platform calls against fixed expectations. A version word is decoded into
 * numbers, the sole screen device is matched with the frame window's DC and the screen bounds, and
 * an idle wait is timed on the tick count. The tests using ToolboxTest rely on globals such as
 * gFrameWindow and qd being ready before the body runs.
 */
#include <gtest/gtest.h>

#include "platform/win32/system.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/devices.h"
#include "toolbox/quickdraw.h"

namespace toolboxtest {
namespace {

TEST(DevicesTest, PlatformKinds) {
  struct Case {
    win32::DWORD version;
    std::int32_t result, major, minor, build;
  } cases[] = {
      {0x05650004u, 0x20400, 4, 0, 1381},   // Windows NT 4.0
      {0xC3B60004u, 0x10400, 4, 0, 0x43B6},  // Windows 95
      {0x80000A03u, 0x030A, 3, 10, 0},       // Win32s
  };
  // In 0x05650004 the low byte is major 4, the next byte minor 0 and the high word 0x0565 is build
  // 1381. In 0xC3B60004 the top bit is left out of the build, so 0xC3B6 gives 0x43B6.
  for (const Case& c : cases) {
    SystemVersion v{};
    EXPECT_EQ(PlatformKindFromVersion(c.version, &v), c.result);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.build, c.build);
  }
  EXPECT_EQ(DetectPlatformKind(), 0x20400);
  EXPECT_EQ(gPlatformKind, kPlatformWindowsNT);
  EXPECT_EQ(gSystemVersion.build, 1381);
}

TEST(DevicesTest, SmallServices) {
  const char text[] = "45\xB0 \xB7 angle";
  for (std::int16_t i = 0; i < static_cast<std::int16_t>(sizeof text - 1); ++i) EXPECT_EQ(CharByte(text, i), 0);
  EXPECT_EQ(GetStartupVolume(), 0);
  EXPECT_EQ(LMGetHiliteMode(), 0);
  EXPECT_EQ(LMGetSFSaveDisk(), 0);
  EXPECT_EQ(DIBadMount(Point{0, 0}, 0), 0);
}

TEST_F(ToolboxTest, TheOneDeviceIsTheFrame) {
  GDHandle main = GetMainDevice();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main, GetWindowDataDC(gFrameWindow));
  EXPECT_EQ(GetDeviceList(), main);
  EXPECT_EQ(GetNextDevice(GetDeviceList()), nullptr);
  Rect r;
  GetDeviceRect(&r, main);
  EXPECT_EQ(r.left, qd.screenBits.bounds.left);
  EXPECT_EQ(r.right, qd.screenBits.bounds.right);
  EXPECT_EQ(r.bottom, qd.screenBits.bounds.bottom);
  EXPECT_EQ(GetDevicePixelDepth(main), 32);
  EXPECT_EQ(GetScreenPixelsPerInch(), 96);
  EXPECT_EQ(GetGDevice(), gCurrentPortDC);
}

TEST_F(ToolboxTest, IdleWaitEndsAfterFiftyMilliseconds) {
  win32::DWORD before = win32::GetTickCount();
  IdleWait();
  // Unsigned subtraction gives the right span even if the tick count wraps between the two
  // readings.
  win32::DWORD waited = win32::GetTickCount() - before;
  EXPECT_GE(waited, 50u);
  EXPECT_LE(waited, 60u);
  // The frame stops the timer at its first tick.
  EventRecord e;
  EXPECT_FALSE(NextEvent(&e, everyEvent, 3));
  before = win32::GetTickCount();
  host::headless::AdvanceClock(200);
  win32::MSG m;
  EXPECT_FALSE(win32::PeekMessageA(&m, nullptr, win32::WM_TIMER, win32::WM_TIMER, win32::PM_NOREMOVE));
}

}  // namespace
}  // namespace toolboxtest
