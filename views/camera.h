// Perspective camera conversions, in their least form until they land: the eye
// and target taken from a parallel view, and a view centred on the target.
#pragma once

#include <cstdint>

// Eye, target and spin from the current parallel view.
void SetEyeAndTargetFromView(std::int16_t slot);
// viewRect centred on the projected target, its larger side the eye-target distance.
void CenterViewOnTarget(std::int16_t slot);
// A perspective window's eye and target again from its angles, the view centred.
void PlaceEyeFromAngles(std::int16_t slot);
// A parallel view's angles from its eye and target; recorded in this form.
void SetViewFromEyeAndTarget(std::int16_t slot);
