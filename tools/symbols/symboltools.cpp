/*
 * Creates symbol instances as project objects, places them from clicked or typed points, explodes
 * them into ordinary objects and edits them through dialogs. Placing reduces the points to an
 * origin, scale and world angles, which CreateInstanceObject turns into an object or takes back
 * again. Exploding reads a definition's level into the scratch window, copies it into the project
 * and then gives the copies the instance's transformation, colours and layer; gScratchLevel tells
 * whether a following like instance can reuse that reading, and a mode 2 call ends the series. The
 * explode and edit tools share one pick-and-check step, which leaves updates deferred when it
 * succeeds, so they have to reach EndDeferredUpdates.
 */
#include "tools/symbols/symboltools.h"

#include "input/snapping.h"
#include "model/windowupdates.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/windowservices.h"
#include "input/lineinput.h"
#include "materials/mapping.h"
#include "input/picking.h"
#include "input/pickqueries.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "input/snapping.h"
#include "input/symboldrag.h"
#include "model/attributerecords.h"
#include "model/clipboard.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/matrix.h"
#include "model/objectattributes.h"
#include "model/objectdirection.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/readout.h"
#include "model/symboltables.h"
#include "model/referenceplanes.h"
#include "model/toolinput.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "symbols/instanceplacement.h"
#include "symbols/instances.h"
#include "symbols/instancesettings.h"
#include "symbols/instancewalk.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "toolbox/dialogs.h"
#include "tools/edit/objectcopy.h"
#include "tools/symbols/createdefinition.h"
#include "tools/symbols/instancedialog.h"
#include "tools/symbols/previewdraw.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"

// Goes up by one for each attempt in LoadExplosionLevel, failed ones included. Five instances of
// one level exploded together add 1, not 5, as long as the scratch window keeps holding that
// level.
std::int32_t gExplosionLevelReads = 0;

namespace {

constexpr std::int16_t kSymbolMessages = 154;
// Serves both as the distance below which coordinates count as equal and as the smallest extent
// accepted as a divisor when a scale is worked out.
constexpr double kSymbolToolTolerance = 1e-6;
constexpr double kSymbolToolTwoPi = 6.283185307179586;

// Compares axis by axis, not by distance: points 0.9e-6 apart on all three axes still count as
// equal.
bool SymbolToolPointsEqual(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < kSymbolToolTolerance && std::fabs(a.y - b.y) < kSymbolToolTolerance &&
         std::fabs(a.z - b.z) < kSymbolToolTolerance;
}

// Gives null for an index outside 0..lastObject or a free slot. The pointer goes into the object
// array, so callers fetch it again after a call that may grow or move that array.
ObjectRecord* SymbolToolObject(std::int16_t window, std::int32_t object) {
  ProjectModel& p = gWindowRecords[window].project;
  if (object < 0 || object > *p.lastObject || !ObjectSlotInUse(&p.objects[object])) return nullptr;
  return &p.objects[object];
}

// Takes off or adds one turn at most, which is enough for the sum of two angles that each lie
// within one turn: 5 + 4 = 9 becomes about 2.717. A value of exactly one turn stays.
double SymbolToolWrapAngle(double a) {
  if (a > kSymbolToolTwoPi) return a - kSymbolToolTwoPi;
  if (a < -kSymbolToolTwoPi) return a + kSymbolToolTwoPi;
  return a;
}

// The window's selection as operands, or a pick at the click: false when empty.
bool SymbolToolOperands(std::int16_t window, std::int32_t h, std::int32_t v, bool* pickedHere) {
  PickList* list = gWindowRecords[window].pickList;
  *pickedHere = false;
  // An existing selection wins and the click position is then ignored. pickedHere becomes true
  // even when the pick finds nothing; callers use it to tell their own picks from the user's
  // selection.
  if (list->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, kPickObject, &local, 0);
    *pickedHere = true;
  }
  return list->last >= 0;
}

// S.11 for entries that are neither objects nor groups, else `notInstance` for a
// plain object; 0 when every object entry is an instance.
std::int16_t SymbolToolCheckOperands(std::int16_t window, std::int16_t notInstance) {
  const PickList* list = gWindowRecords[window].pickList;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    // A group entry passes unchecked here, while SymbolToolPickedInstances later collects just the
    // entries that IsObjectPick accepts.
    if (e.kind == kPickGroup) continue;
    if (!IsObjectPick(e.kind)) return 11;
    // An entry whose slot has become free gets the same message as a plain object.
    const ObjectRecord* o = SymbolToolObject(window, e.object);
    if (!o || !o->symbol) return notInstance;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance objects

std::int16_t CreateInstanceObject(std::int16_t window, std::int16_t library, std::int16_t definition,
                                  const ModelPoint* offset, const ModelPoint* scale, const ModelPoint* rotation,
                                  std::int16_t level, std::int16_t colorDisplay, std::int16_t layerDisplay,
                                  std::int16_t progress, bool draw, bool recordUndo) {
  // Appends the object first and fills it in place, because the setters below work on the record
  // itself. Whatever fails after that has to take the object out again, so the end of the function
  // has one path for success and one for removal.
  ProjectModel& p = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(4, *p.lastObject);
    return -1;
  }
  // The slot counts as part of the project from here on, so the failed allocation below has to
  // lower lastObject again before it returns.
  const std::int32_t index = ++*p.lastObject;
  ObjectRecord* o = &p.objects[index];
  o->symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
  if (!o->symbol) {
    --*p.lastObject;
    ReportMemoryError(4, 1);
    return -1;
  }
  // Runs before the fields are filled in, so that it cannot overwrite the caller's values.
  InitSymbolInstanceRecord(o->symbol);
  o->layer = gWindowRecords[window].layers ? gWindowRecords[window].layers->activeLayer : 0;
  o->symbol->offset = *offset;
  o->symbol->scale = *scale;
  o->symbol->rotation = *rotation;
  // Detail level, colour display and layer display share this word. It starts empty and the three
  // setters below fill in their parts.
  o->symbol->flags = 0;
  std::int16_t entry = -1;
  std::int16_t err = FindOrAddReferenceByIndex(window, library, definition, &entry);
  bool placed = false;
  if (!err) {
    // The instance wears the colour chosen in the Colors palette, as any new object does.
    if (const WindowColorTable* colors = gWindowRecords[window].colorTable)
      SetObjectAttributeShort(o, colors->currentColor, kTagColor);
    AddNewObjectToGroupTree(window);
    // Fetched again because adding the node may have moved the object array.
    o = &p.objects[index];
    o->symbol->reference = entry;
    // The reference has to be in place before the level is set, since the level belongs to the
    // definition it names. The first error skips the remaining setters and is the one returned.
    err = SetInstanceDetailLevel(window, o->symbol, level, progress);
    if (!err) err = SetInstanceColorDisplay(window, o->symbol, colorDisplay, progress);
    if (!err) err = SetInstanceLayerDisplay(window, o->symbol, layerDisplay, progress);
    // Success also needs a live definition whose level holds at least one object. With a count of
    // 0 the object is removed below and err, still 0, is returned, so a result of 0 does not prove
    // that an object was made.
    const SymbolDefinition* d = LiveDefinition(window, library, definition);
    placed = !err && d && level >= 0 && level <= 2 && d->levels[level].objectCount > 0;
  }
  if (placed) {
    if (draw) DrawNewObjectInViews(window, index);
    if (recordUndo) RecordUndoStep(window, kStepCreated, index);
    return 0;
  }
  o = &p.objects[index];
  // The node goes before the object, and groupNode is cleared, so that the group tree keeps no
  // node for a deleted object.
  if (o->groupNode >= 0) RemoveGroupNode(p.groupNodes, o->groupNode);
  o->groupNode = -1;
  DeleteObject(window, index, 0);
  return err;
}

