// Device queries, the idle wait and small services: the platform probe, the one
// graphics device (the frame window's device context), the byte-type query, and
// Macintosh routines that have nothing to do here.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/types.h"

using GDHandle = win32::HDC;

constexpr std::int32_t kPlatformWin32s = 0;
constexpr std::int32_t kPlatformWindows95 = 1;
constexpr std::int32_t kPlatformWindowsNT = 2;

extern std::int32_t gPlatformKind;
struct SystemVersion {
  std::int32_t major;
  std::int32_t minor;
  std::int32_t build;
};
extern SystemVersion gSystemVersion;

// Reads the system version: (major << 8 | minor) in the low 16 bits and the platform
// kind in bits 16 to 23.
std::int32_t DetectPlatformKind();
// The same from a given version word.
std::int32_t PlatformKindFromVersion(win32::DWORD version, SystemVersion* out);

GDHandle GetMainDevice();
GDHandle GetDeviceList();
GDHandle GetMaxDevice(const Rect* globalRect);
GDHandle GetNextDevice(GDHandle device);
GDHandle GetGDevice();
void SetGDevice(GDHandle device);
void GetDeviceRect(Rect* out, GDHandle device);
std::int16_t GetDevicePixelDepth(GDHandle device);
std::int16_t GetScreenPixelsPerInch();
// Waits for the next message, at most about 50 ms.
void IdleWait();
// 0 a single-byte character, -1 the first and 1 the second byte of a double-byte one.
std::int16_t CharByte(const char* text, std::int16_t offset);
std::int16_t GetStartupVolume();

std::int8_t LMGetHiliteMode();
std::int16_t LMGetSFSaveDisk();
void LMSetHiliteMode(std::int8_t mode);
void LMSetLastSPExtra(std::int32_t extra);
void SystemClick(const void* event, WindowPtr window);
void DILoad();
void DIUnload();
std::int16_t DIBadMount(Point where, std::int32_t message);
