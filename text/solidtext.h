// Finishing a placed text by its object type: surface, two-sided surface or solid,
// whole or one object per character, and the sizes of rounded and bevelled
// character edges.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Plain Object and Per Character, set in the 3D Text Editor.
extern std::uint8_t gTextPlainObject;
extern std::uint8_t gTextPerCharacter;

// The object index, or -1 when the two-sided copy failed.
std::int32_t FinishTextObject(std::int16_t window, std::int32_t object, std::int16_t surfaceType,
                              std::int16_t editing);
// 1, -1 (two-sided copy failed) or -2 (memory).
std::int32_t SplitTextPerCharacter(std::int16_t window, std::int32_t object, std::int16_t surfaceType);
// The object index or -2.
std::int32_t BuildSolidText(std::int16_t window, std::int32_t object, std::int16_t kind, std::int16_t editing);
// 1 or -2.
std::int32_t BuildSolidTextPerCharacter(std::int16_t window, std::int32_t object, std::int16_t kind);
// 1 when every segment from first to last has a mate afterwards.
std::int16_t MateSegmentRange(ObjectRecord* object, std::int32_t first, std::int32_t last);
// The front and back values brought within the depth: 0 when they cannot be.
std::int16_t LimitTextRoundingSizes(std::int16_t window, std::int32_t object, double sizes[2]);
// The ring angle of ring j of a rounded profile of q edges (j < q).
double TextRoundingRingAngle(std::int16_t j, std::int16_t q);
