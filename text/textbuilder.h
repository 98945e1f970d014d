// The text builder: the one entry through which the text tools create or change a
// 3D text object. It makes the object and its text record from the default text
// settings, runs the 3D Text Editor, and for the object kinds of text (placement
// kinds 2 to 6) turns every character into planar faces at the origin of
// text-local coordinates: the glyph outline is fetched (TrueType or Type 1),
// cleaned of near-coincident points and needle-sharp corners, cut into one face
// per contour, holes nested into their outer contours, and scaled so that the
// reference character is the text height. Plain text (kinds 0 and 1) gets no faces.
#pragma once

#include <cstdint>

#include "model/optblocks.h"
#include "text/fonts/glyphstore.h"
#include "toolbox/upward.h"

struct ObjectRecord;
struct ProjectFontTable;

// Every new text record copies it; a new text closed with OK writes its settings back.
// The settings files keep it (its distances in the unit blocks, the rest in the main
// option block).
extern TextObjectRecord* gDefaultTextSettings;
extern TextObjectRecord gDefaultTextRecord;
// The record being built, also read by the layout.
extern TextObjectRecord* gCurrentTextRecord;

// 15 degrees: sharper glyph corners are opened to it or removed.
constexpr double kGlyphMinimumAngle = 0.2617993877991494;

// The text editor the builder opens, above it: installed at start-up (InstallTextEditing,
// tools/text/texteditor.h).
struct TextEditing {
  // RunTextEditor (tools/text/texteditor.h): 1 OK, 2 Cancel. With none installed (tests of
  // the builder alone) no editor can open, which counts as Cancel.
  std::int16_t (*runTextEditor)(std::int16_t window, std::int32_t object);
};
extern UpwardInterface<TextEditing> gTextEditing;

// The object's index; -1 on failure (also when the fonts cannot be made ready),
// -2 when the user cancelled. For kinds 2 to 6 the three arrays (character count + 1
// entries: advance, left side bearing, blank flag) belong to the caller.
std::int32_t BuildTextObject(std::int16_t window, std::int32_t object, double** advances, double** bearings,
                             std::uint8_t** blank, std::int16_t withEditor);
// A new object with its group node and a text record from the defaults and the
// Text Placement Options: 0, or -1 after the memory alert.
std::int16_t CreateTextObject(std::int16_t window, std::int32_t* object);
// The defaults as at a first start (the application initialisation makes them).
void InitDefaultTextSettings();
// The settings after the record's two pointers, from the defaults.
void CopyDefaultTextSettings(TextObjectRecord* record);
// The reference height in font units.
double MeasureTrueTypeRefHeight(const ProjectFontTable* table, const TextObjectRecord* record);
double MeasureType1RefHeight(const TextObjectRecord* record, std::int16_t font);

// The store's contours as faces of the object: 0 or -1. The counter numbers the
// faces of the whole text (from 1).
std::int16_t AddGlyphFaces(ObjectRecord* object, GlyphOutlinePoint* store, std::int16_t* top,
                           double nearLimitSquared, std::int32_t* faceCounter);
void RemoveNearPoints(GlyphOutlinePoint* store, std::int16_t* top, double limitSquared);
void WidenSharpCorners(GlyphOutlinePoint* store, std::int16_t* top, double minimumAngle);
void NestGlyphFaces(ObjectRecord* object, std::int32_t firstFace, std::int32_t lastFace);
void RemoveDeletedFaces(ObjectRecord* object);
