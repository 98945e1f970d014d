// A growable array of plain records kept as module state and allocated
// through the memory hook, so hot loops reuse one block across calls.
#pragma once

#include <type_traits>

#include "kernel/hooks.h"

template <class T>
struct LwWorkArray {
    static_assert(std::is_trivially_copyable_v<T>, "work arrays hold plain records");
    T* items;
    int capacity;

    // Room for at least `n` items, contents kept; false when memory is short.
    bool Reserve(int n) {
        if (n <= capacity) return true;
        int grown = capacity > 0 ? capacity : 16;
        while (grown < n) grown *= 2;
        long bytes = static_cast<long>(grown) * static_cast<long>(sizeof(T));
        void* block = items ? LwResizeRenderMemory(items, bytes) : LwAllocateRenderMemory(bytes);
        if (!block) return false;
        items = static_cast<T*>(block);
        capacity = grown;
        return true;
    }
    // Gives back a block that grew beyond `keep` items.
    void Shrink(int keep) {
        if (capacity <= keep) return;
        Release();
    }
    void Release() {
        LwFreeRenderMemory(items);
        items = nullptr;
        capacity = 0;
    }
    T& operator[](int i) {
        return items[i];
    }
    const T& operator[](int i) const {
        return items[i];
    }
};
