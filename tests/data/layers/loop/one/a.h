#include "two/b.h"
#include "base/c.h"
