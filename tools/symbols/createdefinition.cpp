/*
 * Turns the picked objects into one detail level of a symbol definition in the window's current
 * library. CreateSymbolDefinition settles picks, origin, name and any override before the level is
 * written; WriteNewDefinitionLevel then copies the selection to the scratch project, writes it to
 * the library file, loads it back and renders the thumbnail. Only after that come the status of
 * the picked objects, the library index and the nesting definitions. The scratch slot, the open
 * stream and the deferred updates are shared between the stages, and the finish lambda releases
 * them.
 */
#include "tools/symbols/createdefinition.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "input/lineinput.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "input/pickqueries.h"
#include "model/activetool.h"
#include "model/clipboard.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/operationsettings.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "symbols/instanceplacement.h"
#include "symbols/instancesettings.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/libraryformat.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "symbols/thumbnails.h"
#include "tools/generate/derivativetool.h"
#include "tools/options/namedialogs.h"
#include "tools/symbols/symbolspalette.h"
#include "tools/symbols/symboltools.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "views/planes.h"

#include "tools/options/modelingdialogs.h"

namespace {

constexpr std::int16_t kDefinitionMessages = 154;
constexpr std::int16_t kDefinitionRefused = 6;

// With alerts suppressed it answers 1 and shows nothing, so callers refuse on their own and do not
// rely on the answer.
std::int16_t DefinitionAlert(const std::string& text) {
  if (gSymbolAlertsSuppressed) return 1;
  SetAlertText(text.c_str());
  return ShowAlert(172, 1);
}

// Strips spaces only, at both ends: "  Bolt 2 " gives "Bolt 2". A name made of spaces alone comes
// back empty, which the caller takes as a refusal.
std::string TrimDefinitionName(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const auto b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

// Takes the first number whose name the library does not hold; with 1 and 2 in use it proposes
// "Definition 3". If all 99 are in use, the name is left at "Definition 99".
void ProposeDefinitionName(std::int16_t window, std::int16_t library, char name[32]) {
  for (int n = 1; n <= 99; ++n) {
    std::snprintf(name, 32, "Definition %d", n);
    std::int16_t index = -1;
    FindSymbolDefinition(window, library, name, -1, &index, nullptr);
    if (index < 0) return;
  }
}

// Returns 0 to go on and nonzero when no line was drawn. Mode 1 falls to the default and leaves
// both points untouched, because its origin is the centre of the box, known only once the
// selection has been copied.
std::int16_t GetDefinitionOriginPoint(std::int16_t window, std::int32_t h, std::int32_t v, ModelPoint* origin,
                                      ModelPoint* scalePoint) {
  WindowRecord& w = gWindowRecords[window];
  switch (gDefinitionOriginMode) {
    case 0: {
      // The mask keeps the plane index within 0 to 3; without a plane the world zero point serves
      // as origin.
      const ReferencePlane* plane = WindowReferencePlane(window, static_cast<std::int16_t>(w.activePlane & 3));
      ModelPoint o{0, 0, 0};
      if (plane) o = {plane->planeToWorld.m[3][0], plane->planeToWorld.m[3][1], plane->planeToWorld.m[3][2]};
      *origin = *scalePoint = o;
      return 0;
    }
    case 2: {
      // A plane along a normal (codes 4 to 7) gives its own plane, the view rebuilt for it.
      ModelPoint p{};
      TrackCursorPointOnPlane(window, h, v, 1, &p);
      ShowCursorCoordinates(&p, nullptr, 1);
      *origin = *scalePoint = p;
      return 0;
    }
    case 3: {
      PointPairList list{-1, 0, nullptr, nullptr};
      std::int32_t startDouble = 0, closed = 0;
      // The origin-to-handle line is one straight segment, whatever shape the tools last asked for.
      const std::int16_t savedKind = gToolInputKind, savedCount = gShapePointCount;
      gToolInputKind = 4, gShapePointCount = 1;
      const std::int16_t got = TrackShapeInput(window, h, v, &list, &startDouble, &closed, 1, 0);
      // Restored before the result is looked at, so a cancelled line also leaves the tools' input
      // settings as they were.
      gToolInputKind = savedKind, gShapePointCount = savedCount;
      // last is an index: 1 means two points, the origin and the handle. The arrays are freed in
      // either case, so the points are copied out first.
      const bool line = got && list.last >= 1;
      if (line) *origin = list.points[0], *scalePoint = list.points[1];
      FreePointPairArrays(&list);
      return line ? 0 : kDefinitionRefused;
    }
    default:
      return 0;
  }
}

// Returns 0 when the picks may go into the definition, 1 for an instance from another library, 2
// for one that uses the same name and level. In the last case the level would contain itself.
std::int16_t CheckInstancesForDefinition(std::int16_t window, std::int16_t library, const char* name) {
  const PickList* list = gWindowRecords[window].pickList;
  const ProjectModel& p = gWindowRecords[window].project;
  const SymbolReferenceTable* refs = ReferenceTableOf(window);
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (!IsObjectPick(e.kind) || e.object < 0 || e.object > *p.lastObject) continue;
    const SymbolInstanceRecord* s = p.objects[e.object].symbol;
    if (!s) continue;
    // An instance whose reference cannot be resolved is treated like one from another library. The
    // range tests must stay ahead of the entries lookup.
    if (!refs || s->reference < 0 || s->reference > refs->lastEntry ||
        refs->entries[s->reference].libraryIndex != library) {
      DefinitionAlert(
          "A Selected Symbol Instance References A Definition Which Is Not In The Current Library.  This Is Not "
          "Valid.");
      return 1;
    }
    if (InstanceUsesDefinitionName(window, s, name, gSymbolsDetailLevel)) {
      DefinitionAlert(
          "A Selected Symbol Instance References A Definition With The Same Name And The Same Detail Level.  This "
          "Is Not Valid.");
      return 2;
    }
  }
  return 0;
}

namespace {

// The creation's progress window: saving the level, and in a modeling window decomposing
// and saving the decomposed objects, then loading the level back. Closed on every way out.
class DefinitionProgressWindow {
 public:
  DefinitionProgressWindow(bool progress, std::int16_t window) : open_(progress) {
    if (open_) OpenProgressWindow(gWindowRecords[window].kind == kModelWindowKind ? 4 : 2, 0, 1);
  }
  ~DefinitionProgressWindow() { Close(); }
  // Clearing open_ makes a second call harmless, so an early Close and the destructor can both
  // run.
  void Close() {
    if (open_) CloseProgressWindow(0);
    open_ = false;
  }

