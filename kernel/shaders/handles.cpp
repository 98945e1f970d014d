// The handle table: one slot per live object, grown in chunks. An id holds
// the slot number in its low 16 bits and a serial above, counted over all
// handles ever made, so an id that outlived its object names nothing rather
// than its successor.
#include "kernel/shaders/handles.h"

#include <cstring>

#include "kernel/hooks.h"
#include "kernel/shaderlib.h"

namespace {

struct HandleSlot {
    void* object;
    long bytes;
    int32_t serial;
};

constexpr int kChunk = 16;
constexpr int kMaxSlots = 32767;

HandleSlot* gSlots = nullptr;
int gCapacity = 0;
int gInUse = 0;
int32_t gLastSerial = 0;

const HandleSlot* Find(int32_t id) {
    int index = (id & 0xFFFF) - 1;
    if (id <= 0 || index < 0 || index >= gCapacity) return nullptr;
    const HandleSlot& slot = gSlots[index];
    if (!slot.object || slot.serial != (id >> 16)) return nullptr;
    return &slot;
}

}  // namespace

int32_t LiNewHandle(void* object, long bytes) {
    if (!object) return 0;
    int index = 0;
    while (index < gCapacity && gSlots[index].object) index++;
    if (index == gCapacity) {
        if (gCapacity >= kMaxSlots) {
            LwReport(kLwMsgMemory, kLwError, "Too many shader handles");
            return 0;
        }
        int capacity = gCapacity + kChunk > kMaxSlots ? kMaxSlots : gCapacity + kChunk;
        auto* slots = static_cast<HandleSlot*>(
            LwAllocateRenderMemory(static_cast<long>(capacity) * sizeof(HandleSlot)));
        if (!slots) {
            LwReport(kLwMsgMemory, kLwError, "Cannot allocate shader handles");
            return 0;
        }
        std::memset(slots, 0, static_cast<size_t>(capacity) * sizeof(HandleSlot));
        if (gSlots) std::memcpy(slots, gSlots, static_cast<size_t>(gCapacity) * sizeof(HandleSlot));
        LwFreeRenderMemory(gSlots);
        gSlots = slots;
        gCapacity = capacity;
    }
    HandleSlot& slot = gSlots[index];
    // Serials run 1 .. 32767 so that every id is positive.
    gLastSerial = gLastSerial >= 32767 ? 1 : gLastSerial + 1;
    slot.serial = gLastSerial;
    slot.object = object;
    slot.bytes = bytes;
    gInUse++;
    return (slot.serial << 16) | (index + 1);
}

void LiFreeHandle(int32_t id) {
    const HandleSlot* found = Find(id);
    if (!found) return;
    HandleSlot& slot = gSlots[found - gSlots];
    slot.object = nullptr;
    slot.bytes = 0;
    // The table goes when its last handle does, so nothing outlives the kernel.
    if (--gInUse == 0) {
        LwFreeRenderMemory(gSlots);
        gSlots = nullptr;
        gCapacity = 0;
    }
}

void* LwHandleTarget(int32_t id) {
    const HandleSlot* slot = Find(id);
    return slot ? slot->object : nullptr;
}

long LwHandleBytes(int32_t id) {
    const HandleSlot* slot = Find(id);
    return slot ? slot->bytes : 0;
}

int LwHandleCount() {
    return gInUse;
}
