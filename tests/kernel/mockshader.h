// A small configurable shader for tests: parameters "value" (real) and
// "colour" (colour), with counters of its routine calls.
#pragma once

#include <cstddef>

#include "harness.h"

struct MockBlock {
    int32_t prepared;
    float value;
    float colour[3];
};

struct MockCounts {
    int prepare = 0;
    int evaluate = 0;
    int made = 0;
    int freed = 0;
};

// Being inline, this is one object for all source files that include the header, so counts add up
// until a test resets them.
inline MockCounts gMock;

inline void* MockMake() {
    auto* b = static_cast<MockBlock*>(LwAllocateRenderMemory(sizeof(MockBlock)));
    // A refused allocation returns before the count, so made tells how many blocks were really
    // handed out.
    if (!b) return nullptr;
    *b = MockBlock{0, 0.5f, {0.25f, 0.5f, 0.75f}};
    gMock.made++;
    return b;
}
inline void MockFree(void* b) {
    gMock.freed++;
    LwFreeRenderMemory(b);
}
inline void MockPrepare(void*) { gMock.prepare++; }
inline void MockEvaluate(void*) { gMock.evaluate++; }
inline void MockTable(void* block, int* count, const char*** names, int** types, void*** values) {
    static const char* kNames[] = {"value", "colour"};
    static int kTypes[] = {kLiParamReal, kLiParamColour};
    // The pointer array is static while its entries point into the given block, so a second call
    // for another block overwrites what the first caller received.
    static void* v[2];
    auto* b = static_cast<MockBlock*>(block);
    v[0] = &b->value;
    v[1] = b->colour;
    *count = 2;
    *names = kNames;
    *types = kTypes;
    *values = v;
}
inline int MockSet(void* block, int index, const void* value) {
    auto* b = static_cast<MockBlock*>(block);
    // Any set marks the block as unprepared, even with an index other than 0 or 1, which stores
    // nothing and still returns 1.
    b->prepared = 0;
    if (index == 0) b->value = *static_cast<const float*>(value);
    if (index == 1)
        for (int i = 0; i < 3; i++) b->colour[i] = static_cast<const float*>(value)[i];
    return 1;
}

using RegisterCall = int (*)(LI_REGISTER_ARGS);

// Registers the mock under `name` with the given routines.
inline int RegisterMock(RegisterCall call, const char* name, LiShaderEvaluate evaluate = MockEvaluate,
                        int requirement_count = 0, const char* const* requirements = nullptr,
                        const char* version_text = kLwVersionText, int version = -1) {
    // The same routine fills two slots, so with the default gMock.evaluate counts calls through
    // either.
    return call(name, version, version_text, requirement_count, requirements, evaluate, evaluate,
                MockPrepare, MockMake, MockFree, MockTable, MockSet, nullptr, nullptr);
}
