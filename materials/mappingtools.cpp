#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/strings.h"
#include "base/stringlists.h"
#include "input/picking.h"
#include "input/picklist.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/tilefitting.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/windows.h"
#include "base/errorlatch.h"
#include "render/modelgeometry.h"
#include "symbols/instancedisplay.h"
#include "toolbox/dialogs.h"
#include "tools/edit/mirror.h"
#include "tools/options/namedialogs.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/planes.h"

std::vector<TextureMapping> gTextureGroups;
std::vector<std::int32_t> gFaceGroupTable;
std::int32_t gCurrentGroup = -1;
std::int32_t gTextureMapObject = -1;
std::int32_t gTextureTransforms = 0;

namespace {

constexpr std::int16_t kMapToolInappropriate = 6;
constexpr std::int16_t kMapToolSymbolColours = 7;
constexpr std::int16_t kMapToolNotCMesh = 11;
constexpr std::int16_t kNameDialog = 2919;
constexpr std::int16_t kTextureMapControlsDialog = 8008;
constexpr std::int16_t kNameAlert = 172;
constexpr char kMapToolObjectName[] = "Object";

ObjectRecord* MapToolObject(std::int16_t window, std::int32_t index) {
  ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || index < 0 || index > *p.lastObject || !ObjectSlotInUse(&p.objects[index])) return nullptr;
  return &p.objects[index];
}

bool MapToolIsRepresentative(const ObjectRecord* o, std::int32_t f, TextureMapping* m) {
  return GetTextureMappingShareState(o, o->faces[f].ring) <= 1 && GetTextureMapping(o, o->faces[f].ring, m) == 0;
}

// Sizes that follow a uniform scale, by kind.
void ScaleMappingSizes(TextureMapping* m, double factor) {
  switch (m->kind) {
    case kMappingFlat:
    case kMappingCubic:
      m->uSize *= factor;
      m->vSize *= factor;
      m->solidSize *= factor;
      break;
    case kMappingCylindrical:
      m->vSize *= factor;
      m->solidSize *= factor;
      break;
    default:
      m->solidSize *= factor;
      break;
  }
}

bool KeepsTileCounts(const TextureMapping& m) {
  return m.kind == kMappingFlat || m.kind == kMappingCylindrical || m.kind == kMappingSpherical;
}

// The tile counts stay as they were: the sizes follow the object's new extent.
void HoldTileCounts(ObjectRecord* o, TextureMapping* m) {
  const double oldU = m->uTiles, oldV = m->vTiles;
  TextureMapping* saved = gCurrentMapping;
  gCurrentMapping = m;
  Matrix4 inverse;
  BuildMappingFrame(m, &inverse, nullptr, true);
  FitTilesToSize(o, &inverse, 3);
  gCurrentMapping = saved;
  double ru = std::fabs(oldU) <= 1e-6 ? 1.0 : m->uTiles / oldU;
  double rv = std::fabs(oldV) <= 1e-6 ? 1.0 : m->vTiles / oldV;
  if (std::fabs(ru) < 1e-6) ru = 1.0;
  if (std::fabs(rv) < 1e-6) rv = 1.0;
  m->uTiles = oldU;
  m->vTiles = oldV;
  m->uSize *= ru;
  m->vSize *= rv;
}

std::string MapToolText(std::int16_t list, std::int16_t index) {
  const char* s = GetIndCString(list, index);
  return s ? s : "";
}

const char* ItemName(const void* items, std::int16_t kind, std::int32_t i) {
  if (kind == kNameTextureGroups) return static_cast<const TextureMapping*>(items)[i].name;
  return static_cast<const DecalRecord*>(items)[i].name;
}

bool NameTaken(const void* items, std::int32_t count, std::int16_t kind, const char* name) {
  for (std::int32_t i = 0; items && i < count; ++i)
    if (std::strncmp(ItemName(items, kind, i), name, kMappingNameSize) == 0) return true;
  return false;
}

void NameMessage(const std::string& text) {
  SetAlertText(text.c_str());
  ShowAlert(kNameAlert, 2);
  EmptyParamTexts();
}

