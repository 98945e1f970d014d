// Moving a preview's marked points, for the reference-plane tools.
#pragma once

#include <cstdint>

#include "input/preview.h"

struct ObjectRecord;
struct PreviewBuffer;
struct ReferencePlane;

// The source's points whose move flag (point link) is 1, moved by (dx, dy, dz), into
// the destination's world points.
void TranslatePreviewPoints(double dx, double dy, double dz, const PreviewBuffer* source, PreviewBuffer* destination);
