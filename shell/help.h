// The help dialogs, in their least form until help lands: opening them is
// recorded (shell/leastcalls.h).
#pragma once

void ShowHelp();
