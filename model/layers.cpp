/*
 * Answers what a layer allows and rewrites the chain that gives a window's layers their display
 * order. Objects store a layer's slot index, so reordering changes firstInOrder and the next links
 * while the records keep their slots, and a removed layer stays behind as a marked slot. Walks
 * start at firstInOrder and end at the first index outside the list, normally -1. DeleteLayer puts
 * the checks, the questions and the deletion of objects in front of RemoveLayerSlot, which does
 * none of them itself.
 */
#include "model/layers.h"

#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "model/arrays.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/symboltables.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/strings.h"
#include "toolbox/dialogs.h"

namespace {

constexpr std::int16_t kLayerGoneAlert = 179;
constexpr std::int16_t kMessageAlert = 2000;
constexpr std::int16_t kQuestionAlert = 2001;
constexpr std::int16_t kLayerMessages = 1041;
constexpr std::int16_t kPromptTexts = 1027;

// Tests the index range alone: a deleted slot passes, and IsLiveLayer adds that test. The chain
// walks rely on the end link -1 failing here.
bool Valid(const LayerList* list, std::int16_t layer) {
  return list && list->layers && layer >= 0 && layer <= list->lastLayer && layer < list->capacity;
}

// An index beyond the list or a deleted slot counts as the active layer.
std::int16_t Effective(const LayerList* list, std::int16_t layer) {
  // The active layer is answered untested, so callers that index with the result check it with
  // Valid again.
  return IsLiveLayer(list, layer) ? layer : list->activeLayer;
}

// Walks of the chain stop after as many steps as there are slots, so a damaged
// chain can never hold the program in a loop.
std::int32_t WalkLimit(const LayerList* list) { return list->lastLayer + 2; }

std::string Message(std::int16_t first, const char* name, std::int16_t last) {
  std::string text = GetIndCString(kLayerMessages, first);
  text += name;
  text += GetIndCString(kLayerMessages, last);
  return text;
}

std::int32_t RunMessage(std::int16_t alert, const std::string& text) {
  SetAlertText(text.c_str());
  std::int32_t answer = RunDialog(alert);
  EmptyParamTexts();
  return answer;
}

// Takes a layer out of the chain; its next link is left as it was.
void Unlink(LayerList* list, std::int16_t layer) {
  // No predecessor means either the first layer or one outside the chain; the firstInOrder test
  // tells them apart, and an unchained layer changes nothing.
  std::int16_t previous = PreviousLayerInDisplayOrder(list, layer);
  if (previous >= 0)
    list->layers[previous].next = list->layers[layer].next;
  else if (list->firstInOrder == layer)
    list->firstInOrder = list->layers[layer].next;
}

}  // namespace

std::int16_t GrowLayerList(LayerList* list, std::int16_t n) {
  // Negative growth is a failure, zero means there is room already. lastLayer is not advanced
  // here, so new slots stay outside the list until AddLayer takes one.
  std::int32_t grow = SixteenBitGrowth(list->lastLayer, list->capacity, n, kLayerChunk);
  if (grow <= 0) return grow < 0 ? 1 : 0;
  std::int16_t old = list->capacity;
  if (GrowArray16(&list->layers, &list->capacity, sizeof(LayerRecord), static_cast<std::int16_t>(grow))) return 1;
  for (std::int16_t i = old; i < list->capacity; ++i) {
    LayerRecord& layer = list->layers[i];
    std::memset(layer.name, 0, sizeof layer.name);
    layer.name[0] = ' ';
    layer.flags = kNewLayerFlags;
    layer.next = -1;
  }
  return 0;
}

void SetToActiveLayer(const LayerList* list, std::int16_t* field) {
  if (field) *field = list ? list->activeLayer : 0;
}

void SetToActiveLayer(std::int16_t window, std::int32_t object) {
  WindowRecord& w = gWindowRecords[window];
  SetToActiveLayer(w.layers, &w.project.objects[object].layer);
}

bool IsLiveLayer(const LayerList* list, std::int16_t layer) {
  return Valid(list, layer) && list->layers[layer].flags != kLayerDeleted;
}

std::int16_t LayerDisplayState(const LayerList* list, std::int16_t layer) {
  if (!list || !list->layers) return 1;
  layer = Effective(list, layer);
  // The active layer is settled before its flags are read, so even hidden or ghosted it counts as
  // shown. Below, ghosted is tested before visible: flags 9 (visible and ghosted) answer 2, flags
  // 4 answer 0.
  if (layer == list->activeLayer || !Valid(list, layer)) return 1;
  std::int16_t flags = list->layers[layer].flags;
  if (flags & kLayerGhosted) return 2;
  return (flags & kLayerVisible) ? 1 : 0;
}

