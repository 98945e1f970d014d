#include "shell/extcursor.h"

#include "shell/leastcalls.h"

std::int16_t gExtendedCursorFlags = 0;

void DrawExtendedCursor(std::int16_t) { RecordLeastCall("DrawExtendedCursor"); }
void ReleaseExtendedCursor() { RecordLeastCall("ReleaseExtendedCursor"); }
void AttachExtendedCursor(std::int16_t) { RecordLeastCall("AttachExtendedCursor"); }
void ReattachExtendedCursor(std::int16_t) { RecordLeastCall("ReattachExtendedCursor"); }
