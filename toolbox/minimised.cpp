/*
 * Keeps the application's callback for minimised window icons in one variable, null until set.
 */
#include "toolbox/minimised.h"

namespace {

MinimisedIconCallback gMinimisedIconCallback = nullptr;

}  // namespace

void SetMinimisedIconCallback(MinimisedIconCallback callback) { gMinimisedIconCallback = callback; }
MinimisedIconCallback GetMinimisedIconCallback() { return gMinimisedIconCallback; }
