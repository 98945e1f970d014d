/*
 * Stores copies of a window's reference planes under names, puts them back, and keeps the active
 * plane across a standard view. Items live in the window's named plane list, whose currentItem is
 * the marker and whose word is the counter behind default names. NameReferencePlane settles the
 * name and leaves the copying to WriteNamedPlane; ActivateNamedPlane runs the same copy backwards
 * and then rebuilds what depends on the plane. SavePlaneBeforeStandardView has to run while
 * standardView is still -1, and RestorePlaneAfterStandardView uses up what was kept in planeWord.
 */
#include "views/namedplanes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/menuupdates.h"
#include "base/nameprompt.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "base/stripicons.h"
#include "base/windowservices.h"
#include "model/colors.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"
#include "views/feedback.h"
#include "views/planes.h"
#include "views/planespalette.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kTitles = 2048;
constexpr std::int16_t kDefaultName = 77;
constexpr std::int16_t kPlaneMessages = 1042;
constexpr std::int16_t kReplacePlane = 14;
constexpr std::int16_t kInvalidName = 15;
constexpr std::int16_t kPlanePrompts = 1043;
constexpr std::int16_t kNamePlane = 10;
constexpr std::int32_t kNameQuestion = 2922;
constexpr std::int16_t kFirstPlaneIcon = 70;
constexpr std::int16_t kOtherOrientationIcon = 79;
constexpr double kSideLength = 1e11;
constexpr double kFrameLength = 100;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Null covers a bad slot, a window of another kind and a window without a list, so callers need
// only this one test.
ViewListHeader* PlanesOf(std::int16_t slot) {
  return ValidSlot(slot) && gWindowRecords[slot].kind == kModelWindowKind ? gWindowRecords[slot].namedPlanes : nullptr;
}


// The number is the list's counter, which WriteNamedPlane raises when it appends, so a cancelled
// prompt offers the same number again.
std::string DefaultPlaneName(const ViewListHeader* list) {
  char text[256];
  std::snprintf(text, sizeof text, GetIndCString(kTitles, kDefaultName), list ? list->word : 1);
  TrimBlanks(text);
  return text;
}

std::string AskPlaneName(const std::string& proposal) {
  return AskItemName(kPlanePrompts, kNamePlane, proposal, kPlaneNameLength);
}

bool Confirm(const std::string& text) { return ConfirmNameQuestion(text); }

}  // namespace

bool ConfirmNameQuestion(const std::string& text) {
  SetAlertText(text.c_str());
  const std::int32_t answer = RunDialog(kNameQuestion);
  EmptyParamTexts();
  return answer == 1;
}

std::int16_t WriteNamedPlane(std::int16_t slot, std::int16_t index, std::int16_t p, const char* name) {
  ViewListHeader* list = PlanesOf(slot);
  if (!list || p < 0 || p > 3) return 0;
  if (index == -1) {
    // Growth comes before lastIndex and the counter are raised, so a failure leaves both as they
    // were. The item is looked up only afterwards, in case growing moved the items.
    if (GrowNamedPlaneList(list, 1) != 0) {
      ReportMemoryError(120, 0);
      return 0;
    }
    index = ++list->lastIndex;
    NamedPlane* item = NamedPlaneAt(list, index);
    std::memset(item->name, 0, sizeof item->name);
    std::strncpy(item->name, name ? name : "", kPlaneNameLength);
    ++list->word;
  }
  if (index < 0 || index > list->lastIndex) return 0;
  list->currentItem = index;
  const ReferencePlane& plane = gWindowRecords[slot].planes[p];
  NamedPlane* item = NamedPlaneAt(list, index);
  item->sourcePlane = static_cast<std::uint8_t>(p);
  std::memcpy(item->gridExtents, plane.gridExtents, sizeof item->gridExtents);
  for (int k = 0; k < 3; ++k) {
    // The three axes are flattened into start and end pairs, axis 2 going to points 4 and 5.
    // ActivateNamedPlane reads the same layout, so the two must change together.
    item->axisPoints[2 * k] = plane.axes[k].worldStart;
    item->axisPoints[2 * k + 1] = plane.axes[k].worldEnd;
  }
  return 1;
}

