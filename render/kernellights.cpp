/*
 * Keeps a window's kernel lights in step with its light list. SetUpKernelLights walks the list,
 * empties the slots of deleted lights, grows the slot arrays and calls UpdateKernelLight, which
 * tests the shadow bits, settles the kernel component and then rewrites the parameters and the
 * glow. Slots and list share their indices, so neither may be compacted alone. The shadow bits in
 * the light record are shared state: they are cleared when the kernel light is replaced or no
 * longer matches the record.
 */
#include "render/kernellights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/lightlist.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "render/facepolygons.h"
#include "model/lightlist.h"
#include "render/scenecache.h"

// A side of 640 at resolution 0.5 gives 320; at 100 the product 64000 is held to 32767. The range
// is tested before the conversion, because a floating value outside the integer's range has no
// defined result.
std::int32_t ShadowMapSide(std::int32_t imageSide, float mapResolution) {
  const double side = static_cast<double>(imageSide) * mapResolution;
  if (!(side > 0)) return 0;  // NaN too
  return side < 32767 ? ClampToInteger<std::int32_t>(side) : 32767;
}

namespace {

// Degrees in a radian: the records keep cone angles in radians, the kernel's cone parameters are
// given in degrees.
constexpr double kDegrees = 57.29577951308232;
constexpr std::int32_t kLightSlotChunk = 10;

// The window the lights are made for: the one being rendered, else the current one.
// Both are reached through their slots: a pointer kept from a render would point into
// the old array once the window records grow.
WindowRecord* LightWindow() {
  // A slot that is negative or past the count falls through to the current window. Null comes back
  // when neither slot is usable, and the callers test for it.
  if (gWindowRecords && gRenderWindowSlot >= 0 && gRenderWindowSlot < gWindowSlotCount)
    return &gWindowRecords[gRenderWindowSlot];
  if (gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount) return &gWindowRecords[gCurrentWindow];
  return nullptr;
}

void SetVector(LiLight* light, const char* name, const float v[3]) { LiSetLightParameter(light, name, v); }
// The table's values are read as floats, so the double is narrowed first; its own address would
// hand over the wrong bytes.
void SetReal(LiLight* light, const char* name, double value) {
  const float v = static_cast<float>(value);
  LiSetLightParameter(light, name, &v);
}
void SetInteger(LiLight* light, const char* name, std::int32_t value) { LiSetLightParameter(light, name, &value); }

// A kernel light of the component, made anew (with the shadow bits cleared) when it has another.
void EnsureComponent(LiLight** light, const char* name, LightRecord* record) {
  const char* component = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  if (*light) LiGetLightParameterTable(*light, &component, &count, &names, &types, &values);
  if (*light && component && std::strcmp(component, name) == 0) return;
  // The pointer is null on a slot's first use. The bits cleared below describe the old light's
  // shadow; left set, they would vouch for a shadow the new light does not have.
  LiDeleteLight(*light);
  *light = LiCreateLight(name);
  record->flags &= ~(kLightShadowValid | kLightShadowComputed);
}

// The tolerance absorbs the rounding to float: 1000.1 is stored about 0.00002 off and still counts
// as equal.
bool Differs(const float* a, const double* b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > 0.0001) return true;
  return false;
}

