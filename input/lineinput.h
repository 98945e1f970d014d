// Open lines drawn on the input plane: a chain of vector lines, stream lines, smooth
// curves and positive or negative arcs, switched freely while it is drawn, each piece
// starting where the last one ended. Edit > Undo takes back the last step without
// leaving the input. The chain's points go to the caller's point list.
#pragma once

#include <cstdint>

#include "model/points.h"

struct PointPairList;
struct PreviewBuffer;

// h, v: the tool's first click (global). 1 when the input ended with points in list.
// startDoubleOut: the first click was a double click; closedOut: the chain closes on
// itself; singleSegment: end after one piece; keepPlaneTools: leave the reference-plane
// tools usable. Input kinds 14 and 15 place a symbol instance (input/symboldrag.h).
std::int16_t TrackShapeInput(std::int16_t window, std::int32_t h, std::int32_t v, PointPairList* list,
                             std::int32_t* startDoubleOut, std::int32_t* closedOut, std::int16_t singleSegment,
                             std::int16_t keepPlaneTools);
// Appends the point with its window pixels to the list: 1, or 0 when it cannot grow.
std::int16_t AppendInputPoint(std::int16_t window, PointPairList* list, const ModelPoint* p);
// The points of one smooth piece: the quadratic Bezier curve from A (or the midpoint
// of A and B) through B towards C (or the midpoint of B and C), sampled every interval;
// a piece whose legs add up to under 1.5 intervals, or an interval that is not
// positive, gives its chord. With listEnd, that point comes first. Answers the count
// written (at most capacity).
std::int32_t SmoothPiecePoints(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                               const ModelPoint* listEnd, double interval, std::int16_t startAtMiddle,
                               std::int16_t endAtMiddle, ModelPoint* out, std::int32_t capacity);
// Rebuilds drag buffer index of the window as one smooth piece.
void BuildSmoothPiece(std::int16_t window, const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                      const ModelPoint* listEnd, std::int16_t bufferIndex, double interval, std::int16_t withListEnd,
                      std::int16_t startAtMiddle, std::int16_t endAtMiddle);
