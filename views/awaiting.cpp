#include "views/awaiting.h"

#include "shell/leastcalls.h"

std::int16_t SetViewByDrag(std::int16_t, std::int32_t, std::int32_t, std::int16_t) {
  RecordLeastCall("SetViewByDrag");
  return 0;
}
void InitViewWorkTable() { RecordLeastCall("InitViewWorkTable"); }
void FreeViewWorkTable() { RecordLeastCall("FreeViewWorkTable"); }
void MarkWindowRedraw(std::int16_t) { RecordLeastCall("MarkWindowRedraw"); }
void AlignTileViews(const std::int16_t*) { RecordLeastCall("AlignTileViews"); }
