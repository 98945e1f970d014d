// Quick Paint: every shown face of a window's objects painted as a filled polygon,
// farthest first, sun-shaded in its own colour or plain, with edges. The depth
// records live from ComposeQuickPaint until FreeQuickPaintScene, one redraw.
#pragma once

#include <cstdint>

#include "model/points.h"

struct FaceDepthRecord {
  std::int16_t twoSided;  // painted from both sides
  std::int32_t object;
  std::int32_t face;
  float depth;  // the smallest view z of the face: its farthest point
};

struct FaceBoundsRecord {
  float plane[4];
  float minX, maxX, minY, maxY;
  float maxZ;
  float* polygon;  // x, y, z per vertex (order refinement); null until then
  std::int32_t lastVertex;
  std::int32_t swapMark;
};

// Quick paint option bits.
constexpr std::uint8_t kQuickShowColor = 1;
constexpr std::uint8_t kQuickTransparentSolid = 2;
constexpr std::uint8_t kQuickShowEdges = 4;
constexpr std::uint8_t kQuickBetter = 8;
constexpr std::uint8_t kQuickShadows = 16;

extern FaceDepthRecord* gFaceDepthRecords;
extern FaceBoundsRecord* gFaceBoundsRecords;
extern std::int32_t gLastFaceDepthRecord;  // -1 empty or absent

// 0, or -1 after a failure (the window is then in wire frame).
std::int16_t ComposeQuickPaint(std::int16_t window);
// Sorts, paints and frees what ComposeQuickPaint built.
void PaintQuickPaintScene(std::int16_t window);
std::int16_t RecomposeQuickPaint(std::int16_t window);
// Frees the records and empties the symbol instances' temporary boxes; a negative
// window frees only the records.
void FreeQuickPaintRecords(std::int16_t window);
std::int16_t AllocateFaceDepthRecords(std::int32_t count, bool withBounds);
// 0, or -2 when the user aborted.
std::int16_t CollectQuickPaintFaces(std::int16_t window, bool includeTransparent, bool showProgress);
void SortFaceDepthRecords();
std::int32_t PartitionByFarDepth(std::int32_t low, std::int32_t high, std::int32_t* split);
void PaintQuickPaintFaces(std::int16_t window, bool showColor, const double lightDirection[3], bool drawEdges,
                          bool withShadows);
// Fills the face's shadow polygons of the shadow table in the colour; 0 when the
// face has no entry.
std::int16_t PaintShadowsOnFace(std::int16_t window, std::int32_t object, std::int32_t face, std::uint32_t colour);
// A point's view coordinates as Quick Paint orders them. A perspective view's depth
// through the wide pair is -yon + hither + yon * hither / distance: a float keeps none of
// its last term, so it is taken relative to -yon + hither (the same shift for every
// point: order and planes are kept).
void QuickPaintViewPoint(std::int16_t window, ModelPoint* point);
// Whether an object is painted: closed outlines, a face, not ghosted, not transparent
// unless asked, and shown by its layer.
bool QuickPaintsObject(std::int16_t window, std::int32_t object, bool includeTransparent);
// A closing window's slot forgets the sun it was painted with.
void ForgetQuickPaintSun(std::int16_t window);
