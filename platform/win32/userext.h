// The program's cursors for LoadCursorA (its RT_CURSOR resources, loaded once each),
// and the controls, dialog, menu, icon and dropped-file services the toolbox's window
// procedures use, which the stand-in declares in their own headers.
#pragma once

#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/icons.h"
#include "platform/win32/menus.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/user.h"

namespace win32 {

// Makes LoadCursorA with the program's instance read its RT_CURSOR resources.
void InstallProgramCursorLoader();

}  // namespace win32
