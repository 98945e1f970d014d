// Alerts every layer may run: the toolkit's alerts with their parameter texts, and the
// question about a dubious result, so that the model, the file readers and the engines
// can ask the user.
#pragma once

#include <cstdint>

// Alerts. Kinds: 0 stop, 1 caution, 2 note; any other runs nothing and answers 0.
std::int16_t ShowAlert(std::int16_t id, std::int16_t kind);
// Sets ^0 to text and ^1 to ^3 empty; EmptyParamTexts empties all four.
void SetAlertText(const char* text);
void EmptyParamTexts();
// Asks question index of STR# 142 in alert 2001: 1 keep, 2 do not.
std::int16_t AskKeepDubiousResult(std::int16_t index);

// The dialog toolkit places an alert over the dialog that runs, as it places dialogs
// (DialogKit, base/dialogrunner.h).