 private:
  // False from the start when no progress was asked for; then nothing is opened or closed.
  bool open_;
};

// Everything after the name: write, read back, thumbnail, then the picks. The file is
// open "rb+" in *stream.
std::int16_t WriteNewDefinitionLevel(std::int16_t window, std::int16_t library, const std::string& name,
                                     std::int16_t existing, bool replaces, ModelPoint origin, ModelPoint scalePoint,
                                     bool progress, std::FILE** stream, std::int16_t* definitionOut) {
  const std::int16_t scratch = kScratchProjectSlot;
  const std::int16_t level = gSymbolsDetailLevel;
  SymbolLibrary* lib = OpenLibrary(window, library);
  // The objects go to the scratch window.
  ClearWindowModel(scratch);
  if (gWindowRecords[scratch].unitFormat && gWindowRecords[window].unitFormat)
    gWindowRecords[scratch].unitFormat->unitType = gWindowRecords[window].unitFormat->unitType;
  if (!CopySelectionToProject(window, scratch)) return -1;
  // From here the caller holds the open stream through this pointer, so an error return may leave
  // the closing to finish.
  std::int16_t err = OpenSymbolLibraryStream(window, library, "rb+", stream);
  if (err) return err;
  double box[6];
  // A selection with no extent gives no level: nothing is written.
  if (!GetModelBoundingBox(scratch, 0, box, nullptr)) return kDefinitionRefused;
  // The box holds three minimums followed by three maximums, in x, y, z order.
  const double* mins = box;
  const double* maxs = box + 3;
  double* o[3] = {&origin.x, &origin.y, &origin.z};
  double* s[3] = {&scalePoint.x, &scalePoint.y, &scalePoint.z};
  if (gDefinitionOriginMode == 1)
    for (int k = 0; k < 3; ++k) *o[k] = (mins[k] + maxs[k]) / 2;
  // On each axis the scale point moves to the box side farther from its present value, so it does
  // not fall on the origin unless the box is flat there. With sides 2 and 10, a value of 8 gives 2
  // and a value of 3 gives 10. Mode 3 keeps the handle the user drew.
  if (gDefinitionOriginMode != 3)
    for (int k = 0; k < 3; ++k) *s[k] = std::abs(mins[k] - *s[k]) > std::abs(maxs[k] - *s[k]) ? mins[k] : maxs[k];
  const SymbolDefinition* old = existing >= 0 ? LiveDefinition(window, library, existing) : nullptr;
  if (replaces && gKeepExistingHandle && old) {
    // The placed instances hang on the level's origin: keeping the handle keeps origin and
    // scale point both, so the instances stay where they stand and show the new objects.
    const SymbolLevel& l = old->levels[level];
    origin = l.origin;
    scalePoint = l.scalePoint;
  }
  // The stored box is relative to the origin: sides 2 and 10 with origin 6 become -4 and 4. Since
  // o points into origin, a handle kept from the old level is already counted, so this must follow
  // that block.
  for (int k = 0; k < 3; ++k) box[k] -= *o[k], box[k + 3] -= *o[k];
  char description[kSymbolDescriptionSize];
  const std::time_t now = std::time(nullptr);
  std::string when = std::ctime(&now);
  // ctime ends its text with a newline, which would otherwise end up in the description.
  if (!when.empty() && when.back() == '\n') when.pop_back();
  std::snprintf(description, sizeof description, "Creation time : %s", when.c_str());
  DefinitionProgressWindow progressWindow(progress, window);
  SymbolLevelWriteRequest r{};
  r.window = window;
  r.source = scratch;
  r.stream = *stream;
  r.library = library;
  r.definition = existing;
  r.replaces = replaces;
  r.level = level;
  r.name = name.c_str();
  // Each level has its own bit, so level 2 adds 4. The flags of an existing definition are kept,
  // and its other levels stay marked.
  r.definitionFlags = (1 << level) | (old ? old->flags : kDefinitionModeling);
  r.description = description;
  std::memcpy(r.box, box, sizeof box);
  r.origin = origin;
  r.scalePoint = scalePoint;
  r.levelFlags = IsMetricProject(window) ? kLevelMetric : 0;
  r.stamp = LibraryClock();
  r.progress = progress;
  r.position = old ? old->position : 0;
  r.copyLibrary = r.copyDefinition = r.copyLevel = -1;
  err = WriteSymbolDefinitionLevel(&r);
  // The code -999 becomes a refusal, which finish does not report as a file error.
  if (err) return err == -999 ? kDefinitionRefused : err;
  // What the stream still holds reaches the file here.
  err = CloseSymbolLibraryStream(*stream, lib->folder, true);
  *stream = nullptr;
  // The stream pointer is already null, even when closing failed, so finish does not close it a
  // second time.
  if (err) return err;
  ClearWindowModel(scratch);
  std::int16_t index = existing;
  // The old level's data is dropped only after the new one has been written and the file closed.
  if (replaces) ClearSymbolLevels(window, library, index, level);
  // A new name gets a record and its index here; a known definition keeps its index, and only its
  // flags change to take in the level.
  if (index < 0 || !LiveDefinition(window, library, index)) {
    if (StoreDefinitionRecord(window, library, name.c_str(), description, r.definitionFlags, r.position, &index))
      return -1;
  } else {
    LiveDefinition(window, library, index)->flags = r.definitionFlags;
  }
  lib = OpenLibrary(window, library);
  lib->currentDefinition = index;
  *definitionOut = index;
  // Each step runs only if the one before gave 0. The level must be set before its objects are
  // loaded into it, and the thumbnail is drawn from the loaded level.
  err = SetSymbolLevel(window, library, index, level, 0, nullptr, &origin, &scalePoint, box, r.levelFlags);
  if (!err) err = LoadSymbolLevelObjects(window, library, index, level, progress ? 2 : 0, false, false);
  if (!err) {
    double thumbnailAngles[3];
    ThumbnailViewAngles(window, thumbnailAngles);
    if (RenderDefinitionThumbnail(window, library, index, level, kThumbnailDefinitionColors, thumbnailAngles)) {
      ReportMemoryError(1602, 6200);
      err = -1;
    }
  }
  if (!err) err = RewriteDefinitionHeader(window, library, index, 1 << level);
  // The definition is registered by now, so a failure in these last steps has to delete it, unlike
  // the plain returns above.
  if (err) {
    DeleteSymbolDefinition(window, library, index, 2, false);
    return err;
  }
  RedrawSymbolsPalette();
  return 0;
}

}  // namespace

// Returns 0 on success, but also when the window has no library table or the click picks nothing,
// so 0 alone does not prove that a definition was made. Other results are kDefinitionRefused, -1,
// or a positive file error.
std::int16_t CreateSymbolDefinition(std::int16_t window, std::int32_t h, std::int32_t v, const ModelPoint* givenOrigin,
                                    const ModelPoint* givenScale, const char* givenName, bool progress) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !LibraryTableOf(window)) return 0;
  SymbolLibraryTable* table = LibraryTableOf(window);
  const std::int16_t library = table->currentLibrary;
  SymbolLibrary* lib = OpenLibrary(window, library);
  if (!lib) {
    ShowError(kDefinitionMessages, 1);
    return kDefinitionRefused;
  }
  if (lib->flags & kLibraryLocked) {
    ShowError(kDefinitionMessages, 18);
    return kDefinitionRefused;
  }
  // Must be matched by EndDeferredUpdates on every way out below. finish does so; the return for
  // an empty pick does it itself.
  BeginDeferredUpdates(window);
  PickList* list = gWindowRecords[window].pickList;
  // Tells a selection made by this click from one the user had before: on failure only the former
  // is cleared, on success both are.
  bool pickedHere = false;
  if (list->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    // A pick level below kPickObject is raised to it, since parts of an object cannot form a
    // definition.
    PickEntityAtPoint(window, gCurrentPickLevel > kPickObject ? gCurrentPickLevel : kPickObject, &local, 0);
    pickedHere = true;
    if (list->last < 0) {
      EndDeferredUpdates(window);
      return 0;
    }
  }
  std::int16_t result = 0;
  std::FILE* stream = nullptr;
  std::int16_t definition = -1;
  auto finish = [&](std::int16_t r) {
    ClearWindowModel(kScratchProjectSlot);
    // A stream still open here is a failure's, reported as such.
    if (stream) (void)CloseSymbolLibraryStream(stream, lib ? lib->folder : 0, false);
    if (pickedHere || r == 0) ClearPickList(window, list, 1);
    // Only positive codes are file errors; -1 and a refusal pass through without this message.
    if (r > 0 && r != kDefinitionRefused) ReportFileError(1, r);
    RedrawSymbolsPalette();
    ShowCurrentDefinitionInPalette();
    EndDeferredUpdates(window);
    return r;
  };
  const ProjectModel& p = gWindowRecords[window].project;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    // A group passes as it is. An object pick passes only with a valid index and bit 0 of its
    // flags clear; one failing entry refuses the whole selection.
    bool ok = e.kind == kPickGroup;
    if (IsObjectPick(e.kind) && e.object >= 0 && e.object <= *p.lastObject)
      ok = !(GetObjectAttributeShort(&p.objects[e.object], kTagObjectFlags) & 1);
    if (!ok) {
      ShowError(kDefinitionMessages, 2);
      return finish(kDefinitionRefused);
    }
  }
  ModelPoint origin{}, scalePoint{};
  // Both points must be given; with only one, the user's origin mode decides and the given point
  // is ignored.
  if (givenOrigin && givenScale) {
    origin = *givenOrigin, scalePoint = *givenScale;
  } else if (GetDefinitionOriginPoint(window, h, v, &origin, &scalePoint)) {
    return finish(kDefinitionRefused);
  }
  std::string name;
  if (givenName) {
    name = givenName;
  } else {
    char proposal[32];
    ProposeDefinitionName(window, library, proposal);
    if (!AskPromptedName("Name New Definition :", proposal, &name)) return finish(kDefinitionRefused);
    name = TrimDefinitionName(name);
    if (name.empty()) return finish(kDefinitionRefused);
    if (name.size() >= kSymbolNameSize) {
      DefinitionAlert("The Name Exceeds The Maximum Length of 31 Characters.  Please Choose A Smaller Name.");
      return finish(kDefinitionRefused);
    }
  }
  if (CheckLibraryModifiedOutside(window, library) || CheckInstancesForDefinition(window, library, name.c_str()))
    return finish(kDefinitionRefused);
  // finish captures lib by reference, so it closes the stream with the pointer fetched here.
  lib = OpenLibrary(window, library);
  if (!lib) return finish(kDefinitionRefused);
  std::int16_t existing = -1, hasLevel = 0;
  FindSymbolDefinition(window, library, name.c_str(), gSymbolsDetailLevel, &existing, &hasLevel);
  // A definition that exists without this detail level is not a replacement: the level is added to
  // it and no question is asked.
  const bool replaces = existing >= 0 && hasLevel;
  if (replaces) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Detail level %d of definition \"%s\" already exists.  Do you want to override it ?  This can not "
                  "be undone.",
                  gSymbolsDetailLevel + 1, name.c_str());
    // Levels count from 0 inside and from 1 in the text, so level 0 is shown as 1. Any answer but
    // 1 leaves the library unchanged.
    SetAlertText(text);
    if (RunDialog(5087) != 1) return finish(kDefinitionRefused);
    lib->flags |= kLibraryDeadRecords;
  }
  result = WriteNewDefinitionLevel(window, library, name, existing, replaces, origin, scalePoint, progress, &stream,
                                   &definition);
  if (result) return finish(result);
  // The picks are kept, ghosted, deleted or replaced by an instance.
  if (gWindowRecords[window].kind == kModelWindowKind) {
    const std::uint8_t savedStatus = gOperandStatusOption;
    // Status 3, replace by an instance, treats the picked objects like status 2 and adds the
    // instance afterwards. The user's option is put back below.
    gOperandStatusOption = gDefinitionObjectsStatus > 2 ? 2 : gDefinitionObjectsStatus;
    // The object indices are copied out first, so the loop does not depend on the pick list while
    // statuses change.
    std::vector<std::int32_t> objects;
    for (std::int16_t i = 0; i <= list->last; ++i)
      if (IsObjectPick(list->entries[i].kind)) objects.push_back(list->entries[i].object);
    std::int32_t steps = 0;
    for (std::int32_t object : objects) {
      ApplyOperandStatus(window, object);
      // Status 0 adds no step. Three objects with status 3 give three steps and the instance a
      // fourth, recorded as one compound step of 4.
      if (gOperandStatusOption != 0) {
        DiscardLastUndoStep(window);
        ++steps;
      }
    }
    if (gDefinitionObjectsStatus == 3) {
      const SymbolDefinition* d = LiveDefinition(window, library, definition);
      const ModelPoint one{1, 1, 1}, none{0, 0, 0};
      // The instance is placed at the level's stored origin with factors of 1, so it stands where
      // the objects stood. It counts as a step only if the call gives 0 and the last object
      // carries a symbol.
      if (d && CreateInstanceObject(window, library, definition, &d->levels[gSymbolsDetailLevel].origin, &one, &none,
                                    gSymbolsDetailLevel, gInstancePlacementOptions.colorDisplay,
                                    gInstancePlacementOptions.layerDisplay, 1, true, true) == 0 &&
          *gWindowRecords[window].project.lastObject >= 0 &&
          gWindowRecords[window].project.objects[*gWindowRecords[window].project.lastObject].symbol)
        ++steps;
    }
    gOperandStatusOption = savedStatus;
    if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  }
  // The nesting definitions follow only a definition whose library is written whole.
  if (const std::int16_t err = WriteDefinitionIndex(window, library)) return finish(err);
  // A replaced level's instances take its box, or they would be picked and redrawn by the old one.
  if (replaces) RefreshInstanceBoxes(window, library, definition, gSymbolsDetailLevel);
  // Runs after the index is written and the boxes are refreshed; UpdateMarkedInstances comes last,
  // once the nesting definitions have been gone through.
  UpdateNestingDefinitions(window, library, definition, gSymbolsDetailLevel, 0, nullptr);
  UpdateMarkedInstances(window);
  return finish(0);
}
