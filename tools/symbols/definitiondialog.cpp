/*
 * Edits the current definition of the current library in a modal dialog with a live preview.
 * Opening copies the definition into one shared state record, loads the objects of the shown level
 * and appends a temporary instance to the window's project for the preview to draw. Typed fields
 * and marker drags then write straight into the library's definition in memory. Closing either
 * carries the changes through to objects, references, file and instances, or puts the copied
 * values back; both ways drop the temporary instance and return the shared preview view. Snapping
 * reads points and edges gathered by an earlier collecting pass, so that pass is repeated after
 * the view changes.
 */
#include "tools/symbols/definitiondialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/project.h"
#include "model/snapsettings.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "symbols/instances.h"
#include "symbols/instancesettings.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "symbols/thumbnails.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "tools/options/optiondialogs.h"
#include "tools/symbols/instancedialog.h"
#include "tools/symbols/previewdraw.h"
#include "tools/symbols/symbolspalette.h"
#include "tools/symbols/symboltools.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/previewpanes.h"

std::uint8_t gDefinitionColorPreview = 1;

namespace {

namespace defdlg {

constexpr std::int32_t kLockedDialog = 5100;
// First of three consecutive items, 7, 8 and 9, for x, y and z; the axis is the field number minus
// this one, so the numbering must stay unbroken.
constexpr std::int16_t kScaleField = 7;
constexpr std::int16_t kMoveOriginItem = 10;
constexpr std::int16_t kActiveRadio = 11;
constexpr std::int16_t kPaneItem = 19;
constexpr std::int16_t kNotesField = 21;
constexpr std::int16_t kNameField = 23;
constexpr std::int16_t kThumbnailItem = 26;
// Height in pixels kept free under the square pane for the view buttons.
constexpr std::int16_t kPaneButtonRow = 20;
constexpr std::int16_t kSnapCursor = 128;
constexpr std::int16_t kSnappedCursor = 129;
constexpr std::int16_t kFields[] = {7, 8, 9, 21, 23, 0};
// Two points count as the same when they differ by less than this on each of the three axes.
constexpr double kMoveLimit = 1e-6;

// One record serves the dialog from Open to Finish. The definition is held by index and looked up
// when needed, not by pointer.
struct State {
  DialogPtr dialog = nullptr;
  std::int16_t window = -1;
  std::int16_t library = -1, definition = -1, level = 0;
  bool locked = false;
  bool nested = false;  // opened from another dialog
  // Index of the temporary preview instance in the window's project. It is -1 before Open has
  // appended it and again after Finish, and the event code takes -1 as "no preview to handle".
  std::int32_t object = -1;
  // The definition as it was on opening: Cancel restores from it and OK compares with it to learn
  // what changed.
  SymbolDefinition opened{};
  // Level origins on opening. Preview coordinates are relative to these, not to the origin being
  // dragged, so the drawing stays still while the marker moves.
  ModelPoint origins[3]{};
  Rect pane{};
  bool thumbnailChosen = false;
  // The first two are view angles; the third slot carries the view type.
  double thumbnailAngles[3] = {0, 0, 0};
  std::uint8_t openedColorPreview = 1;
};
State gState;

// The preview pane's view is shared by the dialogs that show one: this dialog, opened over
// the Overview or another pane, gives back the view it found.
struct PaneView {
  Rect pane{};
  double view[4]{};
  PreviewMapping mapping{};
  std::uint8_t type = 0, centerSet = 0;
  PreviewAngles angles{};
  ModelPoint center{};
  std::int8_t tool = 0, button = 0;
  bool kept = false;
};
PaneView gFoundView;

void KeepFoundView() {
  PaneView& v = gFoundView;
  v.pane = gPreviewPaneRects[1];
  std::memcpy(v.view, gPreviewViewRects[1], sizeof v.view);
  v.mapping = gPreviewMapping, v.type = gPreviewViewType, v.centerSet = gPreviewCenterSet;
  v.angles = gPreviewAngles, v.center = gPreviewCenter, v.tool = gPreviewTool, v.button = gPreviewViewButton;
  v.kept = true;
}

// Does nothing unless a view is kept, and clears the mark, so a second call cannot put an old view
// over a newer one.
void GiveBackFoundView() {
  PaneView& v = gFoundView;
  if (!v.kept) return;
  gPreviewPaneRects[1] = v.pane;
  std::memcpy(gPreviewViewRects[1], v.view, sizeof v.view);
  gPreviewMapping = v.mapping, gPreviewViewType = v.type, gPreviewCenterSet = v.centerSet;
  gPreviewAngles = v.angles, gPreviewCenter = v.center, gPreviewTool = v.tool, gPreviewViewButton = v.button;
  v.kept = false;
}
// Filled by the fields of dialog 5099. Click zeroes it before running that dialog and reads it
// after OK.
ModelPoint gMoveOriginOffset{0, 0, 0};

SymbolDefinition* Definition() { return LiveDefinition(gState.window, gState.library, gState.definition); }
SymbolLevel* Level() {
  SymbolDefinition* d = Definition();
  return d ? &d->levels[gState.level] : nullptr;
}
// Null while there is no preview instance, or when the index lies past the project's last object.
ObjectRecord* PreviewObject() {
  ProjectModel& p = gWindowRecords[gState.window].project;
  return gState.object >= 0 && p.lastObject && gState.object <= *p.lastObject ? &p.objects[gState.object] : nullptr;
}

double& Axis(ModelPoint& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

bool Moved(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) >= kMoveLimit || std::fabs(a.y - b.y) >= kMoveLimit || std::fabs(a.z - b.z) >= kMoveLimit;
}

// The fields show the scale point relative to the origin, so moving the origin changes them too:
// scale point x 5 with origin x 2 shows 3.
void ShowScalePoint(DialogPtr d) {
  const SymbolLevel* l = Level();
  if (!l) return;
  const ModelPoint diff{l->scalePoint.x - l->origin.x, l->scalePoint.y - l->origin.y, l->scalePoint.z - l->origin.z};
  ShowLength(d, kScaleField, diff.x);
  ShowLength(d, static_cast<std::int16_t>(kScaleField + 1), diff.y);
  ShowLength(d, static_cast<std::int16_t>(kScaleField + 2), diff.z);
}

void InvalidatePane(DialogPtr d) { InvalidateDialogItem(d, kPaneItem); }

void PaneDraw(DialogPtr d, std::int16_t) {
  DrawSymbolPreviewPane(d, gState.pane, 0x1FF, gState.window, RedrawDefinitionPreview);
}

// The fitting routine gets its object through gEditObject, so the preview instance is put there
// for the call and the former value restored.
void FitProc(WindowRecord* w, std::int16_t) {
  const std::int32_t saved = gEditObject;
  gEditObject = gState.object;
  FitInstancePreview(w, 1);
  gEditObject = saved;
}

// The cancel is posted rather than carried out here because Open is still running; callers must
// return at once.
void Fail(DialogPtr d) {
  SysBeep(2);
  win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
}

void Open(DialogPtr d, std::int32_t id) {
  State& s = gState;
  s = State{};
  KeepFoundView();
  s.dialog = d;
  s.window = gCurrentWindow;
  s.locked = id == kLockedDialog;
  s.nested = gDialogDepth > 0;
  s.openedColorPreview = gDefinitionColorPreview;
  const SymbolLibraryTable* table = s.window >= 0 ? LibraryTableOf(s.window) : nullptr;
  s.library = table ? table->currentLibrary : -1;
  const SymbolLibrary* lib = OpenLibrary(s.window, s.library);
  s.definition = lib ? lib->currentDefinition : -1;
  s.level = std::clamp<std::int16_t>(gSymbolsDetailLevel, 0, 2);
  SymbolDefinition* def = Definition();
  if (!def) return Fail(d);
  s.locked = s.locked || (lib->flags & kLibraryLocked) || lib->lockedForSession;
  FitDialogToScreen(d, kPaneItem, static_cast<std::int16_t>(s.locked ? 31 : 26), 0);
  // Copied before the level's objects are loaded, so the object pointer and count in it may be out
  // of date. Finish therefore restores single members and must not assign the whole record back.
  s.opened = *def;
  for (int k = 0; k < 3; ++k) s.origins[k] = def->levels[k].origin;
  // Points into gState; Finish sets it back to null.
  gLevelOrigins = s.origins;
  SymbolLevel& level = def->levels[s.level];
  if (level.objectCount < 0) level.objectCount = 0;
  // Objects are loaded when memory holds none but the definition's flag bit for this level is set;
  // level 2 tests bit value 4. A level without its bit is left empty.
  if (level.objectCount == 0 && (def->flags & (1 << s.level)) &&
      LoadSymbolLevelObjects(s.window, s.library, s.definition, s.level, 1, false, false) != 0)
    return Fail(d);
  SymbolInstanceRecord record{};
  InitSymbolInstanceRecord(&record);
  std::int16_t entry = -1;
  if (FindOrAddReferenceByIndex(s.window, s.library, s.definition, &entry) != 0) return Fail(d);
  record.reference = entry;
  // The level sits in the low bits and the colour choice in bit 8: level 1 with colour on gives 1
  // | 256 = 257.
  record.flags = s.level | (gDefinitionColorPreview ? (1 << 8) : 0);
  record.boxMinimum = level.boxMinimum;
  record.boxMaximum = level.boxMaximum;
  s.object = AppendPreviewInstance(s.window, &record);
  if (s.object < 0) return Fail(d);
  Rect item{};
  GetDialogItemRect(d, kPaneItem, &item);
  // The pane is the largest square that leaves room for the button row, at least 8 pixels: an item
  // 200 wide and 180 high gives min(200, 160) = 160.
  const std::int32_t side = std::max<std::int32_t>(
      8, std::min<std::int32_t>(item.right - item.left, item.bottom - item.top - kPaneButtonRow));
  s.pane = Rect{item.left, item.top, item.left + side, item.top + side};
  gPreviewPaneRects[1] = Rect{s.pane.left + 1, s.pane.top + 1, s.pane.right - 1, s.pane.bottom - 1};
  WindowRecord* w = &gWindowRecords[s.window];
  // The pane rectangle must be set and the instance appended before this point, since the fit
  // below works on both.
  ResetPreviewView(w);
  gPreviewTool = 8;
  gPreviewViewButton = 0;
  FitProc(w, 1);
  ShowRadioGroup(d, kActiveRadio, 2, gDefinitionColorPreview);
  ObjectRecord* o = PreviewObject();
  if (w->colorTable) SetObjectAttributeShort(o, w->colorTable->currentColor, kTagColor);
  ShowScalePoint(d);
  SetDialogText(d, kNameField, def->name);
  SetDialogText(d, kNotesField, def->description);
  if (w->colorTable && w->colorTable->palette) SetPalette(d, w->colorTable->palette, 0);
  SaveOption(d, gDefinitionColorPreview);
  SetDialogUserItem(d, kPaneItem, PaneDraw);
  if (s.locked) {
    SetItemActive(d, kMoveOriginItem, false);
    for (std::int16_t f : kFields)
      if (f) SetFieldEditable(d, f, false);
    SetFocusedField(d, 0);
  } else {
    // An unlocked definition starts in the first scale field; a locked one has its fields made
    // read-only and no focus.
    SetFocusedField(d, kScaleField);
  }
  // Gathers points and edges before the first mouse press, so that snapping has something to
  // search.
  if (CollectPreviewGeometry(d, s.window) != 0) return Fail(d);
}

// Returns 1 to refuse the field and 0 to accept it. Accepted values go directly into the library's
// definition; nothing reaches the file until Finish, and Cancel undoes them there.
std::int16_t ValidateDefinitionField(DialogPtr d, std::int16_t field) {
  State& s = gState;
  SymbolDefinition* def = Definition();
  if (!def || s.locked) return 0;
  SymbolLevel& level = def->levels[s.level];
  if (field >= kScaleField && field < kScaleField + 3) {
    const int axis = field - kScaleField;
    ModelPoint diff{level.scalePoint.x - level.origin.x, level.scalePoint.y - level.origin.y,
                    level.scalePoint.z - level.origin.z};
    if (ReadLengthField(d, field, &Axis(diff, axis), FieldName(216), false)) return 1;
    ShowLength(d, field, Axis(diff, axis));
    const ModelPoint before = level.scalePoint;
    // The typed value is a distance from the origin: origin x 2 and 4 typed put the scale point at
    // x 6.
    Axis(level.scalePoint, axis) = Axis(level.origin, axis) + Axis(diff, axis);
    if (Moved(before, level.scalePoint)) InvalidatePane(d);
  } else if (field == kNotesField) {
    char text[256] = {};
    GetDialogText(d, field, text);
    text[kSymbolDescriptionSize - 1] = 0;
    // The whole buffer is zeroed first because the copy below does not bring a terminator, and a
    // shorter text would otherwise keep the tail of the longer one.
    std::memset(def->description, 0, kSymbolDescriptionSize);
    std::memcpy(def->description, text, std::strlen(text));
  } else if (field == kNameField) {
    char text[256] = {};
    GetDialogText(d, field, text);
    text[kSymbolNameSize - 1] = 0;
    // An unchanged name skips the check. For a changed one, a match at another index is refused
    // with the alert, while a match with this definition itself is allowed.
    if (std::strcmp(text, def->name) != 0) {
      std::int16_t existing = -1;
      bool refused = CheckCopyName(s.window, s.library, s.definition, s.library, text, 0, &existing) != 0;
      if (!refused && existing >= 0 && existing != s.definition) {
        SetAlertText((std::string("The Definition \"") + text + "\" Already Exists.  Please Choose A Unique Name").c_str());
        ShowAlert(172, 0);
        EmptyParamTexts();
        refused = true;
      }
      if (refused) {
        // The refused text stays in the field, selected, so that typing replaces it; the
        // definition keeps its former name.
        SelIText(d, field, 0, 32767);
        return 1;
      }
      std::memset(def->name, 0, kSymbolNameSize);
      std::memcpy(def->name, text, strnlen(text, kSymbolNameSize - 1));
    }
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  State& s = gState;
  if (item == kMoveOriginItem && !s.locked) {
    // A value still being typed is relative to the present origin, so it has to be read and stored
    // before the origin moves. If it is refused, the move dialog does not open.
    if (CheckFocusedField(d) != 0) return;
    gMoveOriginOffset = {0, 0, 0};
    if (RunDialog(5099) == ok) {
      SymbolLevel* l = Level();
      if (l) {
        // The scale point stays where it is, so its displayed distance shrinks by the offset:
        // scale point 5, origin 2 moved by 1, and the field goes from 3 to 2.
        l->origin = {l->origin.x + gMoveOriginOffset.x, l->origin.y + gMoveOriginOffset.y,
                     l->origin.z + gMoveOriginOffset.z};
        ShowScalePoint(d);
        InvalidatePane(d);
      }
    }
  } else if (item == kActiveRadio || item == kActiveRadio + 1) {
    if (ClickRadio(d, kActiveRadio, item, gDefinitionColorPreview)) {
      // The choice is also copied into the colour bits of the preview instance, since the drawing
      // works from that record.
      if (ObjectRecord* o = PreviewObject())
        o->symbol->flags = (o->symbol->flags & ~kInstanceColorMask) | (gDefinitionColorPreview << 8);
      InvalidatePane(d);
    }
  } else if (item == kThumbnailItem) {
    // Only the view is noted here; the thumbnail is rendered in Finish on OK, so turning the
    // preview afterwards does not alter it.
    double a = 0, b = 0;
    GetPreviewViewAngles(&a, &b);
    s.thumbnailAngles[0] = a;
    s.thumbnailAngles[1] = b;
    s.thumbnailAngles[2] = gPreviewViewType;
    s.thumbnailChosen = true;
  }
}

// A press in the pane or on its buttons, where the button went down.
void PaneClick(DialogPtr d, Point p) {
  State& s = gState;
  // Buttons are tested first, then the arrow tool's marker drag, then the other pane tools. A
  // press that moved no marker returns early, as the gathered geometry still holds.
  if (ClickPreviewViewButton(p.h, p.v, &s.pane, 0x1FF)) {
    if (gPreviewViewButton) ApplyPreviewViewButton(&s.pane, FitProc);
  } else if (gPreviewTool == 9) {
    if (s.locked || !DragOriginOrHandle(d, p)) return;
  } else {
    ClickPreviewPane(d, p.h, p.v, &s.pane, RedrawDefinitionPreview);
  }
  // A new view puts the same points on other pixels, so the snap data is gathered again before the
  // repaint.
  CollectPreviewGeometry(d, s.window);
  InvalidatePane(d);
}

// Every object of the level moved by the vector (points, nested offsets, plain text
// control points), and the level's box with them.
void MoveLevelObjects(SymbolLevel* level, const ModelPoint& by) {
  const auto shift = [&by](ModelPoint& p) { p.x += by.x, p.y += by.y, p.z += by.z; };
  for (std::int32_t i = 0; level->objects && i < level->objectCount; ++i) {
    ObjectRecord& o = level->objects[i];
    // A nested instance is placed by its offset; its own definition is shared with other uses and
    // is not touched.
    if (o.symbol) {
      shift(o.symbol->offset);
      continue;
    }
    if (o.text && (o.text->kind & 0x3F) < 2 && o.text->placement) {
      for (ModelPoint& p : o.text->placement->points) shift(p);
    }
    // lastPoint is an index, not a count: a value of 3 moves four points.
    for (std::int32_t k = 0; o.points && k <= o.lastPoint; ++k) shift(o.points[k]);
  }
  shift(level->boxMinimum);
  shift(level->boxMaximum);
}

// OK on an unlocked library saves the changes, Cancel restores the copied values, and OK on a
// locked one saves nothing. The cleanup at the end runs in each case, also after a failed Open.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  State& s = gState;
  SymbolDefinition* def = Definition();
  if (def && accepted && !s.locked) {
    // Mask of header parts to write: the bit of the changed level, 0x100 for the description,
    // 0x400 for the name. A moved origin at level 1 plus a new name gives 0x402.
    std::int32_t what = 0;
    bool changedLevel = false;
    const bool renamed = std::strcmp(def->name, s.opened.name) != 0;
    if (renamed) {
      // The references are found under the old name.
      char name[kSymbolNameSize] = {};
      std::memcpy(name, def->name, sizeof name);
      std::memcpy(def->name, s.opened.name, sizeof def->name);
      // The definitions nesting this one are found, and written again, by the old name.
      const std::int16_t nesting = UpdateNestingDefinitions(s.window, s.library, s.definition, s.level, 2, name);
      // Looked up again rather than trusting the pointer from before the nesting definitions were
      // rewritten.
      def = Definition();
      RenameSymbolReferences(s.window, s.library, s.definition, OpenLibrary(s.window, s.library)->name, name);
      std::memcpy(def->name, name, sizeof def->name);
      if (nesting) ReportLibraryFileError(1, nesting);
      if (OpenLibrary(s.window, s.library)->flags & kLibraryNameOrder)
        InsertDefinitionInNameOrder(s.window, s.library, s.definition, true);
      what |= 0x400;
    }
    if (s.thumbnailChosen) {
      RenderDefinitionThumbnail(s.window, s.library, s.definition, s.level, gDefinitionColorPreview,
                                s.thumbnailAngles);
      what |= 1 << s.level;
      changedLevel = true;
    }
    if (std::strcmp(def->description, s.opened.description) != 0) what |= 0x100;
    SymbolLevel& level = def->levels[s.level];
    if (gWindowRecords[s.window].kind == kModelWindowKind) {
      const bool originMoved = Moved(level.origin, s.origins[s.level]);
      if (originMoved || Moved(level.scalePoint, s.opened.levels[s.level].scalePoint)) {
        what |= 1 << s.level;
        changedLevel = true;
      }
      if (originMoved) {
        // The vector runs from the new origin back to the old one. With origin x going from 0 to 2
        // it is -2, and a point at 5 lands on 3, its distance from the new origin.
        const ModelPoint by{s.origins[s.level].x - level.origin.x, s.origins[s.level].y - level.origin.y,
                            s.origins[s.level].z - level.origin.z};
        MoveLevelObjects(&level, by);
        // Needs the level's box already moved, so it comes after MoveLevelObjects; the definitions
        // nesting this one follow.
        RefreshInstanceBoxes(s.window, s.library, s.definition, s.level);
        UpdateNestingDefinitions(s.window, s.library, s.definition, s.level, 0, nullptr);
      }
    }
    // Memory has the change already: a file that did not take it is said.
    if (what)
      if (const std::int16_t err = RewriteDefinitionHeader(s.window, s.library, s.definition, what))
        ReportLibraryFileError(1, err);
    // A changed description alone leaves the placed instances as they are.
    if (changedLevel || renamed) {
      MarkInstancesOfDefinition(s.window, s.library, s.definition, -1);
      UpdateMarkedInstances(s.window);
    }
    if (!s.nested) RedrawSymbolsPalette();
  } else if (def && !accepted) {
    // Origins and scale points of the three levels, the name and the description go back. Objects
    // loaded for the preview stay in memory.
    for (int k = 0; k < 3; ++k) {
      def->levels[k].origin = s.opened.levels[k].origin;
      def->levels[k].scalePoint = s.opened.levels[k].scalePoint;
    }
    std::memcpy(def->name, s.opened.name, sizeof def->name);
    std::memcpy(def->description, s.opened.description, sizeof def->description);
  }
  if (s.object >= 0) DropPreviewInstance(s.window, s.object);
  // From here on the preview object is null and the event filter leaves the pane alone.
  s.object = -1;
  gLevelOrigins = nullptr;
  FreePreviewGeometry();
  GiveBackFoundView();
  SetDialogResult(GetDialogLevel(d), accepted ? ok : cancel);
  return 0;
}

constexpr OptionDialog kDialog = {Open, ValidateDefinitionField, Click, Finish, kFields};

// Move Definition Origin (5099).
constexpr std::int16_t kMoveFields[] = {7, 8, 9, 0};
// Maps fields 7 to 9 to x, y and z of the pending offset. The definition itself is untouched until
// the calling dialog sees OK.
std::int16_t ValidateOriginOffsetField(DialogPtr d, std::int16_t field) {
  if (field < 7 || field > 9) return 0;
  double& v = Axis(gMoveOriginOffset, field - 7);
  if (ReadLengthField(d, field, &v, FieldName(215), false)) return 1;
  ShowLength(d, field, v);
  return 0;
}

constexpr OptionDialog kMoveOrigin = {
    [](DialogPtr d, std::int32_t) {
      // The fields start at zero to agree with the offset that Click has just cleared.
      for (std::int16_t f = 7; f <= 9; ++f) ShowLength(d, f, 0);
      SetFocusedField(d, 7);
    },
    ValidateOriginOffsetField,
    nullptr,
    [](DialogPtr d, std::int16_t accepted) -> std::int16_t {
      SetDialogResult(GetDialogLevel(d), accepted ? ok : cancel);
      return 0;
    },
    kMoveFields};

// Left squared so that callers compare it with a squared radius and need no root: 3 across and 4
// down give 25.
std::int32_t SquaredPixels(Point a, std::int32_t h, std::int32_t v) {
  const std::int32_t dh = a.h - h, dv = a.v - v;
  return dh * dh + dv * dv;
}

// The window's snap tolerance in pixels, or 5 when that is zero or negative.
std::int32_t SnapRadius() {
  const std::int16_t r = ObjectSnapTolerance(gWindowRecords[gState.window]);
  return r > 0 ? r : 5;
}

// The axis along which the view looks in the six axis views (0 x, 1 y, 2 z), else -1.
int ViewAxis() {
  switch (gPreviewViewType) {
    case 1: case 2: return 2;
    case 3: case 4: return 0;
    case 5: case 6: return 1;
    default: return -1;
  }
}

}  // namespace defdlg

}  // namespace

