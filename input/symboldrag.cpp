/*
 * Places a symbol interactively: from the first point on, each further point turns or stretches a
 * live figure of the symbol until the last point is clicked or the factors are typed. The figure
 * is built once per stage in the symbol's own coordinates. For each cursor position a pose (plane,
 * angle, three factors) is then worked out and the figure's points are mapped through it into one
 * of two window buffers, which are swapped on screen. The stage, the typed values and the kept
 * defaults live in the gPlacement globals, so the pose depends on them as well as on the cursor.
 * On success the last pose is left in those globals and the points go into the caller's list; the
 * view, palette and key settings changed meanwhile are put back on either outcome.
 */
#include "input/symboldrag.h"

#include <cmath>

#include "base/errors.h"
#include "input/lineinput.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "input/preview.h"
#include "input/shapeinput.h"
#include "input/snapping.h"
#include "input/transformdrag.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "symbols/definitions.h"
#include "symbols/instances.h"
#include "symbols/instancetransform.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/feedback.h"
#include "views/planes.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

// While points are being input these hold typed factors only; when the input finishes they take
// the factors of the last pose, whether typed or measured.
double gPlacementScale[3] = {1.0, 1.0, 1.0};
double gPlacementAngle = 0.0;
// Bit 0: the angle was typed; bit 1: the factors were typed. A typed value overrides what the
// cursor would give.
std::uint8_t gPlacementTyped = 0;
// The number of points clicked after the first one, which also tells the axis being measured: 0 x,
// 1 y, 2 z.
std::uint8_t gPlacementStage = 0;
// Bit n set: the factor of stage n comes from gDefaultInstanceScale instead of the cursor.
std::uint8_t gPlacementKeepDefault = 0;
// Bit n set: the point of stage n was not clicked, because typed factors took its place. Its entry
// in the point list is then just the first point again.
std::uint8_t gPlacementTypedPoints = 0;
// Refreshed with each pose worked out, so these follow the cursor while gPlacementScale and
// gPlacementAngle stay as typed.
double gPlacementShownScale[3] = {1.0, 1.0, 1.0};
double gPlacementShownAngle = 0.0;

