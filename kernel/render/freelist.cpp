// Named free lists of fixed-size records carved from 1016-byte blocks.
// Blocks of idle lists go to one spare pool shared by all lists, so the
// application's allocator only ever sees whole blocks.
#include <cstddef>
#include <cstring>

#include "kernel/base.h"
#include "kernel/hooks.h"
#include "kernel/render/freelisttake.h"

namespace {

// The block-chain link sits in the block's last pointer-sized word; element
// storage never reaches it (elements end at or before byte 1008).
constexpr int kLinkOffset = kLwBlockBytes - static_cast<int>(sizeof(void*));
static_assert(kLinkOffset >= 1008, "elements must not reach the block link");

LwLinkList gAllLists = {nullptr, nullptr, 0};
void* gSpareBlocks = nullptr;
int gSpareCount = 0;

void*& BlockLink(void* block) {
    return *reinterpret_cast<void**>(static_cast<char*>(block) + kLinkOffset);
}

void*& FirstWord(void* p) {
    return *static_cast<void**>(p);
}

// Spare blocks, chained through their first word, are used up before the allocator is asked.
void* ObtainBlock() {
    if (gSpareBlocks) {
        void* block = gSpareBlocks;
        gSpareBlocks = FirstWord(block);
        gSpareCount--;
        return block;
    }
    return LwAllocateRenderMemory(kLwBlockBytes);
}

}  // namespace

LwFreeList* LwNewFreeList(const char* name, int element_size) {
    if (element_size <= 0) return nullptr;
    // Records are rounded up to 8 bytes, which keeps them aligned and leaves room for the chain
    // link: 20 becomes 24.
    int size = (element_size + 7) & ~7;
    if (size > 1008) return nullptr;
    auto* list = static_cast<LwFreeList*>(LwAllocateRenderMemory(sizeof(LwFreeList)));
    if (!list) return nullptr;
    list->next = nullptr;
    // The pointer is kept, not the text, so the name must outlive the list.
    list->name = name;
    list->element_size = size;
    list->per_block = kLwBlockPayload / size;
    list->free_chain = nullptr;
    list->in_use = 0;
    list->blocks = nullptr;
    list->block_count = 0;
    LwLinkListAppend(&gAllLists, list);
    return list;
}

// Carves a block only when the free chain is empty; otherwise it just takes the next record.
// Returns null without changing the list when no block can be had.
void* LwFreeListGetFromNewBlock(LwFreeList* list) {
    if (!list) return nullptr;
    if (!list->free_chain) {
        void* block = ObtainBlock();
        if (!block) return nullptr;
        BlockLink(block) = list->blocks;
        list->blocks = block;
        list->block_count++;
        char* p = static_cast<char*>(block);
        for (int i = 0; i < list->per_block; i++) {
            char* next = (i + 1 < list->per_block) ? p + list->element_size : nullptr;
            FirstWord(p) = next;
            p += list->element_size;
        }
        list->free_chain = block;
    }
    void* element = list->free_chain;
    list->free_chain = FirstWord(element);
    list->in_use++;
    return element;
}

void* LwFreeListGet(LwFreeList* list) {
    return LwFreeListTake(list);
}

void LwFreeListPut(LwFreeList* list, void* element) {
    LwFreeListGiveBack(list, element);
}

// Takes back the list's records at once, including those still held by callers, and keeps the
// blocks. The chain is rebuilt from last record to first, so the records of a block are handed out
// in rising address order again.
void LwFreeListPutAll(LwFreeList* list) {
    if (!list) return;
    void* chain = nullptr;
    for (void* block = list->blocks; block; block = BlockLink(block)) {
        char* p = static_cast<char*>(block) + (list->per_block - 1) * list->element_size;
        for (int i = list->per_block; i > 0; --i, p -= list->element_size) {
            FirstWord(p) = chain;
            chain = p;
        }
    }
    list->free_chain = chain;
    list->in_use = 0;
}

namespace {

// Moves the blocks to the spare pool. A block is linked by its last word in a list and by its
// first word in the pool. The free chain must be cleared, as it runs through these blocks; in_use
// is left to the caller.
void FreeListReturnBlocks(LwFreeList* list) {
    while (list->blocks) {
        void* block = list->blocks;
        list->blocks = BlockLink(block);
        FirstWord(block) = gSpareBlocks;
        gSpareBlocks = block;
        gSpareCount++;
        list->block_count--;
    }
    list->free_chain = nullptr;
}

}  // namespace

// Records still in use become invalid at once: their blocks may be handed to another list.
void LwFreeListDropAll(LwFreeList* list) {
    if (!list) return;
    FreeListReturnBlocks(list);
    list->in_use = 0;
}

// Lists with a record in use are left alone, since their blocks may hold it. The blocks wait in
// the spare pool and do not go back to the allocator here.
void LwReleaseFreeLists() {
    for (auto* list = static_cast<LwFreeList*>(gAllLists.first); list; list = list->next)
        if (list->in_use == 0) FreeListReturnBlocks(list);
}

// Afterwards the list pointers held by other modules dangle, so they must be dropped, as
// LwTerminateEnvironmentMaps does for its own.
void LwDestroyFreeLists() {
    for (auto* list = static_cast<LwFreeList*>(gAllLists.first); list; list = list->next) {
        while (list->blocks) {
            void* block = list->blocks;
            list->blocks = BlockLink(block);
            LwFreeRenderMemory(block);
        }
        list->block_count = 0;
        list->free_chain = nullptr;
    }
    while (gSpareBlocks) {
        void* block = gSpareBlocks;
        gSpareBlocks = FirstWord(block);
        LwFreeRenderMemory(block);
    }
    gSpareCount = 0;
    while (void* list = LwLinkListPop(&gAllLists)) LwFreeRenderMemory(list);
}

const LwLinkList* LwAllFreeLists() {
    return &gAllLists;
}

int LwSpareBlockCount() {
    return gSpareCount;
}
