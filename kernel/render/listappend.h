// The inline form of LwLinkListAppend for the paths that link a record per
// output vertex and polygon.
#pragma once

#include <cstring>

#include "kernel/base.h"

inline void LwLinkListAppendInline(LwLinkList* list, void* item) {
    // Items begin with their `next`, whatever its type: set by copying.
    void* const none = nullptr;
    std::memcpy(item, &none, sizeof none);
    if (list->last)
        std::memcpy(list->last, &item, sizeof item);
    else
        list->first = item;
    list->last = item;
    list->count++;
}
