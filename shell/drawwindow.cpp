#include "shell/drawwindow.h"

#include <cmath>

#include "base/busy.h"
#include "base/unitsystems.h"
#include "display/images.h"
#include "display/modes.h"
#include "input/snapping.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/hiddenscene.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "render/kernelstart.h"
#include "render/renderrun.h"
#include "render/renderscene.h"
#include "shell/conewindow.h"
#include "shell/docwindows.h"
#include "shell/menubar.h"
#include "toolbox/controls.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/toolpalettes.h"
#include "views/arbitraryplane.h"
#include "views/extcursor.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

bool IsConeOfVisionWindow(std::int16_t slot) {
  if (!gConeOfVisionList.active) return false;
  for (std::int16_t s : gConeOfVisionList.slots)
    if (s == slot) return true;
  return false;
}

// A colour of the window's colour table.
RGBColor TableColor(const WindowRecord& w, int index) {
  if (!w.colorTable || !w.colorTable->palette) return RGBColor{0, 0, 0};
  return GetEntryColor(w.colorTable->palette, static_cast<std::int16_t>(index));
}

void SetTableBackColor(const WindowRecord& w, int index) {
  RGBColor c = TableColor(w, index);
  RGBBackColor(&c);
}

bool RectsMeet(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every object that is not empty, or that carries a text or symbol block, is projected again.
void ReprojectAllObjects(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    const ObjectRecord& o = gWindowRecords[slot].project.objects[i];
    if (o.lastFace != -1 || o.text || o.symbol) ReprojectAndDrawObject(slot, i, 0);
  }
}

void DrawBackdrop(std::int16_t slot) { DrawWindowBackground(slot); }

void DrawPicks(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.pickList && w.pickList->last >= 0) DrawPickList(slot, w.pickList, kHighlightColor, 1);
}

// Step 11: the strip, the scroll bars, the grow icon and the strip's top line.
void DrawFrameParts(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  Rect strip = w.stripRect;
  if (slot == gCurrentWindow || gCurrentWindow < 0) {
    DrawToolPalette(gWindowStripPaletteIndex, &strip, -1, 0);
  } else {
    // A window that is not current shows its own strip states.
    SaveWindowStripState(gCurrentWindow);
    LoadWindowStripState(slot);
    DrawToolPalette(gWindowStripPaletteIndex, &strip, -1, 0);
    LoadWindowStripState(gCurrentWindow);
  }
  Rect port{};
  GetPortRect(&port, w.window);
  ClipRect(&port);
  DrawControls(w.window);
  if (slot == gCurrentWindow) DrawGrowIcon(w.window);
  RGBColor saved{};
  GetForeColor(&saved);
  RGBColor line = TableColor(w, 1);
  RGBForeColor(&line);
  DrawingHooks.MoveTo(gCurrentPortDC, strip.left, strip.top, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, strip.right, strip.top);
  RGBForeColor(&saved);
  ClipRect(&w.drawingRect);
}

// Whether the window's picture is there to be drawn again from what is kept: the wire frame
// from its redraw buffer or its projections, Quick Paint from the projected faces, a hidden
// line or rendered picture from its display image; a picture to compute again is not.
bool PictureKept(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  if (w.recomputeDisplay) return false;
  switch (w.displayMode) {
    case kDisplayWireFrame:
    case kDisplayQuickPaint:
      return true;
    case kDisplayHiddenLine:
    case kDisplayShadedRender:
    case kDisplayLumenField:
      return w.imageValid != 0;
    case kDisplaySurfaceRender:
      // Drawn from its composed scene, while that is still this window's.
      return w.sceneState && w.sceneState->composed && w.sceneState->window == slot;
    default:
      return false;
  }
}

}  // namespace

