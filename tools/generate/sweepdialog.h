// The Sweep Preview dialog (2982): the source adjusted in its own plane (move,
// rotate, scale, flip, reverse), the path reversed and the sweep's scale, twist
// and keep-perpendicular options changed while a wire frame of the result follows.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/types.h"

struct EventRecord;

constexpr std::int32_t kSweepPreviewDialog = 2982;

// Runs the dialog for the operation in gSweepState: 1 OK (the new object's points
// generated), 0 Cancel.
std::int16_t RunSweepPreview(std::int16_t window);
win32::INT_PTR SweepPreviewDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
std::int16_t SweepPreviewFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// 1 when the points were generated.
std::int16_t RegenerateSweepPreview(DialogPtr dialog, std::int16_t redraw, std::int16_t fromOK);
// 1 loads the editable points from the source copies, 0 writes them back.
void CopySourcePoints(std::int16_t direction);
void SelectSweepEditRange(std::int16_t fromClick);
double LargestSourceCoordinate();
