/*
 * Prepares a window's model for the rendering kernel. PrepareRenderScene drives it: changed
 * objects become primitives in the window's scene cache, the primitives take their states, and
 * then lights, shadow maps, environment map, display driver and camera follow in that order. The
 * scene cache and the environment settings last from one render to the next, so most steps first
 * compare the present settings with the kept ones and redo only what differs. The steps tell of
 * failure through the error latch as well as their results, and the driver looks at the latch
 * between them. EntryObjects answers for a cache entry whether it is drawn, in which colour and
 * with which flags.
 */
#include "render/renderscene.h"

#include "base/alerts.h"
#include "materials/mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/progress.h"
#include "base/stringlists.h"
#include "display/images.h"
#include "kernel/shaderlib.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "render/facepolygons.h"
#include "render/hooks.h"
#include "render/kernellights.h"
#include "render/kernelstart.h"
#include "render/memoryestimate.h"
#include "render/modelgeometry.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "render/shadingroutines.h"
#include "render/stylestates.h"
#include "render/texturespaces.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancewalk.h"
#include "toolbox/dialogs.h"
#include "views/camera.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewstate.h"

// Set back to zero when a preparation begins. It is more than a statistic: objectsConverted above
// zero makes the shadow maps and a rendered environment map be computed again.
RenderPreparationCounts gLastPreparation{};
// Nonzero makes PrepareRenderScene ask for a dragged rectangle and leave out the image size, the
// memory question, the progress window and the restoring of the drawing rectangle.
std::uint8_t gRegionRender = 0;
UpwardInterface<RenderRegionTracking> gRenderRegionTracking("RenderRegionTracking");

namespace {

constexpr std::int16_t kRenderingError = 4;  // R.4
constexpr double kDegrees = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// BeginProgressPhase receives the address of this counter, so it goes back to 0 before a phase
// that watches it, and the steps inside add to it. The polygon phase watches the walk's own
// counter instead.
std::int32_t gRenderProgress = 0;

bool Lumen(const WindowRecord& w) { return w.renderSettings.renderMode == kRenderModeLumenField; }

// A LumenField render needs both the flag and type 3 or higher. A shaded render goes by its flag
// alone, so it can have shadows at a type below 3, which SetUpLightsAndShadows then makes without
// maps.
bool ShadowsOn(const WindowRecord& w, std::int16_t type) {
  return Lumen(w) ? (w.renderSettings.flags & kRenderShadows) && type >= 3 : (w.shadedSettings.flags & kShadedShadows) != 0;
}

// A reflection mode of 0 means none even with the flag set, so UpdateEnvironmentMap can rely on a
// nonzero mode once this has answered true.
bool ReflectionsOn(const WindowRecord& w, std::int16_t type) {
  return Lumen(w) && type >= 3 && (w.renderSettings.flags & kRenderReflections) && w.renderSettings.reflectionMode != 0;
}

// Builds a Pascal string, a length byte and at most 255 characters, in one static buffer. The next
// call overwrites it, so two labels cannot be held at once.
const unsigned char* Label(std::int16_t list, std::int16_t index) {
  static unsigned char text[256];
  const char* s = GetIndCString(list, index);
  const std::size_t n = std::min<std::size_t>(std::strlen(s), 255);
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, s, n);
  return text;
}

// The result is the alert's answer. Callers go on only when it is 1 and take anything else as a
// stop.
std::int16_t AskToContinue(std::int16_t list, std::int16_t index) {
  ParamText(Label(list, index), nullptr, nullptr, nullptr);
  return ShowAlert(173, 2);
}

// Compares in order of weight and stops as soon as an earlier choice makes the later fields
// meaningless, so that an edit without effect does not rebuild the whole scene.
bool SmoothingDiffers(const SmoothingOptions& a, const SmoothingOptions& b) {
  auto bit = [](std::int32_t flags, std::uint32_t mask) { return (static_cast<std::uint32_t>(flags) & mask) != 0; };
  if (bit(a.flags, 0x80000000u) != bit(b.flags, 0x80000000u)) return true;
  // Bit 0x40 outranks 0x02000000: when both sides have 0x40, a difference in the other bit alone
  // gives the choice 1 twice and counts as equal.
  auto choice = [&](std::int32_t f) { return bit(f, 0x40) ? 1 : bit(f, 0x02000000) ? 2 : 0; };
  if (choice(a.flags) != choice(b.flags)) return true;
  if (bit(a.flags, 0x80000000u) && ((a.flags ^ b.flags) & 0x78000000)) return true;
  if (bit(a.flags, 0x40000000)) return false;
  if (bit(a.flags, 0x4) != bit(b.flags, 0x4)) return true;
  // With 0x4 set on both sides the remaining fields have no say: crease angles of 30 and 60 still
  // compare as equal here.
  if (bit(a.flags, 0x4)) return false;
  if ((a.flags ^ b.flags) & 0x38) return true;
  return bit(a.flags, 0x8) && (a.creaseAngle != b.creaseAngle || a.minimumSides != b.minimumSides ||
                               a.maximumSides != b.maximumSides);
}

// Decides whether the cached primitives can be kept, and stores the present settings as the ones
// to compare with next time. It therefore belongs once in a preparation, since a second call would
// find no difference. On a rebuild the slots in use are marked as changed; if the walk is stopped
// halfway, the objects it did not reach keep their marks and are converted by the next render.
bool TestSceneRebuild(WindowRecord& w, EnvironmentSettings& e, bool decompose, const RenderSceneCache& c) {
  bool rebuild = false;
  const std::uint8_t decomposition = decompose ? 1 : 0;
  if (decomposition != e.cachedDecomposition || c.primitivesLast < 0) rebuild = true;
  // The render mode is part of the kind: an oblique view gives 2 when shaded and 0x82 in
  // LumenField, so changing the mode alone already forces a rebuild.
  std::uint8_t kind = (w.projectionKind & 1) ? 1 : (w.projectionKind & 4) ? 2 : 0;
  if (Lumen(w)) kind |= 0x80;
  double parameters[6] = {0, 0, 0, 1, 1, 1};
  int count = 0;
  if (w.projectionKind & 1) {
    const double iso[6] = {w.inclinationX, w.inclinationY, w.viewRotation, w.isoScaleX, w.isoScaleY, w.isoScaleZ};
    std::memcpy(parameters, iso, sizeof iso);
    count = 6;
  } else if (w.projectionKind & 4) {
    parameters[0] = w.obliqueInclination, parameters[1] = w.obliqueRotation, parameters[2] = w.obliqueScale;
    count = 3;
  }
  if (kind != e.cachedViewKind) rebuild = true;
  // Only the parameters the projection uses are compared. With neither projection bit set count is
  // 0 and nothing is, because turning such a view leaves the primitives as they are.
  for (int i = 0; !rebuild && i < count; ++i)
    if (std::fabs(parameters[i] - e.cachedViewParameters[i]) > 1e-6) rebuild = true;
  const SmoothingOptions& smoothing = Lumen(w) ? w.renderSettings.smoothing : w.shadedSettings.smoothing;
  if (SmoothingDiffers(smoothing, e.cachedSmoothing)) rebuild = true;
  // Everything changed: appending beats searching.
  bool allChanged = w.project.lastObject && *w.project.lastObject >= 0;
  // A single used slot that takes no part or carries no change level ends the test, and the cache
  // is then updated piece by piece. Unused slots do not count against it, and an empty project is
  // not treated as all changed.
  for (std::int32_t i = 0; allChanged && i <= *w.project.lastObject; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (ObjectSlotInUse(&o) && !(ObjectTakesPart(w, o) && (o.changeWord >> 8 & 0xFF) != 0)) allChanged = false;
  }
  if (allChanged) rebuild = true;
  e.cachedDecomposition = decomposition;
  e.cachedViewKind = kind;
  std::memcpy(e.cachedViewParameters, parameters, sizeof parameters);
  e.cachedSmoothing = smoothing;
  if (rebuild && w.project.lastObject)
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i)
      if (ObjectSlotInUse(&w.project.objects[i])) MarkObjectChanged(&w.project.objects[i].changeWord, 2, 0xFF00);
  return rebuild;
}

