// In its least form until "Parametric mapping grid and tile curves, placement in the
// preview pane, and the Decals dialog" lands.
#include "materials/parametricgrid_least.h"

void DrawParametricGrid() {}