std::int32_t DefinitionPreviewObject() { return defdlg::gState.object; }

// Selector 0 is the origin, another value the scale point. Without a level the result is a pixel
// far outside the pane, which no hit test near the mouse can match.
Point DefinitionMarkerPixel(std::int16_t which) {
  using namespace defdlg;
  const SymbolLevel* l = Level();
  Point p{-10000, -10000};
  if (!l) return p;
  const ModelPoint base = gState.origins[gState.level];
  const ModelPoint& at = which == 0 ? l->origin : l->scalePoint;
  std::int32_t h = 0, v = 0;
  PreviewPixelOf({at.x - base.x, at.y - base.y, at.z - base.z}, &h, &v);
  p.h = h, p.v = v;
  return p;
}

// Stands in for the drawing procedure during collection. Edges are stored flat as pairs of indices
// into the point cache, so edge n occupies entries 2n and 2n + 1.
std::int16_t RecordPreviewEdge(std::int32_t a, std::int32_t b) {
  gPreviewEdgeList.push_back(a);
  gPreviewEdgeList.push_back(b);
  return 0;
}

void RedrawDefinitionPreview(DialogPtr dialog, std::int16_t window, std::int16_t) {
  ObjectRecord* o = defdlg::PreviewObject();
  if (!o) return;
  ResetPreviewGeometry(DrawPreviewSegment);
  SelectPreviewPane(1);
  DrawInstancePreview(window, o, dialog);
  // Drawn after the instance so that the markers lie on top of it.
  DrawOriginAndHandle(window, o, dialog, 3);
}

