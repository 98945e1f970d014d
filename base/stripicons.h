// The document windows' icon strip as palettes and views reach it: the view key tool in
// progress. The icons' actions and states are the strip's (shell/windowstrip.cpp), reached
// through WindowServices (base/windowservices.h).
#pragma once

#include <cstdint>

// The view key tool in progress ('n', 'o', 'r', 'x', 'y'), -1 none.
extern std::int16_t gViewKeyTool;
// An icon clicked while a view key tool runs, -1 none.
extern std::int16_t gRequestedStripIcon;
