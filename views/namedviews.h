// Named views, in their least form until they land: the window's current named
// view is forgotten when its view changes; the views list holds 270-byte records
// in their stored form and grows by 10.
#pragma once

#include <cstdint>

struct ViewListHeader;

constexpr std::int32_t kNamedViewSize = 270;
constexpr int kNamedViewNameOffset = 2;
constexpr int kNamedViewNameSize = 48;

void ClearCurrentNamedView(std::int16_t slot);
// Room for n more named views: 0, or non-zero after the memory alert or with the
// internal-limit flag raised.
std::int16_t GrowNamedViewList(ViewListHeader* list, std::int16_t n);