std::int16_t NameReferencePlane(std::int16_t slot) {
  ViewListHeader* list = PlanesOf(slot);
  if (!list) return -1;
  std::string proposal = DefaultPlaneName(list);
  std::int16_t replaced = -1;
  for (;;) {
    const std::string name = AskPlaneName(proposal);
    if (name.empty()) return -1;
    proposal = name;
    if (name.find_first_not_of(" \t") == std::string::npos) {
      Confirm(GetIndCString(kPlaneMessages, kInvalidName));
      continue;
    }
    replaced = -1;
    // The match is exact, case included, and the loop stops at the first. If none is found,
    // replaced stays -1 and doubles as WriteNamedPlane's append index.
    for (std::int16_t i = 0; i <= list->lastIndex && replaced < 0; ++i)
      if (std::strcmp(NamedPlaneAt(list, i)->name, name.c_str()) == 0) replaced = i;
    if (replaced >= 0) {
      char text[512];
      std::snprintf(text, sizeof text, GetIndCString(kPlaneMessages, kReplacePlane),
                    NamedPlaneAt(list, replaced)->name);
      if (!Confirm(text)) continue;
    }
    WindowRecord& w = gWindowRecords[slot];
    // The mask drops the orientation: active plane 6 is stored as plane 2.
    if (!WriteNamedPlane(slot, replaced, static_cast<std::int16_t>(w.activePlane & 3), name.c_str())) return -1;
    SetProjectModified(&w);
    UpdatePlanesPaletteScrollBar();
    return list->currentItem;
  }
}

void ActivateNamedPlane(std::int16_t slot, std::int16_t index) {
  ViewListHeader* list = PlanesOf(slot);
  if (!list || index < 0 || index > list->lastIndex) return;
  const NamedPlane& item = *NamedPlaneAt(list, index);
  const std::int16_t p = item.sourcePlane;
  if (p > 3) return;  // a damaged item names no plane
  WindowRecord& w = gWindowRecords[slot];
  ReferencePlane& plane = w.planes[p];
  std::memcpy(plane.gridExtents, item.gridExtents, sizeof plane.gridExtents);
  for (int k = 0; k < 3; ++k) {
    plane.axes[k].worldStart = item.axisPoints[2 * k];
    plane.axes[k].worldEnd = item.axisPoints[2 * k + 1];
  }
  ComputePlaneFrame(&plane);
  const std::int16_t a = w.activePlane;
  // The orientation in use is kept: with 5 active, an item from plane 2 asks for 6; with 1 active,
  // for 2.
  const std::int16_t wanted = static_cast<std::int16_t>(a >= 4 ? p + 4 : p);
  if ((a != wanted) && gWindowServices->setStripIconState) gWindowServices->setStripIconState(slot, static_cast<std::int16_t>(kFirstPlaneIcon + p), 1);
  // The lock holds back only the switch; the source plane's geometry has already been replaced
  // above.
  if (!w.planeLock) w.activePlane = wanted, w.inputPlane = p;
  SetPlaneDisplayFlags(w, p);
  w.arbitraryPlaneFlag = 1;
  w.standardView = -1;
  BuildViewMatrices(&w);
  InvalidateDrawingRect(w);
  w.recomputeDisplay = 1;
  if (gToolInputActive) gToolInputInterrupt = 3;
  if (auto fn = gMenuUpdates->updatePlaneMenus) fn(slot);
}

void ClearCurrentNamedPlane(std::int16_t slot) {
  ViewListHeader* list = PlanesOf(slot);
  if (!list) return;
  if (slot == gCurrentWindow) InvalidatePlanesPaletteCheck(list->currentItem);
  list->currentItem = -1;
}

void SetCurrentNamedPlane(std::int16_t slot, std::int16_t index, std::int16_t redraw) {
  ViewListHeader* list = PlanesOf(slot);
  if (!list) return;
  // An index outside the list clears the marker, where SetCurrentNamedView leaves its marker
  // alone.
  if (index < -1 || index > list->lastIndex) index = -1;
  const std::int16_t old = list->currentItem;
  list->currentItem = index;
  if (redraw && slot == gCurrentWindow) {
    InvalidatePlanesPaletteCheck(old);
    InvalidatePlanesPaletteCheck(index);
  }
}

