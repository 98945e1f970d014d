// Singly linked lists (items begin with `next`) and doubly linked lists
// (elements begin with `prev`, `next`). Neither allocates: they only link
// records owned by others.
#include "kernel/base.h"
#include "kernel/render/listinline.h"

namespace {
// Gives access to the link of a singly linked record through its first member; a record that keeps
// `next` elsewhere would have other data overwritten.
struct Item {
    Item* next;
};
inline Item* AsItem(void* p) { return static_cast<Item*>(p); }
inline LwListLink* AsLink(void* p) { return static_cast<LwListLink*>(p); }
}  // namespace

LwLinkList* LwLinkListClear(LwLinkList* list) {
    list->first = nullptr;
    list->last = nullptr;
    list->count = 0;
    return list;
}

// On an empty list the item also becomes `last`, because the append looks at `last` to decide
// whether there is a tail to link from.
void LwLinkListPush(LwLinkList* list, void* item) {
    AsItem(item)->next = AsItem(list->first);
    list->first = item;
    if (!list->last) list->last = item;
    list->count++;
}

void LwLinkListAppend(LwLinkList* list, void* item) {
    LwLinkListAppendInline(list, item);
}

void LwLinkListInsertAfter(LwLinkList* list, void* after, void* item) {
    // A null `after` means the end of the list, as does the current last item; in both cases
    // `last` has to move, which the append does.
    if (after == list->last || !after) {
        LwLinkListAppend(list, item);
        return;
    }
    AsItem(item)->next = AsItem(after)->next;
    AsItem(after)->next = AsItem(item);
    list->count++;
}

void LwLinkListJoin(LwLinkList* list, LwLinkList* other) {
    // An empty `other` must stop here, or its null `last` would replace the tail of `list`.
    if (!other->first) return;
    if (list->last)
        AsItem(list->last)->next = AsItem(other->first);
    else
        list->first = other->first;
    list->last = other->last;
    list->count += other->count;
    // The items now hang on `list` alone, so `other` is emptied to keep a later pop from taking
    // them twice.
    LwLinkListClear(other);
}

void* LwLinkListPop(LwLinkList* list) {
    return LwLinkListPopInline(list);
}

void* LwLinkListRemoveAfter(LwLinkList* list, void* previous) {
    if (!list->first) return nullptr;
    // Without a predecessor, or with the last item as predecessor, removal wraps to the front: in
    // A, B, C, removing after C returns A.
    if (previous == list->last || !previous) return LwLinkListPop(list);
    Item* prev = AsItem(previous);
    Item* item = prev->next;
    if (!item) return nullptr;
    prev->next = item->next;
    // If the tail goes, its predecessor becomes the tail; otherwise the next append would link
    // from a removed item.
    if (list->last == item) list->last = prev;
    list->count--;
    return item;
}

void LwListInit(LwList* list) {
    list->first = nullptr;
    list->last = nullptr;
    list->count = 0;
}

void LwListPushFront(LwList* list, void* element) {
    LwListPushFrontInline(list, element);
}

void LwListPushBack(LwList* list, void* element) {
    LwListPushBackInline(list, element);
}

void LwListInsertAfter(LwList* list, void* after, void* element) {
    LwListInsertAfterInline(list, after, element);
}

// Moves the elements of `other` to the end of `list` by relinking the joint in both directions,
// and returns the first moved element, or null if there was none.
void* LwListAppendList(LwList* list, LwList* other) {
    if (!other->first) return nullptr;
    LwListLink* first = other->first;
    if (list->first) {
        list->last->next = other->first;
        other->first->prev = list->last;
        list->last = other->last;
        list->count += other->count;
    } else {
        *list = *other;
    }
    LwListInit(other);
    return first;
}

void* LwListPopFront(LwList* list) {
    return LwListPopFrontInline(list);
}

void* LwListPopBack(LwList* list) {
    LwListLink* e = list->last;
    if (!e) return nullptr;
    list->last = e->prev;
    if (e->prev)
        e->prev->next = nullptr;
    else
        list->first = nullptr;
    list->count--;
    return e;
}

void* LwListRemove(LwList* list, void* element) {
    return LwListRemoveInline(list, element);
}
