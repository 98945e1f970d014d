// Parameter ranges of curves on surfaces: lists of intervals, restricted
// to sub-ranges (with wrap-around), copied and tested. The list operations
// the primitive layer calls are declared in surface_services.h.
#pragma once

#include "kernel/geometry/surface_services.h"

LwParameterInterval* LwNewParameterPair(double lo, double hi);
void LwFreeParameterPair(LwParameterInterval* pair);
// Appends to `list` a copy of every pair of the chain from `first`.
void LwCopyParameterPairs(LwLinkList* list, const LwParameterInterval* first);
// Restricts one pair to [a, b] (a < b) or to the wrapped range
// (-inf, b] u [a, +inf) (b <= a), appending what remains to `out`.
void LwRestrictParameterPair(LwParameterInterval* pair, double a, double b, LwLinkList* out);
