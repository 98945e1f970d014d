/*
 * Takes the next node index and hangs the project's last object there, so call it right after
 * making the object.
 */
#include "tools/generate/topology.h"

#include "model/groups.h"
#include "model/windows.h"

void AddNewObjectToGroupTree(std::int16_t window) {
  ProjectModel& project = gWindowRecords[window].project;
  std::int32_t node = ++*project.lastGroupNode;
  InsertGroupNode(window, project.groupNodes, node, kNodeObject, *project.currentGroup, *project.lastObject, -1, 0);
}
