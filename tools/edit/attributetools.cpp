/*
 * Applies colour, layer, smoothing, ghosting, shadow, transparency and texture settings to picked
 * objects and faces, and reads such settings back from a pick. Both tool entry points use the
 * window's pick list, or fill it from the click when it is empty. The applying path classifies
 * every entry first, asks its questions, records one undo step and only then changes anything,
 * entry by entry. The values written come from option globals and the window's current colour and
 * active layer, the same state the reading path fills, so attributes can be taken from one object
 * and given to another.
 */
#include "tools/edit/attributetools.h"

#include <vector>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "input/picking.h"
#include "materials/attributes.h"
#include "materials/stylecolors.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "symbols/instancestyles.h"
#include "tools/options/attributedialogs.h"
#include "ui/dialogkit.h"
#include "ui/layerlist.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "views/objectdraw.h"

namespace {

// Message numbers under this list pair up: 6, 8, 10 and 14 say that some entries were passed over,
// 7, 9, 11 and 15 that none qualified. 16 and 17 concern holes.
constexpr std::int16_t kAttributeErrors = 128;
constexpr std::int16_t kInstanceColorAlert = 182;
constexpr std::int16_t kClearColorAlert = 183;
constexpr std::int16_t kObjectsListPalette = 4;

// An entry's standing for a mask: 0 invalid, 1 valid, 2 a hole (an inner outline).
enum class EntryClass { invalid, valid, hole };

// Objects qualify whatever the mask; faces and outlines only when it holds colour or smoothing,
// the two attributes a face can carry by itself. An outline stands for its face only if it is that
// face's first: with firstOutline 7, entry 7 is valid and entry 8 of the same face is a hole.
// Group, point and segment entries are invalid here.
EntryClass ClassifyAttributeEntry(const WindowRecord& w, const PickEntry& e, std::int32_t mask) {
  if (e.object < 0) return EntryClass::invalid;
  const ObjectRecord& o = w.project.objects[e.object];
  const bool faceLevel = mask & (kAttrColor | kAttrSmoothing);
  switch (e.kind) {
    case kPickObject:
    case kPickAreaObject:
      return EntryClass::valid;
    case kPickFace:
      return faceLevel && e.subEntity >= 0 && e.subEntity <= o.lastFace ? EntryClass::valid : EntryClass::invalid;
    case kPickOutline: {
      if (!faceLevel || e.subEntity < 0 || e.subEntity > o.lastOutline) return EntryClass::invalid;
      const std::int32_t face = o.outlines[e.subEntity].face;
      if (face >= 0 && face <= o.lastFace && o.faces[face].firstOutline == e.subEntity) return EntryClass::valid;
      return EntryClass::hole;
    }
    default:
      return EntryClass::invalid;
  }
}

bool IsObjectEntry(const PickEntry& e) { return e.kind == kPickObject || e.kind == kPickAreaObject; }

std::int16_t ObjectOwnColor(const ObjectRecord& o) { return GetObjectAttributeShort(&o, kTagColor); }

// The face an entry colours or smooths: a face entry's face, an outer outline's face.
std::int32_t EntryFace(const ObjectRecord& o, std::int16_t kind, std::int32_t sub) {
  if (kind == kPickFace) return sub;
  if (kind == kPickOutline && sub >= 0 && sub <= o.lastOutline) return o.outlines[sub].face;
  return -1;
}

std::int16_t CurrentColor(const WindowRecord& w) { return w.colorTable ? w.colorTable->currentColor : 1; }

// The colour assigned to the object would show on none of its faces: each carries its own,
// one colour for all, and another than the one assigned. Booleans and Insert Hole give
// every face of their result its operand's colour, the object's own one among them.
bool FacesHideAssignedColor(const ObjectRecord& o, std::int16_t assigned) {
  // With 5 assigned and every face carrying 3 the answer is true. It turns false if the faces
  // share 5, if they differ, or if one face has 0 of its own and so follows the object. An object
  // without faces gives false too.
  std::int16_t shared = 0;
  if (!ObjectFacesShareColor(&o, &shared) || shared == assigned) return false;
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (!GetFaceAttributeShort(&o, f, kTagColor, 0)) return false;
  return true;
}

// Makes a colour the window's current one and shows it in the palettes.
// The palette's rows brought to its current item; the whole palette drawn again when that
// moved nothing.
void ShowCurrentRow(std::int16_t palette, void (*refresh)()) {
  // The row drawing hook may be unset; the full refresh then takes its place.
  if (!gListPaletteOwners->drawListPaletteRows || !gListPaletteOwners->drawListPaletteRows(palette, nullptr, nullptr, nullptr))
    refresh();
}

void MakeColorCurrent(WindowRecord& w, std::int16_t color) {
  // Colours count from 1, so a 0 read from a face or object leaves the current colour alone. An
  // unchanged colour also stops here and spares the redraws.
  if (!w.colorTable || color < 1 || w.colorTable->currentColor == color) return;
  w.colorTable->currentColor = color;
  InvalidatePaletteWindow(kColorsPalette);
  // Palette items count from 0: colour 3 is item 2. It must be set before ShowCurrentRow, which
  // moves the rows to the current item.
  if (w.surfaceStyles) w.surfaceStyles->currentItem = static_cast<std::int16_t>(color - 1);
  ShowCurrentRow(kStylesListPalette, RefreshSurfaceStylePalette);
}

// Redraws are held back until the entry's object changes, so several picked faces of one object in
// a row cost one redraw. An error ends the loop, but the changes made so far stay and the last
// object touched is still redrawn. Pass recordStep false only when the caller has recorded the
// step itself.
std::int16_t ApplyAttributes(std::int16_t window, std::int32_t mask, bool recordStep) {
  WindowRecord& w = gWindowRecords[window];
  if (recordStep) RecordUndoStep(window, kStepPickedChanged, 0);
  const bool renderChange = mask & (kAttrShadow | kAttrTransparency | kAttrSmoothing | kAttrTextureMap);
  std::int32_t previous = -1;
  std::int16_t level = renderChange ? 2 : 4;
  std::int16_t error = 0;
  for (std::int16_t i = 0; w.pickList && i <= w.pickList->last && !error; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (ClassifyAttributeEntry(w, e, mask) != EntryClass::valid) continue;
    if (e.object != previous) {
      if (previous >= 0) RedrawObjectInViews(window, previous, level);
      previous = e.object;
      level = renderChange ? 2 : 4;
    }
    // Area picks are folded into plain object picks, because AttributeChangeOnEntry refuses the
    // area kind with -2.
    const std::int16_t kind = IsObjectEntry(e) ? kPickObject : e.kind;
    if (mask & kAttrGhosting) error = AttributeChangeOnEntry(window, e.object, kind, e.subEntity, kChangeGhosting, gGhostingOption);
    if (!error && (mask & kAttrShadow))
      error = AttributeChangeOnEntry(window, e.object, kind, e.subEntity, kChangeShadow, gShadowOption);
    if (!error && (mask & kAttrTransparency))
      error = AttributeChangeOnEntry(window, e.object, kind, e.subEntity, kChangeTransparency, gTransparencyOption);
    // The layer belongs to the object, so a face entry let through for colour or smoothing moves
    // its whole object.
    if (!error && (mask & kAttrLayer) && w.layers) w.project.objects[e.object].layer = w.layers->activeLayer;
    if (!error && (mask & kAttrColor)) {
      // Noted before the change and compared after it: a colour that alters whether the object
      // uses special styles raises its redraw to level 2.
      const std::int16_t styles = ObjectUsesSpecialStyles(window, e.object);
      std::int32_t color = CurrentColor(w);
      // Under option 1 an object loses its faces' own colours, so that the one assigned next shows
      // on all of them. A picked face gets 0, which removes its own colour.
      if (gColorToolOption == 1) {
        if (kind == kPickObject) error = ClearFaceColors(&w.project.objects[e.object]);
        if (kind == kPickFace) color = 0;
      }
      if (!error) error = AttributeChangeOnEntry(window, e.object, kind, e.subEntity, kChangeColor, color);
      if (ObjectUsesSpecialStyles(window, e.object) != styles) level = 2;
    }
    if (!error && (mask & kAttrSmoothing))
      error = AttributeChangeOnEntry(window, e.object, kind, e.subEntity, kChangeSmoothing, 0);
    if (!error && (mask & kAttrTextureMap))
      error = AttributeChangeOnEntry(window, e.object, kind, e.subEntity, kChangeTextureMap, 0);
  }
  if (previous >= 0) RedrawObjectInViews(window, previous, level);
  return error;
}

}  // namespace

