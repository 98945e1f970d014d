/*
 * Builds, shares and tears down the records that hold a window's view and its project. A record
 * starts as a byte copy of a template; then it either gets a project of its own, block by block,
 * or takes over the pointers of another window on the same project and joins that window's ring.
 * Teardown mirrors this: one routine frees the project's blocks, the other only forgets them and
 * frees what belongs to the single window. The record array can move when it grows, so code should
 * hold slot numbers rather than addresses across a growth.
 */
#include "model/windows.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "base/errors.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "base/windowservices.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/hiddenscene.h"
#include "model/layers.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/projectfonts.h"
#include "model/redrawbuffer.h"
#include "model/selectioncriteria.h"
#include "model/setupdefaults.h"
#include "model/symboltables.h"
#include "model/undo.h"
#include "model/unitsystems.h"
#include "model/viewhooks.h"
#include "model/windowupdates.h"
#include "platform/win32/types.h"
#include "toolbox/devices.h"
#include "toolbox/memory.h"
#include "toolbox/resources.h"

// Indexed by slot. GrowWindowRecords may move the array, so a reference taken before a growth must
// be taken again after it.
WindowRecord* gWindowRecords = nullptr;
std::int16_t gWindowSlotCount = 0;
// The highest slot handed out so far, -1 for none. Freeing a slot does not lower it, so slots
// below it can be free again.
std::int16_t gHighestWindowSlot = -1;
std::int16_t gCurrentWindow = -1;
WindowRecord* gWindowTemplate = nullptr;

UpwardInterface<SurfaceStyleListRoutines> gSurfaceStyleListRoutines("SurfaceStyleListRoutines");

