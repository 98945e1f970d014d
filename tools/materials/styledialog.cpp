/*
 * Runs the modal dialog that edits one surface style in place, beside a 96-pixel preview rendered
 * in passes. Its start takes a byte copy of the style and notes the preview's passes; edits then
 * go straight into the list's own item, so OK only settles the consequences while Cancel copies
 * the bytes back. The filter renders the preview at update events, and a running render polls
 * StyleDialogItem to learn whether a click should stop it. Both roads share gStyleDialog and the
 * global preview flags. After a nested dialog the render hooks have to be installed again.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "display/modes.h"
#include "materials/attributes.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "render/swatches.h"
#include "symbols/instancestyles.h"
#include "symbols/library/symboldata.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "ui/stylepalettes.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int32_t kStyleParametersDialogId = 8010;
constexpr std::int16_t kStyleName = 4;
constexpr std::int16_t kStyleSizeS = 7;
constexpr std::int16_t kStyleSizeT = 8;
constexpr std::int16_t kStyleLinked = 9;
constexpr std::int16_t kStylePreviewItem = 10;
constexpr std::int16_t kStyleCopyFrom = 11;
constexpr std::int16_t kStylePasses = 15;
// The options buttons stand at every second item: 16, 18, 20 and 22 for layers 0 to 3. The odd
// numbers between them do no work.
constexpr std::int16_t kStyleFirstOptions = 16;
constexpr std::int16_t kStyleLastOptions = 22;
constexpr std::int16_t kStylePredefined = 35;
constexpr std::int16_t kStyleObjectTitle = 36;
constexpr std::int16_t kStyleLinkPicture = 37;
constexpr std::int16_t kStyleSolidSize = 38;
// Pop-up slots 1 to 4 belong to the four shader layers, so these two follow them.
constexpr std::int16_t kStyleObjectSlot = 5;
constexpr std::int16_t kStylePassesSlot = 6;
// The project flag of the Display menu's choice to free rendering memory as modes change.
constexpr std::int32_t kProjectClearsRenderingMemory = 0x800;

// State of the one open dialog, reset at WM_INITDIALOG. While open is false the commands and the
// preview rendering leave the other fields alone.
struct StyleDialogState {
  bool open = false;
  DialogPtr dialog = nullptr;
  std::int16_t slot = -1;
  std::int16_t index = -1;
  // Points into the window's style list, which owns the item; the dialog neither allocates nor
  // frees it.
  SurfaceStyle* style = nullptr;
  // The style's bytes at the start, header included. OK compares against them and Cancel writes
  // them back.
  SurfaceStyle opening{};
  // The pass settings at the start. They are global to the preview and not part of the style, so
  // Cancel has to restore them separately.
  std::int16_t passes = 1;
  std::uint8_t multiPass = 0;
  // Slot of the symbol library's style that equalled this one at the start, -1 for none. OK
  // carries the edits over to it.
  std::int16_t libraryIndex = -1;
  Rect preview{};
  // The field still to be checked: that happens when another field takes the focus, or at OK.
  std::int16_t currentField = kStyleName;
  char currentText[256] = {};
  // An item clicked while the preview rendered, held until the pass has stopped; -1 for none.
  std::int16_t deferredItem = -1;
};
StyleDialogState gStyleDialog;

// The order of this array is the layer numbering used throughout: the shader menus, the pop-up
// slots (layer + 1) and the options buttons (16 + 2 * layer) all count on it. Outside 0 to 3 the
// result is null.
ShaderLayer* StyleLayer(SurfaceStyle* s, std::int16_t layer) {
  ShaderLayer* layers[4] = {&s->colour, &s->reflectance, &s->transparency, &s->displacement};
  return layer >= 0 && layer < 4 ? layers[layer] : nullptr;
}

void ShowStyleSizes(DialogPtr d, const SurfaceStyle* s) {
  SetDialogNumber(d, kStyleSizeS, &s->textureSizeS, kValueLength);
  SetDialogNumber(d, kStyleSizeT, &s->textureSizeT, kValueLength);
  SetDialogNumber(d, kStyleSolidSize, &s->solidTextureSize, kValueLength);
  SetDialogControl(d, kStyleLinked, (s->flags & kStyleSizesLinked) ? 1 : 0, -1);
}

void RememberStyleField(DialogPtr d, std::int16_t item) {
  gStyleDialog.currentField = item;
  GetDialogTextLimited(d, item, gStyleDialog.currentText, sizeof gStyleDialog.currentText);
}

// Two halves that belong together: the invalidated item brings an update event, and bit 0 of stale
// makes StyleDialogFilter render at that event instead of leaving the old picture.
void MarkStylePreviewStale(DialogPtr d) {
  InvalidateDialogItem(d, kStylePreviewItem);
  gPreviewPass.stale |= 1;
}

// Pop-up positions count from 1 while the style stores values from 0, so an object value of 2 in
// the low byte of flags shows as position 3. A shader kind outside its menu's table falls back to
// position 1.
void DrawStylePopups(DialogPtr d) {
  const SurfaceStyle* s = gStyleDialog.style;
  for (std::int16_t layer = 0; layer < 4; ++layer) {
    const ShaderLayer* l = StyleLayer(const_cast<SurfaceStyle*>(s), layer);
    std::int16_t position = 1;
    if (gShaderMenuPosition[layer] && l->kind >= 0 && l->kind < ShaderMenuCapacity(layer))
      position = std::max<std::int16_t>(1, gShaderMenuPosition[layer][l->kind]);
    DrawDialogPopup(d, static_cast<std::int16_t>(layer + 1), position, 0);
  }
  DrawDialogPopup(d, kStyleObjectSlot, static_cast<std::int16_t>((s->flags & 0xFF) + 1), 0);
  DrawDialogPopup(d, kStylePassesSlot, gPreviewPass.passes, 0);
}

// The Surface Styles dialog beneath this one answers for the project's windows when it
// closes. Asked of the dialog stack, so that no way of closing it can leave it counted.
bool UnderSurfaceStylesDialog(DialogPtr d) {
  constexpr std::int32_t kSurfaceStylesDialog = 8003;
  // Only the levels beneath this dialog are searched, and the second bound keeps the index inside
  // the level table.
  const std::int16_t level = FindDialogLevel(d);
  for (std::int16_t below = 0; below < level && below < kDialogLevels; ++below)
    if (gDialogLevels[below].dialogId == kSurfaceStylesDialog) return true;
  return false;
}

// A project that keeps no rendering memory between its uses loses it as the dialog closes.
void ClearRenderingMemoryOnRequest() {
  // Goes by the current window and not by the dialog's slot, because WM_INITDIALOG also calls this
  // when it gives up before a slot is stored.
  const std::int16_t slot = gCurrentWindow;
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  const WindowRecord& w = gWindowRecords[slot];
  if (w.project.projectFlags && (*w.project.projectFlags & kProjectClearsRenderingMemory))
    ClearRenderingMemory(slot, 0, 0);
}

// The common end of OK and Cancel; result is 1 or 2. The hooks go first so that no render polls a
// dialog that is being taken down. The preview world is popped only when open is set, since the
// start pushes it just before setting that flag.
void FinishStyleDialog(DialogPtr d, std::int16_t item, std::int32_t result) {
  StyleDialogState& s = gStyleDialog;
  InstallRenderDialogHooks(nullptr, nullptr);
  RemoveDialogPopups(d);
  if (s.open) PopPreviewWorld(0);
  gPreviewBlockSize = 1;
  // Cleared before the dialog is ended: WM_DESTROY cancels a dialog that is still open, which
  // after OK would copy the old bytes over the accepted style.
  s.open = false;
  gEditedSurfaceStyle = nullptr;
  ClearRenderingMemoryOnRequest();
  RefreshSurfaceStylePalette();
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

// Cancel: the style and the preview's passes as the dialog found them.
void CancelStyleDialog(DialogPtr d) {
  StyleDialogState& s = gStyleDialog;
  // The header comes back with the rest, links included, so the item must stand in the list where
  // it stood at the start. CopyStyleFromAnother relinks it to the same neighbours for that reason
  // too.
  std::memcpy(s.style, &s.opening, sizeof s.opening);
  gPreviewPass.passes = s.passes;
  gPreviewPass.multiPass = s.multiPass;
  FinishStyleDialog(d, cancel, 2);
}

// The working style taken out of the list while another is chosen, and put back.
std::int16_t CopyStyleFromAnother(DialogPtr d) {
  StyleDialogState& s = gStyleDialog;
  NamedList* list = gWindowRecords[s.slot].surfaceStyles;
  // Both neighbours are read before the unlinking, which takes the item out of the chain that
  // holds them.
  const std::int16_t previous = NamedItemAt(list, s.index)->previous;
  const std::int16_t next = NamedItemAt(list, s.index)->next;
  const std::int16_t current = list->currentItem;
  RelinkNamedItem(list, s.index, -1, kRelinkUnlinkFirst);
  // The picker needs a current style other than the one taken out. With the order 3, 5, 7 and
  // style 5 being edited, 7 becomes current; were 5 the last, 3 would. A style alone in its list
  // leaves -1.
  list->currentItem = next >= 0 ? next : previous;
  SetStyleDialogMessage(GetIndCString(8041, 6));
  const std::int32_t chosen = RunDialog(8047);
  SetStyleDialogMessage(nullptr);
  if (previous >= 0)
    RelinkNamedItem(list, s.index, previous, kRelinkAfter);
  else if (next >= 0)
    RelinkNamedItem(list, s.index, next, kRelinkBefore);
  else
    RelinkNamedItem(list, s.index, -1, 0);
  list->currentItem = current;
  // Done before the early return, so that the preview polls this dialog again whether or not a
  // style was chosen.
  InstallRenderDialogHooks(StyleDialogFilter, StyleDialogItem);
  if (chosen < 0 || chosen == s.index || !IsLiveStyle(list, static_cast<std::int16_t>(chosen))) return 0;
  CopySurfaceStyle(reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, static_cast<std::int16_t>(chosen))), s.style, 0);
  win32::InvalidateRect(d, nullptr, win32::TRUE);
  gPreviewPass.stale |= 1;
  // A stop row of -2 means no partial image to go on with, so the next pass begins afresh; -1 and
  // above mean a pass was stopped part-way.
  gPreviewStopRow = -2;
  ShowStyleSizes(d, s.style);
  EnableLayerOptionButtons(d, s.style);
  return 1;
}

// Opens the layer's own dialog and returns its result, where 1 means accepted. Block size, stop
// row and current field are put aside first and given back afterwards, as the nested dialog works
// with the same preview globals.
std::int16_t RunStyleLayerOptions(DialogPtr d, std::int16_t layer) {
  StyleDialogState& s = gStyleDialog;
  const std::int16_t blockSize = gPreviewBlockSize, stopRow = gPreviewStopRow, field = s.currentField;
  gPreviewBlockSize = 0;
  const std::int32_t result = RunShaderLayerDialog(s.slot, s.style, layer);
  InstallRenderDialogHooks(StyleDialogFilter, StyleDialogItem);
  // After a cancelled dialog the old stop row returns, so an interrupted pass can continue;
  // accepted changes make its partial image worthless.
  gPreviewStopRow = result == 1 ? -2 : stopRow;
  s.currentField = field;
  gPreviewBlockSize = blockSize;
  SetUpPreviewScene(96, s.preview.left, s.preview.top, 0);
  win32::InvalidateRect(d, nullptr, win32::TRUE);
  // A cancel can still leave work to do: with a stop row of 40 the picture was unfinished before
  // the nested dialog opened, so it is marked stale and the next update goes on with it. With -2
  // the flag stays as it was.
  if (result == 1 || stopRow >= -1) gPreviewPass.stale |= 1;
  return static_cast<std::int16_t>(result);
}

// Settles an accepted edit; false keeps the dialog open. Only the current field needs checking
// here, since the others were checked as the focus left them.
bool StyleDialogOk(DialogPtr d) {
  StyleDialogState& s = gStyleDialog;
  if (CheckStyleField(d, s.style, s.currentField) < 0) {
    SelIText(d, s.currentField, 0, 32767);
    return false;
  }
  WindowRecord& w = gWindowRecords[s.slot];
  if (EnvironmentSettings* e = WindowEnvironment(s.slot)) e->flags |= kEnvironmentRenderedStale;
  // Taken off before the swatch is rendered below, so that this render is not polled on behalf of
  // the dialog.
  InstallRenderDialogHooks(nullptr, nullptr);
  SurfaceStyle* style = s.style;
  // Equality leaves the name out, which is why a rename is tested separately further down.
  const bool equal = SurfaceStylesEqual(&s.opening, style) != 0;
  const bool objectChanged = (s.opening.flags & 0xFF) != (style->flags & 0xFF);
  if (!(style->flags & kStylePreviewValid) || !equal || objectChanged) {
    // The dialog's picture can serve as the swatch's source only when it is neither stale nor
    // part-way through a pass. Otherwise source stays null and the swatch is made without it.
    const bool upToDate = !(gPreviewPass.stale & 1) && gPreviewStopRow == -2;
    GWorldPtr source = upToDate && gPreviewWorldTop >= 0 && gPreviewWorldTop < kPreviewLevels
                           ? gPreviewWorlds[gPreviewWorldTop]
                           : nullptr;
    if (RenderStylePreview(style, style->preview, source) == 0) style->flags |= kStylePreviewValid;
    if (w.colorTable) SetPaletteColorFromStyle(w.colorTable, s.index, style);
  }
  if (!UnderSurfaceStylesDialog(d)) {
    // A changed look marks the project and redraws its windows; a changed name alone only marks
    // the project.
    if (!equal) {
      SetProjectModified(&w);
      InvalidateProjectWindows(s.slot, 1, 0, -1);
    } else if (std::strcmp(s.opening.header.name, style->header.name) != 0) {
      SetProjectModified(&w);
    }
  }
  // The library slot was found at the start, so it is tested again for a live style before being
  // overwritten.
  if (s.libraryIndex >= 0 && w.symbolLibraries && w.symbolLibraries->styles &&
      IsLiveStyle(w.symbolLibraries->styles, s.libraryIndex))
    CopySurfaceStyle(style, reinterpret_cast<SurfaceStyle*>(NamedItemAt(w.symbolLibraries->styles, s.libraryIndex)), 1);
  const bool gainedTransparency = s.opening.transparency.kind == 0 && style->transparency.kind != 0;
  // Counts only a change into the pair 6 and 7 from outside it: from 2 to 6 is true, from 6 to 7
  // false.
  const bool becameGlass = (style->reflectance.kind == 6 || style->reflectance.kind == 7) &&
                           s.opening.reflectance.kind != style->reflectance.kind &&
                           s.opening.reflectance.kind != 6 && s.opening.reflectance.kind != 7;
  // These two changes also touch the objects: each one that uses the style is marked as changed.
  // lastObject is an index and not a count, hence the inclusive loop.
  if ((gainedTransparency || becameGlass) && w.project.lastObject)
    for (std::int32_t o = 0; o <= *w.project.lastObject; ++o)
      if (ObjectUsesSurfaceStyle(s.slot, &w.project.objects[o], nullptr, 0, s.index))
        MarkObjectChanged(&w.project.objects[o].changeWord, 2, static_cast<std::int16_t>(0xFF00));
  return true;
}

}  // namespace

void EnableLayerOptionButtons(DialogPtr dialog, const SurfaceStyle* style) {
  if (!style) return;
  const ShaderLayer* layers[4] = {&style->colour, &style->reflectance, &style->transparency, &style->displacement};
  for (std::int16_t layer = 0; layer < 4; ++layer) {
    ShaderTableEntry* entry = nullptr;
    // A layer whose shader has no table entry is skipped and its button left as it stands.
    if (GetShaderEntry(layer, layers[layer]->kind, &entry) < 0 || !entry) continue;
    // 255 is the Toolbox's highlight for an inactive control. A shader without parameters has
    // nothing to set, so its button goes dim; layer 2, for example, has button 20.
    SetDialogControl(dialog, static_cast<std::int16_t>(kStyleFirstOptions + 2 * layer), -1, entry->count > 0 ? 0 : 255);
  }
}

// Checks one field and stores it. The result is -1 when refused, 1 when a size changed enough to
// render again, and 0 otherwise, including for items that are not fields. A refused text leaves
// the style untouched.
std::int16_t CheckStyleField(DialogPtr dialog, SurfaceStyle* style, std::int16_t item) {
  StyleDialogState& s = gStyleDialog;
  if (!style) return 0;
  if (item == kStyleName) {
    char text[256];
    GetDialogTextLimited(dialog, item, text, sizeof text);
    if (std::strcmp(text, style->header.name) == 0) return 0;
    // An empty name is refused without a message.
    if (!text[0]) return -1;
    NamedList* list = gWindowRecords[s.slot].surfaceStyles;
    if (std::strlen(text) > static_cast<std::size_t>(kNamedItemNameLimit)) {
      ShowNamedListMessage(0, 1060, 1, 8040, 22, "31", nullptr);
      return -1;
    }
    // Names must differ from those of the other live styles; the comparison is case-sensitive, so
    // "Oak" and "oak" can stand together.
    for (std::int16_t i = 0; list && i <= list->lastIndex; ++i)
      if (i != s.index && IsLiveStyle(list, i) && std::strcmp(NamedItemAt(list, i)->name, text) == 0) {
        ShowNamedListMessage(0, 1060, 2, 8040, 22, text, nullptr);
        return -1;
      }
    // The zeroing supplies the terminator, since the copy brings only the characters. It also
    // leaves no tail of a longer old name behind.
    std::memset(style->header.name, 0, sizeof style->header.name);
    std::memcpy(style->header.name, text, std::strlen(text));
    return 0;
  }
  if (item != kStyleSizeS && item != kStyleSizeT && item != kStyleSolidSize) return 0;
  double* target = item == kStyleSizeS ? &style->textureSizeS : item == kStyleSizeT ? &style->textureSizeT
                                                                                    : &style->solidTextureSize;
  // The number is read into a copy, so a text that is refused cannot spoil the stored size.
  double v = *target;
  if (GetDialogLengthAbove(dialog, item, &v, GetIndCString(1040, 215), 0) != kFieldStored) return -1;
  const double before = *target;
  *target = v;
  SetDialogNumber(dialog, item, target, kValueLength);
  // While the sizes are linked, typing 5 into S sets T to 5 as well, and the other way round. The
  // solid size stands outside the link.
  if (style->flags & kStyleSizesLinked) {
    if (item == kStyleSizeS) {
      style->textureSizeT = v;
      SetDialogNumber(dialog, kStyleSizeT, &v, kValueLength);
    } else if (item == kStyleSizeT) {
      style->textureSizeS = v;
      SetDialogNumber(dialog, kStyleSizeS, &v, kValueLength);
    }
  }
  // Retyping the same number, or rounding in the field, is no reason to render; the tolerance is
  // in the stored unit.
  if (std::fabs(v - before) <= 1e-6) return 0;
  MarkStylePreviewStale(dialog);
  // Noted for AnswerStyleItem, which then answers the next field item with 1, once, so that the
  // stopped pass starts over.
  if (gPreviewStopRow >= -1) gPreviewRestart = 1;
  gPreviewStopRow = -2;
  return 1;
}

// Applies a choice, counted from 1, from one of the six pop-ups. A choice that changes nothing
// returns early, which matters for the shaders: going on would reset the layer's parameters.
void ChooseStylePopup(DialogPtr dialog, std::int16_t slot, std::int16_t choice) {
  StyleDialogState& s = gStyleDialog;
  if (!s.open || choice < 1) return;
  SurfaceStyle* style = s.style;
  if (slot >= 1 && slot <= 4) {
    const std::int16_t type = static_cast<std::int16_t>(slot - 1);
    ShaderLayer* layer = StyleLayer(style, type);
    if (!gShaderMenuKind[type] || choice > ShaderMenuCapacity(type)) return;
    // The menu's order differs from the kinds' numbering, so the position is translated through
    // the table. A negative kind marks a position that cannot be chosen.
    const std::int16_t kind = gShaderMenuKind[type][choice - 1];
    if (kind < 0 || kind == layer->kind) return;
    std::int16_t version = 0;
    GetShaderParameterVersion(type, kind, &version);
    // The layer first gets its defaults for the kind, then the parameters remembered for that
    // shader. Switching from one shader to another and back therefore returns to remembered
    // settings, not to the defaults.
    if (InitShaderLayer(layer, type, kind, version) != 0) return;
    ShaderTableEntry* entry = nullptr;
    if (GetShaderEntry(type, kind, &entry) >= 0 && entry)
      std::memcpy(layer->parameters, entry->layers[1].parameters, sizeof layer->parameters);
    EnableLayerOptionButtons(dialog, style);
  } else if (slot == kStyleObjectSlot) {
    if (choice > 4 || static_cast<std::uint32_t>(choice - 1) == (style->flags & 0xFF)) return;
    // Only the low byte is replaced: choice 3 stores 2 there and leaves the other flags as they
    // were.
    style->flags = (style->flags & ~0xFFu) | static_cast<std::uint32_t>(choice - 1);
  } else if (slot == kStylePassesSlot) {
    if (choice > 4 || choice == gPreviewPass.passes) return;
    gPreviewPass.passes = gPreviewPass.passesLeft = choice;
    gPreviewPass.multiPass = choice != 1 ? 1 : 0;
  } else {
    return;
  }
  Rect box{};
  if (GetDialogPopupBox(dialog, slot, &box)) {
    // InvalRect works on the current port, so the dialog is made current for the call and the
    // former port restored.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(dialog);
    InvalRect(&box);
    SetPort(saved);
  }
  MarkStylePreviewStale(dialog);
  // Makes a render that is running stop, as its picture no longer fits the choice.
  gPreviewInterrupt = 1;
}

namespace {
std::uint8_t AnswerStyleItem(std::int16_t item, std::int16_t act);

bool StyleFieldItem(std::int16_t item) {
  return item == kStyleName || item == kStyleSizeS || item == kStyleSizeT || item == kStyleSolidSize;
}
}  // namespace

// Serves two callers. The render's poll passes act 0 and only asks; WM_COMMAND passes 1 and has
// the work done. An answer of 0 lets a render go on, 2 stops it for a waiting click, and 1 calls
// for a new preview.
std::uint8_t StyleDialogItem(std::int16_t item, std::int16_t act) {
  const std::uint8_t answer = AnswerStyleItem(item, act);
  // The poll took the click from the dialog: it is delivered once the render stops.
  if (act == 0 && answer != 0 && gStyleDialog.open) gStyleDialog.deferredItem = item;
  return answer;
}

namespace {

std::uint8_t AnswerStyleItem(std::int16_t item, std::int16_t act) {
  StyleDialogState& s = gStyleDialog;
  // Tested before the open flag, so OK and Cancel stop a render in whatever state the dialog is.
  if (item == ok || item == cancel) return 1;
  if (!s.open || item > kStyleSolidSize) return 0;
  DialogPtr d = s.dialog;
  if (item == kStyleName || item == kStyleSizeS || item == kStyleSizeT || item == kStyleSolidSize) {
    if (gPreviewRestart) {
      gPreviewRestart = 0;
      return 1;
    }
    if (item == s.currentField) return 0;
    // Leaving a field may raise a message or change the style, so during a poll the answer is only
    // that the item wants to act.
    if (act == 0) return 2;
    const std::int16_t checked = CheckStyleField(d, s.style, s.currentField);
    // The refused field stays the current one, so it is checked again at the next move or at OK.
    if (checked < 0) {
      SelIText(d, s.currentField, 0, 32767);
      return 0;
    }
    RememberStyleField(d, item);
    return checked == 1 ? 1 : 0;
  }
  const bool work = item == kStyleLinked || item == kStyleCopyFrom || item == kStylePredefined ||
                    (item >= kStyleFirstOptions && item <= kStyleLastOptions);
  if (!work) return 0;
  if (act == 0) return 2;
  SurfaceStyle* style = s.style;
  switch (item) {
    case kStyleLinked: {
      style->flags ^= kStyleSizesLinked;
      SetDialogControl(d, kStyleLinked, (style->flags & kStyleSizesLinked) ? 1 : 0, -1);
      InvalidateDialogItem(d, kStylePreviewItem);
      // Linking two different sizes takes the larger: S 2 and T 3.5 both become 3.5. Equal sizes
      // need no new render.
      if ((style->flags & kStyleSizesLinked) && std::fabs(style->textureSizeS - style->textureSizeT) > 1e-6) {
        style->textureSizeS = style->textureSizeT = std::max(style->textureSizeS, style->textureSizeT);
        ShowStyleSizes(d, style);
        // The text on record is renewed, because the size was rewritten under the focus.
        if (s.currentField == kStyleSizeS || s.currentField == kStyleSizeT) RememberStyleField(d, s.currentField);
        gPreviewPass.stale |= 1;
        gPreviewStopRow = -2;
        return 1;
      }
      return 0;
    }
    case kStyleCopyFrom:
      return static_cast<std::uint8_t>(CopyStyleFromAnother(d));
    case kStylePredefined: {
      // Predefined Material renders its swatches and preview with the same scene.
      const std::int32_t applied = RunDialog(8046);
      InstallRenderDialogHooks(StyleDialogFilter, StyleDialogItem);
      SetUpPreviewScene(96, gStyleDialog.preview.left, gStyleDialog.preview.top, 0);
      // The nested dialog has copied its material into gEditedSurfaceStyle, which is this style,
      // so on 1 the fields and buttons have to catch up. On any other result only its cover is
      // redrawn.
      if (applied != 1) {
        win32::InvalidateRect(d, nullptr, win32::TRUE);
        return 0;
      }
      MarkStylePreviewStale(d);
      gPreviewStopRow = -2;
      EnableLayerOptionButtons(d, style);
      ShowStyleSizes(d, style);
      return 1;
    }
    default:
      // Turns the item into a layer number: item 20 gives (20 - 16) / 2 = 2.
      if ((item - kStyleFirstOptions) % 2 != 0) return 0;
      return static_cast<std::uint8_t>(RunStyleLayerOptions(d, static_cast<std::int16_t>((item - kStyleFirstOptions) / 2)));
  }
}

}  // namespace

// Paints only a preview that is up to date. A stale one is rendered by StyleDialogFilter after
// this drawing, in the same update event.
void DrawStyleDialog(DialogPtr dialog) {
  StyleDialogState& s = gStyleDialog;
  DrawDialogTitleRule(dialog);
  if (!s.open) return;
  DrawStylePopups(dialog);
  Rect frame{static_cast<std::int16_t>(s.preview.left - 1), static_cast<std::int16_t>(s.preview.top - 1),
             static_cast<std::int16_t>(s.preview.right + 1), static_cast<std::int16_t>(s.preview.bottom + 1)};
  FrameRect(&frame);
  if (!(gPreviewPass.stale & 1))
    RenderStylePreviewPasses(static_cast<std::int16_t>(s.preview.left + 1), static_cast<std::int16_t>(s.preview.top + 1),
                             s.style, 1, 1, 1, 96);
}

std::int16_t StyleDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  StyleDialogState& s = gStyleDialog;
  if (!event) return 0;
  // Each event starts without a pending interrupt, else one left over from earlier would stop the
  // next render at once.
  gPreviewInterrupt = 0;
  if (event->what == updateEvt) {
    // The window is painted before the render starts, so the user sees a complete dialog while the
    // passes run.
    const std::int16_t handled = MaterialDialogUpdate(dialog, event, item, DrawStyleDialog);
    if (!s.open || EventWindow(*event) != dialog || !(gPreviewPass.stale & 1)) return handled;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(dialog);
    std::int16_t mode = 1;
    if (gPreviewStopRow >= -1) {
      ShowPreviewWorld(nullptr);
      mode = 0;
    }
    // The start sets -1 when there is a single pass. It is turned into 1 here, so the swatch is
    // shown for the first render only.
    if (gPreviewPass.passesLeft == -1) {
      gPreviewPass.passesLeft = 1;
      if (s.style->flags & kStylePreviewValid) {
        DrawSwatch(s.style->preview, &s.preview);
        mode = 2;
      }
    }
    RenderStylePreviewPasses(static_cast<std::int16_t>(s.preview.left + 1), static_cast<std::int16_t>(s.preview.top + 1),
                             s.style, 1, mode, 1, 96);
    SetPort(saved);
    // The click that stopped the render is handed on only now, when the render has returned and
    // its port is restored.
    DeliverDeferredItem(dialog, &s.deferredItem, StyleFieldItem(s.deferredItem));
    return handled;
  }
  if (event->what == keyDown || event->what == autoKey) {
    const std::int16_t handled = DialogKeyFilter(dialog, event, item);
    // Only a key that the dialog used stops a render; others let it go on.
    gPreviewInterrupt = static_cast<std::uint8_t>(handled);
    return handled;
  }
  if (event->what != mouseDown || !s.open) return 0;
  const Point p = DialogEventPoint(dialog, event);
  for (std::int16_t slot = 1; slot <= kStylePassesSlot; ++slot) {
    if (!DialogPopupHit(dialog, slot, p)) continue;
    std::int16_t current = 1;
    if (slot <= 4) {
      const ShaderLayer* l = StyleLayer(s.style, static_cast<std::int16_t>(slot - 1));
      if (gShaderMenuPosition[slot - 1]) current = std::max<std::int16_t>(1, gShaderMenuPosition[slot - 1][l->kind]);
    } else if (slot == kStyleObjectSlot) {
      current = static_cast<std::int16_t>((s.style->flags & 0xFF) + 1);
    } else {
      current = gPreviewPass.passes;
    }
    std::int16_t chosen = 0;
    if (TrackDialogPopup(dialog, slot, current, p, 0, 1, &chosen) && chosen > 0 && chosen != current)
      ChooseStylePopup(dialog, slot, chosen);
    // With a result of 1 this says the event was used but no item was hit.
    if (item) *item = -1;
    return 1;
  }
  return 0;
}

win32::INT_PTR StyleDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  StyleDialogState& s = gStyleDialog;
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      NamedList* list = gWindowRecords && slot >= 0 && slot < gWindowSlotCount ? gWindowRecords[slot].surfaceStyles
                                                                               : nullptr;
      // Ends before anything is pushed or installed, so it goes round FinishStyleDialog, which
      // would undo what was not yet done.
      if (!list || !IsLiveStyle(list, list->currentItem)) {
        ClearRenderingMemoryOnRequest();
        SetDialogResult(FindDialogLevel(dialog), -2);
        EndDialogOnItem(dialog, -2);
        return win32::TRUE;
      }
      s = StyleDialogState{};
      s.dialog = dialog;
      s.slot = slot;
      s.index = list->currentItem;
      s.style = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, s.index));
      // Must come before any edit, and before the pop-ups and fields are filled, as Cancel has
      // nothing else to go back to.
      std::memcpy(&s.opening, s.style, sizeof s.opening);
      gEditedSurfaceStyle = s.style;
      s.preview = ResizeShaderDialogItem(dialog, kStylePreviewItem, 96, 96);
      ResizeShaderDialogItem(dialog, kStyleLinkPicture, 7, 10);
      gPreviewPass.rebuild = 1;
      gPreviewRestart = 0;
      const WindowRecord& w = gWindowRecords[slot];
      if (w.symbolLibraries && w.symbolLibraries->styles)
        s.libraryIndex = FindEqualSurfaceStyle(w.symbolLibraries->styles, s.style);
      ShowStyleSizes(dialog, s.style);
      SetDialogText(dialog, kStyleName, s.style->header.name);
      EnableLayerOptionButtons(dialog, s.style);
      static constexpr std::int16_t kMenus[6] = {801, 802, 803, 804, 810, 821};
      static constexpr std::int16_t kTitles[6] = {31, 32, 33, 34, kStyleObjectTitle, kStylePasses};
      // A failure stops the loop but not the setting up: the dialog is brought to its full open
      // state first, so that CancelStyleDialog finds everything it takes down.
      bool popups = true;
      for (std::int16_t k = 0; k < 6 && popups; ++k) {
        popups = InstallDialogPopup(dialog, kMenus[k], kTitles[k], static_cast<std::int16_t>(k + 1)) == 0;
        if (popups) FitDialogPopupWidth(dialog, static_cast<std::int16_t>(k + 1));
      }
      // While the dialog is open each shader remembers the parameters last used for it.
      for (std::int16_t e = 0; e < gShaderEntryCount; ++e) {
        ShaderTableEntry& entry = gShaderTable[e];
        if (entry.layers[0].component >= 0 && entry.layers[0].component <= 3)
          std::memcpy(entry.layers[1].parameters, entry.layers[0].parameters, sizeof entry.layers[1].parameters);
      }
      // Runs after the loop above, so that for the shaders in use the style's own parameters
      // replace the general ones.
      for (std::int16_t layer = 0; layer < 4; ++layer) {
        const ShaderLayer* l = StyleLayer(s.style, layer);
        ShaderTableEntry* entry = nullptr;
        if (GetShaderEntry(layer, l->kind, &entry) >= 0 && entry)
          std::memcpy(entry->layers[1].parameters, l->parameters, sizeof l->parameters);
      }
      // Paired with the pop in FinishStyleDialog; setting open below is what tells it that the
      // push took place.
      PushPreviewWorld(nullptr);
      SetUpPreviewScene(96, s.preview.left, s.preview.top, 0);
      gPreviewPass.stale = 1;
      gPreviewStopRow = -2;
      s.open = true;
      LowerDialogFrames(dialog);
      GiveDialogWindowPalette(dialog);
      InstallRenderDialogHooks(StyleDialogFilter, StyleDialogItem);
      RenderErrorLatch(kLatchClear, 0, 0);
      // Noted before passesLeft is touched and before a pop-up can change them, for Cancel to
      // restore.
      s.passes = gPreviewPass.passes;
      s.multiPass = gPreviewPass.multiPass;
      gPreviewPass.passesLeft = gPreviewPass.multiPass ? gPreviewPass.passes : -1;
      RememberStyleField(dialog, kStyleName);
      SelIText(dialog, kStyleName, 0, 32767);
      PositionDialog(dialog);
      if (!popups) {
        // A pop-up whose menu could not be made leaves a choice the user cannot reach: told,
        // and ended as Cancel.
        ReportMemoryError(kStyleParametersDialogId, 0);
        CancelStyleDialog(dialog);
      }
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): ended as Cancel ends it.
      if (s.open) CancelStyleDialog(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Controls send notifications while they are being created and filled; those must not be
      // taken for the user's.
      if (gDialogOpening || !s.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      // Memory refused part-way through an item's work (a field's check, OK's stores)
      // leaves the style half-changed: the dialog ends as Cancel, and the guard tells it.
      try {
        if (item == ok) {
          if (StyleDialogOk(dialog)) FinishStyleDialog(dialog, ok, 1);
          return win32::TRUE;
        }
        if (item == cancel) {
          CancelStyleDialog(dialog);
          return win32::TRUE;
        }
        // Edit fields also report each keystroke and the loss of focus. Only a field gaining focus
        // counts, as that is the moment the previous one is checked.
        if (StyleFieldItem(item) && code != win32::EN_SETFOCUS) return win32::TRUE;
        if (StyleDialogItem(item, 1) == 1) InvalidateDialogItem(dialog, kStylePreviewItem);
      } catch (const std::bad_alloc&) {
        if (s.open) CancelStyleDialog(dialog);
        throw;
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}
