// Start and stop of the shading module.
#include "kernel/shading.h"

void LwInitialiseShading() {
    LwInitialiseShadingStack();
    LwInitialiseImageTextures();
}

void LwTerminateShading() {
    LwTerminateShadingStack();
    LwTerminateImageTextures();
}
