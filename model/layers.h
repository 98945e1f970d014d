// A window's layers. Every object lies on one layer of its project's list (its
// 16-bit layer field is an index into the array). A layer has a name, four flags
// and a place in the display order, a chain linked through the records from the
// list's first layer. One layer is active: new objects go onto it, it is always
// shown and never deleted. Deleted slots keep their place in the array (flags -1)
// and are never reused, so object layer indices stay valid until an object is
// checked against the list.
//
// The Layers dialog and the layers palette that edit the list are in
// model/layerlist.h.
#pragma once

#include <cstdint>

constexpr std::int16_t kLayerVisible = 1;
constexpr std::int16_t kLayerLocked = 2;
constexpr std::int16_t kLayerSnapable = 4;
constexpr std::int16_t kLayerGhosted = 8;
constexpr std::int16_t kLayerDeleted = -1;  // the flags of a deleted slot
constexpr std::int16_t kNewLayerFlags = kLayerVisible | kLayerSnapable;

// Display option bits of a list.
constexpr std::int16_t kLayersDrawInOrderShown = 1;
constexpr std::int16_t kLayersDrawActiveLast = 2;
constexpr std::int16_t kLayersPasteOnActive = 4;

constexpr int kLayerNameSize = 62;  // 61 characters and the terminator
constexpr std::int16_t kLayerChunk = 5;

// Stored as it stands in project files and journals: 66 bytes.
struct LayerRecord {
  char name[kLayerNameSize];
  std::int16_t flags;  // kLayerVisible ...; -1 a deleted slot
  std::int16_t next;   // next layer in display order, -1 the last
};
static_assert(sizeof(LayerRecord) == 66);

// 1 the layer may go, 0 objects lie on it, -1 a loaded symbol definition uses it.
using LayerDeleteCheck = std::int16_t (*)(std::int16_t window, std::int16_t layer);

struct LayerList {
  LayerRecord* layers;
  std::int16_t lastLayer;  // highest slot in use, -1 empty
  std::int16_t capacity;
  std::int16_t firstInOrder;
  std::int16_t activeLayer;
  std::int16_t nextNumber;  // the number "layer %d" gives the next new layer; starts at 2
  std::int16_t flags;       // display options: kLayersDrawInOrderShown ...
  LayerDeleteCheck mayDelete;
};

// Chunks of 5, 16-bit count; new slots are named " " with flags 5. 0, or 1 when
// the list cannot grow (nothing reported).
std::int16_t GrowLayerList(LayerList* list, std::int16_t n);

// Rules and lookups. An index beyond the list or a deleted slot answers as the
// active layer, as drawing treats it.
// Puts the active layer into an object's layer field.
void SetToActiveLayer(const LayerList* list, std::int16_t* field);
void SetToActiveLayer(std::int16_t window, std::int32_t object);
// 1 shown, 2 ghost, 0 hidden; the active layer is always shown.
std::int16_t LayerDisplayState(const LayerList* list, std::int16_t layer);
// Shown and not locked (a locked active layer is not pickable either).
std::int16_t IsLayerPickable(const LayerList* list, std::int16_t layer);
// Not hidden and snapable.
std::int16_t IsLayerSnappable(const LayerList* list, std::int16_t layer);
// 0-based place in the display order, -1 when the chain ends without it.
std::int16_t LayerDisplayPosition(const LayerList* list, std::int16_t layer);
// -1 past the end.
std::int16_t LayerAtDisplayPosition(const LayerList* list, std::int16_t position);
// The layer whose next link is it; -1 for the first or one not in the chain.
std::int16_t PreviousLayerInDisplayOrder(const LayerList* list, std::int16_t layer);
std::int16_t LastLayerInDisplayOrder(const LayerList* list);
// Number of layers in the display chain.
std::int16_t CountLayersInOrder(const LayerList* list);
// The first live slot of that name (exact, lstrcmpA), -1 none.
std::int16_t FindLayerByName(const LayerList* list, const char* name);
bool IsLiveLayer(const LayerList* list, std::int16_t layer);
// The list's own may-delete callback: 0 when an object of the project that is not
// empty lies on the layer, -1 when a loaded symbol definition uses it, else 1.
std::int16_t LayerMayBeDeleted(std::int16_t window, std::int16_t layer);
// Before an object brought back by undo or redo is drawn: one whose layer is
// gone is put on the active layer after alert 179.
void CheckObjectLayer(std::int16_t window, std::int32_t object);

// Changes.
// With lookForName an existing layer of the name is answered instead. Otherwise a
// slot is appended with the name (cut to 61 characters) and flags, linked behind
// the last layer of the display order; the next default number grows. The new
// index, or -1 when the list cannot grow (nothing reported, the list unchanged).
std::int16_t AddLayer(LayerList* list, std::int16_t lookForName, const char* name, std::int16_t flags);
// Deletes after the checks and questions; 1 when deleted, else 0.
std::int16_t DeleteLayer(std::int16_t window, LayerList* list, std::int16_t layer);
// Every object of the project on the layer loses its group node and is deleted,
// without undo; the project's windows are invalidated.
void DeleteObjectsOnLayer(std::int16_t window, std::int16_t layer);
// Takes the layer out of the chain and marks its slot deleted.
void RemoveLayerSlot(LayerList* list, std::int16_t layer);
// Exchanges the places of a and b in the chain.
void SwapLayersInDisplayOrder(LayerList* list, std::int16_t a, std::int16_t b);
void MoveLayerToTop(LayerList* list, std::int16_t layer);
void MoveLayerToBottom(LayerList* list, std::int16_t layer);
// Links the layer, taken out of the chain first, before (after = false) or after the target.
void MoveLayerNextTo(LayerList* list, std::int16_t layer, std::int16_t target, bool after);
// Orders the chain by name (lstrcmpA) with the busy cursor running.
void SortLayersByName(LayerList* list);
// Removes every live layer that is not active and that the may-delete callback
// frees; the number removed.
std::int16_t PurgeEmptyLayers(std::int16_t window, LayerList* list);
// The layer's name into a list of names: at most 61 characters.
void SetLayerName(LayerRecord* layer, const char* name);
// The scroll maximum of a list showing rows of that height: the display position
// of the last layer less the whole rows that fit, plus 1 (at least 0).
std::int16_t LayersScrollMaximum(const LayerList* list, std::int32_t listHeight);
