#include "toolbox/quickdraw.h"

#include <cstring>

#include "platform/win32/memory.h"
#include "platform/win32/user.h"
#include "toolbox/windows.h"

QDGlobals qd;
win32::HDC gCurrentPortDC = nullptr;

namespace {

void FillPattern(Pattern& p, std::uint8_t even, std::uint8_t odd) {
  for (int row = 0; row < 8; ++row) p.pat[row] = (row & 1) ? odd : even;
}

}  // namespace

void InitGraf(void*) {
  qd.thePort = nullptr;
  // A set bit draws the background colour.
  FillPattern(qd.black, 0x00, 0x00);
  FillPattern(qd.white, 0xFF, 0xFF);
  FillPattern(qd.gray, 0xAA, 0x55);
  FillPattern(qd.ltGray, 0x77, 0xDD);
  FillPattern(qd.dkGray, 0x88, 0x22);
}

void DisposeGrafGlobals() {}

void AppActivatedPaletteHook(std::int32_t) {}

namespace {

GrafPtr gCurrentPort = nullptr;

}  // namespace

void SetPort(GrafPtr port) {
  if (!port || !win32::IsWindow(port)) return;
  win32::HDC dc = GetWindowDataDC(port);
  if (GetWindowKind(port) < 0 || GetWindowKind(port) >= kFirstChildKind) return;
  gCurrentPort = port;
  qd.thePort = port;
  gCurrentPortDC = dc;
}

void GetPort(GrafPtr* port) { *port = gCurrentPort; }

GrafPtr CurrentPort() {
  if (gCurrentPort && !win32::IsWindow(gCurrentPort)) gCurrentPort = nullptr;
  return gCurrentPort;
}

void DisposeGWorld(GrafPtr world) {
  if (!world || !win32::IsWindow(world)) return;
  auto record = reinterpret_cast<win32::HGLOBAL>(win32::SetWindowLongA(world, win32::GWL_USERDATA, 0));
  if (record) win32::GlobalFree(record);
  win32::DestroyWindow(world);
}
