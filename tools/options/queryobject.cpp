/*
 * Runs dialog 6005, which shows one object's name, type, layer, colour, counts and attributes and
 * measures it on request. Open marks the journal, records an undo step and fills the items; layer
 * and colour edits then go straight into the object, and Finish keeps them or returns to the mark.
 * The state is the single gObject, so it is copied around nested dialogs. Measures are cached in
 * globals, with one mask for what is asked and another for what is done. C-curve and C-mesh
 * options stay in shared globals until Finish rebuilds the object and puts the globals back.
 */
#include "tools/options/queryobject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "base/units.h"
#include "materials/attributes.h"
#include "materials/styles.h"
#include "model/cmesh.h"
#include "model/colors.h"
#include "model/journalmark.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/directions.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancetransform.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "tools/options/attributedialogs.h"
#include "tools/options/optiondialogs.h"
#include "tools/options/queryhooks.h"
#include "tools/options/querytool.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"
#include "views/objectdraw.h"

// Each member may be null, so callers here test it before the call; a missing one counts as no
// change.
UpwardInterface<QueryRebuilds> gQueryRebuilds("QueryRebuilds");

// What is asked: 1 counts non-planar faces, 2 takes the surface area, 4 the volume. The starting 7
// asks for all three.
std::uint8_t gQueryCalculations = 7;
// What is done, in a different bit order from the asked mask: 1 is the area, 2 the volume, 4 the
// face count. Asked bits 1, 2, 4 therefore pair with done bits 4, 1, 2.
std::uint8_t gQueryCalculated = 0;
// Menu item numbers of the two unit pop-ups. They change only the factor at display; the stored
// area and volume stay unscaled.
std::uint8_t gObjectAreaUnit = 2, gObjectVolumeUnit = 2;
double gObjectSurfaceArea = 0, gObjectVolume = 0;
// A full count only while done bit 4 is set; a volume-only run stops at the first non-planar face
// and leaves 1 here.
std::int32_t gNonPlanarFaceCount = 0;
// Dialog item, colour and text of the coloured rows: non-planar count, area, volume, well-formed.
// Code below uses these positions 0 to 3 directly, so the order must stay.
QueryRow gQueryObjectRows[4] = {{24, 1, " "}, {28, 1, " "}, {31, 1, " "}, {16, 1, " "}};

