// The dialog runner's interface as the start-up installs it (InstallHooks): the shell's
// dialog table and the dialog kit's default filter and placement, for fixtures that run
// dialogs without starting the program; and a test's own dialog table over the kit.
#pragma once

#include "base/dialogrunner.h"
#include "shell/dialogtable.h"
#include "toolbox/upward.h"
#include "ui/dialogkit.h"

// For the whole test program, as the start-up does: what else the kit holds stays.
inline void InstallDialogRunnerHooks() {
  DialogKit kit = gDialogKit.Get();
  kit.dialogProcs = GetDialogProcs;
  kit.defaultFilter = DefaultDialogFilter;
  kit.releasePosition = ReleaseDialogPosition;
  gDialogKit.Install(kit);
}

// The kit installed now with another dialog table, for an InterfaceOverride.
inline DialogKit DialogKitWith(DialogDispatchHook dialogProcs) {
  DialogKit kit = gDialogKit.Get();
  kit.dialogProcs = dialogProcs;
  return kit;
}
