// kelvQ: hands control to the application shell.
#include <cstdio>

int main(int, char**) {
  std::puts("kelvQ - interactive 3D modeler with the LumenField renderer (the application shell is not built yet)");
  return 0;
}
