// kelvQ: hands control to the application shell on the desktop host.
#include <cstdio>

#include "platform/win32/system.h"
#include "shell/instance.h"
#include "shell/startup.h"
#ifdef KELVQ_HAS_SDL_HOST
#include "platform/host/sdl/sdl_host.h"
#endif

int main(int argc, char** argv) {
  win32::SetCommandLineArgs(argc, argv);
  char frameClass[256];
  BuildFrameClassName(frameClass);
  // A second start hands over to the running copy before it needs a display.
  if (ClaimSingleInstance(frameClass) == kInstanceRunning) return kExitNormal;
  gSingleInstanceEnabled = false;
#ifdef KELVQ_HAS_SDL_HOST
  if (!host::HostStart(frameClass)) {
    ReleaseSingleInstance();
    return 1;
  }
  int code = WinMain();
  host::HostStop();
  return code;
#else
  ReleaseSingleInstance();
  std::puts("kelvQ was built without a display host (SDL2 was not found).");
  return 1;
#endif
}