namespace {

constexpr std::int16_t kObjectTexts = 1054;
constexpr std::int16_t kObjectWarning = 12;

// The resource string carries its length in the first byte and no closing zero, so the text starts
// at byte 1 and is built from that length.
std::string ObjectText(std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, kObjectTexts, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Without a unit format this is false, and the factors below take their non-metric values.
bool ObjectMetric() { return gCurrentUnitFormat && gCurrentUnitFormat->unitType == 1; }

}  // namespace

// Writes the face, edge and point texts, each cut to 63 characters. The face text also tells how
// many faces are smooth.
void FormatObjectInfoTexts(std::int16_t window, const ObjectRecord* object, bool* wellFormed, char texts[3][64]) {
  ObjectCounts counts;
  // An instance shows its definition's current level.
  const std::int32_t index =
      object->symbol && gWindowRecords && window >= 0 ? static_cast<std::int32_t>(object - gWindowRecords[window].project.objects) : -1;
  // The instance path needs the object's own index, found from its place in the window's array. An
  // object that is no instance, or comes without a window, has index -1 and is counted directly.
  if (index >= 0 && index <= *gWindowRecords[window].project.lastObject)
    SymbolInstanceCounts(window, index, &counts);
  else
    AddObjectCounts(object, &counts);
  const long faces = counts.faces, smooth = counts.smoothFaces, edges = counts.edges;
  *wellFormed = counts.wellFormed;
  char count[64];
  FormatQueryCount(faces, count, sizeof count);
  std::string note;
  // Testing for zero first makes an object without faces take the "none smooth" text. With 10
  // faces, 4 of them smooth, the note is " (6", text 15, "4", text 16.
  if (smooth == 0)
    note = ObjectText(13);
  else if (smooth == faces)
    note = ObjectText(14);
  else
    note = " (" + std::to_string(faces - smooth) + ObjectText(15) + std::to_string(smooth) + ObjectText(16);
  std::snprintf(texts[0], 64, "%s%s", count, note.c_str());
  FormatQueryCount(edges, texts[1], 64);
  FormatQueryCount(counts.points, texts[2], 64);
}

// Fills eight texts in the order of the dialog's items from kAttributesFirst on. Slots 0 and 6
// turn their flag round, because the flag says "no shadows" or "not snapable" while the row states
// the positive.
void FormatObjectAttributeTexts(std::int16_t, const ObjectRecord* object, char texts[8][64]) {
  const ObjectRecord& o = *object;
  const std::int16_t flags = GetObjectAttributeShort(&o, kTagObjectFlags);
  const std::string yes = ObjectText(3), no = ObjectText(4);
  auto put = [&](int i, bool on) { std::snprintf(texts[i], 64, "%s", (on ? yes : no).c_str()); };
  put(0, !(flags & kObjectCastsNoShadows));
  put(1, flags & kObjectGhosted);
  SmoothingOptions s{};
  std::string smooth;
  // A nonzero result means there are no smoothing options to read; that and a cleared smooth-shade
  // flag both give text 45.
  if (GetObjectSmoothing(&o, o.ring, &s) != 0 || !(s.flags & kSmoothShadeFlag)) {
    smooth = ObjectText(45);
  } else if (s.flags & kSmoothAllFlag) {
    smooth = ObjectText(40);
  } else {
    // The criteria can be combined, so those set are joined with text 42 between them: angle and
    // sides together give text 41, text 42, text 44.
    const std::int32_t bits[3] = {kSmoothAngleFlag, kSmoothSpecifiedFlag, kSmoothSidesFlag};
    const std::int16_t words[3] = {41, 43, 44};
    for (int i = 0; i < 3; ++i) {
      if (!(s.flags & bits[i])) continue;
      if (!smooth.empty()) smooth += ObjectText(42);
      smooth += ObjectText(words[i]);
    }
    // Smooth shading switched on with no criterion set reads the same as smoothing off.
    if (smooth.empty()) smooth = ObjectText(45);
  }
  std::snprintf(texts[2], 64, "%s", smooth.c_str());
  put(3, flags & kObjectTransparent);
  // A zero result means a mapping was found, hence the comparison; the decals row works the same
  // way.
  put(4, GetTextureMapping(&o, o.ring, nullptr) == 0);
  put(5, flags & kObjectLocked);
  put(6, !(flags & kObjectNotSnapable));
  put(7, GetObjectDecals(&o, o.ring, nullptr) == 0);
}

// Works out the measures asked for in gQueryCalculations, leaving results, done bits, row colours
// and row texts in the globals that ShowRows reads. Planarity comes first because the area's
// colour and the volume depend on it.
void CalculateObjectMeasures(std::int16_t window, const ObjectRecord* object) {
  const ObjectRecord& o = *object;
  bool planarTested = false, allPlanar = true;
  QueryRow* rows = gQueryObjectRows;
  // Mask 5 covers the count and the volume: a volume needs the planarity test even when the count
  // is not asked. A finished count is reused until its done bit is cleared.
  if ((gQueryCalculations & 5) && !(gQueryCalculated & 4)) {
    planarTested = true;
    gNonPlanarFaceCount = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      SpinBusyCursor(1);
      const std::int32_t k = o.faces[f].firstOutline;
      std::int32_t segments = 0;
      // A face with one outline (its next is itself) of three segments that closes is a triangle,
      // and three points always lie in one plane, so the planarity test is skipped.
      const bool triangle = k >= 0 && o.outlines[k].next == k && CountOutlineSegments(&o, k, &segments) == 3 &&
                            o.segments[o.outlines[k].firstSegment].previous >= 0;
      if (triangle || QueryFacePlanar(&o, f, gStrictPlanarity)) continue;
      ++gNonPlanarFaceCount;
      allPlanar = false;
      // For the volume alone, one non-planar face settles the matter. The count is then partial,
      // which is why done bit 4 is set only when the count was asked.
      if (!(gQueryCalculations & 1)) break;
    }
    if (gQueryCalculations & 1) gQueryCalculated |= 4;
    rows[0].color = allPlanar ? 1 : 12;
  } else if (gQueryCalculated & 4) {
    planarTested = true;
    allPlanar = gNonPlanarFaceCount == 0;
  }
  // The row starts in colour 12 and returns to 1 only if no tested face was non-planar; the area
  // itself is summed either way.
  rows[1].color = 12;
  if (gQueryCalculations & 2) {
    gObjectSurfaceArea = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      std::int32_t edges = 0, holes = 0;
      double holeArea = 0;
      gObjectSurfaceArea += FaceAreaInOwnPlane(window, &o, f, &edges, &holes, &holeArea, nullptr, -1);
    }
    gQueryCalculated |= 1;
    // An untested planarity counts as all planar.
    if (allPlanar) rows[1].color = 1;
  }
  rows[2].color = 12;
  if (gQueryCalculations & 4) {
    ObjectCounts counts;
    AddObjectCounts(&o, &counts);
    const bool wellFormed = counts.wellFormed;
    // A volume is taken only for a well-formed object whose faces were all found planar. An
    // aborted calculation leaves gObjectVolume and the done bit as they were, with the row in
    // colour 12.
    if (wellFormed && planarTested && allPlanar) {
      std::int16_t aborted = 0;
      const double volume = ObjectVolume(&o, &aborted);
      if (!aborted) {
        gObjectVolume = volume;
        gQueryCalculated |= 2;
        rows[2].color = 1;
        std::snprintf(rows[2].text, sizeof rows[2].text, " ");
      }
    } else {
      // Clearing the done bit hides any earlier number, so that ShowRows can put the reason there:
      // text 21 for an object that is not well formed, 22 for non-planar faces.
      gQueryCalculated &= ~2;
      std::snprintf(rows[2].text, sizeof rows[2].text, "%s", ObjectText(wellFormed ? 22 : 21).c_str());
    }
  }
  SpinBusyCursor(2);
}

// Copies the window's surface styles so that a cancel can bring them back. False means the copy
// failed and nothing is left allocated; a window without styles gives true and an empty copy.
bool KeepQueryStyles(QueryStyleCopy* copy, std::int16_t window) {
  *copy = QueryStyleCopy{};
  if (window < 0 || !gWindowRecords || !gWindowRecords[window].surfaceStyles) return true;
  if (CreateSurfaceStyleList(&copy->styles) != 0) return false;
  if (CopyNamedList(gWindowRecords[window].surfaceStyles, copy->styles) != 0) {
    DisposeSurfaceStyleList(&copy->styles);
    return false;
  }
  // Set last, so the copy names a window only once its list is complete.
  copy->window = window;
  return true;
}

