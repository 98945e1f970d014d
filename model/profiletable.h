// The profile table: named cross-sections normalised to the unit square, one table for
// the program that the extensions file keeps. Data and plain functions, so it sits in the model.
#pragma once

#include <cstdint>

struct ProfilePoint {
  double x;
  double y;
};

struct ProfileRecord {
  ProfilePoint* points;
  std::int16_t lastPoint;  // -1 none
  std::int16_t kind;       // 0; kept with the profile
  double width;            // in the table's unit system
  double height;
  char name[48];  // NUL-terminated
  double aspect;  // width / height when the profile was built
};

struct ProfileTable {
  ProfileRecord* profiles;
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  std::int16_t nameCounter;  // the number the next default name gets
  std::int16_t current;      // -1 none
  std::int16_t unitSystem;   // 0 English, 1 metric
};

extern ProfileTable gProfileTable;

constexpr std::int16_t kProfileChunk = 5;

// Room for n more profiles (n <= 0: 5) in chunks of 5; new records are named
// " " with kind 0 and no points. 1 on failure, with the internal-limit flag set
// when the count would reach 32768.
std::int16_t GrowProfileTable(ProfileTable* table, std::int16_t n);
// The width and height of the profile's points' bounding box.
void ComputeProfileSize(ProfileRecord* profile);
// Frees every profile's points and the records; the table is left empty.
void FreeProfileTable(ProfileTable* table);

// Widths and heights into the unit system (1 metric, 0 English).
void ConvertProfileUnits(ProfileTable* table, std::int16_t unitSystem);
void ScaleProfileSize(ProfileRecord* profile, double factor);
// Raw (x, y) points to a profile rising from a baseline and back to it, normalised;
// 0 (also when memory fails: the raw points stay).
std::int16_t BuildProfileFromPoints(ProfileRecord* profile);
void NormalizeProfile(ProfileRecord* profile);