std::int16_t CollectPreviewGeometry(DialogPtr dialog, std::int16_t window) {
  ObjectRecord* o = defdlg::PreviewObject();
  if (!o) return -1;
  ResetPreviewGeometry(RecordPreviewEdge);
  SelectPreviewPane(1);
  const std::int16_t r = DrawInstancePreview(window, o, dialog);
  // Puts the drawing procedure back; otherwise later drawing would go on adding edges instead of
  // painting them.
  SetPreviewSegmentProc(DrawPreviewSegment);
  return r;
}

// Tries box corners, then cached points, then edge midpoints, then the nearest place on an edge. A
// later kind is searched only if the earlier ones gave nothing, so a corner 4 pixels away wins
// over an end point 1 pixel away. Returns 0 with the outputs untouched when nothing is near.
std::int16_t SnapPreviewPoint(Point mouse, const ModelPoint* fixed, Point* pixel, ModelPoint* world) {
  using namespace defdlg;
  const std::int32_t radius = SnapRadius() * SnapRadius();
  ObjectRecord* o = PreviewObject();
  if (!o) return 0;
  bool found = false;
  // One more than the squared radius, so a point exactly on the limit still counts: tolerance 5
  // gives 25 and a start of 26. Among equal distances the first one found is kept.
  std::int32_t best = radius + 1;
  const auto consider = [&](std::int32_t h, std::int32_t v, const ModelPoint& w) {
    const std::int32_t d = SquaredPixels(mouse, h, v);
    if (d <= radius && d < best) {
      best = d;
      found = true;
      pixel->h = h, pixel->v = v;
      *world = w;
    }
  };
  ModelPoint corners[8];
  InstanceBoxCorners(gState.window, o->symbol, corners);
  for (const ModelPoint& c : corners) {
    std::int32_t h = 0, v = 0;
    PreviewPixelOf(c, &h, &v);
    consider(h, v, c);
  }
  if (!found)
    for (const PreviewCachePoint& p : gPreviewPointCache) consider(p.h, p.v, p.world);
  const std::size_t n = gPreviewPointCache.size();
  if (!found) {
    for (std::size_t e = 0; e + 1 < gPreviewEdgeList.size(); e += 2) {
      const auto a = static_cast<std::size_t>(gPreviewEdgeList[e]), b = static_cast<std::size_t>(gPreviewEdgeList[e + 1]);
      // Skips edges whose ends are not in the cache; a negative index becomes a huge unsigned one
      // and is caught as well.
      if (a >= n || b >= n) continue;
      const PreviewCachePoint &pa = gPreviewPointCache[a], &pb = gPreviewPointCache[b];
      // Halved in model space and then projected, so the result is the true middle of the edge and
      // not that of its rounded pixels.
      const ModelPoint mid{(pa.world.x + pb.world.x) / 2, (pa.world.y + pb.world.y) / 2, (pa.world.z + pb.world.z) / 2};
      std::int32_t h = 0, v = 0;
      PreviewPixelOf(mid, &h, &v);
      consider(h, v, mid);
    }
  }
  if (!found) {
    double bestDistance = 1e300;
    for (std::size_t e = 0; e + 1 < gPreviewEdgeList.size(); e += 2) {
      const auto a = static_cast<std::size_t>(gPreviewEdgeList[e]), b = static_cast<std::size_t>(gPreviewEdgeList[e + 1]);
      if (a >= n || b >= n) continue;
      const PreviewCachePoint &pa = gPreviewPointCache[a], &pb = gPreviewPointCache[b];
      // An edge seen end-on covers a single pixel and would make the division below one by zero.
      if (pa.h == pb.h && pa.v == pb.v) continue;
      double fx = 0, fy = 0, distance = 0;
      if (!ProjectPointOnSegment2D(mouse.h, mouse.v, pa.h, pa.v, pb.h, pb.v, SnapRadius(), &fx, &fy, &distance))
        continue;
      if (distance >= bestDistance) continue;
      bestDistance = distance;
      // The parameter along the edge's longer pixel axis.
      const double t = std::abs(pb.h - pa.h) >= std::abs(pb.v - pa.v) ? (fx - pa.h) / (pb.h - pa.h)
                                                                       : (fy - pa.v) / (pb.v - pa.v);
      *world = {pa.world.x + t * (pb.world.x - pa.world.x), pa.world.y + t * (pb.world.y - pa.world.y),
                pa.world.z + t * (pb.world.z - pa.world.z)};
      pixel->h = ClampToInteger<std::int16_t>(fx), pixel->v = ClampToInteger<std::int16_t>(fy);
      found = true;
    }
  }
  if (!found) return 0;
  const int axis = ViewAxis();
  // In an axis view the depth of the snapped point cannot be seen, so that coordinate keeps its
  // former value; in view type 1 this is z.
  if (axis >= 0 && fixed) {
    ModelPoint f = *fixed;
    Axis(*world, axis) = Axis(f, axis);
  }
  ::SetCursor(GetCursor(kSnappedCursor));
  return 1;
}