// ---------------------------------------------------------------------------------------------
// Placing

namespace {

// The angles of the turn about the plane's z axis, seen in the world: Z(angle) × the
// plane's plane-to-world turn, with a half turn about x first when `halfTurn`.
ModelPoint PlacementWorldAngles(const ReferencePlane* plane, double angle, bool halfTurn) {
  // Points are row vectors here (the translation sits in row 3), so the left factor of a product
  // acts first: half turn, then the angle, then the plane. An angle of 30 degrees on a plane
  // itself turned 90 degrees about z gives 120 degrees about z. Without a plane the turn is about
  // the world's z axis.
  Matrix4 turn;
  SymbolToolRotation(ModelPoint{0, 0, angle}, &turn);
  if (halfTurn) {
    Matrix4 half, turned;
    SymbolToolRotation(ModelPoint{kSymbolToolTwoPi / 2, 0, 0}, &half);
    MultiplyMatrices(&half, &turn, &turned);
    turn = turned;
  }
  if (plane) {
    Matrix4 toWorld = plane->planeToWorld, turned;
    // The plane's position is dropped, as the angles alone are wanted; the instance's offset comes
    // from the placement points.
    toWorld.m[3][0] = toWorld.m[3][1] = toWorld.m[3][2] = 0;
    MultiplyMatrices(&turn, &toWorld, &turned);
    turn = turned;
  }
  ModelPoint origin, scales, angles;
  DecomposeMatrix(&turn, &origin, &scales, &angles);
  return angles;
}

}  // namespace

// Uses the current library's current definition at the palette's detail level. Method 1 takes size
// and turn from two points, method 2 takes them from the input with the plane found from the
// points, and other methods take one point with the option settings. The result is 6 after a
// message, 0 with nothing placed when there are too few points, else that of CreateInstanceObject.
std::int16_t PlaceInstanceAtPoints(std::int16_t window, std::int16_t method, const ModelPoint* points,
                                   std::int16_t count, const PlacementInput& input) {
  SymbolLibraryTable* table = LibraryTableOf(window);
  SymbolLibrary* library = table ? OpenLibrary(window, table->currentLibrary) : nullptr;
  if (!library) {
    ShowError(kSymbolMessages, 4);
    return 6;
  }
  const std::int16_t level = gSymbolsDetailLevel;
  SymbolDefinition* d = LiveDefinition(window, table->currentLibrary, library->currentDefinition);
  // Bit n of the definition's flags stands for level n: level 2 needs flags with bit value 4 set,
  // since 4 >> 2 is 1.
  if (!d || level < 0 || level > 2 || !((d->flags >> level) & 1)) {
    ShowError(kSymbolMessages, 6);
    return 6;
  }
  // A negative count is refused with its own message; a count of 0 passes here and is dealt with
  // in CreateInstanceObject.
  if (d->levels[level].objectCount < 0) {
    ShowError(kSymbolMessages, 21);
    return 6;
  }
  // The x, y and z differences between these two points are the extents the placement is measured
  // against, so the methods below test them before using them.
  const ModelPoint o = d->levels[level].origin, hp = d->levels[level].scalePoint;
  const InstancePlacementOptions& opts = gInstancePlacementOptions;
  // The option settings are the starting values. Methods 1 and 2 replace the angles, and the scale
  // where the input or the points supply one.
  ModelPoint origin{}, scale{opts.scale[0], opts.scale[1], opts.scale[2]};
  ModelPoint angles{opts.rotation[0], opts.rotation[1], opts.rotation[2]};
  const bool model = gWindowRecords[window].kind == kModelWindowKind;
  const ReferencePlane* active = model ? SymbolToolPlane(window) : nullptr;
  if (method == 1) {
    // The x extent is the divisor for the scale below. A scale point straight above the origin
    // point is therefore refused although the two points differ.
    if (SymbolToolPointsEqual(o, hp) || std::fabs(hp.x - o.x) < kSymbolToolTolerance) {
      ShowError(kSymbolMessages, 7);
      return 6;
    }
    if (count < 2) return 0;
    // Bit 0 belongs to the second point, points[1]; the first point has no bit.
    const bool typedSecond = (input.typedPoints & 1) != 0;
    // Coinciding points give neither a size nor a direction, so they are accepted just when both
    // values were typed or the second point was.
    if (input.typedValues < 2 && !typedSecond && SymbolToolPointsEqual(points[0], points[1])) {
      ShowError(kSymbolMessages, 8);
      return 6;
    }
    origin = points[0];
    // Two typed values set the scale outright, and otherwise the distance does. A typed second
    // point with fewer than two typed values leaves the options' scale standing.
    if (input.typedValues >= 2) {
      scale = {input.scale.x, input.scale.x, input.scale.x};
    } else if (!typedSecond) {
      const double dx = points[1].x - points[0].x, dy = points[1].y - points[0].y, dz = points[1].z - points[0].z;
      // With the definition's points at x 0 and 2, clicks at (0, 0, 0) and (3, 4, 0) give 5 / 2 =
      // 2.5 on all axes. The divisor keeps its sign: a scale point at x -2 gives -2.5, which still
      // carries it towards the second click.
      const double s = std::sqrt(dx * dx + dy * dy + dz * dz) / (hp.x - o.x);
      scale = {s, s, s};
    }
    double turn = input.angle;
    // A single typed value is enough to make input.angle count; the direction of the points is
    // used just when nothing was typed.
    if (input.typedValues == 0) {
      // Copies are converted because points[0] itself has to stay in world coordinates as the
      // instance's origin. The angle is measured in the active plane: a direction of (3, 4) there
      // gives about 0.927 radians. Outside a model there is no plane and the coordinates are used
      // as they are.
      ModelPoint a = points[0], b = points[1];
      if (active) {
        WorldToPlane(active, &a, false);
        WorldToPlane(active, &b, false);
      }
      turn = std::atan2(b.y - a.y, b.x - a.x);
    }
    angles = PlacementWorldAngles(active, turn, false);
  } else if (method == 2) {
    // All the extents a scale factor is divided by must be usable; the z extent matters in a model
    // window alone.
    if (std::fabs(hp.x - o.x) < kSymbolToolTolerance || std::fabs(hp.y - o.y) < kSymbolToolTolerance ||
        (model && std::fabs(hp.z - o.z) < kSymbolToolTolerance)) {
      ShowError(kSymbolMessages, 9);
      return 6;
    }
    if (count < 2) return 0;
    // A pair is distinct when its later point was typed.
    const auto apart = [&](int k) {
      // Bit k - 1 belongs to points[k]: a typedPoints of 2 makes points[1] and points[2] count as
      // apart even when they coincide.
      return ((input.typedPoints >> (k - 1)) & 1) || !SymbolToolPointsEqual(points[k - 1], points[k]);
    };
    // Later pairs are tested just when their points exist, and the fourth point in a model alone.
    // Two typed values make the whole test unnecessary.
    if (input.typedValues < 2 && (!apart(1) || (count > 2 && !apart(2)) || (count > 3 && model && !apart(3)))) {
      ShowError(kSymbolMessages, 10);
      return 6;
    }
    origin = points[0];
    scale = input.scale;
    // The input showed the instance on the plane through the first three points, its x
    // axis towards the third, when the third was clicked; else on the active plane.
    ReferencePlane through{};
    // May be pointed at the local plane below, which therefore has to stay alive until
    // PlacementWorldAngles has read it.
    const ReferencePlane* plane = active;
    // Three points define a plane only when they are distinct and not on one line. Bit value 2
    // marks the third point as typed, which keeps the active plane.
    if (model && active && count > 2 && !(input.typedPoints & 2) &&
        !SymbolToolPointsEqual(points[2], points[0]) && !SymbolToolPointsEqual(points[1], points[0]) &&
        !PointsCollinear(&points[1], &points[0], &points[2])) {
      // Starts as a copy of the active plane so that its other fields are filled. The axes come
      // next, and the frame is computed from them, in that order.
      through = *active;
      BuildPlaneAxes(through.axes, &points[2], &points[0], &points[1]);
      ComputePlaneFrame(&through);
      through.planeCode = kPlaneCodeArbitrary;
      plane = &through;
    }
    // That plane's normal lies against the click order, so the y and z factors come out
    // negative together: they are made positive with a half turn about x, the instance
    // unchanged.
    const bool halfTurn = plane == &through && scale.y < 0 && scale.z < 0;
    if (halfTurn) scale.y = -scale.y, scale.z = -scale.z;
    angles = PlacementWorldAngles(plane, input.angle, halfTurn);
  } else {
    if (count < 1) return 0;
    origin = points[0];
    // The options' rotation is rewritten in place relative to the plane in a model window;
    // elsewhere it is used as given.
    if (model) PlaneRelativeInstanceVector(window, true, false, &angles);
  }
  // The instance is drawn and gets its undo step in this call, so callers add neither.
  return CreateInstanceObject(window, table->currentLibrary, library->currentDefinition, &origin, &scale, &angles,
                              level, opts.colorDisplay, opts.layerDisplay, 1, true, true);
}

