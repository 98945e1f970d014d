#include "input/screendrag.h"

#include "shell/leastcalls.h"

void RubberBandImageInput(std::int16_t, Rect*, std::int16_t) { RecordLeastCall("RubberBandImageInput"); }
