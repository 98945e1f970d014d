// The display drivers through which the kernel delivers what it draws: the
// screen driver of LumenField renders, the shaded driver (the screen driver
// with an oversampling row filter), and three preview drivers that draw into a
// stack of offscreen worlds and show them magnified in a dialog. Also the two
// row painters the previews and the image viewer use.
#pragma once

#include <cstdint>

#include "toolbox/dialogs.h"
#include "files/rowpainters.h"
#include "toolbox/quickdraw.h"

struct WindowRecord;
struct DisplayBufferStream;
struct BandCopier;

// 23 slots; an empty slot is null. The kernel calls poll and slots 14-22.
struct LiDisplayDriver {
  const char* name;
  void (*open)();
  int (*close)(LiDisplayDriver* driver);
  void* reserved;
  void (*spare)();
  void* spares[4];
  int (*poll)();  // nonzero: stop
  void (*setupValue)(std::int32_t value);
  void (*setSize)(std::int32_t width, std::int32_t height);
  void (*setupFlag)(std::int32_t flag);
  void* spare13;
  void (*beginImage)(int frame, int x0, int y0, int width, int height, double scale, int client);
  void (*endImage)(int frame);
  void (*setPen)(int pen);
  void (*line2D)(int x1, int y1, int x2, int y2);
  void (*line3D)(const float a[4], const float b[4], int extra);
  void (*polylineBegin)(int a, int b);
  void (*polylineVertex)(int x, int y);
  void (*polylineEnd)();
  void (*scanline)(int row, const void* pixels);
};

extern LiDisplayDriver* gDisplayDriver;
extern LiDisplayDriver gScreenDriver;
extern LiDisplayDriver gShadedDriver;
extern LiDisplayDriver gPreviewDriver;
extern LiDisplayDriver gPreviewResumeDriver;
extern LiDisplayDriver gQuietPreviewDriver;

// Filled in this order: screen, shaded, preview, preview-resume, quiet.
void InitScreenDriver(LiDisplayDriver* table);
void InitShadedDriver(LiDisplayDriver* table);
void InitPreviewDriver(LiDisplayDriver* table);
void InitPreviewResumeDriver(LiDisplayDriver* table);
void InitQuietPreviewDriver(LiDisplayDriver* table);

// Opens the driver for a render; answers the latch's fatal flag (go on only when 0).
std::int16_t StartDisplayDriver(LiDisplayDriver* driver, std::int32_t value, std::int32_t width,
                                std::int32_t height);
int CloseDisplayDriver(LiDisplayDriver* driver);

// Driver state.
extern std::int16_t gImageOriginX;
extern std::int16_t gImageOriginY;
extern std::int32_t gImageWidth;
// The window being rendered, by its slot (the records move when their array grows); -1 between renders.
extern std::int16_t gRenderWindowSlot;
extern std::int16_t gRowsToDisplayBuffer;
// The display-buffer stream the render's rows go to and the copier that shows its bands.
extern DisplayBufferStream* gRenderDisplayBuffer;
extern BandCopier* gRenderBandPlacement;
extern std::uint8_t gUnpremultiplyRows;
extern std::uint8_t gShadowPassActive;
extern std::uint8_t gRenderStopPending;
extern std::int32_t gLastMemoryRefreshTick;
constexpr int kOversampleRows = 4;
extern std::uint8_t* gOversampleRows[kOversampleRows];
extern std::int16_t gOversampleCount;
extern std::uint8_t gPolylinePenDown;

// Previews.
using PreviewPollHook = std::uint8_t (*)(std::int16_t item, std::int16_t unused);
constexpr int kPreviewLevels = 3;
extern GWorldPtr gPreviewWorlds[kPreviewLevels];
extern std::int16_t gPreviewWorldTop;  // -1 none
extern std::int16_t gPreviewBlockSize;  // 0 or less counts as 1
// The poll hook's last answer: 0 go on, 1 stop and start again, 2 stop and keep
// the image, 3 finish the pass without looking at events.
extern std::uint8_t gPreviewInterrupt;
// The dialog running the preview sets its item handler, which the poll hands each item
// it takes, for the preview's run; null: no dialog runs one.
void SetPreviewPollHook(PreviewPollHook hook);
PreviewPollHook CurrentPreviewPollHook();
// The filter of that dialog, which the poll hands the events it takes, set with the item
// handler; null: the plain filter.
void SetPreviewDialogFilter(DialogFilterProc filter);
DialogFilterProc CurrentPreviewDialogFilter();
// What the dialog running the preview adds to the poll, set with the poll hook: the
// tracking of the cursor over its preview pane (mouse in the dialog's coordinates), and
// whether OK late in a pass lets the pass finish rather than stopping it.
using PreviewCursorHook = void (*)(DialogPtr dialog, Point where, const Rect* pane);
void SetPreviewCursorHook(PreviewCursorHook hook);
extern bool gPreviewOkFinishesPass;
extern std::int16_t gPreviewStopRow;  // -1 begun, nothing drawn; -2 no interrupted pass
extern std::uint8_t gPreviewRestart;
extern GWorldPtr gPreviewBackdrop;
extern GWorldPtr gPreviewWork;

void PushPreviewWorld(const Rect* rect);
void ShowPreviewWorld(const Rect* band);
void PopPreviewWorld(std::int16_t dispose);

// The slots themselves, for tests and for the forwarding hooks.
int ScreenPoll();
int PreviewPoll();
int QuietPreviewPoll();
void ScreenBeginImage(int frame, int x0, int y0, int width, int height, double scale, int client);
void ScreenEndImage(int frame);
void PreviewBeginImage(int frame, int x0, int y0, int width, int height, double scale, int client);
void PreviewResumeBeginImage(int frame, int x0, int y0, int width, int height, double scale,
                             int client);
void PreviewEndImage(int frame);
void ScreenScanline(int row, const void* pixels);
void ShadedScanline(int row, const void* pixels);
void PreviewScanline(int row, const void* pixels);
void NullDriverSlot();
void DriverSetPen(int pen);
void DriverLine2D(int x1, int y1, int x2, int y2);
void DriverLine3D(const float a[4], const float b[4], int extra);
void DriverPolylineBegin(int a, int b);
void DriverPolylineVertex(int x, int y);
void DriverPolylineEnd();

// The oversampling factor of the window being rendered (1 or 2).
std::int16_t RenderOversampling();