// Whether the kernel light still matches the record's kind, place, target and cone.
void CheckShadowValidity(LightRecord* record, LiLight* light) {
  // Has to run before the parameters are rewritten, while the kernel light still holds the values
  // of the last update. It can clear the valid bit but does not set it, and it leaves
  // kLightShadowComputed alone.
  if (!(record->flags & kLightShadowValid) || !light) return;
  const char* component = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetLightParameterTable(light, &component, &count, &names, &types, &values);
  if (!component) return;
  // A changed kind settles the matter by itself: the parameter loop below is then not entered.
  bool stale = (std::strcmp(component, "spot") == 0 && record->type != kConeLight) ||
               (std::strcmp(component, "distant") == 0 && record->type != kDistantLight) ||
               (std::strcmp(component, "point") == 0 && record->type != kPointLight);
  // A point light shines in all directions, so moving its target does not spoil its shadow.
  const bool point = std::strcmp(component, "point") == 0;
  for (int i = 0; !stale && i < count && names && values; ++i) {
    if (!names[i] || !values[i]) continue;
    const auto* v = static_cast<const float*>(values[i]);
    if (std::strcmp(names[i], "location") == 0) {
      const double location[3] = {record->location[0], record->location[1], record->location[2]};
      stale = Differs(v, location);
    } else if (!point && std::strcmp(names[i], "to") == 0) {
      const double to[3] = {record->centreOfInterest[0], record->centreOfInterest[1], record->centreOfInterest[2]};
      stale = Differs(v, to);
    } else if (std::strcmp(names[i], "cone angle") == 0) {
      stale = std::fabs(*v) - record->outerAngle * kDegrees > 1e-6;
    }
  }
  if (stale) record->flags &= ~kLightShadowValid;
}

// Raises the intensity with the distance to make up for the fall-off. With base 0.8 and distance
// 9, fall-off 1 gives 10 * 0.8 = 8 and fall-off 2 gives 82 * 0.8 = 65.6. The added 1 keeps the
// base intensity at distance 0, where the product would otherwise be zero. Another setting means
// no fall-off.
void ScaleIntensity(std::int16_t fallOff, double distance, double base, std::int32_t* code, double* intensity) {
  switch (fallOff) {
    case 1:
      *code = 4;
      *intensity = (distance + 1) * base;
      break;
    case 2:
      *code = 5;
      *intensity = (distance * distance + 1) * base;
      break;
    default:
      *code = 0;
      *intensity = base;
      break;
  }
}

// Colour and reflectance are constant, so the shape of the glow comes from the flare, whose
// parameters the caller sets afterwards. The state belongs to the light's slot, which deletes it
// before taking the next one.
LiState* NewGlowState(const float colour[3], const char* flare) {
  LiState* state = LiCreateState();
  if (!state) return nullptr;
  LiSetColourShader(state, "plain2");
  LiSetColourParameter(state, "colour", colour);
  LiSetReflectanceShader(state, "constant2");
  LiSetTransparencyShader(state, flare);
  LiSetDisplacementShader(state, "none");
  return state;
}

void SetFlare(LiState* state, const char* name, float value) { LiSetTransparencyParameter(state, name, &value); }
// The flares' "falloff" is an integer exponent: a float's bits would make it huge and the glow vanish.
void SetFlareInteger(LiState* state, const char* name, std::int32_t value) {
  LiSetTransparencyParameter(state, name, &value);
}

bool GrowLightSlots(RenderSceneCache* c, std::int32_t needed) {
  // Each array grows against its own copy of the capacity. With one shared variable, the first
  // growth would make the other two look large enough already.
  std::int32_t capacity = c->lightsCapacity;
  std::int32_t glowCapacity = c->lightsCapacity;
  std::int32_t stateCapacity = c->lightsCapacity;
  if (EnsureArrayCapacity(reinterpret_cast<void**>(&c->lights), &capacity, sizeof(LiLight*), needed, kLightSlotChunk) ||
      EnsureArrayCapacity(reinterpret_cast<void**>(&c->glowPrimitives), &glowCapacity, sizeof(LiPrimitive*), needed,
                          kLightSlotChunk) ||
      EnsureArrayCapacity(reinterpret_cast<void**>(&c->glowStates), &stateCapacity, sizeof(LiState*), needed,
                          kLightSlotChunk))
    return false;
  // The smallest of the three is what all arrays can hold. After a failure the old capacity
  // stands, and an array that did grow is merely larger than recorded.
  c->lightsCapacity = static_cast<std::int16_t>(std::min({capacity, glowCapacity, stateCapacity}));
  return true;
}

}  // namespace

