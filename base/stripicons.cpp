#include "base/stripicons.h"

std::int16_t gViewKeyTool = -1;
std::int16_t gRequestedStripIcon = -1;
void (*gDoWindowStripIconHook)(std::int32_t h, std::int32_t v, std::int16_t code, std::int16_t fromKey) = nullptr;
void (*gSetStripIconStateHook)(std::int16_t slot, std::int16_t code, std::int16_t pressed) = nullptr;
