/*
 * Records the request for a colour table and always answers 0.
 */
#include "ui/colors.h"

#include "shell/leastcalls.h"

std::int16_t NewDefaultColorTable() {
  RecordLeastCall("NewDefaultColorTable");
  return 0;
}
