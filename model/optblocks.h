// Optional blocks of an object: control data of controlled curves and meshes,
// the shape before rounding, 3D text and symbol instances. Each is reached by
// its own pointer in the ObjectRecord and is null when absent; every free
// routine clears the pointer, so freeing twice is harmless.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;
struct TextStyleRuns;

// Block flags of HasObjectBlocks and FreeObjectBlocks.
constexpr std::uint8_t kBlockControl = 1;
constexpr std::uint8_t kBlockText = 2;
constexpr std::uint8_t kBlockRounding = 4;
constexpr std::uint8_t kBlockSymbol = 8;
constexpr std::uint8_t kBlockAll = 255;

// The control data of one outline of a controlled curve, or of one control
// line of a controlled mesh. Its four arrays have 16-bit counts.
struct ControlRecord {
  std::int16_t curveType;  // -1 new; knots for types 1, 2, 6 and 7, weights for 1 and 2
  std::int16_t degree;     // 2 new
  std::int16_t pointCount;  // 0 new
  std::int16_t lastKnot;    // -1 new
  std::int16_t knotCapacity;
  std::int16_t lastWeight;
  std::int16_t weightCapacity;
  double* knots;
  double* weights;
  double smoothInterval;
  std::int16_t lastControlPoint;
  std::int16_t controlPointCapacity;
  std::int16_t lastCurvePoint;  // the second point array, used by controlled meshes
  std::int16_t curvePointCapacity;
  std::int16_t meshWord;    // -1 new
  std::int16_t closedFlag;  // -1 new
  ModelPoint* controlPoints;
  ModelPoint* curvePoints;
};

// One per controlled object (44 bytes as stored): the options the curve and
// mesh were made with. The four 8-byte values are reals.
struct ControlParameters {
  std::int16_t curveOption1;  // -1 new: depth sample count
  std::int16_t meshOption1;   // -1 new: depth segment count
  std::int16_t meshOption2;   // length segment count option
  std::uint8_t curveOption2;  // 255 new: depth smoothing type
  std::uint8_t curveOption3;  // 255 new: depth degree
  std::uint8_t packedMeshOptions;    // 255 new: PackCMeshOptionBits
  std::uint8_t combinedMeshOptions;  // 255 new: E x 100 + F x 10 + G
  std::uint8_t meshOption3;          // length method
  std::uint8_t spare;
  double meshValue1;  // 0 new
  double meshValue2;
  double curveValue;  // depth smoothing interval
  double meshValue3;  // 0 new
};

struct RoundingItem {
  std::int16_t pointCount;  // -1 a free item
  double radius;
  std::uint8_t adjustCount;
  std::uint8_t spare;
};

struct RoundingRecord {
  ObjectRecord* shape;         // the object before rounding
  std::int32_t* pointItems;    // one per point of the shape, -1 new
  std::int32_t lastItem;       // -1 new
  std::int32_t itemCapacity;   // 0 new
  RoundingItem* items;
  std::uint8_t options[5];     // copied with the record
};

struct TextRoundingSide {
  std::uint8_t style;  // 0 normal, 1 rounded, 2 beveled
  std::int16_t edges;
  double radius;
  double offset;
  double extra;
};

// Seven path points of a text laid along or between lines.
struct TextPlacementBlock {
  ModelPoint points[7];
};

// The 3D text block of an object (154 bytes as stored: the two pointers, 142
// bytes of settings, the placement pointer). The settings are the text code's.
struct TextObjectRecord {
  char* characters;
  TextStyleRuns* styleRuns;
  std::uint8_t displayFlags;
  std::uint8_t kind;  // low 6 bits placement kind (below 2 plain text), top 2 bits scale mode
  std::uint8_t fontKind;
  std::uint8_t justification;
  std::uint8_t verticalAlignment;
  std::uint8_t heightBase;
  std::int16_t baseCharacter;
  std::int16_t fontIndex;
  double height;
  double widthPercentage;
  double depth;
  double stringAngle;
  double leadingPercentage;
  float curveResolution;
  std::int16_t characterCount;  // length of the character buffer
  std::uint8_t objectType;
  std::uint8_t standing;
  std::uint8_t depthAlignment;
  std::uint8_t adjusted;
  std::uint8_t smoothing;
  std::uint8_t adjustRounding;
  double characterAngle;
  double inclineAngle;
  double smoothingInterval;
  TextRoundingSide frontRounding;
  TextRoundingSide backRounding;
  TextPlacementBlock* placement;  // the optional 168-byte block
};

// A text style record as older files hold it: the run and style tables, each in a handle of
// its own, kept only until they are converted into a TextStyleRuns record.
struct OldTextStyleRecord {
  char** runTable;    // run count, style count, 16 bytes, then the runs
  char** styleTable;  // 18 bytes a style
};

struct InstanceTextEntry {
  std::int16_t key;     // -1 a free slot
  char* text;           // own buffer, null in a free slot
  std::int32_t capacity;  // bytes allocated for the text
};

struct SymbolInstanceRecord {
  std::int16_t reference;  // -1 no definition
  ModelPoint offset;       // 0
  ModelPoint scale;        // 1.0 each
  ModelPoint rotation;     // 0
  ModelPoint boxMinimum;   // 0
  ModelPoint boxMaximum;   // 0
  std::int32_t flags;      // 0
  std::int16_t lastText;   // -1
  std::int16_t textCapacity;  // 0
  InstanceTextEntry* texts;
};

bool HasObjectBlocks(const ObjectRecord* object, std::uint8_t flags);
void FreeObjectBlocks(ObjectRecord* object, std::uint8_t flags);

std::int16_t GrowControlRecords(ObjectRecord* object, std::int32_t n);
std::int16_t GrowControlKnots(ControlRecord* record, std::int16_t n);
std::int16_t GrowControlWeights(ControlRecord* record, std::int16_t n);
std::int16_t GrowControlPoints(ControlRecord* record, std::int16_t n);
std::int16_t GrowControlAuxPoints(ControlRecord* record, std::int16_t n);
void FreeControlKnots(ControlRecord* record);
void FreeControlWeights(ControlRecord* record);
void FreeControlPoints(ControlRecord* record);
void FreeControlAuxPoints(ControlRecord* record);
void FreeControlRecords(ObjectRecord* object);

std::int16_t NewControlParameters(ObjectRecord* object);
void FreeControlParameters(ObjectRecord* object);
void StoreControlParameters(ObjectRecord* object, bool onlyChanged);
void LoadControlParameters(ObjectRecord* object);
std::uint8_t PackCMeshOptionBits();
void UnpackCMeshOptionBits(std::uint8_t bits);
void SetControlRecordsWord(ObjectRecord* object, std::int16_t value);

std::int16_t NewTextObjectRecord(ObjectRecord* object, bool withExtra);
void FreeTextObjectRecord(ObjectRecord* object);
// Frees an older style record: its table handles, then the record itself (a NewPtr block).
void DisposeTextStyleHandles(OldTextStyleRecord* style);

std::int16_t NewRoundingRecord(ObjectRecord* object, std::int32_t n);
std::int16_t GrowRoundingItems(ObjectRecord* object, std::int32_t n);
void FreeRoundingRecord(ObjectRecord* object);

void InitSymbolInstanceRecord(SymbolInstanceRecord* record);
void FreeSymbolInstanceEntries(SymbolInstanceRecord* record);
// The target gets its own copies of the source's texts; 0, or -1 after the memory alert.
std::int16_t CopyInstanceTexts(const SymbolInstanceRecord* source, SymbolInstanceRecord* destination);
void FreeSymbolInstanceRecord(ObjectRecord* object);
