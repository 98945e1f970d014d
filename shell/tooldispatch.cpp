#include "shell/tooldispatch.h"

std::int16_t gActiveToolId = kPickToolId;
