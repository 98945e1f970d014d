/*
 * Fills two gQueryRebuildHooks slots by plain assignment, so repeating the call does no harm.
 */
#include "tools/edit/edithooks.h"

#include "tools/edit/ccurve.h"
#include "tools/edit/cmeshedit.h"
#include "tools/options/queryhooks.h"

void InstallEditHooks() {
  gQueryRebuildHooks.buildControlledCurve = BuildControlledCurve;
  gQueryRebuildHooks.rebuildCMesh = RebuildCMesh;
}
