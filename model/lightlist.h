// A window's lights: the light record (an item of the window's named list; its
// first 82 bytes are the file image), its defaults and naming, the list's callbacks,
// and the upkeep of the light used as the sun.
#pragma once

#include <cstdint>

#include "model/namedlists.h"

struct LightListSettings;

// Flag bits of a light.
constexpr std::uint32_t kLightDeleted = 0x1;
constexpr std::uint32_t kLightShining = 0x2;
constexpr std::uint32_t kLightShadows = 0x4;
constexpr std::uint32_t kLightVisible = 0x8;
// The Lights palette shows these besides the shining, shadows and visible bits.
constexpr std::uint32_t kLightGhosted = 0x10;
constexpr std::uint32_t kLightLocked = 0x20;
constexpr std::uint32_t kLightUseSun = 0x100;
constexpr std::uint32_t kLightGlow = 0x200;
constexpr std::uint32_t kLightMapLimit = 0xC00;
constexpr std::uint32_t kLightGlowRadius = 0x1000;
constexpr std::uint32_t kLightShadowValid = 0x2000;
constexpr std::uint32_t kLightHardShadows = 0x4000;
constexpr std::uint32_t kLightShadowComputed = 0x8000;
// Selection bits of a light's flags word.
constexpr std::uint32_t kLightPositionSelected = 0x40;
constexpr std::uint32_t kLightTargetSelected = 0x80;
constexpr std::uint32_t kLightSelectedBits = kLightPositionSelected | kLightTargetSelected;

constexpr std::int16_t kDistantLight = 0;
constexpr std::int16_t kPointLight = 1;
constexpr std::int16_t kConeLight = 2;

// Packed as the record is kept and stored: the points follow the first 82 bytes.
#pragma pack(push, 2)
struct LightRecord {
  NamedItemHeader header;
  std::uint32_t flags;
  std::int16_t type;
  float colour[3];
  float intensity;  // percent
  float innerAngle;  // radians
  float outerAngle;
  float radius;
  std::int16_t fallOff;  // 0 constant, 1 linear, 2 square
  std::int16_t shadowQuality;
  float mapResolution;
  float shadowSoftness;
  double location[3];
  double centreOfInterest[3];
  std::uint8_t sun[122];
  std::int16_t glowFallOff;
  float glowIntensity;
  float glowRadius;
};
#pragma pack(pop)
static_assert(sizeof(LightRecord) == 262);

inline LightRecord* LightAt(NamedList* list, std::int16_t index) {
  return reinterpret_cast<LightRecord*>(NamedItemAt(list, index));
}

void InitLightRecord(LightRecord* light);
// 0 and a new empty list with the light callbacks, or -1 with a null list.
std::int16_t NewLightList(NamedList** list);
void DisposeLightList(NamedList** list);
// Appends a light with its defaults, named (the given name made unique, or "Light n"),
// linked last and made current: its index, or -1.
std::int16_t AddLightRecord(NamedList* list, const char* name);
// 1 when both are live and equal from the type to the end; else 0.
std::int16_t LightsEqual(const void* a, const void* b);
void MarkLightDeleted(void* light);
// The flags and every parameter (not the links or the name).
void CopyLightParameters(const LightRecord* source, LightRecord* destination);
// Keeps the sun index on a live distant light: else the first such light, else -1.
void ValidateSunLight(NamedList* list, LightListSettings* settings);
// Keeps the window's sun light on a live distant light.
void ValidateCurrentLight(NamedList* list);
// The list's ambient colour (three floats) from its settings.
void AmbientColour(const LightListSettings* settings, float colour[3]);
// Clears the light's selection bits (undo and the palettes drop a light from the selection).
void DeselectLight(std::int16_t window, std::int16_t light);