namespace {

// Sizes of the blocks this record allocates for other subsystems' records.
constexpr std::uint32_t kProjectBlockSize = 148;
// The table is allocated as raw bytes, so this must stay at least as large as the record that is
// kept in it.
constexpr std::uint32_t kFontTableSize = 32;  // a ProjectFontTable
constexpr std::uint32_t kTitleSize = 268;
constexpr std::uint32_t kPickMarkerSize = 2 * 102;
constexpr std::uint32_t kRenderSceneStateSize = 64;
constexpr double kInchesPerCentimetre = 0.3937;

// Memory comes back zeroed and no constructor runs, so T must be usable from zero bytes or be
// filled in by the caller. The size is passed when the block is larger than T, as with byte
// blocks. Null means failure, and each caller has to test for it.
template <class T>
T* Allocate(std::uint32_t size = sizeof(T)) {
  auto* p = reinterpret_cast<T*>(NewPtrClear(size));
  MemError();
  return p;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
// Only the block itself goes: what it points to must be freed first, as the Free functions below
// do.
template <class T>
void Release(T*& p) {
  if (p) DisposePtr(reinterpret_cast<Ptr>(p));
  p = nullptr;
}

// A single value is put on the heap so that the windows of one project, which copy the pointer,
// all see the same value when it changes.
std::int32_t* NewCell(std::int32_t value) {
  auto* cell = Allocate<std::int32_t>();
  if (cell) *cell = value;
  return cell;
}

std::int16_t* NewShortCell(std::int16_t value) {
  auto* cell = Allocate<std::int16_t>();
  if (cell) *cell = value;
  return cell;
}

// A null source still gives a block, filled with zeros; null comes back only when the allocation
// fails.
std::uint8_t* CopyBlock(const std::uint8_t* source, std::uint32_t size) {
  auto* p = Allocate<std::uint8_t>(size);
  if (p && source) std::memcpy(p, source, size);
  return p;
}

// Checks the range only. A slot that passes may still be free or hold an empty record.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

ViewListHeader* NewViewList() {
  auto* list = Allocate<ViewListHeader>();
  if (list) *list = {nullptr, -1, 0, -1, 1};
  return list;
}

// The items go before the header, because their address is lost once the header is released.
void FreeViewList(ViewListHeader*& list) {
  if (list) Release(list->items);
  Release(list);
}

// The item size alone decides the kind of list: kSurfaceStyleItemSize brings the surface style
// callbacks, other sizes get none. A new kind of list with that same item size would get them too.
NamedList* NewNamedList(std::int32_t itemSize) {
  auto* list = Allocate<NamedList>();
  if (!list) return list;
  if (itemSize != kSurfaceStyleItemSize) {
    InitNamedList(list, itemSize, nullptr);
    return list;
  }
  const SurfaceStyleListRoutines& styles = gSurfaceStyleListRoutines.Get();
  const NamedListCallbacks callbacks{.grow = nullptr,
                                     .dispose = styles.dispose,
                                     .copy = nullptr,
                                     .equal = styles.equal,
                                     .replace = styles.replace,
                                     .mayDelete = styles.mayDelete};
  InitNamedList(list, itemSize, &callbacks);
  return list;
}

// DisposeNamedList clears the contents, and the list header, allocated separately by NewNamedList,
// is released after it.
void FreeNamedList(NamedList*& list) {
  if (list) DisposeNamedList(list);
  Release(list);
}

PickList* NewPickList() {
  auto* list = Allocate<PickList>();
  if (list) *list = {-1, 0, nullptr};
  return list;
}

void FreePickList(PickList*& list) {
  if (list) Release(list->entries);
  Release(list);
}

// The point marker buffers (saved pixels under the pick markers) and an empty pre-highlight.
bool AllocPickMarkerBuffers(WindowRecord& w) {
  for (std::int32_t& v : w.preHighlight) v = -100;
  w.pickMarkers = Allocate<std::uint8_t>(kPickMarkerSize);
  return w.pickMarkers != nullptr;
}

// A copy of the default colour table with a palette of its own. Before start-up has
// made the default table (model tests) the window's table starts empty.
WindowColorTable* NewColorTable() {
  auto* table = Allocate<WindowColorTable>();
  if (!table) return nullptr;
  // The palette is made before the table is filled, since both paths below need it: one stores it
  // in the starting table, the other copies the default colours into a table that already has it.
  table->palette = NewPalette(256, nullptr, 0, 0);
  if (table->palette && !gDefaultColorTable) {
    std::int16_t mode = gDesktopScreenDepth > 8 ? kExtendedColorMode : 16;
    *table = WindowColorTable{1, mode, 16, 15, table->palette, {}, {}, 32767};
    return table;
  }
  // Either failure ends here. The palette is disposed of first, as the table holds the only
  // reference to it.
  if (!table->palette || CopyColorTable(gDefaultColorTable, table) != 0) {
    if (table->palette) DisposePalette(table->palette);
    Release(table);
    return nullptr;
  }
  return table;
}

void FreeColorTable(WindowColorTable*& table) {
  if (table && table->palette) DisposePalette(table->palette);
  Release(table);
}

// A record that has no unit format yet counts as not metric.
bool MetricProject(const WindowRecord& w) { return w.unitFormat && w.unitFormat->unitType == kMetricUnits; }

// One value beyond 1e-8 on one of the planes is enough to count as bounds, and then FitPlaneBounds
// leaves all four planes alone.
bool PlanesHaveNoBounds(const WindowRecord& w) {
  for (const ReferencePlane& plane : w.planes)
    for (double v : plane.gridExtents)
      if (std::fabs(v) > 1e-8) return false;
  return true;
}

// Planes without bounds get them from the grid modules; the world axes follow the
// first plane's.
void FitPlaneBounds(WindowRecord& w) {
  // The fourth plane has no grid modules of its own number here, so it is passed index 0 like the
  // first plane.
  if (PlanesHaveNoBounds(w))
    for (std::int16_t p = 0; p < 4; ++p) SetPlaneGridExtents(&w, p, p < 3 ? p : 0);
  // The extents hold three lower values and then three upper ones. For axis 1 the line runs from y
  // = e[1] to y = e[4] with x and z at 0. Indexing from x relies on x, y and z lying next to each
  // other in ModelPoint.
  const double* e = w.planes[0].gridExtents;
  for (int axis = 0; axis < 3; ++axis) {
    AxisLineRecord& line = w.worldAxes[axis];
    line.worldStart = line.worldEnd = ModelPoint{0, 0, 0};
    (&line.worldStart.x)[axis] = e[axis];
    (&line.worldEnd.x)[axis] = e[3 + axis];
  }
}

// Blocks that belong to the template itself and must never be shared by a copy.
void ForgetTemplateBlocks(WindowRecord& w) {
  // If a copy kept these pointers, freeing the copy through FreeWindowRecord would also free the
  // template's blocks, and later windows would be built from released memory.
  w.environment = nullptr;
  w.renderScene = nullptr;
  w.sceneState = nullptr;
  w.project.projectFlags = nullptr;
  w.renderSceneStates[0] = nullptr;
  w.renderSceneStates[1] = nullptr;
}

// Copies the template into the slot; the template's own blocks are not taken.
void CopyTemplate(std::int16_t slot) {
  // The template is built on first use, so no separate start-up call is needed before the first
  // window.
  if (!gWindowTemplate) InitWindowTemplate();
  // The slot is overwritten without freeing anything, so it must not own live blocks at this
  // point.
  std::memcpy(&gWindowRecords[slot], gWindowTemplate, sizeof(WindowRecord));
  ForgetTemplateBlocks(gWindowRecords[slot]);
  gWindowRecords[slot].deferredCount = 0;
}

// Angles are in radians. The sines and cosines are stored beside them and must change together
// with them, so set the angles through here.
void SetAngles(WindowRecord& w, double x, double y, double z) {
  w.viewAngles[0] = x;
  w.viewAngles[1] = y;
  w.viewAngles[2] = z;
  w.cosX = std::cos(x), w.cosY = std::cos(y), w.cosZ = std::cos(z);
  w.sinX = std::sin(x), w.sinY = std::sin(y), w.sinZ = std::sin(z);
}

// The main screen's bounds, or the classic 1024 x 768 when there is no screen yet.
win32::RECT MainScreenBounds() {
  win32::RECT r{0, 0, 1024, 768};
  if (GDHandle device = GetMainDevice()) {
    Rect bounds;
    GetDeviceRect(&bounds, device);
    // A device reporting less than 64 pixels in either direction is ignored and the 1024 x 768
    // default stays, which keeps the inset default window rectangle from turning inside out.
    if (bounds.right - bounds.left >= 64 && bounds.bottom - bounds.top >= 64) r = bounds;
  }
  return r;
}

// Fills a new window's project and its shared blocks; false at the first allocation that fails.
bool BuildProject(std::int16_t slot) {
  {
    // Each block is stored in the record as soon as it is allocated. When a later step fails,
    // InitWindowRecord can therefore hand the half-built record to FreeWindowRecord, which frees
    // what was reached and skips the null fields.
    WindowRecord& w = gWindowRecords[slot];
    ProjectModel& p = w.project;
    // Counter cells.
    if (!(p.lastObject = NewCell(-1)) || !(p.objectCapacity = NewCell(0)) || !(p.lastGroupNode = NewCell(-1)) ||
        !(p.groupNodeCapacity = NewCell(0)) || !(p.workingGroup = NewCell(-1)) || !(p.currentGroup = NewCell(-1)))
      return false;
    // Named views, layers with layer 0, named planes.
    if (!(w.namedViews = NewViewList())) return false;
    if (!(w.layers = Allocate<LayerList>())) return false;
    *w.layers = {nullptr, -1, 0, 0, 0, 2, 0, LayerMayBeDeleted};
    // Room for 20 layers is made first, because layer 0 is written directly into the array below.
    if (GrowLayerList(w.layers, 20) != 0) return false;
    unsigned char name[256];
    // The string arrives in Pascal form: name[0] is its length and the text starts at name[1].
    GetIndString(name, 2048, 71);
    LayerRecord& layer = w.layers->layers[0];
    std::memset(layer.name, 0, sizeof layer.name);
    // Cuts the text so that one byte of the cleared field stays zero as its end. With a 32-byte
    // field, a 40-character text would be cut to 31.
    std::size_t n = name[0] < sizeof layer.name ? name[0] : sizeof layer.name - 1;
    std::memcpy(layer.name, name + 1, n);
    // Layer 0 is the whole chain: -1 ends it, and the last, first and active layer are all index
    // 0.
    layer.next = -1;
    w.layers->lastLayer = 0;
    w.layers->firstInOrder = 0;
    w.layers->activeLayer = 0;
    if (!(w.namedPlanes = NewViewList())) return false;
    w.arbitraryPlaneFlag = 0;
    // Unit records (copies of the defaults), the project's block and its flags.
    if (!(w.unitFormat = Allocate<UnitFormat>())) return false;
    *w.unitFormat = gDefaultUnitFormat;
    if (!(p.settingsBlock = NewHandleClear(kProjectBlockSize))) return false;
    if (!(p.unitSettings = Allocate<ModelingDefaults>())) return false;
    *p.unitSettings = gProjectUnitDefaults;
    // The template's value is copied into a new cell. The pointer itself must not be used, or
    // changing one project's flags would change the defaults of later ones.
    if (!(p.projectFlags = NewCell(*gWindowTemplate->project.projectFlags))) return false;
    // Selections and the point markers.
    if (!(w.pickList = NewPickList()) || !(w.previousPickList = NewPickList())) return false;
    if (!AllocPickMarkerBuffers(w)) return false;
    // The clipboard slot gets no scene of its own, so code that handles sceneState must accept
    // null there.
    if (slot != kClipboardSlot) {
      if (!(w.sceneState = NewHiddenScene(gWindowTemplate->sceneState))) return false;
      w.sceneState->createdAt = static_cast<std::int64_t>(std::time(nullptr));
    }
    if (!(w.fontTable = Allocate<std::uint8_t>(kFontTableSize))) return false;
    if (!(w.colorTable = NewColorTable())) return false;
    // Bit 8 of the project flags follows the new colour table: mode 240 sets it, other modes clear
    // it, whatever the template's flags held.
    if (w.colorTable->colorMode == 240)
      *p.projectFlags |= 8;
    else
      *p.projectFlags &= ~8;
  }
  if (InitWindowJournal(slot) != 0) return false;
  {
    WindowRecord& w = gWindowRecords[slot];
    ProjectModel& p = w.project;
    if (!(w.title = Allocate<std::uint8_t>(kTitleSize))) return false;
    // These are cells so that the windows sharing the project agree on whether it is modified and
    // has a file.
    if (!(w.modified = NewShortCell(0)) || !(w.hasFile = NewShortCell(0))) return false;
    // The group root.
    *p.lastGroupNode = 0;
    *p.workingGroup = 0;
    *p.currentGroup = 0;
  }
  if (GrowGroupNodes(slot, kGroupNodeChunk) != 0) return false;
  {
    WindowRecord& w = gWindowRecords[slot];
    // Node 0 is the root that the three indices set above already refer to; its links are all -1
    // because nothing else is in the tree yet.
    InsertGroupNode(slot, w.project.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
    if (!(w.pixelsPerInch = Allocate<double>())) return false;
    *w.pixelsPerInch = GetScreenPixelsPerInch();
    // In a metric project the value becomes pixels per centimetre despite the field's name: 96
    // pixels per inch gives 96 * 0.3937 = 37.8.
    if (MetricProject(w)) *w.pixelsPerInch *= kInchesPerCentimetre;
    SetWindowBoundsAndViewRect(&w);
    FitPlaneBounds(w);
    if (!(w.symbolLibraries = Allocate<SymbolLibraryTable>())) return false;
    *w.symbolLibraries = {-1, 0, -1, nullptr, -1, nullptr};
    if (!(w.symbolLibraries->styles = NewNamedList(kSurfaceStyleItemSize))) return false;
    if (!(w.symbolReferences = Allocate<SymbolReferenceTable>())) return false;
    *w.symbolReferences = {-1, 0, nullptr};
    // Active plane codes 3 and 7 both stand for the arbitrary plane in planes[3], whose frame has
    // to be computed before it is used.
    if (w.activePlane == 3 || w.activePlane == 7) {
      ComputePlaneFrame(&w.planes[3]);
      w.arbitraryPlaneFlag = 1;
    }
    // Comes after pixelsPerInch has been set, since the scale is computed from it and would
    // otherwise keep its old value.
    UpdateViewScale(&w);
    if (NewRedrawSettings(&w.redrawSettings) != 0) return false;
    if (NewRedrawBuffer(&w.redrawBuffer) != 0) return false;
    // Cleared first because only document slots go on to allocate criteria; lower slots keep null,
    // which the later clean-up has to accept.
    w.selectionCriteria = nullptr;
    w.criteriaWord = 0;
    if (slot >= kFirstDocumentSlot && NewSelectionCriteria(&w.selectionCriteria, 10, 10, 20) != 0) return false;
    if (NewAttributeTagTable(&w.attributeTable) != 0) return false;
    // The light list's callbacks mark a deleted light dead, so that renders pass it by,
    // and tell lights of equal names but other parameters apart when lights are merged.
    if (NewLightList(&w.lights) != 0 || !(w.surfaceStyles = NewNamedList(kSurfaceStyleItemSize))) return false;
    if (!(w.lightSettings = Allocate<LightListSettings>())) return false;
    // A white ambient light at a tenth, and no sun.
    const float white = 1.0f;
    // The values are 32-bit integers that carry the bits of a float. Copying the bytes stores 1.0f
    // as 0x3F800000, where a plain assignment would store the integer 1.
    for (std::int32_t& v : w.lightSettings->values) std::memcpy(&v, &white, sizeof v);
    w.lightSettings->level = 0.1f;
    w.lightSettings->sunLight = -1;
    // Both states start from the template's first one; the template never has a second.
    for (std::uint8_t*& state : w.renderSceneStates)
      if (!(state = CopyBlock(gWindowTemplate->renderSceneStates[0], kRenderSceneStateSize))) return false;
    if (!(w.objectNameCounter = NewCell(0)) || !(w.groupNameCounter = NewCell(0))) return false;
    if (!(w.groupAttributes = Allocate<AttributeStore>())) return false;
    InitAttributeStore(w.groupAttributes);
  }
  // Naming the root is the last step, and a failure here counts as a failed build like the others.
  return SetGroupName(slot, 0, kTagName, "Group Root") == 0;
}

}  // namespace

// The scale is model units per unit of screen length: a view 100 wide over 800 pixels at 96 pixels
// per inch gives 100 / 800 * 96 = 12. With no pixel width or no resolution the previous scale
// stays, which avoids dividing by zero.
void UpdateViewScale(WindowRecord* window) {
  WindowRecord& w = *window;
  w.viewWidth = w.viewRect[2] - w.viewRect[0];
  w.pixelWidth = static_cast<std::int16_t>(w.drawingRect.right - w.drawingRect.left);
  w.viewHeight = w.viewRect[3] - w.viewRect[1];
  w.pixelHeight = static_cast<std::int16_t>(w.drawingRect.bottom - w.drawingRect.top);
  if (w.pixelWidth > 0 && w.pixelsPerInch && *w.pixelsPerInch > 0)
    w.currentScale = w.viewWidth / w.pixelWidth * *w.pixelsPerInch;
}

// Can be called again to return the template to the built-in defaults. It resets the global redraw
// and setup defaults as well. Windows that already exist are not touched, since they hold copies.
void InitWindowTemplate() {
  if (!gWindowTemplate) {
    gWindowTemplate = Allocate<WindowRecord>();
    if (!gWindowTemplate) return;
  }
  WindowRecord& t = *gWindowTemplate;
  // The three blocks the template owns are held in locals across the memset. Without that, every
  // reset would lose them and allocate new ones.
  HiddenScene* sceneState = t.sceneState;
  std::int32_t* flags = t.project.projectFlags;
  std::uint8_t* renderState = t.renderSceneStates[0];
  std::memset(&t, 0, sizeof t);
  if (!sceneState) sceneState = NewHiddenScene(nullptr);
  if (!flags) flags = NewCell(0);
  if (!renderState) renderState = Allocate<std::uint8_t>(kRenderSceneStateSize);
  t.sceneState = sceneState;
  t.project.projectFlags = flags;
  t.renderSceneStates[0] = renderState;
  // A kept scene may have been changed since it was made, so these settings are taken again from a
  // freshly constructed one.
  if (sceneState) {
    const HiddenScene fresh;
    sceneState->shadowIntensity = fresh.shadowIntensity;
    std::memcpy(sceneState->memoryBytes, fresh.memoryBytes, sizeof fresh.memoryBytes);
  }
  gRedrawDefaults = kBuiltInRedrawDefaults;
  gSetupDefaults = BuiltInSetupDefaults();

  t.slotState = kSlotFree;
  for (std::int16_t& f : t.viewChanged) f = 1;
  t.viewHistoryIndex = -1;
  // Left and top rulers with numbers, automatic increments, one-unit modules.
  t.rulers.flags = kRulerLeft | kRulerTop | kRulerShowText | (1u << kRulerModeShift) | kRulerLinkModules;
  t.rulers.module[0] = t.rulers.module[1] = 1;
  t.rulers.divisions[0] = t.rulers.divisions[1] = 4;
  t.rulers.subdivisions[0] = t.rulers.subdivisions[1] = 2;
  // The first three values are the lower corner and the last three the upper, giving a cube of
  // 192000 units centred on the origin.
  for (int i = 0; i < 3; ++i) {
    t.worldExtent[i] = -96000.0;
    t.worldExtent[3 + i] = 96000.0;
  }
  // 60, 0 and 30 degrees, in radians.
  SetAngles(t, 1.0471975511965976, 0.0, 0.5235987755982988);
  t.outerRect = {-2000, -2000, 2000, 2000};
  // The screen's bounds, inset for the frame.
  win32::RECT screen = MainScreenBounds();
  t.defaultWindowRect = {screen.left + 33, screen.top + 40, screen.right - 3, screen.bottom - 3};
  t.planeDisplay[0] = 1;
  t.activePlane = 0;
  t.planeLock = 0;
  t.planeWord = -1;
  t.standardView = -1;
  const std::int16_t viewWords[5] = {355, 12, 10, -1, -1};
  std::memcpy(t.viewWords, viewWords, sizeof viewWords);
  t.displayMode = kDisplayWireFrame;
  const std::uint8_t options[15] = {1, 2, 4, 0, 4, 5, 7, 0, 255, 0, 0, 0, 0, 1, 0};
  std::memcpy(t.modeOptions, options, sizeof options);
  // Option bytes 5 and 6 live in their own fields: "Preresolve" and "Render Transparent
  // Objects Solid"; Quick Paint's "Show Color", "Render Transparent Objects Solid" and
  // "Show Edges".
  t.surfaceRenderOptions = options[5];
  t.quickPaintOptions = options[6];
  t.displayFloat = 12.0f;
  const double doubles[5] = {0.7853981633974483, 1.0, 1.0, 0.5235987755982988, 24.0};
  std::memcpy(t.displayDoubles, doubles, sizeof doubles);
  // Only the three standard planes are reset by index; the fourth is the arbitrary plane and just
  // gets its code.
  for (std::int16_t k = 0; k < 3; ++k) ResetStandardPlane(&t.planes[k], k);
  t.planes[3].planeCode = kPlaneCodeArbitrary;
  t.hither = 144.0;
  t.yon = 2000.0;
  t.viewAngle = 0.5236;
  t.centreOfInterest = {0, 0, 0};
  t.viewPoint = {0, 0, 700};
  t.perspectivePoints[0] = {64, -32, 0};
  t.perspectivePoints[1] = {472, -204, 300};
  t.spin = 1.5707963267948966;
  t.spinLimit = 2.443460952792061;
  t.lastProjection = -1;
  t.projectionCapacity = 0;
  t.project.spareWord = 0;
  // 11 is 8 + 2 + 1, so bit 8 is on here, but BuildProject sets or clears it again for each
  // project.
  if (flags) *flags = 11;
  t.inclinationX = 0.5235987755982988;
  t.inclinationY = 1.0471975511965976;
  t.viewRotation = 0;
  t.isoScaleX = t.isoScaleY = t.isoScaleZ = 1.0;
  t.obliqueInclination = 0.7853981633974483;
  t.obliqueRotation = 0;
  t.obliqueScale = 1.0;
  // A new scene: last object -1, shadow intensity 0.5, brightness -1 (NewHiddenScene).
  ApplyUnitDefaultsToWindow(&t, gDefaultUnitFormat.unitType);
  ClearPreviewBuffer(&t.cursorPreview);
  ClearPreviewBuffer(&t.dragPreview);
  ClearPreviewBuffer(&t.sharedPreview);
}

// Adds n empty slots and returns 0, or 1 when n is not positive or memory runs out. Existing slots
// keep their numbers and contents, but their addresses may change.
std::int16_t GrowWindowRecords(std::int16_t n) {
  if (n <= 0) return 1;
  std::int32_t count = gWindowSlotCount + n;
  // Slot numbers are 16-bit, so the total may not pass 32767: 32760 slots plus 10 more is refused.
  if (count > INT16_MAX) return 1;
  if (!gWindowRecords) {
    gWindowRecords = reinterpret_cast<WindowRecord*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(WindowRecord) * count)));
    if (!gWindowRecords) {
      MemError();
      ReportMemoryError(-1, -1);
      return 1;
    }
  } else {
    // Works on a copy of the pointer, so gWindowRecords and the slot count still describe the old
    // array if resizing fails.
    auto p = reinterpret_cast<Ptr>(gWindowRecords);
    if (ResizePtr(&p, static_cast<std::int32_t>(sizeof(WindowRecord) * count)) != noErr) {
      MemError();
      return 1;
    }
    gWindowRecords = reinterpret_cast<WindowRecord*>(p);
    // Clears only the added records, starting at the old count, which is why gWindowSlotCount is
    // raised last.
    std::memset(&gWindowRecords[gWindowSlotCount], 0, sizeof(WindowRecord) * n);
  }
  gWindowSlotCount = static_cast<std::int16_t>(count);
  return 0;
}

