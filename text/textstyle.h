// The style runs and font table every text object carries, and the plain-text
// projection and drawing the views call (plaintext.h).
#pragma once

#include "text/fonttable.h"
#include "text/plaintext.h"
#include "model/styleruns.h"
