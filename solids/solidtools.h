// The solid tools the tool dispatcher runs: rounding (solids/rounding.h) and the
// trim/split/stitch tool (solids/trimsplit.h).
#pragma once

#include "solids/rounding.h"
#include "solids/trimsplit.h"
