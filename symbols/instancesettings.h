// An instance's detail level, colour display and layer display, set together with
// what they bring into the project (the definition's colours, styles and layers) and
// repeated for nested instances; the marks and updates that follow changed
// definitions; the clipboard's boxes; the pop-up of open libraries.
#pragma once

#include <cstdint>

#include "model/symboltables.h"

struct SymbolInstanceRecord;
struct MenuInfo;

// Each answers 0 or the lookup's (or loader's) result; the flag change stays.
std::int16_t SetInstanceDetailLevel(std::int16_t window, SymbolInstanceRecord* instance, std::int16_t level,
                                    std::int16_t progress);
std::int16_t SetInstanceColorDisplay(std::int16_t window, SymbolInstanceRecord* instance, std::int16_t display,
                                     std::int16_t progress);
std::int16_t SetInstanceLayerDisplay(std::int16_t window, SymbolInstanceRecord* instance, std::int16_t display,
                                     std::int16_t progress);
// The colour and layer mappings of every instance of the project made again (after
// its libraries were opened).
void SetProjectInstanceDisplays(std::int16_t window);
// Every marked instance: mark cleared, its mappings made again, redrawn.
void UpdateMarkedInstances(std::int16_t window);
std::int16_t InstanceUsesDefinitionName(std::int16_t window, const SymbolInstanceRecord* instance, const char* name,
                                        std::int16_t level);
// The cached box of every instance of the definition's level taken from the level.
void RefreshInstanceBoxes(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level);
// Shows the window's instances from their levels (1) or as boxes (0): the level
// counts are set aside and put back exactly. 1 when an instance has a definition.
std::int16_t SetInstanceLevelsShown(std::int16_t window, std::int16_t shown);
