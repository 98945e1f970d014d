// A point of the model: three doubles in project units.
#pragma once

struct ModelPoint {
  double x;
  double y;
  double z;
};
