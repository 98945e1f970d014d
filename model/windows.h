// Window records: one per window slot (slot 0 the hidden "ClipBoard", slot 1
// "Temp Ruzeri", documents from 2). A record holds everything kept per window;
// the windows showing one project form a ring and share the project's blocks
// (objects, group tree, lists, counters, journal) by pointer, while each keeps
// its own view and caches. Counters live in cells of their own so that every
// window of the ring sees one value.
//
// Field groups that belong to other subsystems are placed here with their
// template defaults; those subsystems give them their meaning.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/planes.h"
#include "model/project.h"
#include "model/projection.h"
#include "model/referenceplanes.h"
#include "model/renderrecords.h"
#include "platform/win32/types.h"
#include "toolbox/upward.h"

struct AttributeStore;
struct AttributeTagTable;
struct LayerList;
struct NamedList;
struct PickList;
struct RedrawBuffer;
struct RedrawSettings;
struct RenderSceneCache;
struct SelectionCriteria;
struct WindowColorTable;
struct FileStreamRecord;
struct UnitFormat;

constexpr std::int16_t kModelWindowKind = 5;
constexpr std::int16_t kSecondWindowKind = 18;  // skipped by redraws and object erasing

constexpr std::int16_t kClipboardSlot = 0;
constexpr std::int16_t kScratchProjectSlot = 1;
constexpr std::int16_t kFirstDocumentSlot = 2;

constexpr std::int16_t kSlotFree = 0;
constexpr std::int16_t kSlotHidden = 1;
constexpr std::int16_t kSlotShown = 2;

constexpr std::uint8_t kDisplayWireFrame = 0;
constexpr std::uint8_t kDisplayHiddenLine = 1;
constexpr std::uint8_t kDisplaySurfaceRender = 2;
constexpr std::uint8_t kDisplayShadedRender = 3;
constexpr std::uint8_t kDisplayQuickPaint = 4;
constexpr std::uint8_t kDisplayLumenField = 5;

constexpr int kViewHistorySize = 30;
constexpr std::int32_t kLightItemSize = 262;
constexpr std::int32_t kSurfaceStyleItemSize = 14776;

// Header of the named-view and named-plane lists (their items are the views').
struct ViewListHeader {
  void* items;
  std::int16_t lastIndex;  // -1 empty
  std::int16_t capacity;
  std::int16_t currentItem;  // -1 none
  std::int16_t word;         // 1
};

// The project's symbol tables (symbols/library/symboldata.h).
struct SymbolLibraryTable;
struct SymbolReferenceTable;

// The title record a project's windows share: the folder and name of its file, or
// the name of a new project.
struct WindowTitleRecord {
  std::int16_t folder;
  unsigned char name[256];  // length-prefixed
  std::uint8_t spare[10];
};
static_assert(sizeof(WindowTitleRecord) == 268);

// Settings a project file carries in a window's set-up record for the display
// modes and the window, which no subsystem reads yet: they are kept so that a
// project is written back as it was read (files/windowsetup.h).
struct WindowSetupKept {
  std::uint8_t displayOption;  // cleared when one of the kept view blocks is degenerate
  std::uint8_t displayOptions[2];
  std::int16_t settingA;
  std::uint8_t byteA;
  double realsA[2];
  std::int16_t settingB;
  std::uint8_t bytesB[2];
  std::uint8_t displayOptionC;
  std::int16_t settingC;
  std::uint8_t bytesC[2];
  std::int32_t valueC;
  double realC;
};

// A window's display-settings block as a project file stores it.
struct DisplaySettingsBlock {
  std::uint8_t options[3];
  std::int16_t word;
  std::int32_t value;
  double real;
};

// A project's light list's own settings: the ambient light and the light that
// casts the shadows.
struct LightListSettings {
  std::int32_t values[3];
  float level;
  std::int16_t sunLight;
};

// The view word holding the axis display flags, and its bits.
constexpr int kAxisFlagsWord = 0;
constexpr std::int16_t kShowWorldAxes = 0x0001;
constexpr std::int16_t kShowGrid = 0x0002;
constexpr std::int16_t kShowCursorPreview = 0x0004;
constexpr std::int16_t kPlaneDisplayTwo = 0x0008;
constexpr std::int16_t kGridFollowsScale = 0x0010;
constexpr std::int16_t kShowPlaneAxes = 0x0100;
constexpr std::int16_t kShowRulers = 0x0200;

