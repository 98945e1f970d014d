/*
 * Holds the pending symbol libraries' global record and releases its entries, leaving it empty for
 * reuse.
 */
#include "symbols/libraries.h"

#include "toolbox/memory.h"

PendingSymbolLibraries gPendingSymbolLibraries = {0, nullptr};

void FreePendingSymbolLibraries() {
  if (gPendingSymbolLibraries.entries) DisposePtr(reinterpret_cast<Ptr>(gPendingSymbolLibraries.entries));
  gPendingSymbolLibraries = {0, nullptr};
}
