// The Spherical Solid Options dialog (5114) and the options the spherical solid
// tool reads: the solid type, how it is placed, the revolved sphere's resolutions
// and the geodesic sphere's level count or edge size.
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "toolbox/types.h"
#include "tools/options/optiondialogs.h"

// The options block (SphericalSolidOptions, gSphericalOptions): model/operationsettings.h.
// 0 Origin And Uniform Scale, 1 Center & Radius, Height, Rotation, 2 Corner to Corner, Height, Rotation.
extern std::uint8_t gSphericalPlaceMode;

extern const OptionDialog kSphericalOptionsDialog;
inline constexpr DialogProcPtr SphericalOptionsDialogProc = OptionDialogProc<kSphericalOptionsDialog>;
// 0 when the field's value was taken, 1 when refused (the field keeps the focus).
std::int16_t CheckSphericalOptionField(DialogPtr dialog, std::int16_t item);
// The user item 29: the picture of the chosen type.
void DrawSphericalTypePicture(DialogPtr dialog, std::int16_t item);
