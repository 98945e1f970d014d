/*
 * Drives the program's window layer without a real desktop. Start installs a host object that
 * records what the layer asks of a desktop, such as cursor, title and beeps. The input functions
 * feed synthetic mouse, key and window events in, RunUntilIdle dispatches the resulting messages,
 * and the screen surface can then be read by pixel or saved as a PNG. Functions that reach the
 * host object throw unless Start has run.
 */
#include "platform/host/headless.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/system.h"
#include "platform/win32/user_internal.h"

namespace host::headless {
namespace {

using namespace win32;

class HeadlessHost : public user::Host {
 public:
  bool Wait(DWORD timeout, bool mayAdvanceClock) override {
    // The idle handler gets the first chance; when it reports work done, the clock stays where it
    // is.
    if (idle && idle()) return true;
    // An infinite timeout has no end to advance to, so the wait is refused rather than blocking
    // for good.
    if (!mayAdvanceClock || timeout == 0xFFFFFFFF) return false;
    if (IsVirtualTickCountEnabled()) {
      // Virtual time jumps by the whole timeout at once, so a wait costs no real time.
      AdvanceVirtualTicks(timeout);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
    }
    return true;
  }
  void Poll() override {
    if (poll) poll();
  }
  void SetCursor(HCURSOR c, bool visible) override {
    cursor = c;
    cursorVisible = visible;
  }
  void Beep(DWORD, DWORD) override { ++beeps; }
  void SetTitle(const char* text) override { title = text ? text : ""; }
  void ShowDesktopWindow(int command) override { lastCommand = command; }

  std::function<bool()> idle;
  std::function<void()> poll;
  HCURSOR cursor = nullptr;
  bool cursorVisible = true;
  int beeps = 0;
  std::string title;
  int lastCommand = -1;
  bool quit = false;
  int quitCode = 0;
};

HeadlessHost*& Current() {
  static HeadlessHost* host = nullptr;
  return host;
}

HeadlessHost& H() {
  if (!Current()) throw std::logic_error("the headless host is not started");
  return *Current();
}

void Stroke(UINT vk, bool down) {
  bool extended = false;
  UINT scan = input::ScanCodeOf(vk, &extended);
  input::Key(vk, scan, extended, down);
}

}  // namespace

void Start(const Options& options) {
  // Stopping first gives a repeated start a fresh host with zero beeps, no handlers and no
  // remembered quit. The host is installed before the size and activation events are sent.
  Stop();
  Current() = new HeadlessHost;
  user::SetHost(Current());
  SetVirtualTickCount(options.virtualClock, options.startTicks);
  input::ScreenResized(options.width, options.height);
  input::AppActivate(true);
}

void Stop() {
  user::Reset();
  // The layer lets go of the host before it is deleted, so it never holds a dangling pointer.
  // Without a started host the delete acts on null and does nothing.
  user::SetHost(nullptr);
  delete Current();
  Current() = nullptr;
  SetVirtualTickCount(false, 0);
}

void MoveMouse(int x, int y) { input::MouseMove(x, y); }
void PressButton(int button) { input::MouseButton(button, true); }
void ReleaseButton(int button) { input::MouseButton(button, false); }

void Click(int x, int y, int button) {
  input::MouseMove(x, y);
  input::MouseButton(button, true);
  input::MouseButton(button, false);
}

void Wheel(int delta) { input::MouseWheel(delta); }
void KeyDown(UINT vk) { Stroke(vk, true); }
void KeyUp(UINT vk) { Stroke(vk, false); }

void PressKey(UINT vk) {
  Stroke(vk, true);
  Stroke(vk, false);
}

void Type(const std::string& text) {
  for (char c : text) {
    // Where char is signed, byte 0xE9 would read as -23; the cast makes it 233 for the key lookup.
    BYTE ch = static_cast<BYTE>(c);
    UINT vk = 0;
    bool shift = false;
    // A character that no key produces is delivered directly, without key strokes.
    if (!input::KeyOfCharacter(ch, &vk, &shift)) {
      input::Character(ch);
      continue;
    }
    // Shift is held around the one key only: an upper-case B becomes Shift down, B down, B up,
    // Shift up.
    if (shift) Stroke(VK_SHIFT, true);
    PressKey(vk);
    if (shift) Stroke(VK_SHIFT, false);
  }
}

void SetAppActive(bool active) { input::AppActivate(active); }
void Resize(int width, int height) { input::ScreenResized(width, height); }
void DropFiles(POINT screen, const std::vector<std::string>& paths) { input::DropFiles(screen, paths); }
void CloseDesktopWindow() { input::CloseRequested(); }
void AdvanceClock(DWORD milliseconds) { AdvanceVirtualTicks(milliseconds); }

int RunUntilIdle(int limit) {
  HeadlessHost& h = H();
  int count = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageA returns nonzero for WM_QUIT too, so the loop must test for it. The code is kept
    // for QuitSeen, and messages queued behind it stay there.
    if (msg.message == WM_QUIT) {
      h.quit = true;
      h.quitCode = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // Reaching the limit throws even if that message was the last one, so the limit must exceed
    // the number expected.
    if (++count >= limit) throw std::runtime_error("the message queue never ran dry");
  }
  return count;
}

bool QuitSeen(int* code) {
  HeadlessHost& h = H();
  // The code is written even when no quit has been seen; it is then 0.
  if (code) *code = h.quitCode;
  return h.quit;
}

// Handlers live in the host object, so they must be set after Start and are lost at Stop.
void SetIdleHandler(std::function<bool()> handler) { H().idle = std::move(handler); }
void SetPollHandler(std::function<void()> handler) { H().poll = std::move(handler); }

std::uint32_t Pixel(int x, int y) {
  const gdi::Surface& s = gdi::ScreenSurface();
  // The 0 returned for a point outside the screen is also the value of a black pixel.
  if (!s.top || x < 0 || y < 0 || x >= s.width || y >= s.height || s.bitsPerPixel != 32) return 0;
  return s.Row32(y)[x] & 0x00FFFFFF;
}

namespace {

// libpng reports errors by longjmp; nothing here needs unwinding past it.
bool WritePng(std::FILE* file, const gdi::Surface& s, png_byte* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the first pass; a later libpng error comes back here with a nonzero value,
  // and the structures are freed before reporting failure.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    const std::uint32_t* src = s.Row32(y);
    for (int x = 0; x < s.width; ++x) {
      // PNG wants red, green, blue in byte order: 0x00336699 is written as 0x33, 0x66, 0x99.
      row[x * 3] = static_cast<png_byte>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool SavePng(const std::string& path) {
  const gdi::Surface& s = gdi::ScreenSurface();
  if (!s.top || s.width <= 0 || s.height <= 0 || s.bitsPerPixel != 32) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // The row buffer and the file belong to this function, not to WritePng, so both are still
  // released after an error jump.
  std::vector<png_byte> row(static_cast<std::size_t>(s.width) * 3);
  bool ok = WritePng(file, s, row.data());
  // fclose stands first so that it runs even after a failed write; an error while flushing also
  // counts as failure. A partly written file stays on disk.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

int BeepCount() { return H().beeps; }
std::string Title() { return H().title; }
HCURSOR ShownCursor() { return H().cursor; }
bool CursorVisible() { return H().cursorVisible; }
int LastDesktopCommand() { return H().lastCommand; }

}  // namespace host::headless