// Prefers a freed slot and otherwise raises gHighestWindowSlot by one; -1 means the array must
// grow first. The slot is not marked as taken: until its slotState changes, another call can
// return the same one.
std::int16_t FindFreeWindowSlot() {
  for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot && s < gWindowSlotCount; ++s)
    if (gWindowRecords[s].slotState == kSlotFree) return s;
  if (gHighestWindowSlot < gWindowSlotCount - 1) {
    ++gHighestWindowSlot;
    if (gHighestWindowSlot < kFirstDocumentSlot) gHighestWindowSlot = kFirstDocumentSlot;
    return gHighestWindowSlot < gWindowSlotCount ? gHighestWindowSlot : -1;
  }
  return -1;
}

// Counts freed slots plus those never handed out, without reserving any. With 10 slots, 6 the
// highest used and one freed document slot below it, the count is 1 + 3 = 4.
bool HasFreeWindowSlots(std::int16_t n) {
  std::int32_t free = 0;
  for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot && s < gWindowSlotCount; ++s)
    if (gWindowRecords[s].slotState == kSlotFree) ++free;
  std::int32_t firstUnused = gHighestWindowSlot + 1 < kFirstDocumentSlot ? kFirstDocumentSlot : gHighestWindowSlot + 1;
  if (gWindowSlotCount > firstUnused) free += gWindowSlotCount - firstUnused;
  return free >= n;
}

