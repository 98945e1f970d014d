/*
 * Carries a window's view set-up to and from the preferences file, and from a window into the
 * window template in memory. Transfer::Run lists the record's fields once, in file order, for both
 * directions. TransferWindowSetup gives it the slot's window when writing, and copies of the
 * template and the defaults when reading; the copies are put in place after Run has returned 0.
 * The real format is a global, set just before Run and put back just after it.
 */
#include "shell/windowsetup.h"

#include <cstring>
#include <memory>

#include "files/fieldtransfer.h"
#include "files/objectrecords.h"
#include "files/windowsetup.h"
#include "input/selectcriteria.h"
#include "model/selectioncriteria.h"
#include "model/hiddenscene.h"
#include "model/redrawbuffer.h"
#include "model/windows.h"
#include "render/rendersettings.h"
#include "shell/settingsfile.h"
#include "toolbox/quickdraw.h"
#include "tools/options/snapdialogs.h"

namespace {

using Byte = std::uint8_t;

// One length serves d.renderScene, renderSceneStates[0] and the file, so a change here changes the
// record.
constexpr int kRenderSceneBytes = 64;

// Made and initialised on the first call. Reading a record overwrites the contents in place, so a
// pointer a caller holds stays good.
RenderSettingsImage* TemplateSettingsStore() {
  static RenderSettingsImage* settings = [] {
    auto* s = new RenderSettingsImage{};
    InitRenderSettingsImage(s);
    return s;
  }();
  return settings;
}

// The embedded project-file records take the form of the project version's set-up records.
std::int16_t EmbeddedVersion(std::int32_t projectVersion, std::int16_t least) {
  // Project version 72 gives 21, which the floors used in Run, 17 and 21, leave alone.
  const std::int16_t v = projectVersion >= 73 ? kWindowSetupVersion : 21;
  return v < least ? least : v;
}

// Built from brace lists in TransferWindowSetup, so the order of the members must match them. The
// references are the caller's objects; after an error they hold part of a record. r is the record
// version.
struct Transfer {
  WindowRecord& w;
  RenderSettingsImage& rs;
  SetupDefaults& d;
  // The window's scene options and redraw settings: the saved window's when writing,
  // what new windows start with when reading.
  HiddenScene& scene;
  RedrawSettings& redraw;
  FieldTransfer t;
  std::int32_t r;
  std::int32_t projectVersion;

  // Steps over places that hold nothing here, or fills them with zeros. bytes must not pass the
  // buffer's 32; the longest run asked for is 2 + 16 = 18.
  std::int16_t Zeros(int bytes) {
    Byte zero[32] = {};
    return t.reading ? t.Skip(bytes) : t.Bytes(zero, static_cast<std::size_t>(bytes));
  }

