// Axis-aligned boxes: minimum x, y, z then maximum x, y, z.
#include "kernel/geometry.h"

// Does arithmetic on six-float boxes, scaling them through centre and half size and storing an
// empty box inverted.
void LwCopyBox(float destination[6], const float source[6]) {
    for (int i = 0; i < 6; ++i) destination[i] = source[i];
}

void LwBoxCentre(const float box[6], float centre[3]) {
    for (int i = 0; i < 3; ++i) centre[i] = (box[i] + box[3 + i]) * 0.5f;
}

void LwBoxHalfSize(const float box[6], float half[3]) {
    for (int i = 0; i < 3; ++i) half[i] = (box[3 + i] - box[i]) * 0.5f;
}

void LwScaleBox(float box[6], double factor) {
    float centre[3], half[3];
    // Both are taken before the loop overwrites the box; 2 to 6 with factor 1.5 becomes 1 to 7.
    LwBoxCentre(box, centre);
    LwBoxHalfSize(box, half);
    for (int i = 0; i < 3; ++i) {
        box[i] = static_cast<float>(centre[i] - factor * half[i]);
        box[3 + i] = static_cast<float>(centre[i] + factor * half[i]);
    }
}

int LwBoxesOverlap(const float a[6], const float b[6]) {
    // Strict comparisons, so boxes that merely touch overlap.
    for (int i = 0; i < 3; ++i)
        if (a[3 + i] < b[i] || b[3 + i] < a[i]) return 0;
    return 1;
}

void LwEmptyBox(float box[6]) {
    // Minimum above maximum lets the first point merged by min and max set both.
    for (int i = 0; i < 3; ++i) {
        box[i] = 1e20f;
        box[3 + i] = -1e20f;
    }
}
