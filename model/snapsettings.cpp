#include "model/snapsettings.h"

std::int16_t gSnapTargetUnderCursor = 0;