namespace {

constexpr int kPlacementOptionKey = 34;  // Ctrl+Shift
constexpr std::int16_t kPlacementPlaneIcon = 79;
// Extents below this count as flat, and coordinates closer than this count as equal.
constexpr double kPlacementTiny = 1e-6;

bool PlacementSlotValid(std::int16_t window) { return gWindowRecords && window >= 0 && window < gWindowSlotCount; }

// Takes the point by value, so the caller's world point stays as it was.
ModelPoint PlacementPlanePoint(const ReferencePlane* plane, ModelPoint p) {
  WorldToPlane(plane, &p, false);
  return p;
}

double PlacementDistance(const ModelPoint& a, const ModelPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Compares axis by axis, not by distance: one axis differing by the tolerance is enough.
bool PlacementPointsDiffer(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) >= kPlacementTiny || std::fabs(a.y - b.y) >= kPlacementTiny ||
         std::fabs(a.z - b.z) >= kPlacementTiny;
}

// Both counters are the index of the last used entry, -1 when empty. With capacity 10 and last
// index 7, two more end at index 9 and fit, while three would need index 10 and make the buffer
// grow. False means that growing failed.
bool PlacementRoom(PreviewBuffer* b, std::int16_t n) {
  if (*b->lastPoint + n < *b->pointCapacity && *b->lastSegment + n < *b->segmentCapacity) return true;
  return GrowPreviewBuffer(b, n) == 0;
}

// Adds a point and the entry that leads to it: draw 0 starts a new line there, 1 draws to it from
// the entry before. It checks no capacity, so PlacementRoom has to come first.
void PlacementAppendEntry(PreviewBuffer* b, const ModelPoint& p, std::int16_t draw) {
  const std::int16_t i = ++*b->lastPoint;
  b->worldPoints[i] = p;
  b->pointLinks[i] = 1;
  const std::int16_t e = ++*b->lastSegment;
  b->segmentStarts[e] = i;
  b->segmentEnds[e] = draw;
}

Point PlacementMouseNow() {
  Point now{};
  GetMouse(&now);
  if (CurrentPort()) LocalToGlobal(&now);
  return now;
}

// The window's library and definition indices of the active definition, false when it
// is not the one given.
bool ActiveDefinitionIndices(std::int16_t window, const SymbolDefinition* definition, std::int16_t* library,
                             std::int16_t* index) {
  const SymbolLibraryTable* table = LibraryTableOf(window);
  const SymbolLibrary* open = table ? OpenLibrary(window, table->currentLibrary) : nullptr;
  // The comparison is by address, so a copy of the active definition does not match. The outputs
  // are left untouched on false.
  if (!open || LiveDefinition(window, table->currentLibrary, open->currentDefinition) != definition) return false;
  *library = table->currentLibrary;
  *index = open->currentDefinition;
  return true;
}

// The wire frame of a temporary instance of the definition's level, at the identity
// placement, in a new object slot released after; its box when the definition cannot
// be referred to.
std::int16_t AddTemporaryInstancePreview(std::int16_t window, const SymbolDefinition* definition,
                                         std::int16_t levelIndex, PreviewBuffer* buffer,
                                         std::int16_t* duplicateFreeOut) {
  WindowRecord& w = gWindowRecords[window];
  SymbolLevel* level = const_cast<SymbolLevel*>(&definition->levels[levelIndex]);
  // Room for the extra object is made before the record is allocated, so a failure here leaves
  // nothing to free.
  if (!w.project.lastObject || GrowObjectArray(window, 1) != 0) return 1;
  auto* instance = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
  if (!instance) return 1;
  InitSymbolInstanceRecord(instance);
  // The instance gets the level's box at once, so there is something to draw even when no
  // reference can be made below.
  instance->boxMinimum = level->boxMinimum;
  instance->boxMaximum = level->boxMaximum;
  std::int16_t library = -1, shown = -1, entry = -1;
  if (ActiveDefinitionIndices(window, definition, &library, &shown) &&
      FindOrAddReferenceByIndex(window, library, shown, &entry) == 0) {
    instance->reference = entry;
    instance->flags = levelIndex;
    // The level's objects are read now, not in the middle of building the figure.
    SymbolDefinition* found = nullptr;
    // From here the level is taken from the definition this call finds, because its objectCount
    // may be changed below and has to be the one the figure is built from.
    GetInstanceDefinition(window, instance, 1, &found, 0);
    level = found ? &found->levels[levelIndex] : level;
  }
  // lastObject is an index, so the free slot is one past it. The count is raised only once the
  // slot holds the instance.
  const std::int32_t index = *w.project.lastObject + 1;
  w.project.objects[index].symbol = instance;
  ++*w.project.lastObject;
  const Point start = PlacementMouseNow();
  std::int16_t built = AddObjectPreview(window, index, buffer, &start, 0);
  if (built == kPreviewInterrupted) {
    // Taking too long: the instance's box, drawn once per line.
    *buffer->lastPoint = *buffer->lastSegment = -1;
    // With an object count of zero the second build finds nothing but the box. The level belongs
    // to the shared definition, so its real count goes back straight after the call.
    const std::int32_t count = level->objectCount;
    level->objectCount = 0;
    built = AddObjectPreview(window, index, buffer, nullptr, 0);
    level->objectCount = count;
    if (duplicateFreeOut) *duplicateFreeOut = 1;
  }
  // The temporary object is removed whatever the build returned. The instance record is freed
  // while the slot still refers to it, then the slot is reset and the count lowered.
  ObjectRecord& slot = gWindowRecords[window].project.objects[index];
  FreeSymbolInstanceRecord(&slot);
  InitObjectRecord(&slot);
  --*gWindowRecords[window].project.lastObject;
  // A build that succeeds but yields no points counts as a failure too, as there would be nothing
  // to drag.
  return built == kPreviewBuilt && *buffer->lastPoint >= 0 ? 0 : 1;
}

// Forces the duplicate-free drawing around one draw of the figure.
struct PlacementDrawMode {
  // The former setting comes back when the scope ends, early returns included. With duplicateFree
  // false the setting is left as it is.
  int saved;
  explicit PlacementDrawMode(bool duplicateFree) : saved(gForceDuplicateFree) {
    if (duplicateFree) gForceDuplicateFree = 1;
  }
  ~PlacementDrawMode() { gForceDuplicateFree = saved; }
};

// Where and how the figure is shown: the angle, in radians, is measured in the plane, and the
// factors apply along the symbol's own axes before the turn.
struct PlacementPose {
  ReferencePlane plane;
  ModelPoint scale;
  double angle;
};

}  // namespace

