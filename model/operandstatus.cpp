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

void ApplyOperandStatus(std::int16_t window, std::int32_t object) {
  switch (gOperandStatusOption) {
    case 1:
      RecordUndoStep(window, kStepObjectChanged, object);
      SetObjectFlags(objectAt(window, object), 1, kObjectGhosted);
      if (auto f = gModelViewNotices->redrawObject) f(window, object, 4);
      RecordUndoStep(window, kStepCompound, 2);
      break;
    case 2: {
      RecordUndoStep(window, kStepObjectRemoved, object);
      ProjectModel& project = gWindowRecords[window].project;
      RemoveGroupNode(project.groupNodes, project.objects[object].groupNode);
      DeleteObject(window, object, 1);
      RecordUndoStep(window, kStepCompound, 2);
      break;
    }
    default:
      break;
  }
}
