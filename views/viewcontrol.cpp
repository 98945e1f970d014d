#include "views/viewcontrol.h"

#include "shell/leastcalls.h"

void DrawRulers(std::int16_t, std::int16_t) { RecordLeastCall("DrawRulers"); }
void RedrawRulers(std::int16_t, std::int16_t) { RecordLeastCall("RedrawRulers"); }
void InvalidateRulers(std::int16_t, std::int16_t) { RecordLeastCall("InvalidateRulers"); }
void CreateRulerWorlds() { RecordLeastCall("CreateRulerWorlds"); }
void DrawConeOfVisionWindow(std::int16_t) { RecordLeastCall("DrawConeOfVisionWindow"); }
std::uint8_t gConeModeActive = 0;

void InitConeOfVision() { RecordLeastCall("InitConeOfVision"); }
void InitViewHistory(std::int16_t) { RecordLeastCall("InitViewHistory"); }
void GrowDocumentWindow(std::int16_t, Point) { RecordLeastCall("GrowDocumentWindow"); }
void ZoomDocumentWindow(std::int16_t, Point, std::int16_t) { RecordLeastCall("ZoomDocumentWindow"); }
std::int16_t TrackWindowScrollBars(WindowPtr, Point) { return 0; }
void DrawPreviewOutline(std::int16_t, PreviewBuffer*, std::int16_t) { RecordLeastCall("DrawPreviewOutline"); }
void InitViewWorkTable() { RecordLeastCall("InitViewWorkTable"); }
void FreeViewWorkTable() { RecordLeastCall("FreeViewWorkTable"); }
void MarkWindowRedraw(std::int16_t) { RecordLeastCall("MarkWindowRedraw"); }
void SelectNamedViewInPalette(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("SelectNamedViewInPalette"); }
void SelectNamedPlaneInPalette(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("SelectNamedPlaneInPalette"); }
void UpdateViewsPaletteScrollBar() { RecordLeastCall("UpdateViewsPaletteScrollBar"); }
void SaveNamedView(std::int16_t) { RecordLeastCall("SaveNamedView"); }
void ShowViewsDialog() { RecordLeastCall("ShowViewsDialog"); }
void KeepNamedView(std::int16_t, std::int16_t, const char*) { RecordLeastCall("KeepNamedView"); }
void ApplyNamedView(std::int16_t, const char*) { RecordLeastCall("ApplyNamedView"); }
void AlignTileViews(const std::int16_t*) { RecordLeastCall("AlignTileViews"); }

TERec** gPlaneNameField = nullptr;
void CommitPlaneNameEdit() { RecordLeastCall("CommitPlaneNameEdit"); }
