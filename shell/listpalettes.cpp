#include "base/listpalettes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/strings.h"
#include "display/lights.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/gdi.h"
#include "platform/win32/rect.h"
#include "platform/win32/user.h"
#include "shell/docwindows.h"
#include "shell/mainloop.h"
#include "shell/startup.h"
#include "symbols/libraries.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/symbols/symbolspalette.h"
#include "ui/layerlist.h"
#include "ui/objectslist.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "views/namedviews.h"
#include "views/planespalette.h"
#include "views/viewcontrol.h"

TEHandle gPaletteNameField = nullptr;
std::int16_t gPaletteEditKind = -1;
std::int16_t gPaletteEditSlot = -1;
std::int32_t gPaletteEditItem = -1;
Rect gPaletteEditRect{};

namespace {

constexpr std::int16_t kPlanesKeyFocus = 7;
constexpr std::int16_t kLayersKeyFocus = 6;
constexpr std::int16_t kDragPattern = 4;

// What the scroll action of a list palette works on.
struct ScrollTarget {
  std::int16_t palette = -1;
  WindowPtr window = nullptr;
  Rect list{};
};
ScrollTarget gScroll;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

FloatingPalette* PaletteRecord(std::int16_t palette) {
  if (!gFloatingPalettes || palette < 0 || palette >= kFloatingPaletteCount) return nullptr;
  return &gFloatingPalettes[palette];
}

bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// The rows area of a list: below the header, left of the scroll bar.
Rect RowsArea(const Rect& list, std::int32_t below) { return Rect{list.left, list.top + below, list.right - 15, list.bottom}; }

void RedrawRows(std::int16_t palette, WindowPtr window, const Rect& list, ControlHandle bar) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Rect rows = RowsArea(list, kListHeaderHeight);
  EraseRect(&rows);
  if (palette == kGroupsListPalette)
    DrawGroupsPalette(window, list.left, list.top, list.right, list.bottom, 0, bar);
  else if (palette == kLightsListPalette)
    DrawLightList(window, &list, 0, bar);
  else if (palette == kViewsListPalette)
    DrawViewsList(window, &list, 0, bar);
  SetPort(saved);
}

std::int32_t ListItemCount(std::int16_t palette) {
  if (!ValidSlot(gCurrentWindow)) return 0;
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  if (palette == kGroupsListPalette) {
    if (!w.project.groupNodes || !w.project.lastGroupNode) return 0;
    return CountGroupsListRows(gCurrentWindow, CurrentGroupOf(gCurrentWindow));
  }
  if (palette == kLightsListPalette) return w.lights ? CountNamedItems(w.lights) : 0;
  return 0;
}

// Scrolls a one-line field sideways so that its caret stays visible.
// A drag outline in XOR with pattern 4 of the pattern list.
void ToggleOutline(const Rect& r) {
  Pattern pattern{};
  GetIndPattern(&pattern, 0, kDragPattern);
  PenNormal();
  PenMode(patXor);
  PenPat(&pattern);
  FrameRect(&r);
  PenNormal();
}

void ToggleTarget(const Rect& r) {
  if (r.right > r.left) win32::InvertRect(gCurrentPortDC, &r);
}

}  // namespace

void InvalidateInWindow(WindowPtr window, const Rect& r) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  InvalRect(&r);
  SetPort(saved);
}

void DrawListLabel(std::int32_t h, std::int32_t v, const std::string& text) {
  unsigned char p[256];
  CToPascalString(text.c_str(), p);
  DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr);
  DrawString(p);
}

bool KeyMapShows(int bit) {
  KeyMap keys;
  GetKeys(keys);
  return (keys[(bit >> 3) & 15] >> (bit & 7)) & 1;
}

WindowPtr ListPaletteWindow(std::int16_t palette) {
  FloatingPalette* p = PaletteRecord(palette);
  return p ? p->window : nullptr;
}

