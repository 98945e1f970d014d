// The group tools the tool dispatcher runs, in their least form until the group
// tools land: each records its call (shell/leastcalls.h) and changes nothing.
#pragma once

#include <cstdint>

void GroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y);
void UngroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y);
// mode 4 extracts from the group, 5 dismantles it.
void ExtractFromGroups(std::int16_t slot, std::int16_t mode, std::int32_t x, std::int32_t y);
