#include "toolbox/controls.h"

#include "platform/win32/memory.h"
#include "platform/win32/user.h"

void DisposeControl(WindowPtr control) {
  if (!win32::IsWindow(control)) return;
  auto record = reinterpret_cast<win32::HGLOBAL>(win32::SetWindowLongA(control, win32::GWL_USERDATA, 0));
  if (record) win32::GlobalFree(record);
  win32::DestroyWindow(control);
}
