#include "tools/materials/texturepreviewrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/geometry.h"
#include "kernel/kernel.h"
#include "kernel/scene.h"
#include "kernel/shading.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "model/splinepatch.h"
#include "model/shaderlayer.h"
#include "tools/materials/stylepreviews.h"
#include "materials/texturedialogstate.h"
#include "model/attributes.h"
#include "model/namedlists.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "render/decalblocks.h"
#include "render/facepolygons.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "render/defaultscene.h"
#include "toolbox/palettes.h"
#include "render/modelgeometry.h"
#include "render/scenecache.h"
#include "render/stylestates.h"
#include "render/texturespaces.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/mappingpreview.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

namespace {

constexpr double kTexRenderPi = 3.14159265358979323846;

// What the preview made besides its primitives: one state per style used, one
// space per mapping used (index 0 the object's, then the groups').
std::vector<LiState*> gTexRenderStates;
std::vector<std::int16_t> gTexRenderStateStyles;
std::vector<LiTextureSpace*> gTexRenderSpaces;

LiState* TexRenderStateFor(WindowRecord& w, std::int16_t style) {
  for (std::size_t i = 0; i < gTexRenderStateStyles.size(); ++i)
    if (gTexRenderStateStyles[i] == style) return gTexRenderStates[i];
  LiState* state = LiCreateState();
  if (!state) return nullptr;
  if (style >= 0 && w.surfaceStyles && style <= w.surfaceStyles->lastIndex)
    ApplySurfaceStyleToState(reinterpret_cast<SurfaceStyle*>(NamedItemAt(w.surfaceStyles, style)), state, 1, nullptr,
                             nullptr, nullptr, nullptr);
  gTexRenderStates.push_back(state);
  gTexRenderStateStyles.push_back(style);
  return state;
}

// The space of one mapping slot (index 0 the object's, then the groups' or the decal
// entries'), built once per scene; none for a parametric mapping.
LiTextureSpace* TexRenderSpaceFor(std::size_t slot, const TextureMapping* m) {
  if (slot >= gTexRenderSpaces.size()) gTexRenderSpaces.resize(slot + 1, nullptr);
  if (!gTexRenderSpaces[slot] && m && m->kind != kMappingParametric) gTexRenderSpaces[slot] = BuildTextureSpace(m, nullptr);
  return gTexRenderSpaces[slot];
}

// The object mapping's space on a curved surface or an instance's primitives. A parametric
// mapping (its sizes reciprocal while the dialog runs) spans the stored form's parameter
// range of a uniform controlled mesh; elsewhere it has none.
LiTextureSpace* TexRenderObjectSpace(const ObjectRecord* o, const TextureMapping* m) {
  if (!m || m->kind != kMappingParametric) return TexRenderSpaceFor(0, m);
  if (!IsUniformControlledMesh(o)) return nullptr;
  if (gTexRenderSpaces.empty()) gTexRenderSpaces.resize(1, nullptr);
  if (!gTexRenderSpaces[0]) {
    TextureMapping stored = *m;
    stored.uSize = MappingReciprocal(m->uSize);
    stored.vSize = MappingReciprocal(m->vSize);
    gTexRenderSpaces[0] = BuildTextureSpace(&stored, nullptr);
    SetParametricSpaceRange(o, &stored, gTexRenderSpaces[0]);
  }
  return gTexRenderSpaces[0];
}

// As a render converts the object: one curved surface for a uniform controlled mesh the
// window renders curved, an instance's members for a symbol instance, each primitive in
// the state of its rendered colour's style and with the object mapping's space. false
// when the object is neither (or the mesh has no spline form): its faces go as polygons.
bool TexRenderWholeObject(std::int16_t window, const ObjectRecord* object, const TextureMapping* objectMapping,
                          std::int16_t* result) {
  WindowRecord& w = gWindowRecords[window];
  const bool curved = IsUniformControlledMesh(object) && RenderMeshAsCurved(w, object);
  if (!curved && !object->symbol) return false;
  RenderGeometryWalk walk;
  walk.slot = window;
  walk.stateFor = [&w](std::int32_t colour) {
    LiState* state = TexRenderStateFor(w, StyleForColour(w, colour));
    if (!state) RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
    return state;
  };
  std::vector<LiPrimitive*> made;
  *result = 0;
  if (curved) {
    *result = AddCurvedMeshToKernel(&walk, -1, -1, object);
    made.swap(walk.primitives);
    made.erase(std::remove(made.begin(), made.end(), nullptr), made.end());
  }
  if (made.empty() && !*result) {
    if (!object->symbol) return false;
    *result = AddInstanceToKernel(&walk, nullptr, object, -1);
    made.swap(walk.kept);
  }
  LiTextureSpace* space = TexRenderObjectSpace(object, objectMapping);
  for (LiPrimitive* p : made) {
    if (space) LiSetPrimitiveTextureSpace(p, space);
    gTexturePreviewPrimitives.push_back(p);
  }
  for (LiPrimitive* p : walk.primitives) LiDeletePrimitive(p);
  for (LiPrimitive* p : walk.kept) LiDeletePrimitive(p);
  return true;
}

// The space of face f: its decal block's when its decals have one, else its entry's
// mapping's (the Decals dialog), or its working group's (Texture Map Controls).
LiTextureSpace* TexRenderFaceSpace(std::int32_t f, const TextureMapping* objectMapping,
                                   const TexturePreviewDecals* decals) {
  if (decals) {
    const std::int32_t e = f < decals->faceCount && decals->faceEntry ? decals->faceEntry[f] : -1;
    if (e < 0 || e >= decals->entryCount) return nullptr;
    const std::int32_t mask = decals->faceMasks ? decals->faceMasks[f] : 0;
    if (mask != 0)
      if (const DecalBlock* b = FindDecalBlock(decals->entries[e], mask)) return b->space;
    return TexRenderSpaceFor(static_cast<std::size_t>(e), &decals->entryMappings[e]);
  }
  const std::int32_t group =
      f < static_cast<std::int32_t>(gFaceGroupTable.size()) ? gFaceGroupTable[static_cast<std::size_t>(f)] : -1;
  const bool known = group >= 0 && group < static_cast<std::int32_t>(gTextureGroups.size());
  return TexRenderSpaceFor(known ? static_cast<std::size_t>(group + 1) : 0,
                           known ? &gTextureGroups[static_cast<std::size_t>(group)] : objectMapping);
}

// A render stopped to be continued: its world (kept between draws, as the preview
// stack's levels keep theirs), the pass (block size 1 << pass) and the last row it
// finished, and what it was rendered for, so a changed pane or view starts afresh.
struct TexRenderContinuation {
  GWorldPtr world = nullptr;
  int size = 0;
  bool pending = false;
  int pass = 0;
  std::int16_t stopRow = -2;
  Rect pane{};
  float view[10] = {};
};
TexRenderContinuation gTexRenderKept;

void TexRenderDisposeWorld() {
  if (gTexRenderKept.world) DisposeGWorld(gTexRenderKept.world);
  gTexRenderKept = TexRenderContinuation{};
}

void TexRenderReleaseScene() {
  for (LiPrimitive* p : gTexturePreviewPrimitives) LiDeletePrimitive(p);
  gTexturePreviewPrimitives.clear();
  for (LiState* s : gTexRenderStates) LiDeleteState(s);
  gTexRenderStates.clear();
  gTexRenderStateStyles.clear();
  for (LiTextureSpace* s : gTexRenderSpaces)
    if (s) LiDeleteTextureSpace(s);
  gTexRenderSpaces.clear();
}

// Appends one outline's points (three floats each) along its segments; false when
// its ring is broken.
bool TexRenderEmitOutline(const ObjectRecord& o, std::int32_t outline, std::vector<float>* points) {
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
    if (s < 0 || s > o.lastSegment) return false;
    const std::int32_t p = o.segments[s].startPoint;
    if (p < 0 || p > o.lastPoint) return false;
    const ModelPoint& q = o.points[p];
    points->insert(points->end(), {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
    s = o.segments[s].next;
    if (s == first) return true;
  }
  return false;
}

}  // namespace

void ReleaseTexturePreview() {
  TexRenderReleaseScene();
  TexRenderDisposeWorld();
}

bool TexturePreviewPending() { return gTexRenderKept.pending && gTexRenderKept.world; }

void DropTexturePreviewContinuation() {
  gTexRenderKept.pending = false;
  gTexRenderKept.stopRow = -2;
}

namespace {

constexpr win32::UINT_PTR kTexRenderContinueTimer = 0x7E58;

void TexRenderContinueNow(win32::HWND dialog, win32::UINT, win32::UINT_PTR id, win32::DWORD) {
  win32::KillTimer(dialog, id);
  if (!TexturePreviewPending() || !win32::IsWindow(dialog)) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  InvalRect(&gTexRenderKept.pane);
  SetPort(saved);
}

constexpr win32::UINT_PTR kTexRedrawTimer = 0x7E59;
Rect gTexRedrawPane{};

void TexRedrawNow(win32::HWND dialog, win32::UINT, win32::UINT_PTR id, win32::DWORD) {
  win32::KillTimer(dialog, id);
  if (!win32::IsWindow(dialog)) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  InvalRect(&gTexRedrawPane);
  SetPort(saved);
}

}  // namespace

void RedrawTexturePreviewLater(DialogPtr dialog, const Rect& pane) {
  if (!dialog) return;
  gTexRedrawPane = pane;
  if (win32::SetTimer(dialog, kTexRedrawTimer, 0, TexRedrawNow))
    win32::PostMessageA(dialog, win32::WM_TIMER, kTexRedrawTimer, reinterpret_cast<win32::LPARAM>(TexRedrawNow));
}

void ContinueTexturePreviewLater(DialogPtr dialog) {
  if (!dialog || !TexturePreviewPending()) return;
  // The timer's own message, posted at once: it comes after the update that asked for it.
  if (win32::SetTimer(dialog, kTexRenderContinueTimer, 0, TexRenderContinueNow))
    win32::PostMessageA(dialog, win32::WM_TIMER, kTexRenderContinueTimer,
                        reinterpret_cast<win32::LPARAM>(TexRenderContinueNow));
}

void ShowKeptTexturePreview(DialogPtr, std::int16_t, std::int16_t) {
  if (!TexturePreviewPending()) return;
  const TexRenderContinuation& k = gTexRenderKept;
  const std::int16_t keptTop = gPreviewWorldTop;
  const std::int16_t level = static_cast<std::int16_t>(std::clamp<int>(keptTop + 1, 0, kPreviewLevels - 1));
  GWorldPtr keptWorld = gPreviewWorlds[level];
  const std::int16_t block = gPreviewBlockSize, x = gImageOriginX, y = gImageOriginY;
  gPreviewWorlds[level] = k.world;
  gPreviewWorldTop = level;
  gPreviewBlockSize = static_cast<std::int16_t>(1 << k.pass);
  gImageOriginX = k.pane.left;
  gImageOriginY = k.pane.top;
  ShowPreviewWorld(nullptr);
  gPreviewWorlds[level] = keptWorld;
  gPreviewWorldTop = keptTop;
  gPreviewBlockSize = block;
  gImageOriginX = x;
  gImageOriginY = y;
}

std::int16_t PrepareTexturePreview(std::int16_t window, const ObjectRecord* object,
                                   const TextureMapping* objectMapping, const TexturePreviewDecals* decals) {
  TexRenderReleaseScene();
  DropTexturePreviewContinuation();
  if (!object || window < 0 || window >= gWindowSlotCount) return -1;
  WindowRecord& w = gWindowRecords[window];
  // A decal preview keeps its faces: their decal sets differ face by face.
  std::int16_t whole = 0;
  if (!decals && TexRenderWholeObject(window, object, objectMapping, &whole)) {
    if (whole != 0 || gTexturePreviewPrimitives.empty()) {
      // What the conversion met is heard of once; the preview then falls back.
      if (RenderErrorLatch(kLatchQuery, 0, 0) != 0) RenderErrorLatch(kLatchReport, 0, 0);
      TexRenderReleaseScene();
      return -1;
    }
    SetPreviewPrimitivesTwoSided(&w, object);
    return 0;
  }
  std::vector<float> points;
  static const int kTexRenderPositionTypes[1] = {0};
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    // The outer outline, then each hole joined to the outer outline's first point, so
    // one polygon keeps its holes (the kernel fills it by parity).
    const std::int32_t outline = object->faces[f].firstOutline;
    if (outline < 0 || outline > object->lastOutline) continue;
    points.clear();
    bool closed = TexRenderEmitOutline(*object, outline, &points);
    const std::size_t outerEnd = points.size();
    std::int32_t k = object->outlines[outline].next;
    for (std::int32_t steps = 0; closed && k >= 0 && k != outline; ++steps) {
      if (k > object->lastOutline || steps > object->lastOutline) break;
      const std::size_t holeStart = points.size();
      if (!TexRenderEmitOutline(*object, k, &points)) {
        points.resize(holeStart);
        break;
      }
      points.insert(points.end(), points.begin() + static_cast<std::ptrdiff_t>(holeStart),
                    points.begin() + static_cast<std::ptrdiff_t>(holeStart + 3));
      points.insert(points.end(), points.begin(), points.begin() + 3);
      k = object->outlines[k].next;
    }
    if (closed && points.size() > outerEnd) {
      // The bridge from the outer outline's first point into the first hole.
      points.insert(points.begin() + static_cast<std::ptrdiff_t>(outerEnd), points.begin(), points.begin() + 3);
    }
    if (!closed || points.size() < 9) continue;
    const float* values[1] = {points.data()};
    LiPrimitive* primitive =
        LiCreatePolygon(static_cast<int>(points.size() / 3), 1, kTexRenderPositionTypes, values);
    if (!primitive) continue;
    const std::int16_t style = StyleForColour(w, GetFaceAttributeShort(object, f, kTagColor, 1));
    LiState* state = TexRenderStateFor(w, style);
    if (!state) {
      LiDeletePrimitive(primitive);
      continue;
    }
    LiSetPrimitiveState(primitive, state);
    if (LiTextureSpace* space = TexRenderFaceSpace(f, objectMapping, decals)) LiSetPrimitiveTextureSpace(primitive, space);
    gTexturePreviewPrimitives.push_back(primitive);
  }
  if (gTexturePreviewPrimitives.empty()) {
    TexRenderReleaseScene();
    return -1;
  }
  SetPreviewPrimitivesTwoSided(&w, object);
  return 0;
}

