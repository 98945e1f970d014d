// Symbol instances in the views: an instance's definition objects projected into the
// window's cache one after the other (or its box), where each lies in that projection,
// and their wire-frame drawing. Presentation over the symbols' walk, so it sits here.
#pragma once

#include <cstdint>
#include <functional>

struct Matrix4;
struct ProjectionRecord;
struct SymbolInstanceRecord;

// Projects an instance object into the record: its definition objects one after the
// other (nested instances inside), or its box. The lookup's result, -1 on memory
// failure, -3 without a symbol block.
std::int16_t ProjectInstance(std::int16_t window, std::int32_t object, ProjectionRecord* record,
                             const Matrix4* parent);
// Draws an instance whose projection is current: 0 or -1.
std::int16_t DrawInstanceWireframe(std::int16_t window, std::int32_t object, const SymbolInstanceRecord* instance,
                                   std::int16_t color, std::int16_t mode);

// Where each shown object of an instance lies in the instance's projection in one
// window (kept per window, so windows that project differently never mix), in walk
// order: its first point and face-bit byte and their counts.
struct InstanceObjectSpan {
  std::int32_t firstPoint;
  std::int32_t lastPoint;  // relative, -1 none
  std::int32_t firstFaceByte;
  std::int32_t lastFaceByte;  // relative, -1 none
};
// The spans of the instance object in the window, null when it was not projected;
// count receives their number.
const InstanceObjectSpan* InstanceProjectionSpans(std::int16_t window, std::int32_t object, std::int32_t* count);
struct InstanceWalkItem;
// Walks the shown objects of an instance whose definition is projected in the window,
// each with its own part of the instance's projection (points and face bits); with
// transform their points are in world coordinates meanwhile. visit answers 0 to go
// on. 0, the visitor's value, or -2 when the instance is not projected that way.
using InstancePartVisitor = std::function<std::int16_t(const InstanceWalkItem& item, const ProjectionRecord& part)>;
std::int16_t VisitInstanceProjection(std::int16_t window, std::int32_t object, bool transform,
                                     const InstancePartVisitor& visit);
// Forgets the spans of every object of the window (its cache is going).
void ForgetInstanceProjections(std::int16_t window);
