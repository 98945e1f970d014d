// The derivative object builder: turns a source shape (one face, one or more
// outlines) into an extrusion (201), a convergence to an apex (202), a 3D
// enclosure (206) or a revolution (212), built in the active reference
// plane's frame, with mated sides and caps, the source's attributes, its
// origin code and its undo step.
//
// Points are appended level by level (a level is one copy of every point of
// the source face, outline by outline, segment by segment); faces by caps over
// a level and sides between two levels or to an apex. While the object is
// built, a cap carries a mark in its ring field (1 lower, 2 upper cap of an
// enclosure); no object leaves the builder with a mark.
#pragma once

#include <cstdint>

struct ObjectRecord;

constexpr std::int16_t kCodeExtrusion = 201;
constexpr std::int16_t kCodeConvergence = 202;
constexpr std::int16_t kCodeEnclosure3D = 206;
constexpr std::int16_t kCodeRevolution = 212;
constexpr std::int16_t kCodeSurface2D = 218;
constexpr std::int16_t kCodeEnclosure2D = 219;

// The derived object's index; -1 when the source is not acceptable ("O.5"
// shown); -2 when the operation must stop (a message or memory report was
// given). With first clear the faces go into the operation's current object,
// made by the last call with first set.
std::int32_t BuildDerivativeObject(std::int16_t window, std::int16_t code, std::int32_t source, double height,
                                   std::int16_t axis, std::int16_t journal, std::int16_t enclosureMarks,
                                   std::int16_t first, std::int16_t last);
// The object that calls without the first flag append to; -1 none.
std::int32_t DerivativeCurrentObject();

// The numbers to reserve: 0, or -1 after an overflow report.
std::int16_t DerivativeSizes(std::int16_t window, const ObjectRecord* source, std::int16_t closed, std::int16_t code,
                             std::int16_t variant, double angle, std::int32_t* faces, std::int32_t* outlines,
                             std::int32_t* segments, std::int32_t* points, double* stepAngle, std::int16_t* sideFlag,
                             std::int16_t* fullTurn, std::int32_t stepsPerTurn, std::int32_t* steps);

// 0, or -2 when a side face could not be made.
std::int16_t ExtrudeFace(std::int16_t window, ObjectRecord* source, std::int32_t face, ObjectRecord* target,
                         double height, std::int16_t plane, std::int16_t closed, std::int16_t enclosureMarks);
std::int16_t ConvergeFace(std::int16_t window, ObjectRecord* source, std::int32_t face, ObjectRecord* target,
                          double height, std::int16_t plane, std::int16_t closed);
// One level moved by the distance along the plane's normal axis.
void CopyFaceLevel(std::int16_t window, std::int16_t plane, const ObjectRecord* source, std::int32_t face,
                   ObjectRecord* target, double distance);
// One point: the mean of the face's points (a coordinate whose sum is below
// 0.0001 becomes 0), moved by the distance along the normal axis.
void ApexPoint(std::int16_t window, std::int16_t plane, const ObjectRecord* source, std::int32_t face,
               ObjectRecord* target, double distance);
// A face repeating the source face's outlines over the level after pointBefore.
void CapFace(const ObjectRecord* source, std::int32_t face, ObjectRecord* target, std::int32_t pointBefore,
             std::int16_t mark);
// Mode 4 quads between the level after pointBefore and the next level, mode 3
// triangles to the apex; open outlines two-sided when asked. 1, or 0 when a
// face could not be added.
std::int16_t SideFaces(const ObjectRecord* source, std::int32_t face, ObjectRecord* target, std::int32_t pointBefore,
                       std::int32_t apex, std::int16_t mode, std::int16_t twoSided);
// Clears the cap marks and, for an enclosure wall with closed ends, splits the
// inner outline off a marked cap as a floor or ceiling at the thickness: 1
// after only clearing, 0 after splitting, -1 when a face could not be added.
std::int16_t EnclosureTopAndBase(std::int16_t window, ObjectRecord* object, std::int16_t sourceOrigin,
                                 std::int16_t ends, std::int16_t flag);
// 1 when a 3D enclosure of the height fits its closed ends' thicknesses, else
// 0 after "O.30", "O.31" or "O.32".
std::int16_t CheckEnclosureHeight(double height);
