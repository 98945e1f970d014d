// The layout of a 3D text object's characters: the layout state copied from the
// record in hand, the line records, and the placement of Text At Point and Text
// Between Points on the active reference plane.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;
struct TextObjectRecord;

struct TextLineRecord {
  double width;
  std::int32_t first;  // -1 for an empty line
  std::int32_t last;
};

// One placement's values, read by the path placement and the solid text too.
struct TextLayoutState {
  std::uint8_t kind;
  std::uint8_t scaleMode;
  std::uint8_t objectType;
  std::uint8_t standing;
  double height;
  double widthFactor;
  double stringAngle;  // negated, as are the two below
  std::uint8_t verticalAlignment;
  std::uint8_t depthAlignment;
  std::int16_t roundingStyles;
  std::uint8_t adjusted;
  std::uint8_t smoothing;
  double smoothingInterval;
  double inclineAngle;
  double characterAngle;
  std::int32_t lastLine;
  TextLineRecord* lines;
  const std::uint8_t* blank;  // the caller's blank flags and their count
  std::int32_t characterCount;
  ModelPoint* basePositions;  // the path placement's scratch, n + 1 each
  ModelPoint* topPositions;
};

extern TextLayoutState gTextLayout;

// The builder's per-character arrays (advance, bearing, blank), freed with their owner.
struct TextCharacterArrays {
  double* advances = nullptr;
  double* bearings = nullptr;
  std::uint8_t* blank = nullptr;
  TextCharacterArrays() = default;
  TextCharacterArrays(const TextCharacterArrays&) = delete;
  TextCharacterArrays& operator=(const TextCharacterArrays&) = delete;
  ~TextCharacterArrays();
};

// Counts the lines of the record's text; a final line break is dropped from the
// character count.
std::int32_t CountTextLines(TextObjectRecord* record);
// The line records of a text into lines (count lines of room); kinds 0 to 3 with a
// width factor other than 1 scale advances, line widths and the object's x.
void BuildTextLineRecords(const TextObjectRecord* record, double* advances, double widthFactor, std::int32_t kind,
                          ObjectRecord* object, TextLineRecord* lines, std::int32_t* lastLine);
// Fills the layout state and its line records from gCurrentTextRecord: 1, or 0 after
// the memory alert. Kinds 4 to 6 keep the first line only and answer its width.
std::int16_t PrepareTextLayout(std::int16_t window, std::int32_t object, double* advances, double* firstLineWidth);
// Frees the line records and the scratch positions.
void FreeTextLayout();

// The faces [first, last] of each character in order; blank characters get -1, -1.
// Answers the characters' face ranges in the two arrays (n entries each).
void CharacterFaceRanges(const ObjectRecord* object, const std::uint8_t* blank, std::int32_t n, std::int32_t* first,
                         std::int32_t* last);
// Calls f(point index) once for every point of the faces first to last.
template <class F>
void ForEachFacePoint(const ObjectRecord* o, std::int32_t first, std::int32_t last, F f);

std::int16_t LayoutTextOnPlane(std::int16_t window, std::int32_t object, const double* advances,
                               const double* bearings, const std::uint8_t* blank, const ModelPoint* firstPoint,
                               const ModelPoint* secondPoint, std::int32_t kind);
// One text-local point into the plane at the anchor (world, or plane-local for plane 3
// when convertAnchor is 0).
void MapTextPointToPlane(std::int16_t window, ModelPoint* point, std::int16_t plane, double shift,
                         const ModelPoint* anchor, std::int16_t convertAnchor);

#include "model/objects.h"

template <class F>
void ForEachFacePoint(const ObjectRecord* o, std::int32_t first, std::int32_t last, F f) {
  for (std::int32_t face = first; face >= 0 && face <= last && face <= o->lastFace; ++face) {
    const std::int32_t firstOutline = o->faces[face].firstOutline;
    std::int32_t outline = firstOutline;
    for (std::int32_t n = 0; outline >= 0 && n <= o->lastOutline; ++n) {
      const std::int32_t firstSegment = o->outlines[outline].firstSegment;
      std::int32_t s = firstSegment;
      for (std::int32_t k = 0; s >= 0 && k <= o->lastSegment; ++k) {
        if (o->segments[s].startPoint >= 0) f(o->segments[s].startPoint);
        s = o->segments[s].next;
        if (s == firstSegment) break;
      }
      outline = o->outlines[outline].next;
      if (outline == firstOutline) break;
    }
  }
}
