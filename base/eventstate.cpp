/*
 * Gives the shared input and redraw state its start values: the key focus is -1, so no field takes
 * typed keys, and every field handle is null.
 */
#include "base/eventstate.h"

std::int16_t gShiftDown = 0;
std::int8_t gKeyFocus = -1;
std::int16_t gPromptFieldEnabled = 1;
std::uint8_t gCoordinatesTyped = 0;
TEHandle gPromptField = nullptr;
TEHandle gCoordinateFields[3] = {};
std::int16_t gCoordinateFieldIndex = 0;
TEHandle* gCurrentCoordinateField = nullptr;
std::int16_t gCoordinateFieldEdited = 0;
std::int16_t gSavedCoordinateFieldIndex = -1;
std::int16_t gLastEntryKey = -1;
std::uint8_t gContentClicksHeld = 0;
std::int16_t gSecondaryClick = 0;
std::int16_t gSyntheticClick = 0;
std::uint8_t gPendingRedraw = 0;
