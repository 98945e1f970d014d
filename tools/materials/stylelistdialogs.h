// The surface-style list dialogs: Surface Styles (8003) manages the current
// window's styles; Select Surface Style (8047) picks one and changes nothing
// it does not restore.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"
#include "toolbox/controls.h"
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

// The style update panel (8053): on its first update it fills the style-preview
// state from the edited style, generating the missing textures with their progress
// texts in item 1, then closes itself with result 1.
win32::INT_PTR StyleUpdateDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam);
std::int16_t StyleUpdateDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);

// Predefined Material (8046): browses the material library's categories and
// applies a material to the style Surface Style Parameters edits (result 1),
// else 0. A changed category is written when another is chosen and at the end.
win32::INT_PTR PredefinedMaterialDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                            win32::LPARAM lParam);
std::int16_t MaterialDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
std::uint8_t DoMaterialDialogItem(std::int16_t item, std::int16_t act);
void EnableMaterialDialogItems(DialogPtr dialog);
// The category pop-up's choice (an index into the category table).
void ChooseMaterialCategory(DialogPtr dialog, std::int16_t category);
// A material of the strip by its position in the category's order.
void SelectMaterialAt(DialogPtr dialog, std::int16_t position);
// Scrolls the material strip by whole materials; the scroll position.
void ScrollMaterialStrip(DialogPtr dialog, std::int16_t delta);
std::int16_t MaterialStripScroll();
// A click at local (dialog coordinates) in the strip's scroll bar: arrows scroll by
// one material, the page areas by six, the thumb to where it is let go.
void TrackMaterialScrollBar(DialogPtr dialog, Point local);
ControlHandle MaterialScrollBar();
// The category pop-up (menu 807) lists the categories' file names.
void FillMaterialCategoryPopup(DialogPtr dialog);
