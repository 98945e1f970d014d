// Tool settings that code below the tools reads: those the undo journal's operation
// names depend on, and those the extensions file keeps. The option dialogs and
// tools above set them.
#pragma once

#include <cstdint>

#include "model/attributerecords.h"

// The Texture Map tool's options: bit 0 "Adjust To New Parameters", bit 1 "Edit" (default 2).
constexpr std::uint8_t kTextureToolAdjust = 0x1;
constexpr std::uint8_t kTextureToolEdit = 0x2;
extern std::uint8_t gTextureMapToolFlags;

extern std::uint8_t gDefinitionObjectsStatus;  // 0 Keep, 1 Ghost, 2 Delete, 3 Replace With Symbol Instance

// 0 lathed object, 1 solid/surface helix, 2 wire helix about axis, 3 wire helix along
// path, 4 screw/bolt, 5 spiral stair; -1 while Helix Options runs from the menu.
extern std::int8_t gRevolutionType;
extern std::uint8_t gSeparateMode;  // 0 Volumes .. 3 At Boundary Of Selected Faces

extern std::uint8_t gSectionType;  // 0 2D, 1 3D, 2 Contours
// The rest of Section Options, which the section engine and tool read.
inline std::uint8_t& gSectionMode = gSectionType;
extern std::uint8_t gContourSpacingMode;   // 0 Use Contour Increment, 1 Use # Of Increments
extern std::uint8_t gContourStartMode;     // 0 Start At Increment Multiple, 1 Start At Min Plus, 2 Start At
extern std::uint8_t gOneObjectPerContour;
extern std::uint8_t gContoursOnPlane;      // Set All Elevations To Zero (On Ref. Plane)
extern std::int16_t gContourIncrementCount;
// The contour increment; start at min plus and start at (increment mode); min plus and
// max minus (count mode). Lengths.
extern double gSectionLengths[5];
// The English contour increment at load.
constexpr double kDefaultContourIncrement = 24.0;

extern std::uint8_t gProjection2DType;  // 0 Projection Of View, 1 Orthographic, 2 Unfolded
// The X, Y and Z view angles (radians) Custom View Angles answers.
extern double gCustomViewAngles[3];

// The spherical solid's block the dialog saves and restores as a whole.
struct SphericalSolidOptions {
  std::uint8_t type;          // 0 tetrahedron .. 5 soccer ball, 6 revolved, 7 geodesic
  std::uint8_t geodesicMode;  // 0 # Of Levels, 1 Edge Size
  std::int16_t lengthResolution;
  std::int16_t depthResolution;
  std::int16_t levels;
  double edgeSize;
};

inline constexpr SphericalSolidOptions kDefaultSphericalSolidOptions = {7, 0, 16, 16, 1, 48};

extern SphericalSolidOptions gSphericalOptions;

// The attribute tools' options.
extern std::uint8_t gShadowOption;        // 0 objects cast shadows, 1 they do not
extern std::uint8_t gColorToolOption;     // 0 keep face colours, 1 clear them all
extern std::uint8_t gTransparencyOption;  // 0 opaque, 1 transparent
extern SmoothingOptions gSmoothingOption;

extern std::uint8_t gAttachEntireObject;  // 0 object part, 1 entire object
extern std::uint8_t gTerrainModelType;    // 0 Triangulated Contour, 1 Stepped, 2 Mesh
// The name the tools and the undo names use.
inline std::uint8_t& gTerrainModelKind = gTerrainModelType;
extern std::uint8_t gLineEditOperation;  // 0 Break .. 9 Connect Segments

// 0 Make First Point (closed lines only), 1 Reverse Direction, 2 Make Surface Solid
// (two sided), 3 Make Surface Object (one sided).
extern std::uint8_t gObjectDirectionsMode;
extern std::uint8_t gRoundingTypeOption;    // 0 plain, 1 controlled, 2 stitch
extern std::uint8_t gRoundingMethodOption;  // 0 Corner Point, 1 Edge, 2 Edges && Points
// Trim, split and stitch: 0-8 a cell of the trim and split grid (operation + 3 x operands),
// 9 Derive Line Of Intersection, 10 Stitch.
extern std::uint8_t gTrimSplitStitchMode;
