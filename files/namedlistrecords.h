// Named lists (lights, surface styles) and light records as the project file
// stores them, in the least form the undo journal needs until the project file
// sections land: a list's header words and its items through an item routine,
// and a light as its first 82 bytes in a block, its two points and the rest.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/streams.h"

struct NamedList;

using NamedItemRoutine = std::int16_t (*)(void* item, std::int16_t version, std::int16_t method, std::FILE* stream,
                                          StreamOperation op);

// The header words (first, last and current item), then items 0 .. last index.
std::int16_t WriteNamedList(NamedList* list, std::int16_t version, std::int16_t method, std::FILE* stream,
                            NamedItemRoutine item);
// Appends count items behind the list's last index and joins their chain behind
// its last item; the room must already be there. Links and header words that do
// not lie among the items read are damage (-62), and the list is left as it was.
std::int16_t ReadNamedList(NamedList* list, std::int16_t version, std::int16_t count, std::int16_t method,
                           std::FILE* stream, NamedItemRoutine item);
std::int16_t TransferLightRecord(void* light, std::int16_t version, std::int16_t method, std::FILE* stream,
                                 StreamOperation op);
