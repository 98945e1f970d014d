// The paths of a text placed along paths, kept in the text object's control
// records: each record holds the path's own points (its vertices) and the
// polyline the characters follow (its placement points), smoothed or plain.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct ControlRecord;

// Record kinds: a smoothed path, or the plain polyline of the vertices.
constexpr std::int16_t kTextPathSmoothed = 6;
constexpr std::int16_t kTextPathPlain = 0;

// Copies the picked paths into the text object: 1, or 0 after the message.
std::int16_t CopyPathsToTextControls(std::int16_t window, std::int32_t object, std::int16_t kind);
// Every record's placement polyline again from its vertices: 1, or 0 after the alert.
std::int16_t RebuildTextPlacementPolylines(std::int16_t window, std::int32_t object);
// Widens each advance to cover its glyph, moving glyphs that start left of 0.
void FitAdvancesToGlyphs(std::int16_t window, std::int32_t object, double* advances, const double* bearings,
                         const std::uint8_t* blank);
// The placement polyline of one record from its vertices, by the smoothing flag.
std::int16_t BuildTextPlacementPolyline(std::int16_t window, ControlRecord* record, std::uint8_t smoothing,
                                        double interval);
// A smoothed path (more than two vertices) edited with the quick-curve editor: its
// control points are dragged, the curve smoothed again at the text's interval. 1 when
// the edit was kept (vertices and placement replaced), 0 when the editor was left
// without it, -1 after the alert. otherLineAt answers the text's other line under a
// window point; the one whose pick ended the edit comes back in next (-1 none).
std::int16_t EditSmoothedTextPath(std::int16_t window, std::int32_t object, std::int32_t line,
                                  std::int16_t (*otherLineAt)(Point where), std::int16_t* next);