  // The order of the steps is the file layout: one moved, or added without a version test, shifts
  // all that follows. Fields an older record lacks keep what the caller put in them. Writing
  // passes version 22, so the branches for older records run when reading.
  std::int16_t Run() {
    std::int16_t err = 0;
// Returns from Run at the first failing step. As it is a bare if, an else after an unbraced STEP
// would attach to it; hence the braces at step 34.
#define STEP(call) \
  if ((err = (call))) return err
    Byte dropped = 0;
    double droppedReal = 0;
    STEP(t.Reals(w.viewAngles, 3));                         // 1
    STEP(t.Real(&w.displayScale));                          // 2
    STEP(t.Reals(w.snapModule, 3));                         // 3
    STEP(t.Reals(w.gridModule, 3));
    STEP(t.Reals(w.gridDivisions, 3));
    STEP(t.I16s(w.planeDisplay, 4));                        // 4
    STEP(t.I16(&w.gridSnap));                               // 5
    STEP(t.I16(&w.directionSnap));
    STEP(t.I16(&w.objectSnap));
    STEP(t.I16(&w.projectionKind));                         // 6
    STEP(t.I16(&w.standardView));                           // 7
    STEP(t.I16(&w.viewWords[0]));                           // 8
    STEP(t.WindowRect(&w.defaultWindowRect));               // 9
    STEP(Zeros(1));                                         // 10
    STEP(t.U8(&w.modeOptions[2]));                          // 11
    STEP(t.U8(&w.modeOptions[0]));                          // 12
    // Records below 14 carry a byte with no field here; it must still be read to keep the stream
    // in step.
    if (r < 14) STEP(t.U8(&dropped));                       // 13
    STEP(t.U8(&w.modeOptions[9]));                          // 14
    STEP(TransferPerspectiveFields(&w, t.op, t.stream));   // 15
    STEP(t.Real(&w.spin));
    STEP(t.Reals(w.displayDoubles, 3));                     // 16
    if (r < 14) {                                           // 17
      std::int16_t words[3];
      double reals[2];
      STEP(t.I16s(words, 2));
      STEP(t.Reals(reals, 2));
      STEP(t.I16(&words[2]));
    }
    if (r >= 2) {
      STEP(t.I16s(&w.viewWords[1], 2));                     // 18
      // Bytes 5 and 6 are the surface render and Quick Paint options the dialogs set.
      STEP(t.Bytes(&w.modeOptions[3], 2));                  // 19
      STEP(t.U8(&w.surfaceRenderOptions));
      if (r < 14) STEP(t.U8(&dropped));                     // 20
      STEP(t.U8(&w.quickPaintOptions));                     // 21
      STEP(t.U8(&w.modeOptions[7]));
      STEP(t.Bytes(&w.modeOptions[10], 4));
      STEP(t.Reals(&w.displayDoubles[3], 2));               // 22
      STEP(t.Bytes(scene.memoryBytes, 3));                  // 23
      if (r < 15) {                                         // 24
        double level = d.lightLevel;
        STEP(t.Real(&level));
        d.lightLevel = static_cast<float>(level);
      }
      STEP(t.Real(&scene.shadowIntensity));                 // 25
      STEP(t.I32(&d.projectFlags));                         // 26
    }
    if (r >= 4) STEP(t.I16(&w.activePlane));                // 27
    if (r >= 5)                                             // 28
      for (ReferencePlane& plane : w.planes) STEP(TransferReferencePlane(&plane, t.op, t.stream));
    if (r >= 7) {
      STEP(t.Reals(w.viewRect, 4));                         // 29
      STEP(t.Reals(&w.viewBlocks[0][0], 12));               // 30
      // The angles of step 1 again: when reading version 7 or later, these values win.
      STEP(t.Reals(w.viewAngles, 3));                       // 31
    }
    if (r >= 8) STEP(t.I16(&w.viewWords[0]));               // 32
    if (r >= 10) {
      STEP(t.U8(&w.modeOptions[1]));                        // 33
      STEP(t.U8(&w.modeOptions[14]));
      if (r >= 14) {                                        // 34
        STEP(t.I32(&d.displayWord));
      } else {
        STEP(t.U8(&dropped));
      }
      STEP(t.Real(&w.spinLimit));                           // 35
      if (r < 14) STEP(t.Real(&droppedReal));               // 36
    }
    if (r >= 13) {
      STEP(t.I16(&redraw.flags));                           // 37
      STEP(t.I32(&redraw.interval));
      STEP(t.U8(&d.selectionByte));                         // 38
      STEP(t.I32s(d.selectionWords, 2));
      STEP(Zeros(2));                                       // 39
      STEP(t.I16s(d.selectionShorts, 2));                   // 40
      STEP(t.I32s(d.selectionTail, 2));
      // A damaged file's symbol criteria would leave a choice no dialog can show.
      if (t.reading && (d.selectionTail[0] & ~kSymbolCriteriaBits)) d.selectionTail[0] = 0;
      // Each word is judged on its own: one unknown bit resets the whole word, this one to its
      // default, the one before to 0.
      if (t.reading && (d.selectionTail[1] & ~kSymbolWantedBits)) d.selectionTail[1] = kDefaultSymbolWanted;
      STEP(Zeros(1 + 16));                                  // 41
    }
    // An older record ends here and counts as whole.
    if (r < 16) return 0;
    STEP(t.Bytes(d.selectionBytes, 3));                     // 42
    STEP(Zeros(1));
    STEP(t.I32(&d.selectionValue));
    STEP(Zeros(2 + 16));                                    // 43
    const std::int16_t embedded = EmbeddedVersion(projectVersion, 17);
    STEP(TransferRenderValues(&rs, embedded, t.op, t.stream));        // 44
    STEP(TransferRenderSettingsHead(&rs, embedded, t.op, t.stream));  // 45
    // Written as 1. When reading, 0 ends a record of version 16 to 19; from 20 on the rest follows
    // whatever the word says.
    std::int16_t more = 1;
    STEP(t.I16(&more));
    if (r < 20 && !more) return 0;
    STEP(t.I32s(d.renderWords, 5));                         // 46
    STEP(t.I32(&d.renderWord));                             // 47
    STEP(t.I16s(d.renderShorts, 3));
    if (r >= 22) STEP(t.Bytes(d.renderScene, kRenderSceneBytes));  // 48
    if (r < 18) return 0;
    STEP(TransferRenderExtras(&rs, EmbeddedVersion(projectVersion, 21), t.op, t.stream));  // 49
    // Written as 0 and 24; when reading, the values are taken in and not used.
    std::int16_t tail[2] = {0, 24};                         // 50
    STEP(t.I16s(tail, 2));
    if (r >= 19) {                                          // 51
      STEP(t.I16(&d.renderFormat));
      STEP(t.Reals(d.renderReals, 2));
    }
#undef STEP
    return 0;
  }
};

// The fields of the record, from one window record into another.
void CopySetupFields(const WindowRecord& from, WindowRecord& to, bool withExtents) {
  // withExtents is false for a copy from a live window, so the template keeps its own viewBlocks,
  // and true after a read. A window field added to Run needs a line here too, or a read loses it
  // with the scratch record.
  std::memcpy(to.viewAngles, from.viewAngles, sizeof to.viewAngles);
  to.displayScale = from.displayScale;
  std::memcpy(to.snapModule, from.snapModule, sizeof to.snapModule);
  std::memcpy(to.gridModule, from.gridModule, sizeof to.gridModule);
  std::memcpy(to.gridDivisions, from.gridDivisions, sizeof to.gridDivisions);
  std::memcpy(to.planeDisplay, from.planeDisplay, sizeof to.planeDisplay);
  to.gridSnap = from.gridSnap;
  to.directionSnap = from.directionSnap;
  to.objectSnap = from.objectSnap;
  to.projectionKind = from.projectionKind;
  to.standardView = from.standardView;
  std::memcpy(to.viewWords, from.viewWords, 3 * sizeof(std::int16_t));
  to.defaultWindowRect = from.defaultWindowRect;
  std::memcpy(to.modeOptions, from.modeOptions, sizeof to.modeOptions);
  to.surfaceRenderOptions = from.surfaceRenderOptions;
  to.quickPaintOptions = from.quickPaintOptions;
  to.hither = from.hither;
  to.yon = from.yon;
  to.viewAngle = from.viewAngle;
  to.verticalAngle = from.verticalAngle;
  to.centreOfInterest = from.centreOfInterest;
  to.viewPoint = from.viewPoint;
  std::memcpy(to.perspectivePoints, from.perspectivePoints, sizeof to.perspectivePoints);
  to.spin = from.spin;
  to.spinLimit = from.spinLimit;
  std::memcpy(to.displayDoubles, from.displayDoubles, sizeof to.displayDoubles);
  to.activePlane = from.activePlane;
  for (int k = 0; k < 4; ++k) to.planes[k] = from.planes[k];
  std::memcpy(to.viewRect, from.viewRect, sizeof to.viewRect);
  if (withExtents) std::memcpy(to.viewBlocks, from.viewBlocks, sizeof to.viewBlocks);
}

// The options of a scene state a new window takes: memory bytes and shadow intensity.
void CopySceneOptions(const HiddenScene& from, HiddenScene& to) {
  std::memcpy(to.memoryBytes, from.memoryBytes, sizeof to.memoryBytes);
  to.shadowIntensity = from.shadowIntensity;
}

}  // namespace