// Whether cached entries are live, and the colour number and flags each renders
// with, asked once per object: an object's primitives lie together in the cache.
// An instance's members are looked up once per instance.
class EntryObjects {
 public:
  // The slot is worked out from the record's place in gWindowRecords, so the window passed must be
  // an element of that array and not a copy.
  explicit EntryObjects(const WindowRecord& w) : w_(w), slot_(static_cast<std::int16_t>(&w - gWindowRecords)) {}
  // An entry is drawn only if it holds a primitive, its object number still lies in the project,
  // and that object takes part in the render.
  bool Live(const RenderCacheEntry& e) {
    if (!e.primitive || !Known(e.object)) return false;
    return live_;
  }
  // The "OATR" flags, for an entry whose object exists: an instance member's own
  // transparency, and no shadow when either the instance or the member casts none.
  std::int16_t Flags(const RenderCacheEntry& e) {
    if (!Known(e.object)) return 0;
    const InstanceMember* m = Member(e);
    if (!m) return flags_;
    // Bit 0x2 comes from the member alone, bit 0x4 from either of the two. An instance with 0x2
    // and a member with 0x4 give 0x4: opaque and casting no shadow.
    const std::int16_t own = GetObjectAttributeShort(m->object, kTagObjectFlags);
    return static_cast<std::int16_t>((flags_ & ~0x2) | (own & 0x6));
  }
  // The colour number: the face's or the object's; for an instance member, its
  // definition colour as the project's when the instance keeps them, else the
  // instance's own.
  std::int32_t Colour(const RenderCacheEntry& e) {
    if (!Known(e.object)) return 0;
    const ObjectRecord& o = w_.project.objects[e.object];
    if (o.symbol) {
      const InstanceMember* m = Member(e);
      if (!m || !(o.symbol->flags & kInstanceColorMask)) return GetObjectAttributeShort(&o, kTagColor);
      // This walk converts nothing. It only carries the member's colour map to RenderColourOf,
      // which turns the definition's colour number into the project's.
      RenderGeometryWalk walk;
      walk.colourMap = m->colourMap;
      walk.colourCount = m->colourCount;
      return RenderColourOf(walk, MemberColour(*m->object, e.face));
    }
    if (e.face < 0) return GetObjectAttributeShort(&o, kTagColor);
    return MemberColour(o, e.face);
  }

 private:
  // A negative face stands for the object as a whole. A face number past the object's last is read
  // as face 0, so that the lookup stays within the faces there are.
  static std::int32_t MemberColour(const ObjectRecord& o, std::int32_t face) {
    if (face < 0) return GetObjectAttributeShort(&o, kTagColor);
    return GetFaceAttributeShort(&o, face > o.lastFace ? 0 : face, kTagColor, 1);
  }
  // Loads the answers for an object when it differs from the last one asked, and drops the member
  // list of the previous instance with it. True means that the number may be used as an index into
  // the project's objects. A later change to the same object goes unnoticed, which is why each
  // pass over the cache makes an EntryObjects of its own.
  bool Known(std::int32_t object) {
    if (object < 0 || !w_.project.lastObject || object > *w_.project.lastObject) return false;
    if (object != object_) {
      const ObjectRecord& o = w_.project.objects[object];
      object_ = object;
      live_ = ObjectTakesPart(w_, o);
      flags_ = GetObjectAttributeShort(&o, kTagObjectFlags);
      membersFound_ = false;
    }
    return true;
  }
  // Expects Known to have accepted the entry's object. The pointer leads into members_ and holds
  // only until another instance's members are collected. Null means a plain object, an entry
  // without a member, or a member number past the list.
  const InstanceMember* Member(const RenderCacheEntry& e) {
    const ObjectRecord& o = w_.project.objects[e.object];
    if (!o.symbol || e.member < 0) return nullptr;
    if (!membersFound_) {
      CollectInstanceMembers(slot_, &o, &members_);
      membersFound_ = true;
    }
    return e.member < static_cast<std::int32_t>(members_.size()) ? &members_[static_cast<std::size_t>(e.member)]
                                                                  : nullptr;
  }
  const WindowRecord& w_;
  std::int16_t slot_;
  // Known refuses negative numbers before it compares, so -1 matches no object and the first valid
  // question loads its answers.
  std::int32_t object_ = -1;
  bool live_ = false;
  std::int16_t flags_ = 0;
  bool membersFound_ = false;
  std::vector<InstanceMember> members_;
};

// The state of a cached primitive: the palette state (its transparent twin for an
// object rendered as transparent) or the style state of its colour.
LiState* EntryState(WindowRecord& w, EntryObjects& objects, const RenderCacheEntry& e) {
  const std::int16_t flags = objects.Flags(e);
  // The twin is taken only in a shaded window with both transparency and antialiasing on, and only
  // for an object with flag 0x2. In LumenField the style states themselves are switched by
  // SetRenderOptions.
  const bool transparent = !Lumen(w) && (w.shadedSettings.flags & kShadedTransparent) &&
                           (w.shadedSettings.flags & kShadedAntialias) && (flags & 0x2);
  return StateForColour(w, objects.Colour(e), transparent);
}

