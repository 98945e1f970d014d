#include "views/cone.h"

#include "shell/leastcalls.h"
#include "views/camera.h"

std::uint8_t gConeModeActive = 0;
std::uint8_t gConeShown = 0;
CameraBlock gConeCamera{};

void DrawConeOfVisionWindow(std::int16_t) { RecordLeastCall("DrawConeOfVisionWindow"); }
void InitConeOfVision() { RecordLeastCall("InitConeOfVision"); }
void EditConeOfVision(std::int16_t) { RecordLeastCall("EditConeOfVision"); }
void AddConeHandlesToExtents(std::int16_t, double*, std::int16_t*) {}
