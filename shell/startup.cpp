#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>

void FatalError(std::int16_t id, std::int16_t code) {
  std::fprintf(stderr, "Id = %d : %d\n", id, code);
  std::exit(0);
}
