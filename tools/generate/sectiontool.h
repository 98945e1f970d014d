// The Section tool: 2D sections, 3D sections (two solid parts) and contour lines
// of the picked objects, chosen by the section mode of Section Options.
#pragma once

#include <cstdint>

struct ModelPoint;
struct ObjectRecord;

// Runs the operation of the section mode; any other mode does nothing.
void SectionTool(std::int16_t window, std::int32_t h, std::int32_t v);
// The last new object's index, or -1.
std::int32_t GenerateSection2D(std::int16_t window, std::int32_t h, std::int32_t v);
// 1 on success, 0 on failure.
std::int16_t GenerateSection3D(std::int16_t window, std::int32_t h, std::int32_t v);
// The last new object's index, or -1.
std::int32_t GenerateContourLines(std::int16_t window, std::int32_t h, std::int32_t v);

// Bounding box and mean point of an object's points.
void ObjectBoundingBox(const ObjectRecord* object, ModelPoint* minima, ModelPoint* maxima);
void ObjectCentroid(const ObjectRecord* object, ModelPoint* out);
// The contour levels from an object's lowest and highest normal coordinate: 1 with
// start, step and count set, 0 when the options give no level (O.42).
std::int16_t ContourLevels(double minimum, double maximum, double* start, double* step, std::int32_t* count);
