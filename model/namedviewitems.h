// The items of a window's named-views list as the window record and the project
// file keep them (270 bytes in their stored form) and the list's upkeep; saving and
// applying a view are views/namedviews.h's.
#pragma once

#include <cstdint>

struct ViewListHeader;

constexpr std::int32_t kNamedViewSize = 270;
constexpr int kNamedViewNameOffset = 2;
constexpr int kNamedViewNameSize = 48;
constexpr int kNamedViewRectOffset = 50;
constexpr int kNamedViewKindOffset = 82;
constexpr int kNamedViewAnglesOffset = 84;
constexpr int kNamedViewScalesOffset = 246;
// The perspective block (136 bytes: hither, yon, two angles, the centre of interest, the
// view point, two further points, the spin) and the "Clip Hither/Yon" switch (16-bit).
constexpr int kNamedViewCameraOffset = 108;
constexpr int kNamedViewClipOffset = 244;

// The item's bytes; null outside the list.
std::uint8_t* NamedViewAt(ViewListHeader* list, std::int16_t index);
// Room for n more named views: 0, or non-zero after the memory alert or with the
// internal-limit flag raised.
std::int16_t GrowNamedViewList(ViewListHeader* list, std::int16_t n);
