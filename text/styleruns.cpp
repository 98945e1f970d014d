/*
 * Allocates a text's zeroed style-runs record and marks its run and style lists empty with -1.
 */
#include "text/styleruns.h"

#include "text/textstyle.h"
#include "toolbox/memory.h"

void NewTextStyleRuns(TextStyleRuns** runs) {
  auto* r = reinterpret_cast<TextStyleRuns*>(NewPtrClear(sizeof(TextStyleRuns)));
  if (!r) {
    MemError();
    *runs = nullptr;
    return;
  }
  r->lastRun = -1;
  r->lastStyle = -1;
  *runs = r;
}
