// The parameter dialogs of surface styles and shaders: Surface Style Parameters
// (8010, styledialog.cpp), the family of generic shader dialogs built from the
// shader table and the family table (8011-8081, shaderdialogs.cpp), the image map
// dialogs (8001, 8002, 8028, 8068, 8069, 8082, imagedialogs.cpp) and the fog and
// depth-cue dialogs (8041, 8042, fogdialogs.cpp). Only one of each runs at a time;
// the shader dialogs edit the layer gEditedShaderLayer (stylepreviews.h) in place.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

struct SurfaceStyle;
struct ShaderLayer;
struct ShaderTableEntry;
struct SliderControl;

// Any item's rectangle (user items too), and a new size about its centre.
Rect ShaderDialogItemBox(DialogPtr dialog, std::int16_t item);
Rect ResizeShaderDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t width, std::int16_t height);

// An update event in one of these dialogs' filters: its own window drawn with
// decorate, another dialog's window handed to that dialog's filter (never back
// through the shared update routine, which would find this filter again).
std::int16_t MaterialDialogUpdate(DialogPtr dialog, EventRecord* event, std::int16_t* item,
                                  void (*decorate)(DialogPtr dialog));

// The current window's palette given to a dialog.
void GiveDialogWindowPalette(DialogPtr dialog);
// Puts the dialog's user items that draw nothing themselves (group frames, pictures the
// filter draws) beneath every other item, so that clicks on the buttons and fields
// framed by them reach those.
void LowerDialogFrames(DialogPtr dialog);
// Posts the click a preview's poll took during a render (item, -1 none) to the dialog:
// a field as taking the focus, anything else as clicked.
void DeliverDeferredItem(DialogPtr dialog, std::int16_t* item, bool field);

// A field taking the focus becomes current once the current field passes its
// check (0 accepted); a refusal selects the current field again. True when moved.
bool MoveToDialogField(DialogPtr dialog, std::int16_t* current, std::int16_t item,
                       std::int16_t (*check)(DialogPtr dialog, std::int16_t item));

// ---- Surface Style Parameters ----

win32::INT_PTR StyleDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t StyleDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// act 1 from the dialog procedure; act 0 from the preview poll while the preview
// renders, where anything needing work answers 2 (stop, keep the image).
std::uint8_t StyleDialogItem(std::int16_t item, std::int16_t act);
// -1 refused (field reselected), 0 accepted, 1 accepted and the preview made stale.
std::int16_t CheckStyleField(DialogPtr dialog, SurfaceStyle* style, std::int16_t item);
void EnableLayerOptionButtons(DialogPtr dialog, const SurfaceStyle* style);
void DrawStyleDialog(DialogPtr dialog);
// A choice in one of the dialog's pop-ups (1-4 the layers' shaders by menu position,
// 5 the preview object, 6 the passes), as the filter applies it after tracking.
void ChooseStylePopup(DialogPtr dialog, std::int16_t slot, std::int16_t choice);

// ---- the shader dialog family ----

// Hands the kernel start-up the four dialogs that edit shader parameters.
void InstallShaderDialogProcs();
win32::INT_PTR ShaderDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t ShaderDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// act 1 from the procedure; act 0 from the preview poll: 0 go on, 1 restart, 2 stop
// and keep the image, 3 (act 1) refill the items.
std::uint8_t ShaderDialogItem(std::int16_t item, std::int16_t act);
// 0 accepted, 1 accepted and the preview made stale, -1 refused.
std::int16_t CheckShaderField(DialogPtr dialog, std::int16_t item);
void ShaderSliderChanged(DialogPtr dialog, SliderControl* slider);
// Item 4 "Revert" (the remembered layer) or 5 "Default"; act 0 only compares.
// 3 when the block changed (or would), else 0.
std::int16_t ResetShaderParameters(DialogPtr dialog, std::int16_t item, ShaderTableEntry* entry, std::int16_t act);
void DrawShaderDialog(DialogPtr dialog);
// A refraction preset chosen in the reflectance dialogs' pop-up (menu 809 or 808 item).
void ChooseShaderPreset(DialogPtr dialog, std::int16_t chosen);
// Resets the shared dialog state; the dialog dispatch calls it before a member opens.
void ResetShaderDialogState();
// 1 when a shader-table entry has this dialog with ShaderDialogProc or FogDialogProc
// (the dialogs drawn by the family's update), else 0.
std::int16_t IsShaderParameterDialog(std::int32_t dialog);
// The three reals (0 to 1) the colour picker edits.
extern void* gShaderColor;
// Edits the colour at gShaderColor: 1 when it changed. The table form marks the
// plain-colour shaders, which have no dialog of their own.
std::int16_t EditShaderColor();
win32::INT_PTR EditShaderColor(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// ---- image map dialogs ----

win32::INT_PTR ImageDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR ImageDialogCore(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t ImageDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// 0 accepted, nonzero refused.
std::int16_t CheckImageDialogField(DialogPtr dialog, std::int16_t item);
void BumpAmplitudeChanged(DialogPtr dialog, SliderControl* slider);
void DrawImageFileInfo(DialogPtr dialog);
// draw nonzero draws the reference's loaded image into the item (2: the item's
// rectangle as it stands); draw 0 loads the image file into the reference.
std::int16_t DrawImageInItem(DialogPtr dialog, std::int16_t item, std::uint8_t* reference, std::int16_t draw,
                             std::int16_t alpha);
// What Load... does with a chosen file: size probed, image loaded, crop the whole
// image; a failure keeps the reference as it was. 0 or the failure.
std::int16_t LoadImageIntoDialog(DialogPtr dialog, const char* name, std::int16_t folder, std::uint32_t type);
// The text of item 16 for a reference (width, height and the crop).
void FormatImageResolution(const std::uint8_t* reference, char* text, std::int32_t size);
// The environment face the Environment Maps dialog hands to 8068, with its scale.
extern float* gEditedImageFaceScale;

// ---- fog and depth cue ----

win32::INT_PTR FogDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t FogDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void FogSliderChanged(DialogPtr dialog, SliderControl* slider);
