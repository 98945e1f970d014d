// The Query Object dialog (6005) and the object type it shows.
#pragma once

#include <cstdint>

#include "tools/options/querytool.h"

#include "platform/win32/userext.h"
#include "solids/objecttype.h"
#include "toolbox/types.h"

struct EventRecord;

struct ObjectRecord;

// Geometric Calculations asked for (1 non-planar count, 2 area, 4 volume) and done
// (1 area, 2 volume, 4 non-planar count).
extern std::uint8_t gQueryCalculations;
extern std::uint8_t gQueryCalculated;
// 1 square inches or centimetres, 2 square feet or metres; volume 3 gallons or litres.
extern std::uint8_t gObjectAreaUnit, gObjectVolumeUnit;
extern double gObjectSurfaceArea, gObjectVolume;
extern std::int32_t gNonPlanarFaceCount;
// The rows whose colour follows the calculations: 0 the non-planar count, 1 the surface
// area, 2 the volume, 3 well formed. Colour 1 plain, 12 a warning; the volume row's
// text holds its N/A note when it has one.
extern QueryRow gQueryObjectRows[4];

// Info texts (faces, edges, points) and whether the object is well formed.
void FormatObjectInfoTexts(std::int16_t window, const ObjectRecord* object, bool* wellFormed, char texts[3][64]);
// Attribute texts: casts shadow, ghosted, smooth shading, transparent, texture map,
// locked, snapable, decals.
void FormatObjectAttributeTexts(std::int16_t window, const ObjectRecord* object, char texts[8][64]);
// Runs the Geometric Calculations asked for on the object.
void CalculateObjectMeasures(std::int16_t window, const ObjectRecord* object);

// Its layer and unit pop-ups act at once.
std::int16_t QueryObjectFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// The text colour of a Query Object row (WM_CTLCOLORSTATIC).
win32::INT_PTR QueryObjectRowTextColor(win32::HWND dialog, win32::WPARAM dc, win32::LPARAM item);
win32::INT_PTR QueryObjectDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