std::int16_t MapPreviewPoint(Point mouse, const ModelPoint* fixed, Point* pixel, ModelPoint* world) {
  using namespace defdlg;
  const int axis = ViewAxis();
  // In an oblique view one pixel does not settle a model point, so without a snap there is no
  // answer.
  if (axis < 0) return 0;
  const PreviewMapping& m = gPreviewMapping;
  const double x = m.xmin + (mouse.h - m.left) / static_cast<double>(m.pixelWidth) * m.viewWidth;
  // Pixel rows grow downward and model y upward, hence the subtraction from the bottom edge. With
  // top 10, height 100, ymin 0 and view height 50, row 35 gives 75 / 100 * 50 = 37.5.
  const double y = m.ymin + (m.top + m.pixelHeight - mouse.v) / static_cast<double>(m.pixelHeight) * m.viewHeight;
  ModelPoint w = fixed ? *fixed : ModelPoint{0, 0, 0};
  const ModelPoint c = gPreviewCenterSet ? gPreviewCenter : ModelPoint{0, 0, 0};
  // Types 2, 4 and 6 mirror the horizontal axis of 1, 3 and 5. The coordinate not set here keeps
  // the fixed value, or 0 without one. The default case is type 6, as other values have returned
  // above.
  switch (gPreviewViewType) {
    case 1: w.x = x + c.x, w.y = y + c.y; break;
    case 2: w.x = -x + c.x, w.y = y + c.y; break;
    case 3: w.y = x + c.y, w.z = y + c.z; break;
    case 4: w.y = -x + c.y, w.z = y + c.z; break;
    case 5: w.x = x + c.x, w.z = y + c.z; break;
    default: w.x = -x + c.x, w.z = y + c.z; break;
  }
  *world = w;
  *pixel = mouse;
  ::SetCursor(GetCursor(kSnapCursor));
  return 1;
}