struct HiddenScene;
// A window's rulers (44 bytes in the window set-up of a project file).
constexpr std::uint32_t kRulerLeft = 1u << 0;
constexpr std::uint32_t kRulerTop = 1u << 1;
constexpr std::uint32_t kRulerRight = 1u << 2;
constexpr std::uint32_t kRulerBottom = 1u << 3;
constexpr std::uint32_t kRulerRelative = 1u << 4;
constexpr std::uint32_t kRulerPlane = 1u << 5;
constexpr std::uint32_t kRulerUnitMarks = 1u << 8;
constexpr std::uint32_t kRulerShowText = 1u << 9;
constexpr int kRulerModeShift = 12;  // 0 align with the grid module, 1 automatic, 2 set increments
constexpr std::uint32_t kRulerModeMask = 3u << kRulerModeShift;
constexpr std::uint32_t kRulerUserOrigin = 1u << 15;
constexpr std::uint32_t kRulerSubdivisions = 1u << 16;
constexpr std::uint32_t kRulerPlotScale = 1u << 17;
constexpr std::uint32_t kRulerForceAutomatic = 1u << 19;
constexpr std::uint32_t kRulerLinkModules = 1u << 20;
constexpr std::uint32_t kRulerLinkOrigins = 1u << 21;
struct RulerSettings {
  std::uint32_t flags;
  double origin[2];  // horizontal, vertical
  double module[2];
  std::int16_t divisions[2];
  std::int16_t subdivisions[2];
};

