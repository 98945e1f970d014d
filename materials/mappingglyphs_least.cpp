/*
 * Passes the glyph calls on to the parametric grid and the placement's axis routines, and draws
 * the axes itself for a mode other than 1 or 2.
 */
#include "materials/mappingglyphs_least.h"

#include "materials/mapping.h"
#include "materials/mappingplacement.h"
#include "materials/parametricgrid.h"
#include "toolbox/palettes.h"
#include "views/drawhelpers.h"

void DrawMappingGlyph(DialogPtr, std::int16_t) {
  if (gCurrentMapping && gCurrentMapping->kind == kMappingParametric) DrawParametricGrid();
}

std::int16_t MappingAxesGlyph(DialogPtr dialog, std::int16_t window, Point point, std::int16_t mode) {
  if (mode == 1) return MappingAxisHit(window, point);
  if (mode == 2) return DragMappingAxis(dialog, window, point);
  ModelPoint world[6];
  Point pixels[6];
  MappingAxisEnds(world, pixels);
  PmForeColor(2);
  for (int j = 0; j < 3; ++j) {
    // Ends come in pairs: axis j runs from entry 2j to 2j + 1, so axis 1 uses 2 and 3.
    HookMoveTo(pixels[2 * j].h, pixels[2 * j].v);
    HookLineTo(pixels[2 * j + 1].h, pixels[2 * j + 1].v);
  }
  PmForeColor(1);
  return 0;
}