// Gathers the points for the chosen method and hands them to PlaceInstanceAtPoints, which does the
// final checks and shows the messages.
void DoPlaceSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!SymbolToolIsModel(window)) return;
  const std::int16_t method = gInstancePlacementOptions.method;
  std::vector<ModelPoint> points;
  PlacementInput input;
  // In the face snap modes the face snapped under the cursor is the plane the instance
  // stands on.
  std::int16_t previousCode = -1;
  // Has to come before the point is tracked, because the snapped face becomes the plane that both
  // the tracking and the placement use. The method test comes first, so the other methods leave
  // the planes alone.
  const bool onFace = method == 0 && ApplyPendingSnap(window, &previousCode) != 0;
  if (method == 0) {
    // Typed coordinates come first; a plane given by its normal places on the plane itself.
    ModelPoint world{};
    double typed[3];
    if (TakeTypedCoordinates(typed))
      world = {typed[0], typed[1], typed[2]};
    else
      TrackCursorPointOnPlane(window, h, v, 1, &world);
    ShowCursorCoordinates(&world, nullptr, 1);
    points.push_back(world);
  } else {
    // The checks on the definition come before any input.
    SymbolLibraryTable* table = LibraryTableOf(window);
    SymbolLibrary* library = OpenLibrary(window, table->currentLibrary);
    SymbolDefinition* d = library ? LiveDefinition(window, table->currentLibrary, library->currentDefinition) : nullptr;
    const std::int16_t level = gSymbolsDetailLevel;
    // When a check here or below fails, no input is asked for and points stays empty.
    // PlaceInstanceAtPoints is still called: it repeats the checks ahead of its point count and so
    // shows the matching message.
    if (library && d && level >= 0 && level <= 2 && ((d->flags >> level) & 1) && d->levels[level].objectCount >= 0) {
      const ModelPoint o = d->levels[level].origin, hp = d->levels[level].scalePoint;
      const bool bad = method == 1 ? std::fabs(hp.x - o.x) < kSymbolToolTolerance
                                   : std::fabs(hp.x - o.x) < kSymbolToolTolerance ||
                                         std::fabs(hp.y - o.y) < kSymbolToolTolerance ||
                                         std::fabs(hp.z - o.z) < kSymbolToolTolerance;
      if (!bad) {
        PointPairList list{-1, 0, nullptr, nullptr};
        std::int32_t startDouble = 0, closed = 0;
        // The input kind is a global setting, so the previous one is put back straight after
        // tracking, whatever the tracking returned.
        const std::int16_t previousKind = gToolInputKind;
        gToolInputKind = method == 1 ? kTwoPointPlacement : kFourPointPlacement;
        const std::int16_t got = TrackShapeInput(window, h, v, &list, &startDouble, &closed, 0, 0);
        gToolInputKind = previousKind;
        for (std::int16_t i = 0; got && i <= list.last; ++i) points.push_back(list.points[i]);
        FreePointPairArrays(&list);
        // Counts the two low bits: a gPlacementTyped of 1 or 2 gives 1, and 3 gives 2. Which one
        // of the two was typed is lost here.
        input.typedValues = static_cast<std::int16_t>((gPlacementTyped & 1) + ((gPlacementTyped >> 1) & 1));
        input.typedPoints = gPlacementTypedPoints;
        // Scale, angle and typed flags are left in globals by the tracking and are copied here
        // before other input can change them.
        input.scale = ModelPoint{gPlacementScale[0], gPlacementScale[1], gPlacementScale[2]};
        input.angle = gPlacementAngle;
        // Too few points after tracking means there is nothing to place, and the tool ends without
        // a message. No planes need restoring on this exit, since onFace is false for these
        // methods.
        if (points.size() < 2) {
          VerifyOpenLibraries(window);
          return;
        }
      }
    }
  }
  PlaceInstanceAtPoints(window, method, points.data(), static_cast<std::int16_t>(points.size()), input);
  // Comes after the placement, which still reads the face's plane as the active one.
  if (onFace) RestoreReferencePlanes(window, previousCode);
  VerifyOpenLibraries(window);
}

// ---------------------------------------------------------------------------------------------
// Exploding