// Runs over the whole cache at each preparation and not just over the converted objects, because
// the states were set up anew shortly before. It does not ask whether an entry is live, so
// primitives of objects left out of the picture take states too.
std::int16_t AttachPrimitiveStates(WindowRecord& w, RenderSceneCache& c) {
  EntryObjects objects(w);
  for (std::int32_t i = 0; c.primitives && i <= c.primitivesLast; ++i) {
    const RenderCacheEntry& e = c.primitives[i];
    if (e.object < 0 || !e.primitive || !w.project.lastObject || e.object > *w.project.lastObject) continue;
    LiState* state = EntryState(w, objects, e);
    if (!state) return 1;
    LiSetPrimitiveState(e.primitive, state);
    // Flag 0x4 means that no shadow is cast, while the kernel asks whether one is, hence the
    // inversion.
    LiSetPrimitiveCastsShadows(e.primitive, (objects.Flags(e) & 0x4) ? 0 : 1);
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

// A change of attributes only: the object's primitives take their states again.
bool ReattachObjectStates(WindowRecord& w, RenderSceneCache& c, std::int32_t object) {
  // Stays false when the object has no primitive in the cache. WalkObjects then converts the
  // object in full instead of treating the change as done.
  bool found = false;
  EntryObjects objects(w);
  for (std::int32_t i = 0; c.primitives && i <= c.primitivesLast; ++i) {
    RenderCacheEntry& e = c.primitives[i];
    if (e.object != object || !e.primitive) continue;
    const ObjectRecord& o = w.project.objects[object];
    if (LiState* state = EntryState(w, objects, e)) LiSetPrimitiveState(e.primitive, state);
    if (Lumen(w)) {
      // An instance shown in its own colour maps its members by its own mapping.
      const bool instanceColour = o.symbol && !(o.symbol->flags & kInstanceColorMask);
      LiTextureSpace* space =
          MappedSpaceForFace(static_cast<std::int16_t>(&w - gWindowRecords), object, instanceColour ? -1 : e.face,
                             instanceColour ? -1 : e.member, &o);
      // A mapping belonging to the face, member or object comes first; without one the primitive
      // takes the texture space of its colour.
      if (!space) space = SpaceForColour(w, objects.Colour(e));
      if (space) LiSetPrimitiveTextureSpace(e.primitive, space);
    }
    found = true;
  }
  return found;
}

void SetKernelBackgroundAndForeground(WindowRecord& w, EnvironmentSettings& e, std::int16_t type) {
  // White stands in when the window has no palette. The 16-bit components are scaled to the range
  // 0 to 1, so 65535 becomes 1.
  float colour[3] = {1, 1, 1};
  if (w.colorTable && w.colorTable->palette) {
    const RGBColor c = GetEntryColor(w.colorTable->palette, 4);
    colour[0] = c.red / 65535.0f, colour[1] = c.green / 65535.0f, colour[2] = c.blue / 65535.0f;
  }
  if (!Lumen(w) || type <= 2) {
    LiSetBackgroundParameter(gPlainBackground, "colour", colour);
    LiSetBackground(gPlainBackground);
    LiSetForeground(gEmptyForeground);
    LiSetAlphaMode(0);
    gUnpremultiplyRows = 0;
    return;
  }
  ShaderLayer noFore{};
  InitShaderLayer(&noFore, kShaderForeground, 0, 0);
  ShaderLayer* foreground = (w.renderSettings.flags & kRenderDepthEffects) ? &w.renderSettings.depthEffect : &noFore;
  // The layer instances are made with the rendered window as the current one, which need not be
  // the window that was current before. No path leaves the function between this line and the
  // restoring below.
  const std::int16_t saved = gCurrentWindow;
  gCurrentWindow = gRenderWindowSlot;
  SetKernelLayerInstance(foreground, reinterpret_cast<LiShaderInstance**>(&gWindowForeground));
  LiSetForeground(gWindowForeground);
  ShaderLayer& background = e.background;
  bool usable = true;
  // The window's background colour is written into the layer's first three parameters at each
  // render, so a layer of kind 13 follows a changed palette.
  if (background.kind == 13) std::memcpy(background.parameters, colour, sizeof colour);
  if (background.kind == 3) usable = ResolveImageFile(background.parameters, kMapBackgroundImage) == 0;
  if (usable) {
    SetKernelLayerInstance(&background, reinterpret_cast<LiShaderInstance**>(&gWindowBackground));
    LiSetBackground(gWindowBackground);
  }
  gCurrentWindow = saved;
  const bool alpha = background.kind == 14;
  LiSetAlphaMode(alpha ? 4 : 0);
  gUnpremultiplyRows = alpha ? 1 : 0;
}

// PrepareRenderScene calls this twice. The shadow pass hands the kernel only the primitives that
// cast shadows and counts them. The later call hands it all that is drawn, adds the glows of
// lights, and settles whether the kept scene bounds still fit.
void SetKernelPrimitiveList(WindowRecord& w, RenderSceneCache& c, std::vector<LiPrimitive*>& list, bool shadowPass,
                            std::int16_t type) {
  list.clear();
  EntryObjects objects(w);
  for (std::int32_t i = 0; c.primitives && i <= c.primitivesLast; ++i) {
    const RenderCacheEntry& e = c.primitives[i];
    if (!objects.Live(e)) continue;
    if (shadowPass && (objects.Flags(e) & 0x4)) continue;
    list.push_back(e.primitive);
  }
  bool glows = false;
  if (!shadowPass && Lumen(w) && type >= 4 && w.lights && w.lights->items)
    for (std::int16_t i = 0; i <= w.lights->lastIndex && i <= c.lightsLast; ++i) {
      const LightRecord* l = LightAt(w.lights, i);
      // One comparison covers three conditions: the light is not deleted, it shines, and it glows.
      // Lights and glow primitives share their index, so the loop stops at the shorter of the two
      // lists.
      if ((l->flags & (kLightDeleted | kLightShining | kLightGlow)) == (kLightShining | kLightGlow) &&
          (l->type == kPointLight || l->type == kConeLight) && c.glowPrimitives[i]) {
        list.push_back(c.glowPrimitives[i]);
        glows = true;
      }
    }
  LiSetRenderPrimitives(list.data(), static_cast<int>(list.size()));
  if (shadowPass) {
    // The bounds below belong to the picture's list. The shorter list of casters must neither use
    // them nor replace their signature.
    gShadowCasterCount = static_cast<std::int32_t>(list.size());
    return;
  }
  // The same object primitives as when the bounds were measured: the kernel takes them
  // as they were. Glows are made again at every render, so a list with them is measured.
  std::uint64_t signature = 14695981039346656037ull;
  // Each pointer is mixed in by an exclusive or and a multiplication, so an exchanged primitive or
  // another order changes the result as well. The count is compared separately.
  for (LiPrimitive* p : list) signature = (signature ^ reinterpret_cast<std::uintptr_t>(p)) * 1099511628211ull;
  const auto count = static_cast<std::int32_t>(list.size());
  if (!glows && c.sceneBoundsValid && c.boundsListCount == count && c.boundsListSignature == signature) {
    const double* b = c.sceneBounds;
    LiSetSceneBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    return;
  }
  // The list's identity is noted now, but the bounds stay invalid until KeepSceneBounds has
  // fetched the measured ones. A count of -1 tells it not to keep them, and no later list can
  // match that count.
  c.sceneBoundsValid = 0;
  c.boundsListCount = glows ? -1 : count;
  c.boundsListSignature = signature;
}

// After the camera measured the scene: its bounds are kept for the next render.
void KeepSceneBounds(RenderSceneCache& c) {
  // Nothing to do when the kept bounds were reused, and nothing to keep when the list contained
  // glows. The call must come after the camera was fitted to the scene, for only then has the
  // kernel measured it.
  if (c.sceneBoundsValid || c.boundsListCount < 0) return;
  double* b = c.sceneBounds;
  LiGetSceneBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  c.sceneBoundsValid = 1;
}

// Counts objects, not primitives. The number is compared with that of the last render: hiding one
// of 12 objects converts nothing, yet 11 against 12 shows that shadows and reflections are out of
// date.
std::int32_t CountVisibleObjects(const WindowRecord& w, const RenderSceneCache& c) {
  std::vector<std::uint8_t> seen;
  std::int32_t count = 0;
  if (w.project.lastObject) seen.assign(static_cast<std::size_t>(*w.project.lastObject + 1), 0);
  EntryObjects objects(w);
  for (std::int32_t i = 0; c.primitives && i <= c.primitivesLast; ++i) {
    const RenderCacheEntry& e = c.primitives[i];
    // Live comes first because it proves the object number lies within the project, and seen has
    // exactly one place for each of those numbers.
    if (!objects.Live(e) || seen[static_cast<std::size_t>(e.object)]) continue;
    seen[static_cast<std::size_t>(e.object)] = 1;
    ++count;
  }
  return count;
}

// True when the scene's bounds were measured for it.
bool SetRenderCamera(WindowRecord& w, std::int32_t width, std::int32_t height, const Rect* region) {
  float eye[3], target[3], up[3];
  const bool perspective = (w.projectionKind & 2) != 0;
  // This covers the projections of bit 1 and of bit 4 together. Both are seen with all view angles
  // at zero, straight down the z axis.
  const bool oblique = (w.projectionKind & (1 | 4)) != 0;
  double angle = 0;
  if (perspective) {
    ComputeViewFrame(w.viewRect, w.viewAngles[0], w.viewAngles[1], w.viewAngles[2], false, eye, target, up);
    eye[0] = static_cast<float>(w.viewPoint.x), eye[1] = static_cast<float>(w.viewPoint.y);
    eye[2] = static_cast<float>(w.viewPoint.z);
    target[0] = static_cast<float>(w.centreOfInterest.x), target[1] = static_cast<float>(w.centreOfInterest.y);
    target[2] = static_cast<float>(w.centreOfInterest.z);
    // With the eye straight above or below the target, the up direction is the y axis turned by
    // the window's spin. The sense of the turn is reversed when the view looks upwards.
    if (std::fabs(eye[0] - target[0]) <= 1e-6 && std::fabs(eye[1] - target[1]) <= 1e-6) {
      double turn = w.spin + 2 * kPi;
      if (target[2] > eye[2]) turn = -turn;
      Matrix4 m{};
      SetIdentityMatrix(&m);
      SetPlaneRotation(&m, 0, 1, 1, -1, turn);
      ModelPoint u{0, 1, 0};
      TransformPoint(&m, &u);
      up[0] = static_cast<float>(u.x), up[1] = static_cast<float>(u.y), up[2] = static_cast<float>(u.z);
    }
    const double a = w.viewAngle;
    // The window's angle is half the opening across the width, and this is the matching half
    // across the height. At 30 degrees in a 200 by 100 image the distance is 100 / tan 30 = 173.2,
    // which gives atan(50 / 173.2) = 16.1 degrees. The smaller half is doubled, so the kernel gets
    // 32.2 degrees. In an image taller than wide the window's own angle is the smaller.
    const double half = std::fabs(std::atan2(height / 2.0, (width / 2.0) * std::cos(a) / std::sin(a)));
    angle = 2 * std::min(a, half) * kDegrees;
  } else {
    if (oblique) {
      ComputeViewFrame(w.viewRect, 0, 0, 0, false, eye, target, up);
    } else {
      ComputeViewFrame(w.viewRect, w.viewAngles[0], w.viewAngles[1], w.viewAngles[2], false, eye, target, up);
      // The eye and target of the matching perspective view, so that the window's hither
      // and yon lie where they lie in perspective; the window keeps its own view.
      const std::int16_t slot = static_cast<std::int16_t>(&w - gWindowRecords);
      // SetEyeAndTargetFromView leaves its results in the window record itself. The three fields
      // are kept, read out after the call and put back, and the matrices are then built again from
      // the restored values, so the window's view does not move.
      const ModelPoint viewPoint = w.viewPoint, centre = w.centreOfInterest;
      const double spin = w.spin;
      SetEyeAndTargetFromView(slot);
      eye[0] = static_cast<float>(w.viewPoint.x), eye[1] = static_cast<float>(w.viewPoint.y);
      eye[2] = static_cast<float>(w.viewPoint.z);
      target[0] = static_cast<float>(w.centreOfInterest.x), target[1] = static_cast<float>(w.centreOfInterest.y);
      target[2] = static_cast<float>(w.centreOfInterest.z);
      w.viewPoint = viewPoint, w.centreOfInterest = centre, w.spin = spin;
      BuildViewMatrices(&w);
    }
    // Without perspective the same argument carries a length in place of an angle, the shorter
    // side of the view rectangle: 100 for a view of 200 by 100.
    angle = std::min(w.viewRect[2] - w.viewRect[0], w.viewRect[3] - w.viewRect[1]);
  }
  // In a parallel view the eye can slide along its direction without changing the picture, so it
  // is drawn back until no part of the scene lies behind it. This is left out where the window's
  // own hither and yon apply, because those are measured from the eye.
  if (!perspective && (!w.clipHitherYon || oblique)) {
    double bounds[6];
    LiGetSceneBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3], &bounds[4], &bounds[5]);
    double d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0) {
      for (double& v : d) v /= length;
      double smallest = 0;
      for (int k = 0; k < 8; ++k) {
        // The three bits of k choose the minimum or maximum on each axis. For example k = 5 takes
        // the largest x, the smallest y and the largest z.
        const double corner[3] = {bounds[(k & 1) ? 3 : 0], bounds[(k & 2) ? 4 : 1], bounds[(k & 4) ? 5 : 2]};
        const double along = (corner[0] - eye[0]) * d[0] + (corner[1] - eye[1]) * d[1] + (corner[2] - eye[2]) * d[2];
        if (k == 0 || along < smallest) smallest = along;
      }
      // The distance is doubled so that the rearmost corner comes to lie in front of the eye: at
      // -30 the eye goes back 60 and the corner is then 30 ahead.
      if (smallest < 0)
        for (int i = 0; i < 3; ++i) eye[i] = static_cast<float>(eye[i] + 2 * smallest * d[i]);
    }
  }
  LiSetCamera(eye, target, up, perspective ? 1 : 0, angle);
  LiSetImageSize(width, height, 1, 1);
  if (region) {
    // The dragged rectangle (window pixels, right and bottom outside) as the image's
    // rows and columns, in the oversampled image of a shaded render.
    gImageOriginX = static_cast<std::int16_t>(region->left);
    // The factor must be the one PrepareRenderScene enlarged the image by. With the drawing area
    // starting at 10, a region from 20 to 60 and a factor of 2, the columns are 20 to 99; the 1 is
    // taken off because the region's right edge is outside and the kernel's last column is inside.
    const std::int32_t f = !Lumen(w) && w.renderSettings.shadedOversampling >= 2 ? w.renderSettings.shadedOversampling : 1;
    const std::int32_t x = region->left - w.drawingRect.left, y = region->top - w.drawingRect.top;
    LiSetRenderRegion(x * f, (region->right - w.drawingRect.left) * f - 1, y * f,
                      (region->bottom - w.drawingRect.top) * f - 1);
  }
  // An axonometric view cuts where its perspective equivalent would, at the window's
  // own distances from the eye taken above.
  if (!w.clipHitherYon || oblique) {
    LiFitHitherYon();
    return true;
  }
  // With the window's own distances the scene is not fitted here, and false keeps
  // PrepareRenderScene from storing bounds on the strength of this call.
  LiSetHitherYon(w.hither, w.yon);
  return false;
}

