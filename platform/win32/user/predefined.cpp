// The predefined window classes of the stand-in register here, once, before the first class
// lookup that would otherwise fail: the controls, the dialog class and the menu windows, with
// the menu bar and dropped-file plug-ins of the window manager.
#include "platform/win32/controls/common.h"
#include "platform/win32/dialog_internal.h"
#include "platform/win32/menu_internal.h"
#include "platform/win32/shell_internal.h"
#include "platform/win32/user_internal.h"

namespace win32::user {

void RegisterPredefinedClasses() {
  controls::RegisterButtonClass();
  controls::RegisterStaticClass();
  controls::RegisterEditClass();
  controls::RegisterListBoxClass();
  controls::RegisterComboBoxClass();
  controls::RegisterScrollBarClass();
  dialog::RegisterDialogClass();
  menu::RegisterMenuClasses();
  shell::InstallDropHandler();
}

}  // namespace win32::user
