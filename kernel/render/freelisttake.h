// Inline forms of LwFreeListGet and LwFreeListPut for the paths that take
// and give back records per vertex, edge and polygon.
#pragma once

#include "kernel/base.h"

// Threads a new block onto a list without free records, then takes one.
void* LwFreeListGetFromNewBlock(LwFreeList* list);

inline void* LwFreeListTake(LwFreeList* list) {
    if (!list) return nullptr;
    void* element = list->free_chain;
    if (!element) return LwFreeListGetFromNewBlock(list);
    void* following = *static_cast<void**>(element);
    list->free_chain = following;
    list->in_use++;
    // Records come back in any order: the next one taken is fetched while
    // this one is filled, not when it is asked for.
    if (following) __builtin_prefetch(following, 1);
    return element;
}

inline void LwFreeListGiveBack(LwFreeList* list, void* element) {
    if (!list || !element || list->in_use <= 0) return;
    *static_cast<void**>(element) = list->free_chain;
    list->free_chain = element;
    list->in_use--;
}
