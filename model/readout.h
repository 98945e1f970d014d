// What the active tool asks for and the calls with which tools in every layer show their
// titles, prompts and readouts and take typed coordinates. Built in shell/prompts.cpp.
#pragma once

#include <cstdint>

#include "model/points.h"

constexpr std::int16_t kTitleTextSize = 256;  // a title: 255 characters and the terminator

// What the active tool asks for: 0 nothing, 1 a point, 2 an angle, 3 a number, 4-6 one
// to three lengths, 7-9 one to three numbers.
extern std::uint8_t gCoordinateReadout;
// The palette's format: bit 0 absolute (clear: relative to the relative origin), bit 1
// plane coordinates, bit 2 polar.
extern std::uint8_t gPromptCoordinateFormat;
// The input field follows the cursor; its default comes back with RestoreCoordinateEntryMode.
extern std::uint8_t gPromptTracking;
extern std::uint8_t gPromptTrackingDefault;
extern ModelPoint gRelativeOrigin;
// Set by the curve and control-mesh edit modes while they run; the curve type names
// the curve being edited.
extern std::uint8_t gCurveEditActive;
extern std::uint8_t gControlMeshEditActive;
extern std::int16_t gCurveEditType;

// The active tool's title and its first prompt.
void ShowActiveToolTitle();
// Replaces each "<x>" in the zero-terminated text by its text; the result never
// holds more than 255 characters.
void ExpandTitlePlaceholders(char* text);
// Adds a line to the transcript (CR LF appended) in place of its last replaceLines
// lines; the first line goes when 30 are held.
void AppendPromptLine(const char* text, std::int16_t selectFrom, std::int16_t scroll, std::int16_t selectLine,
                      std::int16_t replaceLines = 0);
// Takes the point (null: the last tracked point) as the typed values and, while the
// field tracks the cursor, writes them into the input field in the palette's format
// (relative to origin, or to the relative origin when null); update redraws the
// field and selects its text.
void ShowCursorCoordinates(const ModelPoint* point, const ModelPoint* origin, std::int16_t update);
// Shows one length in the input field in place of the coordinates (a radius, a
// measured distance), under the same conditions.
void ShowReadoutLength(double length);
// Shows one angle (radians, in the units' angle format) in the same way.
void ShowReadoutAngle(double angle);
// 1 when typed values were waiting (they are taken), else 0.
std::int16_t TakeTypedCoordinates(double* values);
std::int16_t HasTypedInput();
// Closes the entry: the values shown, the text appended to the prompt line it
// answered (and copied out when asked), the field deactivated.
void ShowTypedInput(char* text, std::int16_t force, const ModelPoint* point);
void SetRelativeOrigin(const ModelPoint* point);
// Fills the Coordinates palette's three fields with the point in its format.
void ShowCoordinatesPalettePoint(const ModelPoint* origin, const ModelPoint* point);
void ResetPromptsCheckBoxes();
