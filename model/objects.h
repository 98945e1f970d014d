// A project's objects and their boundary topology.
//
// Faces are bounded by outlines (rings of directed segments between the
// object's points); the segments on the two sides of an edge are mates. Arrays
// keep a last index (-1 empty) and a capacity and grow in chunks of 5; the
// project's object array grows in chunks of 128 and moves when it grows, so
// code keeps object indices, never pointers into it, across any allocation.
#pragma once

#include <cstdint>

#include "model/attributes.h"
#include "model/points.h"

struct ControlRecord;
struct ControlParameters;
struct RoundingRecord;
struct TextObjectRecord;
struct SymbolInstanceRecord;

struct FaceRecord {
  std::int32_t firstOutline;  // -1 none
  AttributeRing ring;
  std::int32_t faceWord;  // 0 at creation
};

struct OutlineRecord {
  std::int32_t firstSegment;  // -1 none
  AttributeRing ring;
  std::int32_t previous;  // ring of the face's outlines
  std::int32_t next;
  std::int32_t face;
};

struct SegmentRecord {
  std::int32_t startPoint;  // -1 none
  AttributeRing ring;
  std::int32_t mate;      // the segment running the other way on the adjacent face; -1 free edge
  std::int32_t previous;  // -1 at the start of an open outline
  std::int32_t next;      // -1 at the end of an open outline
  std::int32_t outline;
};

struct ObjectRecord {
  std::int32_t lastFace;  // -1 none: an empty slot unless a text or symbol block is present
  std::int32_t lastOutline;
  std::int32_t lastSegment;
  std::int32_t lastPoint;
  std::int32_t lastControl;
  std::int32_t faceCapacity;
  std::int32_t outlineCapacity;
  std::int32_t segmentCapacity;
  std::int32_t pointCapacity;
  std::int32_t controlCapacity;
  std::int16_t flagsWord;   // -1 for a new object; copied by CopyObject
  std::int16_t changeWord;  // 0 for a new object
  AttributeRing ring;       // into the object's own store
  std::int32_t groupNode;   // -1 none
  std::int16_t layer;
  FaceRecord* faces;
  OutlineRecord* outlines;
  SegmentRecord* segments;
  ModelPoint* points;
  ControlRecord* controls;
  ControlParameters* controlParameters;
  RoundingRecord* rounding;
  TextObjectRecord* text;
  SymbolInstanceRecord* symbol;
  AttributeStore attributes;  // the object's and its faces', outlines' and segments' attributes
};

// Part ids reported through ReportMemoryError when a grower fails.
enum MemoryPartId : std::int32_t {
  kPartPoints = 0,
  kPartSegments = 1,
  kPartOutlines = 2,
  kPartFaces = 3,
  kPartObjects = 4,
  kPartGroupNodes = 5,
  kPartControlParameters = 6,
  kPartControlRecords = 7,
  kPartWeights = 8,
  kPartKnots = 9,
  kPartControlPoints = 11,
  kPartCurvePoints = 12,
  kPartTextOrSymbol = 13,
  kPartRounding = 14,
};

constexpr std::int32_t kTopologyChunk = 5;
constexpr std::int32_t kObjectChunk = 128;

void InitObjectRecord(ObjectRecord* object);
// Whether a slot holds an object: a face, or a text or symbol-instance block.
bool ObjectSlotInUse(const ObjectRecord* object);

std::int16_t GrowObjectFaces(ObjectRecord* object, std::int32_t n);
std::int16_t GrowObjectOutlines(ObjectRecord* object, std::int32_t n);
std::int16_t GrowObjectSegments(ObjectRecord* object, std::int32_t n);
std::int16_t GrowObjectPoints(ObjectRecord* object, std::int32_t n);
std::int16_t GrowObjectArray(std::int16_t window, std::int32_t n);
// The same for a reader that writes the n records after last itself: only the
// records past those are initialised.
std::int16_t GrowObjectFacesToFill(ObjectRecord* object, std::int32_t n);
std::int16_t GrowObjectOutlinesToFill(ObjectRecord* object, std::int32_t n);
std::int16_t GrowObjectSegmentsToFill(ObjectRecord* object, std::int32_t n);

std::int16_t ReserveNewObjectArrays(std::int16_t slot, std::int32_t object, std::int32_t faces,
                                    std::int32_t outlines, std::int32_t segments, std::int32_t points);
void FreeObjectData(ObjectRecord* object);
void DeleteObject(std::int16_t slot, std::int32_t index, std::int16_t erase);
void DeleteAllObjects(std::int16_t slot, std::int16_t keepNodes);