ControlHandle ListPaletteScrollBar(std::int16_t palette) {
  FloatingPalette* p = PaletteRecord(palette);
  return p ? p->scrollBar : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text style and fields

void SavePortTextStyle(GrafPtr port, SavedTextStyle* saved) {
  if (saved) {
    saved->font = GetPortTextFont(port);
    saved->face = GetPortTextFace(port);
    saved->size = GetPortTextSize(port);
  }
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(gPaletteTextSize);
}

void RestorePortTextStyle(const SavedTextStyle* saved) {
  if (!saved) return;
  TextFont(saved->font);
  TextFace(saved->face);
  TextSize(saved->size);
}

void SetFieldTextStyle(TEHandle field, std::int16_t font, std::int16_t face, std::int16_t size) {
  if (!field) return;
  TESetFont(field, font);
  TESetFace(field, static_cast<std::uint8_t>(face));
  TESetSize(field, size);
  GrafPtr port = CurrentPort();
  std::int16_t oldFont = GetPortTextFont(port);
  std::int16_t oldFace = GetPortTextFace(port);
  std::int16_t oldSize = GetPortTextSize(port);
  TextFont(font);
  TextFace(face);
  TextSize(size);
  FontInfo info{};
  GetFontInfo(&info);
  TextFont(oldFont);
  TextFace(oldFace);
  TextSize(oldSize);
  TESetLineHeight(static_cast<std::int16_t>(info.ascent + info.descent + info.leading), field);
  TESetFontAscent(info.ascent, field);
  TESetJust(teJustLeft, field);
}

void GetFieldText(TEHandle field, char* buffer, std::int32_t maximum, std::int32_t* length) {
  std::int32_t n = 0;
  Handle text = nullptr;
  if (field) TEGetText(field, &text);
  if (text && *text) {
    const char* s = *text;
    std::int32_t total = static_cast<std::int32_t>(std::strlen(s));
    std::int32_t limit = std::min(maximum, total);
    for (std::int32_t i = 0; i < limit; ++i)
      if (s[i] != '\n') buffer[n++] = s[i];
  }
  if (text) TEReleaseText(&text);
  if (length)
    *length = n;
  else
    buffer[n] = 0;
}

void GetFieldTextCopy(TEHandle field, Handle* text) {
  if (!text) return;
  *text = nullptr;
  if (field) TEGetText(field, text);
}

void ReleaseFieldTextCopy(Handle* text) {
  if (text && *text) TEReleaseText(text);
}

std::int32_t GetFieldLineStart(TEHandle field, std::int32_t line) { return field ? TEGetLineStart(field, line) : 0; }

std::int16_t GetListRowCount(ListHandle list) {
  if (!list) return 0;
  Rect bounds{};
  GetListDataBounds(list, &bounds);
  return static_cast<std::int16_t>(bounds.bottom);
}

// ---------------------------------------------------------------------------------------------
// The name edit

std::int16_t ClickListPalette(Point point, std::int16_t palette, const Rect* list, std::int32_t item,
                              std::int16_t nameOffset, std::int16_t first, WindowPtr window,
                              ControlHandle scrollBar) {
  (void)nameOffset;
  if (gPaletteNameField) {
    if (InRect(gPaletteEditRect, point)) {
      GrafPtr saved = CurrentPort();
      SetPort(ListPaletteWindow(gPaletteEditKind));
      TEClick(point, false, gPaletteNameField);
      SetPort(saved);
    } else {
      CommitPaletteNameEdit(-1);
    }
    return 0;
  }
  if (StillDown()) {
    std::int32_t moved = -1;
    if (DragListPaletteRow(palette, list, item, static_cast<std::int16_t>(kListHeaderHeight), first, point, window,
                           scrollBar, &moved))
      return 1;
  }
  BeginPaletteNameEdit(palette, list, item, static_cast<std::int16_t>(kListHeaderHeight), first);
  return 0;
}

std::int16_t BeginPaletteNameEdit(std::int16_t palette, const Rect* list, std::int32_t item, std::int16_t header,
                                  std::int16_t first) {
  if (CommitPaletteNameEdit(-1) || !ValidSlot(gCurrentWindow) || !list) return 0;
  std::int16_t slot = gCurrentWindow;
  WindowRecord& w = gWindowRecords[slot];
  Rect r = *list;
  std::int32_t row = 0;
  std::int32_t baseline = 0;
  char name[256] = {};
  if (palette == kGroupsListPalette) {
    std::int32_t top = CurrentGroupOf(slot);
    std::int16_t depth = 0;
    if (item < 0) {
      std::snprintf(name, sizeof name, "%s %ld", gDefaultGroupName,
                    static_cast<long>(w.groupNameCounter ? *w.groupNameCounter + 1 : 1));
      row = CountGroupsListRows(slot, top);
    } else {
      const GroupNode& node = w.project.groupNodes[item];
      if (node.kind == kNodeObject) {
        const ObjectRecord* o = &w.project.objects[node.item];
        GetObjectName(o, o->ring, kTagName, name);
      } else {
        GetGroupName(slot, item, kTagName, name);
      }
      row = RowOfNode(slot, top, item);
      depth = GroupNodeDepth(slot, top, item);
      if (row < 0) return 0;
    }
    // Where the row draws the name, up to the flag columns.
    r.left += 15 + 12 * depth;
    r.right = (list->right & ~1) - 55;
    baseline = 10;
  } else if (palette == kViewsListPalette) {
    std::int16_t viewRow = 0;
    ViewNameOrDefault(&w, static_cast<std::int16_t>(item), &viewRow, name);
    row = viewRow;
    r.left += 15;
    r.right -= 45;
    baseline = 9;
  } else {
    return 0;
  }
  WindowPtr window = ListPaletteWindow(palette);
  if (!window) {
    SysBeep(2);
    return 0;
  }
  GrafPtr saved = CurrentPort();
  SetPort(window);
  // The field's text sits on the row's baseline, one whole line of the palette font high.
  FontInfo font{};
  {
    SavedTextStyle style;
    SavePortTextStyle(window, &style);
    GetFontInfo(&font);
    RestorePortTextStyle(&style);
  }
  r.top = list->top + header + kListRowHeight * (row - first) + baseline - font.ascent;
  r.bottom = r.top + font.ascent + font.descent + font.leading;
  // TextEdit lays the first line out 2 pixels below its destination's top.
  Rect destination = r;
  destination.top -= 2;
  destination.right += 500;
  TEHandle field = TENew(&destination, &r);
  if (!field) {
    SetPort(saved);
    SysBeep(2);
    return 0;
  }
  gPaletteNameField = field;
  gPaletteEditKind = palette;
  gPaletteEditSlot = slot;
  gPaletteEditItem = item;
  SetFieldTextStyle(field, gPaletteFont, 0, gPaletteTextSize);
  TESetText(name, static_cast<std::int32_t>(std::strlen(name)), field);
  gPaletteEditRect = r;
  win32::InflateRect(&gPaletteEditRect, 2, 2);
  EraseRect(&gPaletteEditRect);
  FrameRect(&gPaletteEditRect);
  TEActivate(field);
  TESetSelect(0, 32767, field);
  TEUpdate(&r, field);
  SetPort(saved);
  return 1;
}

void EndPaletteNameEdit(std::int16_t invalidate) {
  if (gPaletteNameField) {
    TEDeactivate(gPaletteNameField);
    TEDispose(gPaletteNameField);
    gPaletteNameField = nullptr;
    if (invalidate) InvalidateInWindow(ListPaletteWindow(gPaletteEditKind), gPaletteEditRect);
  }
  gPaletteEditKind = -1;
  gPaletteEditSlot = -1;
  gPaletteEditItem = -1;
}

std::int16_t CommitPaletteNameEdit(std::int16_t palette) {
  if (!gPaletteNameField || (palette != -1 && palette != gPaletteEditKind)) return 0;
  const std::int16_t slot = gPaletteEditSlot;
  const std::int16_t kind = gPaletteEditKind;
  const std::int32_t item = gPaletteEditItem;
  if (!ValidSlot(slot) || gWindowRecords[slot].slotState != kSlotShown) {
    EndPaletteNameEdit(1);
    return 1;
  }
  char text[256] = {};
  GetFieldText(gPaletteNameField, text, 255, nullptr);
  if (text[0]) {
    if (kind == kGroupsListPalette) {
      WindowRecord& w = gWindowRecords[slot];
      bool objectNode = item >= 0 && w.project.groupNodes[item].kind == kNodeObject;
      SetUndoNameForTool(slot, kGroupToolId);
      if (item < 0 && GrowGroupNodes(slot, 1)) {
        EndPaletteNameEdit(1);
        return 1;
      }
      RecordUndoStep(slot, objectNode ? kStepObjectChanged : kStepGroupTree,
                     objectNode ? w.project.groupNodes[item].item : 0);
      ProjectModel& p = gWindowRecords[slot].project;
      if (objectNode) {
        ObjectRecord* o = &p.objects[p.groupNodes[item].item];
        SetObjectName(o, &o->ring, kTagName, text);
      } else if (item >= 0) {
        SetGroupName(slot, item, kTagName, text);
      } else {
        std::int32_t node = ++*p.lastGroupNode;
        InsertGroupNode(slot, p.groupNodes, node, kNodeGroup2, CurrentGroupOf(slot), -1, -1, 0);
        SetGroupName(slot, node, kTagName, text);
        if (gWindowRecords[slot].groupNameCounter) ++*gWindowRecords[slot].groupNameCounter;
      }
      const std::uint8_t* names = gWindowRecords[slot].undoNames;
      if (names) SetUndoMenuText(slot, names[kUndoName]);
      SetProjectModified(&gWindowRecords[slot]);
    } else if (kind == kViewsListPalette) {
      StoreViewFromPalette(slot, static_cast<std::int16_t>(item), text);
    }
  }
  EndPaletteNameEdit(1);
  if (item == -2 && text[0]) {
    if (kind == kGroupsListPalette)
      RefreshListPalette(kGroupsListPalette);
    else if (kind == kViewsListPalette)
      UpdateViewsPaletteScrollBar();
  } else if (kind == kGroupsListPalette && text[0]) {
    InvalidateInWindow(ListPaletteWindow(kind), Rect{0, 0, 32767, 32767});
  }
  return 1;
}

std::int16_t HandleListNameFieldKey(std::int16_t character) {
  if (!gPaletteNameField) return 0;
  if (character == 13 || character == 3) {
    CommitPaletteNameEdit(-1);
    return 1;
  }
  GrafPtr saved = CurrentPort();
  if (WindowPtr window = ListPaletteWindow(gPaletteEditKind)) SetPort(window);
  TEKey(character, gPaletteNameField);
  ScrollNameFieldToSelection(gPaletteNameField);
  SetPort(saved);
  return 1;
}

void UpdatePaletteNameField(std::int16_t palette) {
  if (!gPaletteNameField || palette != gPaletteEditKind) return;
  Rect view{};
  TEGetViewRect(gPaletteNameField, &view);
  TEUpdate(&view, gPaletteNameField);
  FrameRect(&gPaletteEditRect);
}

std::int16_t NameFieldEditKey(std::int16_t character) {
  TEHandle field = gPaletteNameField ? gPaletteNameField : gLayerNameField ? gLayerNameField : gPlaneNameField;
  if (!field) return 0;
  switch (character) {
    case 'c':
    case 'C':
    case 3:
      TECopy(field);
      return 1;
    case 'v':
    case 'V':
    case 22:
      TEPaste(field);
      return 1;
    case 'x':
    case 'X':
    case 24:
      TECut(field);
      return 1;
    default:
      return 0;
  }
}

void DeletePaletteEditItem(std::int16_t slot) {
  if (gPaletteNameField && gPaletteEditSlot == slot && slot >= 0 &&
      (gPaletteEditKind == kGroupsListPalette || gPaletteEditKind == kViewsListPalette)) {
    std::int16_t palette = gPaletteEditKind;
    std::int32_t item = gPaletteEditItem;
    WindowPtr window = ListPaletteWindow(palette);
    ControlHandle bar = ListPaletteScrollBar(palette);
    Rect port{};
    if (window) GetPortRect(&port, window);
    if (item >= 0) {
      if (palette == kGroupsListPalette)
        DeleteGroupNodeFromPalette(slot, item, &port, window, bar);
      else
        DeleteNamedView(slot, static_cast<std::int16_t>(item), &port, window, bar);
    }
    EndPaletteNameEdit(1);
    RefreshListPalette(palette);
    return;
  }
  if (gKeyFocus == kLayersKeyFocus && gLayerNameField) {
    DeleteEditedLayer(slot);
  } else if (gKeyFocus == kPlanesKeyFocus && gPlaneNameField) {
    DeleteEditedPlane(slot);
  }
}

std::int16_t DragListPaletteRow(std::int16_t palette, const Rect* list, std::int32_t item, std::int16_t header,
                                std::int16_t first, Point point, WindowPtr window, ControlHandle scrollBar,
                                std::int32_t* moved) {
  if (!list || !window || !ValidSlot(gCurrentWindow)) return 0;
  const std::int16_t slot = gCurrentWindow;
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t top = CurrentGroupOf(slot);
  std::int32_t row = -1;
  std::int32_t lastRow = -1;
  Rect outline{list->left, 0, list->right, 0};
  if (palette == kGroupsListPalette) {
    if (item < 0) return 0;
    row = RowOfNode(slot, top, item);
    std::int16_t depth = GroupNodeDepth(slot, top, item);
    outline.left = list->left + 25 + 12 * depth;
    outline.right = list->right - 38;
    lastRow = CountGroupsListRows(slot, top) - 1;
  } else if (palette == kViewsListPalette) {
    row = item;
    lastRow = w.kind == kModelWindowKind && w.namedViews ? w.namedViews->lastIndex + 1 : -1;
  } else {
    return 0;
  }
  if (row < 0 || row > lastRow) return 0;

  GrafPtr saved = CurrentPort();
  SetPort(window);
  bool dragging = false;
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    if (std::abs(m.v - point.v) >= 2) {
      dragging = true;
      break;
    }
    AwaitTrackingInput();
  }
  if (!dragging) {
    SetPort(saved);
    return 0;
  }
  const std::int32_t rows = TrackingListRows(*list);
  const std::int32_t startRow = row - first;
  const std::int16_t maximum = scrollBar ? GetControlMaximum(scrollBar) : 0;
  auto placeOutline = [&](std::int32_t visibleRow) {
    outline.top = list->top + header + kListRowHeight * visibleRow;
    outline.bottom = outline.top + 13;
  };
  std::int32_t n = startRow;
  std::int32_t shown = std::max<std::int32_t>(0, std::min(startRow, rows - 1));
  placeOutline(shown);
  ToggleOutline(outline);
  Rect target{};
  std::int32_t targetNode = -1;
  auto setTarget = [&](std::int32_t visibleRow) {
    ToggleTarget(target);
    target = Rect{};
    targetNode = -1;
    if (palette != kGroupsListPalette) return;
    std::int32_t node = NodeAtRow(slot, top, visibleRow + first);
    if (node < 0 || node == item) return;
    const GroupNode& g = w.project.groupNodes[node];
    if (g.kind != kNodeGroup && g.kind != kNodeGroup2) return;
    std::int16_t depth = GroupNodeDepth(slot, top, node);
    target = Rect{list->left + 13 + 12 * depth, outline.top, list->right - 38, outline.bottom};
    targetNode = node;
    ToggleTarget(target);
  };
  std::int64_t lastScroll = TickCount64();
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    std::int32_t under = static_cast<std::int32_t>(std::floor((m.v - list->top - header) / 12.0));
    const std::int32_t highest = std::min<std::int32_t>(rows - 1, lastRow - first);
    bool up = under < 0 && first > 0;
    bool down = under > highest && first < maximum && scrollBar;
    if (up || down) {
      ToggleOutline(outline);
      ToggleTarget(target);
      target = Rect{};
      first = static_cast<std::int16_t>(first + (up ? -1 : 1));
      SetControlValue(scrollBar, first);
      RedrawRows(palette, window, *list, scrollBar);
      SetPort(window);
      // The outline stays on its row, one row higher when fewer rows remain below.
      std::int32_t highestNow = std::min<std::int32_t>(rows - 1, lastRow - first);
      if (shown > highestNow) shown = std::max<std::int32_t>(0, highestNow);
      placeOutline(shown);
      ToggleOutline(outline);
      setTarget(shown);
      n = shown;
      AwaitTicksSince(&lastScroll, 4);
      continue;
    }
    std::int32_t clamped = std::max<std::int32_t>(0, std::min(under, highest));
    if (clamped != shown || n != clamped) {
      ToggleOutline(outline);
      shown = clamped;
      placeOutline(shown);
      ToggleOutline(outline);
      setTarget(shown);
      n = clamped;
    }
    AwaitTrackingInput();
  }
  ToggleOutline(outline);
  ToggleTarget(target);
  PenNormal();
  SetPort(saved);
  if (n == startRow) return 0;
  n = std::max<std::int32_t>(0, std::min<std::int32_t>(n, rows - 1));
  const std::int32_t newRow = n + first;
  if (palette == kViewsListPalette) {
    MoveNamedView(&w, static_cast<std::int16_t>(row), static_cast<std::int16_t>(newRow));
    InvalidateInWindow(window, *list);
    if (moved) *moved = newRow;
    return 1;
  }
  std::int32_t targetAt = NodeAtRow(slot, top, newRow);
  GroupNode* nodes = w.project.groupNodes;
  if (targetAt == item || (targetAt >= 0 && IsDescendantOf(nodes, targetAt, item))) return 0;
  SetUndoNameForTool(slot, kGroupToolId);
  RecordUndoStep(slot, kStepGroupTree, 0);
  nodes = gWindowRecords[slot].project.groupNodes;
  const GroupNode dragged = nodes[item];
  const std::int32_t firstSibling = dragged.parent >= 0 ? nodes[dragged.parent].item : -1;
  if (targetAt < 0) {
    MoveGroupNode(slot, item, nodes[top].item, 2);
  } else {
    const GroupNode& t = nodes[targetAt];
    bool targetGroup = t.kind == kNodeGroup || t.kind == kNodeGroup2;
    if (targetGroup) {
      MoveGroupNode(slot, item, targetAt, 1);
    } else if (dragged.parent >= 0 && targetAt == firstSibling) {
      MoveGroupNode(slot, item, targetAt, 1);
    } else if (firstSibling == item) {
      if (t.next == item) {
        MoveGroupNode(slot, item, targetAt, 2);
        MoveGroupNode(slot, item, gWindowRecords[slot].project.groupNodes[targetAt].next, 2);
      } else {
        MoveGroupNode(slot, item, t.next, 2);
      }
    } else if (newRow < row) {
      MoveGroupNode(slot, item, targetAt, 0);
    } else {
      MoveGroupNode(slot, item, t.next, 2);
    }
  }
  const std::uint8_t* names = gWindowRecords[slot].undoNames;
  if (names) SetUndoMenuText(slot, names[kUndoName]);
  RefreshListPalette(kGroupsListPalette);
  if (moved) *moved = targetAt;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Scrolling and refreshing