// Ends the copy on both ways out of the dialog; only a cancel writes it back over the window's
// styles. With no list held it does nothing.
void EndQueryStyles(QueryStyleCopy* copy, bool restore) {
  if (!copy->styles) return;
  if (restore && copy->window >= 0 && gWindowRecords[copy->window].surfaceStyles)
    CopyNamedList(copy->styles, gWindowRecords[copy->window].surfaceStyles);
  DisposeSurfaceStyleList(&copy->styles);
  *copy = QueryStyleCopy{};
  RefreshListPalette(kStylesListPalette);
}

// ---------------------------------------------------------------------------------------------
// Dialog 6005

namespace queryobject {

constexpr std::int16_t kName = 5, kKindButton = 10, kType = 13, kWellFormed = 16, kEdit = 19;
constexpr std::int16_t kNonPlanarBox = 22, kNonPlanarRow = 24, kStrict = 25, kAreaBox = 26, kAreaRow = 28;
constexpr std::int16_t kVolumeBox = 29, kVolumeRow = 31, kCalculate = 34;
// First items of two consecutive runs filled by index, 40 to 42 and 60 to 67; the dialog resource
// must keep them unbroken and in the order of the format functions.
constexpr std::int16_t kInfoFirst = 40, kAttributesFirst = 60;
constexpr std::int16_t kLayerTitle = 7, kAreaTitle = 32, kVolumeTitle = 33;
constexpr std::int16_t kLayerMenu = 266, kAreaMenu = 263, kVolumeMenu = 264;
constexpr std::int16_t kLayerSlot = 1, kAreaSlot = 2, kVolumeSlot = 3;
constexpr std::int16_t kSwatch = 9;
void AttachObjectPopups(DialogPtr d);
// The rectangle PlaceColorSwatchItem returned, shared by drawing and hit testing so that both use
// the same area.
Rect gObjectSwatch{};

// What the open dialog must remember: where to return on cancel, the values to compare against on
// OK, and which edits were made in nested dialogs.
struct ObjectState {
  std::int16_t window = -1;
  JournalMark p0;  // the journal, its names and the Edit menu before the dialog's step
  // Values at opening. The object is edited in place, so these are what Finish compares it with to
  // find out whether anything changed.
  std::int16_t flags = 0, color = 0, layer = 0;
  char name[32] = {};
  bool attributesEdited = false;
  bool optionsChanged = false;
  // Also 35, a symbol instance, whose options are dialog 5083.
  std::int16_t kind = 0;  // 0 none, 17 text, 18 rounding, 19 C-curve, 20 C-mesh
  // Set when 5062 or 5063 ended with OK. The rebuild itself waits for Finish, so a cancel has no
  // new shape to take back.
  bool applyControls = false;
  // The query settings outlive the dialog; these copies put them back on cancel.
  std::uint8_t keptCalculations = 7, keptAreaUnit = 2, keptVolumeUnit = 2, keptStrict = 0;
  std::int16_t rowColors[3] = {1, 1, 1};
};
ObjectState gObject;
QueryStyleCopy gObjectStyles;

// Looks the record up again at each call. Code that records an undo step or rebuilds the object
// fetches it anew instead of using an older pointer. The upper limit of gQueryObject is checked in
// Open, not here.
ObjectRecord* Queried() {
  if (gObject.window < 0 || gQueryObject < 0) return nullptr;
  return &gWindowRecords[gObject.window].project.objects[gQueryObject];
}

// Takes a bit of each mask, since they are numbered differently, and blanks the row unless the
// measure is both asked and done.
void ShowMeasureRow(DialogPtr d, std::int16_t item, std::uint8_t asked, std::uint8_t done, double value, double factor) {
  char text[128] = "   ";
  if ((gQueryCalculations & asked) && (gQueryCalculated & done)) FormatQueryNumber(value * factor, text, sizeof text);
  SetDialogText(d, item, text);
}

// Unit 2 is larger by 100 in length for metric and by 12 otherwise, squared here: 1/10000 or
// 1/144, so 288 becomes 2.
double AreaFactor() {
  if (gObjectAreaUnit != 2) return 1;
  return ObjectMetric() ? 0.0001 : 0.006944444444444444;
}
// Unit 2 cubes the same length ratios, 1/1000000 or 1/1728. Unit 3 takes 1/1000 or 1/231, as from
// cubic centimetres to litres and cubic inches to US gallons: 462 becomes 2.
double VolumeFactor() {
  if (gObjectVolumeUnit == 2) return ObjectMetric() ? 1e-6 : 0.0005787037037037037;
  if (gObjectVolumeUnit == 3) return ObjectMetric() ? 0.001 : 0.004329004329004329;
  return 1;
}

// Brings the measure rows, check boxes and buttons in line with the two masks and the cached
// numbers. It calculates nothing, so it can follow any change of setting or unit.
void ShowRows(DialogPtr d) {
  char count[64] = "   ";
  if ((gQueryCalculations & 1) && (gQueryCalculated & 4)) FormatQueryCount(gNonPlanarFaceCount, count, sizeof count);
  SetDialogText(d, kNonPlanarRow, count);
  ShowMeasureRow(d, kAreaRow, 2, 1, gObjectSurfaceArea, AreaFactor());
  ShowMeasureRow(d, kVolumeRow, 4, 2, gObjectVolume, VolumeFactor());
  // An asked volume that is not done shows its reason instead of a blank, but only if that text
  // begins with N; the single blank the row holds otherwise is passed over.
  if ((gQueryCalculations & 4) && !(gQueryCalculated & 2) && gQueryObjectRows[2].text[0] == 'N')
    SetDialogText(d, kVolumeRow, gQueryObjectRows[2].text);
  // The row colours are supplied while the items repaint, so a new colour appears only after this.
  for (const QueryRow& row : gQueryObjectRows) InvalidateDialogItem(d, row.item);
  ShowCheckBox(d, kNonPlanarBox, gQueryCalculations & 1);
  ShowCheckBox(d, kAreaBox, gQueryCalculations & 2);
  ShowCheckBox(d, kVolumeBox, gQueryCalculations & 4);
  ShowCheckBox(d, kStrict, gStrictPlanarity);
  SetItemActive(d, kStrict, gQueryCalculations & 1);
  // Calculate is active while something asked is not done. With 5 asked and 4 done the count is
  // ready but the volume is not, so it stays active.
  const bool pending = ((gQueryCalculations & 1) && !(gQueryCalculated & 4)) ||
                       ((gQueryCalculations & 2) && !(gQueryCalculated & 1)) ||
                       ((gQueryCalculations & 4) && !(gQueryCalculated & 2));
  SetItemActive(d, kCalculate, pending);
}

void ShowAttributes(DialogPtr d) {
  char texts[8][64];
  FormatObjectAttributeTexts(gObject.window, Queried(), texts);
  for (int i = 0; i < 8; ++i) SetDialogText(d, static_cast<std::int16_t>(kAttributesFirst + i), texts[i]);
}

const WindowColorTable* ObjectColors() { return gObject.window >= 0 ? gWindowRecords[gObject.window].colorTable : nullptr; }

void DrawObjectSwatch(DialogPtr, std::int16_t) {
  if (const ObjectRecord* o = Queried()) DrawColorSwatch(&gObjectSwatch, ObjectColors(), GetObjectAttributeShort(o, kTagColor), 1);
}

void PlaceObjectSwatch(DialogPtr d) {
  Rect swatch{};
  GetDialogItemRect(d, kSwatch, &swatch);
  gObjectSwatch = PlaceColorSwatchItem(d, kSwatch, swatch, DrawObjectSwatch);
}


// The curve and mesh settings that 5062 and 5063 change, kept while the dialog is open.
struct QueryObjectCurveGlobals {
  // In the three-element arrays, index 2 serves the C-curve here, and 0 and 1 the C-mesh.
  std::uint8_t type[3], adjust[3], meshAdjust, objectType, roundEnds, twoSided, triangulate, perSegment, depthMethod,
      lengthMethod, interpolated;
  std::int16_t degree[3], points[3], lengthSegments, depthSegments, smoothingLast;
  double interval[3], lengthInterval, depthInterval, roundRatio;
};
QueryObjectCurveGlobals gKeptCurveGlobals;

// Must run before Open loads the object's own settings into these globals. A setting added to the
// struct has to be added here and in RestoreCurveOptionGlobals too.
void SaveCurveOptionGlobals(QueryObjectCurveGlobals* g) {
  for (int i = 0; i < 3; ++i)
    g->type[i] = gCurveType[i], g->adjust[i] = gCurveAdjustToNewParameters[i], g->degree[i] = gCurveDegree[i],
    g->points[i] = gCurvePointCount[i], g->interval[i] = gCurveSmoothInterval[i];
  g->meshAdjust = gCMeshAdjustToNewParameters, g->objectType = gCMeshObjectType, g->roundEnds = gCMeshRoundEnds;
  g->twoSided = gCMeshTwoSided, g->triangulate = gCMeshTriangulate, g->perSegment = gCMeshPerSegment;
  g->depthMethod = gCMeshDepthMethod, g->lengthMethod = gCMeshLengthMethod, g->interpolated = gCMeshInterpolatedRows;
  g->lengthSegments = gCMeshLengthSegments, g->depthSegments = gCMeshDepthSegments;
  g->smoothingLast = gMeshSmoothingLast, g->lengthInterval = gCMeshLengthInterval;
  g->depthInterval = gCMeshDepthInterval, g->roundRatio = gCMeshRoundRatio;
}

// Called on OK as well as on cancel, so that the queried object's settings do not become the
// defaults for new curves and meshes. On OK it has to follow the rebuild, which reads these
// globals.
void RestoreCurveOptionGlobals(const QueryObjectCurveGlobals& g) {
  for (int i = 0; i < 3; ++i)
    gCurveType[i] = g.type[i], gCurveAdjustToNewParameters[i] = g.adjust[i], gCurveDegree[i] = g.degree[i],
    gCurvePointCount[i] = g.points[i], gCurveSmoothInterval[i] = g.interval[i];
  gCMeshAdjustToNewParameters = g.meshAdjust, gCMeshObjectType = g.objectType, gCMeshRoundEnds = g.roundEnds;
  gCMeshTwoSided = g.twoSided, gCMeshTriangulate = g.triangulate, gCMeshPerSegment = g.perSegment;
  gCMeshDepthMethod = g.depthMethod, gCMeshLengthMethod = g.lengthMethod, gCMeshInterpolatedRows = g.interpolated;
  gCMeshLengthSegments = g.lengthSegments, gCMeshDepthSegments = g.depthSegments;
  gMeshSmoothingLast = g.smoothingLast, gCMeshLengthInterval = g.lengthInterval;
  gCMeshDepthInterval = g.depthInterval, gCMeshRoundRatio = g.roundRatio;
}

// The mesh's parameters and per-line smoothing into the settings 5063 shows.
bool LoadControlMeshOptions(const ObjectRecord* o) {
  // Needs at least two control lines, as lastControl is the last index, and no more than the
  // settings list takes; otherwise Open leaves the options button inactive.
  if (!o->controls || o->lastControl < 1 || o->lastControl > kMostMeshSmoothings) return false;
  LoadControlParameters(const_cast<ObjectRecord*>(o));
  // Read after LoadControlParameters, which is asked to provide the record. Without one, the depth
  // smoothing comes from the current settings at index 1.
  if (const ControlParameters* p = o->controlParameters) {
    gMeshSmoothings[0] = MeshSmoothing{p->curveOption2, 0, p->curveOption3, p->curveOption1, p->curveValue};
  } else {
    gMeshSmoothings[0] = MeshSmoothing{gCurveType[1], 0, gCurveDegree[1], gCurvePointCount[1], gCurveSmoothInterval[1]};
  }
  for (std::int32_t r = 0; r <= o->lastControl; ++r) {
    const ControlRecord& c = o->controls[r];
    MeshSmoothing m{static_cast<std::uint8_t>(c.curveType < 0 ? 0 : c.curveType), 0, c.degree, c.pointCount,
                    c.smoothInterval};
    // Only type 0 has its unset values filled in from the current settings; other types keep what
    // the record holds. A negative stored type was turned into 0 above, so it is filled in too.
    if (m.type == 0) {
      if (m.degree <= 0) m.degree = gCurveDegree[1];
      if (m.pointCount <= 0) m.pointCount = gCurvePointCount[1];
      if (m.interval < 1e-5) m.interval = gCurveSmoothInterval[1];
    }
    // Slot 0 holds the depth smoothing, so line r goes to slot r + 1. With lastControl 3, four
    // lines fill slots 1 to 4 and gMeshSmoothingLast becomes 4.
    gMeshSmoothings[r + 1] = m;
  }
  gMeshSmoothingLast = static_cast<std::int16_t>(o->lastControl + 1);
  gMeshSmoothingShown = 0;
  return true;
}

// Which options button the object has (the 1054 text of its title), or 0.
std::int16_t ObjectOptionsKind(const ObjectRecord* o) {
  // The first match wins, so text or rounding hides controls on the same object. One control line
  // with a curve type is a C-curve, two or more lines a C-mesh.
  if (o->text) return 17;
  if (o->rounding) return 18;
  if (o->controls && o->lastControl == 0 && o->controls[0].curveType != 0) return 19;
  if (o->controls && o->lastControl >= 1) return 20;
  if (o->symbol) return 35;
  return 0;
}

// The C-curve and C-mesh kinds, whose settings are kept and whose object is rebuilt.
bool ControlledKind(std::int16_t kind) { return kind == 19 || kind == 20; }

// Runs the editor that fits the object's kind. Pop-ups are taken off and the port is changed for
// the nested work, so the dialog's state, port and pop-ups must all be put back before it goes on.
void RunObjectOptions(DialogPtr d) {
  // Compared again at the end to learn whether the editor wrote to the journal.
  const std::int32_t before = QueryJournalPosition(gObject.window);
  const ObjectState saved = gObject;
  RemoveDialogPopups(d);
  // The object's own tools work in its window's port (the text builder takes its
  // glyph metrics from the current port's font).
  if (gWindowRecords[saved.window].window) SetPort(gWindowRecords[saved.window].window);
  bool changed = false;
  if (saved.kind == 17) {
    // The two hooks report success differently: the text editor with a value above 0, the rounding
    // tool with 0.
    changed = gQueryRebuilds->editTextObject && gQueryRebuilds->editTextObject(saved.window, gQueryObject) > 0;
  } else if (saved.kind == 18) {
    changed = gQueryRebuilds->controlledRoundObject &&
              gQueryRebuilds->controlledRoundObject(saved.window, 0, 0, gQueryObject) == 0;
  } else if (ControlledKind(saved.kind)) {
    changed = RunDialog(saved.kind == 19 ? 5062 : 5063) == 1;
  } else if (saved.kind == 35) {
    // The instance dialog edits gEditObject, which belongs to the symbol tools.
    const std::int32_t edited = gEditObject;
    const std::uint8_t together = gEditSimultaneously;
    // Points the instance dialog at the queried object alone; both globals are put back as soon as
    // it ends, whatever its result.
    gEditObject = gQueryObject, gEditSimultaneously = 0;
    changed = RunDialog(5083) == 1;
    gEditObject = edited, gEditSimultaneously = together;
    // Drawn after a cancelled instance dialog too, not just after OK.
    RedrawObjectInViews(saved.window, gQueryObject, 2);
  }
  gObject = saved;
  SetPort(d);
  AttachObjectPopups(d);
  if (changed) {
    gObject.optionsChanged = true;
    if (ControlledKind(gObject.kind)) gObject.applyControls = true;
  }
  // The extra step makes the count exceed 1, which tells Finish to join the steps into one undo.
  if (QueryJournalPosition(gObject.window) != before) ++gUndoStepCount;
  InvalidateDialogItem(d, 0);
}

// The C-curve or C-mesh rebuilt with the options 5062 or 5063 left.
void RebuildQueriedControls() {
  const std::int16_t window = gObject.window;
  const std::int32_t index = gQueryObject, before = QueryJournalPosition(window);
  ObjectRecord* o = Queried();
  if (!o) return;
  if (gObject.kind == 19) {
    // A first segment with a predecessor means the outline runs round in a ring; the rebuild has
    // to be told so to keep the curve closed.
    const std::int32_t first = o->outlines ? o->outlines[0].firstSegment : -1;
    const bool closed = first >= 0 && o->segments[first].previous >= 0;
    const std::uint8_t adjust = gCurveAdjustToNewParameters[2];
    // Forced on for this call so that the rebuild takes the new parameters whatever the user's own
    // setting, which is put back right after. The mesh branch does the same with its three flags.
    gCurveAdjustToNewParameters[2] = 1;
    if (gQueryRebuilds->buildControlledCurve)
      gQueryRebuilds->buildControlledCurve(window, index, 0, gCurveType[2], closed, 0, gCurveSmoothInterval[2], 2,
                                              true, true, false);
    gCurveAdjustToNewParameters[2] = adjust;
  } else {
    const std::uint8_t mesh = gCMeshAdjustToNewParameters, a0 = gCurveAdjustToNewParameters[0],
                       a1 = gCurveAdjustToNewParameters[1];
    gCMeshAdjustToNewParameters = gCurveAdjustToNewParameters[0] = gCurveAdjustToNewParameters[1] = 1;
    if (gQueryRebuilds->rebuildCMesh) gQueryRebuilds->rebuildCMesh(window, index, true);
    gCMeshAdjustToNewParameters = mesh, gCurveAdjustToNewParameters[0] = a0, gCurveAdjustToNewParameters[1] = a1;
    // The depth smoothing 5063 left (its first line) is what the mesh was made with.
    o = Queried();
    if (o && o->controlParameters) {
      const MeshSmoothing& m = gMeshSmoothings[0];
      o->controlParameters->curveOption2 = m.type;
      o->controlParameters->curveOption3 = static_cast<std::uint8_t>(m.degree);
      o->controlParameters->curveOption1 = m.pointCount;
      o->controlParameters->curveValue = m.interval;
    }
  }
  // Points the query back at the same object, whatever the rebuild did with the global.
  gQueryObject = index;
  if (QueryJournalPosition(window) != before) ++gUndoStepCount;
}

// Order matters: check the object, keep the styles, keep the curve globals, load the object's
// settings over them, then mark the journal and record the undo step before any edit can be made.
void Open(DialogPtr d, std::int32_t) {
  gObject = ObjectState{};
  gObject.window = gCurrentWindow;
  ObjectRecord* o = Queried();
  // No object, an index past the last one or an unused slot ends the dialog as a cancel before
  // anything is kept or recorded.
  if (!o || gQueryObject > *gWindowRecords[gObject.window].project.lastObject || !ObjectSlotInUse(o)) {
    SetDialogResult(GetDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  if (!KeepQueryStyles(&gObjectStyles, gObject.window)) {
    SysBeep(1);
    SetDialogResult(GetDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  gObject.kind = ObjectOptionsKind(Queried());
  if (ControlledKind(gObject.kind)) SaveCurveOptionGlobals(&gKeptCurveGlobals);
  if (gObject.kind == 19) {
    const ControlRecord& c = Queried()->controls[0];
    gCurveType[2] = static_cast<std::uint8_t>(c.curveType), gCurveDegree[2] = c.degree;
    gCurvePointCount[2] = c.pointCount, gCurveSmoothInterval[2] = c.smoothInterval;
  }
  // Taken before the undo step below, so that returning to it removes that step as well.
  gObject.p0 = MarkJournal(gObject.window);
  gUndoStepCount = 0;
  // Recorded while the object is still untouched, because the filter and Finish write layer,
  // colour and name directly into the record. The count of 1 stands for this step alone.
  RecordUndoStep(gObject.window, kStepObjectChanged, gQueryObject);
  gUndoStepCount = 1;
  o = Queried();
  gObject.flags = GetObjectAttributeShort(o, kTagObjectFlags);
  gObject.color = GetObjectAttributeShort(o, kTagColor);
  gObject.layer = o->layer;
  GetObjectName(o, o->ring, kTagName, gObject.name);
  gObject.keptCalculations = gQueryCalculations, gObject.keptAreaUnit = gObjectAreaUnit;
  gObject.keptVolumeUnit = gObjectVolumeUnit, gObject.keptStrict = gStrictPlanarity;
  // The cached measures may belong to an object queried earlier, so none counts as done.
  gQueryCalculated = 0;
  SetDialogText(d, kName, gObject.name[0] ? gObject.name : " ");
  const std::int16_t type = GetObjectType(o);
  // Types 1 to 3 map to texts 6 to 8, so type 2 gives text 7; the others are listed singly, and an
  // unknown type leaves the row blank.
  const std::int16_t typeText = type == 18 ? 36 : type == 16 ? 11 : type == 17 ? 12 : type == 8 ? 10 : type == 4 ? 9
                                : type >= 1 && type <= 3 ? static_cast<std::int16_t>(5 + type) : 0;
  SetDialogText(d, kType, typeText ? ObjectText(typeText).c_str() : " ");
  bool wellFormed = true;
  char info[3][64];
  FormatObjectInfoTexts(gObject.window, o, &wellFormed, info);
  for (int i = 0; i < 3; ++i) SetDialogText(d, static_cast<std::int16_t>(kInfoFirst + i), info[i]);
  SetDialogText(d, kWellFormed, ObjectText(wellFormed ? 3 : 4).c_str());
  for (QueryRow& row : gQueryObjectRows) row.color = 1, std::snprintf(row.text, sizeof row.text, " ");
  gQueryObjectRows[3].color = wellFormed ? 1 : 12;
  ShowAttributes(d);
  if (gObject.kind) {
    SetDialogText(d, kKindButton, ObjectText(gObject.kind).c_str());
    // Nested in another dialog, a C-curve or C-mesh cannot be rebuilt under it.
    const bool usable = !ControlledKind(gObject.kind) ||
                        (GetDialogLevel(d) <= 0 && (gObject.kind == 19 || LoadControlMeshOptions(o)));
    // For a C-mesh at the outermost level, the test above has also loaded the mesh's settings for
    // 5063.
    SetItemActive(d, kKindButton, usable);
  } else {
    HideDialogItem(d, kKindButton);
  }
  ShowRows(d);
  PlaceObjectSwatch(d);
  AttachObjectPopups(d);
  SetFocusedField(d, kName);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kKindButton && gObject.kind) {
    RunObjectOptions(d);
  } else if (item == kEdit) {
    // Saved and put back as in RunObjectOptions, since the nested dialog runs while gObject is in
    // use.
    const ObjectState saved = gObject;
    RemoveDialogPopups(d);
    const std::int32_t result = RunDialog(6006);
    gObject = saved;
    SetPort(d);
    AttachObjectPopups(d);
    if (result == 1) {
      gObject.attributesEdited = true;
      ShowAttributes(d);
    }
  } else if (item == kNonPlanarBox || item == kAreaBox || item == kVolumeBox) {
    // Toggles only the asked bit. The done bit and number stay, so ticking a box again shows its
    // earlier result without a new calculation.
    gQueryCalculations ^= item == kNonPlanarBox ? 1 : item == kAreaBox ? 2 : 4;
    ShowRows(d);
  } else if (item == kStrict) {
    gStrictPlanarity = gStrictPlanarity ? 0 : 1;
    // The count depends on strictness and must be taken again; the area and volume keep their done
    // bits and stay on show until then.
    gQueryCalculated &= ~4;
    ShowRows(d);
    SetItemActive(d, kCalculate, true);
  } else if (item == kCalculate) {
    if (const ObjectRecord* o = Queried()) CalculateObjectMeasures(gObject.window, o);
    ShowRows(d);
    // ShowRows would leave the button active when a volume could not be had, since its done bit
    // stays clear. Repeating the same calculation is held off until a setting changes.
    SetItemActive(d, kCalculate, false);
  }
}

// On cancel, puts back settings, journal, styles and curve globals. On OK, writes the name,
// redraws, does the delayed rebuild and closes the undo steps.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  ObjectRecord* o = Queried();
  RemoveDialogPopups(d);
  if (!accepted) {
    gQueryCalculations = gObject.keptCalculations, gObjectAreaUnit = gObject.keptAreaUnit;
    gObjectVolumeUnit = gObject.keptVolumeUnit, gStrictPlanarity = gObject.keptStrict;
    ReturnToJournalMark(gObject.p0, true);
    EndQueryStyles(&gObjectStyles, true);
    if (ControlledKind(gObject.kind)) RestoreCurveOptionGlobals(gKeptCurveGlobals);
    // The options dialog has already redrawn the instance with its edits, so the views must be
    // drawn again after the return to the mark.
    if (gObject.kind == 35) RedrawObjectInViews(gObject.window, gQueryObject, 2);
    SetDialogResult(GetDialogLevel(d), 0);
    return 0;
  }
  EndQueryStyles(&gObjectStyles, false);
  if (!o) return 0;
  char name[256] = {};
  GetDialogText(d, kName, name);
  // Names hold at most 31 characters.
  char trimmed[32] = {};
  // Open shows a single blank for an unnamed object, so a blank read back means no name. At most
  // 31 bytes are copied, and the last byte of the zeroed buffer ends the string.
  if (std::strcmp(name, " ") != 0) std::memcpy(trimmed, name, sizeof trimmed - 1);
  const bool nameChanged = std::strcmp(trimmed, gObject.name) != 0;
  const std::int16_t flags = GetObjectAttributeShort(o, kTagObjectFlags);
  const bool colorChanged = GetObjectAttributeShort(o, kTagColor) != gObject.color;
  const bool same = !nameChanged && flags == gObject.flags && !colorChanged && o->layer == gObject.layer;
  if (same && !gObject.attributesEdited && !gObject.optionsChanged) {
    // Nothing changed, so the step recorded in Open is dropped and the user gets no empty undo.
    ReturnToJournalMark(gObject.p0, false);
    gUndoStepCount = 0;
  } else {
    // A new name or layer alone needs no new render.
    const bool render = gObject.attributesEdited || gObject.optionsChanged || colorChanged;
    RedrawObjectInViews(gObject.window, gQueryObject, render ? 2 : 4);
  }
  // A changed name makes the "same" test fail, so the undo step from Open is still in the journal
  // when the name is written.
  if (nameChanged) {
    SetObjectName(o, &o->ring, kTagName, trimmed);
    RefreshListPalette(4);
  } else if ((flags ^ gObject.flags) & (kObjectGhosted | kObjectLocked | kObjectNotSnapable)) {
    RefreshListPalette(4);
  }
  // Comes after the last use of o, because a rebuild may leave that pointer out of date.
  if (gObject.applyControls) RebuildQueriedControls();
  if (ControlledKind(gObject.kind)) RestoreCurveOptionGlobals(gKeptCurveGlobals);
  // Joins the opening step with those added since: opening plus one text edit counts 2 and is
  // undone together. A count of 1 needs no joining.
  if (gUndoStepCount > 1) RecordUndoStep(gObject.window, kStepCompound, gUndoStepCount);
  SetDialogResult(GetDialogLevel(d), 1);
  return 0;
}

constexpr OptionDialog kDialog = {Open, nullptr, Click, Finish, nullptr};

void DrawObjectPopups(DialogPtr d, std::int16_t) {
  const ObjectRecord* o = Queried();
  if (!o) return;
  const LayerList* layers = gWindowRecords[gObject.window].layers;
  // Display positions start at 0 and menu items at 1, hence the + 1 below; a missing layer list
  // gives -1 and so item 0, no choice.
  const std::int16_t position = layers ? LayerDisplayPosition(layers, o->layer) : -1;
  DrawDialogPopup(d, kLayerSlot, static_cast<std::int16_t>(position + 1), 1);
  // The unit pop-ups are drawn as usable only while their measure is asked, matching the filter,
  // which tracks them under the same condition.
  DrawDialogPopup(d, kAreaSlot, gObjectAreaUnit, (gQueryCalculations & 2) ? 1 : -1);
  DrawDialogPopup(d, kVolumeSlot, gObjectVolumeUnit, (gQueryCalculations & 4) ? 1 : -1);
}

// The layer pop-up lists every layer in display order.
void AttachObjectPopups(DialogPtr d) {
  if (InstallDialogPopup(d, kLayerMenu, kLayerTitle, kLayerSlot) == 0) {
    MenuHandle menu = GetMenuHandle(kLayerMenu);
    const LayerList* layers = gWindowRecords[gObject.window].layers;
    if (menu && layers) {
      while (CountMItems(menu) > 0) DeleteMenuItem(menu, 1);
      // Follows the layers' next links, not their storage order. The counter n stops the walk
      // after lastLayer + 1 entries even if the links run in a circle.
      for (std::int16_t k = layers->firstInOrder, n = 0; k >= 0 && k <= layers->lastLayer && n <= layers->lastLayer;
           k = layers->layers[k].next, ++n)
        AppendPopupItem(menu, layers->layers[k].name, 0);
      // The width depends on the names, so it is fitted after they have been added.
      FitDialogPopupWidth(d, kLayerSlot);
    }
  }
  InstallQueryUnitPopup(d, kAreaMenu, kAreaTitle, kAreaSlot, false);
  InstallQueryUnitPopup(d, kVolumeMenu, kVolumeTitle, kVolumeSlot, true);
  // One draw procedure, hung on the area title, paints all three pop-ups.
  SetDialogUserItem(d, kAreaTitle, DrawObjectPopups);
}

}  // namespace queryobject

// Takes mouse presses on the pop-ups and the colour swatch before the dialog sees them; other
// events go to the default filter.
std::int16_t QueryObjectFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace queryobject;
  ObjectRecord* o = Queried();
  std::int16_t chosen = 0;
  if (o && event && event->what == mouseDown) {
    const LayerList* layers = gWindowRecords[gObject.window].layers;
    const std::int16_t position = layers ? LayerDisplayPosition(layers, o->layer) : -1;
    bool hit = false;
    if (TrackQueryPopup(dialog, event, kLayerSlot, static_cast<std::int16_t>(position + 1), &chosen)) {
      hit = true;
      // Menu item 3 is display position 2. No choice or no layer list gives -1, and the layer
      // stays as it was.
      const std::int16_t layer = chosen > 0 && layers ? LayerAtDisplayPosition(layers, static_cast<std::int16_t>(chosen - 1)) : -1;
      if (layer >= 0) o->layer = layer;
    } else if ((gQueryCalculations & 2) && TrackQueryPopup(dialog, event, kAreaSlot, gObjectAreaUnit, &chosen)) {
      hit = true;
      // A new unit only rescales the stored number, so the rows are shown again without
      // calculating.
      if (chosen > 0) gObjectAreaUnit = static_cast<std::uint8_t>(chosen), ShowRows(dialog);
    } else if ((gQueryCalculations & 4) && TrackQueryPopup(dialog, event, kVolumeSlot, gObjectVolumeUnit, &chosen)) {
      hit = true;
      if (chosen > 0) gObjectVolumeUnit = static_cast<std::uint8_t>(chosen), ShowRows(dialog);
    }
    Point where{};
    if (!hit && ColorSwatchHit(dialog, event, gObjectSwatch, &where)) {
      hit = true;
      const std::int16_t current = GetObjectAttributeShort(o, kTagColor);
      const std::int16_t color = TrackColorPopup(dialog, &gObjectSwatch, where, ObjectColors(), current);
      // Zero or less means no colour was picked; the current colour is skipped so that nothing is
      // written needlessly.
      if (color > 0 && color != current) {
        SetObjectAttributeShort(o, color, kTagColor);
        InvalidateDialogItem(dialog, kSwatch);
      }
    }
    if (hit) {
      // Item -1 with a result of 1 marks the press as handled without naming a dialog item.
      if (item) *item = -1;
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR QueryObjectRowTextColor(win32::HWND d, win32::WPARAM w, win32::LPARAM l) {
  return RowsTextColor(d, w, l, gQueryObjectRows, 4, queryobject::gObject.window);
}

// Static text colours are answered here first, which gives the rows their colours; other messages
// go to the shared option dialog code with this dialog's handlers.
win32::INT_PTR QueryObjectDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  if (m == win32::WM_CTLCOLORSTATIC) return QueryObjectRowTextColor(d, w, l);
  return RunOptionDialog(queryobject::kDialog, d, m, w, l);
}