namespace {

// An exploded object's colours by the instance's colour display: 0 the instance's colour
// and no face colours; 1 or 2 the level's colour map applied to the level object's own
// colours, the instance's colour for the object where the map has no entry, face
// colours removed where it has none.
void ExplodedObjectColors(ObjectRecord* target, const ObjectRecord* levelObject, std::int16_t colorDisplay,
                          std::int16_t instanceColor, const SymbolLevel& level) {
  // Colours count from 1 and the map from 0: colour 3 reads colorMap[2]. The result is 0, meaning
  // no entry, for a missing map, a colour outside it or an entry below 1.
  const auto mapped = [&](std::int16_t color) -> std::int16_t {
    const std::int32_t index = color - 1;
    if (!level.colorMap || index < 0 || index >= level.colorCount || level.colorMap[index] < 1) return 0;
    return level.colorMap[index];
  };
  if (colorDisplay == 0) {
    SetObjectAttributeShort(target, instanceColor, kTagColor);
  } else {
    const std::int16_t own = mapped(GetObjectAttributeShort(levelObject, kTagColor));
    SetObjectAttributeShort(target, own ? own : instanceColor, kTagColor);
  }
  for (std::int32_t f = 0; f <= target->lastFace; ++f) {
    // A copy's face beyond the level object's last one has no source colour and is treated as
    // uncoloured.
    const std::int16_t face = f <= levelObject->lastFace ? GetFaceAttributeShort(levelObject, f, kTagColor, 0) : 0;
    // Nothing is written where neither side has a face colour, so such faces gain no attribute.
    if (!face && !GetFaceAttributeShort(target, f, kTagColor, 0)) continue;
    SetFaceAttributeShort(target, f, colorDisplay == 0 ? 0 : mapped(face), kTagColor);
  }
  // The level object's decals are mapped the same way (a decal holds its colour as a
  // 0-based style); one beyond the map takes the instance's colour.
  if (colorDisplay == 0) return;
  auto decals = std::make_unique<DecalList>();
  if (GetObjectDecals(levelObject, levelObject->ring, decals.get()) != 0 || decals->count <= 0) return;
  for (std::int16_t k = 0; k < decals->count && k < kMaxDecals; ++k) {
    // A style of 4 is colour 5 and reads colorMap[4]; if that entry is 9, the new style is 8.
    const std::int16_t own = mapped(static_cast<std::int16_t>(decals->decals[k].style + 1));
    // Without a map entry the instance's colour is used, or colour 1 if that is not positive, so
    // the style cannot fall below 0.
    decals->decals[k].style = static_cast<std::int16_t>((own ? own : instanceColor > 0 ? instanceColor : 1) - 1);
  }
  SetObjectDecals(target, &target->ring, decals.get());
}

// With colour display 0 an exploded object wears the instance's texture mapping (none
// when it has none) and, with a mapping, its decals on every face; face mappings go.
void ExplodedObjectMapping(ObjectRecord* target, const TextureMapping* mapping, const DecalList* decals) {
  // A null mapping takes away what the level object brought along; the same call with null clears
  // the faces next.
  SetTextureMapping(target, &target->ring, mapping, 0);
  for (std::int32_t f = 0; target->faces && f <= target->lastFace; ++f)
    SetTextureMapping(target, &target->faces[f].ring, nullptr, 0);
  SetObjectDecals(target, &target->ring, decals);
  // All faces are written, with 0 when there are decals and -1 when there are none, so none keeps
  // the value copied from the level object.
  for (std::int32_t f = 0; f <= target->lastFace; ++f) SetFaceAttributeLong(target, f, decals ? 0 : -1, kTagFaceDecal);
}

// The level the scratch window holds for a group of explosions.
struct ScratchLevel {
  // The -1 values match no real level, so a reset record forces a new reading.
  std::int16_t library = -1, definition = -1, level = -1;
};
// Set at the very end of a successful LoadExplosionLevel and reset at its start and by a mode 2
// explosion. A reading that fails part way therefore cannot be mistaken for a usable one.
ScratchLevel gScratchLevel;

// A level body without a group tree still gets its root: every object that has no node
// of its own is put under it.
std::int16_t WrapTopLevelInGroup(std::int16_t scratch) {
  ProjectModel& p = gWindowRecords[scratch].project;
  // A negative last node means there is no tree at all; node 0 then becomes the root that the
  // objects are hung under.
  if (*p.lastGroupNode < 0) {
    if (GrowGroupNodes(scratch, 1)) return -1;
    *p.lastGroupNode = 0;
    InsertGroupNode(scratch, p.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
  }
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    const std::int32_t node = o.groupNode;
    // A node is accepted only if it lies in range, is an object node and points back at this very
    // object. An index that fails one of these tests is treated as having no node.
    if (node >= 0 && node <= *p.lastGroupNode && p.groupNodes[node].kind == kNodeObject && p.groupNodes[node].item == i)
      continue;
    // Room is made before each insertion. The node array may move then, which is why it is reached
    // through p and no pointer into it is kept.
    if (GrowGroupNodes(scratch, 1)) return -1;
    const std::int32_t added = ++*p.lastGroupNode;
    InsertGroupNode(scratch, p.groupNodes, added, kNodeObject, 0, i, -1, 0);
  }
  return 0;
}

// Mode 1's reading of the level into the scratch window, placed at its origin, with its
// nested instances bound to the project's references and its top-level groups (and
// single objects) selected: 0, 8 for a nested reference the project cannot resolve, or
// another error.
std::int16_t LoadExplosionLevel(std::int16_t window, std::int16_t library, std::int16_t definition,
                                std::int16_t level) {
  const std::int16_t scratch = kScratchProjectSlot;
  // Reset before anything is touched, so that an error return further down leaves no claim about
  // the scratch window.
  gScratchLevel = ScratchLevel{};
  ClearWindowModel(scratch);
  ClearPickList(scratch, gWindowRecords[scratch].pickList, 0);
  ++gExplosionLevelReads;
  std::int16_t err = ReadSymbolLevel(window, library, definition, level, scratch, 1, false, 0x1E146);
  if (err) return err;
  // Has to come before the selection below, which picks top-level groups and so depends on a root
  // with all objects under it.
  if (WrapTopLevelInGroup(scratch)) {
    ReportMemoryError(kPartGroupNodes, *gWindowRecords[scratch].project.lastGroupNode);
    return -1;
  }
  // Looked up after the reading, so the pointers do not have to survive it.
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!d || !l) return kInstanceNoDefinition;
  const ModelPoint origin = d->levels[level].origin;
  TranslateWindowModel(scratch, &origin);
  // A nested instance names its definition in the level's own table and lives in the same
  // library; the copy into the project binds it by these names.
  ProjectModel& sp = gWindowRecords[scratch].project;
  SymbolReferenceTable* refs = ReferenceTableOf(scratch);
  for (std::int32_t i = 0; i <= *sp.lastObject; ++i) {
    const SymbolInstanceRecord* s = sp.objects[i].symbol;
    // Plain objects and free slots have no reference to bind.
    if (!s || !ObjectSlotInUse(&sp.objects[i])) continue;
    // A reference index outside the level's own table stops the whole explosion before anything
    // has been copied to the project.
    if (!refs || s->reference < 0 || s->reference > refs->lastEntry) return kInstanceNoDefinition;
    SymbolReference& r = refs->entries[s->reference];
    std::strncpy(r.libraryName, l->name, kSymbolNameSize - 1);
    // strncpy writes no end mark when the name fills the field, so one is set here.
    r.libraryName[kSymbolNameSize - 1] = 0;
    std::int16_t entry = -1;
    // Adds the name pair to the project's table, not the scratch window's. The entry can exist
    // without having been resolved, which is why its two indices are tested next.
    if ((err = FindOrAddSymbolReference(window, r.libraryName, r.definitionName, &entry))) return err;
    const SymbolReference& bound = ReferenceTableOf(window)->entries[entry];
    if (bound.libraryIndex < 0 || bound.definitionIndex < 0) return kInstanceNoDefinition;
  }
  // This selection is what CopySelectionToProject copies; a result of 0 counts as failure.
  if (!SelectAllObjects(scratch, 0, 0, kPickGroup)) return -1;
  gScratchLevel = ScratchLevel{library, definition, level};
  return 0;
}

