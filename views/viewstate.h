// The view of a model window: world points turned into view coordinates by the
// window's projection (axonometric, isometric, oblique or perspective), and view
// coordinates mapped to the window's pixels. The view fields live in WindowRecord;
// every change of angles, projection kind, camera, active plane or standard view
// ends with BuildViewMatrices, every change of the view or drawing rectangle of a
// parallel view with UpdateViewScale (model/windows.h).
//
// World coordinates are model points; view coordinates have x to the right, y
// upwards and z a depth; window coordinates are 32-bit pixels, y downwards.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"
#include "toolbox/gworlds.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"
#include "views/planes.h"

struct WindowRecord;

// Projection kind flags.
constexpr std::int16_t kAxonometric = 0;
constexpr std::int16_t kIsometric = 1;
constexpr std::int16_t kPerspective = 2;
constexpr std::int16_t kOblique = 4;

// The wide hither and yon pair ProjectToView uses.
constexpr double kWideHither = 1e-4;
constexpr double kWideYon = 1e7;
// Window pixels are kept within this, so that far and non-finite points stay
// representable and clip instead of overflowing.
constexpr double kPixelLimit = 1073741824.0;

// The standard views' matrix, built for one window at a time.
extern Matrix4* gStandardViewMatrix;
extern Matrix4* gStandardViewInverse;
extern std::int16_t gStandardViewWindow;
// The scene composer's two work matrices.
extern Matrix4* gComposerMatrices;
// A scratch plane for tools that need a temporary one.
extern ReferencePlane* gScratchPlane;
// Bitmaps of buttons that dialogs, palettes and preview panes draw by index: the
// bitmap resources 128-143, 301-312, 320-321, 330-331, 512-520, 542-544, 547,
// 612-620, 642-644, 647 and 650-656 (null where one is missing).
constexpr int kButtonBitmapCount = 65;
extern win32::HBITMAP gButtonBitmaps[kButtonBitmapCount];
// Pictures 130, 128, 129, 131, 132, 8000, 8001 and 8002, each also drawn into an
// off-screen world at the screen's depth (none where that failed).
constexpr int kCachedPictureCount = 8;
extern PicHandle gCachedPictures[kCachedPictureCount];
extern GWorldPtr gCachedPictureWorlds[kCachedPictureCount];

// Replaces a world point by its view coordinates; 1 when a perspective window sees
// it nearer than the wide hither plane (behind the eye included), else 0.
std::int16_t ProjectToView(std::int16_t slot, ModelPoint* point);
// Sines and cosines, matrices, the active plane's view equation, the mapping sizes
// and the projected axis lines.
void BuildViewMatrices(WindowRecord* window);
// Perspective only: clips the segment at the wide hither plane and projects both
// ends. 0 both ends behind (points unchanged); 1 or 2 the first or second end was
// cut; 3 nothing cut. The optional outputs get the clipped ends in world coordinates.
std::int16_t ClipProjectSegment(std::int16_t slot, ModelPoint* p0, ModelPoint* p1, ModelPoint* world0,
                                ModelPoint* world1);
// A view point onto the active plane of a perspective window, as a world point.
void UnprojectPerspectiveToPlane(std::int16_t slot, ModelPoint* point);
// Eye and target again from the view angles, after a standard or preset view.
void ResyncPerspectiveFromAngles(std::int16_t slot);
// The view angles (x, y, z) that bring the frame with z along a and x towards b
// square to the screen.
void SetViewAnglesFromDirections(std::int16_t slot, const ModelPoint* a, const ModelPoint* b, double angles[3]);
void WorldToWindowPoint(std::int16_t slot, const ModelPoint* world, Point* out);
void ViewToWindowPoint(std::int16_t slot, const ModelPoint* view, Point* out);
// z is not written.
void WindowToViewPoint(std::int16_t slot, std::int32_t x, std::int32_t y, ModelPoint* view);
void BuildStandardViewMatrix(WindowRecord* window);

// Start-up: the work areas, the button bitmaps and the cached pictures.
void InitDisplayGlobals();
// Again when the program resumes after a change of screen depth.
void LoadCachedPictures();
// Quit: the button bitmaps, the cached pictures with their worlds and the feedback
// patterns freed.
void DisposeDisplayGlobals();

// Pixel mapping shared by the drawers: one view coordinate to a window pixel,
// kept within +-kPixelLimit (NaN counts as far on the positive side).
std::int32_t ClampPixel(double v);
