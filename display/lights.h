// Lights shown in model windows, in their least form until the display modes
// land: invalidating is counted; there are no light symbols to draw, so a click or an
// area pick never hits a light; a sun record's defaults are zeros. A light's selection is kept beside its list, by the list and the
// light's index.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

// light: the record, or null to use the index.
void InvalidateLightInViews(std::int16_t window, const void* light, std::int16_t index);
void InvalidateAllLightsInViews(std::int16_t window);
void DeselectLight(std::int16_t window, std::int16_t light);
// Draws the light symbols of a modeling window.
void DrawLightsInWindow(std::int16_t window);

extern std::int32_t gLightInvalidations;

void RedrawLights(std::int16_t window);
// Whether a model window's light list has a selected or highlighted light.
bool AnyLightSelected(std::int16_t window);
void DeselectAllLights(std::int16_t window, std::int16_t redraw);
// The light part (1 position, 2 target, 3 the line) within 7 pixels of the window
// point, with its distance; -1 none. Toggled when asked. No light is ever hit here.
std::int16_t PickLightAtPoint(std::int16_t window, std::int32_t x, std::int32_t y, std::int16_t toggle,
                              std::int16_t* part, double* distance);
void TogglePickedLightPart(std::int16_t window, std::int16_t light, std::int16_t part);
// Selects the lights whose symbols touch the frame (and the lasso region, when given).
void SelectLightsInArea(std::int16_t window, const Rect* rect, RgnHandle region);

struct Matrix4;
struct NamedList;

// Whether that light of the window's list is selected.
bool LightSelected(std::int16_t window, std::int16_t light);
// flags 1 selects, 0 deselects, -1 toggles.
void SetLightSelection(std::int16_t window, std::int16_t light, std::int16_t flags);
// Deletes the selected lights with their undo steps; recorded in this form.
void DeleteSelectedLights(std::int16_t window, std::int16_t mode);
// Duplicates the selected lights moved by the matrix; recorded in this form.
void DuplicateSelectedLights(std::int16_t window, std::int16_t flag, const Matrix4* matrix, std::int16_t undo);
// Keeps the list's current light on a live one.
void ValidateCurrentLight(NamedList* list);
// Gives the Sun dialog the records of the window's sun; 0 when its lights have no
// sun, which they never have in this form.
std::int16_t PrepareSunDialog(std::int16_t window);

// A light's sun record (122 bytes as stored) to its defaults: zeros in this form.
constexpr std::int32_t kSunRecordSize = 122;
void InitSunRecord(void* record);