void UpdateListPaletteScroll(std::int16_t palette, const Rect* list, ControlHandle scrollBar) {
  if (!scrollBar || !list) return;
  if (palette != kGroupsListPalette && palette != kLightsListPalette) return;
  if (!ValidSlot(gCurrentWindow)) {
    SetControlMaximum(scrollBar, 0);
    SetControlValue(scrollBar, 0);
    return;
  }
  std::int32_t maximum = ListItemCount(palette) - VisibleListRows(*list);
  if (maximum < 0) maximum = 0;
  if (maximum > 32767) maximum = 32767;
  SetControlMaximum(scrollBar, static_cast<std::int16_t>(maximum));
  if (GetControlValue(scrollBar) > maximum) SetControlValue(scrollBar, static_cast<std::int16_t>(maximum));
}

void RefreshListPalette(std::int16_t palette) {
  CommitPaletteNameEdit(palette);
  WindowPtr window = ListPaletteWindow(palette);
  if (!window) return;
  Rect port{};
  GetPortRect(&port, window);
  UpdateListPaletteScroll(palette, &port, ListPaletteScrollBar(palette));
  port.top += kPaletteTitleHeight;
  InvalidateInWindow(window, port);
}

std::int32_t RunPaletteDialog(std::int16_t palette, std::int16_t clear, std::int32_t dialogId) {
  if (!ValidSlot(gCurrentWindow)) return 0;
  FloatingPalette* record = PaletteRecord(palette);
  if (clear) ClearPaletteBody(palette);
  if (record) record->flags = static_cast<std::int16_t>(record->flags + kPaletteBodyCleared);
  std::int32_t result = RunDialog(dialogId);
  record = PaletteRecord(palette);
  if (record) record->flags = static_cast<std::int16_t>(record->flags - kPaletteBodyCleared);
  if (WindowPtr window = ListPaletteWindow(palette)) {
    Rect port{};
    GetPortRect(&port, window);
    if (clear) InvalidateInWindow(window, port);
    UpdateListPaletteScroll(palette, &port, ListPaletteScrollBar(palette));
  }
  return result;
}

