// The style runs and font table every text object carries, and the projection and
// drawing of plain text in their least form until the plain-text display lands:
// it projects to nothing and draws nothing.
#pragma once

#include <cstdint>

#include "text/fonttable.h"
#include "text/styleruns.h"

struct ObjectRecord;
struct ModelPoint;

struct ProjectionRecord;
void ProjectTextObject(std::int16_t slot, std::int32_t object, std::int16_t point, ProjectionRecord* record,
                       std::int16_t flag);
void DrawTextObject(std::int16_t slot, std::int32_t object, std::int16_t color, ProjectionRecord* record);

// The four corners of a text object's frame in world coordinates: 1, or 0 when it has
// none, which in this form it never has.
std::int16_t TextFrameCorners(const ObjectRecord* object, ModelPoint corners[4], std::int16_t world);
