// View calls the shell makes: the view work table, the redraw marks and the
// alignment of the tile windows' views. The Set View drag is TrackRotateView
// (input/rotateview.h).
#pragma once

#include <cstdint>

void InitViewWorkTable();
void FreeViewWorkTable();
void MarkWindowRedraw(std::int16_t slot);
// Tile Windows > Align & Scale Views: tiles are the slots of tile positions 1-4
// (Top, Front, Right Side, the free view; -1 missing). Each view is zoomed to the
// model, then the three side views that still show their own side get one scale
// and their shared axes lined up; the windows are redrawn.
void AlignTileViews(const std::int16_t tiles[4]);