std::int16_t ClickListPaletteScrollBar(Point point, std::int16_t palette, WindowPtr window, const Rect* list) {
  if (!window || !list) return 0;
  ControlHandle control = nullptr;
  std::int16_t part = FindControl(point, window, &control);
  if (!part || !control) return 0;
  CommitPaletteNameEdit(palette);
  if (part == inThumb) {
    std::int16_t before = GetControlValue(control);
    TrackControl(control, point, nullptr);
    if (GetControlValue(control) != before)
      InvalidateInWindow(window, Rect{list->left, list->top + 26, list->right - 15, list->bottom});
    return part;
  }
  gScroll.palette = palette;
  gScroll.window = window;
  gScroll.list = *list;
  TrackControl(control, point, ListPaletteScrollAction);
  return part;
}

std::int32_t StepListScrollBar(ControlHandle scrollBar, std::int16_t part, std::int32_t pageRows) {
  std::int32_t delta = 0;
  switch (part) {
    case inUpButton:
      delta = -1;
      break;
    case inDownButton:
      delta = 1;
      break;
    case inPageUp:
      delta = -pageRows;
      break;
    case inPageDown:
      delta = pageRows;
      break;
    default:
      return -1;
  }
  std::int32_t value = GetControlValue(scrollBar) + delta;
  value = std::max<std::int32_t>(GetControlMinimum(scrollBar), std::min<std::int32_t>(value, GetControlMaximum(scrollBar)));
  if (value == GetControlValue(scrollBar)) return -1;
  SetControlValue(scrollBar, static_cast<std::int16_t>(value));
  return value;
}

