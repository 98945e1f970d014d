#include "materials/parametricgrid.h"

// The grid itself and its reset sit with the engine: the render kernel's start-up empties
// it, below the mapping dialogs that build and draw it.
ParametricGrid gParametricGrid;
std::int32_t gParametricGridResets = 0;

void FreeParametricGrid() {
  gParametricGrid = ParametricGrid{};
  ++gParametricGridResets;
}
