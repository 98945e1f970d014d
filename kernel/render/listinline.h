// Inline forms of the list appends and pops for the loops that run them
// per vertex (clipping, visible lines); lists.cpp's out-of-line functions
// are these same bodies.
#pragma once

#include <cstring>

#include "kernel/base.h"

inline void LwListPushBackInline(LwList* list, void* element) {
    auto* e = static_cast<LwListLink*>(element);
    e->next = nullptr;
    e->prev = list->last;
    if (list->last) list->last->next = e;
    if (!list->first) list->first = e;
    list->last = e;
    list->count++;
}

// Singly linked items begin with their `next`, whatever its type: set by copying.
inline void LwLinkListAppendInline(LwLinkList* list, void* item) {
    void* const none = nullptr;
    std::memcpy(item, &none, sizeof none);
    if (list->last)
        std::memcpy(list->last, &item, sizeof item);
    else
        list->first = item;
    list->last = item;
    list->count++;
}

inline void* LwLinkListPopInline(LwLinkList* list) {
    void* item = list->first;
    if (!item) return nullptr;
    list->first = *static_cast<void**>(item);
    if (list->last == item) list->last = nullptr;
    list->count--;
    return item;
}
