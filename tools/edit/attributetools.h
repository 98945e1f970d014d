// The attribute tools: colour (314), transparency (315), smooth (316), shadow (317),
// Set Attributes (320), ghost (322) and unghost (323) apply the option values of
// tools/options/attributedialogs.h to the picked objects and faces; Get Attributes
// (321) picks them up into those options.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Attributes of AttributeChangeOnEntry.
constexpr std::int16_t kChangeGhosting = 1;
constexpr std::int16_t kChangeShadow = 2;
constexpr std::int16_t kChangeTransparency = 3;
constexpr std::int16_t kChangeColor = 5;
constexpr std::int16_t kChangeSmoothing = 6;
constexpr std::int16_t kChangeTextureMap = 7;

// h, v: the click (global).
void RunAttributeTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t toolId);
void RunGetAttributesTool(std::int16_t window, std::int32_t h, std::int32_t v);
// The masked attributes onto the valid entries of the window's pick list (one undo step
// of the picked objects first); 0 or the first error.
std::int16_t ApplyAttributesToPickList(std::int16_t window, std::int32_t mask);
// One attribute onto one picked entity; 0, an attribute-store error, or -2 for an entry
// kind other than outline, face, object, group and hole.
std::int16_t AttributeChangeOnEntry(std::int16_t window, std::int32_t object, std::int16_t kind,
                                    std::int32_t subEntity, std::int16_t attribute, std::int32_t value);
// 1 with the colour when every face shows the same colour; 0 otherwise (-1 without faces).
std::int16_t ObjectFacesShareColor(const ObjectRecord* object, std::int16_t* color);
// Removes every face's own colour; the first error stops it.
std::int16_t ClearFaceColors(ObjectRecord* object);
