#include "toolbox/textedit.h"

void TEInit() {}
