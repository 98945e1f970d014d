#include "files/supportfiles.h"

HeightList gEnglishHeights = {-1, {}};
HeightList gMetricHeights = {-1, {}};
double gCustomHeight = 18.0;