// Tracks the mouse until release and writes the position into the definition as it goes. Returns 1
// if the marker moved, and 0 for a miss, a locked library or a press without movement.
std::int16_t DragOriginOrHandle(DialogPtr dialog, Point mouse) {
  using namespace defdlg;
  SymbolLevel* l = Level();
  if (!l || gState.locked) return 0;
  const std::int32_t radius = SnapRadius() * SnapRadius();
  std::int16_t which = -1;
  // The origin is tested first, so it is the one grabbed when both markers lie within reach.
  for (std::int16_t k = 0; k < 2 && which < 0; ++k)
    if (SquaredPixels(DefinitionMarkerPixel(k), mouse.h, mouse.v) <= radius) which = k;
  if (which < 0) return 0;
  ModelPoint& point = which == 0 ? l->origin : l->scalePoint;
  const ModelPoint base = gState.origins[gState.level];
  Point last = DefinitionMarkerPixel(which);
  bool moved = false;
  const auto follow = [&](Point now) {
    const ModelPoint relative{point.x - base.x, point.y - base.y, point.z - base.z};
    Point pixel{};
    ModelPoint found{};
    // A snap takes precedence over the free position. In an oblique view with nothing near, both
    // fail and the marker waits where it is.
    if (!SnapPreviewPoint(now, &relative, &pixel, &found) && !MapPreviewPoint(now, &relative, &pixel, &found)) return;
    if (pixel.h == last.h && pixel.v == last.v) return;
    last = pixel;
    // The found point is relative to the origin on opening: base x 10 and found x 2.5 give 12.5.
    point = {base.x + found.x, base.y + found.y, base.z + found.z};
    moved = true;
    ShowScalePoint(dialog);
    PaneDraw(dialog, kPaneItem);
  };
  GrafPtr saved = CurrentPort();
  // The mouse is read in the coordinates of the current port, so the dialog's port must be set
  // during tracking and the former one restored.
  SetPort(dialog);
  while (StillDown()) {
    Point now{};
    GetMouse(&now);
    follow(now);
    AwaitTrackingInput();
  }
  // One last reading catches movement between the final poll and the release.
  Point now{};
  GetMouse(&now);
  follow(now);
  SetPort(saved);
  return moved ? 1 : 0;
}

