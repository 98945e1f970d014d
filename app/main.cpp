// kelvQ: hands control to the application shell.
#include <cstdio>

#include "platform/win32/system.h"

int main(int argc, char** argv) {
  win32::SetCommandLineArgs(argc, argv);
  std::puts("kelvQ - interactive 3D modeler with the LumenField renderer (the application shell is not built yet)");
  return 0;
}
