// The prompts palette (floating palette 2): a transcript of at most 30 lines that
// receives each new tool title and the prompts of its steps, and a one-line input
// field after the current prompt, where the live cursor coordinates stand selected
// so that typing replaces them. Four check boxes choose absolute or relative, world
// or plane, cartesian or polar coordinates and whether the field tracks the cursor.
// The Coordinates palette's three fields are filled here too.
#pragma once

#include <cstdint>
#include <string>

#include "model/points.h"
#include "model/readout.h"
#include "toolbox/types.h"
#include "toolbox/controls.h"
#include "toolbox/textedit.h"
#include "ui/palettewindows.h"
#include "ui/promptspalette.h"
#include "ui/toolprompts.h"

struct EventRecord;
struct FloatingPalette;

constexpr std::int16_t kTranscriptLines = 30;

// False when a typed value is not a finite number: the entry is refused, nothing typed.
bool ParseTypedCoordinates(char* text);
// The input field's text (at most 255 characters and the terminator).
void ReadInputField(char* text);
void RestoreCoordinateEntryMode();

// The palette window's procedures, called by the palette code.
void DrawPromptSeparators();
// Clips the current port (the palette's) to what the transcript and the input field may
// draw on: below the title strip, left of the check-box column.
void ClipToPromptsText();
void ScrollPrompts(std::int16_t pixels);
void TrackPromptsScroll(ControlHandle control, std::int16_t part);
void ResizePromptsPalette(FloatingPalette* palette);
void SetPromptsScrollRange();
// Disposes of the transcript and the input field (the controls go with the window).
void DisposePromptFields();
// The transcript field, none while the palette has no window.
TEHandle PromptTranscript();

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
// True when the typed values waiting are a bare "c" or "e" of a line tool: the shape
// ends (closed or open) without a further point.
bool TypedEndOnly();
// Closes the entry: the values shown, the text appended to the prompt line it
// answered (and copied out when asked), the field deactivated. Only what the user
// entered goes into the transcript: a typed line (force), or the point of a click
// that answered the entry (NoteEntryClick); a readout nobody confirmed is dropped.
void ShowTypedInput(char* text, std::int16_t force, const ModelPoint* point);
// A click in the drawing area answered the open entry: its readout is what was entered.
void NoteEntryClick();
// A new entry opens: no click has answered it yet.
void ForgetEntryClick();
void SetRelativeOrigin(const ModelPoint* point);
// Fills the Coordinates palette's three fields with the point in its format.
void ShowCoordinatesPalettePoint(const ModelPoint* origin, const ModelPoint* point);
void ResetPromptsCheckBoxes();

// The parts of the prompts that are the application's (the active tool's title, the macro
// names, the saved transcript) come through ToolServices (ui/toolservices.h).
