/*
 * Each delete command merely records its own name, and ClearObjects answers 0.
 */
#include "tools/edit/editcommands.h"

#include "shell/leastcalls.h"

std::int32_t ClearObjects(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  RecordLeastCall("ClearObjects");
  return 0;
}
void DeleteKeyCommand(std::int16_t, Point) { RecordLeastCall("DeleteKeyCommand"); }
