// The library table: each shader unit's registration routine by shader type
// and kind index, as the application's registration asks for them
// (LiGetLibraryShader in kernel/shaderlib.h).
#pragma once

#include "kernel/shaderlib.h"

// The kind indices of one shader type: `count` routines for the kinds
// first .. first + count - 1; a null routine registers nothing.
struct LwLibraryKinds {
    int first;
    int count;
    const LiShaderRegistration* units;
};

// The row of a shader type 0 .. 7 (type 7 shares the units of type 5).
const LwLibraryKinds* LwLibraryType(int type);
