// The program on the SDL2 desktop host, on a private Xvfb server: start-up shows the
// frame with its menu bar, and the desktop window's close request ends the run with 0.
#include <gtest/gtest.h>

#ifdef KELVQ_HAS_SDL_HOST

#include <SDL.h>

#include <vector>

#include "platform/host/sdl/sdl_host.h"
#include "platform/win32/user.h"
#include "platform/win32/user_internal.h"
#include "shell/instance.h"
#include "shell/mainloop.h"
#include "shell/startup.h"
#include "tests/app/shell_fixture.h"
#include "tests/platform/sdl/xvfb.h"
#include "toolbox/dialogs.h"
#include "toolbox/windows.h"

// The session bus library keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace win32;

class SdlStartup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string binary = xvfbtest::FindXvfb();
    if (binary.empty()) return;
    server_ = new xvfbtest::Xvfb;
    if (!server_->Start(binary)) {
      delete server_;
      server_ = nullptr;
      return;
    }
    xvfbtest::UseDisplay(server_->Display());
  }
  static void TearDownTestSuite() {
    SDL_Quit();
    if (server_) server_->Stop();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (xvfbtest::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(server_, nullptr) << "Xvfb did not start";
    setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    gSingleInstanceEnabled = false;
  }
  void TearDown() override { host::sdl::Stop(); }

  static void PushKey(SDL_Scancode scan, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scan;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
  }
  // Takes the desktop's events and runs the program's loop until it is quiet.
  static void Pump() {
    for (int round = 0; round < 5; ++round) {
      user::GetHost()->Wait(0, false);
      for (int i = 0; i < 500; ++i) {
        if (MainLoopPass()) continue;
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) break;
      }
    }
  }

  static xvfbtest::Xvfb* server_;
  apptest::TempFolder cache_;
  apptest::TempFolder data_;
  apptest::TempFolder runtime_;
};

xvfbtest::Xvfb* SdlStartup::server_ = nullptr;

TEST_F(SdlStartup, ShowsTheMenuBarAndTheCloseRequestEndsTheRunWithZero) {
  char frameClass[256];
  BuildFrameClassName(frameClass);
  ASSERT_TRUE(host::sdl::DisplayAvailable());
  ASSERT_TRUE(host::sdl::Start(frameClass, 800, 600));
  // Return dismisses the splash.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
  try {
    StartApplication();
  } catch (const ProgramExit& e) {
    FAIL() << "start-up ended with code " << e.code;
  }
  Pump();
  ASSERT_EQ(gCurrentWindow, 2);

  // The menu bar lies below the frame's caption: menu-coloured with the titles' text in it.
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(host::sdl::ReadBack(pixels, width, height));
  ASSERT_EQ(width, 800);
  auto rgb = [](COLORREF c) { return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  int top = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  int bottom = top + GetSystemMetrics(SM_CYMENU);
  int menuPixels = 0;
  int textPixels = 0;
  for (int y = top; y < bottom && y < height; ++y)
    for (int x = 0; x < 200; ++x) {
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      if (p == rgb(GetSysColor(COLOR_MENU))) ++menuPixels;
      if (p == rgb(GetSysColor(COLOR_MENUTEXT))) ++textPixels;
    }
  EXPECT_GT(menuPixels, 200 * (bottom - top) / 2);
  EXPECT_GT(textPixels, 20);

  // The desktop window's close request takes the Quit road.
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_EQ(RunApplication(), kExitNormal);
  EXPECT_EQ(gQuitting, 1);
}

}  // namespace

#else

TEST(SdlStartup, NotBuilt) { GTEST_SKIP() << "the SDL2 host is not built"; }

#endif