// A copy that ran out of memory part way leaves nothing behind: the nodes it added under
// the parent go with their subtrees, and the objects from the first new one.
void DropPartialCopy(std::int16_t window, std::int32_t parent, std::int32_t lastNodeBefore, std::int32_t first) {
  ProjectModel& p = gWindowRecords[window].project;
  std::vector<std::int32_t> added;
  const GroupNode* nodes = p.groupNodes;
  // The children form a list linked by next that may close on its first member, so reaching that
  // one ends the walk. The count k ends it as well if the links were damaged. Nodes are gathered
  // first and removed afterwards, because removal changes the links being followed.
  for (std::int32_t c = nodes[parent].item, k = 0; c >= 0 && k <= *p.lastGroupNode; ++k) {
    // Node indices above the old last one were added by the copy.
    if (c > lastNodeBefore) added.push_back(c);
    c = nodes[c].next;
    if (c == nodes[parent].item) break;
  }
  for (std::int32_t node : added) RemoveGroupNode(p.groupNodes, node);
  for (std::int32_t i = first; i <= *p.lastObject; ++i) {
    // The nodes went with their subtrees above, so the objects must no longer refer to them when
    // they are deleted.
    p.objects[i].groupNode = -1;
    DeleteObject(window, i, 0);
  }
  *p.lastObject = first - 1;
  bool free = true;
  // The node count shrinks back only if all slots past the old end are free; a single one in use
  // keeps the whole range.
  for (std::int32_t n = lastNodeBefore + 1; n <= *p.lastGroupNode; ++n) free = free && p.groupNodes[n].kind == kNodeFree;
  if (free) *p.lastGroupNode = lastNodeBefore;
}

}  // namespace

// Mode 1 reads the level anew, mode 0 reuses the scratch window if it still holds it, and mode 2
// empties it and ends the series, with the other arguments unused. New objects run from first to
// last, with last below first when none came. The instance itself stays; the caller removes it.
// Returns 0, 19 for something that is no instance, -1 for lack of memory, or another error.
std::int16_t ExplodeInstanceObject(std::int16_t window, std::int32_t object, std::int16_t mode,
                                   std::int32_t* first, std::int32_t* last, bool* roundingDropped) {
  const std::int16_t scratch = kScratchProjectSlot;
  if (mode == 2) {
    ClearWindowModel(scratch);
    ClearPickList(scratch, gWindowRecords[scratch].pickList, 0);
    gScratchLevel = ScratchLevel{};
    return 0;
  }
  ProjectModel& p = gWindowRecords[window].project;
  *first = *p.lastObject + 1;
  *last = *p.lastObject;
  ObjectRecord* io = SymbolToolObject(window, object);
  if (!io || !io->symbol) return 19;
  // The instance's data is copied out before the explosion, because adding objects to the project
  // can move the array that io points into.
  const SymbolInstanceRecord instance = *io->symbol;
  const std::int16_t instanceLayer = io->layer;
  const std::int16_t instanceColor = GetObjectAttributeShort(io, kTagColor);
  const std::int16_t colorDisplay = static_cast<std::int16_t>((instance.flags & kInstanceColorMask) >> 8);
  TextureMapping instanceMapping{};
  const bool hasMapping = GetTextureMapping(io, io->ring, &instanceMapping) == 0;
  auto instanceDecals = std::make_unique<DecalList>();
  // Decals are looked for only if there is a mapping, as the copies take the instance's decals
  // together with its mapping.
  const bool hasDecals = hasMapping && GetObjectDecals(io, io->ring, instanceDecals.get()) == 0 && instanceDecals->count > 0;
  // Signed factors are compared, so (2, -2, 2) counts as non-uniform. Testing y and z against x
  // covers the third pair too.
  const bool nonUniform = std::fabs(instance.scale.x - instance.scale.y) > kSymbolToolTolerance ||
                          std::fabs(instance.scale.x - instance.scale.z) > kSymbolToolTolerance;
  const int negatives = (instance.scale.x < 0) + (instance.scale.y < 0) + (instance.scale.z < 0);
  Matrix4 m;
  BuildInstanceMatrix(&instance, &m);
  const std::int16_t level = static_cast<std::int16_t>(instance.flags & kInstanceLevelMask);
  SymbolDefinition* d = nullptr;
  std::int16_t err = GetInstanceDefinition(window, &instance, 1, &d, 1);
  if (err) return err;
  if (!d) return kInstanceNoDefinition;
  const SymbolReference& r = ReferenceTableOf(window)->entries[instance.reference];
  // Taken after GetInstanceDefinition has succeeded, and kept as plain numbers because loading
  // nested references below can change the table.
  const std::int16_t library = r.libraryIndex, definition = r.definitionIndex;
  // A group goes on with the level the scratch window holds; anything that emptied it
  // since (a nested level loaded through it) has it read again.
  const bool held = gScratchLevel.library == library && gScratchLevel.definition == definition &&
                    gScratchLevel.level == level && *gWindowRecords[scratch].project.lastObject >= 0;
  if (mode == 1 || !held) {
    if ((err = LoadExplosionLevel(window, library, definition, level))) return err;
  }
  // Each level object carries its own index through the copy in its kind field.
  ProjectModel& sp = gWindowRecords[scratch].project;
  const std::int32_t count = *sp.lastObject + 1;
  if (count <= 0) return 0;
  std::unique_ptr<std::int16_t[]> kept(new (std::nothrow) std::int16_t[static_cast<std::size_t>(count)]);
  // The tag has 16 bits, so a level with more than 65535 objects is refused. The non-throwing
  // allocation is what makes the null test work.
  if (!kept || count > 0xFFFF) {
    ReportMemoryError(1604, 1);
    return -1;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    kept[static_cast<std::size_t>(i)] = sp.objects[i].flagsWord;
    // Index 40000 is stored as -25536 and comes back as 40000 through the unsigned cast in the
    // loop below.
    sp.objects[i].flagsWord = static_cast<std::int16_t>(static_cast<std::uint16_t>(i));
  }
  // Gives the scratch objects their own flags back. It has to run after the copy on success and
  // failure alike, since the scratch level may serve the next instance.
  auto untag = [&] {
    for (std::int32_t i = 0; i < count; ++i) sp.objects[i].flagsWord = kept[static_cast<std::size_t>(i)];
  };
  // The copies take the project's active layer on the way: each gets its own below, and
  // the level's layers are not added to the project.
  LayerList* layers = gWindowRecords[window].layers;
  const std::int16_t layerFlags = layers ? layers->flags : 0;
  if (layers) layers->flags = static_cast<std::int16_t>(layers->flags | kLayersPasteOnActive);
  // Taken before the copy, as DropPartialCopy tells new nodes from old ones by these values.
  const std::int32_t parent = CurrentGroupOf(window), lastNodeBefore = *p.lastGroupNode;
  const std::int16_t copied = CopySelectionToProject(scratch, window);
  if (layers) layers->flags = layerFlags;
  untag();
  *last = *p.lastObject;
  if (!copied) {
    DropPartialCopy(window, parent, lastNodeBefore, *first);
    *last = *p.lastObject;
    return -1;
  }
  // Looked up again, so that the pointer obtained before the reading and the copying is not relied
  // on.
  d = LiveDefinition(window, library, definition);
  if (!d) return kInstanceNoDefinition;
  const SymbolLevel& source = d->levels[level];
  const bool definitionLayers = instance.flags & kInstanceDefinitionLayers;
  for (std::int32_t i = *first; i <= *last; ++i) {
    ObjectRecord* o = SymbolToolObject(window, i);
    if (!o) continue;
    const std::int32_t tag = static_cast<std::uint16_t>(o->flagsWord);
    // A value beyond the level's count cannot be a tag from this copy, so that object is passed
    // over.
    if (tag >= count) continue;
    const ObjectRecord* levelObject = &sp.objects[tag];
    // A nested instance stays an instance: its record takes the change where a plain object has
    // its geometry transformed. A nested x factor of 2 under an instance factor of 3 becomes 6.
    if (SymbolInstanceRecord* nested = o->symbol) {
      TransformPoint(&m, &nested->offset);
      nested->rotation.x = SymbolToolWrapAngle(nested->rotation.x + instance.rotation.x);
      nested->rotation.y = SymbolToolWrapAngle(nested->rotation.y + instance.rotation.y);
      nested->rotation.z = SymbolToolWrapAngle(nested->rotation.z + instance.rotation.z);
      nested->scale.x *= instance.scale.x, nested->scale.y *= instance.scale.y, nested->scale.z *= instance.scale.z;
    } else {
      // Done before the transformation, and noted so that the tool can tell the user once at the
      // end. Uniform scaling keeps the rounding controls.
      if (nonUniform && o->rounding) {
        FreeRoundingRecord(o);
        *roundingDropped = true;
      }
      TransformObject(window, i, &m, 0, 0);
      o = SymbolToolObject(window, i);
      // An odd number of negative factors mirrors the object and turns its direction round, so it
      // is reversed: (-1, 1, 1) needs it, while (-1, -1, 1) is a plain half turn and does not.
      if (negatives & 1) ReverseObjectDirection(i, o);
    }
    // The tag has served its purpose by now, and the level object's real flags take its place.
    o->flagsWord = kept[static_cast<std::size_t>(tag)];
    ExplodedObjectColors(o, levelObject, colorDisplay, instanceColor, source);
    // With the other colour displays the copy keeps the mapping it brought from the level.
    if (colorDisplay == 0)
      ExplodedObjectMapping(o, hasMapping ? &instanceMapping : nullptr, hasDecals ? instanceDecals.get() : nullptr);
    o->layer = MapDefinitionLayer(window, instanceLayer, definitionLayers ? 1 : 0, &source, levelObject->layer);
  }
  // A nested instance's own level is set again last: loading it may go through the
  // scratch window, which the loop above reads.
  for (std::int32_t i = *first; i <= *last; ++i) {
    ObjectRecord* o = SymbolToolObject(window, i);
    if (!o || !o->symbol) continue;
    const std::int16_t nestedLevel = static_cast<std::int16_t>(o->symbol->flags & kInstanceLevelMask);
    // The level was saved just above, so the word can be cleared and built anew. The nested
    // instance keeps its own detail level but takes over the colour and layer display of the
    // instance that held it.
    o->symbol->flags = 0;
    SetInstanceDetailLevel(window, o->symbol, nestedLevel, 1);
    // Looked up again before each setter, since the one before may have loaded a level and moved
    // the objects.
    if ((o = SymbolToolObject(window, i)) && o->symbol) SetInstanceColorDisplay(window, o->symbol, colorDisplay, 1);
    if ((o = SymbolToolObject(window, i)) && o->symbol)
      SetInstanceLayerDisplay(window, o->symbol, definitionLayers ? 1 : 0, 1);
  }
  return 0;
}

