// The Ruler Options dialog (5300) over the rulers of views/rulers.h: a dialog, so it
// sits with the other presentation dialogs above the dialog toolkit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// Dialog 5300.
constexpr std::int16_t kRulerOptionsDialog = 5300;
win32::INT_PTR RulerOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
std::int16_t RulerOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// The plot scale as the dialog shows it: "1 : 48" in metric windows, else the length of
// 12 / scale inches " = " the length of 12 inches.
void FormatPlotScale(std::int16_t slot, double scale, char* text, std::size_t size);
