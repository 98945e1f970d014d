// Symbol tables and libraries as the shell calls them, in their least form until
// the symbols land: nothing is made; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

struct ObjectRecord;

void InitSymbolTables();
void RefreshSymbolLibraries(std::int16_t slot);
void RedrawSymbolsPalette();
// Marks for redraw every symbol instance that shows objects of the layer (-1 every one).
void MarkInstancesShowingLayer(std::int16_t window, std::int16_t layer, ObjectRecord* objects, std::int32_t count,
                               void* unused);