// On a 0 return the colour is left at -1, whether the faces differ or there are none. A single
// face counts as sharing.
std::int16_t ObjectFacesShareColor(const ObjectRecord* object, std::int16_t* color) {
  *color = -1;
  if (!object || object->lastFace < 0) return 0;
  const std::int16_t first = GetFaceAttributeShort(object, 0, kTagColor, 1);
  for (std::int32_t f = 1; f <= object->lastFace; ++f)
    if (GetFaceAttributeShort(object, f, kTagColor, 1) != first) return 0;
  *color = first;
  return 1;
}

// Faces already at 0 are skipped. The first failure is returned at once, with the earlier faces
// already cleared.
std::int16_t ClearFaceColors(ObjectRecord* object) {
  for (std::int32_t f = 0; object && f <= object->lastFace; ++f) {
    if (!GetFaceAttributeShort(object, f, kTagColor, 0)) continue;
    if (const std::int16_t error = SetFaceAttributeShort(object, f, 0, kTagColor)) return error;
  }
  return 0;
}

// Changes one entry without recording undo or redrawing; both are left to the caller. Unlisted
// kinds give -2, while an attribute that does not apply to the entry, such as shadow on a face, is
// a quiet 0. The object index is not checked, so it must be valid.
std::int16_t AttributeChangeOnEntry(std::int16_t window, std::int32_t object, std::int16_t kind,
                                    std::int32_t subEntity, std::int16_t attribute, std::int32_t value) {
  if (kind != kPickOutline && kind != kPickFace && kind != kPickObject && kind != kPickGroup && kind != kPickHole)
    return -2;
  ObjectRecord& o = gWindowRecords[window].project.objects[object];
  const bool whole = kind == kPickObject;
  switch (attribute) {
    case kChangeGhosting:
      return whole ? SetObjectFlags(&o, static_cast<std::int16_t>(value), kObjectGhosted) : 0;
    case kChangeShadow:
      return whole ? SetObjectFlags(&o, static_cast<std::int16_t>(value), kObjectCastsNoShadows) : 0;
    case kChangeTransparency:
      return whole ? SetObjectFlags(&o, static_cast<std::int16_t>(value), kObjectTransparent) : 0;
    case kChangeColor: {
      if (whole) return SetObjectAttributeShort(&o, static_cast<std::int16_t>(value), kTagColor);
      const std::int32_t face = EntryFace(o, kind, subEntity);
      if (face < 0 || face > o.lastFace) return 0;
      return SetFaceAttributeShort(&o, face, static_cast<std::int16_t>(value), kTagColor);
    }
    case kChangeSmoothing: {
      if (whole) {
        // Either flag stores the full option record. With neither set, smoothing is removed by
        // passing null, and only if the object has some, which GetObjectSmoothing reports with 0.
        if (gSmoothingOption.flags & (kSmoothShadeFlag | kSmoothMeshesNotAlways))
          return SetObjectSmoothing(&o, &o.ring, &gSmoothingOption);
        return GetObjectSmoothing(&o, o.ring, nullptr) == 0 ? SetObjectSmoothing(&o, &o.ring, nullptr) : 0;
      }
      const std::int32_t face = EntryFace(o, kind, subEntity);
      if (face < 0 || face > o.lastFace) return 0;
      // A face keeps just on or off; the other smoothing options have no effect at this level.
      return SetFaceAttributeByte(&o, face, (gSmoothingOption.flags & kSmoothShadeFlag) ? 1 : 0, kTagFaceSmoothing);
    }
    case kChangeTextureMap:
      return whole ? SetTextureMapping(&o, &o.ring, &gTextureMapOptions, 0) : 0;
    default:
      return 0;
  }
}

