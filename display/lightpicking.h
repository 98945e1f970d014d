// Picking, selecting, moving, copying, deleting and editing the lights shown in model
// windows. A light's selection lives in its flags word (position and target bits,
// model/lightlist.h); part codes: 1 the position, 2 the target, 3 the whole light.
#pragma once

#include <cstdint>

#include "model/lightlist.h"
#include "model/points.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"
#include "views/displayhooks.h"

struct Matrix4;
struct NamedList;
struct ReferencePlane;

// The light whose symbol lies within 7 pixels of the window point, or -1; its part and
// pixel distance; toggled when asked.
std::int16_t PickLightAtPoint(std::int16_t window, std::int32_t x, std::int32_t y, std::int16_t toggle,
                              std::int16_t* part, double* distance);
void TogglePickedLightPart(std::int16_t window, std::int16_t light, std::int16_t part);
// Sets the part bits (1 position, 2 target) and redraws the light.
void SelectLightParts(std::int16_t window, std::int16_t light, std::int16_t parts);
// Bit 0 the position symbol, bit 1 the arrowhead touch the rectangle.
std::int16_t LightPartsInRect(std::int16_t window, const Rect* rect, std::int16_t light);
// A frame (region null) or a lasso: a lasso takes a part whose pixel lies in its region.
void SelectLightsInArea(std::int16_t window, const Rect* rect, RgnHandle region);
bool IsLightSelected(std::int16_t window, std::int16_t light);
bool AnyLightSelected(std::int16_t window);
// Same as IsLightSelected (the clipboard's name).
bool LightSelected(std::int16_t window, std::int16_t light);
// flags 1 selects the whole light, 0 deselects, -1 toggles; no drawing.
void SetLightSelection(std::int16_t window, std::int16_t light, std::int16_t flags);
void DeselectAllLights(std::int16_t window, std::int16_t redraw);
// mode 1, 2 or 3 copies, anything else moves; plane may be null. Lights handled.
std::int16_t TransformSelectedLights(std::int16_t window, const ReferencePlane* plane, const Matrix4* matrix,
                                     std::int16_t mode);
// Edit > Duplicate: copies moved by the matrix.
void DuplicateSelectedLights(std::int16_t window, std::int16_t flag, const Matrix4* matrix, std::int16_t undo);
// mode 2 deletes the sun light too.
void DeleteSelectedLights(std::int16_t window, std::int16_t mode);
void EditSelectedLights(std::int16_t window);

// Point sets of the shown lights (only the selected ones when asked) to fn, the way a
// fit takes object points; the number of points offered.
std::int32_t AddLightExtents(std::int16_t window, std::int16_t selectedOnly, LightExtentPointFn fn, void* data);
// callback(a, b, count, points, startFlag) per point set.
using LightGeometryFn = void (*)(void* a, void* b, std::int32_t count, const ModelPoint* points,
                                 std::int16_t* startFlag);
void WalkLightsGeometry(std::int16_t window, void* a, void* b, std::int16_t* startFlag, std::int16_t selectedOnly,
                        LightGeometryFn callback);

struct PreviewBuffer;
// The selected lights appended to a drag preview: 0, or 1 when memory ran out.
std::int16_t AddSelectedLightsToPreview(std::int16_t window, PreviewBuffer* buffer);
// Before each frame: the cones of the recorded cone lights rebuilt from their points.
void UpdateLightConesInPreview(std::int16_t window, PreviewBuffer* buffer);
void FreeLightPreviewRecords();
