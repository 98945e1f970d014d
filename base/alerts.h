// Running an alert and setting its parameter texts, which the model and the file
// readers call; built in ui/dialogkit.cpp with the rest of the dialog toolkit.
// Running an alert and setting its parameter texts: every layer asks the user this way.
// Declared below the model; the dialog toolkit (ui/dialogkit.cpp) builds them.
#pragma once

#include <cstdint>

// Kinds: 0 stop, 1 caution, 2 note; any other runs nothing and answers 0.
// Alerts. Kinds: 0 stop, 1 caution, 2 note; any other runs nothing and answers 0.
std::int16_t ShowAlert(std::int16_t id, std::int16_t kind);
// Sets ^0 to text and ^1 to ^3 empty; EmptyParamTexts empties all four.
void SetAlertText(const char* text);
void EmptyParamTexts();
