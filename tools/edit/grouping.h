// The Group, Ungroup, Extract and Dismantle tools on the pick list: they pick their
// operands when the list holds none and reorganise the group tree (model/grouptools.h).
#pragma once

#include <cstdint>

// Tools, called by the tool dispatcher with the window and the click point; the
// dispatcher marks the project modified afterwards.
std::int16_t GroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y);
std::int16_t UngroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y);
// kind 4 Extract (objects), 5 Dismantle (groups).
std::int16_t ExtractFromGroups(std::int16_t slot, std::int16_t kind, std::int32_t x, std::int32_t y);
