// Finishing a placed text by its object type: surface, two-sided surface or solid,
// whole or one object per character, and the sizes of rounded and bevelled
// character edges.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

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

// One corner of an end face's outline and the profile its rings follow: the
// inset vector (moves the corner one unit into the face), the depth direction
// (into the solid), the turn per ring, and the profile's height and tangent distance.
struct TextCornerFillet {
  std::int32_t point = -1;
  std::int32_t segment = -1;
  ModelPoint inset{};
  ModelPoint depth{};
  double angle = 0;
  double height = 0;
  double tangent = 0;
};

// The largest of value, 0.75, 0.5 and 0.25 of it (the smaller ones with Adjust
// Radius/Offset) by which every outline of the face can be inset; 0 when none.
std::int16_t TextFaceRoundingLimit(std::int16_t window, std::int32_t object, std::int32_t face, double* value);
// The corner records of an end face's outline for a profile of the given edges: 0, or
// the rounding message (R.n) of what stands in the way: an edge without its side face
// (3), a side face flat with the end face (7), a face without room across an edge (4)
// or narrower there than the value (21), an outline folding back on itself (2).
std::int16_t ComputeOutlineCornerFillets(const ObjectRecord* object, std::int32_t face, std::int32_t outline,
                                         double value, std::int16_t edges, std::vector<TextCornerFillet>* corners);
// Rings between one outline of an end face and its side faces, by the side being
// rounded (set by RoundTextCharacterFaces): 0 when the outline could not be rounded.
std::int16_t RoundTextOutline(std::int16_t window, std::int32_t object, std::int32_t face, std::int32_t outline);
std::int16_t RoundTextFaceOutlines(std::int16_t window, std::int32_t object, std::int32_t face);
// Rounds the pair of end faces from face (back copy) and face + 1 (front copy) by the
// current text record's settings and the limited sizes: 0 when an outline was not rounded.
std::int16_t RoundTextCharacterFaces(std::int16_t window, std::int32_t object, std::int32_t face,
                                     const double sizes[2]);
