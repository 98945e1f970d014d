// View calls the shell makes: the view work table and the redraw marks are whole;
// the tile views' alignment is in its least form until tile alignment lands: nothing
// is changed, the call is recorded (shell/leastcalls.h). The Set View drag is
// TrackRotateView (input/rotateview.h).
#pragma once

#include <cstdint>

void InitViewWorkTable();
void FreeViewWorkTable();
void MarkWindowRedraw(std::int16_t slot);
void AlignTileViews(const std::int16_t tiles[4]);
