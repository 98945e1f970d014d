/*
 * Chooses the operation name that follows Undo and Redo in the Edit menu and writes the item
 * texts. A tool number, together with that tool's current settings, is turned into a name index,
 * which is kept in the window's name bytes and later looked up in a string list. A name proposed
 * for the active tool is kept apart from that of the last step taken, so the menu can still name
 * the latter. The index last shown for each item is remembered to avoid needless menu changes, so
 * code that changes a text by another route must reset it.
 */
#include "model/undonames.h"

#include <algorithm>
#include <cstring>

#include "model/activetool.h"
#include "model/operationsettings.h"
#include "model/toolsettings.h"
#include "model/windows.h"
#include "toolbox/menus.h"
#include "toolbox/resources.h"

// No name has the index -1, so this value forces the next call to write the text.
std::int16_t gUndoMenuShown = -1;
std::int16_t gRedoMenuShown = -1;

namespace {

constexpr std::int16_t kMenuTexts = 1024;
constexpr std::int16_t kUndoWordIndex = 12;
constexpr std::int16_t kRedoWordIndex = 13;

struct FixedName {
  std::int16_t tool;
  std::uint8_t name;
};

// Tools whose name does not depend on any setting. The table is searched first, so a tool listed
// here never reaches the switch in UndoNameForTool.
constexpr FixedName kFixedNames[] = {
    {210, 3},   {211, 4},   {214, 23},  {215, 5},   {218, 1},   {219, 2},   {222, 27},  {223, 28},
    {224, 29},  {300, 31},  {301, 32},  {302, 33},  {303, 34},  {304, 75},  {320, 168}, {322, 69},
    {323, 70},  {325, 71},  {328, 169}, {330, 72},  {331, 59},  {333, 62},  {336, 84},  {340, 35},
    {341, 36},  {343, 38},  {345, 81},  {346, 74},  {348, 82},  {351, 83},  {360, 117}, {361, 118},
    {362, 130}, {363, 131}, {366, 136}, {372, 137}, {373, 138},
};

// Index in [first, first + count) → base + index - first, else 0.
std::uint8_t Ranged(std::int16_t value, std::int16_t count, int base) {
  return value >= 0 && value < count ? static_cast<std::uint8_t>(base + value) : 0;
}

bool IsShapeTool(std::int16_t tool) {
  return (tool >= 230 && tool <= 238) || (tool >= 240 && tool <= 244) || (tool >= 250 && tool <= 254);
}

// A menu item's text built in place: changing the Edit menu's texts takes no memory, so
// it cannot fail part-way through the step that changes them.
struct ItemText {
  unsigned char p[256] = {0};
  void Append(const unsigned char* text, std::size_t n) {
    // The length byte allows 255 characters and the excess is cut off: with 250 in place, only 5
    // of 10 new ones are added.
    n = std::min<std::size_t>(n, 255u - p[0]);
    std::memcpy(p + 1 + p[0], text, n);
    p[0] = static_cast<unsigned char>(p[0] + n);
  }
  void Append(const char* text) { Append(reinterpret_cast<const unsigned char*>(text), std::strlen(text)); }
  void AppendListString(std::int16_t listId, std::int16_t index) {
    unsigned char text[256];
    GetIndString(text, listId, index);
    Append(text + 1, text[0]);
  }
  void TrimTrailingBlanks() {
    while (p[0] > 0 && p[p[0]] == ' ') --p[0];
  }
};

bool IsModelWindow(std::int16_t window) {
  return gWindowRecords && window >= 0 && window < gWindowSlotCount &&
         gWindowRecords[window].kind == kModelWindowKind;
}

std::uint8_t* NameBytes(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return nullptr;
  return gWindowRecords[window].undoNames;
}

void SetEditItemText(std::int16_t item, const ItemText& text) {
  unsigned char p[256];
  std::memcpy(p, text.p, sizeof p);
  SetMenuItemText(GetMenuHandle(kEditMenu), item, p);
}

}  // namespace

