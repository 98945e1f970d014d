// View calls the shell makes: the view work table and the redraw marks are whole;
// the Set View drag and the tile views' alignment are in their least form until the
// Set View drag and tile alignment land: nothing is changed, the calls are recorded
// (shell/leastcalls.h).
#pragma once

#include <cstdint>

// Set View by a drag; nonzero when the view changed. Answers 0 in this form.
std::int16_t SetViewByDrag(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t noToolWaiting);
void InitViewWorkTable();
void FreeViewWorkTable();
void MarkWindowRedraw(std::int16_t slot);
void AlignTileViews(const std::int16_t tiles[4]);
