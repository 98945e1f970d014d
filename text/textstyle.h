// The style runs and font table every text object carries, and the projection and
// drawing of plain text in their least form until the plain-text display lands:
// it projects to nothing and draws nothing.
#pragma once

#include <cstdint>

#include "text/fonttable.h"
#include "text/styleruns.h"

struct ProjectionRecord;
void ProjectTextObject(std::int16_t slot, std::int32_t object, std::int16_t point, ProjectionRecord* record,
                       std::int16_t flag);
void DrawTextObject(std::int16_t slot, std::int32_t object, std::int16_t color, ProjectionRecord* record);
