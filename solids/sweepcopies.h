// The operands of the Sweep Along Path tool: temporary one-face copies of the
// path and of each source (redundant points dropped when asked), each source
// brought flat around its reference point, and the checks made on them before
// anything is placed. Copies never outlive the operation.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;
struct Plane;

constexpr std::int16_t kSweepMessages = 133;

// Whether copies drop coincident and collinear points (set by the sweep driver).
extern std::uint8_t gSweepFilterPoints;

// The path copy's index, or -1 after O.10. The copy's outline is 0.
std::int32_t PrepareSweepPath(std::int16_t window, std::int32_t object, std::int32_t sub, std::int16_t kind,
                              std::int32_t* pointCount, std::int32_t* outline, std::int16_t* closed);
// The source copy's index; -1 when the operation must stop, -2 when only this source
// is skipped. The copy's points are relative to the returned reference point (0, 0, 0).
std::int32_t PrepareSweepSource(std::int16_t window, std::int32_t object, std::int32_t sub, std::int16_t kind,
                                std::int32_t* pointCount, std::int16_t* closed, std::int32_t* outlineCount,
                                std::int16_t* axisKind, ModelPoint* reference);
// 1 when the two operands match, 0 after the message. For paths the second is the
// picked object, for sources the second source's copy.
std::int16_t CheckSweepOperandPair(std::int16_t window, std::int32_t firstCopy, std::int16_t firstKind,
                                   std::int32_t second, std::int16_t secondKind, std::int16_t sources);

std::int32_t CopySegmentAsLine(std::int16_t window, std::int32_t object, std::int32_t segment);
std::int32_t CopyOutlineAsObject(std::int16_t window, std::int32_t object, std::int32_t outline,
                                 std::int32_t* pointCount, std::int16_t* closed);
std::int32_t CopyFaceAsObject(std::int16_t window, std::int32_t object, std::int32_t face, std::int32_t* pointCount,
                              std::int16_t* closed, std::int32_t* outlineCount);

// Marks in the scratch buffer (one byte a segment, 1 keep) the points of the outline
// that count; 1, or 0 when fewer than 3 (closed) or 2 (open) points remain.
std::int16_t MarkSignificantPoints(const ObjectRecord* object, std::int32_t* firstSegment, std::int16_t closed);
// The turn of A, B, C in a coordinate plane (1 xy, 2 yz, 3 zx): -1, 0 or +1.
std::int16_t TurnSignInPlane(std::int16_t plane, const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                             double tolerance);
// 1 normal along z, 2 along x, 3 along y, 4 oblique, with three frame points
// (x point, origin, third point); 0 when an oblique object has no three usable points.
std::int16_t ClassifyPlaneAxis(const ObjectRecord* object, const Plane* plane, ModelPoint frame[3]);
// Gives the three frame points one height in the active plane; 1, or 0 after O.12.
std::int16_t KeepFramePerpendicular(std::int16_t window, std::int16_t closed, ModelPoint* a, ModelPoint* b,
                                    ModelPoint* c);
std::int16_t ValidateSweepPath(const ObjectRecord* object, std::int32_t outline, std::int16_t sweepType);
// 1 when the chord from the first to the last point crosses no inner segment.
std::int16_t CheckPathChord(const ObjectRecord* object, std::int32_t outline);
void DeleteTemporaryObject(std::int16_t window, std::int32_t object);
void OutlineCentroid(const ObjectRecord* object, std::int32_t outline, ModelPoint* out);

// The start points of the outline's segments in ring order.
std::vector<std::int32_t> SweepOutlinePoints(const ObjectRecord* object, std::int32_t outline);
// Whether the outline is a ring.
bool SweepOutlineClosed(const ObjectRecord* object, std::int32_t outline);
// Hides a copy while a dialog is up (last face -1) or shows it again.
void ShowSweepCopy(std::int16_t window, std::int32_t object, bool shown);
