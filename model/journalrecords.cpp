/*
 * Defines the single hook table through which the journal reaches record formats.
 */
#include "model/journalrecords.h"

UpwardInterface<JournalRecordHooks> gJournalRecordHooks("JournalRecordHooks");