// The instances a symbol tool works on, picked by its click or before it and checked with
// the tool's message; the message number shown (the click's own picks dropped), or 0 with
// the updates deferred.
static std::int16_t SymbolToolPickedInstances(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t checkCode,
                                              bool* pickedHere, std::vector<std::int32_t>* instances) {
  if (!SymbolToolOperands(window, h, v, pickedHere)) {
    ShowError(kSymbolMessages, 11);
    return 11;
  }
  PickList* list = gWindowRecords[window].pickList;
  const std::int16_t bad = SymbolToolCheckOperands(window, checkCode);
  if (bad) {
    ShowError(kSymbolMessages, bad);
    // Drops just what this click picked; a selection made beforehand stays for the user to
    // correct.
    if (*pickedHere) ClearPickList(window, list, 1);
    return bad;
  }
  // Placed after the last error return: a caller that gets a message number must not end the
  // updates, and one that gets 0 must.
  BeginDeferredUpdates(window);
  // The object indices are copied out because the tools change objects and the pick list while
  // they work.
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (IsObjectPick(list->entries[i].kind)) instances->push_back(list->entries[i].object);
  return 0;
}

// Explodes instances that share a reference and detail level in one series, so that their level is
// read once. For instances of A, B and A at one level, the first pass handles the first and third
// and the second pass the B. Returns 0 or the number of the message shown.
std::int16_t ExplodeInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!SymbolToolIsModel(window)) return 0;
  bool pickedHere = false;
  std::vector<std::int32_t> instances;
  if (const std::int16_t bad = SymbolToolPickedInstances(window, h, v, 19, &pickedHere, &instances)) return bad;
  PickList* list = gWindowRecords[window].pickList;
  std::vector<bool> done(instances.size(), false);
  std::vector<std::int32_t> created;
  std::int32_t steps = 0;
  bool roundingDropped = false, missingShown = false;
  ProjectModel& p = gWindowRecords[window].project;
  for (std::size_t a = 0; a < instances.size(); ++a) {
    if (done[a]) continue;
    const SymbolInstanceRecord* key = p.objects[instances[a]].symbol;
    // Copied because the key's pointer does not outlast the first explosion, which can move the
    // object array.
    const std::int16_t reference = key->reference;
    const std::int32_t level = key->flags & kInstanceLevelMask;
    // Stays 1 until an explosion in this series succeeds, so that after an error the level is read
    // again.
    std::int16_t mode = 1;
    for (std::size_t b = a; b < instances.size(); ++b) {
      const SymbolInstanceRecord* s = p.objects[instances[b]].symbol;
      if (done[b] || !s || s->reference != reference || (s->flags & kInstanceLevelMask) != level) continue;
      // Marked before the attempt, so that an instance that fails is not tried a second time.
      done[b] = true;
      // Recorded before the explosion changes the tree. It is counted at once because it stays
      // recorded even when the explosion fails.
      RecordUndoStep(window, kStepGroupTree, 0);
      ++steps;
      std::int32_t first = 0, last = -1;
      const std::int16_t err = ExplodeInstanceObject(window, instances[b], mode, &first, &last, &roundingDropped);
      if (err) {
        // One message covers all missing definitions of a run, however many instances are
        // affected.
        if ((err == kInstanceLevelMissing || err == kInstanceNoLibrary || err == kInstanceNoDefinition) &&
            !missingShown) {
          ShowError(kSymbolMessages, 13);
          missingShown = true;
        }
        // An instance that could not be exploded stays in the project as it was.
        continue;
      }
      mode = 0;
      // Comes before the node and the object are removed, while there is still something to
      // record.
      RecordUndoStep(window, kStepObjectRemoved, instances[b]);
      ++steps;
      ObjectRecord& io = p.objects[instances[b]];
      if (io.groupNode >= 0) RemoveGroupNode(p.groupNodes, io.groupNode);
      io.groupNode = -1;
      DeleteObject(window, instances[b], 1);
      for (std::int32_t n = first; n <= last; ++n) {
        DrawNewObjectInViews(window, n);
        RecordUndoStep(window, kStepCreated, n);
        ++steps;
        created.push_back(n);
      }
    }
  }
  // Ends the last series and empties the scratch window; the object index and the null pointers
  // are not looked at in this mode.
  ExplodeInstanceObject(window, -1, 2, nullptr, nullptr, nullptr);
  // Joins the steps so that one undo takes back the whole tool: one instance exploded into three
  // objects makes 1 + 1 + 3 = 5.
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  ClearPickList(window, list, 1);
  // A selection made beforehand is replaced by the new objects, while a click's own pick leaves
  // nothing selected.
  if (!pickedHere) {
    for (std::int32_t n : created) {
      std::int16_t at = -1;
      AddToPickList(window, list, 0, 0, 0, 0, kPickObject, n, -1, &at);
    }
  }
  EndDeferredUpdates(window);
  // Shown once after the updates have ended, even if several objects lost their rounding.
  if (roundingDropped) {
    SetAlertText(
        "A symbol instance which contains control rounded objects and has non uniform scale factors was exploded "
        ". The rounding controls were deleted.");
    ShowAlert(172, 1);
  }
  return 0;
}

void DoExplodeSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  ExplodeInstanceTool(window, h, v);
}

// ---------------------------------------------------------------------------------------------
// Editing

namespace {

// An edited instance's texture mapping and decals follow its turn and offset, not its
// scale: T(-old offset) x old turn inverted x new turn x T(new offset).
void MoveInstanceMapping(std::int16_t window, std::int32_t object, const SymbolInstanceRecord& before,
                         const SymbolInstanceRecord& after) {
  // A point at the old offset ends up at the new one: moving from (1, 0, 0) to (5, 0, 0) without a
  // turn shifts the mapping by 4 in x. If the old turn cannot be inverted, the mapping stays where
  // it is.
  Matrix4 oldTurn, newTurn, undoTurn, away, back, step, turned, world;
  SymbolToolRotation(before.rotation, &oldTurn);
  SymbolToolRotation(after.rotation, &newTurn);
  if (!InvertMatrix(&oldTurn, &undoTurn)) return;
  const ModelPoint from{-before.offset.x, -before.offset.y, -before.offset.z};
  MakeTranslationMatrix(&away, &from);
  MakeTranslationMatrix(&back, &after.offset);
  MultiplyMatrices(&away, &undoTurn, &step);
  MultiplyMatrices(&step, &newTurn, &turned);
  MultiplyMatrices(&turned, &back, &world);
  // The mapping code reads its matrix in the arbitrary plane's coordinates while that
  // plane is the input plane: this move is a world one.
  if (gWindowRecords[window].inputPlane == kPlaneCodeArbitrary)
    if (const ReferencePlane* plane = WindowReferencePlane(window, kPlaneCodeArbitrary)) {
      Matrix4 toPlane, inPlane, framed;
      if (InvertMatrix(&plane->planeToWorld, &toPlane)) {
        // The left factor acts first: from plane to world, then the move, then back into the
        // plane.
        MultiplyMatrices(&plane->planeToWorld, &world, &inPlane);
        MultiplyMatrices(&inPlane, &toPlane, &framed);
        world = framed;
      }
    }
  TransformTextureMappings(window, object, &world, 0);
}

bool InstanceHasMapping(const ObjectRecord& o) {
  TextureMapping mapping;
  return GetTextureMapping(&o, o.ring, &mapping) == 0;
}

}  // namespace

// Runs the dialog once per instance. An answer other than 1 ends the series but keeps the
// instances already confirmed, so stopping at the third of five leaves two edited.
std::int16_t EditInstanceIndividually(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!SymbolToolIsModel(window)) return 0;
  bool pickedHere = false;
  std::vector<std::int32_t> instances;
  if (const std::int16_t bad = SymbolToolPickedInstances(window, h, v, 12, &pickedHere, &instances)) return bad;
  PickList* list = gWindowRecords[window].pickList;
  std::int32_t steps = 0;
  for (std::int32_t object : instances) {
    // Mapping and record are noted before the dialog runs, because it works on the project's
    // object directly and the mapping move needs the values from before.
    const bool mapped = InstanceHasMapping(gWindowRecords[window].project.objects[object]);
    const SymbolInstanceRecord before = *gWindowRecords[window].project.objects[object].symbol;
    // Recorded ahead of the dialog so that the step holds the unedited state; the cancelled case
    // below takes it off again.
    RecordUndoStep(window, kStepObjectChanged, object);
    // The dialog finds its instance through these globals, so they have to be set before it
    // starts.
    gEditObject = object;
    gEditSimultaneously = 0;
    const std::int32_t answer = RunDialog(5083);
    RedrawObjectInViews(window, object, 4);
    if (answer != 1) {
      DiscardLastUndoStep(window);
      break;
    }
    if (mapped) MoveInstanceMapping(window, object, before, *gWindowRecords[window].project.objects[object].symbol);
    ++steps;
  }
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (pickedHere) ClearPickList(window, list, 1);
  EndDeferredUpdates(window);
  return 0;
}

void DoEditSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  EditInstanceIndividually(window, h, v);
}

