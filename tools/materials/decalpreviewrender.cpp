#include "tools/materials/decalpreviewrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/progress.h"
#include "base/stringlists.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "render/decalblocks.h"
#include "model/objects.h"
#include "model/windows.h"
#include "base/errorlatch.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "render/stylestates.h"
#include "tools/materials/texturepreviewrender.h"

namespace {

// What the decal preview built its scene from: one texture-space entry per texture group
// of the object and one for the object (last), the entry serving each face, and a
// fingerprint of the decals and face sets the scene shows.
struct DecalPreviewScene {
  std::vector<TextureSpaceEntry> entries;
  std::vector<TextureMapping> mappings;
  std::vector<std::int32_t> faceEntry;
  std::vector<std::int32_t> faceMasks;
  std::uint64_t fingerprint = 0;
  const ObjectRecord* object = nullptr;
  bool built = false;
};
DecalPreviewScene gDecalPreviewScene;

struct DecalPreviewEnvironment {
  std::int16_t window = -1;
  bool cleared = false;  // bit 0 was set and is off while the dialog runs
};
DecalPreviewEnvironment gDecalPreviewEnvironment;

void DecalPreviewFreeBlocks() {
  DecalPreviewScene& s = gDecalPreviewScene;
  FreeDecalBlocks(s.entries.data(), static_cast<std::int32_t>(s.entries.size()));
  s.entries.clear();
}

std::uint64_t DecalPreviewMix(std::uint64_t h, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// Field by field: the records' padding is not part of a decal.
std::uint64_t DecalPreviewFingerprint(const ObjectRecord* object, const DecalList& list,
                                      const std::vector<std::int32_t>& masks) {
  std::uint64_t h = 14695981039346656037ull;
  h = DecalPreviewMix(h, &object, sizeof object);
  h = DecalPreviewMix(h, &list.count, sizeof list.count);
  for (std::int16_t i = 0; i < list.count && i < kMaxDecals; ++i) {
    const DecalRecord& d = list.decals[i];
    h = DecalPreviewMix(h, &d.flags, sizeof d.flags);
    h = DecalPreviewMix(h, &d.kind, sizeof d.kind);
    h = DecalPreviewMix(h, &d.solidSize, sizeof d.solidSize);
    h = DecalPreviewMix(h, d.origin, sizeof d.origin);
    h = DecalPreviewMix(h, d.rotation, sizeof d.rotation);
    const double sizes[4] = {d.uSize, d.vSize, d.uTiles, d.vTiles};
    h = DecalPreviewMix(h, sizes, sizeof sizes);
    const std::int32_t rest[3] = {d.horizontalRepeat, d.verticalRepeat, d.style};
    h = DecalPreviewMix(h, rest, sizeof rest);
  }
  return DecalPreviewMix(h, masks.data(), masks.size() * sizeof(std::int32_t));
}

// The entries of the object's stored texture groups (in the order their first faces come)
// and of the object itself, and the entry of every face.
void DecalPreviewEntries(const ObjectRecord* object) {
  DecalPreviewScene& s = gDecalPreviewScene;
  s.mappings.clear();
  s.faceEntry.assign(static_cast<std::size_t>(object->lastFace + 1), -1);
  std::vector<std::int32_t> firstFaces;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    TextureMapping m;
    if (GetTextureMapping(object, object->faces[f].ring, &m) != 0) continue;
    std::size_t g = 0;
    while (g < s.mappings.size() && std::strncmp(s.mappings[g].name, m.name, kMappingNameSize) != 0) ++g;
    if (g == s.mappings.size()) {
      s.mappings.push_back(m);
      firstFaces.push_back(f);
    }
    s.faceEntry[static_cast<std::size_t>(f)] = static_cast<std::int32_t>(g);
  }
  TextureMapping own;
  if (GetTextureMapping(object, object->ring, &own) != 0) InitTextureMapping(&own);
  s.mappings.push_back(own);
  firstFaces.push_back(-1);
  const auto objectEntry = static_cast<std::int32_t>(s.mappings.size() - 1);
  for (std::int32_t& e : s.faceEntry)
    if (e < 0) e = objectEntry;
  for (const std::int32_t face : firstFaces) s.entries.push_back(TextureSpaceEntry{0, face, -1, nullptr, nullptr, 0, -1});
}

// The window's surface styles to the kernel under the progress phase the renders use;
// false when the user stopped it (the stop is latched).
bool DecalPreviewUpdateStyles(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  RenderSceneCache* cache = WindowRenderSceneCache(window);
  if (!w.surfaceStyles || !cache) return true;
  static std::int32_t counter = 0;
  counter = 0;
  OpenProgressWindow(1, 0, 1);
  BeginProgressPhase(0, w.surfaceStyles->lastIndex + 1, &counter, GetIndPString(8070, 3));
  BuildSurfaceStyleStates(window, w.surfaceStyles, cache);
  CloseProgressWindow(0);
  return RenderErrorLatch(kLatchQuery, 0, 0) != kRenderStopped;
}

}  // namespace