void EndPendingWindowUpdate() {
  if (gWindowInUpdate < 1) return;
  std::int16_t slot = static_cast<std::int16_t>(gWindowInUpdate);
  gWindowInUpdate = 0;
  if (!gWindowRecords || slot >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return;
  EndUpdate(w.window);
  ClipRect(&w.drawingRect);
}

void DrawWindow(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  WindowRecord* w = &gWindowRecords[slot];
  if (!w->window) return;
  // 1. An update-only window is validated without drawing.
  if (w->slotState == kSlotHidden) {
    BeginUpdate(w->window);
    EndUpdate(w->window);
    return;
  }
  // 2. The cone-of-vision set-up draws its own windows.
  if (IsConeOfVisionWindow(slot)) {
    DrawConeOfVisionWindow(slot);
    return;
  }
  // 3. While updates are deferred (a dialog runs) the region is only collected, unless the
  // picture can be put back without computing it: then what the dialog uncovers is drawn.
  const bool deferred = w->deferredCount != 0;
  if (deferred && !PictureKept(slot)) {
    DeferWindowUpdate(slot);
    return;
  }
  // 4.
  BeginDeferredUpdates(slot);
  bool modeling = w->kind == kModelWindowKind;
  std::int32_t projectFlags = w->project.projectFlags ? *w->project.projectFlags : 0;
  // 5. Memory of a mode no longer shown goes when the project asks for it.
  if (modeling && (projectFlags & 0x800) && w->lastDrawnMode != kDisplayWireFrame &&
      w->lastDrawnMode != w->displayMode)
    ClearRenderingMemory(slot, 0, 0);
  w = &gWindowRecords[slot];
  // 6. Preparation by mode.
  Rect drawing = w->drawingRect;
  switch (w->displayMode) {
    case kDisplayHiddenLine:
    case kDisplaySurfaceRender:
      if (!modeling) break;
      // Under a dialog the kept scene is drawn as it is; the next update outside one composes.
      if (w->recomputeDisplay || (w->displayMode == kDisplaySurfaceRender && !deferred)) {
        if (ComposeHiddenScene(slot) != 0) gWindowRecords[slot].displayMode = kDisplayWireFrame;
      } else if (w->displayMode == kDisplayHiddenLine && w->imageValid == 0) {
        std::int16_t mode = AskRegenerateDisplay(w->displayMode);
        w = &gWindowRecords[slot];
        if (mode != w->displayMode) {
          w->displayMode = static_cast<std::uint8_t>(mode);
          InvalidateViewRect(w->redrawBuffer, &w->drawingRect);
        }
        w->recomputeDisplay = 1;
      }
      break;
    case kDisplayShadedRender:
    case kDisplayLumenField:
      if (w->recomputeDisplay) {
        bool lumen = w->displayMode == kDisplayLumenField;
        std::int32_t code = PrepareRenderScene(slot, lumen ? 1 : 0, &drawing, 0) & 0xFFFF;
        if (code != 0) {
          std::int16_t result = static_cast<std::int16_t>(code);
          if (lumen)
            FinishLumenFieldRender(slot, &drawing, result);
          else
            FinishShadedRender(slot, &drawing, result);
          gWindowRecords[slot].displayMode = kDisplayWireFrame;
        }
      }
      break;
    case kDisplayQuickPaint: {
      // The update box is in the window's own coordinates, as the drawing rectangle is;
      // the faces turned away are known only from a fresh projection.
      Rect pending{};
      if (!w->recomputeDisplay) GetWindowUpdateBox(w->window, &pending);
      if (w->recomputeDisplay || RectsMeet(pending, drawing)) {
        ReprojectAllObjects(slot);
        ComposeQuickPaintScene(slot);
      }
      break;
    }
    default:
      break;
  }
  w = &gWindowRecords[slot];
  std::uint8_t mode = w->displayMode;
  // 7.
  if (slot == gCurrentWindow) SetDisplayModeCheck(mode);
  // 8.
  std::int16_t recomputeBefore = w->recomputeDisplay;
  PreHighlight(slot, -1);
  EndDeferredUpdates(slot);
  // 9.
  w = &gWindowRecords[slot];
  Rect port{};
  GetPortRect(&port, w->window);
  ClipRect(&port);
  BeginUpdate(w->window);
  gWindowInUpdate = slot;
  // What this update repaints: the hook's exclusive-or feedback is drawn again only there,
  // since elsewhere it is still on the screen.
  RgnHandle repainted = NewRgn();
  if (repainted) CopyWindowUpdateRgn(w->window, repainted);
  if (w->viewWords[kAxisFlagsWord] & kShowCursorPreview) DrawPreviewOutline(slot, &w->cursorPreview, 2);
  DrawExtendedCursor(slot);
  // 10. The background.
  w = &gWindowRecords[slot];
  bool throughBuffer = false;
  bool wireFrame = mode == kDisplayWireFrame;
  if (!wireFrame || BeginRedrawBufferUpdate(w, w->redrawBuffer) != 0) {
    SetTableBackColor(*w, 4);
    EraseRect(&port);
  } else if (BeginRedrawBufferDrawing(w, w->redrawBuffer) == 0) {
    throughBuffer = true;
    if (w->recomputeDisplay || !IsRedrawBufferComplete(w, w->redrawBuffer)) {
      SetTableBackColor(*w, 4);
      EraseRect(&w->drawingRect);
    }
    EndRedrawBufferDrawing(w, w->redrawBuffer);
  }
  // 11.
  DrawFrameParts(slot);
  // 12. The contents.
  w = &gWindowRecords[slot];
  bool replayFailed = false;
  bool visible = throughBuffer || win32::RectInRegion(GetPortVisRgn(w->window), &w->drawingRect);
  bool rulers = (w->viewWords[kAxisFlagsWord] & kShowRulers) != 0;
  if (visible) {
    if (rulers) DrawRulers(slot, 1);
    if (w->recomputeDisplay) {
      DeleteDisplayBufferFiles(slot, 1, w->addedImageCount);
      ProjectAxisLines(slot, w->worldAxes);
      for (ReferencePlane& plane : w->planes) ProjectAxisLines(slot, plane.axes);
      w = &gWindowRecords[slot];
      if (mode == kDisplayWireFrame) {
        // The whole area is new: the first progress copy takes the erased background along.
        if (BeginRedrawBufferDrawing(w, w->redrawBuffer) == 0) AddRedrawBufferDirtyRect(w->redrawBuffer, &w->drawingRect);
        DrawModelWireframe(slot);
        w = &gWindowRecords[slot];
        EndRedrawBufferDrawing(w, w->redrawBuffer);
      } else {
        if (mode == kDisplayHiddenLine || mode == kDisplaySurfaceRender || mode == kDisplayQuickPaint) DrawBackdrop(slot);
        ReprojectAllObjects(slot);
        switch (mode) {
          case kDisplayQuickPaint:
            DrawQuickPaint(slot);
            break;
          case kDisplayLumenField:
            FinishLumenFieldRender(slot, &drawing, 0);
            break;
          case kDisplayShadedRender:
            FinishShadedRender(slot, &drawing, 0);
            break;
          default:
            DrawHiddenDisplay(slot);
            break;
        }
        SpinBusyCursor(2);
        DrawPicks(slot);
      }
      gWindowRecords[slot].recomputeDisplay = RenderEndedShort(slot) ? 1 : 0;
      ReplayAddedImages(slot);
      StoreDisplayImages(slot, slot);
    } else if (mode == kDisplayWireFrame && IsRedrawBufferComplete(w, w->redrawBuffer)) {
      FlushRedrawBuffer(w->window, w->redrawBuffer, 2);
    } else if (mode == kDisplayWireFrame) {
      BeginRedrawBufferDrawing(w, w->redrawBuffer);
      DrawModelFromCacheWithBackground(slot);
      w = &gWindowRecords[slot];
      EndRedrawBufferDrawing(w, w->redrawBuffer);
      ReplayAddedImages(slot);
      StoreDisplayImages(slot, slot);
    } else if (mode == kDisplayQuickPaint) {
      DrawBackdrop(slot);
      DrawQuickPaint(slot);
      ReplayAddedImages(slot);
      StoreDisplayImages(slot, slot);
    } else {
      if (mode == kDisplayHiddenLine || mode == kDisplaySurfaceRender) DrawBackdrop(slot);
      if (mode == kDisplaySurfaceRender) {
        DrawHiddenDisplay(slot);
        SpinBusyCursor(2);
      } else if (ReplayDisplayBuffer(slot) == 0) {
        w = &gWindowRecords[slot];
        bool moved = false;
        for (int i = 0; i < 4; ++i)
          if (std::fabs(w->viewRect[i] - w->cachedViewRect[i]) > 1e-5) moved = true;
        if (moved) {
          ReprojectAllObjects(slot);
          w = &gWindowRecords[slot];
          for (int i = 0; i < 4; ++i) w->cachedViewRect[i] = w->viewRect[i];
        }
      } else {
        replayFailed = true;
      }
      DrawPicks(slot);
      ReplayAddedImages(slot);
      StoreDisplayImages(slot, slot);
    }
  } else if (rulers) {
    Rect inner{port.left, port.top, port.right - kScrollBarWidth, port.bottom - kScrollBarWidth};
    if (win32::RectInRegion(GetPortVisRgn(w->window), &inner)) DrawRulers(slot, 1);
  }
  // 13.
  DrawFreeMemoryIndicator(slot);
  // 14.
  w = &gWindowRecords[slot];
  if (mode == kDisplayQuickPaint)
    FreeQuickPaintScene(slot);
  else if (mode == kDisplayWireFrame)
    EndRedrawBufferUpdate(w, w->redrawBuffer);
  // 15.
  DrawExtendedCursor(slot);
  w = &gWindowRecords[slot];
  if (w->viewWords[kAxisFlagsWord] & kShowCursorPreview) DrawPreviewOutline(slot, &w->cursorPreview, 2);
  // 16.
  EndPendingWindowUpdate();
  // 17.
  if (const AfterDrawHook afterDraw = GetAfterDrawHook()) {
    w = &gWindowRecords[slot];
    if (repainted) {
      SetPort(w->window);
      RgnHandle drawing = NewRgn();
      if (drawing) {
        RectRgn(drawing, &w->drawingRect);
        win32::CombineRgn(repainted, repainted, drawing, win32::RGN_AND);
        win32::DeleteObject(drawing);
      }
      SetClip(repainted);
    }
    afterDraw(slot, recomputeBefore);
    if (repainted && gWindowRecords[slot].window) {
      SetPort(gWindowRecords[slot].window);
      ClipRect(&gWindowRecords[slot].drawingRect);
    }
  }
  if (repainted) win32::DeleteObject(repainted);
  // 18.
  PreHighlight(slot, 8);
  // 19. A failed replay asks once; the next update computes the picture.
  w = &gWindowRecords[slot];
  if (replayFailed) {
    std::int16_t next = AskRegenerateDisplay(mode);
    w = &gWindowRecords[slot];
    w->displayMode = static_cast<std::uint8_t>(next);
    InvalidateViewRect(w->redrawBuffer, &w->drawingRect);
    w->recomputeDisplay = 1;
  }
  // 20.
  if (w->kind == kModelWindowKind) w->lastDrawnMode = w->displayMode;
}
