/*
 * Supplies the callback tables through which the kernel delivers an image, and the handlers behind
 * them. For each image the kernel calls begin, then a scanline per row with polls in between, then
 * end; a poll that answers 1 stops the render. The screen and shaded handlers pass rows to the
 * render's display buffer, unpremultiplied or reduced from an oversampled image. The preview
 * handlers draw into the top world of a small stack and copy it, magnified by the block size, to
 * the current port. All of them share the globals below, so only one image can be in progress at a
 * time.
 */
#include "render/displaydriver.h"

#include "model/colors.h"
#include "platform/checkedcasts.h"
#include "toolbox/palettes.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errorlatch.h"
#include "display/images.h"
#include "kernel/kernel.h"
#include "materials/mapping.h"
#include "materials/styles.h"
#include "model/arrays.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "platform/win32/system.h"
#include "render/hooks.h"
#include "render/rendersettings.h"
#include "render/swatches.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

LiDisplayDriver* gDisplayDriver = nullptr;
LiDisplayDriver gScreenDriver{};
LiDisplayDriver gShadedDriver{};
LiDisplayDriver gPreviewDriver{};
LiDisplayDriver gPreviewResumeDriver{};
LiDisplayDriver gQuietPreviewDriver{};

// Added to image coordinates to get port coordinates, for lines and previews alike.
std::int16_t gImageOriginX = 0;
std::int16_t gImageOriginY = 0;
// The width passed to begin image, in the kernel's pixels: for an oversampled render it is the
// oversampled width, not the width shown.
std::int32_t gImageWidth = 0;
std::int16_t gRenderWindowSlot = -1;
std::int16_t gRowsToDisplayBuffer = 0;
DisplayBufferStream* gRenderDisplayBuffer = nullptr;
BandCopier* gRenderBandPlacement = nullptr;
std::uint8_t gUnpremultiplyRows = 0;
std::uint8_t gShadowPassActive = 0;
// A stop still owed to the kernel. ScreenPoll and PreviewPoll answer 1 for it once and clear it.
std::uint8_t gRenderStopPending = 0;
std::int32_t gLastMemoryRefreshTick = 0;
// Reduced rows, oldest first. With factor f only the first f + 1 are used.
std::uint8_t* gOversampleRows[kOversampleRows] = {};
std::int16_t gOversampleCount = 0;
std::uint8_t gPolylinePenDown = 0;

GWorldPtr gPreviewWorlds[kPreviewLevels] = {};
// Index of the current world, -1 when the stack is empty. It may pass the last level, so go
// through CurrentPreviewWorld rather than indexing with it.
std::int16_t gPreviewWorldTop = -1;
std::int16_t gPreviewBlockSize = 1;
// 0 lets the pass run and 3 lets it finish without further dialog handling; another value stops
// it. The poll hook's answer is stored here.
std::uint8_t gPreviewInterrupt = 0;
bool gPreviewOkFinishesPass = false;
// The last row drawn, or -1 once a resumed image has begun. PreviewResumeBeginImage enlarges the
// earlier pass only when it finds -2 here.
std::int16_t gPreviewStopRow = -2;
std::uint8_t gPreviewRestart = 0;
GWorldPtr gPreviewBackdrop = nullptr;
GWorldPtr gPreviewWork = nullptr;

namespace {

PreviewPollHook gPreviewPollHook = nullptr;
PreviewCursorHook gPreviewCursorHook = nullptr;
DialogFilterProc gPreviewDialogFilter = nullptr;

constexpr char kDriverName[] = "kelv\xF9Q screen driver";

// The rows the scanlines hand on: the filtered row of the shaded driver and the
// unpremultiplied row of the screen driver. The kernel's own row is never written.
std::uint8_t* gOversampleOutput = nullptr;
std::uint8_t* gUnpremultipliedRow = nullptr;
std::int16_t gImageOversampling = 1;
constexpr long kRowSlack = 8;

// Milliseconds turned into sixtieths of a second: 1000 ms give 60.
std::int32_t Ticks() { return ClampToInteger<std::int32_t>(win32::GetTickCount() * 60.0 * 0.001); }

void Advance() { SpinBusyCursor(1); }

void MoveTo(int h, int v) { DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr); }
void LineTo(int h, int v) { DrawingHooks.LineTo(gCurrentPortDC, h, v); }