// "Texture Group %d" with the smallest number no other representative has.
void NameTextureGroup(const ObjectRecord* o, std::int32_t self, char* name) {
  const std::string pattern = MapToolText(8040, 19);
  for (int k = 1;; ++k) {
    char candidate[kMappingNameSize * 2];
    std::snprintf(candidate, sizeof candidate, pattern.c_str(), k);
    candidate[kMappingNameSize - 1] = 0;
    bool taken = false;
    for (std::int32_t f = 0; f <= o->lastFace && !taken; ++f) {
      TextureMapping m;
      if (f != self && MapToolIsRepresentative(o, f, &m) && std::strncmp(m.name, candidate, kMappingNameSize) == 0)
        taken = true;
    }
    if (!taken) {
      std::strncpy(name, candidate, kMappingNameSize);
      return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The Texture Map tool

void DoTextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t) { TextureMapTool(window, h, v); }

void DoDecalTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t) { RunDecalTool(window, h, v); }

void TextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  PickList* list = gWindowRecords[window].pickList;
  if (!list) return;
  bool pickedHere = false;
  if (list->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    const std::int16_t level =
        gCurrentPickLevel == kPickObject || gCurrentPickLevel == kPickGroup ? gCurrentPickLevel : kPickObject;
    PickEntityAtPoint(window, level, &local, 0);
    pickedHere = true;
    if (list->last < 0) return;
  }
  const bool adjust = (gTextureMapToolFlags & kTextureToolAdjust) != 0;
  bool notCMesh = false;
  std::int16_t bad = 0;
  for (std::int16_t i = 0; i <= list->last && !bad; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kPickGroup) continue;
    const ObjectRecord* o = IsObjectPick(e.kind) ? MapToolObject(window, e.object) : nullptr;
    if (!o) {
      bad = kMapToolInappropriate;
    } else if (o->symbol && (o->symbol->flags & kInstanceColorMask)) {
      bad = kMapToolSymbolColours;
    } else if (gTextureMapOptions.kind == kMappingParametric && !IsUniformControlledMesh(o) &&
               (GetTextureMapping(o, o->ring, nullptr) != 0 || adjust)) {
      notCMesh = true;
    }
  }
  if (bad) {
    ShowError(kRenderWarningList, bad);
    if (pickedHere) ClearPickList(window, list, 1);
    return;
  }
  if (notCMesh) ShowError(kRenderWarningList, kMapToolNotCMesh);
  std::int32_t steps = 0;
  TextureMapping work{};
  TextureMapping* savedCurrent = gCurrentMapping;
  gCurrentMapping = &work;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry e = list->entries[i];
    if (!IsObjectPick(e.kind)) continue;
    ObjectRecord* o = MapToolObject(window, e.object);
    if (!o) continue;
    DropInvalidParametricMapping(o);
    RecordUndoStep(window, kStepObjectChanged, e.object);
    ++steps;
    const bool has = GetTextureMapping(o, o->ring, &work) == 0;
    if (!has || adjust) {
      if (has) {
        for (std::int32_t f = 0; f <= o->lastFace; ++f) SetTextureMapping(o, &o->faces[f].ring, nullptr, 0);
        SetTextureMapping(o, &o->ring, nullptr, 0);
      }
      work = gTextureMapOptions;
      if (notCMesh) {
        if (IsUniformControlledMesh(o)) {
          work.kind = kMappingParametric;
        } else {
          work.kind = kMappingCubic;
          work.uSize = work.vSize = DefaultMappingSize();
        }
      }
      if (!ReserveMappingPoints(o->lastPoint + 1)) break;
      if (work.flags & kMappingOriginAtCentre) CentreTextureMapping(window, o, &work);
      Matrix4 inverse;
      CurrentMappingMatrix(&inverse, true);
      if (work.flags & kMappingAcrossBySize)
        FitTilesToSize(o, &inverse, 1);
      else
        FitSizeToTiles(o, &inverse, work.uTiles, work.vTiles, 1);
      if (work.flags & kMappingUpBySize)
        FitTilesToSize(o, &inverse, 2);
      else
        FitSizeToTiles(o, &inverse, work.uTiles, work.vTiles, 2);
      // A parametric mapping is stored with tile counts as its sizes.
      if (work.kind == kMappingParametric) {
        work.uSize = MappingReciprocal(work.uSize);
        work.vSize = MappingReciprocal(work.vSize);
      }
      if (!(gTextureMapToolFlags & kTextureToolEdit)) SetTextureMapping(o, &o->ring, &work, 0);
    }
    gTextureMapObject = e.object;
    gTextureDialogObject = o;
    if (gTextureMapToolFlags & kTextureToolEdit) {
      const std::int16_t savedWindow = gCurrentWindow;
      gCurrentWindow = window;
      const std::int32_t answer = RunDialog(kTextureMapControlsDialog);
      gCurrentWindow = savedWindow;
      gTextureDialogObject = nullptr;
      if (answer != 1) {
        DiscardLastUndoStep(window);
        --steps;
        break;
      }
    }
    RedrawObjectInViews(window, e.object, 4);
  }
  gCurrentMapping = savedCurrent;
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (pickedHere) ClearPickList(window, list, 1);
  FreeMappingPoints();
}