std::int16_t IsLayerPickable(const LayerList* list, std::int16_t layer) {
  if (!list || !list->layers) return 1;
  layer = Effective(list, layer);
  if (!Valid(list, layer)) return 1;
  // Requiring exactly 1 shuts out ghosted layers, which IsLayerSnappable accepts because it asks
  // for anything but 0.
  return LayerDisplayState(list, layer) == 1 && !(list->layers[layer].flags & kLayerLocked) ? 1 : 0;
}

std::int16_t IsLayerSnappable(const LayerList* list, std::int16_t layer) {
  if (!list || !list->layers) return 1;
  layer = Effective(list, layer);
  if (!Valid(list, layer)) return 1;
  return LayerDisplayState(list, layer) != 0 && (list->layers[layer].flags & kLayerSnapable) ? 1 : 0;
}

std::int16_t LayerDisplayPosition(const LayerList* list, std::int16_t layer) {
  if (!list || !list->layers) return -1;
  std::int16_t l = list->firstInOrder;
  for (std::int32_t position = 0; position < WalkLimit(list) && Valid(list, l); ++position) {
    if (l == layer) return static_cast<std::int16_t>(position);
    l = list->layers[l].next;
  }
  return -1;
}

// Follows as many links as the position says: in the chain 2, 0, 1 position 1 gives slot 0, and
// position 3 runs onto the end link and gives -1.
std::int16_t LayerAtDisplayPosition(const LayerList* list, std::int16_t position) {
  if (!list || !list->layers || position < 0) return -1;
  std::int16_t l = list->firstInOrder;
  for (std::int32_t k = 0; k < position && Valid(list, l); ++k) {
    if (k >= WalkLimit(list)) return -1;
    l = list->layers[l].next;
  }
  return Valid(list, l) ? l : -1;
}

std::int16_t PreviousLayerInDisplayOrder(const LayerList* list, std::int16_t layer) {
  if (!list || !list->layers) return -1;
  std::int16_t l = list->firstInOrder;
  for (std::int32_t k = 0; k < WalkLimit(list) && Valid(list, l); ++k) {
    std::int16_t next = list->layers[l].next;
    if (next == layer) return l;
    l = next;
  }
  return -1;
}

std::int16_t LastLayerInDisplayOrder(const LayerList* list) {
  if (!list || !list->layers) return -1;
  std::int16_t l = list->firstInOrder;
  for (std::int32_t k = 0; k < WalkLimit(list) && Valid(list, l); ++k) {
    std::int16_t next = list->layers[l].next;
    if (!Valid(list, next)) return l;
    l = next;
  }
  return -1;
}

std::int16_t CountLayersInOrder(const LayerList* list) {
  std::int16_t last = LastLayerInDisplayOrder(list);
  return last < 0 ? 0 : static_cast<std::int16_t>(LayerDisplayPosition(list, last) + 1);
}

std::int16_t FindLayerByName(const LayerList* list, const char* name) {
  if (!list || !list->layers || !name) return -1;
  for (std::int16_t i = 0; i <= list->lastLayer && i < list->capacity; ++i) {
    const LayerRecord& layer = list->layers[i];
    if (layer.flags == kLayerDeleted) continue;
    // The copy gets a terminator in its last byte, so lstrcmpA stops there even when the stored
    // field has none.
    char own[kLayerNameSize];
    std::memcpy(own, layer.name, sizeof own);
    own[kLayerNameSize - 1] = 0;
    if (win32::lstrcmpA(own, name) == 0) return i;
  }
  return -1;
}

std::int16_t LayerMayBeDeleted(std::int16_t window, std::int16_t layer) {
  const WindowRecord& w = gWindowRecords[window];
  if (w.project.lastObject && w.project.objects) {
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
      const ObjectRecord& o = w.project.objects[i];
      if (o.layer == layer && ObjectSlotInUse(&o)) return 0;
    }
  }
  if (IsLayerUsedBySymbols(window, layer)) return -1;
  return 1;
}

void CheckObjectLayer(std::int16_t window, std::int32_t object) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.layers || !w.project.objects) return;
  std::int16_t layer = w.project.objects[object].layer;
  if (IsLiveLayer(w.layers, layer)) return;
  SetAlertText(GetIndCString(kPromptTexts, 28));
  ShowAlert(kLayerGoneAlert, 1);
  SetToActiveLayer(window, object);
}

void SetLayerName(LayerRecord* layer, const char* name) {
  // Clearing the whole field leaves no old characters behind a shorter name and supplies the
  // terminator: 70 characters are cut to 61 and the 62nd byte stays zero. The name must not point
  // into this same record, or it is wiped before the copy.
  std::memset(layer->name, 0, sizeof layer->name);
  if (name) std::memcpy(layer->name, name, strnlen(name, kLayerNameSize - 1));
}