std::int16_t ApplyAttributesToPickList(std::int16_t window, std::int32_t mask) {
  return ApplyAttributes(window, mask, true);
}

// Runs one attribute tool from click to messages. The counting pass changes nothing, so either
// alert can still cancel with the model and the undo list untouched.
void RunAttributeTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t toolId) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.pickList) return;
  bool pickedHere = false;
  if (w.pickList->last < 0) {
    const std::int16_t current = gCurrentPickLevel;
    const bool faceTool = toolId == 314 || toolId == 316;
    // Only tools 314 and 316 may pick a face, since colour and smoothing are what a face can hold.
    // At point or segment level, or at face level with another tool, the click picks an object.
    const std::int16_t level =
        (current == kPickFace && faceTool) || current == kPickObject || current == kPickGroup || current == kPickHole
            ? current
            : kPickObject;
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, level, &local, toolId == 323 ? 1 : 0);
    if (w.pickList->last < 0) return;
    pickedHere = true;
  }
  // Tools 322 and 323 overwrite this global because ApplyAttributes reads the ghosting value from
  // it. The user's own setting comes back in finish.
  const std::uint8_t savedGhosting = gGhostingOption;
  std::int32_t mask = 0;
  switch (toolId) {
    case 314: mask = kAttrColor; break;
    case 315: mask = kAttrTransparency; break;
    case 316: mask = kAttrSmoothing; break;
    case 317: mask = kAttrShadow; break;
    case 320: mask = gSetAttributesMask; break;
    case 322: mask = kAttrGhosting, gGhostingOption = 1; break;
    case 323: mask = kAttrGhosting, gGhostingOption = 0; break;
    default: break;
  }
  std::int32_t valid = 0, invalid = 0, holes = 0;
  bool instanceNoted = false, faceColorNoted = false;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry& e = w.pickList->entries[i];
    if (e.object < 0) continue;
    const EntryClass c = ClassifyAttributeEntry(w, e, mask);
    if (c == EntryClass::valid) {
      ++valid;
    } else if (c == EntryClass::hole) {
      ++holes;
    } else {
      ++invalid;
    }
    if (c != EntryClass::valid || !IsObjectEntry(e) || !(mask & kAttrColor)) continue;
    const ObjectRecord& o = w.project.objects[e.object];
    // Either of the two low symbol flags triggers the alert; answer 3 clears both.
    if (o.symbol && (o.symbol->flags & 3)) instanceNoted = true;
    // Asked only under option 0, because option 1 clears the face colours of picked objects
    // anyway.
    if (gColorToolOption == 0 && FacesHideAssignedColor(o, CurrentColor(w))) faceColorNoted = true;
  }
  // Every exit from here on must run this, or the ghosting option would keep the tool's value. A
  // pick made by this click is dropped, while one that existed before is kept apart from its
  // ghosted entries.
  auto finish = [&] {
    if (toolId == 322 || toolId == 323) {
      gGhostingOption = savedGhosting;
      RefreshListPalette(kObjectsListPalette);
    }
    if (pickedHere)
      ClearPickList(window, w.pickList, 1);
    else
      DropGhostedFromPickList(window, w.pickList);
  };
  if (valid == 0) {
    // A mask with several bits, possible with tool 320, gets the message of the first match:
    // colour with transparency shows 7, not 11. Masks matching none of the four end silently.
    const std::int16_t message = (mask & kAttrColor)          ? 7
                                 : (mask & kAttrGhosting)     ? 9
                                 : (mask & kAttrTransparency) ? 11
                                 : (mask & kAttrSmoothing)    ? 15
                                                              : 0;
    if (message) ShowError(kAttributeErrors, message);
    finish();
    return;
  }
  // Answer 2 cancels and 3 asks for the extra clearing. Starting at 1 makes a question that was
  // never asked count as neither.
  std::int16_t instanceAnswer = 1, clearAnswer = 1;
  if (instanceNoted) {
    instanceAnswer = ShowAlert(kInstanceColorAlert, 1);
    if (instanceAnswer == 2) return finish();
  }
  if (faceColorNoted) {
    clearAnswer = ShowAlert(kClearColorAlert, 1);
    if (clearAnswer == 2) return finish();
  }
  // The step goes first, so that one Undo also restores the instance modes and the face
  // colours the answers change.
  RecordUndoStep(window, kStepPickedChanged, 0);
  if (instanceAnswer == 3 || clearAnswer == 3) {
    for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
      const PickEntry& e = w.pickList->entries[i];
      if (e.object < 0 || !IsObjectEntry(e)) continue;
      ObjectRecord& o = w.project.objects[e.object];
      if (instanceAnswer == 3 && o.symbol) o.symbol->flags &= ~3;
      // Tested again for each object, since the alert is raised once for the whole list and
      // objects whose faces do not hide the colour must keep theirs.
      if (clearAnswer == 3 && FacesHideAssignedColor(o, CurrentColor(w))) ClearFaceColors(&o);
    }
  }
  // Passes false because the step is already recorded; a second one would split the tool's work
  // over two Undos.
  ApplyAttributes(window, mask, false);
  if (invalid) {
    const std::int16_t message = (mask & kAttrColor)          ? 6
                                 : (mask & kAttrGhosting)     ? 8
                                 : (mask & kAttrTransparency) ? 10
                                 : (mask & kAttrSmoothing)    ? 14
                                                              : 0;
    if (message) ShowError(kAttributeErrors, message);
  }
  if (holes) ShowError(kAttributeErrors, holes == 1 ? 16 : 17);
  SetProjectModified(&w);
  finish();
}

