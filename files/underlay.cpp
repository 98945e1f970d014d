#include "files/underlay.h"

void DrawUnderlay(std::int16_t, std::int16_t) {}
