/*
 * Takes a prepared render through to its end: it opens the display buffer, lets the kernel render
 * into it, closes it and brings the render state back to its defaults. The two public finishers
 * set gRowsToDisplayBuffer and call FinishRender, which wraps RunKernelRender. A failed
 * preparation takes the same path without rendering, so that cleanup and error reporting still
 * happen. The reported code decides whether RenderEndedShort will later answer for that window.
 */
#include "render/renderrun.h"

#include "base/busy.h"
#include "base/errors.h"
#include "base/menuupdates.h"
#include "display/images.h"
#include "kernel/kernel.h"
#include "kernel/shaderlib.h"
#include "materials/textures.h"
#include "model/arrays.h"
#include "model/windows.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "render/shadingroutines.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

namespace {

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// The code the last render reported, and the window whose render ended short of memory.
std::int16_t gReportedCode = 0;
std::int16_t gShortSlot = -1;

// Codes of memory refused to the render: out of memory, shadow, environment and texture maps.
bool MemoryCode(std::int16_t code) { return code == -1 || code == 2 || code == 3 || code == 1002 || code == 1004; }

// Opens the buffer, renders, ends the last band and closes the buffer.
void FinishRender(std::int16_t slot, const Rect* region, std::int32_t preparationResult, bool alpha) {
  // Collects which parts of the buffer were opened; EndDisplayBufferRender receives it even after
  // a failed opening.
  std::uint8_t progress = 0;
  const bool toBuffer = gRowsToDisplayBuffer && preparationResult == 0;
  DisplayBufferStream stream{};
  BandCopier copier{};
  bool bufferOpen = false;
  if (toBuffer) {
    const std::int16_t code =
        BeginDisplayBufferRender(slot, &stream, &copier, region, gRegionRender, alpha ? 1 : 0, &progress);
    if (code) ReportMemoryError(-1, code);
    // The rows go on into the image while its stream is open, whether the copier that
    // shows them came or not.
    if (!code || ((progress & kRenderStreamOpen) && !stream.error)) {
      bufferOpen = true;
      gRenderDisplayBuffer = &stream;
      gRenderBandPlacement = &copier;
    } else {
      gRowsToDisplayBuffer = 0;
    }
  }
  std::int16_t aborted = 0;
  // RunKernelRender returns early on a bad slot without setting the code, so an old one must not
  // remain for the memory test below.
  gReportedCode = 0;
  const std::int16_t fatal = RunKernelRender(slot, preparationResult, 0, &aborted);
  gShortSlot = preparationResult == 0 && MemoryCode(gReportedCode) ? slot : -1;
  if (toBuffer) {
    // The last band is ended with 1 after a full render, or with the stop code's low byte plus one
    // after a stopped one.
    if (bufferOpen && fatal == 0)
      DeliverRenderRow(&stream, &copier, aborted ? static_cast<std::int16_t>((aborted & 0xFF) + 1) : 1);
    // Both globals point at locals of this function and must be cleared before it returns.
    gRenderDisplayBuffer = nullptr;
    gRenderBandPlacement = nullptr;
    const bool unshown = bufferOpen && !(progress & kRenderCopierReady);
    EndDisplayBufferRender(slot, &stream, &copier, gRegionRender, progress);
    // Rows stored but never shown: the window draws them from the image now.
    if (unshown && ValidSlot(slot)) {
      WindowRecord& w = gWindowRecords[slot];
      Rect area = gRegionRender && region ? *region : w.drawingRect;
      if (w.window) {
        // InvalRect works on the current port, so the window is made current for the call.
        GrafPtr saved = CurrentPort();
        SetPort(w.window);
        InvalRect(&area);
        SetPort(saved);
      }
    }
  }
}

}  // namespace

std::int16_t RunKernelRender(std::int16_t slot, std::int32_t skipRender, std::int16_t, std::int16_t* aborted) {
  if (!ValidSlot(slot)) return -1;
  DrawFreeMemoryIndicator(slot);
  WindowRecord& w = gWindowRecords[slot];
  if (!skipRender) LiRenderImage(0);
  CloseDisplayDriver(gDisplayDriver);
  // The type depends on renderMode, which is reset further down, so it must be read before that.
  const std::int16_t type =
      w.renderSettings.renderMode == kRenderModeLumenField ? w.renderSettings.lumenFieldType : w.renderSettings.shadedType;
  SetRenderOptions(slot, 1, type);
  if (w.renderSettings.renderMode == kRenderModeLumenField) {
    gReflectionBackgroundSwitch = 0;
    ClearEnvironmentLookup();
  }
  w.renderSettings.renderMode = kRenderModeLumenField;
  gReflectionRaysOn = 1;
  gRefractionRaysOn = 1;
  gUnpremultiplyRows = 0;
  LiSetAlphaMode(0);
  gExtensionRenameAnswer = 0;
  // Lights made between renders (the light preview) follow the current window again.
  gRenderWindowSlot = -1;
  // The code and the fatal flag are read before the report call, so they do not depend on what
  // reporting does to the latch.
  const std::int16_t code = RenderErrorLatch(kLatchQuery, 0, 0);
  const std::int16_t fatal = RenderErrorLatch(kLatchFatal, 0, 0);
  gReportedCode = code;
  RenderErrorLatch(kLatchReport, 0, 0);
  if (aborted) *aborted = code == kRenderStopped ? kRenderStopped : 0;
  DrawFreeMemoryIndicator(slot);
  SpinBusyCursor(2);
  return fatal;
}

std::int16_t FinishLumenFieldRender(std::int16_t slot, const Rect* region, std::int32_t preparationResult) {
  if (!ValidSlot(slot)) return 0;
  gRowsToDisplayBuffer = 1;
  const EnvironmentSettings* e = gWindowRecords[slot].environment;
  // Background kind 14 asks for alpha only from type 3 up, the types for which the options dialog
  // enables the background.
  const bool alpha = e && e->background.kind == 14 && gWindowRecords[slot].renderSettings.lumenFieldType >= 3;
  FinishRender(slot, region, preparationResult, alpha);
  if (auto fn = gMenuUpdates->updateRenderMenuItems) fn();
  return 0;
}

std::int16_t FinishShadedRender(std::int16_t slot, const Rect* region, std::int32_t preparationResult) {
  if (!ValidSlot(slot)) return 0;
  gRowsToDisplayBuffer = 1;
  FinishRender(slot, region, preparationResult, false);
  // RunKernelRender leaves renderMode at LumenField, so the shaded mode can only be set after
  // FinishRender.
  SetShadedRenderMode(slot, 1);
  if (auto fn = gMenuUpdates->updateRenderMenuItems) fn();
  return 0;
}

// Answers true once per short render: the mark is cleared as it is read, and asking about another
// window leaves it alone.
bool RenderEndedShort(std::int16_t slot) {
  const bool ended = slot >= 0 && slot == gShortSlot;
  if (ended) gShortSlot = -1;
  return ended;
}
