// The group-tree helper of the topology kit, in its least form until the
// topology kit lands.
#pragma once

#include <cstdint>

// Adds the group-tree node of the project's last object under the current
// group, at the end of its children. The node array must already have room.
void AddNewObjectToGroupTree(std::int16_t window);
