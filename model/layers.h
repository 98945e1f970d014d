// A window's layers, in the least form the object code and the views need so
// far: the layer array with its counts and the active layer, and an object whose
// layer is gone put back on the active layer (silently, until the alerts exist).
#pragma once

#include <cstdint>

constexpr std::int16_t kLayerVisible = 1;
constexpr std::int16_t kLayerLocked = 2;
constexpr std::int16_t kLayerSnapable = 4;
constexpr std::int16_t kLayerGhosted = 8;

struct LayerRecord {
  char name[62];
  std::int16_t flags;  // -1 a deleted slot
  std::int16_t next;   // next layer in display order, -1 none
};

struct LayerList {
  LayerRecord* layers;
  std::int16_t lastLayer;  // -1 empty
  std::int16_t capacity;
  std::int16_t firstInOrder;
  std::int16_t activeLayer;
  std::int16_t flags;
};

// Chunks of 5, 16-bit count; new layers are named " " with flags 5.
std::int16_t GrowLayerList(LayerList* list, std::int16_t n);
// Puts the object on the window's active layer.
void SetToActiveLayer(std::int16_t window, std::int32_t object);
// An object whose layer lies beyond the table or was deleted goes to the active layer.
void CheckObjectLayer(std::int16_t window, std::int32_t object);

// The Layers palette as the shell calls it, in its least form until the layers
// palette lands: no palette, no name field; the calls are recorded.
struct TERec;
extern TERec** gLayerNameField;
void RedrawLayersPalette();
void CommitLayerNameEdit();
