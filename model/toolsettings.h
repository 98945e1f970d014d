// The tool options the model and the layers above it read: the ones that choose an
// operation's name for the Edit menu, the tool dispatcher's handler, a tool's title and
// prompts, and the object the query dialogs show. Plain globals with their defaults, set
// by the option dialogs of tools/options; they sit here so that lower code may read them.
#pragma once

#include <cstdint>

extern std::int16_t gDeformMode;      // 0 move, 1 disturbance, 2 deformation
extern std::int16_t gDisturbWave;   // 0 random, 1 wave
extern std::int16_t gDeformKind;   // 0 shear .. 6 Bezier bend
// Options the tool dispatcher reads to choose a handler.
extern std::uint8_t gQueryMode;                   // 0 the query, 1-6 the measuring queries
extern std::uint8_t gEditInstancesSimultaneously;  // 0 one instance at a time, 1 all together
// Options that choose a tool's title.
extern std::int16_t gMoveMeshKind;       // 0-2
// Options that choose a tool's prompts.
extern std::uint8_t gMeshMovePush;           // the mesh moves push the profile, else stretch it

// The queried object (an index of the current window's project, -1 none) and the index
// of its queried point, segment, outline or face; read by every query dialog
// (tools/options/querytool.h) and by the group tools.
extern std::int32_t gQueryObject;
extern std::int32_t gQueryEntityIndex;

// Shape and line input, read by the point input as a shape or line is drawn.
extern std::int16_t gPolygonSegments;    // Segments In User Polygon
extern std::int16_t gCircleSegments;     // Segments In Circles, Arcs & Ellipses
extern std::int16_t gCircleInputMethod;  // 0 Center & Radius, 1 X,Y Dimensions, 2 Diameter
extern std::int16_t gConstructThrough;   // 0 through point, 1 through segment
extern std::uint8_t gAllowIntersectingLines;
extern double gStreamDistance;
extern double gSmoothLineInterval;
extern std::uint8_t gSmoothLineEnds;

// The modeling options: triangulation, splitting, meshing, extrusion and what becomes of
// operands. The engines read them; the modeling option dialogs of tools/options set them.
extern std::uint8_t gTriangulateAllFaces;         // 0 non planar faces only, 1 all faces
extern std::uint8_t gTriangulateStrictPlanarity;  // used only with non planar faces
extern std::uint8_t gTriangulationMethod;         // 0, 1 or 2
extern std::uint8_t gSplitTypeOption;             // 0 One Way, 1 Two Way
extern double gMeshDimensions[3];                 // increments along x, y, z (a length)
extern std::uint8_t gMeshAxes[3];                 // mesh along x, y, z
extern std::uint8_t gMeshAlignment;  // 0 Normal, 1 Center On Line, 2 Center Between Lines, 3 Fit Increment
extern std::uint8_t gMeshXYZLock;
extern std::uint8_t gMeshTriangulate;
extern std::uint8_t gMeshDirection;  // 0 From Picked Segment, 1 From Angle
extern double gMeshAltitude;         // radians, the x-z angle of the mesh direction
extern double gMeshAzimuth;          // radians, the x-y angle
extern std::int16_t gExtrusionDirection;        // 0 perpendicular to the reference plane, 1 to the surface
extern std::uint8_t gOpenSourceSurfaceOption;   // Make Surface Object From Open Source Shape
extern std::uint8_t gOperandStatusOption;       // 0 Keep, 1 Ghost, 2 Delete

// The English mesh increment at load (the unit defaults give the metric one).
constexpr double kDefaultMeshDimension = 96.0;