// Fills the buffer with the figure for one stage, untransformed, and returns 0, or 1 when there is
// nothing to show. Four-point placing in a model window starts with a line, goes on to the base
// rectangle and shows the whole symbol only at stage 2; otherwise the whole symbol is shown from
// the start.
std::int16_t BuildSymbolPreview(std::int16_t window, const SymbolDefinition* definition, std::int16_t level,
                                PreviewBuffer* buffer, std::int16_t method, std::int16_t stage,
                                ModelPoint* extentsOut, std::int16_t* duplicateFreeOut) {
  if (duplicateFreeOut) *duplicateFreeOut = 0;
  if (!PlacementSlotValid(window) || !definition || !buffer || !buffer->lastPoint || level < 0 ||
      level >= kSymbolLevelCount)
    return 1;
  if (!((definition->flags >> level) & 1)) return 1;  // the definition lacks this level
  SymbolLevel* l = const_cast<SymbolLevel*>(&definition->levels[level]);
  const double box[6] = {l->boxMinimum.x, l->boxMinimum.y, l->boxMinimum.z,
                         l->boxMaximum.x, l->boxMaximum.y, l->boxMaximum.z};
  double e[3];
  for (int k = 0; k < 3; ++k) {
    e[k] = box[k + 3] - box[k];
    // A flat or inverted extent becomes 1, and the negated test catches NaN as well, so that the
    // factors can be divided by it. A box from (0,0,0) to (40,20,0) gives 40, 20 and 1.
    if (!(e[k] >= kPlacementTiny)) e[k] = 1.0;
  }
  if (extentsOut) *extentsOut = ModelPoint{e[0], e[1], e[2]};
  *buffer->lastPoint = *buffer->lastSegment = -1;
  const bool model = gWindowRecords[window].kind == kModelWindowKind;
  if (model && method == kFourPointPlacement && stage < 2) {
    if (stage == 0) {
      if (!PlacementRoom(buffer, 2)) return 1;
      PlacementAppendEntry(buffer, ModelPoint{box[0], 0, box[2]}, 0);
      PlacementAppendEntry(buffer, ModelPoint{box[3], 0, box[2]}, 1);
    } else {
      // Five, not four: the rectangle has four points but five segment entries, counting the
      // closing one.
      if (!PlacementRoom(buffer, 5)) return 1;
      const ModelPoint corners[4] = {
          {box[0], box[1], box[2]}, {box[3], box[1], box[2]}, {box[3], box[4], box[2]}, {box[0], box[4], box[2]}};
      for (int k = 0; k < 4; ++k) PlacementAppendEntry(buffer, corners[k], k == 0 ? 0 : 1);
      // Back to the first corner without a point of its own.
      const std::int16_t e2 = ++*buffer->lastSegment;
      buffer->segmentStarts[e2] = 0;
      buffer->segmentEnds[e2] = 1;
    }
    return 0;
  }
  return AddTemporaryInstancePreview(window, definition, level, buffer, duplicateFreeOut);
}

