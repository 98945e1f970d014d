#include "model/operandstatus.h"

#include "model/groups.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/toolsettings.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"

namespace {

ObjectRecord* objectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

}  // namespace

// Called within a tool's step: a step refused its memory gives the whole tool step up
// (its guard undoes back to its mark), and an operand whose step the journal could not
// take is left as it was, or Undo could not bring it back.
void ApplyOperandStatus(std::int16_t window, std::int32_t object) {
  switch (gOperandStatusOption) {
    case 1:
      if (!JournalStepWithinMemory(window, kStepObjectChanged, object)) return;
      SetObjectFlags(objectAt(window, object), 1, kObjectGhosted);
      if (auto f = gModelViewNotices->redrawObject) f(window, object, 4);
      RecordUndoStepWithinMemory(window, kStepCompound, 2);
      break;
    case 2: {
      if (!JournalStepWithinMemory(window, kStepObjectRemoved, object)) return;
      ProjectModel& project = gWindowRecords[window].project;
      RemoveGroupNode(project.groupNodes, project.objects[object].groupNode);
      DeleteObject(window, object, 1);
      RecordUndoStepWithinMemory(window, kStepCompound, 2);
      break;
    }
    default:
      break;
  }
}