// ---------------------------------------------------------------------------------------------
// Texture groups

void FreeTextureGroups() {
  std::vector<TextureMapping>().swap(gTextureGroups);
  std::vector<std::int32_t>().swap(gFaceGroupTable);
  gCurrentGroup = -1;
}

std::int16_t CollectTextureGroups(ObjectRecord* o, bool collect, bool sort, bool points) {
  if (!o) return 0;
  if (points && gMappingPointBuffer.empty() && o->lastPoint >= 0 && !ReserveMappingPoints(o->lastPoint + 1))
    return -1;
  if (!collect || o->lastFace < 0) return 0;
  try {
    gFaceGroupTable.assign(static_cast<std::size_t>(o->lastFace + 1), -2);
    for (std::int32_t i = 0; i <= o->lastFace; ++i) {
      if (gFaceGroupTable[i] != -2) continue;
      TextureMapping m;
      if (GetTextureMapping(o, o->faces[i].ring, &m) != 0) {
        gFaceGroupTable[i] = -1;
        continue;
      }
      if (gTextureGroups.size() == gTextureGroups.capacity()) gTextureGroups.reserve(gTextureGroups.size() + 10);
      gTextureGroups.push_back(m);
      const auto group = static_cast<std::int32_t>(gTextureGroups.size() - 1);
      gFaceGroupTable[i] = group;
      if (GetTextureMappingShareState(o, o->faces[i].ring) == 1)
        for (std::int32_t j = i + 1; j <= o->lastFace; ++j)
          if (gFaceGroupTable[j] == -2 && SharesTextureMapping(o, o->faces[i].ring, o->faces[j].ring))
            gFaceGroupTable[j] = group;
    }
  } catch (const std::bad_alloc&) {
    ReportMemoryError(-1, o->lastFace + 1);
    return -1;
  }
  if (sort && !gTextureGroups.empty()) SortTextureGroups(o->lastFace + 1);
  return 0;
}

void SortTextureGroups(std::int32_t faceCount) {
  const auto n = static_cast<std::int32_t>(gTextureGroups.size());
  for (std::int32_t i = 0; i + 1 < n; ++i)
    for (std::int32_t j = i + 1; j < n; ++j) {
      if (std::strncmp(gTextureGroups[i].name, gTextureGroups[j].name, kMappingNameSize) <= 0) continue;
      std::swap(gTextureGroups[i], gTextureGroups[j]);
      for (std::int32_t f = 0; f < faceCount && f < static_cast<std::int32_t>(gFaceGroupTable.size()); ++f) {
        if (gFaceGroupTable[f] == i)
          gFaceGroupTable[f] = j;
        else if (gFaceGroupTable[f] == j)
          gFaceGroupTable[f] = i;
      }
      if (gCurrentGroup == i)
        gCurrentGroup = j;
      else if (gCurrentGroup == j)
        gCurrentGroup = i;
    }
}

