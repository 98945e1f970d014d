// The attribute tools' options and their dialogs: Object Shadow Options (5202), Color
// Options (5203), Transparency Options (5204), Smooth Shading Attributes (5205), Set
// Attributes Options (5206) and Get Attributes Options (5207); and the smoothing
// control group that these, Object Attributes and the display and render dialogs share.
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "render/rendersettings.h"
#include "tools/options/optiondialogs.h"

// Attribute mask bits of Set Attributes and Get Attributes.
constexpr std::int32_t kAttrGhosting = 2;
constexpr std::int32_t kAttrShadow = 4;
constexpr std::int32_t kAttrTransparency = 8;
constexpr std::int32_t kAttrLayer = 16;
constexpr std::int32_t kAttrColor = 32;
constexpr std::int32_t kAttrSmoothing = 64;
constexpr std::int32_t kAttrTextureMap = 128;
constexpr std::int32_t kAttrAll = 0xFE;

extern std::uint8_t gGhostingOption;      // what Set Attributes applies: 0 not ghosted, 1 ghosted
extern std::int32_t gSetAttributesMask;
extern std::int32_t gGetAttributesMask;

// The smoothing group at base b: b+4 Smooth Shade Object, b+5 Smooth All Faces, b+6
// Smooth :, b+7 by edge angle, b+8 specified faces, b+9 the angle field, b+11 by sides,
// b+12 and b+15 the side fields, b+25 (bases 0, 4 and 7) Always Render C-Meshes Smooth.
// focused is the group's focused field (b+9, b+12, b+15 or 0); null: the options
// dialog's own focused field.
void EnableSmoothingFields(DialogPtr dialog, std::int32_t flags, std::int16_t* focused, std::int16_t base,
                           bool enabled);
void SetSmoothingControls(DialogPtr dialog, const SmoothingOptions* record, std::int16_t base, bool enabled);
// 0 stored; nonzero after the message (the field is selected).
std::int16_t ReadSmoothingField(DialogPtr dialog, SmoothingOptions* record, std::int16_t item, std::int16_t base);
void HandleSmoothingItem(DialogPtr dialog, SmoothingOptions* record, std::int16_t item, std::int16_t base,
                         std::int16_t* focused);
void InitSmoothingControls(DialogPtr dialog, const SmoothingOptions* record, std::int16_t base, std::int16_t* focused,
                           bool enabled);
// Whether item belongs to the group at base.
bool IsSmoothingItem(std::int16_t item, std::int16_t base);

extern const OptionDialog kAttributeOptionDialog;
inline constexpr DialogProcPtr AttributeOptionDialogProc = OptionDialogProc<kAttributeOptionDialog>;
extern const OptionDialog kSmoothShadingOptionsDialog;
inline constexpr DialogProcPtr SmoothShadingOptionsDialogProc = OptionDialogProc<kSmoothShadingOptionsDialog>;
extern const OptionDialog kSetAttributesOptionsDialog;
inline constexpr DialogProcPtr SetAttributesOptionsDialogProc = OptionDialogProc<kSetAttributesOptionsDialog>;
// Its ghosting, shadow, transparency and layer pop-ups act at once while their box is checked.
struct EventRecord;
std::int16_t SetAttributesOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
extern const OptionDialog kGetAttributesOptionsDialog;
inline constexpr DialogProcPtr GetAttributesOptionsDialogProc = OptionDialogProc<kGetAttributesOptionsDialog>;
