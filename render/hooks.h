// The hooks through which the kernel reaches the application: memory (with a
// reserve kept while a shadow map is allocated), messages turned into render
// error codes, and the drawing calls forwarded to the current display driver.
#pragma once

#include <cstdint>

#include "base/rendermemory.h"

struct LiLight;

int ReportRenderMessage(int type, int severity, const char* text);

// Computes a light's shadow maps; with arm set, the map's own allocation must
// leave a reserve for the shadow casters free.
int ComputeLightShadow(LiLight* light, std::uint8_t arm);

int PollDisplayDriver();
void DisplayDriverBeginImage(int frame, int x0, int y0, int width, int height, double scale,
                             int client);
void DisplayDriverEndImage(int frame);
void DisplayDriverSetPen(int pen);
void DisplayDriverScanline(int row, const void* pixels);
void DisplayDriverLine3D(const float a[4], const float b[4], int extra);
void DisplayDriverPolylineBegin(int a, int b);
void DisplayDriverPolylineVertex(int x, int y);
void DisplayDriverPolylineEnd();

// Installs the hooks above in the kernel.
void InstallRenderHooks();
// Hands the image readers below the message routine above (RenderMessages, files/targa.h).
void InstallRenderMessages();
