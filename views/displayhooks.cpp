#include "views/displayhooks.h"

DisplayHooks gDisplayHooks{};
