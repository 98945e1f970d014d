// The name prompt (dialog 2919) and the confirmation (dialog 2922) that every caller
// shares: the prompt shows ^0 over a field holding the proposed name; the confirmation
// shows ^0 with OK and Cancel. The clipboard dialog (2930) shows the ClipBoard in a
// preview pane and clears it.
#pragma once

#include <cstdint>
#include <string>

#include "base/nameprompt.h"
#include "platform/win32/userext.h"
#include "toolbox/types.h"

// 1 after OK of the confirmation, 0 after Cancel.
extern std::uint8_t gConfirmAnswer;

win32::INT_PTR NameDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR ConfirmDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam);

// Ends a dialog with the item and the value RunDialog answers for it.
void EndDialogWithResult(win32::HWND dialog, std::int16_t item, std::int32_t result);

// Runs the name prompt with the prompt text and the proposed name; true after OK, with
// the text entered (it may be empty) in name.
bool AskPromptedName(const char* prompt, const char* proposal, std::string* name);
// Runs the confirmation with the text; true after OK.
bool AskConfirmation(const char* text);

// The clipboard dialog: the pane, the temporary window the clipboard is drawn through
// (-1 none) and its last fitted view rectangle, and whether the pane must be fitted again.
// How it shows symbol instances is gClipboardSymbolDetail (model/clipboard.h).
extern Rect gClipboardPreviewRect;
extern std::int16_t gClipboardPreviewWindow;
extern double gClipboardViewRect[4];
extern std::uint8_t gClipboardRefit;
// The clipboard preview's pane tools, view buttons and keys.
struct EventRecord;
std::int16_t ClipboardDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR ClipboardDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam);

// The name-conflict dialogs 6100 and 6101 of merging named lists (gNameConflict,
// model/namedlists.h). Buttons 1 to 3 end it with their number, plus 8 when Apply
// To All is checked; a cancelled rename ends it with -1.
win32::INT_PTR NameConflictDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