win32::INT_PTR DefinitionDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(defdlg::kDialog, d, m, w, l);
}

win32::INT_PTR MoveOriginDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(defdlg::kMoveOrigin, d, m, w, l);
}

namespace {

// Over the origin or the handle, with the arrow tool and an unlocked library, the snap
// cursor; elsewhere the pane's own cursor.
void TrackDefinitionPane(DialogPtr dialog) {
  using namespace defdlg;
  // Ignores other dialogs, and this one before its preview exists or after it has closed.
  if (!dialog || gState.object < 0 || dialog != gState.dialog) return;
  const Point p = TrackPreviewPaneMouse(dialog);
  if (!gState.locked && gPreviewTool == 9 && SymbolPreviewPaneHit(gState.pane, p)) {
    const std::int32_t radius = SnapRadius() * SnapRadius();
    if (SquaredPixels(DefinitionMarkerPixel(0), p.h, p.v) <= radius ||
        SquaredPixels(DefinitionMarkerPixel(1), p.h, p.v) <= radius) {
      // The cursor is set on entering the marker's reach and not again on each event; the return
      // below keeps the general tracking from replacing it.
      if (gPreviewCursor != kSnapCursor) {
        gPreviewCursor = kSnapCursor;
        ::SetCursor(GetCursor(kSnapCursor));
      }
      return;
    }
  }
  TrackPreviewCursor(&gWindowRecords[gState.window], p.h, p.v, &gState.pane);
}

std::int16_t FilterDefinitionEvent(DialogPtr dialog, EventRecord* event, std::int16_t* item);

}  // namespace

