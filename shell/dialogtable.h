// The dialog dispatch table: the procedures of every dialog id, which the dialog runner
// (base/dialogrunner.h) asks for each dialog it starts, through DialogKit, which the
// start-up installs (InstallDialogKit).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"

// What an entry does with the filter the runner offers (DefaultDialogFilter).
enum class FilterChoice : std::uint8_t { keepDefault, none, own };

struct DialogProcEntry {
  std::int32_t id;
  DialogProcPtr procedure;  // none while its owner has not landed
  FilterChoice filterChoice;
  DialogFilterProc filter;  // with FilterChoice::own
};

// Installs the dialog table, the dialog kit's filter and placement and the start-up's
// alert note for the layers below (base/dialogrunner.h).
void InstallDialogKit();
// The runner's dispatch. procedure and filter come in as none and the default
// filter; an id of the table sets both as its entry says, 8000-8999 go to the render
// set-up, any other id gets no procedure and keeps the filter.
void GetDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter);
// The table's entries, in id order.
const DialogProcEntry* DialogTableEntries(std::int32_t* count);
// The plain message alerts 2000, 2001 and 5217.
win32::INT_PTR MessageAlertProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
