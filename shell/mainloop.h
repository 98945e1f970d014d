// The main loop and DoEvent, the program's one dispatcher: private messages, mouse
// downs by window part, keys (menu keys, view keys, tool shortcuts, cancel, delete,
// typing into the active entry field), updates and activation. Between events the
// loop performs deferred redraws and follows the cursor.
#pragma once

#include <cstdint>

#include "base/eventstate.h"
#include "toolbox/textedit.h"

struct EventRecord;

void DoEvent(const EventRecord* event);
void HandlePlatformMessage(const EventRecord* event);
// One pass of the loop without its wait: an event taken and dispatched (answers 1), or
// the idle work (answers 0).
std::int16_t MainLoopPass();
// Whether a text field being typed into (a palette's name field, the Coordinates field)
// takes the Ctrl key of the character rather than the menus (TextFieldKeys, toolbox/menus.h).
bool TextFieldKeepsKey(std::uint8_t character);
void InstallTextFieldKeys();
// Edit > Replay's pass between its steps (model/undo.h): the windows' updates and
// activations are handled and clicks taken; Esc or Ctrl+'.' stops the replay (answers 1);
// asked to, it waits while the mouse button is held.
std::int16_t PassReplayEvents(std::int16_t window, bool waitWhileButtonDown);
// The loop itself, forever; the program ends through Quit or the exception road.
[[noreturn]] void RunMainLoop();