ModelPoint ComputePlacementScale(std::int16_t method, std::int16_t stage, const ReferencePlane* plane,
                                 const ModelPoint* I, const ModelPoint* X, const ModelPoint* Y, const ModelPoint* C,
                                 const ModelPoint* extents, double angle, const ModelPoint* kept,
                                 std::uint8_t keepDefault) {
  auto extent = [](double v) { return v >= kPlacementTiny ? v : 1.0; };
  const double ex = extent(extents->x), ey = extent(extents->y), ez = extent(extents->z);
  const double* d = gDefaultInstanceScale;
  ModelPoint s = kept ? *kept : ModelPoint{1, 1, 1};
  if (method == kTwoPointPlacement) {
    if (keepDefault & 1) return ModelPoint{d[0], d[1], d[2]};
    // The placed instance is scaled by the distance over its scale point's x offset
    // (signed: a scale point left of the origin mirrors), which the caller passes here.
    const double f = PlacementDistance(*C, *I) / (std::fabs(extents->x) >= kPlacementTiny ? extents->x : 1.0);
    // The offset's sign carries over to all three axes: a distance of 10 over an offset of -5
    // gives -2.
    return ModelPoint{f, f, f};
  }
  const ModelPoint i = PlacementPlanePoint(plane, *I), c = PlacementPlanePoint(plane, *C);
  if (stage == 0) {
    double x = PlacementDistance(*C, *I) / ex;
    // Along a typed direction the length is signed.
    if (gPlacementTyped & 1) x = ((c.x - i.x) * std::cos(angle) + (c.y - i.y) * std::sin(angle)) / ex;
    if (keepDefault & 1) x = d[0];
    return ModelPoint{x, x, x};
  }
  if (stage == 1) {
    double y = PlacementDistance(*C, *X) / ey;
    const double side = std::cos(angle) * (c.y - i.y) - std::sin(angle) * (c.x - i.x);
    if (side < 0) y = -y;
    // Applied after the sign is chosen, so a default factor keeps its own sign wherever the cursor
    // is.
    if (keepDefault & 2) y = d[1];
    s.y = y;
    return s;
  }
  // The length is the full distance from I, not the height above the base plane; the normal of the
  // plane through I, X and Y serves only for the sign. If those points lie on one line the normal
  // is zero and the factor stays positive.
  double z = PlacementDistance(*C, *I) / ez;
  const ModelPoint a{I->x - X->x, I->y - X->y, I->z - X->z}, b{Y->x - X->x, Y->y - X->y, Y->z - X->z};
  const ModelPoint n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  if ((C->x - I->x) * n.x + (C->y - I->y) * n.y + (C->z - I->z) * n.z < 0) z = -z;
  if (keepDefault & 4) z = d[2];
  s.z = z;
  return s;
}

void TransformSymbolPreview(const ReferencePlane* plane, const ModelPoint* I, const ModelPoint* scale, double angle,
                            const PreviewBuffer* source, PreviewBuffer* destination) {
  if (!source->lastPoint || !destination->lastPoint) return;
  const ModelPoint at = PlacementPlanePoint(plane, *I);
  const double c = std::cos(angle), s = std::sin(angle);
  // No more points are written than the destination can hold.
  const std::int16_t last = *source->lastPoint < *destination->pointCapacity
                                ? *source->lastPoint
                                : static_cast<std::int16_t>(*destination->pointCapacity - 1);
  for (std::int16_t k = 0; k <= last; ++k) {
    const ModelPoint& p = source->worldPoints[k];
    const double x = p.x * scale->x, y = p.y * scale->y;
    ModelPoint q{x * c - y * s + at.x, x * s + y * c + at.y, p.z * scale->z + at.z};
    PlaneToWorld(plane, &q);
    destination->worldPoints[k] = q;
  }
}