struct WindowRecord {
  // Window (the document window's own)
  win32::HWND window;  // null in a free slot
  std::int32_t windowWord;
  win32::HWND horizontalBar;
  win32::HWND verticalBar;
  // Drag previews (own)
  PreviewBuffer cursorPreview;  // the 3D cursor
  PreviewBuffer dragPreview;
  PreviewBuffer sharedPreview;  // a view of another window's drag preview
  // Identity
  std::int16_t kind;       // 5 model window, 18 the second kind, -1 until a file sets it
  std::int16_t slotState;  // 0 free, 1 hidden update-only, 2 shown
  std::int16_t windowNumber;
  std::int16_t tilePosition;  // 0 untiled, 1-4 quadrant
  std::int16_t active;
  // Project ring: a window alone points to itself twice.
  std::int16_t previousWindow;
  std::int16_t nextWindow;
  // View (the views give these fields their meaning)
  std::int16_t viewChanged[4];
  std::int16_t iconStripState;
  // The window strip as this window shows it: per strip entry, the shown entry of its
  // group and the entry's state (the strip palette itself is shared by every window).
  std::int16_t stripChoices[8];
  std::int16_t stripStates[8];
  double viewRect[4];  // xmin, ymin, xmax, ymax in view coordinates
  double viewBlocks[3][4];
  double worldExtent[6];  // minimum x, y, z, then maximum x, y, z
  // Perspective windows only: look-at x projection and the window matrix with the
  // window's own hither and yon, the wide pair (hither 1e-4, yon 1e7) that
  // ProjectToView uses, and two inverses.
  Matrix4 viewProjection;
  Matrix4 windowMatrix;
  Matrix4 wideViewProjection;
  Matrix4 wideWindowMatrix;
  Matrix4 wideViewProjectionInverse;
  Matrix4 wideCombinedInverse;  // of wideViewProjection x wideWindowMatrix
  double activePlaneInView[4];  // a x + b y + c z + d = 0, (a, b, c) a unit vector
  // Selection
  PickList* pickList;          // shared
  PickList* previousPickList;  // shared: the selection before the last change
  std::int32_t preHighlight[4];  // -100 none
  Point preHighlightPoint;       // its window point, where the snap cross stands
  std::uint8_t* pickMarkers;     // own: two 102-byte blocks of saved pixels
  // View history
  std::int16_t viewHistoryIndex;  // -1..29
  double viewHistory[kViewHistorySize][4];
  // Window geometry
  win32::RECT drawingRect;  // window pixels: the window less scroll bars, strip and rulers
  win32::RECT outerRect;
  win32::RECT defaultWindowRect;  // global coordinates
  win32::RECT stripRect;  // the window-strip icons along the bottom edge
  // Unit-dependent steps, from the unit defaults of the window's system.
  double snapModule[3];
  double gridModule[3];  // follow the display scale when the window asks so
  double gridDivisions[3];  // counts kept as doubles
  double radialSnapDistance;
  RulerSettings rulers;
  double viewAngles[3];  // about x, y, z, in radians
  // What ProjectToView turns with; their source depends on the projection kind.
  double cosX, cosY, cosZ;
  double sinX, sinY, sinZ;
  AxisLineRecord worldAxes[3];
  std::int16_t planeDisplay[4];
  std::int16_t inputPlane;   // the plane (0-3) the last unprojection used
  std::int16_t activePlane;  // 0-3 the plane; 4-7 the same with input along its z axis
  std::int16_t shapeInput;   // 1 while a shape is input, 2 when it keeps the plane tools usable
  std::int16_t planeLock;
  std::int16_t planeWord;
  std::int16_t gridSnap;
  std::int16_t directionSnap;
  std::int16_t objectSnap;
  std::int16_t projectionKind;    // 0 axonometric; flags 1 isometric, 2 perspective, 4 oblique
  std::int16_t recomputeDisplay;  // 1: a composed display must be recomputed
  std::int16_t standardView;      // -1 free angles; 0 XY, 1 YZ, 2 ZX, 3 the plane projection
  std::uint8_t negativeSide;      // the standard view looks from the negative side
  std::int16_t sceneChanged;      // read and cleared by the scene composer
  std::int16_t viewWords[5];  // [kAxisFlagsWord] the axis display flags (kShowWorldAxes ...)
  // Display
  std::uint8_t displayMode;
  std::uint8_t surfaceRenderOptions;
  std::uint8_t quickPaintOptions;
  std::uint8_t modeOptions[15];  // [0] the wire-frame options, [2] the display flags
  std::uint8_t hideGhosted;      // the Edit menu's "Hide Ghosted"
  std::uint8_t clipHitherYon;    // "Clip Hither/Yon" of the perspective dialogs
  float displayFloat;
  double displayDoubles[5];
  double displayScale;  // the user's scale, model units per inch of screen
  double currentScale;  // the scale the view shows now
  double viewWidth;
  double viewHeight;
  std::int16_t pixelWidth;
  std::int16_t pixelHeight;
  // Reference planes XY, YZ, ZX and arbitrary, then a saved arbitrary plane.
  ReferencePlane planes[4];
  ReferencePlane savedArbitraryPlane;
  // Perspective
  double hither;
  double yon;
  double viewAngle;      // half the horizontal field of view
  double verticalAngle;  // viewAngle / aspect, written by BuildViewMatrices
  ModelPoint centreOfInterest;
  ModelPoint viewPoint;  // the eye
  ModelPoint perspectivePoints[2];  // the cone of vision's two further handles
  double spin;  // roll about the line of sight
  double spinLimit;
  // The cone of vision's Top, Front and Right Side view rectangles, kept from one cone
  // edit to the next once the project has objects (coneViewsSet).
  double coneViewRects[3][4];
  std::uint8_t coneViewsSet;
  // Underlay and images
  void* underlay;  // own, null when none
  // Display buffer: the image files of the last hidden-line, shaded or LumenField display.
  std::int16_t imageValid;            // 1 when an image file was last closed without an error
  std::int16_t imageShowsWholeModel;  // the view held every visible object when the image was made
  std::int16_t imageDisplayMode;      // the display mode the base image was made in
  std::int16_t currentImageNumber;    // the image the next create, open or delete addresses
  std::int16_t addedImageCount;       // images of region renders drawn over the base image
  double imageViewRect[4];            // the view rectangle when the image was made
  win32::RECT projectionCacheRect;
  // Title and modification (shared)
  std::uint8_t* title;  // 268 bytes
  std::int16_t* hasFile;
  std::int16_t* modified;
  // Projection cache (own)
  std::int32_t lastProjection;  // -1 empty
  std::int32_t projectionCapacity;
  ProjectionRecord* projections;
  // Undo journal (shared)
  FileStreamRecord* journal;  // the journal file record
  std::int32_t* journalEnd;     // position just behind the newest step
  std::int32_t* journalNewest;  // header position of the newest step, -1 none
  std::uint8_t* undoNames;      // six name bytes
  // Lists (shared)
  UnitFormat* unitFormat;
  WindowColorTable* colorTable;  // the project's, shared
  ViewListHeader* namedViews;
  LayerList* layers;
  ViewListHeader* namedPlanes;
  std::int16_t arbitraryPlaneFlag;  // 1 when the active plane code is 3 or 7
  // Project model (shared)
  ProjectModel project;
  // Project tables (shared but the redraw buffer)
  HiddenScene* sceneState;  // shared by the project's windows; null in slot 0
  std::uint8_t* fontTable;   // 20 bytes
  SymbolLibraryTable* symbolLibraries;
  SymbolReferenceTable* symbolReferences;
  RedrawSettings* redrawSettings;  // the project's
  RedrawBuffer* redrawBuffer;      // own
  SelectionCriteria* selectionCriteria;
  std::int32_t criteriaWord;
  double* pixelsPerInch;  // screen pixels per inch, or per centimetre in metric projects
  AttributeTagTable* attributeTable;
  NamedList* lights;
  NamedList* surfaceStyles;
  std::uint8_t* renderSceneStates[2];
  // Undo counters (the object-name and group-name counters) and group attributes (shared)
  std::int32_t* objectNameCounter;
  std::int32_t* groupNameCounter;
  AttributeStore* groupAttributes;
  // Isometric and oblique projections
  double inclinationX;  // "Inclination Angle"
  double inclinationY;
  double viewRotation;  // "View Rotation"
  double isoScaleX;     // "Isometric Scale"
  double isoScaleY;
  double isoScaleZ;
  double obliqueInclination;
  double obliqueRotation;
  double obliqueScale;
  // Update deferral
  std::int16_t deferredCount;
  void* deferredRegion;
  // The display mode the redraw restores.
  std::uint8_t restoreDisplayMode;
  // Shell: option flags, what the last draw did, and the screen under the window.
  std::int16_t rulerOptionFlags;  // 2: rulers shown
  std::uint8_t lastDrawnMode;
  std::int16_t screenDepth;
  std::int16_t extraFlags;  // 2: an image viewer
  double cachedViewRect[4];  // the view rectangle when the projections were last brought up to date
  WindowSetupKept setupKept;
  DisplaySettingsBlock displaySettings;
  LightListSettings* lightSettings;  // shared, beside the lights
  // Render settings (own): the LumenField and shaded blocks, and the records the
  // render set-up makes on first need and frees with the window.
  RenderSettings renderSettings;
  ShadedRenderSettings shadedSettings;
  EnvironmentSettings* environment;
  RenderSceneCache* renderScene;
};