namespace {

bool SymbolEditDiffers(double a, double b) { return std::fabs(a - b) > 1e-6; }

// Gives null without a reference table or with an index outside it; the callers treat that as a
// difference or as no match.
const SymbolReference* SymbolEditReference(std::int16_t window, const SymbolInstanceRecord* r) {
  const SymbolReferenceTable* refs = ReferenceTableOf(window);
  return refs && r->reference >= 0 && r->reference <= refs->lastEntry ? &refs->entries[r->reference] : nullptr;
}

// The fields on which the instance disagrees with the first one.
std::int32_t SymbolEditMixedBits(std::int16_t window, const SymbolInstanceRecord& first,
                                 const SymbolInstanceRecord& other) {
  // Bits 0 to 2 are the offset's x, y and z, bits 3 to 5 the rotation and bits 6 to 8 the scale. A
  // differing rotation y (v = 1) sets 2 << 3 = 0x10. SymbolEditApply reads the same layout.
  std::int32_t mask = 0;
  const ModelPoint* a[3] = {&first.offset, &first.rotation, &first.scale};
  const ModelPoint* b[3] = {&other.offset, &other.rotation, &other.scale};
  for (int v = 0; v < 3; ++v) {
    if (SymbolEditDiffers(a[v]->x, b[v]->x)) mask |= 1 << (3 * v);
    if (SymbolEditDiffers(a[v]->y, b[v]->y)) mask |= 2 << (3 * v);
    if (SymbolEditDiffers(a[v]->z, b[v]->z)) mask |= 4 << (3 * v);
  }
  if ((first.flags & kInstanceColorMask) != (other.flags & kInstanceColorMask)) mask |= 0x200;
  if ((first.flags & kInstanceLevelMask) != (other.flags & kInstanceLevelMask)) mask |= 0x400;
  if ((first.flags & kInstanceDefinitionLayers) != (other.flags & kInstanceDefinitionLayers)) mask |= 0x2000;
  const SymbolReference* ra = SymbolEditReference(window, &first);
  const SymbolReference* rb = SymbolEditReference(window, &other);
  const bool sameLibrary = ra && rb && std::strcmp(ra->libraryName, rb->libraryName) == 0;
  const bool sameDefinition = ra && rb && std::strcmp(ra->definitionName, rb->definitionName) == 0;
  // Another library also marks the definition as mixed, even if the names agree. A reference that
  // cannot be found counts as differing in both.
  if (!sameLibrary) mask |= 0x800 | 0x1000;
  else if (!sameDefinition) mask |= 0x1000;
  return mask;
}

// The dialog's values where their bits are clear, the instance's own elsewhere.
void SymbolEditApply(std::int16_t window, const SymbolInstanceRecord& edited, std::int32_t mask,
                     SymbolInstanceRecord* target) {
  const ModelPoint* from[3] = {&edited.offset, &edited.rotation, &edited.scale};
  ModelPoint* to[3] = {&target->offset, &target->rotation, &target->scale};
  for (int v = 0; v < 3; ++v) {
    if (!(mask & (1 << (3 * v)))) to[v]->x = from[v]->x;
    if (!(mask & (2 << (3 * v)))) to[v]->y = from[v]->y;
    if (!(mask & (4 << (3 * v)))) to[v]->z = from[v]->z;
  }
  // With library and definition both settled the edited reference is taken whole. While the
  // library bit is set the instance keeps its own reference.
  if (!(mask & 0x1800)) {
    target->reference = edited.reference;
  } else if (!(mask & 0x800)) {
    // Only the definition differs: the instance's own name in the library chosen.
    const SymbolReference* chosen = SymbolEditReference(window, &edited);
    const SymbolReference* own = SymbolEditReference(window, target);
    // An instance of a definition named Door is looked up as Door in the chosen library. If that
    // library has none, the instance keeps the reference it had.
    std::int16_t index = -1, entry = -1;
    if (chosen && own && chosen->libraryIndex >= 0 &&
        FindSymbolDefinition(window, chosen->libraryIndex, own->definitionName, -1, &index, nullptr) == 0 &&
        index >= 0 && FindOrAddReferenceByIndex(window, chosen->libraryIndex, index, &entry) == 0)
      target->reference = entry;
  }
  // The setters come after the reference, so that they act on the definition the instance ends up
  // with.
  if (!(mask & 0x200))
    SetInstanceColorDisplay(window, target, static_cast<std::int16_t>((edited.flags & kInstanceColorMask) >> 8), 1);
  if (!(mask & 0x400))
    SetInstanceDetailLevel(window, target, static_cast<std::int16_t>(edited.flags & kInstanceLevelMask), 1);
  if (!(mask & 0x2000))
    SetInstanceLayerDisplay(window, target, (edited.flags & kInstanceDefinitionLayers) ? 1 : 0, 1);
}

}  // namespace

// One dialog edits a temporary copy of the first instance, and its settled values then go to all
// the picked ones. Fields still marked as mixed keep each instance's own value.
std::int16_t EditInstancesSimultaneously(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!SymbolToolIsModel(window)) return 0;
  bool pickedHere = false;
  std::vector<std::int32_t> instances;
  if (const std::int16_t bad = SymbolToolPickedInstances(window, h, v, 12, &pickedHere, &instances)) return bad;
  PickList* list = gWindowRecords[window].pickList;
  ProjectModel& p = gWindowRecords[window].project;
  std::int32_t steps = 0;
  if (!instances.empty()) {
    const SymbolInstanceRecord first = *p.objects[instances[0]].symbol;
    // Gathers the disagreements with the first instance; a single instance leaves it 0, so that
    // all of the dialog's values apply.
    std::int32_t mask = 0;
    for (std::size_t i = 1; i < instances.size(); ++i)
      mask |= SymbolEditMixedBits(window, first, *p.objects[instances[i]].symbol);
    // A negative result means the temporary instance could not be made: no dialog runs and nothing
    // changes, but the updates are still ended below.
    const std::int32_t temp = AppendPreviewInstance(window, &first);
    if (temp >= 0) {
      gEditObject = temp;
      gEditSimultaneously = 1;
      gEditMixedMask = mask;
      const std::int32_t answer = RunDialog(5084);
      if (answer == 1) {
        // Copied out so that the loop does not depend on the temporary object. The mask is read
        // from the global, as the dialog may have cleared bits in it.
        const SymbolInstanceRecord edited = *p.objects[temp].symbol;
        for (std::int32_t object : instances) {
          RecordUndoStep(window, kStepObjectChanged, object);
          // Kept for the mapping move below. That is skipped when all six offset and turn bits
          // (0x3F) are still set, since neither has changed then; scale does not count.
          const SymbolInstanceRecord before = *p.objects[object].symbol;
          SymbolEditApply(window, edited, gEditMixedMask, p.objects[object].symbol);
          // The mapping moves with the offset and turn the dialog set (bits clear).
          if ((gEditMixedMask & 0x3F) != 0x3F && InstanceHasMapping(p.objects[object]))
            MoveInstanceMapping(window, object, before, *p.objects[object].symbol);
          RedrawObjectInViews(window, object, 4);
          ++steps;
        }
      }
      // Runs for any answer, as the temporary instance must not stay in the project. Resetting the
      // globals keeps a later dialog from starting with this run's mixed fields.
      DropPreviewInstance(window, temp);
      gEditSimultaneously = 0;
      gEditMixedMask = 0;
      gEditObject = -1;
    }
  }
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (pickedHere) ClearPickList(window, list, 1);
  EndDeferredUpdates(window);
  return 0;
}

void DoEditSymbolInstancesTogetherTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  EditInstancesSimultaneously(window, h, v);
}

// The four unnamed arguments are not used.
void DoCreateSymbolDefinitionTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t, std::int16_t,
                                  std::int16_t, std::int16_t) {
  CreateSymbolDefinition(window, h, v, nullptr, nullptr, nullptr, true);
}