// Gives the slot a new, empty project and returns 0, or -1 on failure with the slot emptied again.
// It does not change slotState, which the template sets to kSlotFree, so marking the slot as used
// is left to the caller.
std::int16_t InitWindowRecord(std::int16_t slot, std::int16_t kind) {
  if (!ValidSlot(slot)) return -1;
  CopyTemplate(slot);
  if (!gWindowTemplate) {
    std::memset(&gWindowRecords[slot], 0, sizeof(WindowRecord));
    ReportMemoryError(-1, -1);
    return -1;
  }
  WindowRecord& w = gWindowRecords[slot];
  // A window alone in its project is a ring of one, pointing to itself both ways.
  // InitSharedWindowRecord relies on this when it links a second window in.
  w.previousWindow = w.nextWindow = slot;
  w.kind = kind;
  w.windowNumber = 1;
  w.tilePosition = 0;
  if (kind == kSecondWindowKind && (w.projectionKind & 2)) w.projectionKind &= ~2;
  if (!BuildProject(slot)) {
    ReportMemoryError(-1, -1);
    FreeWindowRecord(slot);
    return -1;
  }
  return 0;
}

// Opens another window on the source's project. The project's blocks are shared by pointer with no
// count of their users, so just one window of the ring may go through FreeWindowRecord; the others
// must be let go with DetachProjectWindow.
std::int16_t InitSharedWindowRecord(std::int16_t source, std::int16_t slot) {
  if (!ValidSlot(source) || !ValidSlot(slot) || source == slot) return -1;
  CopyTemplate(slot);
  WindowRecord& w = gWindowRecords[slot];
  const WindowRecord& s = gWindowRecords[source];
  // The window's own blocks first: it joins the ring only once they all exist.
  bool ok = gWindowTemplate && AllocPickMarkerBuffers(w);
  if (!ok) {
    Release(w.pickMarkers);
    std::memset(&w, 0, sizeof w);
    return -1;
  }
  // On failure the markers are released and the record zeroed, so that nothing copied from the
  // template stays in the slot. The ring has not been touched yet.
  if (std::int16_t err = NewRedrawBuffer(&w.redrawBuffer); err != 0) {
    Release(w.pickMarkers);
    std::memset(&w, 0, sizeof w);
    return err;
  }

  w.kind = s.kind;
  std::int16_t highest = 0;
  std::int16_t r = source;
  // Walks the ring once from the source. The slot count limits the walk, so a damaged ring cannot
  // make it run for ever. The new number is one above the highest: windows 1, 2 and 4 give 5, and
  // the gap at 3 stays.
  for (std::int16_t k = 0; k < gWindowSlotCount; ++k) {
    if (gWindowRecords[r].windowNumber > highest) highest = gWindowRecords[r].windowNumber;
    r = gWindowRecords[r].nextWindow;
    if (r == source || !ValidSlot(r)) break;
  }
  w.windowNumber = static_cast<std::int16_t>(highest + 1);
  w.tilePosition = 0;

  // Shared with the source.
  w.project = s.project;
  w.journal = s.journal;
  w.journalEnd = s.journalEnd;
  w.journalNewest = s.journalNewest;
  w.undoNames = s.undoNames;
  w.pickList = s.pickList;
  w.previousPickList = s.previousPickList;
  w.sceneState = s.sceneState;
  w.fontTable = s.fontTable;
  w.colorTable = s.colorTable;
  w.unitFormat = s.unitFormat;
  w.namedViews = s.namedViews;
  w.layers = s.layers;
  w.namedPlanes = s.namedPlanes;
  w.title = s.title;
  w.hasFile = s.hasFile;
  w.modified = s.modified;
  // Unlike the pointers around it this is a plain value, so a later change in one window does not
  // reach the others.
  w.arbitraryPlaneFlag = s.arbitraryPlaneFlag;
  w.symbolLibraries = s.symbolLibraries;
  w.symbolReferences = s.symbolReferences;
  w.redrawSettings = s.redrawSettings;
  w.selectionCriteria = s.selectionCriteria;
  w.criteriaWord = s.criteriaWord;
  w.pixelsPerInch = s.pixelsPerInch;
  w.attributeTable = s.attributeTable;
  w.lights = s.lights;
  w.surfaceStyles = s.surfaceStyles;
  w.lightSettings = s.lightSettings;
  w.renderSceneStates[0] = s.renderSceneStates[0];
  w.renderSceneStates[1] = s.renderSceneStates[1];
  w.objectNameCounter = s.objectNameCounter;
  w.groupNameCounter = s.groupNameCounter;
  w.groupAttributes = s.groupAttributes;

  // The source's view: the planes with their bounds, the view rectangle and its sizes.
  for (int k = 0; k < 4; ++k) w.planes[k] = s.planes[k];
  w.savedArbitraryPlane = s.savedArbitraryPlane;
  std::memcpy(w.viewRect, s.viewRect, sizeof w.viewRect);
  std::memcpy(w.viewBlocks, s.viewBlocks, sizeof w.viewBlocks);
  std::memcpy(w.planeDisplay, s.planeDisplay, sizeof w.planeDisplay);
  w.displayScale = s.displayScale;
  w.currentScale = s.currentScale;
  w.viewWidth = s.viewWidth;
  w.viewHeight = s.viewHeight;
  w.pixelWidth = s.pixelWidth;
  w.pixelHeight = s.pixelHeight;
  w.drawingRect = s.drawingRect;
  // Moves the window 20 to the right and 20 down at the same size, so that it does not cover its
  // source exactly: a left edge of 33 becomes 53.
  w.defaultWindowRect = {s.defaultWindowRect.left + 20, s.defaultWindowRect.top + 20, s.defaultWindowRect.right + 20,
                         s.defaultWindowRect.bottom + 20};
  SetWindowBoundsAndViewRect(&w);
  std::memcpy(w.snapModule, s.snapModule, sizeof w.snapModule);
  std::memcpy(w.gridModule, s.gridModule, sizeof w.gridModule);
  std::memcpy(w.gridDivisions, s.gridDivisions, sizeof w.gridDivisions);
  w.radialSnapDistance = s.radialSnapDistance;
  w.rulers = s.rulers;
  w.rulerOptionFlags = s.rulerOptionFlags;
  w.hideGhosted = s.hideGhosted;
  std::memcpy(w.viewAngles, s.viewAngles, sizeof w.viewAngles);
  // Copied along with the angles they were computed from, which saves another call to SetAngles.
  w.cosX = s.cosX, w.cosY = s.cosY, w.cosZ = s.cosZ;
  w.sinX = s.sinX, w.sinY = s.sinY, w.sinZ = s.sinZ;
  std::memcpy(w.worldAxes, s.worldAxes, sizeof w.worldAxes);
  w.inputPlane = s.inputPlane;
  w.activePlane = s.activePlane;
  w.planeLock = s.planeLock;
  w.planeWord = s.planeWord;
  w.gridSnap = s.gridSnap;
  w.directionSnap = s.directionSnap;
  w.objectSnap = s.objectSnap;
  w.projectionKind = s.projectionKind;
  w.recomputeDisplay = s.recomputeDisplay;
  w.standardView = s.standardView;
  w.negativeSide = s.negativeSide;
  std::memcpy(w.viewWords, s.viewWords, sizeof w.viewWords);
  w.displayMode = s.displayMode;
  w.surfaceRenderOptions = s.surfaceRenderOptions;
  w.quickPaintOptions = s.quickPaintOptions;
  std::memcpy(w.modeOptions, s.modeOptions, sizeof w.modeOptions);
  w.hideGhosted = s.hideGhosted;
  w.clipHitherYon = s.clipHitherYon;
  w.displayFloat = s.displayFloat;
  std::memcpy(w.displayDoubles, s.displayDoubles, sizeof w.displayDoubles);
  w.hither = s.hither;
  w.yon = s.yon;
  w.viewAngle = s.viewAngle;
  w.verticalAngle = s.verticalAngle;
  w.centreOfInterest = s.centreOfInterest;
  w.viewPoint = s.viewPoint;
  std::memcpy(w.perspectivePoints, s.perspectivePoints, sizeof w.perspectivePoints);
  w.spin = s.spin;
  w.spinLimit = s.spinLimit;
  w.inclinationX = s.inclinationX;
  w.inclinationY = s.inclinationY;
  w.viewRotation = s.viewRotation;
  w.isoScaleX = s.isoScaleX;
  w.isoScaleY = s.isoScaleY;
  w.isoScaleZ = s.isoScaleZ;
  w.obliqueInclination = s.obliqueInclination;
  w.obliqueRotation = s.obliqueRotation;
  w.obliqueScale = s.obliqueScale;
  std::memcpy(w.stripChoices, s.stripChoices, sizeof w.stripChoices);
  std::memcpy(w.stripStates, s.stripStates, sizeof w.stripStates);
  w.setupKept = s.setupKept;
  w.displaySettings = s.displaySettings;

  // Linked in right after the source.
  std::int16_t next = s.nextWindow;
  w.previousWindow = source;
  w.nextWindow = next;
  // The old neighbour was read before the source's link is overwritten. With source 3, neighbour 5
  // and slot 7 the order becomes 3, 7, 5. If the source was alone, the neighbour is the source
  // itself, and both its links end up at the new slot.
  gWindowRecords[next].previousWindow = slot;
  gWindowRecords[source].nextWindow = slot;
  return 0;
}

