#include "model/setupdefaults.h"

// New windows select unghosted objects, adding them to the pick, faces 4 to 50, level 1
// instances in their objects' colours, and smoothing of all faces by angle.
SetupDefaults BuiltInSetupDefaults() {
  SetupDefaults d{};
  d.selectionByte = 1;
  d.selectionShorts[0] = 4;
  d.selectionShorts[1] = 50;
  d.selectionTail[1] = 9;
  d.selectionBytes[0] = 1;
  d.selectionValue = 12;
  return d;
}

SetupDefaults gSetupDefaults = BuiltInSetupDefaults();