std::int16_t AddLayer(LayerList* list, std::int16_t lookForName, const char* name, std::int16_t flags) {
  if (!list) return -1;
  // Cut before the search, the name is compared in the form it would be stored in; being a copy,
  // it also stays valid if growing the list moves the records.
  char cut[kLayerNameSize] = {};
  if (name) std::strncpy(cut, name, kLayerNameSize - 1);
  if (lookForName) {
    std::int16_t found = FindLayerByName(list, cut);
    if (found >= 0) return found;
  }
  if (GrowLayerList(list, 1)) return -1;
  std::int16_t last = LastLayerInDisplayOrder(list);
  std::int16_t index = ++list->lastLayer;
  LayerRecord& layer = list->layers[index];
  SetLayerName(&layer, cut);
  layer.flags = flags;
  layer.next = -1;
  if (last >= 0)
    list->layers[last].next = index;
  else
    list->firstInOrder = index;
  ++list->nextNumber;
  return index;
}

void RemoveLayerSlot(LayerList* list, std::int16_t layer) {
  if (!IsLiveLayer(list, layer)) return;
  // Unlink closes the gap with this layer's next link, so it must run before that link is reset to
  // -1.
  Unlink(list, layer);
  list->layers[layer].flags = kLayerDeleted;
  list->layers[layer].next = -1;
}

void DeleteObjectsOnLayer(std::int16_t window, std::int16_t layer) {
  ProjectModel& p = gWindowRecords[window].project;
  for (std::int32_t i = 0; p.lastObject && i <= *p.lastObject; ++i) {
    ObjectRecord* o = &p.objects[i];
    if (o->layer != layer || !ObjectSlotInUse(o)) continue;
    // The object leaves its group before it is deleted. Its node index is cleared even when it was
    // out of range, so DeleteObject meets no group node on it.
    if (o->groupNode >= 0 && o->groupNode <= *p.lastGroupNode) RemoveGroupNode(p.groupNodes, o->groupNode);
    p.objects[i].groupNode = -1;
    DeleteObject(window, i, 0);
  }
  if (auto f = gModelViewNotices->invalidateProjectWindows) f(window, 1, 0, -1);
}

std::int16_t DeleteLayer(std::int16_t window, LayerList* list, std::int16_t layer) {
  if (!IsLiveLayer(list, layer)) return 0;
  if (layer == list->activeLayer) {
    RunMessage(kQuestionAlert, GetIndCString(kLayerMessages, 11));
    return 0;
  }
  char name[kLayerNameSize];
  std::memcpy(name, list->layers[layer].name, sizeof name);
  name[kLayerNameSize - 1] = 0;
  LayerDeleteCheck check = list->mayDelete ? list->mayDelete : LayerMayBeDeleted;
  std::int16_t free = check(window, layer);
  if (free < 0) {
    RunMessage(kMessageAlert, Message(12, name, 13));
    return 0;
  }
  if (free == 0) {
    bool model = gWindowRecords[window].kind == kModelWindowKind;
    // Any answer but 1 leaves layer and objects as they were; after 1 the emptied layer is removed
    // below like one that was free from the start.
    if (RunMessage(kQuestionAlert, Message(12, name, model ? 14 : 15)) != 1) return 0;
    DeleteObjectsOnLayer(window, layer);
  }
  RemoveLayerSlot(list, layer);
  SetProjectModified(&gWindowRecords[window]);
  RefreshListPalette(kGroupsListPalette);
  return 1;
}

void SwapLayersInDisplayOrder(LayerList* list, std::int16_t a, std::int16_t b) {
  if (a == b || !IsLiveLayer(list, a) || !IsLiveLayer(list, b)) return;
  std::int16_t pa = PreviousLayerInDisplayOrder(list, a);
  std::int16_t pb = PreviousLayerInDisplayOrder(list, b);
  // A layer without a predecessor must be the first; otherwise it is outside the chain and nothing
  // is exchanged.
  if ((pa < 0 && list->firstInOrder != a) || (pb < 0 && list->firstInOrder != b)) return;
  LayerRecord* r = list->layers;
  auto setPrevious = [&](std::int16_t previous, std::int16_t to) {
    if (previous < 0)
      list->firstInOrder = to;
    else
      r[previous].next = to;
  };
  // Neighbours: in the chain 3, 1, 4, 2 exchanging 1 and 4 links 3 to 4, 1 to 2 and 4 to 1, giving
  // 3, 4, 1, 2.
  if (r[a].next == b) {  // a directly before b
    setPrevious(pa, b);
    r[a].next = r[b].next;
    r[b].next = a;
  } else if (r[b].next == a) {
    setPrevious(pb, a);
    r[b].next = r[a].next;
    r[a].next = b;
  } else {
    // Layers apart: in 3, 1, 4, 2 exchanging 3 and 4 makes 4 the first, links 1 to 3 and trades
    // the two next links, giving 4, 1, 3, 2.
    setPrevious(pa, b);
    setPrevious(pb, a);
    std::int16_t next = r[a].next;
    r[a].next = r[b].next;
    r[b].next = next;
  }
}

