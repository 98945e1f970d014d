// Mapping an object's layer and symbol into another project, in the least
// form copying objects needs until copying between projects lands.
#pragma once

#include <cstdint>

struct LayerList;
struct SymbolInstanceRecord;

// 0, or 1 after reporting: the target's layer of the same name and flags
// (added when missing), the same index within one list, or the target's active
// layer when its flags word has bit 2 set.
std::int16_t MapLayerToProject(const LayerList* sourceLayers, std::int16_t layer, LayerList* targetLayers,
                               std::int16_t* targetLayer);
// Nothing to map until symbol libraries exist: 0.
std::int16_t MapSymbolToProject(std::int16_t sourceWindow, std::int16_t symbolReference, std::int16_t targetWindow,
                                std::int16_t slot, SymbolInstanceRecord* instance);

// The Edit menu's clipboard commands, in their least form until copying between
// projects lands: nothing is copied; the calls are recorded (shell/leastcalls.h).
void CutSelection(std::int16_t window);
void CopySelectionToClipboard(std::int16_t window);
void PasteClipboard(std::int16_t window);
void DuplicateSelection(std::int16_t window);
void GrabWindowImage(std::int16_t window);
