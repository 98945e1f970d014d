#include "base/windowservices.h"

#include "toolbox/devices.h"

void GetMainScreenRect(Rect* out) {
  if (!out) return;
  GetDeviceRect(out, GetMainDevice());
}