std::int16_t RenderTexturePreview(std::int16_t window, const Rect& pane, bool continuing) {
  if (gTexturePreviewPrimitives.empty() || window < 0) return -1;
  const int size = std::min(pane.right - pane.left, pane.bottom - pane.top);
  if (size < 4) return -1;
  RenderErrorLatch(kLatchClear, 0, 0);
  SetUpPreviewScene(static_cast<std::int16_t>(size), pane.left, pane.top, 0);
  // A parallel camera on the pane's own view: its angles, centre and span, so the
  // picture lies where the wire frame does.
  double angleA = 0, angleB = 0;
  GetPreviewViewAngles(&angleA, &angleB);
  angleA = std::fmod(angleA, 2 * kTexRenderPi);
  if (angleA < 0) angleA += 2 * kTexRenderPi;
  angleB = std::fmod(angleB, 2 * kTexRenderPi);
  if (angleB < 0) angleB += 2 * kTexRenderPi;
  const double ca = std::cos(angleA), sa = std::sin(angleA), cb = std::cos(angleB), sb = std::sin(angleB);
  const double right[3] = {ca, sa, 0}, upward[3] = {-sa * cb, ca * cb, sb}, toward[3] = {sa * sb, -ca * sb, cb};
  const double* view = gPreviewViewRects[1];
  const double cx = (view[0] + view[2]) / 2, cy = (view[1] + view[3]) / 2;
  const Rect& paneRect = gPreviewPaneRects[1];
  const double pixels = std::max(1, paneRect.right - paneRect.left);
  const double width = std::max(1e-9, (view[2] - view[0]) * size / pixels);
  const double* b = gMappingWorldBox;
  const double middle[3] = {(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
  double origin[3] = {0, 0, 0};
  if (gPreviewCenterSet) origin[0] = gPreviewCenter.x, origin[1] = gPreviewCenter.y, origin[2] = gPreviewCenter.z;
  double depth = 0;
  for (int i = 0; i < 3; ++i) depth += (middle[i] - origin[i]) * toward[i];
  const double reach = 1 + std::sqrt((b[3] - b[0]) * (b[3] - b[0]) + (b[4] - b[1]) * (b[4] - b[1]) +
                                     (b[5] - b[2]) * (b[5] - b[2]));
  float target[3], eye[3], up[3], light[3];
  for (int i = 0; i < 3; ++i) {
    const double t = origin[i] + right[i] * cx + upward[i] * cy + toward[i] * depth;
    target[i] = static_cast<float>(t);
    eye[i] = static_cast<float>(t + toward[i] * reach * 2);
    up[i] = static_cast<float>(upward[i]);
    light[i] = static_cast<float>(t + (toward[i] + upward[i] * 0.5 + right[i] * 0.5) * reach * 2);
  }
  LiSetCamera(eye, target, up, 0, width);
  LiSetLightParameter(gPreviewLights[1], "location", light);
  LiSetLightParameter(gPreviewLights[1], "to", target);
  LiSetRenderPrimitives(gTexturePreviewPrimitives.data(), static_cast<int>(gTexturePreviewPrimitives.size()));
  LiFitHitherYon();
  // What the picture is rendered for: a continuation goes on only in the same pane and view.
  const float seen[10] = {eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2],
                          static_cast<float>(width)};
  TexRenderContinuation& kept = gTexRenderKept;
  const bool samePane = kept.world && kept.size == size && kept.pane.left == pane.left && kept.pane.top == pane.top;
  continuing = continuing && kept.pending && samePane && std::memcmp(kept.view, seen, sizeof seen) == 0;
  // A world of the pane's size stands in at the next preview level, kept between draws so
  // a stopped render can go on. The stack's own levels hold the style and shader dialogs'
  // worlds, made once and of their sizes, so pushing there would render into a world of
  // another size and pop would dispose it.
  if (!samePane) {
    TexRenderDisposeWorld();
    Rect bounds{0, 0, static_cast<std::int16_t>(size), static_cast<std::int16_t>(size)};
    if (NewGWorld(&kept.world, 24, &bounds, nullptr, nullptr, 0) != 0 || !kept.world) {
      kept.world = nullptr;
      return -1;
    }
    kept.size = size;
  }
  kept.pane = pane;
  std::memcpy(kept.view, seen, sizeof seen);
  GWorldPtr world = kept.world;
  const std::int16_t keptTop = gPreviewWorldTop;
  const std::int16_t level = static_cast<std::int16_t>(std::clamp<int>(keptTop + 1, 0, kPreviewLevels - 1));
  GWorldPtr keptWorld = gPreviewWorlds[level];
  gPreviewWorlds[level] = world;
  gPreviewWorldTop = level;
  LockPixels(GetGWorldPixMap(world));
  int firstPass = 1;
  int firstRow = 0;
  if (continuing) {
    // The picture so far back in the pane; the stopped pass goes on from the next row.
    firstPass = kept.pass;
    gPreviewBlockSize = static_cast<std::int16_t>(1 << firstPass);
    ShowPreviewWorld(nullptr);
    firstRow = kept.stopRow + 1;
    gPreviewStopRow = kept.stopRow;
    if (firstRow >= (size >> firstPass)) {
      // The pass had finished its last row: the next pass starts from its picture.
      --firstPass;
      firstRow = 0;
      gPreviewStopRow = -2;
    }
  } else {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetGWorld(world, nullptr);
    SetBlackOnWhite();
    const Rect bounds{0, 0, static_cast<std::int16_t>(size), static_cast<std::int16_t>(size)};
    EraseRect(&bounds);
    SetGWorld(port, device);
    gPreviewStopRow = -2;
  }
  DropTexturePreviewContinuation();
  gPreviewInterrupt = 0;
  // A coarse pass first, so a long render shows the picture at once.
  int n = firstPass;
  for (; n >= 0; --n) {
    gPreviewBlockSize = static_cast<std::int16_t>(1 << n);
    const int s = size >> n;
    LiSetImageSize(s, s, 1.0, 1.0);
    LiSetRenderRegion(0, s - 1, n == firstPass ? firstRow : 0, s - 1);
    LiRenderImage(0);
    if (gPreviewInterrupt != 0 || RenderErrorLatch(kLatchQuery, 0, 0) != 0) break;
    gPreviewStopRow = -2;
  }
  const bool stopped = n >= 0 && gPreviewInterrupt == 2 && RenderErrorLatch(kLatchQuery, 0, 0) == 0;
  if (stopped) {
    kept.pending = true;
    kept.pass = n;
    kept.stopRow = std::max<std::int16_t>(gPreviewStopRow, -1);
  }
  gPreviewBlockSize = 1;
  gPreviewStopRow = -2;
  UnlockPixels(GetGWorldPixMap(world));
  gPreviewWorlds[level] = keptWorld;
  gPreviewWorldTop = keptTop;
  PmForeColor(1);
  if (RenderErrorLatch(kLatchQuery, 0, 0) != 0) {
    // The user hears of what the kernel met; the dialog then falls back to the wire frame.
    RenderErrorLatch(kLatchReport, 0, 0);
    DropTexturePreviewContinuation();
    return -1;
  }
  return stopped ? 1 : 0;
}
