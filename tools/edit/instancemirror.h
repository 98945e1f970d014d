// Reflecting a symbol instance's placement about the mirror tool's element: the
// reflection is composed with the instance matrix exactly and decomposed again.
#pragma once

#include <cstdint>

struct MirrorElement;
struct ReferencePlane;
struct Matrix4;

// The reflection of the element as a matrix (row vectors): about a point (with
// "Relative To Reference Plane", a half turn about the plane's z axis through it),
// about a line, about a plane.
void MirrorElementMatrix(const MirrorElement* element, const ReferencePlane* plane, Matrix4* matrix);
void MirrorSymbolInstance(std::int16_t window, std::int32_t object, const ReferencePlane* plane,
                          const MirrorElement* element);
