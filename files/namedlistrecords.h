// Named lists as a project file (and the undo journal) stores them: the list's
// header words, then each item through its item routine. Surface styles and
// lights are the lists' items; each record routine serves both directions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/streams.h"

struct NamedList;

using NamedItemRoutine = std::int16_t (*)(void* item, std::int16_t version, std::int16_t method, std::FILE* stream,
                                          StreamOperation op);

// The header words: first and last item in the user order and the current item
// (16-bit each; files before version 54 add a fourth word, read and dropped).
struct NamedListHeaderWords {
  std::int16_t first;
  std::int16_t last;
  std::int16_t current;
};
std::int16_t TransferNamedListHeader(NamedListHeaderWords* header, StreamOperation op, std::FILE* stream,
                                     std::int16_t version);

// Whether count items can be in the rest of the stream, each taking at least its block's
// header; a stream whose size cannot be told passes. A count read from a file is held
// against this before anything is allocated for it.
bool NamedListFits(std::FILE* stream, std::int32_t count);

// The header words, then items 0 .. last index.
[[nodiscard]] std::int16_t WriteNamedList(NamedList* list, std::int16_t version, std::int16_t method, std::FILE* stream,
                            NamedItemRoutine item);
// Appends count items behind the list's last index and joins their chain behind
// its last item; the room must already be there and the items must fit in the
// stream (-62 otherwise). Names are
// terminated; a chain that does not run from the header's first to its last
// item through links among the items read is relinked in index order. A failed
// read leaves the list as it was.
std::int16_t ReadNamedList(NamedList* list, std::int16_t version, std::int16_t count, std::int16_t method,
                           std::FILE* stream, NamedItemRoutine item);

// A surface style: a block of its first 14752 bytes, then its three doubles;
// older layouts are converted and the style upgraded after reading.
std::int16_t TransferSurfaceStyle(void* style, std::int16_t version, std::int16_t method, std::FILE* stream,
                                  StreamOperation op);
// A light: a block of its first 82 bytes, its two points, its sun record and
// its last ten bytes; older files get the defaults of the missing parts.
std::int16_t TransferLightRecord(void* light, std::int16_t version, std::int16_t method, std::FILE* stream,
                                 StreamOperation op);
