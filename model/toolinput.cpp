/*
 * Defines the input state a waiting tool shares with the event handlers, starting with no tool
 * active and the click and tracked points at the origin.
 */
#include "model/toolinput.h"

std::int16_t gToolInputActive = 0;
std::int16_t gToolInputKind = 0;
std::int16_t gToolInputInterrupt = 0;
Point gLastCursorPoint = {-700, 0};
ModelPoint gLastClickPoint{0, 0, 0};
ModelPoint gPreviousClickPoint{0, 0, 0};
ModelPoint gLastTrackedPoint{0, 0, 0};
ModelPoint gPreviousTrackedPoint{0, 0, 0};
double gTypedPolarDistance = 0;
double gTypedPolarAngle = 0;
std::uint8_t* gKeyToggleOption = nullptr;
std::int16_t gKeyToggleBit = 0;
std::uint32_t gWatchedKeyMask = 0;
