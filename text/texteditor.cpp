/*
 * Records the call and answers 1 at once, ignoring both arguments.
 */
#include "text/texteditor.h"

#include "shell/leastcalls.h"

std::int16_t RunTextEditor(std::int16_t, std::int32_t) {
  RecordLeastCall("RunTextEditor");
  return 1;
}
