// The dialog toolkit's services the dialog runner and the toolbox need, in their
// least form until the palettes and dialog toolkit land: the cursor kind, the
// default filter and key filter of dialogs, placing a dialog and its closing, and
// the value store of the running dialog.
#pragma once

#include <cstdint>

#include "toolbox/dialogs.h"

// The filter of dialogs without one of their own: redraws the dialog on its own
// update, answers other updates, and gives key-downs to DialogKeyFilter.
std::int16_t DefaultDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// Return and Enter press OK, Ctrl+'.' presses Cancel, Ctrl+C, V and X edit the focused
// field; nonzero when it took the key.
std::int16_t DialogKeyFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void DrawDialogTitleRule(DialogPtr dialog);
// Places the dialog over the frame, brings it to the top and ends its opening state.
void PositionDialog(DialogPtr dialog);
void RecordDialogClose(DialogPtr dialog);
// The value store of the running dialog (its level is gDialogDepth).
std::int16_t InitDialogStore(std::int32_t wanted);