void ClipFlareOriginToEye(const WindowRecord* w, const float origin[3], const float end[3], float result[3]) {
  std::memcpy(result, origin, 3 * sizeof(float));
  if (!w || !(w->projectionKind & 2)) return;
  double u[3], v[3];
  double length = 0, viewLength = 0;
  const double eye[3] = {w->viewPoint.x, w->viewPoint.y, w->viewPoint.z};
  const double target[3] = {w->centreOfInterest.x, w->centreOfInterest.y, w->centreOfInterest.z};
  for (int i = 0; i < 3; ++i) {
    u[i] = end[i] - origin[i];
    v[i] = target[i] - eye[i];
    length += u[i] * u[i];
    viewLength += v[i] * v[i];
  }
  length = std::sqrt(length);
  viewLength = std::sqrt(viewLength);
  // With no length there is no direction to divide out, and the origin stays as it was copied.
  if (length <= 0 || viewLength <= 0) return;
  double f = 0, h = 0, g = 0;
  for (int i = 0; i < 3; ++i) {
    u[i] /= length;
    v[i] /= viewLength;
    f += v[i] * eye[i];
    h += v[i] * origin[i];
    g += v[i] * end[i];
  }
  // From here h and g are the depths of origin and end measured from the eye along the view
  // direction; negative is behind the eye.
  h -= f;
  g -= f;
  if (h < 0 && g > 0) {
    // The factor 1.01 carries the point one percent past the eye's plane. With h = -2, g = 8 and
    // length 20 the plane is crossed at 4, and t becomes 4.04. When the end lies behind the eye as
    // well, the origin is left alone.
    const double t = -1.01 * h / (g - h) * length;
    for (int i = 0; i < 3; ++i) result[i] = static_cast<float>(origin[i] + u[i] * t);
  }
}

