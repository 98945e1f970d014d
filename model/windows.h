// Window records: one per window slot (slot 0 the hidden "ClipBoard", slot 1
// "Temp Ruzeri", documents from 2). This holds only what the object, group and
// attribute code reads: identity, the ring of windows sharing a project, the
// few view and display fields object erasing and the maths use, the
// projection cache and the project's shared blocks.
#pragma once

#include <cstdint>

#include "model/project.h"
#include "model/projection.h"
#include "platform/win32/types.h"

struct AttributeStore;
struct AttributeTagTable;
struct LayerList;
struct PickList;
struct RedrawBuffer;
struct ReferencePlane;

constexpr std::int16_t kModelWindowKind = 5;
constexpr std::int16_t kSecondWindowKind = 18;  // skipped by redraws and object erasing

constexpr std::uint8_t kDisplayWireFrame = 0;
constexpr std::uint8_t kDisplayHiddenLine = 1;
constexpr std::uint8_t kDisplaySurfaceRender = 2;
constexpr std::uint8_t kDisplayShadedRender = 3;
constexpr std::uint8_t kDisplayQuickPaint = 4;
constexpr std::uint8_t kDisplayLumenField = 5;

struct WindowRecord {
  // Identity
  std::int16_t kind;
  std::int16_t slotState;  // 0 free, 1 hidden update-only, 2 shown
  std::int16_t windowNumber;
  // Project ring: a window alone points to itself twice.
  std::int16_t previousWindow;
  std::int16_t nextWindow;
  // View
  double viewRect[4];  // x1, y1, x2, y2
  // Window geometry
  win32::RECT drawingRect;
  std::int16_t activePlane;  // 0-7
  std::int16_t recompute;
  ReferencePlane* arbitraryPlane;
  // Display
  std::uint8_t displayMode;
  std::uint8_t surfaceRenderOptions;
  std::uint8_t quickPaintOptions;
  double viewWidth;
  // Projection cache
  std::int32_t lastProjection;  // -1 empty
  std::int32_t projectionCapacity;
  ProjectionRecord* projections;
  // Selection and lists
  PickList* pickList;
  LayerList* layers;
  // Project model and tables
  ProjectModel project;
  RedrawBuffer* redrawBuffer;
  AttributeTagTable* attributeTable;
  // Undo counters (the object-name and group-name counters) and group attributes
  std::int32_t* objectNameCounter;
  std::int32_t* groupNameCounter;
  AttributeStore* groupAttributes;
};

extern WindowRecord* gWindowRecords;
extern std::int16_t gWindowSlotCount;
extern std::int16_t gHighestWindowSlot;
extern std::int16_t gCurrentWindow;

std::int16_t GrowWindowRecords(std::int16_t n);
// A new project in a slot: counters, lists, the group root named "Group Root".
std::int16_t InitWindowRecord(std::int16_t slot, std::int16_t kind);
// A further window on the source window's project, linked into its ring.
std::int16_t InitSharedWindowRecord(std::int16_t source, std::int16_t slot);
// Ends a window that shares its project, leaving the project alone.
std::int16_t DetachProjectWindow(std::int16_t slot);
// Frees a project's last window with the whole project.
void FreeWindowRecord(std::int16_t slot);
