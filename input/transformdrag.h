// Transformation drags: the selection's wire frame is built once into a private
// preview buffer (moving points flagged in its point links, so that edges joining
// moved and fixed points stretch), then pushed through gDragMatrix at every mouse
// move and drawn in exclusive-or in every window of the project. TrackTransformDrag
// runs the move, rotate, scale, uniform scale and mirror drags and hands the tool
// the translation, angles or factors.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;
struct PreviewBuffer;

// The matrix of the drag as it stands; the mirror also leaves its line's angle
// (gMirrorAngle, input/mirrorinput.h), axis index and half length.
extern Matrix4 gDragMatrix;
extern std::int16_t gMirrorAxis;
extern double gMirrorHalfLength;

// Drag modes.
constexpr std::int16_t kDragMove = 0;
constexpr std::int16_t kDragRotate = 1;
constexpr std::int16_t kDragScale = 2;
constexpr std::int16_t kDragUniformScale = 3;
constexpr std::int16_t kDragMirror = 4;

// Builder results.
constexpr std::int16_t kPreviewBuilt = 0;
constexpr std::int16_t kPreviewNoMemory = 1;
constexpr std::int16_t kPreviewInterrupted = 2;

using TransformPreviewBuilder = std::int16_t (*)(std::int16_t window, std::int16_t mode, PreviewBuffer* buffer);

// The window's pick list (with the selected lights); a long build becomes the
// selection's box unless the selection weighs less than 16.
std::int16_t BuildPickListPreview(std::int16_t window, std::int16_t mode, PreviewBuffer* buffer);
std::int16_t AddPointPreview(std::int16_t window, std::int32_t object, std::int32_t point, PreviewBuffer* buffer);
std::int16_t AddSegmentPreview(std::int16_t window, std::int32_t object, std::int32_t segment, PreviewBuffer* buffer);
std::int16_t AddOutlinePreview(std::int16_t window, std::int32_t object, std::int32_t outline, PreviewBuffer* buffer);
std::int16_t AddFacePreview(std::int16_t window, std::int32_t object, std::int32_t face, PreviewBuffer* buffer);
// mouseStart (global) null: no interruption.
std::int16_t AddObjectPreview(std::int16_t window, std::int32_t object, PreviewBuffer* buffer, const Point* mouseStart,
                              std::int16_t mode);
// The first buffer point within 0.001 x the numeric accuracy in each coordinate, -1 none.
std::int32_t FindPreviewPoint(std::int16_t window, const PreviewBuffer* buffer, const ModelPoint* point);
std::int16_t BuildPickListBoxPreview(std::int16_t window, PreviewBuffer* buffer);
// state: 0 before the first point, then 1.
void ExtendBox(std::int16_t* state, ModelPoint* min, ModelPoint* max, const ModelPoint* point);
void ExtendBoxByOutline(std::int16_t* state, ModelPoint* min, ModelPoint* max, const ObjectRecord* object,
                        std::int32_t outline);
std::int16_t SetBoxPreview(PreviewBuffer* buffer, const ModelPoint* min, const ModelPoint* max);
// One box per shown object, or one box around them all when that takes too long (2).
std::int16_t BuildModelBoxesPreview(std::int16_t window, PreviewBuffer* buffer);

// The source's moving points into the destination.
void RotatePreviewPoints(std::int16_t window, double angle, const ModelPoint* centre, const PreviewBuffer* source,
                         PreviewBuffer* destination);
void TransformPreviewPoints(std::int16_t window, std::int16_t mode, const PreviewBuffer* source,
                            PreviewBuffer* destination);
void SetDragRotation(std::int16_t window, double angle, const ModelPoint* centre);
void SetDragScale(std::int16_t window, const ModelPoint* factors, const ModelPoint* centre);
void SetDragMirror(std::int16_t window, const ModelPoint* first, const ModelPoint* second, ModelPoint* end1,
                   ModelPoint* end2, double length);

// The drags' figure in the window's drag buffers (both views of every window of the
// project): BeginDragFigure makes them from the figure and draws it (a long draw stops
// when the mouse leaves h, v), 1 when they could not be made; SwapDragFigure erases the
// shown view and draws the other re-projected, returning the one now shown;
// EndDragFigure erases the shown view and releases the buffers.
// Room the drag buffers need for the figure's points and entries.
std::int16_t FigureCapacity(const PreviewBuffer* figure);
std::int16_t BeginDragFigure(std::int16_t window, const PreviewBuffer* figure, std::int32_t h, std::int32_t v);
std::int16_t SwapDragFigure(std::int16_t window, std::int16_t shown, std::int32_t h, std::int32_t v);
void EndDragFigure(std::int16_t window, std::int16_t shown);

// 1 done, 0 cancelled or nothing selected. clickX, clickY global; basePoint and
// resultOut three doubles each (see the tools).
std::int16_t TrackTransformDrag(std::int16_t window, std::int16_t mode, std::int32_t clickX, std::int32_t clickY,
                                Point* windowPointOut, double* basePoint, double* resultOut, std::int16_t clickWait,
                                std::int16_t firstStep, TransformPreviewBuilder previewBuilder);
