// Texture Map Controls (dialog 8008): one object's mapping and texture groups with a
// live preview of the object as wire frame, tiled or rendered. The Texture Map tool
// opens it for each picked object when its "Edit" option is on.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/menus.h"
#include "toolbox/types.h"

struct EventRecord;
struct ObjectRecord;
struct TextureMapping;

// Pop-up slots of the dialog.
constexpr std::int16_t kTextureKindSlot = 4;
constexpr std::int16_t kTextureGroupSlot = 5;
constexpr std::int16_t kTexturePreviewSlot = 6;
constexpr std::int16_t kTextureAxisSlot = 7;
constexpr std::int16_t kTextureLockSlot = 16;

win32::INT_PTR TextureMapDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t TextureMapDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// act 0: whether the item must interrupt a rendered preview (1 OK, Cancel, a field
// right after a committed change; 2 other handled items; 0 else); act 1 performs it:
// -1 failure, 1 done, 3 refresh all fields, 4 collect the groups again, -2 no memory.
std::uint8_t TextureMapDialogItem(std::int16_t item, std::int16_t act);
// A choice in a pop-up, as the filter makes it after tracking (1-based menu entries).
void ChooseTextureMapPopup(DialogPtr dialog, std::int16_t slot, std::int16_t choice);
// Ctrl+A (every face into the current group) and Ctrl+Tab (every face out of it); 1 when done.
std::int16_t TextureGroupAllFaces(DialogPtr dialog, bool join);

// -1 refused (the field keeps the focus), 0 unchanged, 1 changed.
std::int16_t CommitTextureMapField(DialogPtr dialog, ObjectRecord* object, TextureMapping* mapping, std::int16_t field);
// -1 when the commit of the focused field was refused, else 0.
std::int16_t EnableMappingFields(DialogPtr dialog, TextureMapping* mapping, std::int16_t kind, ObjectRecord* object);
void UpdateLockMenu(DialogPtr dialog, std::int16_t styleIndex, std::int16_t slot);
void CollectGroupStyles(DialogPtr dialog, ObjectRecord* object, std::int16_t keep);
void DrawTextureMapDialog(DialogPtr dialog);
// parts: bit 0 the preview and its type box, bit 1 the type box, bit 2 the kind and
// group pop-ups, bit 3 the swatch and its counter.
void InvalidateMapDialogAreas(DialogPtr dialog, bool markChanged, std::int16_t parts);
void FitPreviewToMapping(std::int16_t window, bool centre);
// value times (multiply) or over half the mapping-frame preview box's x span (y when
// vertical); a half span below 1e-9 leaves the value as it is.
double ScaleByPreviewSpan(double value, bool vertical, bool multiply);
// 0 none, else the preview type + 1 for Ctrl+W, Ctrl+T, Ctrl+R.
std::int16_t PreviewTypeShortcut(const EventRecord* event);
void FillGroupMenu(const TextureMapping* groups, std::int32_t count, MenuHandle menu);
std::int16_t DrawPreviewWireframe(DialogPtr dialog, std::int16_t window);
void DrawMappingPreview(DialogPtr dialog, std::int16_t window, std::int16_t phase);
void ResetTextureDrawPointers();

// Lends the preview drawing above (wire frame, tiles, glyphs) to another dialog: its
// object, window and pane; a null object ends the loan.
void ShareMappingPreview(DialogPtr dialog, std::int16_t window, ObjectRecord* object, const Rect* pane);

// The preview types drawn (bit per type) since the last ResetTextureDrawPointers.
extern std::int32_t gTextureDialogTypesDrawn;