std::uint8_t UndoNameForTool(std::int16_t tool) {
  // A negative number carries the name index itself: -84 gives 84. Below -255 it would not fit a
  // byte, so there is no name.
  if (tool < 0) return tool >= -255 ? static_cast<std::uint8_t>(-tool) : 0;
  for (const FixedName& f : kFixedNames)
    if (f.tool == tool) return f.name;
  if (IsShapeTool(tool)) {
    static constexpr std::uint8_t kShapeNames[10] = {1, 3, 4, 7, 8, 2, 5, 9, 6, 10};
    // Shape tools are named by the type of object they make, not by the tool number. Types 200 to
    // 209 index the table, so 203 gives 7.
    int k = gShapeObjectType - 200;
    return k >= 0 && k < 10 ? kShapeNames[k] : 0;
  }
  // The nine transform tools have three runs of names in the same order: 108 to 116 for copy mode
  // 3, 50 to 58 for modes 1 and 2, and 41 to 49 otherwise. Tool 290 in mode 1 gives 50.
  if (tool >= 290 && tool <= 298) {
    if (gTransformCopyMode == 3) return static_cast<std::uint8_t>(tool - 182);
    if (gTransformCopyMode == 1 || gTransformCopyMode == 2) return static_cast<std::uint8_t>(tool - 240);
    return static_cast<std::uint8_t>(tool - 249);
  }
  switch (tool) {
    case 212: {
      static constexpr std::uint8_t kRevolution[6] = {22, 160, 161, 161, 162, 163};
      return gRevolutionType >= 0 && gRevolutionType <= 5 ? kRevolution[gRevolutionType] : 0;
    }
    case 216:
      return gSectionType == 2 ? 129 : gSectionType == 1 ? 90 : 24;
    case 217:
      return gProjection2DType == 0 ? 25 : gProjection2DType == 1 ? 26 : gProjection2DType == 2 ? 73 : 0;
    case 225:
      return gSplitTypeOption == 1 ? 30 : gSplitTypeOption == 0 ? 92 : 0;
    case 305:
      // Modes 1 to 3 give 148 to 150.
      return gSeparateMode == 0 ? 76 : gSeparateMode >= 1 && gSeparateMode <= 3 ? 147 + gSeparateMode : 0;
    case 314:
      return gColorToolOption ? 64 : 63;
    case 315:
      return gTransparencyOption ? 65 : 66;
    case 316:
      // Name 68 needs bit 6 set and bit 1 clear; all other combinations give 67.
      return (gSmoothingOption.flags & (1 << 1)) || !(gSmoothingOption.flags & (1 << 6)) ? 67 : 68;
    case 317:
      return gShadowOption ? 165 : 164;
    case 319:
      return gTextureMapToolFlags & kTextureToolEdit ? 167 : 166;
    case 332: {
      bool copy = gTransformCopyMode >= 1 && gTransformCopyMode <= 3;
      if (gAttachEntireObject == 1) return copy ? 61 : 60;
      if (gAttachEntireObject == 0) return copy ? 96 : 95;
      return 0;
    }
    case 342:
      if (gDeformMode == 0) return 37;
      if (gDeformMode == 1) return Ranged(gDisturbWave, 2, 151);
      // Kind 4 gives 157; a kind outside 0 to 6 gives no name.
      if (gDeformMode == 2) return Ranged(gDeformKind, 7, 153);
      return 0;
    case 344:
      return gTerrainModelKind == 0 ? 94 : gTerrainModelKind == 1 ? 93 : gTerrainModelKind == 2 ? 39 : 0;
    case 347:
      if (gRoundingTypeOption == 0) return Ranged(gRoundingMethodOption, 3, 133);
      return gRoundingTypeOption == 1 ? 132 : gRoundingTypeOption == 2 ? 139 : 0;
    case 349:
      if (gTrimSplitStitchMode == 10) return 89;
      if (gTrimSplitStitchMode == 9) return 97;
      // Modes 0 to 8 form a three by three grid whose names are stored with rows and columns
      // swapped. Mode 5 has remainder 2 and quotient 1, giving 98 + 6 + 1 = 105.
      if (gTrimSplitStitchMode <= 8)
        return static_cast<std::uint8_t>(98 + 3 * (gTrimSplitStitchMode % 3) + gTrimSplitStitchMode / 3);
      return 0;
    case 350:
      return Ranged(gObjectDirectionsMode, 4, 85);
    case 364:
      return Ranged(gLineEditOperation, 10, 119);
    case 365:
      // The status the picked objects take when a symbol definition is made from them.
      return gDefinitionObjectsStatus == 1 ? 69 : gDefinitionObjectsStatus == 2 ? 72 : gDefinitionObjectsStatus == 3 ? 136 : 0;
    case 374:
      return Ranged(gSphericalOptions.type, 8, 140);
    default:
      return 0;
  }
}