void MoveLayerToTop(LayerList* list, std::int16_t layer) {
  if (!IsLiveLayer(list, layer) || list->firstInOrder == layer || LayerDisplayPosition(list, layer) < 0) return;
  Unlink(list, layer);
  list->layers[layer].next = list->firstInOrder;
  list->firstInOrder = layer;
}

void MoveLayerToBottom(LayerList* list, std::int16_t layer) {
  if (!IsLiveLayer(list, layer) || list->layers[layer].next < 0 || LayerDisplayPosition(list, layer) < 0) return;
  Unlink(list, layer);
  std::int16_t last = LastLayerInDisplayOrder(list);
  list->layers[layer].next = -1;
  if (last >= 0)
    list->layers[last].next = layer;
  else
    list->firstInOrder = layer;
}

void MoveLayerNextTo(LayerList* list, std::int16_t layer, std::int16_t target, bool after) {
  if (layer == target || !IsLiveLayer(list, layer) || !IsLiveLayer(list, target)) return;
  if (LayerDisplayPosition(list, layer) < 0 || LayerDisplayPosition(list, target) < 0) return;
  // Unlinking comes before the target's links are read, because the two may be neighbours. Putting
  // 1 after 0 in the chain 0, 1, 2 would otherwise copy 0's link to 1 into 1 itself and close a
  // loop.
  Unlink(list, layer);
  if (after) {
    list->layers[layer].next = list->layers[target].next;
    list->layers[target].next = layer;
    return;
  }
  // Looked up after the unlinking for the same reason: the layer itself may have stood just before
  // the target, and would then be linked to itself.
  std::int16_t previous = PreviousLayerInDisplayOrder(list, target);
  list->layers[layer].next = target;
  if (previous >= 0)
    list->layers[previous].next = layer;
  else
    list->firstInOrder = layer;
}

void SortLayersByName(LayerList* list) {
  if (!list || !list->layers) return;
  std::int16_t count = CountLayersInOrder(list);
  // A selection sort on the chain: the smallest name behind the current layer is
  // swapped into its place, then the next place is taken.
  for (std::int16_t position = 0; position < count; ++position) {
    SpinBusyCursor(0);
    std::int16_t current = LayerAtDisplayPosition(list, position);
    if (current < 0) break;
    for (std::int16_t later = static_cast<std::int16_t>(position + 1); later < count; ++later) {
      std::int16_t other = LayerAtDisplayPosition(list, later);
      if (other < 0) break;
      if (win32::lstrcmpA(list->layers[other].name, list->layers[current].name) < 0) {
        SwapLayersInDisplayOrder(list, current, other);
        // The smaller layer now stands at this position, so later names are compared with it.
        // Names C, A, B become A, C, B in the first pass and A, B, C in the second; equal names
        // are not swapped.
        current = other;
      }
    }
  }
  SpinBusyCursor(2);
}

std::int16_t PurgeEmptyLayers(std::int16_t window, LayerList* list) {
  if (!list || !list->layers) return 0;
  LayerDeleteCheck check = list->mayDelete ? list->mayDelete : LayerMayBeDeleted;
  std::int16_t removed = 0;
  for (std::int16_t i = list->lastLayer; i >= 0; --i) {
    if (!IsLiveLayer(list, i) || i == list->activeLayer) continue;
    // Only a clear 1 removes the layer; where DeleteLayer would ask or explain, this passes on
    // silently. It does not mark the project modified or refresh the palette either.
    if (check(window, i) != 1) continue;
    RemoveLayerSlot(list, i);
    ++removed;
  }
  return removed;
}

std::int16_t LayersScrollMaximum(const LayerList* list, std::int32_t listHeight) {
  std::int16_t last = LastLayerInDisplayOrder(list);
  if (last < 0) return 0;
  // A height of 146 holds (146 - 26) / 12 = 10 rows. With 15 layers the last position is 14 and
  // the maximum 14 - 10 + 1 = 5; with 8 layers it would be -2 and becomes 0.
  std::int32_t rows = (listHeight - 26) / 12;
  std::int32_t maximum = LayerDisplayPosition(list, last) - rows + 1;
  return static_cast<std::int16_t>(maximum < 0 ? 0 : maximum);
}
