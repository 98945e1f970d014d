// The viewing data that the environment keeps for the current camera and
// the render-interrupted flag, read by shading and geometry alike.
#include "kernel/scene.h"

double gViewingMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
double gInverseViewingMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float gImageHalfWidth = 0.0f;
float gImageHalfHeight = 0.0f;
int gRenderInterrupted = 0;
