// The tool prompt line: every tool tells the user its next step in the prompts
// palette. ShowToolPrompt chooses the text of a step from STR# 1029 (the view tools
// of the window strip) or STR# 1032 (the modeling tools and the curve and net editing
// modes), writes it as a line of the palette's transcript, replacing the lines of the
// operation it supersedes, and, when the step takes typed input, opens the entry field
// after the text and sets the kind of value it expects (gCoordinateReadout).
//
// Steps: 1, 2, ... a step; -1 the next step; -2 the same step again; -3 only counts the
// step on. Lines: 1, 2, ... the line among the operation's prompt lines; -1 a new line;
// -2 the current line; -4 the line before it; -5 two lines back.
// The table of the steps' texts lies over every tool's options: it is the application's
// (ChooseToolPrompt, shell/toolprompts.h), reached through ToolServices
// (ui/toolservices.h).
#pragma once

#include <cstdint>

// The current step of the operation (1 the first).
extern std::int32_t gPromptStep;
// The prompt lines of the operation under the title (0 right after the title).
extern std::uint8_t gPromptLine;
// The entry field is open.
extern std::int32_t gPromptEntryShown;
// The number the "Point #%d" prompts show (1 when a tool starts).
extern std::int16_t gPromptPointNumber;
// The zoom-by-window view tools start from a corner when Zoom Options say so
// (gWindowZoomByCorners, views/zoomsettings.h), else from the centre.
// The editing action under the cursor, set by the curve and net editing tools' hover.
extern std::int16_t gEditAction;

void ShowToolPrompt(std::int32_t step, std::int32_t line);

// The string lists of the steps' texts: the view tools' and the modeling tools'.
constexpr std::int16_t kViewPromptList = 1029;
constexpr std::int16_t kToolPromptList = 1032;
// The "Point #%d" item of the modeling tools' list.
constexpr std::int16_t kPointPromptItem = 29;

// The text a step of the active tool shows: up to three STR# items of one list put
// together (none: an empty line), its input kind, and the step it skips to (0 none).
struct PromptChoice {
  std::int16_t list;
  std::int16_t items[3];
  std::uint8_t kind;
  std::int32_t skipTo;
};
