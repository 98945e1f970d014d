// Picking under the cursor: the entity of a pick level under a click (point, segment,
// outline, face, object, group or hole) goes into the window's pick list, or out of
// it when it is there already, and is highlighted or unhighlighted in every view.
// Lights are tried first. The hit tests work on the window's projection cache in
// window pixels: an object's projected rectangle first, then its projected points.
// Holding Shift at a hit cycles through the candidates under the cursor.
#pragma once

#include <cstdint>

#include "model/picks.h"
#include "symbols/pickable.h"
#include "toolbox/types.h"

struct ProjectionRecord;
struct PickList;

// The Pick Options: outlines and faces by clicking on two edges (0) or inside (1); a beep
// when a click on nothing empties the list; the area pick by frame (0) or lasso (1).
extern std::int16_t gPickFaceMethod;
extern std::int16_t gBeepWhenDeselecting;
extern std::int16_t gAreaPickLasso;
// Set by a tool around its picks: level 0 falls back to 1 when at least 1, level 1 to 2
// when at least 2, level 2 to 3 (inside method) when at least 3.
extern std::int16_t gPickFallbackDepth;
// Pixels from the click of the last hit a point or segment test accepted.
extern double gLastPickDistance;

constexpr std::int16_t kPickAperture = 5;

// Whether the back-face rule hides the object's back faces from picking in the window.
bool BackFacesHidden(std::int16_t window, std::int32_t object);
// The object's cached projection in the window when it holds points, else null.
const ProjectionRecord* CachedProjection(std::int16_t window, std::int32_t object);
// Bit face + 1 of the record's face bits; 0 without bits.
std::int16_t TestFaceBit(std::int32_t face, const ProjectionRecord* record);

// A click at the window point (local; a two-edge pick leaves its second click there).
// 0 when the list is empty afterwards and no light is selected, when nothing was hit
// while Shift and the button are still down (the caller then picks by area), or when
// the active tool refused the list; else 1.
std::int16_t PickEntityAtPoint(std::int16_t window, std::int16_t level, Point* point, std::int16_t ghostChoice);

// lightDistance: the pixels to a light hit first, or null. 1 hit, 0 none.
std::int16_t PickPointHit(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                          std::int32_t* object, std::int32_t* point, std::int16_t ghostChoice,
                          const double* lightDistance);
// onlyObject -1: any object. With faceless set, objects without faces (text objects,
// symbol instances) take part. 1 hit, 0 none, -1 when the scratch buffer cannot be had
// (told by the memory alert; the outputs -1).
std::int16_t PickSegmentHit(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                            std::int32_t* object, std::int32_t* face, std::int32_t* outline, std::int32_t* segment,
                            std::int16_t ghostChoice, std::int32_t onlyObject, std::int16_t faceless,
                            const double* lightDistance);
// The box of a symbol instance (its first eight projected points) as a box object;
// updates best and the outputs on a nearer hit. 1 hit taken for good during cycling.
std::int16_t PickInstanceSegmentHit(std::int16_t window, std::int32_t instance, bool perspective, std::int32_t h,
                                    std::int32_t v, std::int16_t aperture, std::int32_t* object, std::int32_t* face,
                                    std::int32_t* outline, std::int32_t* segment, const ProjectionRecord& record,
                                    double* best);

// Groups. 1 when every object of the node's subtree can be picked; else 0 with the
// reason of the first that cannot.
std::int16_t IsGroupPickable(std::int16_t window, std::int32_t node, std::int16_t ghostChoice, std::int16_t* reason);
// Every object of the subtree through PickGroupMemberObject.
void PickGroupMembers(std::int16_t window, std::int32_t node, std::int32_t h, std::int32_t v, std::int16_t mode,
                      std::int16_t groupEntry, std::int16_t draw);
// The object's entry (kind 4, sub-entity -1) after its group's entry changed. Added:
// mode 1 takes it out again, other modes link it to the group entry. Present: mode 2
// links it, other modes take it out. Drawn (with draw) highlighted or in its colour.
void PickGroupMemberObject(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                           std::int16_t mode, std::int16_t groupEntry, std::int16_t draw);
// Removes the group entries none of whose objects is picked as a member.
void DropOrphanGroupEntries(std::int16_t window, PickList* list);
// Calls f(object) for every object node below the node, depth first in ring order; f
// answers false to stop. false when stopped.
template <class F>
bool ForEachGroupObject(std::int16_t window, std::int32_t node, F f);
bool ForEachGroupObjectImpl(std::int16_t window, std::int32_t node, bool (*f)(void*, std::int32_t), void* context);
template <class F>
bool ForEachGroupObject(std::int16_t window, std::int32_t node, F f) {
  return ForEachGroupObjectImpl(
      window, node, [](void* c, std::int32_t o) { return (*static_cast<F*>(c))(o); }, &f);
}

// The axis line within 3 pixels of the window point: 0 x, 1 y, 2 z or -1; plane -1 for
// a world axis, else the plane index. Each choice: 1 the world axes, 2 the input
// plane's axes; other values are skipped.
std::int16_t PickAxisLine(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t* plane,
                          std::int16_t choice1, std::int16_t choice2);

// Shift cycling: shows a candidate (its object in the contrast colour, the candidate
// in colour 5 by draw), waits for the next click and puts the object back; true when
// Shift was held at that click (show the next one), false to take this one.
template <class DrawCandidate>
bool ShowPickCandidate(std::int16_t window, std::int32_t object, DrawCandidate drawCandidate);
bool ShowPickCandidateImpl(std::int16_t window, std::int32_t object, void (*draw)(void*), void* context);
template <class DrawCandidate>
bool ShowPickCandidate(std::int16_t window, std::int32_t object, DrawCandidate drawCandidate) {
  return ShowPickCandidateImpl(
      window, object, [](void* c) { (*static_cast<DrawCandidate*>(c))(); }, &drawCandidate);
}
// A global point in the window's local coordinates (unchanged for a window not shown).
Point WindowLocalPoint(std::int16_t window, std::int32_t h, std::int32_t v);
// Whether Shift is held now.
bool ShiftKeyHeld();
