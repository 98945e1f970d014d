/*
 * Turns a unit count into one host tone after recording the request; zero or negative units give a
 * zero-length tone.
 */
#include "toolbox/sound.h"

#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "toolbox/windows.h"

std::int32_t gBeepCount = 0;

std::int16_t gLastBeepUnits = 0;

void SysBeep(std::int16_t units) {
  ++gBeepCount;
  gLastBeepUnits = units;
  const double length = units > 0 ? units * gBeepLength : 0;
  win32::Beep(static_cast<win32::DWORD>(gBeepFrequency), ClampToInteger<win32::DWORD>(length));
}
