// Preview services the reference-plane tools call, in their least form until point
// input lands: moving a preview's marked points, and drawing a window's drag preview
// in every window of its project (plainly, without interrupt checks).
#pragma once

#include <cstdint>

struct ObjectRecord;
struct PreviewBuffer;
struct ReferencePlane;

// The source's points whose move flag (point link) is 1, moved by (dx, dy, dz), into
// the destination's world points.
void TranslatePreviewPoints(double dx, double dy, double dz, const PreviewBuffer* source, PreviewBuffer* destination);
// Drag preview 0 (the window's own) or 1 (its shared view) of every window of the
// project that has the window's kind, projected again while the re-project cell is set.
void DrawDynamicPreview(std::int16_t slot, std::int16_t index, std::int16_t penMode);