std::int16_t AskUniqueItemName(const void* items, std::int32_t count, std::int16_t kind, char* name,
                               std::int16_t flags) {
  std::string proposal;
  if (flags & kNameRename) {
    proposal.assign(name, strnlen(name, kMappingNameSize));
  } else {
    const std::string pattern = MapToolText(8040, kind == kNameTextureGroups ? 19 : 30);
    for (std::int32_t k = count + 1;; ++k) {
      char candidate[64];
      std::snprintf(candidate, sizeof candidate, pattern.c_str(), k);
      if (!NameTaken(items, count, kind, candidate)) {
        proposal = candidate;
        break;
      }
    }
  }
  char trimmed[256];
  std::snprintf(trimmed, sizeof trimmed, "%s", proposal.c_str());
  TrimBlanks(trimmed);
  unsigned char prompt[256], empty[1] = {0};
  CToPascalString(MapToolText(8043, kind == kNameTextureGroups ? 3 : 7).c_str(), prompt);
  ParamText(prompt, empty, empty, empty);
  CToPascalString(trimmed, gPromptedName);
  const std::int32_t answer = RunDialog(kNameDialog);
  EmptyParamTexts();
  if (answer != ok) return 1;
  char typed[256];
  PascalToCString(gPromptedName, typed);
  TrimBlanks(typed);
  if (!typed[0]) return 1;
  if (std::strlen(typed) >= static_cast<std::size_t>(kMappingNameSize)) {
    char text[256];
    std::snprintf(text, sizeof text, MapToolText(1041, 36).c_str(), kMappingNameSize - 1);
    NameMessage(text);
    return 1;
  }
  const bool keepsOwn = (flags & kNameRename) && proposal == typed;
  if ((!keepsOwn && NameTaken(items, count, kind, typed)) ||
      ((flags & kNameRefuseObject) && std::strcmp(typed, kMapToolObjectName) == 0)) {
    char text[512];
    std::snprintf(text, sizeof text, MapToolText(8041, 3).c_str(), typed);
    NameMessage(text);
    return 1;
  }
  std::memset(name, 0, kMappingNameSize);
  std::strncpy(name, typed, kMappingNameSize - 1);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Mappings following their objects

void TransformTextureMappings(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t scaleMode) {
  ++gTextureTransforms;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  if (ObjectRecord* o = MapToolObject(window, object)) TransformObjectTextureMappings(window, o, matrix, scaleMode);
}

void TransformObjectTextureMappings(std::int16_t window, ObjectRecord* o, const Matrix4* matrix,
                                    std::int16_t scaleMode) {
  if (!o || (o->lastFace < 0 && !o->text && !o->symbol)) return;
  TextureMapping om;
  if (GetTextureMapping(o, o->ring, &om) != 0) return;
  FreeTextureGroups();
  Matrix4 d = *matrix;
  const WindowRecord& w = gWindowRecords[window];
  if (w.inputPlane == kPlaneCodeArbitrary)
    if (const ReferencePlane* plane = WindowReferencePlane(window, kPlaneCodeArbitrary)) {
      Matrix4 toPlane, step;
      if (InvertMatrix(&plane->planeToWorld, &toPlane)) {
        MultiplyMatrices(&toPlane, matrix, &step);
        MultiplyMatrices(&step, &plane->planeToWorld, &d);
      }
    }
  TransformMappingFrame(&om, &d);
  SetTextureMapping(o, &o->ring, &om, 0);
  const bool decalsFollow = TransformObjectDecals(o, &d) != 0;
  const bool objectFollows = (om.flags & kMappingScaleWithObject) != 0;
  bool groupsFollow = false;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    TextureMapping g;
    if (!MapToolIsRepresentative(o, f, &g)) continue;
    TransformMappingFrame(&g, &d);
    SetTextureMapping(o, &o->faces[f].ring, &g, 0);
    if (g.flags & kMappingScaleWithObject) groupsFollow = true;
  }
  double s[3];
  bool scales;
  if (scaleMode) {
    s[0] = matrix->m[0][0], s[1] = matrix->m[1][1], s[2] = matrix->m[2][2];
    scales = true;
  } else {
    ModelPoint origin, factors, angles;
    DecomposeMatrix(&d, &origin, &factors, &angles);
    s[0] = factors.x, s[1] = factors.y, s[2] = factors.z;
    scales = false;
    for (double f : s)
      if (std::fabs(std::fabs(f) - 1) > 1e-6) scales = true;
  }
  if (!scales || !(scaleMode || (o->lastFace >= 0 && (objectFollows || groupsFollow || decalsFollow)))) return;
  const bool uniform = std::fabs(s[0] - s[1]) <= 1e-6 && std::fabs(s[1] - s[2]) <= 1e-6;
  const double factor = std::fabs(s[0]) < 1e-6 ? 1.0 : std::fabs(s[0]);
  bool collected = false;
  if (!uniform) {
    CollectTextureGroups(o, groupsFollow, false, true);
    collected = true;
  }
  if (decalsFollow) ScaleDecalsWithObject(window, o, s, false, uniform);
  if (scaleMode || (uniform && objectFollows)) {
    ScaleMappingSizes(&om, factor);
    SetTextureMapping(o, &o->ring, &om, 0);
  } else if (!uniform && objectFollows && KeepsTileCounts(om)) {
    gCurrentGroup = -1;
    HoldTileCounts(o, &om);
    SetTextureMapping(o, &o->ring, &om, 0);
  }
  for (std::int32_t g = 0; g < static_cast<std::int32_t>(gTextureGroups.size()); ++g) {
    TextureMapping& m = gTextureGroups[g];
    if (scaleMode) {
      ScaleMappingSizes(&m, factor);
    } else if ((m.flags & kMappingScaleWithObject) && KeepsTileCounts(m)) {
      gCurrentGroup = g;
      HoldTileCounts(o, &m);
    }
  }
  gCurrentGroup = -1;
  if (scaleMode || groupsFollow) {
    std::vector<bool> stored(gTextureGroups.size(), false);
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      TextureMapping m;
      if (!uniform && !scaleMode) {
        const std::int32_t g = f < static_cast<std::int32_t>(gFaceGroupTable.size()) ? gFaceGroupTable[f] : -1;
        if (g < 0 || stored[g]) continue;
        stored[g] = true;
        m = gTextureGroups[g];
      } else {
        if (!MapToolIsRepresentative(o, f, &m)) continue;
        if (!scaleMode && !(m.flags & kMappingScaleWithObject)) continue;
        ScaleMappingSizes(&m, factor);
      }
      if (!scaleMode && !(m.flags & kMappingScaleWithObject)) continue;
      m.flags |= kMappingStored;
      SetTextureMapping(o, &o->faces[f].ring, &m, 0);
    }
  }
  if (collected) {
    FreeTextureGroups();
    FreeMappingPoints();
  }
}

