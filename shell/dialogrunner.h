// Modal dialog runner, in its least form until the dialog runner lands: a
// dialog is recorded with the ^0 to ^3 texts and answers the next scripted
// result (-1, cancelled, when none is scripted).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

// The result the dialog ended with; 0 when it cannot run.
std::int32_t RunDialog(std::int16_t dialogId);

std::vector<std::int16_t>& RecordedDialogs();
std::deque<std::int32_t>& ScriptedDialogResults();
