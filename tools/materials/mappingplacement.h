// Placing the working mapping in the preview pane of the mapping and decal dialogs:
// dragging its origin, turning it by one of its axes, cursor feedback, picking faces
// into the current texture group (singly, by two edges, by area, cycling through
// stacked faces), laying the mapping on a face, and the centre of a texture group.
// Pixels are those of preview pane 1; the preview object is the dialog's object.
#pragma once

#include <cstdint>

#include "model/planes.h"
#include "model/points.h"
#include "toolbox/events.h"
#include "toolbox/regions.h"
#include "toolbox/types.h"

struct ObjectRecord;
struct TextureMapping;
struct WindowRecord;

// Cursors of the pane: the origin can be dragged, an axis can be grabbed, a drag follows.
constexpr std::int16_t kMapOriginCursor = 400;
constexpr std::int16_t kMapAxisCursor = 403;
constexpr std::int16_t kMapMoveCursor = 128;

// Modifier bits the placement reads.
constexpr std::int16_t kMapShift = 1;
constexpr std::int16_t kMapOption = 2;
// The modifiers held now (from the key map).
std::int16_t MapPreviewModifiers();
// Waits for the next mouse-down in the dialog and takes it from the queue: false when
// none comes. Its modifiers say whether Shift was held.
bool MapPreviewNextClick(EventRecord* event);
// Stands in for the key map and the next click (a null one is kept) for a scope: the
// placement's own Option-only pass, a test's held keys and scripted clicks.
class ScopedMapPreviewInput {
 public:
  ScopedMapPreviewInput(std::int16_t (*modifiers)(), bool (*nextClick)(EventRecord* event));
  ~ScopedMapPreviewInput();
  ScopedMapPreviewInput(const ScopedMapPreviewInput&) = delete;
  ScopedMapPreviewInput& operator=(const ScopedMapPreviewInput&) = delete;

 private:
  std::int16_t (*savedModifiers_)();
  bool (*savedNextClick_)(EventRecord* event);
};

// Two-edge picking: whether a first edge is waiting, and the two edges (segments).
struct PreviewEdgePick {
  std::uint8_t firstPicked = 0;
  std::int32_t first = -1;
  std::int32_t second = -1;
};
extern PreviewEdgePick gPreviewEdgePick;
// The cursor the placement set last (0 none).
extern std::int16_t gMapPreviewCursor;
// The dialogs reset the edge pick when they open.
void ResetPreviewPlacement();

// The current window's pick aperture in pixels.
std::int16_t MappingPickAperture(std::int16_t window);
// The object the dialogs edit (gTextureMapObject of the window's project), null when none.
ObjectRecord* PlacementObject(std::int16_t window);

// The click lies within the aperture of the origin's pixel (squared distances).
bool MappingOriginHit(std::int16_t window, Point click);
// Snapping: exactly one of Shift and the Snap option (which counts only with Show Object).
bool PlacementSnapping(std::int16_t modifiers);
// Where the origin goes for a mouse pixel: snapped to the preview object, else in a
// standard view the point under the mouse at the start's depth, else on the plane through
// the start with the normal. false when the view ray misses that plane.
bool FindPlacementOrigin(std::int16_t window, Point mouse, const ModelPoint& start, const ModelPoint& normal,
                         std::int16_t modifiers, Point* pixel, ModelPoint* out);
// 1 when the origin moved, 0 when the click was not on the origin (squared distance above
// the aperture squared).
std::int16_t DragMappingOrigin(WindowRecord* record, DialogPtr dialog, Point click, std::int16_t window);
// The two ends of each mapping axis (x min, x max, y min, y max, z min, z max) from the
// dialog's mapping-frame box (a side shorter than 1e-6 widened by a tenth of the largest),
// in world coordinates and pane pixels.
void MappingAxisEnds(ModelPoint world[6], Point pixels[6]);
// 1 when the point lies within the aperture of an axis that can be grabbed (not gPreviewAxis).
std::int16_t MappingAxisHit(std::int16_t window, Point point);
// The axis end (2 j for the minimum of axis j, 2 j + 1 its maximum) whose half-axis from the
// origin's pixel lies within the aperture of the click, skipping gPreviewAxis; -1 none.
std::int16_t GrabbedMappingAxisEnd(std::int16_t window, Point click);
// Turns the mapping by the grabbed half-axis while the button is down: 1 when it turned
// (or an axis was grabbed), 0 when no axis was hit.
std::int16_t DragMappingAxis(DialogPtr dialog, std::int16_t window, Point click);
// The turn of the drag: the start frame's rotations turned about the axis (0 x, 1 y, 2 z,
// in the mapping frame) so that the grabbed end (mapping-frame point) points at the target
// (a world point). The mapping's rotations are set; its origin stays.
void TurnMappingTowards(TextureMapping* mapping, const TextureMapping& start, std::int16_t axis,
                        const ModelPoint& grabbedEnd, const ModelPoint& target);
