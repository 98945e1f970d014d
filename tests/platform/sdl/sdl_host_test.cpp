// The SDL2 host on a private Xvfb server: the frame and a child reach the desktop window, and
// the desktop's events reach the windows.
#include <gtest/gtest.h>

#ifdef KELVQ_HAS_SDL_HOST

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/sdl/sdl_host.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/user.h"
#include "platform/win32/user_internal.h"
#include "tests/platform/sdl/xvfb.h"

// The session bus library keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace win32;

using xvfbtest::FindXvfb;
using xvfbtest::Xvfb;

// Holds each message that reaches Proc, for both window classes, in order of arrival. Clearing it
// before a step keeps messages of earlier steps from satisfying that step's search.
std::vector<MSG> gSeen;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Recorded before the default handling runs, so messages sent from inside DefWindowProcA appear
  // after the one that caused them.
  gSeen.push_back(MSG{h, m, w, l, 0, {0, 0}});
  return DefWindowProcA(h, m, w, l);
}

// Shares one X server across the suite, while the host and both windows are made anew for each
// test. A null server_ means the binary was not found or did not start; SetUp skips in the first
// case and fails in the second.
class SdlHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string binary = FindXvfb();
    if (binary.empty()) return;
    server_ = new Xvfb;
    if (!server_->Start(binary)) {
      delete server_;
      server_ = nullptr;
      return;
    }
    // Must come before the first host start, because SDL reads these variables when its video part
    // is initialised.
    xvfbtest::UseDisplay(server_->Display());
  }
  static void TearDownTestSuite() {
    // SDL has to drop its display connection while the server still runs, since Xlib by default
    // ends the process when the connection breaks.
    SDL_Quit();
    if (server_) server_->Stop();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(server_, nullptr) << "Xvfb did not start";
    ASSERT_TRUE(host::sdl::DisplayAvailable());
    ASSERT_TRUE(host::sdl::Start("kelvQ test", 320, 240));
    gSeen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    // A class brush may be a system colour index plus one; the offset keeps index 0 distinct from
    // a null brush. The pixel test relies on these two colours.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = "Frame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "Doc";
    ASSERT_NE(RegisterClassA(&wc), 0);
    // Created with zero size: the 320 by 240 that the first test expects comes from the desktop
    // window, not from these arguments.
    frame = CreateWindowExA(0, "Frame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr);
    child = CreateWindowExA(0, "Doc", "Doc", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS, 40, 30,
                            160, 100, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    Pump();
  }
  void TearDown() override { host::sdl::Stop(); }

  // Takes the desktop's events and runs the queue dry.
  static void Pump() {
    // Dispatching can raise further events and messages, which a later round then collects.
    for (int round = 0; round < 3; ++round) {
      user::GetHost()->Wait(0, false);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  // COLORREF keeps red in the low byte, while the pixels read back have it in bits 16 to 23:
  // RGB(255, 128, 0) is 0x0080FF and becomes 0xFF8000.
  static std::uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

  static Xvfb* server_;
  HWND frame = nullptr;
  HWND child = nullptr;
};

Xvfb* SdlHost::server_ = nullptr;

TEST_F(SdlHost, FrameFillsTheDesktopWindowAndShowsItsChild) {
  EXPECT_EQ(user::GetFrameWindow(), frame);
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  // The size checks above hold without drawing; only the colours below need a surface.
  if (!gdi::ScreenSurface().top) GTEST_SKIP() << "pixels need the GDI";
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(host::sdl::ReadBack(pixels, width, height));
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 240);
  // Rows are packed without padding, so point (120, 10) is element 10 * 320 + 120 = 3320.
  auto at = [&](POINT p) { return pixels[static_cast<std::size_t>(p.y) * width + p.x]; };
  POINT inChild{80, 50};
  ClientToScreen(child, &inChild);
  // Clear of the child, which ends at x = 40 + 160 = 200 and y = 30 + 100 = 130 in the frame's
  // client area.
  POINT inFrame{250, 180};
  ClientToScreen(frame, &inFrame);
  RECT cr;
  GetWindowRect(child, &cr);
  POINT caption{(cr.left + cr.right) / 2, cr.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
  POINT frameCaption{120, 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
  EXPECT_EQ(at(inChild), Rgb(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(at(inFrame), Rgb(GetSysColor(COLOR_APPWORKSPACE)));
  // The two captions must differ: the frame is the active window and the child is not.
  EXPECT_EQ(at(caption), Rgb(GetSysColor(COLOR_INACTIVECAPTION)));
  EXPECT_EQ(at(frameCaption), Rgb(GetSysColor(COLOR_ACTIVECAPTION)));
}

TEST_F(SdlHost, DesktopEventsBecomeWindowMessages) {
  RECT cr;
  GetWindowRect(child, &cr);
  // A point inside the child's caption, so that the hit test gives HTCAPTION and the press arrives
  // as a non-client message.
  int x = (cr.left + cr.right) / 2, y = cr.top + 4 + 9;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
  // In Win32 a caption press starts a move loop that lasts until the release, so the release is
  // queued before Pump dispatches the press.
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
  Pump();
  bool down = false;
  for (const MSG& m : gSeen)
    if (m.hwnd == child && m.message == WM_NCLBUTTONDOWN && m.wParam == static_cast<WPARAM>(HTCAPTION)) down = true;
  EXPECT_TRUE(down);

  // A key with its scan code, and its text only once.
  SetFocus(child);
  // Cleared after SetFocus, so the focus messages are left out.
  gSeen.clear();
  e = SDL_Event{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&e);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  std::snprintf(t.text.text, sizeof t.text.text, "a\xC3\xA9");  // a, then e acute (typed text only)
  SDL_PushEvent(&t);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  Pump();
  std::string chars;
  UINT scan = 0;
  for (const MSG& m : gSeen) {
    // Bits 16 to 23 of lParam carry the scan code.
    if (m.hwnd == child && m.message == WM_KEYDOWN) scan = (static_cast<DWORD>(m.lParam) >> 16) & 0xFF;
    if (m.hwnd == child && m.message == WM_CHAR) chars += static_cast<char>(m.wParam);
  }
  // 0x1E is the PC scan code of the A key, whereas SDL_SCANCODE_A is 4, so the host has to
  // translate it.
  EXPECT_EQ(scan, 0x1Eu);
  // The key press and the text event both stand for the a, yet it may arrive once; the two UTF-8
  // bytes C3 A9 become the single Windows-1252 byte E9.
  EXPECT_EQ(chars, "a\xE9");

  // The text the desktop reports for a key pressed with Ctrl is not typed: Ctrl+1 gives no
  // character.
  gSeen.clear();
  auto key = [](SDL_Scancode code, SDL_Keycode sym, bool down) {
    SDL_Event k{};
    k.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    k.key.keysym.scancode = code;
    k.key.keysym.sym = sym;
    SDL_PushEvent(&k);
  };
  key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
  key(SDL_SCANCODE_1, SDLK_1, true);
  std::snprintf(t.text.text, sizeof t.text.text, "1");
  // t still has the type SDL_TEXTINPUT from above, and it is queued while Ctrl counts as held.
  SDL_PushEvent(&t);
  key(SDL_SCANCODE_1, SDLK_1, false);
  key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
  Pump();
  bool keyed = false;
  chars.clear();
  for (const MSG& m : gSeen) {
    // Virtual key codes of digits equal their ASCII codes. The key itself must still arrive, even
    // though its text is dropped.
    if (m.hwnd == child && m.message == WM_KEYDOWN && m.wParam == '1') keyed = true;
    if (m.hwnd == child && m.message == WM_CHAR) chars += static_cast<char>(m.wParam);
  }
  EXPECT_TRUE(keyed);
  EXPECT_EQ(chars, "");

  // A new size of the desktop window: the frame follows.
  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 400;
  e.window.data2 = 300;
  SDL_PushEvent(&e);
  Pump();
  RECT fr;
  // The frame sits at the origin, so its right and bottom edges equal the new width and height.
  GetWindowRect(frame, &fr);
  EXPECT_EQ(fr.right, 400);
  EXPECT_EQ(fr.bottom, 300);

  // Dropped files go to the drop handler.
  static std::vector<std::string> dropped;
  // The lambda captures nothing and can write to dropped only because that is static.
  user::SetDropFilesHandler([](HWND, POINT, const std::vector<std::string>& paths) { dropped = paths; });
  e = SDL_Event{};
  e.type = SDL_DROPFILE;
  // SDL2 leaves freeing this string to the receiver of the event, so it must come from SDL's
  // allocator and not be a literal.
  e.drop.file = SDL_strdup("/tmp/model.kvq");
  SDL_PushEvent(&e);
  e = SDL_Event{};
  // SDL reports each file in its own event; this one closes the batch.
  e.type = SDL_DROPCOMPLETE;
  SDL_PushEvent(&e);
  Pump();
  EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/model.kvq"});

  // Closing the desktop window asks the frame.
  gSeen.clear();
  e = SDL_Event{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  Pump();
  bool close = false;
  // Windows uses the low four bits of a WM_SYSCOMMAND wParam internally, hence the mask before
  // comparing.
  for (const MSG& m : gSeen)
    if (m.hwnd == frame && m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE) close = true;
  EXPECT_TRUE(close);
}

}  // namespace

#else

// Keeps one visible, skipped test in builds without the host.
TEST(SdlHost, NotBuilt) { GTEST_SKIP() << "the SDL2 host is not built"; }

#endif