void SavePlaneBeforeStandardView(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  // Going from one standard view to another keeps the plane of the last free view, since
  // standardView is then no longer -1.
  if (w.standardView != -1) return;
  w.planeWord = static_cast<std::int16_t>(w.activePlane & 3);
  // Plane 3 can be redefined in the meantime, so its number alone would not bring the same plane
  // back.
  if (w.planeWord == 3) CopyReferencePlane(&w.planes[3], &w.savedArbitraryPlane);
}

std::int16_t RestorePlaneAfterStandardView(std::int16_t slot) {
  if (!ValidSlot(slot)) return -1;
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t saved = w.planeWord;
  if (saved < 0 || saved > 7) return -1;
  if ((saved & 3) == 3) CopyReferencePlane(&w.savedArbitraryPlane, &w.planes[3]);
  // Both orientations share an icon, so it is touched only when the plane itself changes: from 1
  // to 2, but not from 6 to 2.
  if (w.activePlane != saved && w.activePlane != saved + 4)
    if (auto fn = gWindowServices->setStripIconState) fn(slot, static_cast<std::int16_t>(kFirstPlaneIcon + (saved & 3)), 1);
  if ((saved >= 4) && gWindowServices->setStripIconState) gWindowServices->setStripIconState(slot, kOtherOrientationIcon, 1);
  w.activePlane = saved;
  SetPlaneDisplayFlags(w, saved);
  if (auto fn = gMenuUpdates->updatePlaneMenus) fn(slot);
  // Emptied so that a second call returns -1 instead of bringing back an old plane.
  w.planeWord = -1;
  return saved;
}

void ViewPlaneFromSide(std::int16_t slot, std::int16_t p, std::int16_t side) {
  if (!ValidSlot(slot) || p < 0 || p > 3 || side < 1 || side > 6) return;
  WindowRecord& w = gWindowRecords[slot];
  // Two directions per side in the plane's own axes; side 1 takes the normal, then the x axis.
  static constexpr double kSides[6][2][3] = {{{0, 0, 1}, {1, 0, 0}},  {{0, 0, -1}, {-1, 0, 0}},
                                             {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, -1, 0}},
                                             {{0, 1, 0}, {-1, 0, 0}}, {{0, -1, 0}, {-1, 0, 0}}};
  const ReferencePlane& plane = w.planes[p];
  ModelPoint origin{0, 0, 0};
  PlaneToWorld(&plane, &origin);
  ModelPoint d[2];
  for (int i = 0; i < 2; ++i) {
    const double* v = kSides[side - 1][i];
    d[i] = ModelPoint{v[0] * kSideLength, v[1] * kSideLength, v[2] * kSideLength};
    PlaneToWorld(&plane, &d[i]);
    // Taking off the mapped origin removes the plane's position and leaves a pure world direction.
    d[i] = ModelPoint{d[i].x - origin.x, d[i].y - origin.y, d[i].z - origin.z};
  }
  SetViewAnglesFromDirections(slot, &d[0], &d[1], w.viewAngles);
  w.standardView = p;
}

void RebuildArbitraryPlaneFromPlane(std::int16_t slot, std::int16_t p, std::int16_t useYAxis) {
  if (!ValidSlot(slot) || p < 0 || p > 3) return;
  WindowRecord& w = gWindowRecords[slot];
  ReferencePlane& plane = w.planes[p];
  ComputePlaneFrame(&plane);
  ModelPoint x = useYAxis ? ModelPoint{0, kFrameLength, 0} : ModelPoint{kFrameLength, 0, 0};
  ModelPoint origin{0, 0, 0}, third{0, 0, kFrameLength};
  PlaneToWorld(&plane, &x);
  PlaneToWorld(&plane, &origin);
  PlaneToWorld(&plane, &third);
  // The three points are in world coordinates by now, so p may be 3, the very plane being
  // redefined.
  DefineArbitraryPlane(slot, &x, &origin, &third);
  ComputePlaneFrame(&w.planes[3]);
}

void SetPlaneDisplayFlags(WindowRecord& w, std::int16_t plane) {
  for (std::int16_t& flag : w.planeDisplay) flag = 0;
  w.planeDisplay[plane & 3] = (w.viewWords[kAxisFlagsWord] & kPlaneDisplayTwo) ? 2 : 1;
}

void InvalidateDrawingRect(WindowRecord& w) {
  if (!w.window) return;
  // The window is made the current port for the invalidation, and the earlier port, if there was
  // one, is put back.
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  if (saved) SetPort(saved);
}
