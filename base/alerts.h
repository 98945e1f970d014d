// Running an alert and setting its parameter texts, which the model and the file
// readers call; built in ui/dialogkit.cpp with the rest of the dialog toolkit.
// Running an alert and setting its parameter texts: every layer asks the user this way.
// Declared below the model; the dialog toolkit (ui/dialogkit.cpp) builds them.
// Alerts every layer may run: the toolkit's alerts and the question about a dubious
// result. Here so that engines can ask; built in ui/dialogkit.cpp and shell/dialogtable.cpp.
#pragma once

#include <cstdint>

// Kinds: 0 stop, 1 caution, 2 note; any other runs nothing and answers 0.
// Alerts. Kinds: 0 stop, 1 caution, 2 note; any other runs nothing and answers 0.
std::int16_t ShowAlert(std::int16_t id, std::int16_t kind);
// Sets ^0 to text and ^1 to ^3 empty; EmptyParamTexts empties all four.
void SetAlertText(const char* text);
void EmptyParamTexts();
// Asks question index of STR# 142 in alert 2001: 1 keep, 2 do not.
std::int16_t AskKeepDubiousResult(std::int16_t index);
