// The Sun dialog (2950) with its Geographic Position (2949), Add City (2951) and
// Country (3020) dialogs: the sun set from a site, date and time, or from typed angles.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

struct SunRecord;

// What dialog 2950 edits: set by the caller, cleared when it ends.
extern SunRecord* gSunDialogRecord;
// Three doubles each, possibly unaligned inside a light record.
extern void* gSunDialogPosition;
extern const void* gSunDialogCentre;
