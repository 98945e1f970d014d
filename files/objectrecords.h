// Object file records: one model object as stored in project files, symbol
// library levels and undo journals, and the object section of a project.
//
// Each part of a record is moved by one routine serving both directions: given
// ReadStream it reads (swapping, converting and allocating), given WriteStream
// it writes the same sequence of fields. Byte order and real format follow
// gFileByteOrder and gFileRealFormat. The writer writes the current version
// (73) with 32-bit indices; the reader accepts every older layout.
//
// Every count and last index read is checked against what remains of the file
// (and, for 16-bit collections, against 32767 elements) before it sizes
// anything, and every array block must hold exactly the elements its counts
// announce; a violation is damage (-62), and the object is left as an empty slot.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/streams.h"

struct ObjectRecord;
struct AttributeStore;

constexpr std::int16_t kCurrentObjectVersion = 73;
constexpr std::int16_t kParameterError = -50;
// Rounded objects nest the shape they were rounded from; deeper nesting is damage.
constexpr int kMaxNestedRecords = 64;

// 0 or an error code (the stream's code on a failed write; -50 for a version or
// index width this writer does not write).
[[nodiscard]] std::int16_t WriteObjectRecord(const ObjectRecord* object, std::FILE* stream, std::int16_t version,
                               std::int16_t indexWidth, std::int16_t method);
// 0; -41 when memory runs out; -62 when the record is damaged; or the stream's
// code. The slot must be empty; on failure it is left empty again.
std::int16_t ReadObjectRecord(std::FILE* stream, ObjectRecord* object, std::int16_t version,
                              std::int16_t indexWidth);

// 0, -999 when the user aborted, or an error code.
[[nodiscard]] std::int16_t WriteAllObjects(std::int16_t window, std::FILE* stream, std::int16_t version, std::int16_t indexWidth,
                             std::int16_t method);
// Appends the section's objects to the window's project. 0, -41, -999, or an error code.
std::int16_t ReadAllObjects(std::int16_t window, std::FILE* stream, std::int16_t version, std::int16_t indexWidth,
                            std::int32_t entryCount, const std::int16_t* remap, std::int32_t remapCount);

// The store's three blocks (links, value descriptors, byte pool). Reading
// appends the stored entries after the store's own, growing it as needed and
// re-basing the appended indices; links, values and dataBytes are the entry
// counts the caller expects, which the blocks must hold exactly. The store's
// last indices are set. Writing writes the whole store (counts unused).
std::int16_t TransferAttributeStore(AttributeStore* store, std::int32_t links, std::int32_t values,
                                    std::int32_t dataBytes, StreamOperation op, std::FILE* stream,
                                    std::int16_t version, std::int16_t indexWidth, std::int16_t method);

// Gives the undo journal these records and the named lists' (model/journalrecords.h);
// called once at start-up.
void InstallJournalRecordFormats();
