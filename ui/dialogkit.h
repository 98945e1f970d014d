// The dialog toolkit's services the dialog runner and the toolbox need, in their
// least form until the palettes and dialog toolkit land: the cursor kind, the
// default filter and key filter of dialogs, placing a dialog and its closing, and
// the value store of the running dialog.
#pragma once

#include <cstdint>

#include "toolbox/dialogs.h"

// The cursor kind in use: -1 none, 0 arrow, 1 the tool cursor, 2 the fixed cursor 1.
extern std::int32_t gCursorKind;
void SetCursorKind(std::int32_t kind);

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

// Arrow cursor, the alert run modally, its ^0 to ^3 texts cleared afterwards; the item hit.
std::int16_t ShowAlert(std::int16_t id, std::int16_t kind);
// Dialogs are centred on the main screen, 20 pixels below its top.
void SetDialogAnchorToScreen();
// The double- and triple-click times from the system's.
void InitClickTimes();
extern std::int32_t gDoubleClickTicks;
extern std::int32_t gTripleClickTicks;
void RecordMouseDown(const EventRecord* event);
void RecordMouseUp(const EventRecord* event);
// The top-left point of a standard file dialog: centred across the screen, 80 from the top.
std::int16_t GetFileDialogOrigin(std::int32_t id, Point* point);
// The dialog dispatch hook: the procedures of the dialog ids it serves.
void GetDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter);
