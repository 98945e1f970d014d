/*
 * Checks the clock, version and command line that the Win32 layer reports. The clock mode and the
 * command line outlive a single call, so the tests that change them set them back at the end. The
 * first command line check needs a process in which no setter has run yet.
 */
#include "platform/win32/system.h"

#include "platform/win32/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace win32;

namespace {

TEST(SystemClock, VirtualClockMovesOnlyWhenAdvanced) {
  DWORD a = GetTickCount();
  DWORD b = GetTickCount();
  EXPECT_LE(static_cast<DWORD>(b - a), 1000u) << "monotonic milliseconds";

  SetVirtualTickCount(true, 0xFFFFFF00u);
  EXPECT_TRUE(IsVirtualTickCountEnabled());
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  // Only 256 ticks remain before the wrap, so the count ends at 2000 - 256 = 1744.
  AdvanceVirtualTicks(2000);  // 120 ticks of 1/60 s and then some
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u + 2000u) << "wraps at 2^32 like the real count";
  EXPECT_EQ(GetTickCount() * 60ull / 1000 % 1000, (0xFFFFFF00u + 2000u) * 60ull / 1000 % 1000);

  SetVirtualTickCount(false, 0);
  EXPECT_FALSE(IsVirtualTickCountEnabled());
  DWORD c = GetTickCount();
  EXPECT_LE(static_cast<DWORD>(c - b), 1000u) << "back on the real clock";
}

TEST(SystemVersion, ReportsWindowsNt4) {
  DWORD v = GetVersion();
  EXPECT_EQ(v & 0x80000000u, 0u) << "the NT kind";
  EXPECT_EQ(v & 0xFF, 4u);
  EXPECT_EQ((v >> 8) & 0xFF, 0u);
  // The high word holds the build number, 1381 for NT 4.0.
  EXPECT_EQ(v >> 16, 1381u);
  EXPECT_NE(GetCurrentThreadId(), 0u);
}

TEST(CommandLine, ArgumentsBecomeAbsoluteWindowsPathsQuotedWhenBlank) {
  char module[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  std::string program = "\"" + std::string(module, n) + "\"";
  EXPECT_EQ(std::string(GetCommandLineA()), program) << "before any setter: the program alone";

  auto oldCwd = std::filesystem::current_path();
  std::filesystem::current_path("/tmp");
  // The module path replaces the first entry, /P stays a switch while /home becomes a path, and
  // the empty argument vanishes.
  const char* argv[] = {"./kelvq", "/P", "/home/ann/My Models/chair.kvq", "sub/../table.kvq", "", "caf\xC3\xA9.kvq"};
  SetCommandLineArgs(6, argv);
  // Restored only after the call, which resolves relative names against /tmp.
  std::filesystem::current_path(oldCwd);
  EXPECT_EQ(std::string(GetCommandLineA()),
            program + " /P \"C:\\home\\ann\\My Models\\chair.kvq\" C:\\tmp\\table.kvq C:\\tmp\\caf\xE9.kvq");

  SetCommandLineText("\"C:\\kelvq.exe\"  /p  a.kvq");
  EXPECT_STREQ(GetCommandLineA(), "\"C:\\kelvq.exe\"  /p  a.kvq");
  SetCommandLineArgs(1, argv);
  EXPECT_EQ(std::string(GetCommandLineA()), program);
}

}  // namespace
