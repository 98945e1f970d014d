// The Move Mesh mode of the Deformation tool: the selected profile revolved about a
// picked point of a closed mesh (Radial), swept along a drawn line (Linear) or along
// another object's outline (From Path); the mesh's points inside the footprint move
// along the movement plane's normal by the profile's height at their distance.
#pragma once

#include <cstdint>

#include "model/generationsettings.h"
#include "model/points.h"
#include "model/toolsettings.h"
#include "tools/generate/profiles.h"

struct ObjectRecord;
struct PreviewBuffer;

// The Move Mesh options (Move Mesh Options dialog). The shape and the Push choice are
// the dispatcher's gMoveMeshKind and gMeshMovePush.
inline std::int16_t& gMeshMoveShape = gMoveMeshKind;  // 0 radial, 1 linear, 2 from path
inline std::uint8_t& gMeshMoveType = gMeshMovePush;   // 0 stretch, 1 push
// The options the Move Mesh dialog sets are model/generationsettings.h's (gMeshMoveRelativeTo, ...).
// The footprint radius (or half the band's width) and the height added in Stretch.
extern double gMeshMoveSize;
extern double gMeshMoveHeight;

std::int16_t DoMeshMoveTool(std::int16_t window, std::int32_t h, std::int32_t v);
// amplitude times the profile's y at x = u (linear between the points enclosing u); 0
// outside the profile.
double ProfileHeightAt(const ProfilePoint* points, std::int16_t last, double u, double amplitude);
// The movement of the points (movement-plane coordinates, base point at the origin):
// around the base point within the footprint polygon of sides corners turned by turn
// and scaled across by scale, or within the band along the path. mask: one byte per
// point (null: all move).
void RadialMeshMove(ObjectRecord* object, const ModelPoint& second, double turn, double scale, std::int16_t sides,
                    const ProfileRecord& profile, const std::uint8_t* mask);
void PathMeshMove(ObjectRecord* object, const ModelPoint& second, const ModelPoint* path, std::int32_t count,
                  bool closed, const ProfileRecord& profile, const std::uint8_t* mask);
// The footprint drawn while a mesh move is edited, in world coordinates from the movement
// plane (the window's active plane): Radial, one ring of gMeshMoveSides corners per
// profile point at x(k) times the size with spokes from the centre out; Linear and From
// Path, the mitred band outline at x(k) times the size for each profile point but the
// first, then the path (movement-plane points). The size is gMeshMoveSize times
// gProfileScale. 1 when the buffer cannot grow.
std::int16_t BuildMeshMovePreview(std::int16_t window, std::int32_t object, const ModelPoint& base, double turn,
                                  double scale, const ModelPoint* path, std::int16_t pathCount, bool closed,
                                  PreviewBuffer* buffer);
// The footprint of the last BuildMeshMovePreview shown moved into the destination: each
// point inside the footprint lifted to the base point's height plus the profile's
// displacement for the moved centre (Radial points also carried sideways).
void LiftMeshMovePreview(const ModelPoint& movedCentre, const PreviewBuffer* source, PreviewBuffer* destination);
