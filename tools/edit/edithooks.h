// Installs the edit tools' routines that lower layers call through hooks: Query Object's
// rebuilding of C-curves and C-meshes (tools/options/queryhooks.h). Called by the start-up.
#pragma once

void InstallEditHooks();
