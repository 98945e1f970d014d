// Selection criteria: what Edit > Select By... selects in a model window (object
// types, surface styles, layers, transparency, shadow casting, number of faces,
// smoothing, names, and for symbol instances their display, detail, library and
// definition). Each model window keeps its own record; the "Selection Criteria :
// Modeling" dialog (2991) edits it and the "Symbol Instance Selection Criteria"
// dialog (2992) refines it for symbol instances.
#pragma once

#include <cstdint>

#include "model/selectioncriteria.h"
#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"

struct EventRecord;

constexpr std::int16_t kSelectionCriteriaDialog = 2991;
constexpr std::int16_t kSymbolCriteriaDialog = 2992;
// A full copy, arrays included, into a record made with enough room: 0 or -2.
std::int16_t CopySelectionCriteria(const SelectionCriteria* from, SelectionCriteria* to);
// "All" of the two dialogs in the window.
void SelectAllCriteria(std::int16_t window, SelectionCriteria* criteria);
void SelectAllSymbolCriteria(std::int16_t window, SymbolInstanceCriteria* criteria);
// Field 25 or 27 read (1..32767) and, with compare, checked against the other; 53 the
// name. 0 accepted, 1 refused (the field stays selected).
std::int16_t CheckFaceCountFields(DialogPtr dialog, std::int16_t item, SelectionCriteria* criteria,
                                  std::int16_t compare);

// The window whose criteria the dialogs edit.
extern std::int16_t gCriteriaWindow;
win32::INT_PTR SelectionCriteriaDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                           win32::LPARAM lParam);
std::int16_t SelectionCriteriaDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR SymbolCriteriaDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                        win32::LPARAM lParam);
