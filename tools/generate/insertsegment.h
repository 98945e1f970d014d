// The Insert Segment tool: a click on an edge puts a point into it (and into its
// mate), a two-point line across one face cuts the face in two (the point goes in by
// SplitEdgeAtPoint, model/topology.h).
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;

// The list of the insert, line-edit and transformation messages ("E.").
constexpr std::int16_t kInsertMessages = 130;

// The index of the changed object, or -1 after a refusal (message shown). A
// failure after the object was journalled puts it back from its backup and
// drops every step this call recorded.
std::int32_t InsertPointOrSegment(std::int16_t window, ModelPoint* line, std::int16_t last, std::int16_t closed);
// mode 1 picks vertices as well as segments; p0, p1 in window pixels. 1 when
// exactly one face holds both ends: its object and face, and per end the
// segment and the snap kind (solids/facecuts.h).
std::int16_t FindInsertionFace(std::int16_t mode, std::int16_t window, const std::int32_t p0[2],
                               const std::int32_t p1[2], std::int32_t* object, std::int32_t* face,
                               std::int32_t segments[2], std::int32_t kinds[2]);
// The point of the segment whose projection in the window's view is nearest the world point's.
void NearestPointOnSegmentInView(std::int16_t window, const ModelPoint* world, const ObjectRecord* object,
                                 std::int32_t segment, ModelPoint* out);

// The journal's newest step as an operation begins; DropInsertSteps discards
// every step recorded since.
std::int32_t InsertJournalMark(std::int16_t window);
void DropInsertSteps(std::int16_t window, std::int32_t mark);
// Every live segment has a mate (an object without segments is not closed).
bool InsertObjectClosed(const ObjectRecord& object);
// The changed object's texture mappings consolidated and its mates paired; the
// backup is let go. false (backup kept) when a closed object did not stay closed.
bool InsertFinishObject(ObjectRecord* object, bool wellFormed);
// 1 when the object has control, rounding or text data and the user declined to clear it.
bool InsertDeclinedForControls(const ObjectRecord* object);
