/*
 * Sets the current port to draw black on white.
 */
#include "views/portcolors.h"

#include "toolbox/pens.h"

void SetBlackOnWhite() {
  ForeColor(blackColor);
  BackColor(whiteColor);
}
