// Composing a window's hidden-surface scene for Hidden Line and Surface Render:
// building the entries of changed objects, resolving intersections, projecting,
// clipping and linking the depth list. Only what changed is redone.
#pragma once

#include <cstdint>
#include <vector>

#include "display/scene.h"

struct ObjectRecord;

// Without a sun, alert 2000 says the previous sun position is used: once per window
// until a sun exists again, and never from a drawing under a dialog.
void NoteSunState(std::int16_t window, bool sunExists);
// A closing window's slot forgets that it showed the alert.
void ForgetSunState(std::int16_t window);
// 0 ready, 1 aborted, -1 memory (the scene freed), or an error of the builders.
std::int16_t ComposeHiddenScene(std::int16_t window);
std::int16_t ComposeScene(std::int16_t window, std::int16_t backFacesOfTransparent, std::int16_t kind,
                          std::int16_t withShadows, std::int16_t skipTransparent);
std::int16_t BuildSceneObject(std::int16_t window, std::int32_t entryIndex, std::int32_t objectIndex,
                              const double sunDirection[3]);
// An entry's polygons, points, normals and bounds from an object in world
// coordinates (its shades are the caller's): the faces triangulated into convex pieces
// with holes bridged, the pieces' points the object's (both sides' copies of a
// two-sided surface), the points triangulation added kept as extra points. 0, 1
// aborted, -1 memory, or an error of the triangulation.
std::int16_t BuildSceneEntry(std::int16_t window, std::int32_t entryIndex, const ObjectRecord& object);
// One polygon per face of a triangulated object (display use) whose first outline is
// closed: its vertices the outline's loop, each with the edge flag and corner mark the
// triangulation gave its segment. With kFromPoints the polygon's face is the model face
// it is a piece of and points after firstPoint are the entry's extra points; with
// kFromClipPoints every point is clip point firstPoint + its index and the polygons
// take the face given. The new polygons are added to made when given. 0, 1 aborted, -1
// memory or a ring past the limit.
std::int16_t BuildScenePolygons(SceneObject* entry, const ObjectRecord& faces, std::uint8_t pointSource,
                                std::int32_t firstPoint, std::int32_t face, std::int16_t flags,
                                std::vector<ScenePolygon*>* made);
// The object's points into the entry's (the second half too when the entry holds both
// sides of a two-sided surface); false when the counts do not fit, nothing copied.
bool LoadScenePoints(const ObjectRecord& object, SceneObject* entry);
// The shades of an entry's faces from the colours it holds.
void ShadeSceneFaces(std::int16_t window, SceneObject* entry, const double sunDirection[3]);
void ComputeFaceShades(std::int16_t window, const ObjectRecord* object, SceneObject* entry,
                       const double sunDirection[3]);
void ComputeFaceNormals(SceneObject* entry);
void InsertPolygonsByDepth(SceneObject* entry, std::int16_t backFacesOfTransparent);

// The sun's view of the scene: a point p is kept as (p.u, -p.v, p.w), as view points are
// kept, with w pointing at the sun and u, v, w right-handed.
struct SunAxes {
  double u[3], v[3], w[3];
};
// The scene looked at from the sun for the shadow calculation: every shown entry projected
// along the sun, each polygon's facing towards the sun kept in its sun facing, and the
// depth list made of the polygons that face the sun. The entries are left in the sun's
// view: the compose that follows projects them all again. 0, 1 aborted.
std::int16_t RebuildSceneForShadows(std::int16_t window, const SunAxes& sun);
// Links the polygons gathered by InsertPolygonsByDepth into the depth list.
void FlushDepthInsertions();
