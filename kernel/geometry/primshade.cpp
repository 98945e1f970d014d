// Shading set-up of one primitive before a render shades it: its state and
// texture space are prepared (each only once, however many primitives
// share them), and the render learns whether it needs ray tracing.
#include "kernel/scene.h"

void LwPreparePrimitiveShading(LiPrimitive* primitive) {
    LiState* state = primitive->state;
    float colour[3];
    LwPrepareState(state, colour);
    if (state && state->needs_ray_trace) gLwEnvironment.ray_trace_needed = 1;
    if (LiTextureSpace* space = primitive->textureSpace)
        LwPrepareShaderParameters(space->component, space->parameters);
}
