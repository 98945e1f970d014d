// The parametric grid's drawing, in its least form until "Parametric mapping grid and
// tile curves, placement in the preview pane, and the Decals dialog" lands: nothing is
// drawn.
#pragma once

void DrawParametricGrid();
