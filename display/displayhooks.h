// Gives the views the display's part of their drawing and view changes
// (views/displayhooks.h). Called once at start-up.
#pragma once

void InstallDisplayHooks();
