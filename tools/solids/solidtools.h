// The solid tools the tool dispatcher runs: rounding (tools/solids/rounding.h), the
// trim/split/stitch tool (tools/solids/trimsplittool.h) and Object Directions
// (tools/solids/directionstool.h).
#pragma once

#include "tools/solids/directionstool.h"
#include "tools/solids/rounding.h"
#include "tools/solids/trimsplittool.h"
