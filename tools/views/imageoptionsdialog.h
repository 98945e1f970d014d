// The Image Options dialog (6504) over a window's image options (display/imageoptions.h):
// a dialog with pop-ups and palettes, so it sits above the display modes.
#pragma once

#include <cstdint>

#include "display/imageoptions.h"
#include "platform/win32/types.h"
#include "toolbox/types.h"

struct EventRecord;

// Dialog 6504, Display > Image Options....
win32::INT_PTR ImageOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
std::int16_t ImageOptionsDialogFilter(win32::HWND dialog, EventRecord* event, std::int16_t* item);
void ShowDerivedImageFields(DialogPtr dialog, ImageOptions* options);
// 0 when the field's value was taken, else nonzero after its message (-2 when a
// proportional partner would leave its range).
std::int16_t ValidateImageField(DialogPtr dialog, std::int16_t item, ImageOptions* options);
