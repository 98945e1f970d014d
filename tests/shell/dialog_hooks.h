// The dialog runner's hooks as the start-up sets them (InstallHooks): the shell's dialog
// table and the dialog kit's default filter and placement, for fixtures that run dialogs
// without starting the program.
#pragma once

#include "base/dialogrunner.h"
#include "shell/dialogtable.h"
#include "ui/dialogkit.h"

inline void InstallDialogRunnerHooks() {
  SetDialogDispatchHook(GetDialogProcs);
  SetDialogKitHooks(DefaultDialogFilter, ReleaseDialogPosition);
}