void ListPaletteScrollAction(ControlHandle scrollBar, std::int16_t part) {
  if (!scrollBar || !gScroll.window) return;
  std::int32_t rows = TrackingListRows(gScroll.list);
  const std::int32_t value = StepListScrollBar(scrollBar, part, rows);
  if (value < 0) return;
  RedrawRows(gScroll.palette, gScroll.window, gScroll.list, scrollBar);
}

std::int16_t ScrollListPaletteToRow(std::int16_t, std::int16_t row, const Rect* list, WindowPtr window,
                                    ControlHandle scrollBar) {
  if (row < 0 || !list || !scrollBar) return 0;
  std::int32_t rows = VisibleListRows(*list);
  std::int16_t first = GetControlValue(scrollBar);
  if (row >= first && row < first + rows) return 0;
  std::int32_t value = row >= first + rows ? row - rows + 1 : row;
  if (value < 0) value = 0;
  if (value > GetControlMaximum(scrollBar)) SetControlMaximum(scrollBar, static_cast<std::int16_t>(value));
  SetControlValue(scrollBar, static_cast<std::int16_t>(value));
  InvalidateInWindow(window, *list);
  return 1;
}

std::int16_t DrawListPaletteRows(std::int16_t palette, const Rect* list, WindowPtr window, ControlHandle scrollBar) {
  if (!ValidSlot(gCurrentWindow)) return 0;
  if (!window) window = ListPaletteWindow(palette);
  if (!scrollBar) scrollBar = ListPaletteScrollBar(palette);
  Rect port{};
  if (!list) {
    if (!window) return 0;
    GetPortRect(&port, window);
    list = &port;
  }
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  switch (palette) {
    case kLayersListPalette:
      return w.layers
                 ? ScrollListPaletteToRow(palette, LayerDisplayPosition(w.layers, w.layers->activeLayer), list,
                                          window, scrollBar)
                 : 0;
    case kLightsListPalette:
      return w.lights && w.lights->currentItem >= 0
                 ? ScrollListPaletteToRow(palette, FindNamedItemPosition(w.lights, w.lights->currentItem), list,
                                          window, scrollBar)
                 : 0;
    case kSymbolsListPalette:
      return ScrollToCurrentDefinition(gCurrentWindow, list, window, scrollBar);
    case kStylesListPalette:
      return ScrollToCurrentStyle(gCurrentWindow, list, window, scrollBar);
    default:
      return 0;
  }
}

