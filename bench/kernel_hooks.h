// The kernel benchmarks' memory hooks: plain malloc, so the kernel's own costs show.
#pragma once

#include <cstdlib>

#include "kernel/hooks.h"
#include "kernel/kernel.h"

inline LiHooks MallocHooks() {
    LiHooks hooks{};
    hooks.AllocateRenderMemory = [](long n) -> void* { return n < 0 ? nullptr : std::malloc(n ? n : 1); };
    hooks.FreeRenderMemory = [](void* p) { std::free(p); };
    hooks.ResizeRenderMemory = [](void* p, long n) -> void* { return p ? std::realloc(p, n ? n : 1) : nullptr; };
    return hooks;
}

// Starts the kernel on those hooks with its standard shaders and lights; rendered
// rows go nowhere.
inline void StartKernelOnMallocHooks() {
    LiHooks hooks = MallocHooks();
    hooks.DriverWriteScanline = [](int, const void*) {};
    LiInstallHooks(&hooks);
    LiInitialise();
    LiCreateStandardSurfaceShaders();
    LiCreateStandardLights();
}