// Proposes the tool's name for a step that has not been taken yet. The pick tool and windows of
// other kinds leave the names as they are.
void SetUndoNameForTool(std::int16_t window, std::int16_t toolId) {
  if (!IsModelWindow(window) || toolId == kPickToolId) return;
  std::uint8_t* names = NameBytes(window);
  if (!names) return;
  std::uint8_t index = UndoNameForTool(toolId);
  // Only the first proposal saves the old name. If 5 was the last step's name, choosing tool 222
  // saves 5 and sets 27; tool 223 then sets 28 and the saved name is still 5. Saving again would
  // replace it with a mere proposal.
  if (!names[kNamePending]) {
    names[kSavedUndoName] = names[kUndoName];
    names[kNamePending] = 1;
  }
  names[kUndoName] = index;
}

namespace {

// The word ("Undo", "Redo"), the operation's name and the shortcut, unless
// the item already shows that name.
void SetOperationItemText(std::int16_t window, std::int16_t nameIndex, std::int16_t wordIndex, std::int16_t item,
                          const char* shortcut, std::int16_t* shown) {
  if (nameIndex == *shown) return;
  ItemText text;
  text.AppendListString(kMenuTexts, wordIndex);
  const unsigned char word = text.p[0];
  if (nameIndex != 0) text.AppendListString(IsModelWindow(window) ? kOperationNames : kOtherOperationNames, nameIndex);
  // The length is also unchanged when the list yields an empty name, and the blank after the word
  // is dropped then too.
  if (text.p[0] == word) text.TrimTrailingBlanks();  // the bare word, as the menu has it
  // The tab puts the shortcut in the menu's right-hand column.
  text.Append(shortcut);
  SetEditItemText(item, text);
  *shown = nameIndex;
}

}  // namespace

void SetUndoMenuText(std::int16_t window, std::int16_t nameIndex) {
  SetOperationItemText(window, nameIndex, kUndoWordIndex, kEditUndo, "\tCtrl+Z", &gUndoMenuShown);
}

void SetRedoMenuText(std::int16_t window, std::int16_t nameIndex) {
  SetOperationItemText(window, nameIndex, kRedoWordIndex, kEditRedo, "\tCtrl+B", &gRedoMenuShown);
}

void SetUndoMenuTextForLine(std::int16_t window, std::int16_t lineKind) {
  ItemText text;
  text.AppendListString(kMenuTexts, kUndoWordIndex);
  text.AppendListString(IsModelWindow(window) ? kLineNames : kOtherLineNames, lineKind);
  text.Append("\tCtrl+Z");
  SetEditItemText(kEditUndo, text);
  // The item now shows a line name, which matches no operation index, so the next SetUndoMenuText
  // must not be skipped.
  gUndoMenuShown = -1;
}

void RefreshUndoMenuText(std::int16_t window) {
  std::uint8_t* names = NameBytes(window);
  if (!names) return;
  // The text comes first because SetUndoNameForTool below replaces this name with the active
  // tool's.
  SetUndoMenuText(window, names[kUndoName]);
  names[kRedoName] = 0;
  SetUndoNameForTool(window, gActiveToolId);
}

void EnableEditItem(std::int16_t item, bool enable) {
  MenuHandle edit = GetMenuHandle(kEditMenu);
  if (enable)
    EnableItem(edit, item);
  else
    DisableItem(edit, item);
}
