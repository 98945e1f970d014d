/*
 * Names nodes from firstNode on; outside a merge, the object base is 0.
 */
#include "model/oldgroups.h"

#include "model/copyname.h"

void ConvertOldGroupTree(std::int16_t window, std::int32_t firstNode, std::int32_t firstObject, std::int16_t merge) {
  NameUnnamedNodes(window, firstNode, merge ? firstObject : 0);
}
