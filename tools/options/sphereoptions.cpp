#include "tools/options/sphereoptions.h"

SphericalSolidOptions gSphericalOptions = kDefaultSphericalSolidOptions;
std::uint8_t gSphericalPlaceMode = 0;
