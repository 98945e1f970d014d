// The transformation macro dialogs: naming a new macro (the name prompt), the list of
// macros with the three macro slots (dialog 2927) and the definition of one macro's
// steps (dialog 5056).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "ui/dialogclicks.h"

// Names a new macro (or, with allowReplace, takes over one of the same name with its
// steps emptied) and makes it the current macro and the one recorded; 1 when named.
std::int16_t NameNewMacro(std::int16_t window, std::int16_t allowReplace);
// 1 for a macro with a step list; otherwise tells the user and answers 0.
std::int16_t CheckMacroEditable(std::int16_t macro);

std::int16_t MacroListFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR MacroListDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam);
win32::INT_PTR MacroDefinitionDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
std::int16_t MacroDefinitionFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// What a choice in the step type pop-up does for the selected step.
void ChooseStepType(DialogPtr dialog, std::int16_t type);

// The definition dialog's state, for the tests: the selected step (-1 none) and the
// open value field (step, row, column; -1 when none is open).
extern std::int16_t gSelectedStep;
struct StepFieldPosition {
  std::int16_t step, row, column;
};
StepFieldPosition OpenStepField();
// The step list's rectangle in the dialog and the row height.
Rect StepListRect(DialogPtr dialog);
constexpr std::int16_t kStepRowHeight = 12;
