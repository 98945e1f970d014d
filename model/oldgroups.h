// Group trees of files before version 61, in their least form until their
// conversion lands: the nodes stay as read; the call is recorded
// (shell/leastcalls.h).
#pragma once

#include <cstdint>

// Brings the nodes from firstNode and the objects from firstObject up to date.
void ConvertOldGroupTree(std::int16_t window, std::int32_t firstNode, std::int32_t firstObject, std::int16_t merge);