// ang(a, b) of the axis drag and the face alignment.
double MappingPlaneAngle(double a, double b);

void TrackMapPreviewCursor(DialogPtr dialog, Point mouse, const Rect* pane);

// The nearest projected edge whose foot lies on it within 5 pixels: a segment, or -1.
std::int32_t FindNearestPreviewEdge(std::int16_t window, const ObjectRecord* object, Point point);
// A face index, -1 when the two edges share no face (or no edge was hit), -2 after the
// first click.
std::int32_t PickFaceByTwoEdges(std::int16_t window, const ObjectRecord* object, Point point);
// The face under the point nearest the viewer, or -1; with Shift the stacked faces are
// cycled by further Shift clicks and a plain click accepts one.
std::int32_t PickPreviewFace(std::int16_t window, const ObjectRecord* object, Point point);
// Tracks a frame from the point and toggles the faces inside it: 1 when any changed.
std::int16_t AreaPickPreviewFaces(std::int16_t window, const ObjectRecord* object, Point point);
// Faces wholly inside the rectangle (and region, when given) leave the current group when
// in it, else join it: 1 when any changed.
std::int16_t TogglePreviewFacesInArea(std::int16_t window, const ObjectRecord* object, const Rect* rect,
                                      RgnHandle region);
// A single pick applied: the face leaves the current group or joins it (with Option also
// laying the mapping on it). 1 joined, 0 left, -1 no table or no face.
std::int16_t ApplyPreviewFacePick(std::int16_t window, ObjectRecord* object, std::int32_t face,
                                  TextureMapping* mapping);

// What an arrow click on the object in a mapping dialog's pane did to the faces.
enum class PreviewFaceClick : std::int8_t {
  kNothing,      // no face picked, nothing changed
  kFirstEdge,    // a two-edge pick shows its first edge and waits for the second
  kFace,         // a face was picked and handed to the dialog (its answer: changed)
  kArea,         // faces in a dragged frame changed group
};
// The face step of a pane click, by the Pick Options' method (gPickFaceMethod): "Clicking
// On Edges" (or a waiting first edge) picks by two edges, "Clicking Inside Boundaries" the
// face under the point (Shift cycling stacked faces); a click that finds no edge or no face
// picks an area. take(face) applies a picked face and answers whether anything changed; with
// optionKey (Ctrl+Shift) in the modifiers the placement routines see Option alone so that
// a face pick also lays the mapping on the face.
using PreviewFaceTaker = bool (*)(void* context, std::int32_t face);
PreviewFaceClick ClickPreviewFaces(std::int16_t window, ObjectRecord* object, Point point, std::int16_t modifiers,
                                   PreviewFaceTaker take, void* context);

void DrawPreviewEdge(std::int16_t window, const ObjectRecord* object, std::int32_t segment, std::int16_t entry);
void DrawPreviewFace(std::int16_t window, const ObjectRecord* object, std::int32_t face, std::int16_t entry);

// Origin at the face's first outline's average, z along the plane's normal, x along the
// first edge (the face's first segment when -1), turned so that a second edge lies on +y.
void AlignMappingToFace(TextureMapping* mapping, const ObjectRecord* object, const Plane* plane, std::int32_t face,
                        std::int32_t firstEdge, std::int32_t secondEdge);
// 0 with the average of the start points of the current group's faces, -1 when there is
// no group table or no vertex.
std::int16_t TextureGroupCenter(const ObjectRecord* object, ModelPoint* out);
