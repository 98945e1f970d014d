// The image viewer: one image (from a file or given by the caller), or the wire-frame
// contents of a model window, in a modal resizable window (dialog 6501) with zoom,
// hand scrolling and an optional crop frame whose area the caller reads back.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/controls.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct EventRecord;

constexpr std::int16_t kViewerFrameTool = 0;
constexpr std::int16_t kViewerZoomTool = 1;
constexpr std::int16_t kViewerHandTool = 2;

struct ImageViewerRecord {
  WindowPtr window;
  GWorldPtr image;  // null when a model window is shown
  char fileName[256];
  std::int16_t folder;
  std::int16_t windowSlot;  // -1 none
  std::int16_t imageGiven;  // the caller's world: neither loaded nor freed here
  ControlHandle scrollH;
  ControlHandle scrollV;
  Rect imageRect;    // the whole image as drawn, window coordinates
  Rect imageBounds;  // (0, 0, width, height)
  Rect toolStrip;
  Rect content;
  Rect* cropFrame;  // the caller's, in image pixels; null without a frame
  Rect handles[8];
  double zoom;    // screen pixels per image pixel
  double aspect;  // the frame's width over height
  std::int16_t tool;  // negative: the Option variant
  std::int16_t optionState;
  std::int16_t cursor;  // 0 the arrow
  std::int16_t activeHandle;
  // Where the model window's port and drawing rectangle were before the viewing.
  WindowPtr savedModelPort;
  Rect savedDrawingRect;
};

extern ImageViewerRecord* gImageViewer;
// Bit n set: tool n cannot be chosen.
extern std::int16_t gUnavailableViewerTools;

// Makes the record the dialog then shows (the caller runs dialog 6501). aspect is a
// pair (width, height) or null. 0; -1 no memory; -2 the image dialog was cancelled.
std::int16_t NewImageViewer(GWorldPtr image, const char* name, std::int16_t folder, Rect* rect,
                            const std::int16_t* aspect, std::int16_t slot);

win32::INT_PTR ImageViewerDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam);
std::int16_t ImageViewerEventFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);

// The steps the dialog is made of.
// Refused (false) when a side would reach 32767 pixels or be 32 or less.
bool ApplyViewerZoom(ImageViewerRecord* viewer, double zoom);
// Resizes the window to the image; false when nothing changed.
bool FitViewerWindow(ImageViewerRecord* viewer, bool first);
// "name [1:4]" and the like.
void FormatViewerTitle(const ImageViewerRecord* viewer, char* title, std::size_t size);
// The size shows in bold when both sides are 0 or a power of two from 2 up.
bool ViewerSizeInBold(std::int32_t width, std::int32_t height);
void DrawViewerImage(ImageViewerRecord* viewer, bool withFrame);
void DrawViewerToolStrip(ImageViewerRecord* viewer);
