#include "files/projectfile.h"

std::int16_t gProjectFileVersion = 73;
std::int32_t gFileProgressCount = 0;
