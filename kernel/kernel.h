// The rendering kernel's public interface. It stands alone: C++ standard
// library only; memory, messages and output go through the hooks.
#pragma once

#include "kernel/base.h"
#include "kernel/geometry.h"
#include "kernel/hooks.h"
#include "kernel/scene.h"
#include "kernel/shaderlib.h"
#include "kernel/shading.h"
