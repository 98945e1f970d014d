/*
 * Defines the one shared table of menu-refreshing routines, under its name.
 */
#include "base/menuupdates.h"

UpwardInterface<MenuUpdates> gMenuUpdates("MenuUpdates");
