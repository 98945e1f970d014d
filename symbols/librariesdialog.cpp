/*
 * Carries out the library dialog's commands on a window's current library and current definition.
 * Each command finds them afresh through the window's library table and answers 0 when there is no
 * library to work on. Sorting, deleting and duplicating also refuse a locked library. The file
 * work is done by the library and definition writers, and the symbols palette is redrawn after a
 * definition or the current library changes.
 */
#include "symbols/librariesdialog.h"

#include <cstdio>
#include <cstring>

#include "model/arrays.h"
#include "shell/errors.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/symboldata.h"
#include "symbols/symbolspalette.h"
#include "ui/dialogkit.h"

std::uint8_t gCompactOptions = 0;

void LibraryDialogButtonStates(std::int16_t window, bool enabled[20], bool* viewOnly) {
  for (int i = 0; i < 20; ++i) enabled[i] = true;
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  const bool library = l != nullptr;
  const bool locked = library && (l->flags & kLibraryLocked);
  const bool definition = library && LiveDefinition(window, t->currentLibrary, l->currentDefinition);
  enabled[kLibrariesSorting] = library && !locked;
  for (std::int16_t item : {kLibrariesSaveAs, kLibrariesUnload, kLibrariesCompact, kLibrariesInfo})
    enabled[item] = library;
  enabled[kLibrariesDelete] = enabled[kLibrariesDuplicate] = definition && !locked;
  // Viewing needs no write access, so these two stay available in a locked library; viewOnly tells
  // the dialog about the lock.
  enabled[kLibrariesEdit] = enabled[kLibrariesOverview] = definition;
  *viewOnly = locked;
}

std::int16_t ToggleAlphabeticalSorting(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l || (l->flags & kLibraryLocked)) return 0;
  l->flags ^= kLibraryNameOrder;
  // Turning the order off keeps the definitions in their present sequence, so there is nothing to
  // sort or write.
  if (!(l->flags & kLibraryNameOrder)) return 0;
  RebuildDefinitionOrder(window, t->currentLibrary);
  const std::int16_t err = WriteDefinitionIndex(window, t->currentLibrary);
  RedrawSymbolsPalette();
  return err;
}

std::int16_t CompactCurrentLibrary(std::int16_t window, std::uint8_t options, char report[128]) {
  report[0] = 0;
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l) return 0;
  if (options & 1) {
    std::int16_t freed = 0;
    FreeLevelsNotInUse(window, t->currentLibrary, &freed);
  }
  // With options 1 the call ends here with an empty report; options 3 frees memory first and then
  // goes on to the file.
  if (!(options & 2)) return 0;
  if (!(l->flags & kLibraryDeadRecords)) {
    std::snprintf(report, 128, "This Library File Does Not Contain Any Deleted Definitions");
  } else {
    std::int32_t saved = 0;
    const std::int16_t err = CompactSymbolLibrary(window, t->currentLibrary, &saved);
    // A failure is the file's error, never "nothing to clean".
    if (err) {
      if (!gSymbolAlertsSuppressed) ReportFileError(1, err);
      return err;
    }
    char size[64];
    FormatMemorySize(saved < 0 ? 0 : saved, size);
    std::snprintf(report, 128, "The Library File Size Was Reduced By %s Bytes", size);
  }
  // The report is filled in even when alerts are suppressed, so the caller can still read the
  // outcome.
  if (!gSymbolAlertsSuppressed) {
    SetAlertText(report);
    ShowAlert(172, 1);
  }
  return 0;
}

std::int16_t DeleteCurrentDefinition(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l || (l->flags & kLibraryLocked) || !LiveDefinition(window, t->currentLibrary, l->currentDefinition)) return 0;
  // Mode 1 asks the user first; a refusal also comes back as 0, so 0 does not prove that something
  // was deleted.
  const std::int16_t err = DeleteSymbolDefinition(window, t->currentLibrary, l->currentDefinition, 1, true);
  EnsureCurrentDefinition(window, t->currentLibrary);
  RedrawSymbolsPalette();
  return err;
}

std::int16_t DuplicateCurrentDefinition(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l || (l->flags & kLibraryLocked) || !LiveDefinition(window, t->currentLibrary, l->currentDefinition)) return 0;
  // Source and target are the same library, which makes the copy ask for a new name instead of
  // offering to replace.
  const std::int16_t err = CopySymbolDefinition(window, t->currentLibrary, t->currentLibrary, l->currentDefinition);
  RedrawSymbolsPalette();
  return err;
}

std::int16_t SelectLibraryAtRow(std::int16_t window, std::int16_t row) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return 0;
  std::int16_t index = -1;
  // Starting from -1 also covers a lookup that reports success without giving an index.
  if (GetLibraryAtListPosition(window, row, &index) || index < 0 || index == t->currentLibrary) return 0;
  t->currentLibrary = index;
  EnsureCurrentDefinition(window, t->currentLibrary);
  RedrawSymbolsPalette();
  return 1;
}
