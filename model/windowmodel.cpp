/*
 * Empties a window's model in place, keeping the cells that other windows of the project point to.
 * A record without a lastObject cell is left alone.
 */
#include "model/windowmodel.h"

#include "model/attributes.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/windows.h"

void ClearWindowModel(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  ProjectModel& p = w.project;
  if (!p.lastObject) return;
  DeleteAllObjects(window, 1);
  *p.lastGroupNode = -1;
  FreeAttributeStore(w.groupAttributes);
  *p.currentGroup = *p.workingGroup = 0;
  // If this fails, the tree is left without a root node.
  if (GrowGroupNodes(window, 1) == 0) {
    *p.lastGroupNode = 0;
    InsertGroupNode(window, p.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
    p.groupNodes[0].ring = 0;
  }
  if (w.objectNameCounter) *w.objectNameCounter = 0;
  if (w.groupNameCounter) *w.groupNameCounter = 0;
  if (w.layers) w.layers->lastLayer = -1, w.layers->firstInOrder = -1;
}