RenderSettingsImage* TemplateRenderSettings() { return TemplateSettingsStore(); }

void CopyViewSetupToTemplate(const WindowRecord* source, WindowRecord* templ) {
  // Copying a record onto itself would hand memcpy overlapping blocks, which is undefined.
  if (!source || !templ || source == templ) return;
  CopySetupFields(*source, *templ, false);
  templ->displayMode = source->displayMode;
  // The project flags, scene bytes and scene state are optional: their contents are copied where
  // both records have them, and the pointers stay, so the records do not come to share a block.
  if (source->project.projectFlags && templ->project.projectFlags)
    *templ->project.projectFlags = *source->project.projectFlags;
  if (source->renderSceneStates[0] && templ->renderSceneStates[0])
    std::memcpy(templ->renderSceneStates[0], source->renderSceneStates[0], kRenderSceneBytes);
  if (source->sceneState && templ->sceneState) CopySceneOptions(*source->sceneState, *templ->sceneState);
}

// Returns 0, the first error of a step, kParameterError for a bad slot or a missing template, or
// kDamagedDataCode for a record version outside 0 to 22. Writing does not use the version and
// format arguments: it goes out as version 22 with doubles.
std::int16_t TransferWindowSetup(std::int16_t slot, StreamOperation op, std::FILE* stream,
                                 std::int32_t fileVersion, std::int32_t recordVersion, std::int32_t projectVersion,
                                 std::int32_t realFormat) {
  (void)fileVersion;
  const std::int32_t savedFormat = gFileRealFormat;
  if (op == WriteStream) {
    if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return kParameterError;
    WindowRecord& w = gWindowRecords[slot];
    RenderSettingsImage* rs = WindowRenderSettingsImage(slot);
    RenderSettingsImage fallback{};
    if (rs) {
      StoreRenderSettingsInImage(slot);
    } else {
      InitRenderSettingsImage(&fallback);
      rs = &fallback;
    }
    // A copy, so writing leaves the defaults alone. The window's flags, selection criteria and
    // scene bytes are laid over it; fields the window does not supply go out as the defaults have
    // them.
    SetupDefaults d = gSetupDefaults;
    if (w.project.projectFlags) d.projectFlags = *w.project.projectFlags;
    if (const SelectionCriteria* c = w.selectionCriteria) {
      d.selectionByte = c->applyTo;
      d.selectionWords[0] = c->criteriaOn;
      d.selectionWords[1] = c->objectTypes;
      d.selectionShorts[0] = c->minimumFaces;
      d.selectionShorts[1] = c->maximumFaces;
      d.selectionTail[0] = c->symbol.criteriaOn;
      d.selectionTail[1] = c->symbol.wanted;
      d.selectionBytes[0] = c->add;
      d.selectionBytes[1] = c->transparency;
      d.selectionBytes[2] = c->shadows;
      d.selectionValue = c->smoothing;
    }
    if (w.renderSceneStates[0]) std::memcpy(d.renderScene, w.renderSceneStates[0], kRenderSceneBytes);
    HiddenScene scene;
    if (w.sceneState) CopySceneOptions(*w.sceneState, scene);
    RedrawSettings redraw = w.redrawSettings ? *w.redrawSettings : gRedrawDefaults;
    gFileRealFormat = kRealFormatDouble;
    Transfer tr{w,     *rs,    d, scene, redraw, FieldTransfer(WriteStream, stream), kPrefsSetupVersion,
                kSettingsProjectVersion};
    const std::int16_t err = tr.Run();
    gFileRealFormat = savedFormat;
    return err;
  }
  if (!gWindowTemplate) return kParameterError;
  // A record of version 23 is refused before a byte is read, since Run has no layout for it.
  if (recordVersion < 0 || recordVersion > kPrefsSetupVersion) return kDamagedDataCode;
  // Everything is read into copies; the template takes them only when the record was whole.
  auto scratch = std::make_unique<WindowRecord>(*gWindowTemplate);
  auto render = std::make_unique<RenderSettingsImage>(*TemplateSettingsStore());
  SetupDefaults d = gSetupDefaults;
  if (gWindowTemplate->project.projectFlags) d.projectFlags = *gWindowTemplate->project.projectFlags;
  HiddenScene scene;
  if (gWindowTemplate->sceneState) CopySceneOptions(*gWindowTemplate->sceneState, scene);
  RedrawSettings redraw = gRedrawDefaults;
  gFileRealFormat = realFormat;
  Transfer tr{*scratch, *render, d, scene, redraw, FieldTransfer(ReadStream, stream), recordVersion, projectVersion};
  const std::int16_t err = tr.Run();
  gFileRealFormat = savedFormat;
  // So far just the real format was changed, and it is restored, so a failed read leaves the
  // template and the defaults as they were.
  if (err) return err;
  // The negated range also catches a NaN, for which both comparisons are false; it is replaced by
  // the template's value, as 1.5 would be.
  if (!(scene.shadowIntensity >= 0 && scene.shadowIntensity <= 1) && gWindowTemplate->sceneState)
    scene.shadowIntensity = gWindowTemplate->sceneState->shadowIntensity;
  if (gWindowTemplate->sceneState) CopySceneOptions(scene, *gWindowTemplate->sceneState);
  // A window cannot redraw at no interval.
  if (redraw.interval < 1) redraw.interval = gRedrawDefaults.interval;
  gRedrawDefaults = redraw;
  // Called while the template still has its old values, which the copy on the next line
  // overwrites.
  KeepSnapSettingsInRange(*scratch, *gWindowTemplate);
  CopySetupFields(*scratch, *gWindowTemplate, true);
  *TemplateSettingsStore() = *render;
  RenderSettingsFromImage(render->image, &gWindowTemplate->renderSettings, &gWindowTemplate->shadedSettings);
  gSetupDefaults = d;
  if (gWindowTemplate->project.projectFlags) *gWindowTemplate->project.projectFlags = d.projectFlags;
  // Below 22 the record has no scene bytes and d.renderScene is still the old default, so the
  // template's own block stays.
  if (recordVersion >= 22 && gWindowTemplate->renderSceneStates[0])
    std::memcpy(gWindowTemplate->renderSceneStates[0], d.renderScene, kRenderSceneBytes);
  return 0;
}
