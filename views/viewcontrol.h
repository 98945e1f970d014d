// View control, rulers, the cone of vision, named views and drag previews as the
// shell's windows use them, in their least form until the views land: nothing is
// drawn or changed; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "toolbox/types.h"

void DrawRulers(std::int16_t slot, std::int16_t mode);
void RedrawRulers(std::int16_t slot, std::int16_t mode);
void InvalidateRulers(std::int16_t slot, std::int16_t mode);
void CreateRulerWorlds();
void DrawConeOfVisionWindow(std::int16_t slot);
void InitConeOfVision();
// Set while the cone of vision is edited: palettes take nothing out of the drawing area
// and nothing can be torn off.
extern std::uint8_t gConeModeActive;
void InitViewHistory(std::int16_t slot);
// Tracks the grow box and resizes the window, at the image's proportions under a
// custom image size; the view follows the new drawing rectangle.
void GrowDocumentWindow(std::int16_t slot, Point where);
// After the window's size changed: the drawing rectangle is the port less the scroll
// strips, the view's pixel mapping follows and the port is invalidated.
void RefitViewAfterResize(std::int16_t slot);
void ZoomDocumentWindow(std::int16_t slot, Point where, std::int16_t part);
// Nonzero when the point hit one of the window's scroll bars.
std::int16_t TrackWindowScrollBars(WindowPtr window, Point where);
void InitViewWorkTable();
void FreeViewWorkTable();
void MarkWindowRedraw(std::int16_t slot);
void SelectNamedViewInPalette(std::int16_t slot, std::int16_t view, std::int16_t sameProject);
void UpdateViewsPaletteScrollBar();
void SaveNamedView(std::int16_t slot);
void ShowViewsDialog();
void KeepNamedView(std::int16_t slot, std::int16_t index, const char* name);
void ApplyNamedView(std::int16_t slot, const char* name);
void AlignTileViews(const std::int16_t tiles[4]);

// View changes the View and Display menus ask for. The display scale is set and the
// view rectangle resized about its centre; the others are recorded.
void SetDisplayScale(std::int16_t slot, double scale);
// Runs the view parameters dialog of the projection kind (5214, 3022, 5212, 3023; for the
// named view being edited 5213, 3000, 5046, 3001); 0 when cancelled.
std::int16_t ViewParametersDialog(std::int16_t kind, std::int16_t named);
// The view rectangle (view coordinates); the old one would go to the view history.
void SetViewRectangle(std::int16_t slot, double left, double top, double right, double bottom);
void EditConeOfVision(std::int16_t slot);
void RefreshViewsPalette(std::int16_t slot);
