// Which surface styles an object reaches: its own colours and decals, and a symbol
// instance's through the objects of its definition's level. The walk reads the
// symbol tables, so it sits here above the style data.
#pragma once

#include <cstdint>

struct ObjectRecord;

// 1 when the object reaches the style; its colour numbers go through a level's table of
// levelCount entries when one is given.
std::int16_t ObjectUsesSurfaceStyle(std::int16_t window, const ObjectRecord* object, const std::int16_t* levelTable,
                                    std::int16_t levelCount, std::int16_t index);
// 1 when a style the object reaches through its colours, decals or symbol definition
// is transparent or displaced (a change of it then needs a new render), else 0.
std::int16_t ObjectUsesSpecialStyles(std::int16_t window, std::int32_t object);
// The same test on an object whose colour numbers go through a definition level's
// table of styleCount entries (none: the window's own numbers); a symbol instance in
// its definition's colours is tested by the objects of its level, recursively.
std::int16_t ProcessInstanceObjects(std::int16_t window, const ObjectRecord* object, const std::int16_t* styleTable,
                                    std::int16_t styleCount);