void MirrorTextureMappings(std::int16_t window, std::int32_t object, const TextureMapping* mapping,
                           const ReferencePlane* plane, const MirrorElement* element) {
  ObjectRecord* o = gWindowRecords && window >= 0 && window < gWindowSlotCount ? MapToolObject(window, object) : nullptr;
  if (!o || !element) return;
  TextureMapping om{};
  if (mapping)
    om = *mapping;
  else if (GetTextureMapping(o, o->ring, &om) != 0)
    return;
  const bool originsOnly = element->kind >= 2 && element->relative;
  if (originsOnly) {
    auto reflect = [&](double origin[3]) {
      ModelPoint p{origin[0], origin[1], origin[2]};
      ReflectPoint(element, &p);
      origin[0] = p.x, origin[1] = p.y, origin[2] = p.z;
    };
    reflect(om.origin);
    SetTextureMapping(o, &o->ring, &om, 0);
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      TextureMapping g;
      if (!MapToolIsRepresentative(o, f, &g)) continue;
      reflect(g.origin);
      SetTextureMapping(o, &o->faces[f].ring, &g, 0);
    }
    DecalList decals;
    if (GetObjectDecals(o, o->ring, &decals) == 0) {
      for (std::int16_t i = 0; i < decals.count; ++i) reflect(decals.decals[i].origin);
      SetObjectDecals(o, &o->ring, &decals);
    }
    return;
  }
  // The reflection as one matrix: linear part L and translation t (row vectors).
  Matrix4 m;
  SetIdentityMatrix(&m);
  if (element->kind == 1) {
    ModelPoint q = element->point;
    if (element->relative && plane) {
      Matrix4 toPlane, local, step;
      InvertMatrix(&plane->planeToWorld, &toPlane);
      WorldToPlane(plane, &q, false);
      SetIdentityMatrix(&local);
      local.m[0][0] = local.m[1][1] = -1;
      local.m[3][0] = 2 * q.x, local.m[3][1] = 2 * q.y;
      MultiplyMatrices(&toPlane, &local, &step);
      MultiplyMatrices(&step, &plane->planeToWorld, &m);
    } else {
      for (int i = 0; i < 3; ++i) m.m[i][i] = -1;
      m.m[3][0] = 2 * q.x, m.m[3][1] = 2 * q.y, m.m[3][2] = 2 * q.z;
    }
  } else {
    double n[3], p[3];
    double sign;
    if (element->kind == 2) {
      // About a line: v' = 2 (v . a) a - v.
      n[0] = element->unit[0], n[1] = element->unit[1], n[2] = element->unit[2];
      p[0] = element->origin.x, p[1] = element->origin.y, p[2] = element->origin.z;
      sign = 1;
    } else {
      // About a plane: v' = v - 2 (v . n) n.
      const Plane& f = element->face;
      n[0] = f.a, n[1] = f.b, n[2] = f.c;
      p[0] = f.d * f.a, p[1] = f.d * f.b, p[2] = f.d * f.c;
      sign = -1;
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m.m[i][j] = sign * (2 * n[i] * n[j] - (i == j ? 1 : 0));
    for (int j = 0; j < 3; ++j) {
      double moved = 0;
      for (int i = 0; i < 3; ++i) moved += p[i] * m.m[i][j];
      m.m[3][j] = p[j] - moved;
    }
  }
  TransformMappingFrame(&om, &m);
  SetTextureMapping(o, &o->ring, &om, 0);
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    TextureMapping g;
    if (!MapToolIsRepresentative(o, f, &g)) continue;
    TransformMappingFrame(&g, &m);
    SetTextureMapping(o, &o->faces[f].ring, &g, 0);
  }
  TransformObjectDecals(o, &m);
}

