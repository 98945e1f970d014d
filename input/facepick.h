// Outline and face picking, by the Pick Options' method: two clicks on edges of the
// wanted outline or face (the common one is taken), or one click inside it (the face
// nearest the viewer under the cursor). The even-odd inside test on projected points,
// the depth of a face's plane at the cursor, and Shift cycling through stacked faces.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct ObjectRecord;
struct ModelPoint;

// Kept between picks; its last index is reset when a cycling pick starts.
struct FaceCandidate {
  float depth;
  std::int32_t object;
  std::int32_t outline;
};
struct FaceCandidateList {
  std::int32_t last;  // -1 empty
  std::int32_t capacity;
  FaceCandidate* items;
};
extern FaceCandidateList gFaceCandidates;

// 1 when both clicks hit edges of one outline (outlineFlag 1) or one face (0) of one
// object; the point then becomes the second click. The second click is waited for
// through the tool input.
std::int16_t PickByTwoEdges(std::int16_t window, Point* point, std::int16_t aperture, std::int32_t* object,
                            std::int32_t* face, std::int32_t* outline, std::int16_t outlineFlag,
                            std::int16_t ghostChoice, const double* lightDistance);
// 1 when the click (window pixels) lies inside an outline (outlineFlag 1: the innermost
// in ring order) or a face (0: inside its outer outline and outside its holes); the
// nearest to the viewer wins.
std::int16_t PickInsideBoundary(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                                std::int32_t* object, std::int32_t* face, std::int32_t* outline,
                                std::int16_t outlineFlag, std::int16_t ghostChoice, const double* lightDistance);
// The same without the Shift cycling through the faces under the click, which waits for
// clicks of its own: for snapping, which runs while the cursor moves. candidate says which
// objects take part (the snap's candidates, not the pickable objects).
std::int16_t FaceUnderCursor(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t aperture,
                             std::int32_t* object, std::int32_t* face, std::int32_t* outline,
                             bool (*candidate)(std::int16_t window, std::int32_t object));
// Even-odd rule along the click's row on the projected points (window pixels); the
// walk stops at a missing successor and after the object's segment count.
std::int16_t PointInProjectedOutline(const ObjectRecord* object, const std::int32_t* projected,
                                     std::int32_t firstSegment, std::int32_t h, std::int32_t v);
// The same on the outline clipped to the view rectangle, in view coordinates; 1 inside
// with its depth.
std::int16_t PointInClippedOutline(std::int16_t window, const ObjectRecord* object, std::int32_t outline,
                                   const ModelPoint* view, double* depth, std::int16_t perspective,
                                   const double viewRect[4]);
// The view z at the view point of the plane through the outline's projected points:
// 1, 0 when a point lies behind the eye (the depth is computed anyway), -1 when the face
// is seen edge-on and has no depth.
std::int16_t FaceDepthAtPoint(std::int16_t window, const ObjectRecord* object, std::int32_t firstSegment,
                              const ModelPoint* view, double* depth);
// The same on a clipped polygon: 1, or -1 edge-on.
std::int16_t ClippedFaceDepthAtPoint(const ModelPoint* polygon, std::int32_t last, const ModelPoint* view,
                                     double* depth);
// Room for n more candidates (n <= 0: 10): 0, or nonzero when the array cannot grow.
std::int16_t GrowFaceCandidates(std::int32_t n);
std::int32_t PartitionFaceCandidatesByDepth(std::int32_t low, std::int32_t high, std::int32_t* split);
