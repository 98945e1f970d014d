#include "materials/shaderlayer.h"

void GetShaderParameterVersion(std::int16_t component, std::int16_t kind, std::int16_t* version) {
  std::int16_t v = 0;
  switch (component) {
    case 0:  // "wrapped image"
    case 3:  // "wrapped bump map"
      if (kind == 1) v = 3;
      break;
    case 2:  // "wrapped image", "wrapped grid"
      if (kind == 2) v = 3;
      if (kind == 4) v = 1;
      break;
    case 4:  // "fog", "depth cue"
      if (kind == 1 || kind == 2) v = 2;
      break;
    case 5:  // "image"
      if (kind == 3) v = 3;
      break;
    default:
      break;
  }
  if (version) *version = v;
}
