// Adaptive quad trees over a rectangular (u, v) parameter domain: quads
// split two, three or four ways on the client's decision, with shared
// vertices and hierarchically split edges so that neighbouring quads of
// different sizes know each other's midpoints and the output has no cracks.
#pragma once

#include <cstdint>

struct quad;

// Client routines: the split code of a quad, the data of a new vertex
// between two, and an optional notice of every split.
typedef int (*LwQuadDecide)(quad* q, quad* parent);
typedef void* (*LwQuadMidpoint)(void* a, void* b);
typedef void* (*LwQuadNotify)(quad* q, quad** children, int code);
typedef void (*LwQuadTriangle)(void* a, void* b, void* c);
typedef void (*LwQuadPolygon)(int count, void** data);
typedef void (*LwQuadVisit)(quad* q);
typedef void (*LwQuadDataFree)(void* data);
typedef void* (*LwQuadMerge)(void* a, void* b);
typedef void* (*LwQuadVertexMap)(void* data, int side_bit);

struct LwQuadClient {
    LwQuadDecide decide;
    LwQuadMidpoint midpoint;
    LwQuadNotify notify;
};

struct quad_vertex {
    void* data;
    uint8_t flags;  // bit 0: data shared with another vertex
    int32_t refs;
};

// A side of one or two quads; split sides form a binary tree.
struct quad_edge {
    quad* owner0;  // the quad for which this is side 0 or 1
    quad* owner1;  // the quad for which this is side 2 or 3
    quad_vertex* start;
    quad_vertex* end;
    quad_edge* child0;  // start -> midpoint
    quad_edge* child1;  // midpoint -> end
    int32_t refs;
};

struct quad_root;

struct quad {
    void* data;
    quad_root* root;
    quad_edge* side[4];  // V0->V1, V1->V2, V3->V2, V0->V3
    quad* child[4];
    uint8_t level_u;
    uint8_t level_v;
    uint8_t code;
    uint8_t count;
    int32_t refs;
};

struct quad_root {
    quad* root;  // the root quad
    int32_t wrap;
    int32_t stitched;
    uint8_t boundary_mask;
    int32_t split_style;
    int32_t state;
    LwQuadClient* client;
    void* user;
};

// Split codes.
enum {
    kLwQuadEmpty = 0,
    kLwQuadLeaf = 16,
    kLwQuadSplitU = 21,
    kLwQuadSplitV = 26,
    kLwQuadSplitFour = 31,
};

void LwInitQuadTrees();
void LwTermQuadTrees();

quad* LwNewQuadTree(void* const corners[4]);
void LwSetQuadWrap(quad* root_quad, int bits);
int LwGetQuadWrap(const quad* q);
void LwSetQuadBoundaryMask(quad* root_quad, int mask);
int LwQuadBoundaryMask(const quad* q, int* mask);
void LwSetQuadSplitStyle(quad* q, int style);
int LwGetQuadSplitStyle(const quad* q);
void LwSetDefaultQuadSplitStyle(int style);
int LwSetQuadClient(quad* q, LwQuadClient* client);
LwQuadClient* LwGetQuadClient(const quad* q);
void LwSetQuadTreeData(quad* q, void* data);
void* LwGetQuadTreeData(const quad* q);
void LwSetQuadData(quad* q, void* data);
void* LwGetQuadData(const quad* q);
quad* LwGetQuadRoot(const quad* q);

int LwSubdivideQuadTree(quad* root_quad, int balance, LwQuadDecide decide, LwQuadMidpoint midpoint,
                        LwQuadNotify notify);
int LwQuadForcedSplit();
// 1 when the last subdivision could not have every record it asked for.
int LwQuadTreeRefused();
int LwChooseQuadSplit(quad* q, int code);
int LwEdgeDepth(const quad_edge* e, const quad_edge* f);

int LwQuadTreeTriangles(quad* q, LwQuadTriangle triangle);
int LwQuadTreePolygons(quad* q, LwQuadPolygon polygon);
quad* LwCurrentOutputQuad();
void LwWalkQuadTree(quad* q, LwQuadVisit visit);

int LwQuadChildCount(const quad* q);
int LwQuadSplitCode(const quad* q);
int LwQuadLevelU(const quad* q);
int LwQuadLevelV(const quad* q);
int LwQuadLevel(const quad* q);
int LwIsQuadRoot(const quad* q);
int LwIsQuadLeaf(const quad* q);
void LwQuadCorners(const quad* q, void* corners[4]);
int LwQuadSideMidpoints(const quad* q, void* midpoints[4]);
int LwQuadSideVertices(const quad* q, int side, int* n, void** data);
int LwQuadBoundarySides(const quad* q);
int LwQuadOnBoundary(const quad* q);
int LwQuadSideOnBoundary(const quad* q, int side);
quad_edge* LwFindQuadSide(const quad* q, int side);
void* LwQuadNoMerge(void* a, void* b);

void LwMapQuadSideVertices(quad* q, int mask, LwQuadVertexMap map);
void LwCollapseQuadSides(quad* q, int mask, LwQuadMerge merge);
int LwMergeQuadWrapVertices(quad* root_quad, LwQuadMerge merge);
void LwMatchQuadNeighbours(quad* q, quad* below, quad* right, quad* above, quad* left);
int LwStitchQuads(quad* a, quad* b, int direction, LwQuadMerge merge);
int LwStitchQuadSelf(quad* q, int direction, LwQuadMerge merge);

int LwFreeQuadTree(quad* q, LwQuadDataFree vertex_free, LwQuadDataFree quad_free);
// Live record counts of the module (for tests and memory estimates).
int LwLiveQuadVertices();
int LwLiveQuadEdges();
int LwLiveQuads();
