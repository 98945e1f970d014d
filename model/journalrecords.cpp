#include "model/journalrecords.h"

JournalRecordHooks gJournalRecordHooks{};
