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

inline void LwListPushFrontInline(LwList* list, void* element) {
    auto* e = static_cast<LwListLink*>(element);
    e->next = list->first;
    e->prev = nullptr;
    if (list->first) list->first->prev = e;
    list->first = e;
    if (!list->last) list->last = e;
    list->count++;
}

inline void LwListInsertAfterInline(LwList* list, void* after, void* element) {
    if (!after || static_cast<LwListLink*>(after) == list->last) {
        LwListPushBackInline(list, element);
        return;
    }
    auto* a = static_cast<LwListLink*>(after);
    auto* e = static_cast<LwListLink*>(element);
    e->next = a->next;
    e->prev = a;
    a->next->prev = e;
    a->next = e;
    list->count++;
}

inline void* LwListPopFrontInline(LwList* list) {
    LwListLink* e = list->first;
    if (!e) return nullptr;
    list->first = e->next;
    if (e->next)
        e->next->prev = nullptr;
    else
        list->last = nullptr;
    list->count--;
    return e;
}

inline void* LwListRemoveInline(LwList* list, void* element) {
    auto* e = static_cast<LwListLink*>(element);
    if (e == list->first) return LwListPopFrontInline(list);
    if (e == list->last) {
        list->last = e->prev;
        e->prev->next = nullptr;  // e is not first, so it has a predecessor
        list->count--;
        return e;
    }
    e->prev->next = e->next;
    e->next->prev = e->prev;
    list->count--;
    return e;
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