void OpenDecalPreview(std::int16_t window) {
  CloseDecalPreview();
  EnvironmentSettings* e = WindowEnvironment(window);
  gDecalPreviewEnvironment.window = window;
  gDecalPreviewEnvironment.cleared = e && (e->flags & kEnvironmentDecompose);
  if (gDecalPreviewEnvironment.cleared) e->flags &= ~kEnvironmentDecompose;
}

void CloseDecalPreview() {
  ReleaseDecalPreview();
  DecalPreviewEnvironment& d = gDecalPreviewEnvironment;
  if (d.cleared && gWindowRecords && d.window >= 0 && d.window < gWindowSlotCount)
    if (EnvironmentSettings* e = gWindowRecords[d.window].environment) e->flags |= kEnvironmentDecompose;
  d = DecalPreviewEnvironment{};
}

void ReleaseDecalPreview() {
  // The primitives go before the decal blocks whose spaces they use.
  ReleaseTexturePreview();
  DecalPreviewFreeBlocks();
  gDecalPreviewScene = DecalPreviewScene{};
}

std::int16_t RenderDecalPreview(std::int16_t window, ObjectRecord* object, bool rerender, const Rect& pane) {
  if (!object || !gWindowRecords || window < 0 || window >= gWindowSlotCount) return -1;
  DecalPreviewScene& s = gDecalPreviewScene;
  // The decals as they are stored: the dialog edits a parametric decal's size fraction.
  DecalList stored = gEditDecals;
  for (std::int16_t i = 0; i < stored.count && i < kMaxDecals; ++i) {
    DecalRecord& r = stored.decals[i];
    if (r.kind != kMappingParametric) continue;
    r.uSize = MappingReciprocal(r.uSize);
    r.vSize = MappingReciprocal(r.vSize);
  }
  std::vector<std::int32_t> masks(static_cast<std::size_t>(std::max<std::int32_t>(object->lastFace + 1, 0)), 0);
  // Only the bits of decals that exist: faces that show the same decals share a block.
  const std::uint32_t all = stored.count >= kMaxDecals ? 0xFFFFFFFFu : (1u << std::max<int>(stored.count, 0)) - 1;
  for (std::size_t f = 0; f < masks.size() && f < gDecalFaceMasks.size(); ++f)
    masks[f] = static_cast<std::int32_t>(static_cast<std::uint32_t>(gDecalFaceMasks[f]) & all);
  const std::uint64_t fingerprint = DecalPreviewFingerprint(object, stored, masks);
  const bool rebuild = rerender || !s.built || s.object != object || s.fingerprint != fingerprint;
  if (rebuild) {
    ReleaseDecalPreview();
    RenderErrorLatch(kLatchClear, 0, 0);
    if (!DecalPreviewUpdateStyles(window)) return -2;
    DecalPreviewEntries(object);
    s.faceMasks = masks;
    s.object = object;
    s.fingerprint = fingerprint;
    const auto count = static_cast<std::int32_t>(s.entries.size());
    const bool attached = AttachDecalsToTextureSpaces(window, s.entries.data(), count, object, 0, -1, s.faceMasks.data(),
                                                      &stored) == 0;
    const TexturePreviewDecals decals{s.entries.data(), s.mappings.data(), count, s.faceEntry.data(), s.faceMasks.data(),
                                      static_cast<std::int32_t>(s.faceMasks.size())};
    if (!attached || PrepareTexturePreview(window, object, &s.mappings.back(), &decals) != 0) {
      ReleaseDecalPreview();
      RenderErrorLatch(kLatchClear, 0, 0);
      return -1;
    }
    s.built = true;
  }
  // The blocks stay with the scene (its primitives use their spaces) until it is built
  // again or the dialog ends.
  return RenderTexturePreview(window, pane, !rebuild);
}
