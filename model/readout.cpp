/*
 * Holds the starting values of the coordinate-entry state: nothing asked for, tracking on, edit
 * modes off.
 */
#include "model/readout.h"

std::uint8_t gCoordinateReadout = 0;
std::uint8_t gPromptCoordinateFormat = 0;
std::uint8_t gPromptTracking = 1;
std::uint8_t gPromptTrackingDefault = 1;
ModelPoint gRelativeOrigin{0, 0, 0};
std::uint8_t gCurveEditActive = 0;
std::uint8_t gControlMeshEditActive = 0;
std::int16_t gCurveEditType = 1;
