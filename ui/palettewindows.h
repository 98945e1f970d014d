// Floating palette windows: the 44 small title-strip windows above the document windows
// (0 to 14 the fixed palettes, 15 to 43 tool palettes torn off their pop-outs). Their
// records, creation at start-up, the title strip with its close, zoom and collapse boxes,
// the grow box, dragging, showing and hiding with the Palettes menu and the two tool sets,
// the part of the current window they leave free for drawing, and the click dispatcher by
// palette type; and, in palettesize.cpp, resizing, zooming and collapsing.
#pragma once

#include <cstdint>
#include <string>

#include "base/paletterecords.h"
#include "base/windowservices.h"
#include "toolbox/controls.h"
#include "toolbox/lists.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

// Recomputes gDrawingAreaRegion (base/windowservices.h) for the current window.
void UpdatePaletteClipRegion();

struct EventRecord;
struct TERec;

constexpr std::int16_t kFixedPaletteCount = 15;
constexpr std::int16_t kFirstTornOffPalette = 15;
constexpr std::int32_t kPaletteRefBase = 4000;

// Palette types (the index of a fixed palette).
constexpr std::int16_t kToolsPalette = 0;
constexpr std::int16_t kCoordinatesPalette = 1;
constexpr std::int16_t kPromptsPalette = 2;
constexpr std::int16_t kColorsPalette = 3;
constexpr std::int16_t kObjectsPalette = 4;
constexpr std::int16_t kLayersPalette = 6;
constexpr std::int16_t kPlanesPalette = 7;
constexpr std::int16_t kViewsPalette = 8;
constexpr std::int16_t kProfilesPalette = 9;
constexpr std::int16_t kSymbolsPalette = 10;
constexpr std::int16_t kLightsPalette = 11;
constexpr std::int16_t kStylesPalette = 12;

// Flags of a palette.
constexpr std::uint8_t kPaletteCloseBox = 1;
constexpr std::uint8_t kPaletteZoomBox = 2;
constexpr std::uint8_t kPaletteCollapseBox = 4;
constexpr std::uint8_t kPaletteModelingSetOnly = 8;
constexpr std::uint8_t kPaletteDraftingSetOnly = 16;
constexpr std::uint8_t kPaletteEmptyBody = 32;

// The height of the title strip; local y runs from -11 at the window's top.
constexpr std::int16_t kTitleStripHeight = 11;

// The palette of an index, none outside 0 to 43 or before start-up.
FloatingPalette* FloatingPaletteAt(std::int16_t index);

// Start-up: 0, or -1 after reporting the failure.
std::int16_t CreateFloatingPalettes();
std::int16_t CreatePaletteWindow(std::int16_t index, const Rect* screenRect, std::int16_t h, std::int16_t v,
                                 std::int16_t width, std::int16_t height, std::uint8_t flags, std::int16_t titleIndex,
                                 std::int16_t orientation, std::int16_t scrollBar, std::uint8_t shown,
                                 std::int16_t gridExtraHeight, std::int16_t gridMode, const void* gridMinimumTable);
std::int16_t NewPaletteWindow(std::int16_t index);
// The floating palette used, or -1 (beeped) when none is free or the window cannot be made.
std::int16_t CreateTornOffPalette(const Rect* rect, std::int16_t toolPalette, std::int16_t show);
// The palette's window must be the current port.
void SetPaletteGeometry(std::int16_t index);
void SetPaletteBoxes(FloatingPalette* palette);
void DrawPaletteWindow(std::int16_t type);
// -1 ignored, 3 content, 4 title strip, 5 grow box, 6 close box, 7 zoom box, 8 collapse box.
std::int16_t PaletteHitPart(std::int16_t index, Point globalPoint);
void DoPaletteClick(std::int16_t type, const EventRecord* event);
void ShowPalettes();
void ShowHidePalette(std::int16_t index, std::int16_t show, std::int16_t updateClip);
void RearrangePalettes(std::int16_t set, std::int16_t restore, std::int16_t updateClip);
void InvalidatePaletteWindow(std::int16_t index);
// The content area only.
void InvalidatePaletteContent(std::int16_t index);
// The palette window directly above the document windows, -1 none.
std::int16_t LowestPaletteWindow();
// slot -1: the default colour table's palette.
void ApplyColorsToPaletteWindows(std::int16_t slot);
// Closes a palette as its close box does (a torn-off one is destroyed).
void ClosePalette(std::int16_t index);

// The shown-flag global of palette types 1 to 4 and 6 to 12, none for other types.
std::int16_t* PaletteShownFlag(std::int16_t type);
// The title a palette shows, length-prefixed (its STR# 1025 title before it has a window).
void GetFloatingPaletteName(std::int16_t palette, unsigned char* name);
// The title of a fixed palette (the Tools palette takes its tool set's name).
void SetToolPaletteName(std::int16_t palette, const unsigned char* name);

// List palettes.
void CommitActivePaletteEdit(std::int16_t index);
void ScrollFieldToSelection(TERec** field, const Rect* rect);
// The same within the field's own view rectangle.
void ScrollNameFieldToSelection(TERec** field);
void SelectNextEntryField(TERec** field);
void RefreshAllListPalettes();
void SetMarkedListRow(std::int16_t row, const char* text, std::int16_t marked, ListHandle list);
// A new row after afterRow holding the folder's path (and the name when withName is set),
// shortened in the middle with "..." to the rectangle's width less 15 in the port's font.
void SetPathListRow(std::int16_t folder, const char* name, const Rect* rect, ListHandle list, std::int16_t afterRow,
                    std::int16_t withName);
// The text SetPathListRow puts in the row.
std::string ShortenedPath(const std::string& path, std::int32_t room);

// Tracking the mouse while its button is held (palettedraw.cpp): the next global position,
// or false once the button is up (the release stays queued); TakeMouseRelease takes the
// release and gives it to the click counting. InvertScreenFrame inverts a global frame on
// the screen with the grey pattern (twice removes it).
bool NextTrackedMouse(Point* where);
void TakeMouseRelease();
void InvertScreenFrame(const Rect& globalRect);

// Resizing, zooming and collapsing (palettesize.cpp).
// boxKind 1 close, 2 zoom, 4 collapse: true when released inside.
bool TrackPaletteBox(std::int16_t index, std::int16_t boxKind);
void TrackPaletteGrow(std::int16_t type, Point point);
// The window size (width, height) a grow drag to the outline size W x H gives.
Point SnapPaletteGrowSize(std::int16_t type, std::int32_t outlineWidth, std::int32_t outlineHeight);
void ZoomPalette(std::int16_t index);
void CollapsePalette(std::int16_t index, std::int16_t bringToFront, std::int16_t updateClip);
// The content laid out again after a size change.
void RelayoutPaletteContent(std::int16_t index);
