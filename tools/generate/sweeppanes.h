// The two panes of the Sweep Preview dialog: the source pane (a 2D view of the
// source shapes in their own plane, where a drag moves, turns or scales the selected
// source) and the path pane (a preview pane showing the paths and the swept result
// as a wire frame), and the state the dialog and the panes share.
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/types.h"

struct EventRecord;
struct ObjectRecord;
struct WindowRecord;

// One editable source point: x and y in the source's plane, and whether it continues
// the outline of the point before it.
struct SweepEditPoint {
  double x;
  double y;
  std::uint8_t continues;
};

struct SweepPreviewStateRecord {
  std::uint8_t selectedSource = 0;
  std::uint8_t selectedPath = 0;
  std::uint8_t dragMode = 0;  // 0 Move, 1 Rotate, 2 Scale; kept between operations
  std::uint8_t sourceReversed[2] = {0, 0};
  std::uint8_t pathReversed[2] = {0, 0};
  std::uint8_t perpendicularToggled = 0;
  std::uint8_t autoRegenerate = 1;  // kept between operations
  std::uint8_t needsRegeneration = 0;
  std::uint8_t failed = 0;  // a regeneration failed: the dialog ends as Cancel
  std::vector<SweepEditPoint> points;
  std::int32_t editFirst = 0, editLast = -1;
  std::uint8_t editMask = 1;
  double centroids[2][2] = {{0, 0}, {0, 0}};
  std::vector<std::int32_t> projected;
  std::vector<std::int32_t> outlineStarts;
  Rect sourcePane{};
  Rect pathPane{};
  double sourceExtent = 1;
  std::int16_t window = -1;
};
extern SweepPreviewStateRecord gSweepPreview;

// An object of the previewed window that still has its arrays, else none.
ObjectRecord* SweepPreviewObject(std::int32_t index);

// Dialog items the panes use.
constexpr std::int16_t kSweepPathPaneItem = 4;
constexpr std::int16_t kSweepSourcePaneItem = 5;

// The user items: drawing of either pane.
void DrawSweepPanes(DialogPtr dialog, std::int16_t item);
// A click in a pane: 1 when the dialog must end as Cancel (an automatic regeneration failed).
std::int16_t ClickSweepPane(DialogPtr dialog, std::int16_t item);
void DrawSourcePane(DialogPtr dialog, const double* transform, std::int16_t active, std::int32_t first,
                    std::int32_t last, std::uint8_t centroidMask);
std::int16_t DragSourceShape(DialogPtr dialog, std::int16_t mode);
// The drag's transform for a pointer moved from start to now (view coordinates of pane
// 0); shift and noSnap are the modifiers held. The 2 x 3 matrix (a b c; d e f) maps
// (x, y) to (a x + b y + c, d x + e y + f).
void SweepDragTransform(std::int16_t mode, double sx, double sy, double mx, double my, bool shift, bool noSnap,
                        double out[6]);
std::int16_t SnapSourceOffset(double dx, double dy, double* x, double* y);
void FitSweepPreview(WindowRecord* window, std::int16_t recentre);
void DrawSweepPreview(DialogPtr dialog, std::int16_t slot, std::int16_t unused);
void ProjectPreviewResult(std::int16_t slot, std::int32_t object, std::int16_t planeFlag);
void DrawPointDiamond(std::int32_t h, std::int32_t v, std::int32_t size, std::int16_t fill);
void DrawPreviewOriginCross();
// Pane 0's mapping of a source point to pixels, and back.
void SourcePanePixel(double x, double y, std::int32_t* h, std::int32_t* v);
void SourcePanePoint(std::int32_t h, std::int32_t v, double* x, double* y);