// c / (alpha / 255), clamped at 255 and truncated, for every alpha and channel.
struct UnpremultiplyTable {
  // Indexed by alpha, then channel. For alpha 128, a channel of 64 gives 127 (127.5 truncated) and
  // 200 gives 255. Alpha 0 keeps the channel, which avoids the division by zero.
  std::uint8_t value[256][256];
  UnpremultiplyTable() {
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) {
        double v = a ? c / (a / 255.0) : c;
        value[a][c] = static_cast<std::uint8_t>(v > 255.0 ? 255 : ClampToInteger<int>(v));
      }
  }
};

// Built at the first call and kept, so the divisions are done once and each pixel costs only
// lookups.
const UnpremultiplyTable& Unpremultiply() {
  static const UnpremultiplyTable table;
  return table;
}

// Nulling each pointer matters as much as freeing it: the scanlines take a null row as a sign that
// there is nothing to work with.
void FreeDriverRows() {
  for (std::uint8_t*& row : gOversampleRows) {
    FreeRenderMemory(row);
    row = nullptr;
  }
  FreeRenderMemory(gOversampleOutput);
  gOversampleOutput = nullptr;
  FreeRenderMemory(gUnpremultipliedRow);
  gUnpremultipliedRow = nullptr;
}

// Without its rows the driver can pass nothing on: the render must stop.
void RefuseRender() {
  FreeDriverRows();
  RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
  gRenderStopPending = 1;
}

// s * 683 >> 11 is s / 3 for every sum of three bytes; blocks of a fixed length
// let the compiler work on many bytes at once.
constexpr std::int32_t kMeanBlock = 32;
// The sum is at most 765, and 765 * 683 >> 11 is 255, so the result fits a byte. The pointers are
// marked as not overlapping, so the output must not be one of the three input rows.
inline void MeanOfThree(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
                        const std::uint8_t* __restrict b, const std::uint8_t* __restrict c, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k)
    out[k] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(a[k] + b[k] + c[k]) * 683u) >> 11);
}

// Does nothing when the render does not go to a display buffer. Both scanline paths of the screen
// and shaded drivers end here.
void PassRow(const void* pixels) {
  if (!gRowsToDisplayBuffer || !gRenderDisplayBuffer) return;
  // Called from inside the kernel's render: a row that cannot be shown stops the render
  // through its poll, never by unwinding the kernel.
  try {
    AddRowToBand(gRenderDisplayBuffer, pixels);
    DeliverRenderRow(gRenderDisplayBuffer, gRenderBandPlacement, 0);
  } catch (const std::bad_alloc&) {
    RefuseRender();
  }
}

// Callers divide by this, so an unset or negative size counts as 1.
std::int16_t BlockSize() { return gPreviewBlockSize > 0 ? gPreviewBlockSize : 1; }

// The world of the current level; levels beyond the stack's three have none.
GWorldPtr CurrentPreviewWorld() {
  if (gPreviewWorldTop < 0 || gPreviewWorldTop >= kPreviewLevels) return nullptr;
  return gPreviewWorlds[gPreviewWorldTop];
}

Rect WorldRect(GWorldPtr world) {
  Rect r{};
  GetPortRect(&r, world);
  return r;
}

// The rectangles may differ in size, in which case CopyBits scales. The colours are set first
// because CopyBits applies the port's foreground and background colours to what it copies.
void CopyWorld(GWorldPtr from, GWorldPtr to, const Rect& source, const Rect& dest) {
  SetBlackOnWhite();
  CopyBits(GetPortBitMap(from), GetPortBitMap(to), &source, &dest, srcCopy, nullptr);
}

}  // namespace

