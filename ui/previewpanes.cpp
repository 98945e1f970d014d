/*
 * Holds the view angles, centre and tool of a dialog's preview in file-level state, draws the row
 * of buttons under the pane and finds which one a point hits. Drawing and hit testing both take
 * their rectangles from ButtonRect, so they cannot drift apart. DrawPreviewViewButtons stores the
 * availability that ClickPreviewViewButton tests, so clicks count once the row has been drawn
 * available. The key, cursor and pane click handlers do nothing here.
 */
#include "ui/previewpanes.h"

#include <cmath>

#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr std::int16_t kButtons = 9;
constexpr std::int16_t kButtonSize = 16;

double gAngles[3] = {60 * kDegree, 0, 30 * kDegree};
double gCentre[3] = {0, 0, 0};
std::int16_t gTool = 6;
std::int16_t gAvailable = 0;

// Here i counts from 0, while tools and click results count from 1. Buttons step by 18 pixels:
// with the pane's left at 10, i = 2 spans 46 to 62.
Rect ButtonRect(const Rect* pane, std::int16_t i) {
  const auto left = static_cast<std::int16_t>(pane->left + i * (kButtonSize + 2));
  const auto top = static_cast<std::int16_t>(pane->bottom + 4);
  return Rect{left, top, left + kButtonSize, top + kButtonSize};
}

}  // namespace

void ResetPreviewView(std::int16_t tool) {
  gAngles[0] = 60 * kDegree, gAngles[1] = 0, gAngles[2] = 30 * kDegree;
  gTool = tool;
}

void GetPreviewViewAngles(double angles[3]) {
  for (int i = 0; i < 3; ++i) angles[i] = gAngles[i];
}

void SetPreviewCenter(const double centre[3]) {
  for (int i = 0; i < 3; ++i) gCentre[i] = centre[i];
}

void DrawPreviewViewButtons(DialogPtr dialog, const Rect* pane, std::int16_t available) {
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  gAvailable = available;
  const RGBColor gray{0x8000, 0x8000, 0x8000};
  for (std::int16_t i = 0; i < kButtons; ++i) {
    const Rect r = ButtonRect(pane, i);
    EraseRect(&r);
    // The last button is gray even in an available row, matching the click loop that stops before
    // it.
    if (!available || i == kButtons - 1) RGBForeColor(&gray);
    FrameRect(&r);
    if (i + 1 == gTool && available) {
      const Rect inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
      PaintRect(&inner);
    }
    // Black is put back for each button, so gray does not reach later drawing.
    ForeColor(blackColor);
  }
  SetPort(saved);
}

std::int16_t PreviewViewButtonsAvailable() { return gAvailable; }

std::int16_t ClickPreviewViewButton(DialogPtr, const Rect* pane, Point point) {
  if (!gAvailable) return 0;
  for (std::int16_t i = 0; i < kButtons - 1; ++i) {
    const Rect r = ButtonRect(pane, i);
    if (point.h >= r.left && point.h < r.right && point.v >= r.top && point.v < r.bottom) return static_cast<std::int16_t>(i + 1);
  }
  return 0;
}

void ApplyPreviewViewButton(const Rect*, PreviewProc fit) {
  if (fit) fit();
}

std::int16_t HandlePreviewKey(DialogPtr, EventRecord*, const Rect*, PreviewProc, PreviewProc) { return 0; }

void ClearPreviewViewButton() {}

void TrackPreviewCursor(DialogPtr, const Rect*, std::int16_t) {}

std::int16_t ClickPreviewPane(DialogPtr, std::int16_t, std::int16_t, const Rect*, PreviewProc) { return 0; }
