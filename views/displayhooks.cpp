/*
 * Defines the single shared hook table, constructed with only its name.
 */
#include "views/displayhooks.h"

UpwardInterface<DisplayHooks> gDisplayHooks("DisplayHooks");
