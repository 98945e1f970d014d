// The surface-style list dialogs: Surface Styles (8003) manages the current
// window's styles; Select Surface Style (8047) picks one and changes nothing
// it does not restore.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"
#include "toolbox/types.h"
#include "render/displaydriver.h"

win32::INT_PTR SurfaceStylesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                       win32::LPARAM lParam);
std::int16_t SurfaceStylesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void EnableSurfaceStylesDialogItems(DialogPtr dialog);
// The dialog's result value: the chosen style index, or -1 when cancelled.
win32::INT_PTR SelectSurfaceStyleDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                            win32::LPARAM lParam);
std::int16_t SelectSurfaceStyleFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// The message that replaces the title of the next Surface Styles or Select Surface
// Style dialog (empty: the title stays).
void SetStyleDialogMessage(const char* text);

// The hooks a rendering dialog with a preview runs under: its filter and the
// item handler the preview driver's poll hands events to. Clears any item hit
// and pending preview pass left by the dialog before.
void InstallRenderDialogHooks(DialogFilterProc filter, PreviewPollHook itemHandler);

// The name typed for a material category (category true) or a material, as
// New..., Rename... and Save As Material... take it. A category name may not
// begin with "." nor hold a path separator, ":" or a control character, and
// gets the material file extension; any name longer than 31 characters is
// refused. Refusals are told to the user; true when the (completed) name stands.
bool CheckMaterialName(std::string* name, bool category);
