/*
 * Records each extended cursor call by name and does nothing else; the flags start at 0 and
 * releasing answers 0.
 */
#include "shell/extcursor.h"

#include "shell/leastcalls.h"

std::int16_t gExtendedCursorFlags = 0;

void DrawExtendedCursor(std::int16_t) { RecordLeastCall("DrawExtendedCursor"); }
std::int16_t ReleaseExtendedCursor() {
  RecordLeastCall("ReleaseExtendedCursor");
  return 0;
}
void AttachExtendedCursor(std::int16_t) { RecordLeastCall("AttachExtendedCursor"); }
void ReattachExtendedCursor(std::int16_t) { RecordLeastCall("ReattachExtendedCursor"); }
