/*
 * Answers device and system queries for a program that knows a single graphics device, the device
 * context of the frame window. The version word is split once into globals by DetectPlatformKind;
 * until then they hold the preset NT 4.0. Routines with no counterpart on the platform do nothing
 * or return 0.
 */
#include "toolbox/devices.h"

#include "platform/win32/system.h"
#include "platform/win32/user.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

std::int32_t gPlatformKind = kPlatformWindowsNT;
SystemVersion gSystemVersion{4, 0, 0};

std::int32_t PlatformKindFromVersion(win32::DWORD version, SystemVersion* out) {
  std::int32_t major = static_cast<std::int32_t>(version & 0xFF);
  std::int32_t minor = static_cast<std::int32_t>((version >> 8) & 0xFF);
  std::int32_t kind;
  std::int32_t build;
  // A clear top bit means Windows NT. The word 0x05650004 gives major 4, minor 0 and build 0x0565
  // = 1381, and the result is 0x20400.
  if (!(version & 0x80000000u)) {
    kind = kPlatformWindowsNT;
    build = static_cast<std::int32_t>(version >> 16);
  } else if (major < 4) {
    kind = kPlatformWin32s;
    build = 0;
  } else {
    kind = kPlatformWindows95;
    // Bit 31 is the platform flag, so it is masked out of the build number.
    build = static_cast<std::int32_t>((version >> 16) & 0x7FFF);
  }
  if (out) *out = SystemVersion{major, minor, build};
  return (kind << 16) | (major << 8) | minor;
}

std::int32_t DetectPlatformKind() {
  std::int32_t result = PlatformKindFromVersion(win32::GetVersion(), &gSystemVersion);
  gPlatformKind = (result >> 16) & 0xFF;
  return result;
}

GDHandle GetMainDevice() { return gFrameWindow ? GetWindowDataDC(gFrameWindow) : nullptr; }

GDHandle GetDeviceList() { return GetMainDevice(); }

GDHandle GetMaxDevice(const Rect*) { return GetMainDevice(); }

GDHandle GetNextDevice(GDHandle) { return nullptr; }

GDHandle GetGDevice() { return gCurrentPortDC; }

void SetGDevice(GDHandle) {}

void GetDeviceRect(Rect* out, GDHandle device) {
  // The main device reports the screen bounds kept by QuickDraw; another device is asked for its
  // own resolution.
  if (device && device == GetMainDevice()) {
    *out = qd.screenBits.bounds;
    return;
  }
  *out = Rect{0, 0, win32::GetDeviceCaps(device, win32::HORZRES), win32::GetDeviceCaps(device, win32::VERTRES)};
}

std::int16_t GetDevicePixelDepth(GDHandle device) {
  return static_cast<std::int16_t>(win32::GetDeviceCaps(device, win32::PLANES) *
                                   win32::GetDeviceCaps(device, win32::BITSPIXEL));
}

std::int16_t GetScreenPixelsPerInch() {
  GDHandle dc = gScreenPort ? GetWindowDataDC(gScreenPort) : nullptr;
  return static_cast<std::int16_t>(dc ? win32::GetDeviceCaps(dc, win32::LOGPIXELSY) : 96);
}

void IdleWait() {
  // The frame window stops timer 1 at its first tick, so the wait ends with the next
  // real message or after about 50 ms.
  if (!gFrameWindow || !win32::SetTimer(gFrameWindow, 1, 50, nullptr)) return;
  win32::WaitMessage();
}

// The program's text is Windows-1252, a single-byte code page.
std::int16_t CharByte(const char*, std::int16_t) { return 0; }

std::int16_t GetStartupVolume() { return 0; }

std::int8_t LMGetHiliteMode() { return 0; }
std::int16_t LMGetSFSaveDisk() { return 0; }
void LMSetHiliteMode(std::int8_t) {}
void LMSetLastSPExtra(std::int32_t) {}
void SystemClick(const void*, WindowPtr) {}
void DILoad() {}
void DIUnload() {}
std::int16_t DIBadMount(Point, std::int32_t) { return 0; }
