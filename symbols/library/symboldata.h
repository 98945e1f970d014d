// The symbol tables are the model's data (model/symboltables.h); the library code
// names them through this header.
#pragma once

#include "model/symboltables.h"