// The pointers address the slots themselves, so that a replaced light, glow or state is stored
// back. The kernel light survives while its component fits; the glow of a point or cone light is
// deleted and built again at each call.
void UpdateKernelLight(LightRecord* light, LiLight** kernelLight, LiPrimitive** glowPrimitive, LiState** glowState,
                       std::int16_t preview) {
  CheckShadowValidity(light, *kernelLight);
  WindowRecord* w = LightWindow();
  // The record's own kind counts in render mode 5 alone. In the other modes, or without a window,
  // the light is treated as distant.
  const std::int16_t kind = w && w->renderSettings.renderMode == 5 ? light->type : kDistantLight;
  float location[3], target[3];
  double pointDistance = light->radius;
  if (preview) {
    const float l[3] = {15, -4, 20}, t[3] = {4, 0, 3.5f};
    std::memcpy(location, l, sizeof l);
    std::memcpy(target, t, sizeof t);
    // The distance between the two fixed points above: the root of 11 * 11 + 4 * 4 + 16.5 * 16.5 =
    // 409.25.
    pointDistance = 20.23;
  } else {
    double l[3] = {light->location[0], light->location[1], light->location[2]};
    double t[3] = {light->centreOfInterest[0], light->centreOfInterest[1], light->centreOfInterest[2]};
    // These views turn their geometry, so place and target must turn with it, or the light would
    // fall from another side.
    if (w && (w->projectionKind & (1 | 4))) {
      RotateForObliqueNormals(w, l);
      RotateForObliqueNormals(w, t);
    }
    for (int i = 0; i < 3; ++i) location[i] = static_cast<float>(l[i]), target[i] = static_cast<float>(t[i]);
  }
  bool coincide = true;
  for (int i = 0; i < 3; ++i) coincide = coincide && std::fabs(light->location[i] - light->centreOfInterest[i]) <= 1e-6;
  // A target on top of the light gives no direction; 12 units lower along z, the light shines
  // downwards.
  if (coincide) target[2] -= 12.0f;
  // The record's intensity is a percentage: 80 becomes 0.8.
  const double base = light->intensity * 0.01;
  double intensity = base;
  float colour[3];
  std::memcpy(colour, light->colour, sizeof colour);
  if (kind == kPointLight) {
    EnsureComponent(kernelLight, "point", light);
    std::int32_t code = 0;
    ScaleIntensity(light->fallOff, pointDistance, base, &code, &intensity);
    SetInteger(*kernelLight, "fall off", code);
    LiDeletePrimitive(*glowPrimitive);
    double radius = preview ? 20 : (light->flags & kLightGlowRadius) ? light->glowRadius : light->radius;
    // Keeps a radius of zero or less from making a degenerate sphere.
    if (radius < 1e-6) radius = 1e-6;
    *glowPrimitive = LiCreateSphere(location, radius);
    LiSetPrimitiveTextureSpace(*glowPrimitive, gPreviewTextureSpaces[3]);
    // The sphere surrounds the light and would otherwise block it for the whole scene.
    LiSetPrimitiveCastsShadows(*glowPrimitive, 0);
    LiDeleteState(*glowState);
    *glowState = NewGlowState(colour, "radial flare");
    SetFlare(*glowState, "intensity", light->glowIntensity);
    // The 1 added to the setting makes a setting of 0 give exponent -1. The cone flare below takes
    // the same sum with a positive sign.
    SetFlareInteger(*glowState, "falloff", -(light->glowFallOff + 1));
    LiSetPrimitiveState(*glowPrimitive, *glowState);
  } else if (kind == kConeLight) {
    EnsureComponent(kernelLight, "spot", light);
    SetVector(*kernelLight, "to", target);
    double d = 0;
    for (int i = 0; i < 3; ++i) d += (target[i] - location[i]) * (target[i] - location[i]);
    d = std::sqrt(d);
    std::int32_t code = 0;
    ScaleIntensity(light->fallOff, d, base, &code, &intensity);
    SetInteger(*kernelLight, "fall off", code);
    const double outer = light->outerAngle, inner = light->innerAngle;
    SetReal(*kernelLight, "cone angle", outer * kDegrees);
    SetReal(*kernelLight, "cone delta angle", (outer / 2 - inner > 1e-6 ? inner : outer - inner) * kDegrees);
    SetReal(*kernelLight, "beam distribution", 0);
    float end[3];
    std::memcpy(end, target, sizeof end);
    // With its own radius the glow ends that far along the axis instead of at the target: a target
    // 10 away and a radius of 4 put the end at 4. The test of d avoids a division by zero.
    if (!preview && (light->flags & kLightGlowRadius) && d > 0)
      for (int i = 0; i < 3; ++i) end[i] = static_cast<float>(location[i] + (target[i] - location[i]) / d * light->glowRadius);
    double d2 = 0;
    for (int i = 0; i < 3; ++i) d2 += (end[i] - location[i]) * (end[i] - location[i]);
    d2 = std::sqrt(d2);
    LiDeletePrimitive(*glowPrimitive);
    // The glow takes at most 179 degrees: the tangent of half of more runs away.
    const double glowOuter = std::min(outer, 179.0 / kDegrees);
    // The radius at the far end is the length times the tangent of half the angle: a length of 10
    // and 90 degrees give 10.
    double outerRadius = d2 * std::tan(glowOuter / 2);
    if (outerRadius < 0.01) outerRadius = 0.01;
    // The inner angle is held to the glow's outer one, so the inner radius cannot exceed the outer
    // radius.
    const double innerRadius = d2 * std::tan(std::min(inner, glowOuter) / 2);
    *glowPrimitive = LiCreateCone(location, end, 0.0, outerRadius);
    LiSetPrimitiveTwoSided(*glowPrimitive, 1);
    LiSetPrimitiveTextureSpace(*glowPrimitive, gPreviewTextureSpaces[3]);
    LiSetPrimitiveCastsShadows(*glowPrimitive, 0);
    LiDeleteState(*glowState);
    *glowState = NewGlowState(colour, "cone flare");
    float origin[3];
    // Moves the flare's origin alone; the cone primitive keeps its apex at the light.
    ClipFlareOriginToEye(w, location, end, origin);
    LiSetTransparencyParameter(*glowState, "origin", origin);
    LiSetTransparencyParameter(*glowState, "coi", end);
    SetFlare(*glowState, "outer radius", static_cast<float>(outerRadius));
    SetFlare(*glowState, "inner radius", static_cast<float>(innerRadius));
    SetFlare(*glowState, "intensity", light->glowIntensity);
    SetFlareInteger(*glowState, "falloff", light->glowFallOff + 1);
    LiSetPrimitiveState(*glowPrimitive, *glowState);
  } else {
    EnsureComponent(kernelLight, "distant", light);
    SetVector(*kernelLight, "to", target);
  }
  LiLight* k = *kernelLight;
  SetReal(k, "intensity", intensity);
  SetVector(k, "colour", colour);
  SetVector(k, "location", location);
  SetInteger(k, "shadows", (light->flags & kLightShadows) ? 1 : 0);
  static const std::int32_t kQuality[3] = {2, 4, 9};
  // A setting outside 0 to 2 takes the middle entry, 4, instead of reading past the table.
  SetInteger(k, "shadow quality", kQuality[light->shadowQuality >= 0 && light->shadowQuality <= 2 ? light->shadowQuality : 1]);
  SetReal(k, "shadow softness", light->shadowSoftness);
  // 96 is the side of the preview image, so a resolution of 0.5 gives a map of 48. Outside the
  // preview this parameter is not touched here.
  if (preview)
    SetInteger(k, "shadow resolution",
               (light->flags & kLightHardShadows) ? 0 : ShadowMapSide(96, light->mapResolution));
}