// Runs the input from the first click at h, v and returns 1 with the points in the list, or 0 when
// cancelled or out of memory. Every way out of the loop leads through the clean-up at the end,
// which has to undo each setting made before the loop.
std::int16_t TrackSymbolPlacement(std::int16_t window, std::int32_t h, std::int32_t v, PointPairList* list,
                                  std::int16_t keepPlaneTools) {
  if (!PlacementSlotValid(window) || !list) return 0;
  WindowRecord* w = &gWindowRecords[window];
  // Tool kinds other than four-point placing are all handled as two-point placing.
  const std::int16_t method = gToolInputKind == kFourPointPlacement ? kFourPointPlacement : kTwoPointPlacement;
  const bool model = w->kind == kModelWindowKind;
  // Stages run from 0 to this one. A window that is not a model window has no z stage, so
  // four-point placing ends there after three points.
  const std::int16_t lastStage = method == kTwoPointPlacement ? 0 : model ? 2 : 1;
  gPlacementScale[0] = gPlacementScale[1] = gPlacementScale[2] = 1.0;
  gPlacementAngle = 0;
  gPlacementTyped = gPlacementStage = gPlacementKeepDefault = gPlacementTypedPoints = 0;
  SymbolDefinition* definition = ActiveSymbolDefinition(window);
  const std::int16_t level = gSymbolsDetailLevel;

  SaveReferencePlanesNested(window);
  const std::int16_t savedInputPlane = w->inputPlane;
  w->shapeInput = keepPlaneTools ? 2 : 1;
  // A plane seen edge-on is drawn on as itself meanwhile (the saved code comes back).
  if (w->activePlane >= 4 && w->activePlane <= 7) {
    w->activePlane = static_cast<std::int16_t>(w->activePlane - 4);
    gLastCursorPoint = Point{h + 1, v + 1};
    BuildViewMatrices(w);
  }
  if (model) {
    if (!keepPlaneTools) {
      DimPaletteTool(1, -1, 1, 1);
      DimPaletteTool(1, static_cast<std::int16_t>(70 + (w->activePlane & 3)), -1, 1);
    }
    DimPaletteTool(0, kPlacementPlaneIcon, 1, 1);
  }
  std::uint8_t* const savedToggle = gKeyToggleOption;
  const std::int16_t savedToggleBit = gKeyToggleBit;
  // The shared key toggle now acts on the keep-default bits; the loop moves its bit number along
  // with the stage.
  gKeyToggleOption = &gPlacementKeepDefault;
  gKeyToggleBit = 0;
  const std::uint8_t savedReadout = gCoordinateReadout;
  const std::int32_t savedQueue = gMarkerQueue.on;

  const ModelPoint I = FirstInputPoint(window, h, v);
  ++gPromptPointNumber;
  // The angle is asked next: its prompt takes what is entered for it.
  ShowToolPrompt(-1, -1);
  gMarkerQueue.on = 1;
  RecordSnapHistory(w, 1);
  DrawPointMarker(window, nullptr, &I, 5, 4, 2, 0);
  InstallPreviewRedrawHook(window, 0, list);

  PreviewBuffer symbol{};
  // The two flags part ways later: previewing goes false when a figure can't be shown, while
  // haveBuffer still tells that the buffer must be freed. Input goes on without a figure in that
  // case.
  bool previewing = definition && InitPreviewBuffer(&symbol) == 0;
  const bool haveBuffer = previewing;
  ModelPoint extents{1, 1, 1};
  std::int16_t duplicateFree = 0;
  bool begun = false, toggledIcon = false;
  std::int16_t shown = 0;
  auto rebuild = [&](std::int16_t stage) {
    if (begun) {
      // The figure is drawn in XOR mode, so it has to be taken off with the same drawing mode it
      // was put on with, before the build below can change duplicateFree.
      PlacementDrawMode mode(duplicateFree != 0);
      EndDragFigure(window, shown);
      begun = false;
      shown = 0;
    }
    if (!haveBuffer) return;
    previewing = BuildSymbolPreview(window, definition, level, &symbol, method, stage, &extents, &duplicateFree) == 0;
  };
  auto show = [&](const PlacementPose& pose, Point where) {
    if (!previewing) return;
    WindowRecord& win = gWindowRecords[window];
    PlacementDrawMode mode(duplicateFree != 0);
    if (!begun) {
      // If the window's preview can't be started, the figure is dropped for this stage but points
      // are still accepted.
      if (BeginDynamicPreview(window, FigureCapacity(&symbol), 1) != 0) {
        EndDynamicPreview(window);
        previewing = false;
        return;
      }
      StorePreviewGeometry(window, &symbol);
      TransformSymbolPreview(&pose.plane, &I, &pose.scale, pose.angle, &symbol, &win.dragPreview);
      *win.dragPreview.active = 1;
      DrawDynamicPreview(window, 0, srcXor, 1, where.h, where.v);
      begun = true;
      shown = 0;
      return;
    }
    // Writes into the buffer that is not on screen: with shown 0 the visible figure is in
    // dragPreview, so sharedPreview is filled. The swap then returns which one is visible.
    PreviewBuffer& target = shown == 0 ? win.sharedPreview : win.dragPreview;
    TransformSymbolPreview(&pose.plane, &I, &pose.scale, pose.angle, &symbol, &target);
    shown = SwapDragFigure(window, shown, where.h, where.v);
  };

  ModelPoint X = I, Y = I, Z = I, C = I;
  ModelPoint kept{1, 1, 1};
  // Reads X, Y, kept and gPlacementStage as they are at the call, so these must be updated before
  // a pose for the next stage is asked for.
  auto poseFor = [&](const ModelPoint& cursor) {
    PlacementPose pose{};
    const std::int16_t stage = gPlacementStage;
    pose.plane = *GetInputPlane(window);
    // Three distinct points are needed to span the plane. With a typed angle the input plane is
    // kept, as the angle was given in it.
    if (method == kFourPointPlacement && stage == 1 && model && !(gPlacementTyped & 1) &&
        PlacementPointsDiffer(X, I) && PlacementPointsDiffer(X, cursor) && PlacementPointsDiffer(cursor, I)) {
      // The plane through I, X and the cursor, its x axis towards the cursor.
      BuildPlaneAxes(pose.plane.axes, &cursor, &I, &X);
      ComputePlaneFrame(&pose.plane);
      pose.plane.planeCode = kPlaneCodeArbitrary;
    }
    const ModelPoint i = PlacementPlanePoint(&pose.plane, I);
    const ModelPoint towards = PlacementPlanePoint(&pose.plane, method == kTwoPointPlacement || stage == 0 ? cursor : X);
    pose.angle = (gPlacementTyped & 1) ? gPlacementAngle : LineAngle2D(i.x, i.y, towards.x, towards.y);
    pose.scale = ComputePlacementScale(method, stage, &pose.plane, &I, &X, &Y, &cursor, &extents, pose.angle, &kept,
                                       gPlacementKeepDefault);
    // Comes last, so typed factors win over measured and default ones alike.
    if (gPlacementTyped & 2) pose.scale = ModelPoint{gPlacementScale[0], gPlacementScale[1], gPlacementScale[2]};
    gPlacementShownScale[0] = pose.scale.x;
    gPlacementShownScale[1] = pose.scale.y;
    gPlacementShownScale[2] = pose.scale.z;
    gPlacementShownAngle = pose.angle;
    return pose;
  };

  rebuild(0);
  // Two points scale the instance by the level's scale point, as the placing does.
  if (method == kTwoPointPlacement && definition && level >= 0 && level < kSymbolLevelCount) {
    const SymbolLevel& l = definition->levels[level];
    // Has to follow rebuild(0), which fills extents from the box. Two-point placing has no further
    // stage, so no later rebuild overwrites it.
    if (std::fabs(l.scalePoint.x - l.origin.x) >= kPlacementTiny) extents.x = l.scalePoint.x - l.origin.x;
  }
  bool cancelled = false, finished = false, first = true;
  Point where{};
  PlacementPose last{};
  while (!cancelled && !finished) {
    const std::int16_t stage = gPlacementStage;
    // A typed entry at stage 0 is taken as the angle first; once that is given, the next entry is
    // taken as factors.
    const bool angleAwaited = !(gPlacementTyped & 1) && stage == 0;
    gCoordinateReadout = angleAwaited ? 2 : method == kTwoPointPlacement ? 7 : 9;
    gKeyToggleBit = stage;
    std::int16_t result = kInputPoint;
    bool clicked = false;
    if (first) {
      // The first pass uses the opening click, with C still at I, so the figure is set up before
      // any further input is waited for.
      first = false;
      where = WindowLocalPoint(window, h, v);
    } else {
      result = TrackToolInput(window, 0, 1, gToolInputKind, &where, nullptr, &C);
      // A point without a click is mere cursor movement and only updates the figure.
      clicked = result == kInputPoint && gClickCount >= 1;
    }
    if (result == kInputCancelled || result == 2 || result == kInputOtherShape) {
      SysBeep(1);
      cancelled = true;
      break;
    }
    // Neither changes the stage or the points; the loop simply waits for the next input.
    if (result == kInputViewChanged || result == kInputTakeBack) continue;
    // Ctrl+Shift keeps the default scale of the stage's axis while held.
    KeyMap keys;
    GetKeys(keys);
    // Each byte of the key map holds eight keys: 34 is byte 4, bit 2.
    const bool option = (keys[kPlacementOptionKey >> 3] >> (kPlacementOptionKey & 7)) & 1;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << stage);
    // Only the current stage's bit follows the keys. What was held when an earlier point was
    // clicked stays in force for its axis.
    gPlacementKeepDefault = static_cast<std::uint8_t>(option ? gPlacementKeepDefault | bit : gPlacementKeepDefault & ~bit);
    if (result == kInputTyped) {
      double values[3] = {0, 0, 0};
      const bool have = TakeTypedCoordinates(values) != 0;
      // A typed entry has no cursor point, so C falls back to the first point.
      C = I;
      if (!have) continue;
      if (angleAwaited) {
        gPlacementAngle = values[0];
        gPlacementTyped |= 1;
        ShowToolPrompt(-1, -1);
      } else if (method == kTwoPointPlacement) {
        // A zero entry counts as 1, since a zero factor would collapse the symbol.
        const double s = values[0] != 0 ? values[0] : 1.0;
        gPlacementScale[0] = gPlacementScale[1] = gPlacementScale[2] = s;
        gPlacementTyped |= 2;
        gPlacementTypedPoints |= 1;
        X = C;
        last = poseFor(C);
        finished = true;
        break;
      } else {
        for (int k = 0; k < 3; ++k) gPlacementScale[k] = values[k] != 0 ? values[k] : 1.0;
        gPlacementTyped |= 2;
        // The typed factors stand for every point still to come, which count as typed
        // (bit 1 the second point): the input ends.
        for (int k = stage; k <= lastStage; ++k) gPlacementTypedPoints |= static_cast<std::uint8_t>(1u << k);
        gPlacementStage = static_cast<std::uint8_t>(lastStage);
        last = poseFor(C);
        finished = true;
        break;
      }
      show(poseFor(C), where);
      continue;
    }
    const PlacementPose pose = poseFor(C);
    // The entry follows the cursor with what it would place: the angle while the angle is
    // asked, else the scale factors.
    if (angleAwaited) {
      ShowReadoutAngle(pose.angle);
    } else {
      const ModelPoint factors = pose.scale;
      ShowCursorCoordinates(&factors, nullptr, 1);
    }
    if (clicked) {
      if (method == kTwoPointPlacement || stage == lastStage) {
        if (method == kTwoPointPlacement || stage == 0) X = C;
        if (stage == 1) Y = C;
        if (stage == 2) Z = C;
        last = pose;
        finished = true;
        break;
      }
      // Hands the factors found so far to the later stages, each of which replaces only its own
      // axis.
      kept = pose.scale;
      DrawPointMarker(window, nullptr, &C, 5, 4, 2, 0);
      if (stage == 0) {
        X = C;
        if (!(gPlacementTyped & 1)) ShowToolPrompt(-1, -1);
      } else {
        Y = C;
        // The plane through I, X and Y becomes the active one, dragged along its normal.
        DefineArbitraryPlane(window, &Y, &I, &X);
        // The window record is fetched anew after the call, and its plane codes are set before the
        // view matrices are built from them.
        w = &gWindowRecords[window];
        w->inputPlane = kPlaneCodeArbitrary;
        w->activePlane = kPlaneCodeArbitrary + 4;
        if (w->window) {
          SelectPaletteTool(w->window, &w->stripRect, gWindowStripPaletteIndex, kPlacementPlaneIcon, 0);
          // Remembered so that the icon is switched back once the input ends.
          toggledIcon = !toggledIcon;
        }
        gLastCursorPoint = Point{h + 1, v + 1};
        BuildViewMatrices(w);
      }
      // The stage goes up before the rebuild and the new pose, because both depend on it. The old
      // figure is taken off and the next one appears at once, at the point just clicked.
      gPlacementStage = static_cast<std::uint8_t>(stage + 1);
      rebuild(gPlacementStage);
      show(poseFor(C), where);
      continue;
    }
    show(pose, where);
  }
  // End.
  if (begun) {
    PlacementDrawMode mode(duplicateFree != 0);
    EndDragFigure(window, shown);
  }
  if (haveBuffer) FreePreviewBuffer(&symbol);
  if (finished) {
    // What the last preview showed is what the tool places: its scales and turn, typed or
    // taken from the points.
    gPlacementScale[0] = last.scale.x;
    gPlacementScale[1] = last.scale.y;
    gPlacementScale[2] = last.scale.z;
    gPlacementAngle = last.angle;
    const ModelPoint points[4] = {I, X, Y, Z};
    const int count = method == kTwoPointPlacement ? 2 : model ? 4 : 3;
    for (int k = 0; k < count && finished; ++k) {
      // A failure turns the result into 0, though the points added before it stay in the list.
      if (!AppendInputPoint(window, list, &points[k])) {
        ReportMemoryError(25, 3);
        finished = false;
      }
    }
  }
  // The planes come back first, then the input plane, and the view matrices are rebuilt last so
  // that they match both.
  RestoreReferencePlanesNested(window);
  w = &gWindowRecords[window];
  w->inputPlane = savedInputPlane;
  BuildViewMatrices(w);
  if (toggledIcon && w->window)
    SelectPaletteTool(w->window, &w->stripRect, gWindowStripPaletteIndex, kPlacementPlaneIcon, 0);
  w->shapeInput = 0;
  // Queueing is switched off before the collected markers are drawn; only then does the caller's
  // setting return.
  gMarkerQueue.on = 0;
  DrawQueuedMarkers(5, 4, 2);
  gMarkerQueue.on = savedQueue;
  RemovePreviewRedrawHook();
  RecordSnapHistory(w, -1);
  if (model) {
    if (!keepPlaneTools) DimPaletteTool(1, -1, -1, 1);
    DimPaletteTool(0, kPlacementPlaneIcon, -1, 1);
  }
  gKeyToggleOption = savedToggle;
  gKeyToggleBit = savedToggleBit;
  EndDragReadout(savedReadout);
  return finished && list->last >= 0 ? 1 : 0;
}
