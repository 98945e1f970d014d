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

// The active tool's title as the palette shows it.
std::string ActiveToolName();
void ParseTypedCoordinates(char* text);
// The input field's text (at most 255 characters and the terminator).
void ReadInputField(char* text);
void RestoreCoordinateEntryMode();

// The palette window's procedures, called by the palette code.
void DrawPromptSeparators();
void ScrollPrompts(std::int16_t pixels);
void TrackPromptsScroll(ControlHandle control, std::int16_t part);
void ResizePromptsPalette(FloatingPalette* palette);
void SetPromptsScrollRange();
// Disposes of the transcript and the input field (the controls go with the window).
void DisposePromptFields();
// The transcript field, none while the palette has no window.
TEHandle PromptTranscript();
