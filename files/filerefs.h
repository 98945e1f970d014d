// File references are plain records the model stores (a symbol library's file), so
// they sit in base/; the file formats keep naming them through this header.
#pragma once

#include "base/filerefs.h"
