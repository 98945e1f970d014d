/*
 * Ties the render kernel's callbacks to the application. InstallRenderHooks fills one table with
 * the memory, message, polling and drawing routines and hands it to the kernel. After that, kernel
 * messages end up as codes in the render error latch, and drawing calls go to whatever driver
 * gDisplayDriver points at when they arrive. ComputeLightShadow passes its settings to the
 * allocation through globals that must be set before the kernel call.
 */
#include "render/hooks.h"

#include <cstring>
#include <limits>

#include "kernel/kernel.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "files/targa.h"
#include "render/shadingroutines.h"
#include "toolbox/memory.h"

// The result is 0 in every case; the outcome travels through the latch. A notice can switch the
// shadow flag but latches nothing, and an unlisted type is dropped. Type 6 latches code 5, with
// the fatal flag 1 for kLwFatal and 0 for a lesser severity.
int ReportRenderMessage(int type, int severity, const char* /*text*/) {
  if (severity == kLwNotice) {
    if (type == kLwMsgShadowBegin) gShadowPassActive = 1;
    if (type == kLwMsgShadowEnd) gShadowPassActive = 0;
    return 0;
  }
  std::int16_t code = 0;
  switch (type) {
    case 1:
    case 2:
    case kLwMsgGeneral:
      code = 4;
      break;
    case 5:  // a TARGA file of a kind not read
      code = 1015;
      break;
    case 6:
      code = 5;
      break;
    case kLwMsgMemory:
      code = 3;
      break;
    case kLwMsgShadowMemory:
      code = 2;
      break;
    case kLwMsgInvalidHandle:
      code = 6;
      break;
    case kLwMsgEnvironmentMemory:
      code = 1002;
      break;
    case kLwMsgTextureMemory:
      code = 1004;
      break;
    default:
      return 0;
  }
  RenderErrorLatch(kLatchSet, code, severity == kLwFatal ? 1 : 0);
  return 0;
}

// A light without a "shadow resolution" parameter leaves gShadowMapResolution at its former value.
// The arm flag is cleared whatever the result, so that later allocations are not held to the
// reserve.
int ComputeLightShadow(LiLight* light, std::uint8_t arm) {
  const char* component = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetLightParameterTable(light, &component, &count, &names, &types, &values);
  for (int i = 0; i < count; ++i)
    if (names && names[i] && values && values[i] && std::strcmp(names[i], "shadow resolution") == 0) {
      std::memcpy(&gShadowMapResolution, values[i], sizeof gShadowMapResolution);
      break;
    }
  gShadowMapReserveArmed = arm;
  int result = LiCreateLightShadow(light);
  gShadowMapReserveArmed = 0;
  return result;
}

// With no driver, or a driver without this entry, the answer is 0. The forwarders below make the
// same two tests, so a driver may leave entries null.
int PollDisplayDriver() { return gDisplayDriver && gDisplayDriver->poll ? gDisplayDriver->poll() : 0; }

void DisplayDriverBeginImage(int frame, int x0, int y0, int width, int height, double scale, int client) {
  if (gDisplayDriver && gDisplayDriver->beginImage)
    gDisplayDriver->beginImage(frame, x0, y0, width, height, scale, client);
}

void DisplayDriverEndImage(int frame) {
  if (gDisplayDriver && gDisplayDriver->endImage) gDisplayDriver->endImage(frame);
}

void DisplayDriverSetPen(int pen) {
  if (gDisplayDriver && gDisplayDriver->setPen) gDisplayDriver->setPen(pen);
}

void DisplayDriverScanline(int row, const void* pixels) {
  if (gDisplayDriver && gDisplayDriver->scanline) gDisplayDriver->scanline(row, pixels);
}

void DisplayDriverLine3D(const float a[4], const float b[4], int extra) {
  if (gDisplayDriver && gDisplayDriver->line3D) gDisplayDriver->line3D(a, b, extra);
}

void DisplayDriverPolylineBegin(int a, int b) {
  if (gDisplayDriver && gDisplayDriver->polylineBegin) gDisplayDriver->polylineBegin(a, b);
}

void DisplayDriverPolylineVertex(int x, int y) {
  if (gDisplayDriver && gDisplayDriver->polylineVertex) gDisplayDriver->polylineVertex(x, y);
}

void DisplayDriverPolylineEnd() {
  if (gDisplayDriver && gDisplayDriver->polylineEnd) gDisplayDriver->polylineEnd();
}

void InstallRenderHooks() {
  LiHooks hooks{};
  hooks.AllocateRenderMemory = AllocateRenderMemory;
  hooks.FreeRenderMemory = FreeRenderMemory;
  hooks.ResizeRenderMemory = ResizeRenderMemory;
  hooks.ReportRenderMessage = ReportRenderMessage;
  hooks.PollDisplayDriver = PollDisplayDriver;
  hooks.DriverBeginImage = DisplayDriverBeginImage;
  hooks.DriverEndImage = DisplayDriverEndImage;
  hooks.DriverSetPen = DisplayDriverSetPen;
  hooks.DriverWriteScanline = DisplayDriverScanline;
  hooks.DriverDrawLine3D = DisplayDriverLine3D;
  hooks.BeginDisplayPolyline = DisplayDriverPolylineBegin;
  hooks.AddDisplayPolylinePoint = DisplayDriverPolylineVertex;
  hooks.EndDisplayPolyline = DisplayDriverPolylineEnd;
  // The shading routines go into the same table, so this must come before the kernel receives it.
  InstallShadingRoutines(&hooks);
  LiInstallHooks(&hooks);
}

void InstallRenderMessages() { gRenderMessages.Install({.report = ReportRenderMessage}); }
