// The symbol libraries of a project as the shell, the project files and the model
// call them: the tables, the library files, definition levels and references.
#pragma once

#include <cstdint>

#include "base/filerefs.h"
#include "symbols/instancedisplay.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
