// The hidden ClipBoard window (slot 0), a project of its own that Cut, Copy,
// Paste and Duplicate (shell/clipboardcommands.h) go through; the system clipboard
// is never used. Copy places copies of the picked objects and groups (with their
// names, layers, surface styles, symbols and fonts) and of the selected lights in
// it, together with the source window's view; Paste copies its contents into the
// target project, converting units and mapping layers by name, in place of the
// target's selection; Duplicate copies within one project, moved by the
// duplication offset. The layer mapping serves every copy of objects between
// projects.
#pragma once

#include <cstdint>

struct LayerList;
struct ObjectRecord;
struct SymbolInstanceRecord;

// The window whose selection was last cut, copied, pasted or duplicated.
extern std::int32_t gClipboardSource;
// The metric flag of the window last copied into the ClipBoard.
extern std::uint8_t gClipboardMetric;
// When Pasting Between Projects (System Colors): 0 Use Active Color, 1 Use Best
// Matching Color, 2 Transfer Original Color; the style flag of copies between
// projects, and 2 also refreshes the colours after a paste.
extern std::int16_t gPasteColorChoice;
// How the clipboard dialog shows the ClipBoard's symbol instances: 1 in full, 0 as
// bounding boxes (its "Show Symbol Instances As Bounding Box" checked). Cut and Copy
// turn the boxes off.
extern std::uint8_t gClipboardSymbolDetail;

// Empties the ClipBoard's objects, layers, extra colours, lights, styles, fonts and symbols.
void ClearClipboardWindow(std::int16_t clip, std::int16_t symbolArg);
// Copies the picked objects and groups of one window into another project under its
// current group; 1, or 0 on failure.
std::int16_t CopySelectionToProject(std::int16_t sourceSlot, std::int16_t targetSlot);
// 1 when the window's project holds an object.
bool ProjectHasObjects(std::int16_t slot);
// The pick entry that picks the object's top-level group, -1 none.
std::int16_t PickedGroupEntryOfObject(std::int16_t window, std::int32_t object);

// The target's layer for an object on a source layer: the target's active layer
// when its list pastes on the active layer, the same index within one list, else
// the target's layer of the same name (added with the source's flags when missing).
// 0, or 1 after the memory alert.
std::int16_t MapLayerToProject(const LayerList* sourceLayers, std::int16_t layer, LayerList* targetLayers,
                               std::int16_t* targetLayer);
// An instance's reference made the target project's entry of the same library and
// definition names (appended and resolved there when new): 0, or 1 after the memory alert.
std::int16_t MapSymbolToProject(std::int16_t sourceWindow, std::int16_t symbolReference, std::int16_t targetWindow,
                                std::int16_t slot, SymbolInstanceRecord* instance);

// Symbol helpers sharing this module.
// Exchanges previous and next of every segment of a closed outline, moving the
// segments' attribute rings so that edge attributes stay with their edges.
void ReverseClosedOutlines(ObjectRecord* object);
