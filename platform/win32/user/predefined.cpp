// The predefined window classes of the stand-in register here, once, before the first class
// lookup that would otherwise fail. The controls ("Button", "Edit", "ListBox", "ComboBox",
// "ScrollBar", "Static") and the dialog class add their registration to this function.
#include "platform/win32/user_internal.h"

namespace win32::user {

void RegisterPredefinedClasses() {}

}  // namespace win32::user