// The boxes of what the camera sees completely, each widened by a tenth of its extent
// on every side: [0] the completely visible faces, [1] the completely visible objects
// (all of whose faces are). A face is completely visible when every point lies
// strictly inside the image and between the near and far distances along the view.
// 0 neither box, 1 the first, 2 both.
std::int16_t ComputeDistantShadowBounds(std::int16_t slot, const double eye[3], const double direction[3], double near,
                                        double far, bool perspective, double faceBox[6], double objectBox[6]) {
  const WindowRecord& w = gWindowRecords[slot];
  const bool oblique = (w.projectionKind & (1 | 4)) != 0;
  struct Box {
    // An empty box is inside out, so the first point sets both ends of each axis and adding an
    // empty box to another changes nothing.
    double b[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    bool any = false;
    void Add(const Box& o) {
      for (int k = 0; k < 3; ++k) b[k] = std::min(b[k], o.b[k]), b[k + 3] = std::max(b[k + 3], o.b[k + 3]);
      any = any || o.any;
    }
    void Add(const ModelPoint& p) {
      const double v[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k) b[k] = std::min(b[k], v[k]), b[k + 3] = std::max(b[k + 3], v[k]);
      any = true;
    }
  };
  Box faces, objects;
  // One object's faces, its points as the kernel has them.
  auto object = [&](const ObjectRecord& o) {
    Box whole;
    // An object without faces does not count as completely visible. From here on a single face
    // that is not fully seen is enough to keep it out of the object box.
    bool all = o.lastFace >= 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      Box face;
      bool inside = true;
      ForEachFaceOutlinePoint(o, f, slot, oblique, [&](const ModelPoint& q) {
        const float world[3] = {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
        float clip[4];
        LiTransformToScreen(clip, world);
        double x = clip[0], y = clip[1];
        // A divisor close to zero would throw the point to a meaningless place, so such a point
        // keeps its undivided coordinates.
        if (perspective && std::fabs(clip[3]) > 1e-6) x /= clip[3], y /= clip[3];
        const double depth =
            (q.x - eye[0]) * direction[0] + (q.y - eye[1]) * direction[1] + (q.z - eye[2]) * direction[2];
        // The test is written as the negation of being inside, so a coordinate that is not a
        // number counts as outside.
        if (!(x > -1 && x < 1 && y > -1 && y < 1 && depth >= near && depth <= far)) inside = false;
        face.Add(q);
      });
      if (inside && face.any)
        faces.Add(face);
      else
        all = false;
      // The box grows by faces that are not fully seen too, but it is used only when none of them
      // spoiled the object.
      whole.Add(face);
    }
    if (all) objects.Add(whole);
  };
  for (std::int32_t i = 0; w.project.lastObject && i <= *w.project.lastObject; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (!ObjectSlotInUse(&o) || !ObjectTakesPart(w, o) || (GetObjectAttributeShort(&o, kTagObjectFlags) & 0x4)) continue;
    if (!o.symbol) {
      object(o);
      continue;
    }
    InstanceWalkOptions options;
    options.load = 1;
    options.transform = true;
    ObjectRecord outer = o;
    // Members are judged one by one as objects of their own. An instance partly out of view can
    // therefore still add the members that are seen whole.
    WalkInstanceObjects(slot, &outer, options, [&](const InstanceWalkItem& item) -> std::int16_t {
      if (!(GetObjectAttributeShort(item.object, kTagObjectFlags) & 0x4)) object(*item.object);
      return 0;
    });
  }
  auto widen = [](const Box& box, double out[6]) {
    for (int k = 0; k < 3; ++k) {
      // An extent from 0 to 50 becomes -5 to 55. A flat box keeps no thickness on its flat axis,
      // since a tenth of nothing is nothing.
      const double margin = (box.b[k + 3] - box.b[k]) * 0.1;
      out[k] = box.b[k] - margin;
      out[k + 3] = box.b[k + 3] + margin;
    }
  };
  // A fully visible object needs a fully visible face, so without faces there can be no object box
  // either. A box that was not found is left unwritten, and the result tells the caller how many
  // to trust.
  if (!faces.any) return 0;
  widen(faces, faceBox);
  if (!objects.any) return 1;
  widen(objects, objectBox);
  return 2;
}

// The map limit of a distant light ("Limit Map To"): 0 all objects, 1 completely
// visible faces, 2 completely visible objects.
std::int32_t MapLimit(const LightRecord* l) {
  return l->type == kDistantLight ? static_cast<std::int32_t>((l->flags & kLightMapLimit) >> 10) : 0;
}

// Works in passes over the window's lights, whose indices match the kernel lights in the cache. It
// first finds out whether a kept map no longer fits, then measures the visible boxes if a light is
// limited to them, gives the kernel its lights, and last sets each light's shadows and computes
// the maps. A nonzero result ends the preparation.
std::int16_t SetUpLightsAndShadows(WindowRecord& w, RenderSceneCache& c, std::int32_t width, std::int32_t height,
                                   std::int16_t type, bool objectsChanged, std::int32_t visible) {
  // A map also depends on which objects are shown, so a changed number of visible objects counts
  // as much as a converted one.
  const bool recompute = objectsChanged || visible != c.visibleObjects;
  const bool shadows = ShadowsOn(w, type);
  // Below type 3 shadows can be on without maps; each casting light is then given hard shadows.
  const bool mapped = shadows && type >= 3;
  NamedList* list = w.lights;
  const std::int16_t slots = list && list->items ? static_cast<std::int16_t>(list->lastIndex + 1) : 0;
  const std::int32_t resolutionBase = std::max(width, height);
  bool stale = false;
  for (std::int16_t i = 0; mapped && i < slots && i <= c.lightsLast; ++i) {
    LightRecord* l = LightAt(list, i);
    if ((l->flags & (kLightDeleted | kLightShining | kLightShadows)) != (kLightShining | kLightShadows)) continue;
    // The side follows the longer edge of the image and the light's own setting but does not go
    // below 128. The same sum is done again further down, and the two must agree or a kept map
    // would be compared with the wrong size.
    std::int32_t resolution = ShadowMapSide(resolutionBase, l->mapResolution);
    if (resolution < 128) resolution = 128;
    // A map marked valid is checked against the resolution the kernel light still holds. Another
    // image size or light setting changes the wanted side, and the old map is then no longer good
    // enough.
    if ((l->flags & kLightShadowValid) && c.lights[i]) {
      const char* component = nullptr;
      int count = 0;
      const char** names = nullptr;
      int* types = nullptr;
      void** values = nullptr;
      LiGetLightParameterTable(c.lights[i], &component, &count, &names, &types, &values);
      for (int k = 0; k < count; ++k)
        if (names && names[k] && values && values[k] && std::strcmp(names[k], "shadow resolution") == 0) {
          std::int32_t kernel = 0;
          std::memcpy(&kernel, values[k], 4);
          if (kernel != resolution) l->flags &= ~kLightShadowValid;
        }
    }
    if (!(l->flags & kLightShadowValid)) stale = true;
  }
  // One stale map discards the maps of all lights that are not deleted. Clearing the valid flag is
  // what makes the last loop compute each of them again.
  if (stale)
    for (std::int16_t i = 0; i < slots && i <= c.lightsLast; ++i) {
      LightRecord* l = LightAt(list, i);
      if (l->flags & kLightDeleted) continue;
      if (c.lights[i]) LiDeleteLightShadow(c.lights[i]);
      l->flags &= ~(kLightShadowValid | kLightShadowComputed);
    }
  // A distant light limited to what the camera sees fully maps only that: the boxes of
  // the completely visible faces and objects, seen through the render's camera.
  double boxes[2][6] = {};
  std::int16_t boxesFound = 0;
  bool limited = false;
  for (std::int16_t i = 0; mapped && i < slots && i <= c.lightsLast; ++i) {
    const LightRecord* l = LightAt(list, i);
    if ((l->flags & (kLightDeleted | kLightShining | kLightShadows | kLightHardShadows)) ==
            (kLightShining | kLightShadows) &&
        MapLimit(l) >= 1 && MapLimit(l) <= 2)
      limited = true;
  }
  // The boxes need a camera, which PrepareRenderScene otherwise sets only after the shadow maps.
  // It is set here for the whole image without a region, and again later for the picture itself.
  if (limited) {
    SetRenderCamera(w, width, height, nullptr);
    float eye[3], target[3], up[3];
    int perspective = 0;
    double angle = 0, hither = 0, yon = 0;
    LiGetCamera(eye, target, up, &perspective, &angle);
    LiGetHitherYon(&hither, &yon);
    double direction[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (double& d : direction) d = length > 0 ? d / length : 0;
    const double from[3] = {eye[0], eye[1], eye[2]};
    // Depth is counted from the eye along the unit view direction, so a negative near distance is
    // raised to 0 and points behind the eye are not taken as visible.
    boxesFound = ComputeDistantShadowBounds(static_cast<std::int16_t>(&w - gWindowRecords), from, direction,
                                            hither < 0 ? 0 : hither, yon, perspective != 0, boxes[0], boxes[1]);
  }
  // The render's lights are the kernel's before any shadow pass: a pass renders too,
  // and must light with these, not with what an earlier render or preview left.
  std::vector<LiLight*> lights;
  if (c.ambientLight) lights.push_back(c.ambientLight);
  for (std::int16_t i = 0; i < slots && i <= c.lightsLast; ++i) {
    const LightRecord* l = LightAt(list, i);
    if ((l->flags & (kLightDeleted | kLightShining)) == kLightShining && c.lights[i]) lights.push_back(c.lights[i]);
  }
  LiSetLights(static_cast<int>(lights.size()), lights.data());
  bool anyCasts = false;
  bool firstComputed = true;
  for (std::int16_t i = 0; i < slots && i <= c.lightsLast; ++i) {
    LightRecord* l = LightAt(list, i);
    if ((l->flags & (kLightDeleted | kLightShining)) != kLightShining || !c.lights[i]) continue;
    ++gRenderProgress;
    SpinBusyCursor(1);
    const bool casts = shadows && (l->flags & kLightShadows);
    // The kernel light may be left over from a render with shadows, so they are turned off
    // expressly instead of merely not being turned on.
    if (!casts) {
      const std::int32_t off = 0;
      LiSetLightParameter(c.lights[i], "shadows", &off);
      continue;
    }
    anyCasts = true;
    const std::int32_t on = 1;
    LiSetLightParameter(c.lights[i], "shadows", &on);
    const bool hard = (l->flags & kLightHardShadows) != 0 || !mapped;
    std::int32_t resolution = ShadowMapSide(resolutionBase, l->mapResolution);
    if (resolution < 128) resolution = 128;
    // A resolution of 0 goes with hard shadows, for which no map is computed; the loop moves on to
    // the next light right after.
    const std::int32_t given = hard ? 0 : resolution;
    LiSetLightParameter(c.lights[i], "shadow resolution", &given);
    if (hard) continue;
    const std::int32_t limit = MapLimit(l);
    const bool boxed = limit >= 1 && limit <= 2;
    // A map is computed when the scene changed or the light has no valid one. A limited light also
    // needs its own box: limit 2 with only the face box found, boxesFound at 1, computes nothing.
    if ((recompute || !(l->flags & kLightShadowValid)) && (!boxed || boxesFound >= limit)) {
      double scene[6];
      if (boxed) {
        // The map covers the box alone; the scene's own bounds come back afterwards.
        LiGetSceneBounds(&scene[0], &scene[1], &scene[2], &scene[3], &scene[4], &scene[5]);
        const double* b = boxes[limit - 1];
        LiSetSceneBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
        LiFitHitherYon();
      }
      // Raised only around the kernel's shadow computation, so that a shadow pass can be told from
      // the render of the picture.
      gShadowPassActive = 1;
      const int failed = ComputeLightShadow(c.lights[i], firstComputed ? 0 : 1);
      gShadowPassActive = 0;
      if (boxed) LiSetSceneBounds(scene[0], scene[1], scene[2], scene[3], scene[4], scene[5]);
      firstComputed = false;
      ++gLastPreparation.shadowMapsComputed;
      // Lack of memory ends the whole preparation at once, while a light that merely yields no map
      // is passed over below.
      if (RenderErrorLatch(kLatchQuery, 0, 0) == kRenderNoMemory) return 1;
      // A stopped render ends the maps; a light that sees the scene edge-on makes none
      // of its own, and the lights after it still make theirs.
      if (failed && RenderErrorLatch(kLatchQuery, 0, 0) == kRenderStopped) break;
      if (failed) continue;
    }
    l->flags |= kLightShadowValid | kLightShadowComputed;
  }
  // With shadows wanted but no light to cast them the user is asked first. Any answer but 1 is
  // latched as a stop.
  if (shadows && type >= 3 && !anyCasts && AskToContinue(1042, 20) != 1) {
    RenderErrorLatch(kLatchSet, kRenderStopped, 1);
    return 1;
  }
  if (RenderErrorLatch(kLatchQuery, 0, 0) == 2) {
    RenderErrorLatch(kLatchReport, 0, 0);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

// An environment the shading routines evaluate in a direction instead of a map:
// the environment layer's shader with a cubic, spherical or (solid shaders) a
// three-dimensional lookup.
void SetEnvironmentEvaluation(EnvironmentSettings& e, std::int16_t mode) {
  ShaderLayer& layer = e.environment;
  ShaderTableEntry* entry = nullptr;
  // Leaving here sets up no evaluation. UpdateEnvironmentMap turns the reflection background on
  // only if a routine was found, so a missing shader ends without one.
  if (GetShaderEntry(layer.component, layer.kind, &entry) < 0 || !entry || !entry->evaluate) return;
  const bool image = layer.kind == 3;
  if (image && ResolveImageFile(layer.parameters, kMapBackgroundImage) != 0) return;
  // A spherical image turns by the angle its fifth parameter holds; the
  // instance is made with that parameter at 2.
  const bool turned = image && mode == 3 && entry->count > 4;
  // Adds up the sizes of the first four parameters to find the byte where the fifth begins. Sizes
  // of 256, 4, 4 and 4 would put it at 268.
  std::int32_t at = 0;
  for (int i = 0; turned && i < 4; ++i) at += entry->sizes[i];
  const bool real = turned && entry->types[4] == kLiParamReal;
  std::uint8_t kept[4] = {};
  gEnvSphereOffset = 0;
  if (turned) {
    // The user's angle is kept as raw bytes, whether it is a real or a whole number, and put back
    // once the instance is made. Without that the stored layer would lose its setting at each
    // render.
    std::memcpy(kept, layer.parameters + at, sizeof kept);
    float angle = 0;
    std::int32_t whole = 0;
    if (real)
      std::memcpy(&angle, kept, sizeof angle);
    else
      std::memcpy(&whole, kept, sizeof whole), angle = static_cast<float>(whole);
    // The angle in radians becomes a fraction of a full turn: half of pi gives 0.25.
    gEnvSphereOffset = static_cast<float>(angle / (2 * kPi));
    const float two = 2;
    const std::int32_t twoWhole = 2;
    if (real)
      std::memcpy(layer.parameters + at, &two, sizeof two);
    else
      std::memcpy(layer.parameters + at, &twoWhole, sizeof twoWhole);
  }
  LiDeleteBackground(gEnvironmentBackground);
  gEnvironmentBackground = nullptr;
  const std::int16_t saved = gCurrentWindow;
  gCurrentWindow = gRenderWindowSlot;
  SetKernelLayerInstance(&layer, reinterpret_cast<LiShaderInstance**>(&gEnvironmentBackground));
  gCurrentWindow = saved;
  if (turned) std::memcpy(layer.parameters + at, kept, sizeof kept);
  if (!gEnvironmentBackground) {
    gEnvSphereOffset = 0;
    return;
  }
  gEnvEvaluate = entry->evaluate;
  gEnvParameters = gEnvironmentBackground->parameters;
  // A shader with flag 1 is looked up in space whatever the mode. Otherwise mode 1 takes the cube
  // faces and mode 3 the sphere.
  gEnvLookup = (entry->flags & 1) ? PlaneLookup : mode == 1 ? CubeFaceLookup : SphereLookup;
  // The shader's preparation runs with an image size of one by one. The kernel's real size is read
  // first and put back afterwards, because the rest of the render depends on it.
  if (entry->prepare) {
    int width = 0, height = 0;
    double aspect = 1, scale = 1;
    LiGetImageSize(&width, &height, &aspect, &scale);
    LiSetImageSize(1, 1, 1, 1);
    entry->prepare(gEnvParameters);
    LiSetImageSize(width, height, aspect, scale);
  }
}

// The environment map of a LumenField render with reflections: a cube from six
// images, or rendered from the scene; or an environment shader the shading
// routines evaluate, which reflection rays then see as their background.
std::int16_t UpdateEnvironmentMap(WindowRecord& w, EnvironmentSettings& e, RenderSceneCache& c, std::int16_t type) {
  gReflectionBackgroundSwitch = 0;
  ClearEnvironmentLookup();
  // The kernel is left without a map, but the one in the cache is kept, so turning reflections on
  // again can use it if it still fits.
  if (!ReflectionsOn(w, type)) {
    LiSetEnvironmentMap(nullptr);
    return RenderErrorLatch(kLatchFatal, 0, 0);
  }
  const std::int16_t mode = w.renderSettings.reflectionMode;
  LiEnvironmentMap* map = c.environmentMap;
  // Mode 3 evaluates the environment shader, and so does mode 1 unless its layer is of kind 3, in
  // which case the cube is made from six images. Mode 2 renders the surroundings from the scene.
  if (mode == 3 || (mode == 1 && e.environment.kind != 3)) {
    SetEnvironmentEvaluation(e, mode);
  } else if (mode == 1) {
    LiEnvironmentMap* current = nullptr;
    LiGetEnvironmentMap(&current);
    // The image cube and the rendered map share one place in the cache. The flag for the last mode
    // therefore counts as a reason to rebuild, beside a missing map, a foreign one in the kernel,
    // or changed images.
    const bool rebuild = !map || (current && current != map) || (e.flags & kEnvironmentCubeStale) ||
                         (e.flags & kEnvironmentLastRendered);
    if (rebuild) {
      // The kernel's faces come in another order than the stored ones: its face 0 is taken from
      // stored face 1, its face 1 from stored face 3.
      static const int kOrder[6] = {1, 3, 0, 2, 4, 5};
      void* faces[6] = {};
      int widths[6] = {}, heights[6] = {};
      bool complete = true;
      for (int k = 0; k < 6 && complete; ++k) {
        if (UserAborted()) {
          RenderErrorLatch(kLatchSet, kRenderStopped, 1);
          complete = false;
          break;
        }
        ++gRenderProgress;
        SpinBusyCursor(1);
        std::uint8_t* face = e.cubeFaces[kOrder[k]];
        if (ResolveImageFile(face, kMapEnvironment) != 0) {
          complete = false;
          break;
        }
        float average[3];
        faces[k] = LoadImagePixels(face, 1, average, 0, 3);
        ImageMapReference r;
        ReadImageMapReference(face, &r);
        // An empty crop stands for the whole image, as the pixels were read.
        const bool cropped = r.crop[0] >= 0 && r.crop[1] >= 0 && r.crop[2] <= r.height && r.crop[3] <= r.width &&
                             r.crop[2] > r.crop[0] && r.crop[3] > r.crop[1];
        // The crop holds top, left, bottom and right. For 10, 20, 110, 220 the face is 200 wide
        // and 100 high.
        widths[k] = cropped ? r.crop[3] - r.crop[1] : r.width;
        heights[k] = cropped ? r.crop[2] - r.crop[0] : r.height;
        if (!faces[k]) complete = false;
      }
      LiEnvironmentMap* made = nullptr;
      if (complete) made = LiMakeEnvironmentMap(faces, 3, widths, heights, nullptr);
      // The pixels are needed only while the map is made and are released here whether that worked
      // or not.
      for (void* f : faces) FreeRenderMemory(f);
      if (made) {
        // The old map goes only after the new one exists, so a failure leaves the render with the
        // map it had.
        LiDeleteEnvironmentMap(map);
        map = made;
        e.flags &= ~kEnvironmentCubeStale;
      } else if (RenderErrorLatch(kLatchQuery, 0, 0) != kRenderStopped) {
        RenderErrorLatch(kLatchSet, 1002, 0);
      }
    }
    if (map) {
      std::copy(e.faceIntensities, e.faceIntensities + 6, gEnvFaceScales);
      gEnvEvaluate = TiledCubeEnvironmentColour;
    }
  } else if (mode == 2) {
    double centre[3] = {0, 0, 0};
    std::int32_t count = 0;
    std::int16_t changed = 0;
    FindEnvironmentReflectors(static_cast<std::int16_t>(&w - gWindowRecords), &count, centre, &changed);
    if (count > 0) {
      // Beyond a missing or stale map, a change among the reflecting faces or a new resolution
      // also asks for another rendering. With no reflectors at all nothing is rendered.
      const bool rebuild = !map || (e.flags & kEnvironmentRenderedStale) || !(e.flags & kEnvironmentLastRendered) ||
                           changed || e.resolution != e.lastResolution;
      if (rebuild) {
        // The map sees the scene without the faces that reflect it.
        std::vector<LiPrimitive*> seen;
        EntryObjects objects(w);
        for (std::int32_t i = 0; c.primitives && i <= c.primitivesLast; ++i) {
          const RenderCacheEntry& entry = c.primitives[i];
          if (!objects.Live(entry)) continue;
          const std::int16_t style = StyleForColour(w, objects.Colour(entry));
          if (style >= 0 && StyleAt(w.surfaceStyles, style)->reflectance.kind == 9) continue;
          seen.push_back(entry.primitive);
        }
        // This replaces the kernel's primitive list. PrepareRenderScene sets the full list again
        // before the picture, and that call must stay after this one.
        LiSetRenderPrimitives(seen.data(), static_cast<int>(seen.size()));
        // The centre arrives as a sum over the reflectors: two of them with x adding up to 30
        // place the viewpoint at x = 15.
        const float at[3] = {static_cast<float>(centre[0] / count), static_cast<float>(centre[1] / count),
                             static_cast<float>(centre[2] / count)};
        LiEnvironmentMap* made = LiCreateEnvironmentMap(e.resolution, at);
        if (made) {
          LiDeleteEnvironmentMap(map);
          map = made;
          e.lastResolution = e.resolution;
          e.flags &= ~kEnvironmentRenderedStale;
        }
      }
    }
  }
  // Reflection rays see the environment only when there is one to evaluate.
  if ((mode == 1 || mode == 3) && gEnvEvaluate) gReflectionBackgroundSwitch = 1;
  LiSetEnvironmentMap(map);
  c.environmentMap = map;
  // Remembers for the next render whether mode 2 was in use, which both rebuild tests above ask
  // about.
  if (mode == 2)
    e.flags |= kEnvironmentLastRendered;
  else
    e.flags &= ~kEnvironmentLastRendered;
  if (RenderErrorLatch(kLatchQuery, 0, 0) == 1002) {
    RenderErrorLatch(kLatchReport, 0, 0);
    gReflectionBackgroundSwitch = 0;
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

// The object walk: every object that takes part and changed goes to the kernel.
std::int16_t WalkObjects(WindowRecord& w, RenderSceneCache& c, RenderGeometryWalk& walk, bool rebuild, bool decompose) {
  // Change marks are cleared only after an object's primitives are in place. An object skipped,
  // hidden, failed or not reached before a stop keeps its mark and is taken up by a later render.
  if (!w.project.lastObject) return 0;
  std::vector<std::uint8_t> mask;
  std::vector<std::int32_t> faceMap;
  ObjectRecord copy{};
  walk.rebuildAll = rebuild ? 1 : 0;
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    SpinBusyCursor(1);
    ObjectRecord& o = w.project.objects[i];
    if (!ObjectSlotInUse(&o)) {
      UpdateRenderPrimitiveCache(&c, i, -1, 0, 0, nullptr, 0, 0);
      continue;
    }
    const std::int16_t level = static_cast<std::int16_t>(o.changeWord >> 8 & 0xFF);
    // An object that takes no part is passed over even in a rebuild. Its change word stays as it
    // is, so it is converted once it is shown.
    if (!ObjectTakesPart(w, o) || (!rebuild && level == 0)) continue;
    if (UserAborted()) {
      RenderErrorLatch(kLatchSet, kRenderStopped, 0);
      return -1;
    }
    if (!rebuild && level >= 1 && level <= 3) UpdateRenderPrimitiveCache(&c, i, -1, 0, 0, nullptr, 0, 0);
    // Level 4 is a change of attributes alone, for which new states on the old primitives are
    // enough. If none are found in the cache, the object goes through the full conversion below.
    if (!rebuild && level == 4 && ReattachObjectStates(w, c, i)) {
      ++gLastPreparation.statesReattached;
      MarkObjectChanged(&o.changeWord, 0, static_cast<std::int16_t>(0xFF00));
      continue;
    }
    walk.primitives.clear();
    walk.primitiveFaces.clear();
    std::int16_t result = 0;
    bool done = false;
    if (IsUniformControlledMesh(&o) && RenderMeshAsCurved(w, &o)) {
      result = AddCurvedMeshToKernel(&walk, i, -1, &o);
      done = !walk.primitives.empty();  // a mesh the splines cannot describe goes as polygons
    }
    if (!done && o.symbol) {
      result = AddInstanceToKernel(&walk, &c, &o, i);
      done = true;
    }
    if (!done && !result) {
      const ObjectRecord* source = &o;
      // When everything is decomposed no mask is needed. Otherwise the mask limits the
      // decomposition to the faces with holes, and an object without any is used as it stands.
      const bool holes = MarkFacesWithHoles(&o, decompose ? nullptr : &mask) != 0;
      if (decompose || holes) {
        copy = ObjectRecord{};
        copy.lastFace = -1;
        if (DecomposeForRender(walk.slot, &o, &copy, decompose ? 0x4F : 0x49, decompose ? nullptr : mask.data(),
                               &faceMap) == 0 &&
            copy.lastFace >= 0)
          source = &copy;
      }
      // The face map was filled for the decomposed copy, so it is handed on only when that copy is
      // really the source. If the decomposition failed or gave no faces, the object's own faces
      // are used without a map.
      walk.sourceFaces = source == &copy ? &faceMap : nullptr;
      std::int16_t smoothed = 0;
      result = ComputeSmoothNormals(&walk, &o, source, &smoothed);
      if (!result) result = AddFacePolygonsToKernel(&walk, i, -1, &o, source, smoothed != 0, walk.sourceFaces);
      walk.sourceFaces = nullptr;
      // The copy's data is released for each object and the record emptied, so nothing of it
      // reaches the next round.
      FreeObjectData(&copy);
      copy = ObjectRecord{};
    }
    // Passes the primitives one at a time to the cache. Each pointer is cleared after its call
    // even when that call fails, so the walk never deletes what it has handed over. Those not
    // reached because of an error are still the walk's own and are deleted just below.
    for (std::size_t k = 0; !result && k < walk.primitives.size(); ++k) {
      if (!walk.primitives[k]) continue;
      result = UpdateRenderPrimitiveCache(&c, i, walk.primitiveFaces[k], static_cast<std::int32_t>(k), -1,
                                          walk.primitives[k], rebuild ? static_cast<std::int16_t>(0x100) : o.changeWord,
                                          rebuild ? 1 : 0);
      walk.primitives[k] = nullptr;
    }
    for (LiPrimitive* p : walk.primitives) LiDeletePrimitive(p);
    if (result) return result;
    ++gLastPreparation.objectsConverted;
    MarkObjectChanged(&o.changeWord, 0, static_cast<std::int16_t>(0xFF00));
  }
  return 0;
}

}  // namespace

// Type 0 gives mode 5 and type 6 gives mode 9. A type outside 0 to 6 falls back to 4, the same
// mode as type 4.
int KernelRenderMode(std::int16_t type) {
  static const int kModes[7] = {5, 6, 10, 3, 4, 8, 9};
  return type >= 0 && type <= 6 ? kModes[type] : 4;
}

void ComputeViewFrame(const double r[4], double angleX, double angleY, double angleZ, bool lightForm, float eye[3],
                      float target[3], float up[3]) {
  // For a camera the eye stands off the centre by the height of the rectangle. A rectangle from 0,
  // 0 to 200, 100 with all angles zero gives the eye at 100, 50, 100, the target at 100, 50, 0 and
  // up along y. A light uses the offset 1, 1, 1 instead, since only its direction matters.
  ModelPoint d = lightForm ? ModelPoint{1, 1, 1} : ModelPoint{0, 0, r[3] - r[1]};
  ModelPoint c{r[0] + (r[2] - r[0]) * 0.5, r[1] + (r[3] - r[1]) * 0.5, 0};
  ModelPoint u{0, 1, 0};
  Matrix4 m{};
  // Offset, centre and up direction go through the same three turns about y, x and z, in that
  // order. Another order would give another view, and the eye is formed only afterwards from the
  // turned centre and offset.
  for (ModelPoint* p : {&d, &c, &u}) {
    SetIdentityMatrix(&m);
    SetPlaneRotation(&m, 0, 2, -1, 1, angleY);
    TransformPoint(&m, p);
    SetIdentityMatrix(&m);
    SetPlaneRotation(&m, 1, 2, 1, -1, angleX);
    TransformPoint(&m, p);
    SetIdentityMatrix(&m);
    SetPlaneRotation(&m, 0, 1, 1, -1, angleZ);
    TransformPoint(&m, p);
  }
  eye[0] = static_cast<float>(c.x + d.x), eye[1] = static_cast<float>(c.y + d.y), eye[2] = static_cast<float>(c.z + d.z);
  target[0] = static_cast<float>(c.x), target[1] = static_cast<float>(c.y), target[2] = static_cast<float>(c.z);
  up[0] = static_cast<float>(u.x), up[1] = static_cast<float>(u.y), up[2] = static_cast<float>(u.z);
}

std::int16_t FindInstanceObjectAttributes(std::int16_t slot, const WindowRecord& window, std::int32_t instance,
                                          std::int32_t member, std::int32_t face, std::int32_t* colour,
                                          std::int16_t* transparent, std::int16_t* noShadow) {
  *colour = -1;
  *transparent = 0;
  *noShadow = 1;
  // An instance or member that does not exist returns 0 with the defaults set above, so the
  // outputs hold usable values either way.
  if (!window.project.lastObject || instance < 0 || instance > *window.project.lastObject || member < 0) return 0;
  std::vector<InstanceMember> members;
  CollectInstanceMembers(slot, &window.project.objects[instance], &members);
  if (member >= static_cast<std::int32_t>(members.size())) return 0;
  const InstanceMember& m = members[static_cast<std::size_t>(member)];
  const ObjectRecord& o = *m.object;
  const std::int32_t own = face < 0 ? GetObjectAttributeShort(&o, kTagColor)
                                    : GetFaceAttributeShort(&o, face > o.lastFace ? 0 : face, kTagColor, 1);
  // As in EntryObjects, the walk only carries the colour map. The result given out is one less
  // than the colour number used there, so colour number 1 becomes 0.
  RenderGeometryWalk walk;
  walk.colourMap = m.colourMap;
  walk.colourCount = m.colourCount;
  *colour = RenderColourOf(walk, own) - 1;
  const std::int16_t flags = GetObjectAttributeShort(&o, kTagObjectFlags);
  *transparent = (flags & 0x2) ? 1 : 0;
  *noShadow = (flags & 0x4) ? 1 : 0;
  return 1;
}

// Hands the kernel the limits of a LumenField render; a shaded window is left alone. A preview
// uses fixed modest limits and turns all effects on, whatever the window's settings say. The style
// states must exist already, because transparency and bumps are switched on each of them.
void SetRenderOptions(std::int16_t slot, std::int16_t preview, std::int16_t type) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!Lumen(w)) return;
  const RenderSettings& r = w.renderSettings;
  // A final render needs type 4 or higher as well as the flag for transparency, whereas bump
  // mapping goes by its flag alone.
  const int transparency = preview || ((r.flags & kRenderTransparencies) && type >= 4) ? 1 : 0;
  const int bumps = preview || (r.flags & kRenderBumpMapping) ? 1 : 0;
  if (RenderSceneCache* c = w.renderScene)
    for (std::int16_t i = 0; c->styleStates && i <= c->styleStatesLast; ++i)
      if (c->styleStates[i]) {
        LiSetStateTransparencyEnabled(c->styleStates[i], transparency);
        LiSetStateDisplacementEnabled(c->styleStates[i], bumps);
      }
  // The window's setting is capped at 16: a depth of 40 is passed on as 16, one of 5 as it is.
  const std::int32_t depth = preview ? 8 : std::min<std::int32_t>(r.maxVolumeDepth, 16);
  const std::int32_t polygons = preview ? 8 : r.maxPolygonsPerVolume;
  const std::int32_t rays = preview ? 16 : r.maxRecursiveRays;
  const float contribution = preview ? 0.1f : r.minRayContribution;
  const float antialias = preview ? 0.1f : r.antialiasThreshold;
  LiSetRenderOption(0, &depth);
  LiSetRenderOption(1, &polygons);
  LiSetRenderOption(2, &rays);
  LiSetRenderOption(3, &contribution);
  LiSetRenderOption(4, &antialias);
  gReflectionRaysOn = preview || (r.flags & kRenderReflections) ? 1 : 0;
  gRefractionRaysOn = preview || (r.flags & kRenderTransparencies) ? 1 : 0;
}

// Writes the region only when it returns true, so a cancelled drag leaves the caller's rectangle
// as it was. The cursor is put back before that is decided.
bool TrackRenderRegion(std::int16_t slot, Rect* region) {
  if (!region || !gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return false;
  // The region cursor in the tool cursor's place while the rectangle is dragged.
  gCursorOverride = kRenderRegionCursor;
  gCursorKind = -1;
  SetCursorKind(kToolCursorKind);
  Rect r{};
  // The tracking routine is supplied from elsewhere through the interface. If none is installed,
  // that counts as a drag that did not happen.
  const auto track = gRenderRegionTracking->trackScreenRectangle;
  const bool dragged = track && track(slot, &r, 1) != 0;
  gCursorOverride = 0;
  gCursorKind = -1;
  SetCursorKind(kArrowCursorKind);
  if (!dragged) return false;
  // What lies outside the drawing area is not rendered; an empty rectangle is none.
  const Rect& area = gWindowRecords[slot].drawingRect;
  // Keeps the part common to the drag and the drawing area: from 5 to 300 across an area from 20
  // to 250 leaves 20 to 250. A drag wholly outside turns the edges around and is refused by the
  // next test.
  r.left = std::max(r.left, area.left), r.top = std::max(r.top, area.top);
  r.right = std::min(r.right, area.right), r.bottom = std::min(r.bottom, area.bottom);
  if (r.right <= r.left || r.bottom <= r.top) return false;
  *region = r;
  return true;
}

// Any window's rendering data (or the texture cache's) can be cleared from any window.
bool SceneHasRenderData(const WindowRecord* window) {
  // The window is only tested for being there; the answer is the same for each of them.
  if (!window || !gWindowRecords) return false;
  return AnyWindowHoldsKernelObjects();
}

// Returns 0 when the kernel is ready to render, 1 after a fatal error, kRenderStopped when the
// user stopped, and otherwise the result of the step that failed. The region is filled only in a
// region render and must not be null then.
std::int32_t PrepareRenderScene(std::int16_t slot, std::int16_t lumenField, Rect* region, std::int16_t keepProgress) {
  // The latch is emptied first, since the code read at the end must come from this preparation and
  // not from an earlier one.
  RenderErrorLatch(kLatchClear, 0, 0);
  gLastPreparation = RenderPreparationCounts{};
  if (slot < 0 || !gWindowRecords || slot >= gWindowSlotCount) return -1;
  // The image size may change the drawing rectangle, so it is applied before the origin is read
  // from it below. RestoreDrawingRect at the end is its counterpart.
  if (!gRegionRender) ApplyImageSize(slot);
  gExtensionRenameAnswer = 0;
  WindowRecord* wp = &gWindowRecords[slot];
  gRenderWindowSlot = slot;
  gImageOriginX = static_cast<std::int16_t>(wp->drawingRect.left);
  gImageOriginY = static_cast<std::int16_t>(wp->drawingRect.top);
  gRenderProgress = 0;
  // Most helpers ask the window record which mode is in use, so this must be settled before any of
  // them runs.
  wp->renderSettings.renderMode = lumenField ? kRenderModeLumenField : kRenderModeShaded;
  gReflectionBackgroundSwitch = 0;
  gDisplayDriver = lumenField ? &gScreenDriver : &gShadedDriver;
  gRenderStopPending = 0;
  gShadowPassActive = 0;
  SaveReferencePlanes(slot);
  RenderGeometryWalk walk;
  walk.slot = slot;
  walk.lumenField = lumenField != 0;
  walk.wantSpaces = lumenField != 0;
  std::int32_t result = 0;
  bool progressOpen = false;
  std::int32_t visible = 0;
  RenderSceneCache* cache = WindowRenderSceneCache(slot);
  EnvironmentSettings* environment = WindowEnvironment(slot);
  std::vector<LiPrimitive*> list;
  // The loop runs once. It lets each failing step break out to the common end, where the progress
  // window is closed and the drawing rectangle restored.
  do {
    if (!cache || !environment) {
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      break;
    }
    // The kernel that Clear Rendering Memory could not start again starts now.
    if (EnsureRenderKernel() != 0) {
      // The starting routine may have latched a reason of its own. Only when it left no fatal one
      // is lack of memory entered.
      if (!RenderErrorLatch(kLatchFatal, 0, 0)) RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      break;
    }
    WindowRecord& w = gWindowRecords[slot];
    RenderSceneCache& c = *cache;
    EnvironmentSettings& e = *environment;
    std::int16_t type;
    bool decompose;
    if (lumenField) {
      type = w.renderSettings.lumenFieldType;
      decompose = (e.flags & kEnvironmentDecompose) != 0;
    } else {
      SetShadedRenderMode(slot, 0);
      type = w.renderSettings.shadedType;
      decompose = (w.shadedSettings.flags & kShadedDecompose) != 0;
    }
    const bool rebuild = TestSceneRebuild(w, e, decompose, c);
    if (lumenField && e.background.kind == 14 && type >= 4 && WindowImageColorDepth(slot) < 32 &&
        AskToContinue(8042, 12) != 1) {
      result = kRenderStopped;
      break;
    }
    std::int32_t largestFace = 0, largestObject = 0, faces = 0, objects = 0, vertices = 0;
    if (w.project.lastObject &&
        CountRenderableObjects(slot, rebuild ? 1 : 0, 0, *w.project.lastObject + 1, &largestFace, &largestObject,
                               &faces, &objects, &vertices) != 0) {
      result = -1;
      break;
    }
    if (!gRegionRender && ConfirmRenderMemory(slot, faces, vertices) == 0) {
      RenderErrorLatch(kLatchSet, kRenderStopped, 0);
      result = kRenderStopped;
      break;
    }
    if (gRegionRender && !TrackRenderRegion(slot, region)) {
      RenderErrorLatch(kLatchSet, kRenderStopped, 0);
      result = -1;
      break;
    }
    if (!gRegionRender && !keepProgress) {
      // The number must match the phases begun below. LumenField has one for styles and one for
      // polygons, a shaded render only the latter, and shadows and reflections add one each, so a
      // LumenField render with both has four.
      std::int16_t phases = lumenField ? 2 : 1;
      if (ShadowsOn(w, type) && (lumenField ? type >= 3 : true)) ++phases;
      if (ReflectionsOn(w, type)) ++phases;
      SetProgressShowDelay(0);
      OpenProgressWindow(phases, 0, 1);
      progressOpen = true;
    }
    if (lumenField) BeginProgressPhase(0, w.surfaceStyles ? w.surfaceStyles->lastIndex + 1 : 0, &gRenderProgress, Label(8070, 3));
    if (SetUpKernelLights(slot) != 0) {
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      break;
    }
    if (lumenField) {
      BuildSurfaceStyleStates(slot, w.surfaceStyles, &c);
      if (!RenderErrorLatch(kLatchFatal, 0, 0)) BuildRenderTextureSpaces(slot);
    } else {
      BuildPaletteColorStates(slot, &c);
    }
    if (RenderErrorLatch(kLatchFatal, 0, 0)) break;
    gRenderProgress = 0;
    BeginProgressPhase(0, faces, &walk.polygons, Label(1070, 19));
    SetProgressCountLabel(GetIndCString(1070, 23), &walk.polygons, nullptr);
    try {
      // Reserves room for the largest face with a quarter to spare: 100 points give 3 * (100 + 25
      // + 4) = 387 numbers. Running out of memory is thus met here, where it can be latched,
      // before the walk begins.
      walk.points.reserve(static_cast<std::size_t>(3 * (largestFace + largestFace / 4 + 4)));
      walk.normals.reserve(walk.points.capacity());
    } catch (const std::bad_alloc&) {
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      break;
    }
    if (rebuild) UpdateRenderPrimitiveCache(&c, -1, -1, 0, 0, nullptr, 0, 1);
    const std::int16_t walked = WalkObjects(w, c, walk, rebuild, decompose);
    DrawFreeMemoryIndicator(slot);
    FinishProgressPhase();
    RestoreSavedReferencePlanes(slot);
    if (walked || RenderErrorLatch(kLatchFatal, 0, 0)) {
      result = walked;
      break;
    }
    LiSetRenderMode(KernelRenderMode(type));
    // States can be attached only after the walk, when the new primitives are in the cache.
    if (AttachPrimitiveStates(w, c)) break;
    SetRenderOptions(slot, 0, type);
    SetKernelBackgroundAndForeground(w, e, type);
    // The casters go to the kernel before the shadow maps are computed. The list for the picture
    // follows further down, after the last step that renders for itself.
    SetKernelPrimitiveList(w, c, list, true, type);
    std::int32_t width = w.drawingRect.right - w.drawingRect.left;
    std::int32_t height = w.drawingRect.bottom - w.drawingRect.top;
    // Oversampling enlarges the image in both directions: 400 by 300 at a factor of 2 is rendered
    // as 800 by 600. Shadow maps, driver and camera all work with the enlarged size.
    if (!lumenField && w.renderSettings.shadedOversampling >= 2) {
      width *= w.renderSettings.shadedOversampling;
      height *= w.renderSettings.shadedOversampling;
    }
    visible = CountVisibleObjects(w, c);
    const bool objectsChanged = gLastPreparation.objectsConverted > 0;
    if (ShadowsOn(w, type)) {
      gRenderProgress = 0;
      BeginProgressPhase(0, w.lights ? w.lights->lastIndex + 1 : 0, &gRenderProgress, Label(1070, 20));
    }
    if (SetUpLightsAndShadows(w, c, width, height, type, objectsChanged, visible)) break;
    if (lumenField) {
      if (ReflectionsOn(w, type)) {
        gRenderProgress = 0;
        BeginProgressPhase(0, 6, &gRenderProgress, Label(8070, 4));
        // A rendered environment map shows the objects, so a changed or newly hidden one makes it
        // stale. This has to be noted before UpdateEnvironmentMap tests the flag.
        if (objectsChanged || visible != c.visibleObjects) e.flags |= kEnvironmentRenderedStale;
      }
      if (UpdateEnvironmentMap(w, e, c, type)) break;
    } else {
      LiSetEnvironmentMap(nullptr);
    }
    if (StartDisplayDriver(gDisplayDriver, 0, width, height)) break;
    // Shadow passes and the environment map have worked with lists of their own, so the full list
    // is set now. The camera comes after it because fitting needs the bounds of exactly these
    // primitives.
    SetKernelPrimitiveList(w, c, list, false, type);
    if (SetRenderCamera(w, width, height, gRegionRender ? region : nullptr)) KeepSceneBounds(c);
  } while (false);
  // The latch is read before the tidying below, so that nothing done there can change the outcome
  // reported.
  const std::int16_t fatal = RenderErrorLatch(kLatchFatal, 0, 0);
  const std::int16_t code = RenderErrorLatch(kLatchQuery, 0, 0);
  // After a fatal error, or when a step gave up before the count, 0 is stored. The next render
  // that sees any object then finds a different number and computes its shadow maps anew.
  if (cache) cache->visibleObjects = fatal ? 0 : visible;
  if (progressOpen) CloseProgressWindow(2);
  DrawFreeMemoryIndicator(slot);
  if (!gRegionRender) RestoreDrawingRect(slot);
  // A fatal error outranks a stop, and a stop outranks the result of a single step.
  if (fatal) return 1;
  if (code == kRenderStopped || result == kRenderStopped) return kRenderStopped;
  return result;
}
