#include "toolbox/minimised.h"

MinimisedIconCallback gMinimisedIconCallback = nullptr;

void SetMinimisedIconCallback(MinimisedIconCallback callback) { gMinimisedIconCallback = callback; }
