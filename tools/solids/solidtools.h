// The solid tools the tool dispatcher runs: rounding (tools/solids/rounding.h) and the
// trim/split/stitch tool (solids/trimsplit.h).
#pragma once

#include "solids/trimsplit.h"
#include "tools/solids/rounding.h"
