// The record formats the undo journal stores its steps in: the project file's object,
// attribute-store, named-list and light records (files/). The files install them at
// start-up (InstallJournalRecordFormats, files/objectrecords.h); the journal sits below
// the files and calls them from here. Empty, the journal answers that it has no formats.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/streams.h"
#include "toolbox/upward.h"

struct AttributeStore;
struct NamedList;
struct ObjectRecord;

struct JournalRecordHooks {
  // WriteObjectRecord and ReadObjectRecord (files/objectrecords.h).
  std::int16_t (*writeObjectRecord)(const ObjectRecord* object, std::FILE* stream, std::int16_t version,
                                    std::int16_t indexWidth, std::int16_t method);
  std::int16_t (*readObjectRecord)(std::FILE* stream, ObjectRecord* object, std::int16_t version,
                                   std::int16_t indexWidth);
  // TransferAttributeStore (files/objectrecords.h).
  std::int16_t (*transferAttributeStore)(AttributeStore* store, std::int32_t links, std::int32_t values,
                                         std::int32_t dataBytes, StreamOperation op, std::FILE* stream,
                                         std::int16_t version, std::int16_t indexWidth, std::int16_t method);
  // WriteNamedList, ReadNamedList and TransferLightRecord (files/namedlistrecords.h).
  std::int16_t (*writeNamedList)(NamedList* list, std::int16_t version, std::int16_t method, std::FILE* stream,
                                 std::int16_t (*item)(void*, std::int16_t, std::int16_t, std::FILE*, StreamOperation));
  std::int16_t (*readNamedList)(NamedList* list, std::int16_t version, std::int16_t count, std::int16_t method,
                                std::FILE* stream,
                                std::int16_t (*item)(void*, std::int16_t, std::int16_t, std::FILE*, StreamOperation));
  std::int16_t (*transferLightRecord)(void* light, std::int16_t version, std::int16_t method, std::FILE* stream,
                                      StreamOperation op);
};
extern UpwardInterface<JournalRecordHooks> gJournalRecordHooks;