void SetPreviewPollHook(PreviewPollHook hook) { gPreviewPollHook = hook; }
PreviewPollHook CurrentPreviewPollHook() { return gPreviewPollHook; }
void SetPreviewDialogFilter(DialogFilterProc filter) { gPreviewDialogFilter = filter; }
DialogFilterProc CurrentPreviewDialogFilter() { return gPreviewDialogFilter; }
void SetPreviewCursorHook(PreviewCursorHook hook) { gPreviewCursorHook = hook; }

// ---- Tables ----

void InitScreenDriver(LiDisplayDriver* table) {
  *table = LiDisplayDriver{};
  // Slots not assigned here stay null from the reset above, among them open, close and the setup
  // calls, which StartDisplayDriver and CloseDisplayDriver test before calling.
  table->name = kDriverName;
  table->spare = NullDriverSlot;
  table->poll = ScreenPoll;
  table->beginImage = ScreenBeginImage;
  table->endImage = ScreenEndImage;
  table->setPen = DriverSetPen;
  table->line2D = DriverLine2D;
  table->line3D = DriverLine3D;
  table->polylineBegin = DriverPolylineBegin;
  table->polylineVertex = DriverPolylineVertex;
  table->polylineEnd = DriverPolylineEnd;
  table->scanline = ScreenScanline;
}

// Copies the global screen table, which must have been filled first, and changes only how rows are
// taken.
void InitShadedDriver(LiDisplayDriver* table) {
  *table = gScreenDriver;
  table->scanline = ShadedScanline;
}

// The line and pen slots stay those of the screen driver.
void InitPreviewDriver(LiDisplayDriver* table) {
  InitScreenDriver(table);
  table->poll = PreviewPoll;
  table->beginImage = PreviewBeginImage;
  table->endImage = PreviewEndImage;
  table->scanline = PreviewScanline;
}

// Needs gPreviewDriver filled. Only the start of an image differs: it keeps or prepares the
// world's contents instead of erasing them.
void InitPreviewResumeDriver(LiDisplayDriver* table) {
  *table = gPreviewDriver;
  table->beginImage = PreviewResumeBeginImage;
}

// Copies the resume table but puts the erasing begin back, so in effect it is the preview driver
// with a poll that never stops the render.
void InitQuietPreviewDriver(LiDisplayDriver* table) {
  *table = gPreviewResumeDriver;
  table->poll = QuietPreviewPoll;
  table->beginImage = PreviewBeginImage;
}