// Lets go of one window while others keep the project open. Pointers to shared blocks are cleared
// without freeing, and only the window's own blocks are released. The ring links are not changed
// here. The result is 0 in every case, also for a slot out of range.
std::int16_t DetachProjectWindow(std::int16_t slot) {
  if (!ValidSlot(slot)) return 0;
  // The render records and the projection cache are dropped first, while the record still has its
  // project pointers.
  if (auto release = gWindowRenderRecords->release) release(slot);
  FreeProjectionCache(slot);
  WindowRecord& w = gWindowRecords[slot];
  ProjectModel empty{};
  w.project = empty;
  w.journal = nullptr;
  w.journalEnd = w.journalNewest = nullptr;
  w.undoNames = nullptr;
  w.pickList = w.previousPickList = nullptr;
  w.sceneState = nullptr;
  w.fontTable = nullptr;
  w.colorTable = nullptr;
  w.unitFormat = nullptr;
  w.namedViews = w.namedPlanes = nullptr;
  w.layers = nullptr;
  w.title = nullptr;
  w.hasFile = w.modified = nullptr;
  w.symbolLibraries = nullptr;
  w.symbolReferences = nullptr;
  w.redrawSettings = nullptr;
  w.selectionCriteria = nullptr;
  w.pixelsPerInch = nullptr;
  w.attributeTable = nullptr;
  w.lights = w.surfaceStyles = nullptr;
  w.lightSettings = nullptr;
  w.renderSceneStates[0] = w.renderSceneStates[1] = nullptr;
  w.objectNameCounter = w.groupNameCounter = nullptr;
  w.groupAttributes = nullptr;
  Release(w.pickMarkers);
  // The underlay's image goes with it.
  if (auto f = gModelCacheReleases->freeUnderlay) f(slot);
  // Frees the underlay record even when no freeUnderlay routine is installed.
  Release(w.underlay);
  FreePreviewBuffer(&w.cursorPreview);
  DisposeRedrawBuffer(&w.redrawBuffer);
  w.slotState = kSlotFree;
  w.window = nullptr;
  return 0;
}