void ConsolidateTextureMappings(ObjectRecord* o) {
  if (!o) return;
  if (GetTextureMapping(o, o->ring, nullptr) != 0) {
    bool faces = false;
    for (std::int32_t f = 0; f <= o->lastFace && !faces; ++f)
      faces = GetTextureMapping(o, o->faces[f].ring, nullptr) == 0;
    if (!faces) return;
    SetTextureMapping(o, &o->ring, &gTextureMapOptions, 0);
  }
  for (std::int32_t i = 0; i <= o->lastFace; ++i) {
    TextureMapping a;
    if (!MapToolIsRepresentative(o, i, &a)) continue;
    for (std::int32_t j = i + 1; j <= o->lastFace; ++j) {
      TextureMapping b;
      if (GetTextureMapping(o, o->faces[j].ring, &b) != 0) continue;
      if (std::strncmp(a.name, b.name, kMappingNameSize) != 0) continue;
      if (SharesTextureMapping(o, o->faces[i].ring, o->faces[j].ring)) continue;
      SetTextureMapping(o, &o->faces[j].ring, nullptr, o->faces[i].ring);
    }
  }
  for (std::int32_t i = 0; i <= o->lastFace; ++i) {
    TextureMapping a;
    if (!MapToolIsRepresentative(o, i, &a) || std::strncmp(a.name, kMapToolObjectName, kMappingNameSize) != 0)
      continue;
    NameTextureGroup(o, i, a.name);
    SetTextureMapping(o, &o->faces[i].ring, &a, 0);
  }
}
