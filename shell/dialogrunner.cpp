/*
 * Stands in for modal dialogs: each call appends its id to one shared list and takes the front of
 * a shared result queue, showing nothing.
 */
#include "shell/dialogrunner.h"

std::vector<std::int16_t>& RecordedDialogs() {
  static std::vector<std::int16_t> ids;
  return ids;
}

std::deque<std::int32_t>& ScriptedDialogResults() {
  static std::deque<std::int32_t> results;
  return results;
}

std::int32_t RunDialog(std::int16_t dialogId) {
  RecordedDialogs().push_back(dialogId);
  if (ScriptedDialogResults().empty()) return -1;
  std::int32_t result = ScriptedDialogResults().front();
  ScriptedDialogResults().pop_front();
  return result;
}
