#include "views/viewcontrol.h"

#include "display/imageoptions.h"
#include "model/windows.h"
#include "shell/dialogrunner.h"
#include "shell/leastcalls.h"
#include "toolbox/windows.h"
#include "views/viewstate.h"

void DrawRulers(std::int16_t, std::int16_t) { RecordLeastCall("DrawRulers"); }
void RedrawRulers(std::int16_t, std::int16_t) { RecordLeastCall("RedrawRulers"); }
void InvalidateRulers(std::int16_t, std::int16_t) { RecordLeastCall("InvalidateRulers"); }
void CreateRulerWorlds() { RecordLeastCall("CreateRulerWorlds"); }
void DrawConeOfVisionWindow(std::int16_t) { RecordLeastCall("DrawConeOfVisionWindow"); }
std::uint8_t gConeModeActive = 0;

void InitConeOfVision() { RecordLeastCall("InitConeOfVision"); }
void InitViewHistory(std::int16_t) { RecordLeastCall("InitViewHistory"); }
void GrowDocumentWindow(std::int16_t slot, Point where) {
  RecordLeastCall("GrowDocumentWindow");
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].window) return;
  WindowRecord& w = gWindowRecords[slot];
  const Rect limits{kMinImageSide + kImageFrameExtra, kMinImageSide + kImageFrameExtra, 32767, 32767};
  const std::int32_t size = GrowWindow(w.window, where, &limits);
  if (!size) return;
  ImageOptions options;
  LoadImageOptions(slot, &options);
  const Rect drawing = w.drawingRect;
  FitWindowToImage(slot, w.window, &drawing, static_cast<std::int16_t>(size & 0xFFFF),
                   static_cast<std::int16_t>(size >> 16), &options);
}

void RefitViewAfterResize(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].window) return;
  WindowRecord& w = gWindowRecords[slot];
  Rect port{};
  GetPortRect(&port, w.window);
  w.drawingRect = Rect{port.left, port.top, port.right - kImageFrameExtra, port.bottom - kImageFrameExtra};
  UpdateViewScale(&w);
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  InvalRect(&port);
  SetPort(saved);
}
void ZoomDocumentWindow(std::int16_t, Point, std::int16_t) { RecordLeastCall("ZoomDocumentWindow"); }
std::int16_t TrackWindowScrollBars(WindowPtr, Point) { return 0; }
void InitViewWorkTable() { RecordLeastCall("InitViewWorkTable"); }
void FreeViewWorkTable() { RecordLeastCall("FreeViewWorkTable"); }
void MarkWindowRedraw(std::int16_t) { RecordLeastCall("MarkWindowRedraw"); }
void SelectNamedViewInPalette(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("SelectNamedViewInPalette"); }
void UpdateViewsPaletteScrollBar() { RecordLeastCall("UpdateViewsPaletteScrollBar"); }
void SaveNamedView(std::int16_t) { RecordLeastCall("SaveNamedView"); }
void ShowViewsDialog() { RecordLeastCall("ShowViewsDialog"); }
void KeepNamedView(std::int16_t, std::int16_t, const char*) { RecordLeastCall("KeepNamedView"); }
void ApplyNamedView(std::int16_t, const char*) { RecordLeastCall("ApplyNamedView"); }
void AlignTileViews(const std::int16_t*) { RecordLeastCall("AlignTileViews"); }

void SetDisplayScale(std::int16_t slot, double scale) {
  RecordLeastCall("SetDisplayScale");
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !(scale > 0)) return;
  WindowRecord& w = gWindowRecords[slot];
  double old = w.displayScale > 0 ? w.displayScale : scale;
  double f = scale / old;
  double cx = (w.viewRect[0] + w.viewRect[2]) / 2;
  double cy = (w.viewRect[1] + w.viewRect[3]) / 2;
  double hw = (w.viewRect[2] - w.viewRect[0]) / 2 * f;
  double hh = (w.viewRect[3] - w.viewRect[1]) / 2 * f;
  w.viewRect[0] = cx - hw;
  w.viewRect[1] = cy - hh;
  w.viewRect[2] = cx + hw;
  w.viewRect[3] = cy + hh;
  w.displayScale = scale;
}

std::int16_t ViewParametersDialog(std::int16_t kind, std::int16_t named) {
  std::int32_t id = kind == 1 ? (named ? 3000 : 3022)
                    : kind == 4 ? (named ? 3001 : 3023)
                    : (kind & 2) ? (named ? 5046 : 5212)
                                 : (named ? 5213 : 5214);
  return RunDialog(id) == 1 ? 1 : 0;
}

void SetViewRectangle(std::int16_t slot, double left, double top, double right, double bottom) {
  RecordLeastCall("SetViewRectangle");
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[slot];
  w.viewRect[0] = left;
  w.viewRect[1] = top;
  w.viewRect[2] = right;
  w.viewRect[3] = bottom;
}

void EditConeOfVision(std::int16_t) { RecordLeastCall("EditConeOfVision"); }
void RefreshViewsPalette(std::int16_t) { RecordLeastCall("RefreshViewsPalette"); }
