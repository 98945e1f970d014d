// The Texture Map Options dialog (8049): the Texture Map tool's option mapping and
// tool flags. Also the pieces it shares with Texture Map Controls: the Lock Size To
// rule that keeps a mapping's two sizes in a fixed relation and the tile fields.
#pragma once

#include <cstdint>

#include "materials/mapping.h"
#include "platform/win32/types.h"
#include "toolbox/types.h"

struct EventRecord;
struct ObjectRecord;

// Lock kinds, stored in flag bits 13-15.
constexpr std::int16_t kLockSquareTile = 0;
constexpr std::int16_t kLockCurrentProportions = 1;
constexpr std::int16_t kLockImageMap = 2;
constexpr std::int16_t kLockTransparencyMap = 3;
constexpr std::int16_t kLockBumpMap = 4;
constexpr std::int32_t kMappingLockKindMask = 0xE000;
constexpr int kMappingLockKindShift = 13;

inline std::int16_t MappingLockKind(const TextureMapping& m) {
  return static_cast<std::int16_t>((m.flags & kMappingLockKindMask) >> kMappingLockKindShift);
}
void SetMappingLockKind(TextureMapping* mapping, std::int16_t kind);

// Items both mapping dialogs share.
constexpr std::int16_t kMapItemOriginX = 4;
constexpr std::int16_t kMapItemOriginY = 5;
constexpr std::int16_t kMapItemOriginZ = 6;
constexpr std::int16_t kMapItemRotationX = 10;
constexpr std::int16_t kMapItemRotationY = 11;
constexpr std::int16_t kMapItemRotationZ = 12;
constexpr std::int16_t kMapItemUSize = 16;
constexpr std::int16_t kMapItemUTiles = 18;
constexpr std::int16_t kMapItemVSize = 20;
constexpr std::int16_t kMapItemVTiles = 21;

win32::INT_PTR TextureMapOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam);
std::int16_t TextureMapOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// A choice in pop-up slot 1 (mapping kind + 1) or 4 (Lock Size To: 1 None, else lock kind + 2),
// as the filter makes it after tracking.
void ChooseMapOptionsPopup(DialogPtr dialog, std::int16_t slot, std::int16_t choice);

// 1 the stored value changed, 0 no change, -1 refused (the field selected again).
std::int16_t CommitMapOptionsField(DialogPtr dialog, TextureMapping* mapping, std::int16_t item);
// 0, or -1 when the current field had to be committed and was refused.
std::int16_t EnableMapOptionsFields(DialogPtr dialog, TextureMapping* mapping);

// which: 0 after a change of kind or lock, 1 the u size changed, 2 the v size changed
// (negative: nothing). Works on gCurrentMapping; 1 when a size changed.
std::int16_t ApplyMappingSizeLock(DialogPtr dialog, ObjectRecord* object, std::int16_t styleIndex, std::int16_t which,
                                  double oldValue, bool update);
// which bit 0 u tiles (item 18), bit 1 v tiles (item 21); cubic mappings show them empty.
std::int16_t ShowMappingTiles(DialogPtr dialog, ObjectRecord* object, std::int16_t which);
// The origin and sizes one side of the parametric switch keeps while the other is shown.
struct MappingValueSet {
  double origin[3];
  double uSize, vSize;
};

// Invalidates a pop-up's box so that it is drawn again.
void InvalidateMappingPopup(DialogPtr dialog, std::int16_t slot);
// A number shown in a field in one of the toolkit's formats.
void ShowMappingNumber(DialogPtr dialog, std::int16_t item, double value, std::int16_t kind);
// Origin fields: lengths, or for a parametric mapping x and y in percent and z blank.
void ShowMappingOrigin(DialogPtr dialog, const TextureMapping* mapping);
// Rotation fields as angles, blank for a parametric mapping.
void ShowMappingRotation(DialogPtr dialog, const TextureMapping* mapping);
// A size shown in its kind's form (length, angle, or percent for parametric).
void ShowMappingSize(DialogPtr dialog, const TextureMapping* mapping, bool vertical);
// Whether the u (or v) size of a kind is an angle.
bool MappingSizeIsAngle(std::int16_t kind, bool vertical);