// The slots are called in a fixed order: open, value, size, flag. A value of 0 counts as none and
// is not passed on. A null driver is allowed, and the latched fatal code is answered either way.
std::int16_t StartDisplayDriver(LiDisplayDriver* driver, std::int32_t value, std::int32_t width,
                                std::int32_t height) {
  if (driver) {
    if (driver->open) driver->open();
    if (driver->setupValue && value) driver->setupValue(value);
    if (driver->setSize) driver->setSize(width, height);
    if (driver->setupFlag) driver->setupFlag(1);
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

int CloseDisplayDriver(LiDisplayDriver* driver) { return driver && driver->close ? driver->close(driver) : 0; }

std::int16_t RenderOversampling() {
  const bool window = gWindowRecords && gRenderWindowSlot >= 0 && gRenderWindowSlot < gWindowSlotCount;
  // Without a valid render window the factor is 1. A setting of 0 gives 1, and one of 5 gives 3.
  std::int16_t f = window ? gWindowRecords[gRenderWindowSlot].renderSettings.shadedOversampling : 1;
  // Four history rows hold at most F + 1 = 4 rows.
  return f < 1 ? 1 : f > kOversampleRows - 1 ? kOversampleRows - 1 : f;
}

// ---- Polls ----

int ScreenPoll() {
  Advance();
  // Tested before the user's abort, so an owed stop is delivered at the next poll without a second
  // key press.
  if (gRenderStopPending) {
    gRenderStopPending = 0;
    return 1;
  }
  if (UserAborted()) {
    RenderErrorLatch(kLatchSet, kRenderStopped, 0);
    // The shadow pass takes this answer; the render itself must get one too.
    if (gShadowPassActive) gRenderStopPending = 1;
    return 1;
  }
  std::int32_t now = Ticks();
  // Limits the memory display to about one refresh per second, however often the kernel polls.
  if (now - gLastMemoryRefreshTick > 60) {
    gLastMemoryRefreshTick = now;
    DrawFreeMemoryIndicator(gRenderWindowSlot);
  }
  return 0;
}

// Answers 1 to stop the pass. The order matters: a pass allowed to finish skips the rest, an owed
// stop comes before new events, and only then does the dialog get a waiting event.
int PreviewPoll() {
  if (gPreviewInterrupt == 3) {
    Advance();
    return 0;
  }
  if (gPreviewPollHook && gPreviewCursorHook) {
    // The dialog running the preview is the active window; the mouse in its coordinates.
    DialogPtr dialog = win32::GetActiveWindow();
    // GetMouse answers in the current port's coordinates, so the dialog's port is set for the call
    // and the previous one restored before the hook's effects reach any preview drawing.
    GrafPtr saved = CurrentPort();
    if (dialog) SetPort(dialog);
    Point where{};
    GetMouse(&where);
    gPreviewCursorHook(dialog, where, &gPreviewPaneRects[1]);
    SetPort(saved);
  }
  if (gRenderStopPending) {
    gRenderStopPending = 0;
    return 1;
  }
  EventRecord event{};
  // EventAvail only peeks, so the event is still queued for ModalDialog. Without a waiting dialog
  // event the poll returns here, since ModalDialog would otherwise hold up the render.
  if (!EventAvail(mouseAndKeysMask, &event) || !IsDialogEvent(&event)) return 0;
  std::int16_t item = -1;
  ModalDialog(gPreviewDialogFilter, &item);
  if (gPreviewPollHook && item >= 0) gPreviewInterrupt = gPreviewPollHook(item, 0);
  if (gPreviewInterrupt == 0) return 0;
  // OK late in a pass lets the pass finish rather than stopping it.
  if (gPreviewOkFinishesPass && item == 1 && gPreviewStopRow > 48) {
    gPreviewInterrupt = 3;
    return 0;
  }
  if (gPreviewInterrupt == 1) gPreviewStopRow = -2;
  // The stop may have been taken by the shadow pass, so the next poll repeats it for the render
  // itself.
  if (gShadowPassActive) gRenderStopPending = 1;
  return 1;
}

// Looks at neither events nor pending stops, so a quiet preview runs to its end.
int QuietPreviewPoll() {
  Advance();
  return 0;
}

// ---- Begin and end of an image ----

void ScreenBeginImage(int, int, int, int width, int, double, int) {
  gImageWidth = width;
  SpinBusyCursor(0);
  gLastMemoryRefreshTick = Ticks();
  FreeDriverRows();
  // Read once per image and kept, so the scanlines use the same factor the rows were allocated for
  // even if the window's setting changes meanwhile.
  gImageOversampling = RenderOversampling();
  gOversampleCount = 0;
  if (width < 0) width = 0;
  if (gImageOversampling > 1) {
    // Rows keep a few spare bytes: the filter writes eight bytes at a time.
    long bytes = static_cast<long>(width / gImageOversampling) * 3 + kRowSlack;
    // Stops at the first failure. FreeDriverRows has nulled every slot, so a null last row
    // afterwards means that some allocation failed. With a width of 1200 and factor 3, each row
    // has 400 * 3 + 8 = 1208 bytes.
    for (std::uint8_t*& row : gOversampleRows)
      if (!(row = static_cast<std::uint8_t*>(AllocateRenderMemory(bytes)))) break;
    gOversampleOutput = static_cast<std::uint8_t*>(AllocateRenderMemory(bytes));
    if (!gOversampleOutput || !gOversampleRows[kOversampleRows - 1]) return RefuseRender();
    for (std::uint8_t* row : gOversampleRows) std::memset(row, 0, bytes);
  }
  if (gUnpremultiplyRows) {
    // Four bytes per pixel, since these rows carry alpha; the oversampled rows have three.
    gUnpremultipliedRow = static_cast<std::uint8_t*>(AllocateRenderMemory(static_cast<long>(width) * 4));
    if (!gUnpremultipliedRow) return RefuseRender();
  }
}

void ScreenEndImage(int) {
  SpinBusyCursor(2);
  FreeDriverRows();
  gLayersActive = 0;
}

// A client of 0 leaves the world's contents alone; another value erases it in entry 4 of the
// current window's palette, or in the background colour already set if there is none.
void PreviewBeginImage(int, int, int, int width, int, double, int client) {
  GWorldPtr world = CurrentPreviewWorld();
  if (world && client) {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetGWorld(world, nullptr);
    if (gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount) {
      WindowColorTable* table = gWindowRecords[gCurrentWindow].colorTable;
      if (table && table->palette) {
        RGBColor back = GetEntryColor(table->palette, 4);
        RGBBackColor(&back);
      }
    }
    Rect r = WorldRect(world);
    EraseRect(&r);
    // Restored before ShowPreviewWorld, which copies to whatever port is current; otherwise the
    // world would be copied onto itself.
    SetGWorld(port, device);
    ShowPreviewWorld(nullptr);
  }
  gPreviewRestart = 0;
  gImageWidth = width;
}

// The client value chooses what the world shows before new rows arrive: 1 the backdrop, shrunk to
// the area of the block size; 2 the edited style's stored swatch or, without a valid one, the
// full-size backdrop; 0 the previous, coarser pass.
void PreviewResumeBeginImage(int, int, int, int width, int, double, int client) {
  GWorldPtr world = CurrentPreviewWorld();
  if (world) {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    Rect whole = WorldRect(world);
    std::int16_t s = gPreviewBlockSize;
    if (client == 1) {
      if (gPreviewBackdrop) {
        Rect dest = whole;
        // The image occupies only the world's top left corner, one world pixel per block: a world
        // 200 wide with blocks of 4 uses 50 columns.
        if (s > 0) dest = Rect{0, 0, whole.right / s, whole.bottom / s};
        CopyWorld(gPreviewBackdrop, world, WorldRect(gPreviewBackdrop), dest);
      }
    } else if (client == 2) {
      const auto* style = gEditedSurfaceStyle;
      if (style && (style->flags & kStylePreviewValid)) {
        SetGWorld(world, nullptr);
        SetBlackOnWhite();
        DrawSwatch(style->preview, &whole);
      } else if (gPreviewBackdrop) {
        CopyWorld(gPreviewBackdrop, world, WorldRect(gPreviewBackdrop), whole);
      }
    } else if (client == 0 && s > 0 && gPreviewStopRow == -2 && gPreviewWork) {
      // The finished pass at block size 2s grows to fill the area of block size s.
      Rect old{0, 0, whole.right / (2 * s), whole.bottom / (2 * s)};
      Rect grown{0, 0, whole.right / s, whole.bottom / s};
      // Goes through the work world because both areas start at the same corner and overlap. With
      // a world 256 wide and s = 4, columns 0 to 31 are stretched over 0 to 63.
      CopyWorld(world, gPreviewWork, old, old);
      CopyWorld(gPreviewWork, world, old, grown);
    }
    gPreviewStopRow = -1;
    SetGWorld(port, device);
    ShowPreviewWorld(nullptr);
  }
  gPreviewRestart = 0;
  gImageWidth = width;
}

void PreviewEndImage(int) {
  // An interrupted pass is not copied again as a whole; the rows it drew were shown band by band
  // as they arrived.
  if (gPreviewInterrupt == 0) ShowPreviewWorld(nullptr);
  gLayersActive = 0;
  gPreviewRestart = 0;
}

// ---- Scanlines ----

void ScreenScanline(int, const void* pixels) {
  const void* row = pixels;
  if (gUnpremultiplyRows) {
    // Begin image could not get its row and has already asked for the stop, so the rows still
    // arriving are dropped.
    if (!gUnpremultipliedRow) return;
    const auto& table = Unpremultiply();
    const auto* in = static_cast<const std::uint8_t*>(pixels);
    std::uint8_t* out = gUnpremultipliedRow;
    for (std::int32_t i = 0; i < gImageWidth; ++i, in += 4, out += 4) {
      // Opaque and empty pixels, most of a rendered row, stay as they are.
      if (in[3] == 255 || in[3] == 0) {
        std::memcpy(out, in, 4);
        continue;
      }
      const std::uint8_t* t = table.value[in[3]];
      // Packs the pixel so that one four-byte copy stores it. The first channel is in the lowest
      // byte, which comes first in memory on a little-endian machine. Alpha itself is kept.
      const std::uint32_t v = static_cast<std::uint32_t>(t[in[0]]) | static_cast<std::uint32_t>(t[in[1]]) << 8 |
                              static_cast<std::uint32_t>(t[in[2]]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
      std::memcpy(out, &v, 4);
    }
    row = gUnpremultipliedRow;
  }
  PassRow(row);
}

// Averages f pixels across and f + 1 rows down, and hands on one row for every f received, so
// neighbouring output rows share an input row. With f = 2, rows 0, 1, 2 make the first output row
// and rows 2, 3, 4 the second.
void ShadedScanline(int row, const void* pixels) {
  const int f = gImageOversampling;
  if (f <= 1) return PassRow(pixels);
  if (!gOversampleOutput) return;  // begin image could not have its rows
  // Whole groups only: a width of 1001 with factor 2 gives 500 pixels, and the last input pixel is
  // ignored.
  const std::int32_t n = gImageWidth / f;
  // The oldest row leaves the history; its buffer takes the new one.
  std::uint8_t* oldest = gOversampleRows[0];
  // Only the pointers move, not the pixels. The row from f steps back drops to the front and the
  // newest goes to index f.
  for (int i = 0; i < f; ++i) gOversampleRows[i] = gOversampleRows[i + 1];
  gOversampleRows[f] = oldest;
  const auto* in = static_cast<const std::uint8_t*>(pixels);
  std::uint8_t* reduced = gOversampleRows[f];
  if (f == 2) {
    // Eight bytes at a time: the pixel pair's halves are three bytes apart, and
    // (x & y) + ((x ^ y) >> 1) is their truncated mean in every byte. The last
    // pairs go byte by byte so that nothing past the kernel's row is read.
    std::int32_t j = 0;
    for (; j + 2 < n; ++j, in += 6, reduced += 3) {
      std::uint64_t x, y;
      std::memcpy(&x, in, 8);
      std::memcpy(&y, in + 3, 8);
      // The mask clears the lowest bit of each byte so that the shift cannot push it into the byte
      // below. For 10 and 13 this gives 8 + (7 >> 1) = 11.
      const std::uint64_t mean = (x & y) + (((x ^ y) & 0xFEFEFEFEFEFEFEFEull) >> 1);
      // Only the first three bytes are this pixel's result; the five after them are overwritten by
      // the pixels that follow, so the loop must run left to right.
      std::memcpy(reduced, &mean, 8);
    }
    for (; j < n; ++j, in += 6, reduced += 3) {
      reduced[0] = static_cast<std::uint8_t>((in[0] + in[3]) >> 1);
      reduced[1] = static_cast<std::uint8_t>((in[1] + in[4]) >> 1);
      reduced[2] = static_cast<std::uint8_t>((in[2] + in[5]) >> 1);
    }
  } else {
    for (std::int32_t j = 0; j < n; ++j, reduced += 3)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        // The samples of one channel are three bytes apart. With f = 3 and j = 2, pixels 6, 7 and
        // 8 are averaged.
        for (int k = 0; k < f; ++k) sum += in[(j * f + k) * 3 + c];
        reduced[c] = static_cast<std::uint8_t>(sum / f);
      }
  }
  // The first row of the image only primes the filter.
  std::int32_t first = gRowsToDisplayBuffer && gRenderDisplayBuffer ? f * gRenderDisplayBuffer->imageRect.top : 0;
  // Rows count from the top of the image rectangle in oversampled units. With a top of 10 and f =
  // 2, row 20 is only stored, and rows 21 and 22 complete the first output row.
  if (row > first) ++gOversampleCount;
  if (gOversampleCount < f) return;
  gOversampleCount = 0;
  std::uint8_t* out = gOversampleOutput;
  const std::int32_t bytes = n * 3;
  if (f == 2) {
    const std::uint8_t* a = gOversampleRows[0];
    const std::uint8_t* b = gOversampleRows[1];
    const std::uint8_t* c = gOversampleRows[2];
    std::int32_t i = 0;
    for (; i + kMeanBlock <= bytes; i += kMeanBlock) MeanOfThree(out + i, a + i, b + i, c + i, kMeanBlock);
    // The remainder, fewer than 32 bytes and possibly none.
    MeanOfThree(out + i, a + i, b + i, c + i, bytes - i);
  } else {
    for (std::int32_t i = 0; i < bytes; ++i) {
      int sum = 0;
      for (int k = 0; k <= f; ++k) sum += gOversampleRows[k][i];
      // Divides by f + 1, the number of rows added up, not by the factor.
      out[i] = static_cast<std::uint8_t>(sum / (f + 1));
    }
  }
  PassRow(out);
}

void PreviewScanline(int row, const void* pixels) {
  // Recorded before drawing, so the poll and a later resume know how far the pass has come.
  gPreviewStopRow = static_cast<std::int16_t>(row);
  const auto* bytes = static_cast<const std::uint8_t*>(pixels);
  GWorldPtr world = CurrentPreviewWorld();
  if (!world) {
    DrawRgbRow(bytes, 3, gImageWidth, row, gImageOriginX, gImageOriginY, 0);
    return;
  }
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  // Drawn without the origin and at one pixel per block; the offset and the magnification are
  // applied when the band is shown.
  DrawRgbRow(bytes, 3, gImageWidth, row, 0, 0, 0);
  SetGWorld(port, device);
  const std::int32_t s = BlockSize();
  Rect band = WorldRect(world);
  band.left += gImageOriginX;
  band.right += gImageOriginX;
  // With row 5, blocks of 4 and an origin of 10, the band covers 30 to 34. ShowPreviewWorld turns
  // this back into world row 5 by the same arithmetic, so the two must be changed together.
  band.top = row * s + gImageOriginY;
  band.bottom = band.top + s;
  ShowPreviewWorld(&band);
}

// ---- The preview world stack ----

void PushPreviewWorld(const Rect* rect) {
  // Counts even past the last level, where no world is made, so that every push can be matched by
  // a pop.
  ++gPreviewWorldTop;
  if (gPreviewWorldTop >= kPreviewLevels) return;
  GWorldPtr& world = gPreviewWorlds[gPreviewWorldTop];
  // A world left by a pop without dispose is used again as it is, at its old size, whatever rect
  // says. With neither a world nor a rect the level stays empty.
  if (!world && rect) {
    Rect bounds{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    // A failed allocation is tried once more before the level is left without a world.
    if (NewGWorld(&world, 24, &bounds, nullptr, nullptr, 0) != 0 &&
        NewGWorld(&world, 24, &bounds, nullptr, nullptr, 0) != 0)
      world = nullptr;
  }
  if (!world) return;
  SetBlackOnWhite();
  // Stays locked while the level is in use; PopPreviewWorld unlocks it.
  LockPixels(GetGWorldPixMap(world));
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  Rect r = WorldRect(world);
  EraseRect(&r);
  SetGWorld(port, device);
}

// The source is s times smaller than the destination, so CopyBits enlarges each world pixel to a
// block. A band is given in port coordinates, and null shows the whole image.
void ShowPreviewWorld(const Rect* band) {
  GWorldPtr world = CurrentPreviewWorld();
  if (!world) return;
  SetBlackOnWhite();
  const std::int32_t s = BlockSize();
  Rect whole = WorldRect(world);
  Rect source;
  Rect dest;
  if (band) {
    source = Rect{0, (band->top - gImageOriginY) / s, (band->right - band->left) / s,
                  (band->bottom - gImageOriginY) / s};
    dest = *band;
  } else {
    source = Rect{whole.left, whole.top, whole.right / s, whole.bottom / s};
    dest = Rect{whole.left + gImageOriginX, whole.top + gImageOriginY, whole.right + gImageOriginX,
                whole.bottom + gImageOriginY};
  }
  CopyBits(GetPortBitMap(world), GetPortBitMap(CurrentPort()), &source, &dest, ditherCopy, nullptr);
}

// Without dispose the world stays in its slot for the next push at this level. Popping an empty
// stack does nothing.
void PopPreviewWorld(std::int16_t dispose) {
  if (gPreviewWorldTop < 0) return;
  if (gPreviewWorldTop < kPreviewLevels) {
    GWorldPtr& world = gPreviewWorlds[gPreviewWorldTop];
    if (world) {
      UnlockPixels(GetGWorldPixMap(world));
      if (dispose) {
        DisposeGWorld(world);
        world = nullptr;
      }
    }
  }
  --gPreviewWorldTop;
}


// ---- Lines ----

void NullDriverSlot() {}

// Pen changes are ignored: DriverLine2D sets its own colour for each line.
void DriverSetPen(int) {}

void DriverLine2D(int x1, int y1, int x2, int y2) {
  PmForeColor(1);
  MoveTo(static_cast<std::int16_t>(x1 + gImageOriginX), static_cast<std::int16_t>(y1 + gImageOriginY));
  LineTo(static_cast<std::int16_t>(x2 + gImageOriginX), static_cast<std::int16_t>(y2 + gImageOriginY));
  Advance();
}

void DriverLine3D(const float a[4], const float b[4], int) {
  float pa[2] = {0, 0};
  float pb[2] = {0, 0};
  LiWorldToPixel(pa, a);
  LiWorldToPixel(pb, b);
  // Rounds down rather than towards zero, so pixels left of or above the origin are placed evenly:
  // -0.5 becomes -1, not 0.
  DriverLine2D(ClampToInteger<int>(std::floor(pa[0])), ClampToInteger<int>(std::floor(pa[1])),
               ClampToInteger<int>(std::floor(pb[0])), ClampToInteger<int>(std::floor(pb[1])));
}

void DriverPolylineBegin(int, int) {
  // Lifts the pen, so the first vertex only moves to its place and does not draw a line from the
  // previous polyline's end.
  gPolylinePenDown = 0;
  Advance();
}

void DriverPolylineVertex(int x, int y) {
  if (gPolylinePenDown)
    LineTo(x + gImageOriginX, y + gImageOriginY);
  else
    MoveTo(x + gImageOriginX, y + gImageOriginY);
  gPolylinePenDown = 1;
  Advance();
}

void DriverPolylineEnd() { Advance(); }