// The event is handled before the cursor is tracked, so the cursor matches the view and marker
// positions it left behind.
std::int16_t DefinitionDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  const std::int16_t result = FilterDefinitionEvent(dialog, event, item);
  TrackDefinitionPane(dialog);
  return result;
}

namespace {

// Preview keys and presses in the pane are consumed here, reported as handled with item -1 so that
// no dialog item counts as hit. The rest goes to the default filter.
std::int16_t FilterDefinitionEvent(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace defdlg;
  if (event && event->what == keyDown && gState.object >= 0 &&
      HandlePreviewKey(dialog, event, &gState.pane, FitProc, RedrawDefinitionPreview)) {
    InvalidatePane(dialog);
    if (item) *item = -1;
    return 1;
  }
  if (event && event->what == mouseDown && gState.object >= 0) {
    const Point p = DialogEventPoint(dialog, event);
    if (SymbolPreviewPaneHit(gState.pane, p)) {
      PaneClick(dialog, p);
      if (item) *item = -1;
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

}  // namespace

// Returns 0 without a dialog when there is no open current library or no live current definition,
// else the dialog's result. A locked library gets template 5100; Open checks the lock again for
// itself.
std::int32_t EditCurrentDefinition(std::int16_t window) {
  const SymbolLibraryTable* table = window >= 0 ? LibraryTableOf(window) : nullptr;
  const SymbolLibrary* lib = table ? OpenLibrary(window, table->currentLibrary) : nullptr;
  if (!lib || !LiveDefinition(window, table->currentLibrary, lib->currentDefinition)) return 0;
  const bool locked = (lib->flags & kLibraryLocked) || lib->lockedForSession;
  return RunDialog(locked ? 5100 : 5082);
}