// Frees a window together with its project, so no other window may still share it. It also accepts
// a partly built record, because null fields are skipped. Contents go before the blocks that hold
// them, and the slot is marked free at the end.
void FreeWindowRecord(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  if (auto release = gWindowRenderRecords->release) release(slot);
  if (auto f = gModelCacheReleases->releaseShadowCacheWindow) f(slot);
  {
    WindowRecord& w = gWindowRecords[slot];
    if (slot != kClipboardSlot && w.sceneState) {
      // The clipboard slot may point to this window's scene. That pointer is cleared first, or it
      // would be left pointing to released memory.
      if (gWindowRecords[kClipboardSlot].sceneState == w.sceneState) gWindowRecords[kClipboardSlot].sceneState = nullptr;
      DisposeHiddenScene(w.sceneState);
      w.sceneState = nullptr;
    }
  }
  // The objects go while the group tree, the counters and the attribute store still exist. Both
  // pointers are tested because a build that failed early can have the counter cell without an
  // object array.
  if (gWindowRecords[slot].project.lastObject && gWindowRecords[slot].project.objects) DeleteAllObjects(slot, 1);
  FreeProjectionCache(slot);
  FreeWindowJournal(slot);
  WindowRecord& w = gWindowRecords[slot];
  ProjectModel& p = w.project;
  Release(p.objects);
  Release(p.groupNodes);
  Release(p.workingGroup);
  Release(p.currentGroup);
  Release(p.lastGroupNode);
  Release(p.groupNodeCapacity);
  Release(p.lastObject);
  Release(p.objectCapacity);
  FreeViewList(w.namedViews);
  if (w.layers) Release(w.layers->layers);
  Release(w.layers);
  FreeViewList(w.namedPlanes);
  // The current unit format may be this window's own. It is moved to the default before the block
  // goes, so that later unit conversions do not read released memory.
  if (gCurrentUnitFormat == w.unitFormat) gCurrentUnitFormat = &gDefaultUnitFormat;
  Release(w.unitFormat);
  // This block is a handle, unlike the others, so it needs DisposeHandle and cannot go through
  // Release.
  if (p.settingsBlock) DisposeHandle(p.settingsBlock);
  p.settingsBlock = nullptr;
  Release(p.unitSettings);
  Release(p.projectFlags);
  FreePickList(w.pickList);
  FreePickList(w.previousPickList);
  Release(w.pickMarkers);
  // Takes the slot rather than the table, so it must run while w.fontTable is still set; Release
  // then frees the block itself.
  if (w.fontTable) FreeProjectFontTable(slot, 1);
  Release(w.fontTable);
  FreeColorTable(w.colorTable);
  Release(w.title);
  Release(w.hasFile);
  Release(w.modified);
  // Both tables are passed together before either is released. The style list inside the library
  // table goes next, as its pointer would be lost with that table.
  FreeSymbolTables(w.symbolLibraries, w.symbolReferences);
  if (w.symbolLibraries) FreeNamedList(w.symbolLibraries->styles);
  Release(w.symbolLibraries);
  Release(w.symbolReferences);
  Release(w.pixelsPerInch);
  if (auto f = gModelCacheReleases->freeUnderlay) f(slot);
  Release(w.underlay);
  DisposeSelectionCriteria(&w.selectionCriteria);
  DisposeRedrawBuffer(&w.redrawBuffer);
  DisposeRedrawSettings(&w.redrawSettings);
  FreeAttributeTagTable(&w.attributeTable);
  FreeNamedList(w.lights);
  FreeNamedList(w.surfaceStyles);
  Release(w.lightSettings);
  Release(w.renderSceneStates[0]);
  Release(w.renderSceneStates[1]);
  Release(w.objectNameCounter);
  Release(w.groupNameCounter);
  // Empties the store before its block is released. The objects and their groups are already gone
  // by now.
  if (w.groupAttributes) FreeAttributeStore(w.groupAttributes);
  Release(w.groupAttributes);
  FreePreviewBuffer(&w.cursorPreview);
  FreePreviewBuffer(&w.dragPreview);
  // From here FindFreeWindowSlot can hand the slot out again, and CopyTemplate will overwrite
  // whatever plain values remain in it.
  w.slotState = kSlotFree;
  w.window = nullptr;
}