inline WindowTitleRecord* TitleRecordOf(const WindowRecord& w) { return reinterpret_cast<WindowTitleRecord*>(w.title); }

extern WindowRecord* gWindowRecords;
extern std::int16_t gWindowSlotCount;
extern std::int16_t gHighestWindowSlot;
extern std::int16_t gCurrentWindow;
extern WindowRecord* gWindowTemplate;

// Builds (or resets) the template every new record is copied from, with the redraw and
// set-up defaults and the scene options that go with it: all that a preferences file's
// project options replace comes back to the built-in values.
void InitWindowTemplate();
std::int16_t GrowWindowRecords(std::int16_t n);
std::int16_t FindFreeWindowSlot();
bool HasFreeWindowSlots(std::int16_t n);
// A new project in a slot: counters, lists, journal, the group root named "Group Root".
std::int16_t InitWindowRecord(std::int16_t slot, std::int16_t kind);
// A further window on the source window's project, linked into its ring. A failure is not
// reported here: each caller tells it once, in its own words.
std::int16_t InitSharedWindowRecord(std::int16_t source, std::int16_t slot);
// Ends a window that shares its project, leaving the project alone.
std::int16_t DetachProjectWindow(std::int16_t slot);
// Frees a project's last window with the whole project.
void FreeWindowRecord(std::int16_t slot);
// viewWidth, viewHeight, pixelWidth, pixelHeight and currentScale from the view and
// drawing rectangles.
void UpdateViewScale(WindowRecord* window);
// What a window's surface-style list asks of the style records (installed by
// InstallSurfaceStyleListRoutines, materials/styles.h); with none, a list's plain behaviour.
struct SurfaceStyleListRoutines {
  // ReleaseSurfaceStyle: frees what a style holds.
  NamedListDisposeProc dispose;
  // StyleItemsEqual: two styles with the same parameters.
  NamedListEqualProc equal;
  // ReplaceStyleReferences: the objects that use a style take another.
  NamedListReplaceProc replace;
  // MayDeleteSurfaceStyle: whether the style may go (asked of the user when in use).
  NamedListMayDeleteProc mayDelete;
};
extern UpwardInterface<SurfaceStyleListRoutines> gSurfaceStyleListRoutines;