std::int32_t SetUpKernelLights(std::int16_t slot) {
  // A bad slot or a window without a scene cache counts as nothing to do, not as a failure.
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[slot];
  RenderSceneCache* c = w.renderScene;
  if (!c) return 0;
  NamedList* list = w.lights;
  const std::int16_t slots = list && list->items ? static_cast<std::int16_t>(list->lastIndex + 1) : 0;
  for (std::int16_t i = 0; i < slots; ++i) {
    LightRecord* light = LightAt(list, i);
    if (light->flags & kLightDeleted) {
      // A deleted light keeps its place in the list, so its slot is emptied, not removed. The null
      // pointers stop the next pass from deleting the same objects twice.
      if (i <= c->lightsLast) {
        if (c->lights[i]) light->flags &= ~(kLightShadowValid | kLightShadowComputed);
        LiDeleteLight(c->lights[i]);
        LiDeletePrimitive(c->glowPrimitives[i]);
        LiDeleteState(c->glowStates[i]);
        c->lights[i] = nullptr;
        c->glowPrimitives[i] = nullptr;
        c->glowStates[i] = nullptr;
      }
      continue;
    }
    if (i > c->lightsLast) {
      if (!GrowLightSlots(c, i + 1)) {
        ReportMemoryError(7000, i);
        return -1;
      }
      // Deleted lights are passed over without growing, so several slots can be new at once: with
      // lightsLast 1 and the next live light at 4, slots 2, 3 and 4 are cleared. Uncleared ones
      // would later be deleted as if they held objects.
      for (std::int16_t k = static_cast<std::int16_t>(c->lightsLast + 1); k <= i; ++k) {
        c->lights[k] = nullptr;
        c->glowPrimitives[k] = nullptr;
        c->glowStates[k] = nullptr;
      }
      c->lightsLast = i;
    }
    // The first choice of component; UpdateKernelLight replaces the light when its own rule, which
    // depends on render mode 5, asks for another.
    if (!c->lights[i]) {
      const char* component = w.renderSettings.renderMode == 3 ? "distant"
                              : light->type == kPointLight    ? "point"
                              : light->type == kConeLight     ? "spot"
                                                              : "distant";
      c->lights[i] = LiCreateLight(component);
      light->flags &= ~(kLightShadowValid | kLightShadowComputed);
    }
    UpdateKernelLight(light, &c->lights[i], &c->glowPrimitives[i], &c->glowStates[i], 0);
  }
  // The ambient light is made once per scene cache and reused; its level and colour are set anew
  // at each call.
  if (!c->ambientLight && !(c->ambientLight = LiCreateLight("ambient"))) return 0;
  float colour[3];
  AmbientColour(w.lightSettings, colour);
  const float level = w.lightSettings ? w.lightSettings->level : 0.1f;
  LiSetLightParameter(c->ambientLight, "intensity", &level);
  LiSetLightParameter(c->ambientLight, "colour", colour);
  return 0;
}
