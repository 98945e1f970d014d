// The model's objects as kernel geometry: which objects take part in a render and
// their sizes, the decomposition of faces with holes or bends, the cache of every
// object's primitives between renders, symbol instances, and the small rules of
// each primitive (two sides, curved or polygonal meshes, see-through styles).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/kernel.h"
#include "model/splinepatch.h"

struct LiState;
struct ObjectRecord;
struct WindowRecord;
struct RenderSceneCache;
struct ModelPoint;

// Each point of a face's outlines (their segments' starts), in the window's view coordinates
// when oblique; a damaged chain ends the walk.
void ForEachFaceOutlinePoint(const ObjectRecord& o, std::int32_t face, std::int16_t slot, bool oblique,
                             const std::function<void(const ModelPoint&)>& visit);

// What one preparation's geometry routines share; the buffers are reused from
// object to object and grown, never shrunk.
struct RenderGeometryWalk {
  std::int16_t slot = -1;
  bool lumenField = false;
  bool wantSpaces = false;
  std::int16_t mirror = 0;           // an odd number of the instance's scales is negative
  std::int16_t colourOverride = -1;  // the instance's colour index, -1 none
  // The instance being converted: with a colour of its own, its mapping is its members'.
  const ObjectRecord* instance = nullptr;
  std::int16_t rebuildAll = 0;       // everything is rebuilt: cached primitives are appended
  std::int32_t member = -1;          // running number of the instance member being converted
  const std::int16_t* colourMap = nullptr;  // the member's level: its colours to the project's (1-based)
  std::int16_t colourCount = 0;
  std::int32_t polygons = 0;         // primitives made: the progress count
  std::vector<float> points;         // one face's points, three floats each
  std::vector<float> normals;
  std::vector<double> faceNormals;   // three per entry: the faces', then the shared vertex normals
  std::vector<std::int32_t> cornerMap;
  // While a decomposed copy is converted: the object's face of each of its faces.
  const std::vector<std::int32_t>* sourceFaces = nullptr;
  // One object's primitives, with the source face of each (-1 the whole object).
  std::vector<LiPrimitive*> primitives;
  std::vector<std::int32_t> primitiveFaces;
  // A preview that keeps its own kernel states gives the state of a rendered colour
  // number here; else the window's (StateForColour).
  std::function<LiState*(std::int32_t colour)> stateFor;
  // An instance converted without a scene cache hands its members' primitives here.
  std::vector<LiPrimitive*> kept;
};

// The colour a face or object of colour number colour is rendered in: the instance's
// colour, the project colour its definition colour maps to, or its own.
std::int32_t RenderColourOf(const RenderGeometryWalk& walk, std::int32_t colour);

// Rules 1 to 3: geometry, rendered, on a visible layer (or an instance shown whatever its layer).
bool ObjectTakesPart(const WindowRecord& window, const ObjectRecord& object);

// Adds the renderable objects of the range into the outputs; 0.
std::int16_t CountRenderableObjects(std::int16_t slot, std::int16_t rebuildAll, std::int32_t first,
                                    std::int32_t count, std::int32_t* largestFace, std::int32_t* largestObject,
                                    std::int32_t* faceTotal, std::int32_t* objects, std::int32_t* vertexTotal);
// Triangulates into copy; 0, or -1 with R.1 latched (the object is then rendered as it is).
// A copy left without faces means the faces stay whole. faceMap, when given, gets the
// object's face each face of the copy came from (the copy keeps no attributes).
std::int16_t DecomposeForRender(std::int16_t slot, const ObjectRecord* object, ObjectRecord* copy,
                                std::int16_t optionBits, const std::uint8_t* mask,
                                std::vector<std::int32_t>* faceMap = nullptr);
// Caches (or, without a primitive, drops) an object's primitive; the latch's fatal flag.
std::int16_t UpdateRenderPrimitiveCache(RenderSceneCache* scene, std::int32_t object, std::int32_t face,
                                        std::int32_t slot, std::int32_t member, LiPrimitive* primitive,
                                        std::int16_t changeWord, std::int16_t rebuildAll);
// A symbol instance by the objects of its definition; the first nonzero result. Without a
// scene the primitives are not cached but appended to the walk's kept list.
std::int16_t AddInstanceToKernel(RenderGeometryWalk* walk, RenderSceneCache* scene, const ObjectRecord* instance,
                                 std::int32_t topObject);
// Nonzero when a face has more than one outline; with a mask (one byte a face) marks them.
std::int16_t MarkFacesWithHoles(const ObjectRecord* object, std::vector<std::uint8_t>* mask);
std::int16_t InstanceHasFacesWithHoles(std::int16_t slot, const ObjectRecord* instance);
// Whether an instance's members go to the kernel as their level's decomposed copies:
// the window decomposes faces, or the level has faces with holes.
bool InstanceRendersDecomposed(std::int16_t slot, const ObjectRecord* instance);
// An instance's members as the render converts them, by their running number: the
// object handed over and its level's colour map.
struct InstanceMember {
  const ObjectRecord* object;
  const std::int16_t* colourMap;
  std::int16_t colourCount;
};
void CollectInstanceMembers(std::int16_t slot, const ObjectRecord* instance, std::vector<InstanceMember>* members);
// The faces that reflect with the "environment" shader (their colour's style), among the
// objects that take part and the members of instances: without a centre sum the walk
// ends at the first one (count 1); with one, each face's centre (the mean of its
// outlines' points, in view coordinates in isometric and oblique windows) is added.
// changed: an object taken before the walk ended has its renderer change byte set.
void FindEnvironmentReflectors(std::int16_t slot, std::int32_t* count, double centreSum[3], std::int16_t* changed);
bool RenderMeshAsCurved(const WindowRecord& window, const ObjectRecord* object);
// With a walk, the colours are taken as rendered (an instance member's colour map or
// its instance's colour).
bool UsesSeeThroughStyle(const WindowRecord& window, const ObjectRecord* object,
                         const RenderGeometryWalk* walk = nullptr);
bool WantsTwoSidedLumenField(const WindowRecord& window, bool open, bool forced);
bool WantsTwoSidedShaded(const WindowRecord& window, bool open, const ObjectRecord* object);

// The live style a colour number designates: its index, or the list's current
// style when the number names none (or a released one); -1 when the window has none.
std::int16_t StyleForColour(const WindowRecord& window, std::int32_t colourNumber);
// The kernel state of a colour number for the render being prepared: the palette
// state (shaded; palette colour 1 when the number names none) or the style's state.
// Null with R.4 latched as fatal when there is none at all.
LiState* StateForColour(const WindowRecord& window, std::int32_t colourNumber, bool transparent);
LiTextureSpace* SpaceForColour(const WindowRecord& window, std::int32_t colourNumber);