// The reverse direction: copies attributes from the pick into the option globals, the current
// colour and the active layer, limited to gGetAttributesMask. Objects are only read, so no undo
// step is recorded. Entries are taken in order, so where several supply the same setting the last
// one wins.
void RunGetAttributesTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.pickList) return;
  bool pickedHere = false;
  if (w.pickList->last < 0) {
    const std::int16_t current = gCurrentPickLevel;
    // A range test, so it relies on the pick level constants from kPickFace to kPickHole staying
    // in order. Levels outside it pick an object.
    const std::int16_t level = current >= kPickFace && current <= kPickHole ? current : kPickObject;
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, level, &local, 0);
    if (w.pickList->last < 0) return;
    pickedHere = true;
  }
  const std::int32_t mask = gGetAttributesMask;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (e.object < 0) continue;
    // A point or segment entry ends the whole reading, not just its own turn; settings taken from
    // earlier entries stay.
    if (e.kind == kPickPoint || e.kind == kPickSegment) break;
    const ObjectRecord& o = w.project.objects[e.object];
    std::int32_t face = -1;
    if (e.kind == kPickFace) face = e.subEntity;
    if (e.kind == kPickOutline && e.subEntity >= 0 && e.subEntity <= o.lastOutline) {
      const std::int32_t f = o.outlines[e.subEntity].face;
      // An inner outline leaves face at -1 and, not being an object entry, is skipped below.
      if (f >= 0 && f <= o.lastFace && o.faces[f].firstOutline == e.subEntity) face = f;
    }
    if (face >= 0 && face <= o.lastFace) {
      if (mask & kAttrColor) MakeColorCurrent(w, GetFaceAttributeShort(&o, face, kTagColor, 1));
      if (mask & kAttrSmoothing) {
        if (GetFaceAttributeByte(&o, face, kTagFaceSmoothing, 0))
          gSmoothingOption.flags |= kSmoothShadeFlag;
        else
          gSmoothingOption.flags &= ~kSmoothShadeFlag;
      }
      // A face supplies only colour and smoothing; the object's flags, layer and texture mapping
      // are not read through it.
      continue;
    }
    if (!IsObjectEntry(e)) continue;
    const std::int16_t flags = GetObjectAttributeShort(&o, kTagObjectFlags);
    if (mask & kAttrGhosting) gGhostingOption = (flags & kObjectGhosted) ? 1 : 0;
    if (mask & kAttrShadow) gShadowOption = (flags & kObjectCastsNoShadows) ? 1 : 0;
    if (mask & kAttrTransparency) gTransparencyOption = (flags & kObjectTransparent) ? 1 : 0;
    if (mask & kAttrColor) MakeColorCurrent(w, ObjectOwnColor(o));
    // The palette is redrawn only when the active layer really changes.
    if ((mask & kAttrLayer) && w.layers && w.layers->activeLayer != o.layer) {
      w.layers->activeLayer = o.layer;
      ShowCurrentRow(kLayersListPalette, RedrawLayersPalette);
    }
    if (mask & kAttrSmoothing) {
      // When the object has no smoothing to read, only the shade flag is cleared and the other
      // smoothing options keep their values.
      if (GetObjectSmoothing(&o, o.ring, &gSmoothingOption) != 0) gSmoothingOption.flags &= ~kSmoothShadeFlag;
    }
    if (mask & kAttrTextureMap) GetTextureMapping(&o, o.ring, &gTextureMapOptions);
  }
  if (pickedHere) ClearPickList(window, w.pickList, 1);
}
