// The preview panes of dialogs: a view of their own (six standard views or an
// axonometric one by two angles, optionally centred on a point), the mapping of model
// points to pane pixels, the row of nine view and tool buttons under a pane, the
// View menu's Ctrl keys, and the zoom, pan and rotate pane tools (on pane 1).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct EventRecord;
struct WindowRecord;

// Called as (current window record, 0) after the view type changed.
using PreviewViewProc = void (*)(WindowRecord* window, std::int16_t unused);
// Called as (dialog, current window slot, 0) to draw the model into pane 1.
using PreviewDrawProc = void (*)(DialogPtr dialog, std::int16_t slot, std::int16_t unused);

struct PreviewMapping {
  std::int32_t left = 0, top = 0;
  std::int32_t pixelWidth = 1, pixelHeight = 1;
  double viewWidth = 1, viewHeight = 1;
  double xmin = 0, ymin = 0;
};

struct PreviewAngles {
  double a = 0, b = 0;
  double cosA = 1, sinA = 0, cosB = 1, sinB = 0;
};

extern Rect gPreviewPaneRects[2];
extern double gPreviewViewRects[2][4];
extern PreviewMapping gPreviewMapping;
// 0 axonometric, 1 top, 2 bottom, 3 right, 4 left, 5 back, 6 front.
extern std::uint8_t gPreviewViewType;
extern PreviewAngles gPreviewAngles;
extern ModelPoint gPreviewCenter;
extern std::uint8_t gPreviewCenterSet;
// 0 none, 1 top (-1 bottom), 2 right (-2 left), 3 back (-3 front), 4 axonometric, 5 fit.
extern std::int8_t gPreviewViewButton;
// 6 zoom in (-6 out), 7 pan, 8 rotate, 9 the arrow; 0 without tool buttons.
extern std::int8_t gPreviewTool;
extern std::uint8_t gPreviewOption;
extern std::int16_t gPreviewCursor;
extern std::int16_t gPreviewHover;

constexpr std::int16_t kPreviewButtonPitch = 19;
constexpr std::int16_t kPreviewButtonCount = 9;

void ResetPreviewView(const WindowRecord* current);
void SetPreviewCenter(const ModelPoint* point);
void SetPreviewAngles(double a, double b);
void GetPreviewViewAngles(double* a, double* b);
void SelectPreviewPane(std::int16_t pane);
// Pane 1's view: the square 1.1 times the larger span of the projected bounds, about
// their middle (a unit square when the bounds are empty).
void FitPreviewToBounds(double lo[2], double hi[2]);
// Pane 1's view: the square factor times the larger span of the points as projected,
// about their middle (a unit square when they span nothing).
void FitPreviewToPoints(const ModelPoint* points, std::int32_t count, double factor);
void ProjectPreviewPoint(ModelPoint* point);
void ProjectPreviewPoint3D(ModelPoint* point);
void PreviewPointToPane(ModelPoint* point, std::int32_t* h, std::int32_t* v, std::int16_t withDepth);
void DrawPreviewViewButtons(DialogPtr dialog, const Rect* pane, std::int16_t mask);
// The mask of the button row drawn last.
std::int16_t PreviewButtonsMaskShown();
std::int16_t ClickPreviewViewButton(std::int32_t h, std::int32_t v, const Rect* pane, std::int16_t mask);
std::int16_t ApplyPreviewViewButton(const Rect* pane, PreviewViewProc view);
std::int16_t HandlePreviewKey(DialogPtr dialog, const EventRecord* event, const Rect* pane, PreviewViewProc view,
                              PreviewDrawProc draw);
void ClickPreviewPane(DialogPtr dialog, std::int32_t h, std::int32_t v, const Rect* pane, PreviewDrawProc draw);
// One step of a pan (7) or rotate (8) drag from (hStart, vStart), relative to the
// angles and view at the click; Shift keeps the longer of the two movements.
void PreviewPaneDragStep(std::int32_t hStart, std::int32_t vStart, std::int32_t h, std::int32_t v, std::int8_t tool,
                         double startA, double startB, const double startView[4], double scale, bool shift);
void TrackPreviewCursor(const WindowRecord* window, std::int32_t h, std::int32_t v, const Rect* pane);
std::int16_t UpdatePreviewHover(Point point, std::int16_t paneMask, std::int16_t mode);
// The mouse in the dialog's coordinates, with the preview pane's hover state brought up to
// date; the caller then sets the cursor (TrackPreviewCursor).
Point TrackPreviewPaneMouse(DialogPtr dialog);
void ClearPreviewViewButton(const Rect* pane);
void ResetPreviewToolButton(const Rect* pane);
// After a dialog ends: when it was the one whose panes were up, their tool and cursor go
// back to the arrow (ResetPreviewToolButton); an alert over it leaves them.
void EndPreviewPanesWithTheirDialog();
void InvalidatePreviewButtons(const Rect* pane);
// Takes a pane pixel back onto the plane through the origin with the normal (offset by
// the reference point); 1 when the line of sight meets it.
std::int16_t PanePointToPlane(Point* pixel, ModelPoint* viewPoint, const ModelPoint* normal,
                              const ModelPoint* reference, ModelPoint* out);
// Depth of the plane of an outline (links index points; from first round the links)
// over the point's x and y.
void PreviewOutlineDepth(const std::int32_t* links, const ModelPoint* points, std::int32_t first,
                         const ModelPoint* point, double* depth);

// The Option state the pane tools read (Ctrl+Shift held).
bool PreviewOptionHeld();
// Stands in for the keyboard's Option state for a scope (a test's held keys).
class ScopedPreviewOptionKey {
 public:
  explicit ScopedPreviewOptionKey(bool (*held)());
  ~ScopedPreviewOptionKey();
  ScopedPreviewOptionKey(const ScopedPreviewOptionKey&) = delete;
  ScopedPreviewOptionKey& operator=(const ScopedPreviewOptionKey&) = delete;

 private:
  bool (*saved_)();
};