void ClearPaletteBody(std::int16_t palette) {
  if (palette < 0) return;
  WindowPtr window = ListPaletteWindow(palette);
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Rect body{};
  GetPortRect(&body, window);
  body.top += kPaletteTitleHeight;
  FillRect(&body, &qd.gray);
  SetPort(saved);
}

// ---------------------------------------------------------------------------------------------
// Tracking

void AwaitTrackingInput() {
  win32::MSG msg;
  for (int guard = 0; guard < 256; ++guard) {
    if (!win32::PeekMessageA(&msg, nullptr, 0, 0, win32::PM_NOREMOVE)) {
      win32::WaitMessage();
      return;
    }
    switch (msg.message) {
      case win32::WM_MOUSEMOVE:
        win32::PeekMessageA(&msg, msg.hwnd, win32::WM_MOUSEMOVE, win32::WM_MOUSEMOVE, win32::PM_REMOVE);
        continue;
      case win32::WM_PAINT:
      case win32::WM_TIMER:
        // Windows go on painting meanwhile; anything else waits for the main loop
        // (a release is seen by the loop's StillDown).
        if (!win32::PeekMessageA(&msg, msg.hwnd, msg.message, msg.message, win32::PM_REMOVE)) return;
        win32::DispatchMessageA(&msg);
        continue;
      default:
        return;
    }
  }
}

void AwaitTicksSince(std::int64_t* last, std::int64_t ticks) {
  if (!last) return;
  std::int64_t now = TickCount64();
  if (now - *last < ticks) {
    std::int32_t final = 0;
    Delay(static_cast<std::int32_t>(ticks - (now - *last)), &final);
    now = TickCount64();
  }
  *last = now;
}
