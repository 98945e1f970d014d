/*
 * Starts the render kernel and builds the tables that join shader names, menu positions, dialogs
 * and default parameters. InitRenderKernel loads the name resources, starts the kernel modules,
 * fills the angle tables and has BuildShaderTables walk each type's menu, registering a shader and
 * reading back its parameters for every entry. The preview worlds and the default scene follow
 * once the tables stand. The order matters: names come before tables, and a shader must be
 * registered before its parameters can be read. Failures are both latched and returned.
 */
#include "render/kernelstart.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <numbers>

#include "base/busy.h"
#include "kernel/shaderlib.h"
#include "materials/mapping.h"
#include "materials/parametricgrid.h"
#include "materials/textures.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "render/hooks.h"
#include "render/scenecache.h"
#include "toolbox/gworlds.h"
#include "toolbox/minimised.h"
#include "toolbox/pictures.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "views/drawhelpers.h"

double* gAngleCosTable = nullptr;
double* gAngleSinTable = nullptr;
char* gRenderScratchText = nullptr;
// Set at the beginning of the first InitRenderKernel and kept even if that call fails, so the full
// start is attempted once per process.
std::uint8_t gRenderKernelReady = 0;

UpwardInterface<ShaderDialogProcs> gShaderDialogProcs("ShaderDialogProcs");

namespace {

constexpr std::int16_t kUnsupportedShader = 1003;
constexpr std::int16_t kBackdropPicture = 8999;
constexpr int kAngleSteps = 32;
constexpr int kScratchTextSize = 256;
constexpr int kNamesAtFirst = 120;
constexpr int kNamesGrowth = 10;
constexpr char kShaderVersionText[] = "VUDE 1.5 12 Oct 1993";
// A menu record with this text is a dividing line and makes no entry.
constexpr char kSeparator[] = "-";
// The foreground menu's first position, supplied here because the menu resource does not hold it.
constexpr char kNoForeground[] = "no fore";
// This background kind is not registered under a number of its own; LibraryHolds looks up kind 0
// in its place.
constexpr std::int16_t kProjectColourKind = 13;
constexpr std::int16_t kUnregisteredDisplacement = 13;

// Stands for a dialog procedure in the constant tables below, since the real pointers are known
// only at run time.
enum Procedure : std::uint8_t { kNoProc, kGeneric, kImage, kPlainColour, kForeground };

// One row per shader kind, found by using the kind as index. Kinds are positions in the SHDR
// names, so a row inserted in the middle would give the later kinds the wrong dialogs. A dialog of
// -1 means there is none.
struct KindRow {
  std::int16_t dialog;
  std::uint8_t flags;
  Procedure procedure;
};

constexpr KindRow kColourKinds[] = {
    {-1, 0, kPlainColour}, {8001, 4, kImage},   {8029, 1, kGeneric}, {8032, 1, kGeneric}, {8033, 1, kGeneric},
    {8036, 0, kGeneric},   {8040, 0, kGeneric}, {8030, 0, kGeneric}, {8037, 1, kGeneric}, {8034, 1, kGeneric},
    {8035, 1, kGeneric},   {8035, 0, kGeneric}, {8037, 0, kGeneric}, {8039, 0, kGeneric}, {8038, 0, kGeneric},
};
constexpr KindRow kReflectanceKinds[] = {
    {-1, 0, kNoProc},    {8016, 0, kGeneric}, {8017, 0, kGeneric}, {8020, 0, kGeneric}, {8012, 0, kGeneric},
    {8011, 0, kGeneric}, {8013, 0, kGeneric}, {8015, 0, kGeneric}, {8018, 0, kGeneric}, {8014, 0, kGeneric},
};
constexpr KindRow kTransparencyKinds[] = {
    {-1, 0, kNoProc},    {-1, 0, kPlainColour}, {8002, 4, kImage},   {8021, 1, kGeneric}, {8022, 2, kGeneric},
    {8065, 0, kGeneric}, {8067, 0, kGeneric},   {8072, 0, kGeneric}, {8073, 3, kGeneric}, {8074, 3, kGeneric},
    {8075, 3, kGeneric}, {8076, 2, kGeneric},   {8077, 2, kGeneric}, {8078, 3, kGeneric}, {8079, 3, kGeneric},
    {8080, 3, kGeneric}, {8080, 2, kGeneric},   {8078, 2, kGeneric}, {8081, 2, kGeneric},
};
constexpr KindRow kDisplacementKinds[] = {
    {-1, 0, kNoProc},    {8028, 4, kImage},   {8023, 1, kGeneric}, {8024, 1, kGeneric}, {8024, 0, kGeneric},
    {8025, 0, kGeneric}, {8026, 0, kGeneric}, {8027, 0, kGeneric}, {8055, 3, kGeneric}, {8056, 3, kGeneric},
    {8057, 3, kGeneric}, {8054, 2, kGeneric}, {8058, 2, kGeneric}, {-1, 0, kNoProc},    {8060, 3, kGeneric},
    {8061, 3, kGeneric}, {8062, 3, kGeneric}, {8062, 2, kGeneric}, {8060, 2, kGeneric}, {8063, 2, kGeneric},
    {8064, 2, kGeneric},
};
constexpr KindRow kForegroundKinds[] = {{-1, 0, kNoProc}, {8041, 0, kForeground}, {8042, 0, kForeground}};
constexpr KindRow kBackgroundKinds[] = {
    {-1, 0, kPlainColour}, {8044, 0, kGeneric}, {8043, 0, kGeneric}, {8069, 4, kImage},
    {8036, 0, kGeneric},   {8035, 0, kGeneric}, {8029, 0, kGeneric}, {8040, 0, kGeneric},
    {8032, 0, kGeneric},   {8038, 0, kGeneric}, {8039, 0, kGeneric}, {8037, 0, kGeneric},
    {8050, 0, kGeneric},   {-1, 0, kPlainColour}, {-1, 0, kNoProc},
};
constexpr KindRow kEnvironmentKinds[] = {
    {-1, 0, kPlainColour}, {8044, 0, kGeneric}, {8043, 1, kGeneric}, {8082, 4, kImage},   {8036, 0, kGeneric},
    {8035, 0, kGeneric},   {8029, 1, kGeneric}, {8040, 0, kGeneric}, {8032, 1, kGeneric}, {8038, 0, kGeneric},
    {8039, 0, kGeneric},   {8037, 0, kGeneric}, {8050, 0, kGeneric},
};
// Indexed by shader type. The null belongs to the texture spaces, for which BuildTypeTables moves
// on before it reads a row.
constexpr const KindRow* kKindRows[kShaderTypeCount] = {
    kColourKinds,     kReflectanceKinds, kTransparencyKinds, kDisplacementKinds,
    kForegroundKinds, kBackgroundKinds,  nullptr,            kEnvironmentKinds,
};

// Read while the tables are built, so the dialog procedures must be installed before
// InitRenderKernel runs.
DialogProcPtr ProcedureOf(Procedure p) {
  switch (p) {
    case kGeneric:
      return gShaderDialogProcs->generic;
    case kImage:
      return gShaderDialogProcs->image;
    case kPlainColour:
      return gShaderDialogProcs->plainColour;
    case kForeground:
      return gShaderDialogProcs->foreground;
    default:
      return nullptr;
  }
}

// The SHDR names of each type, kept for the kernel's restart.
std::uint8_t* gShaderNameData[kShaderTypeCount] = {};

// The memory comes back zeroed, and callers rely on it: entry names are copied without their
// terminator.
Ptr NewBlock(std::int64_t bytes) {
  Ptr p = NewPtrClear(static_cast<std::uint32_t>(bytes));
  return MemError() == noErr ? p : nullptr;
}

void FreeBlock(void* p) {
  if (p) DisposePtr(static_cast<Ptr>(p));
}

// A failed allocation: the memory alert shows at once.
std::int16_t LatchNoMemory() {
  RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
  return kRenderNoMemory;
}

std::int16_t* NewIndexArray(std::int16_t count) {
  auto* a = reinterpret_cast<std::int16_t*>(NewBlock(count * static_cast<std::int64_t>(sizeof(std::int16_t))));
  // -1 stands for "no entry"; zeroed elements would point at entry 0.
  if (a)
    for (std::int16_t i = 0; i < count; ++i) a[i] = -1;
  return a;
}

// A copy of a name resource, or null when it is missing. `records` is the least
// number of 32-byte records it must hold (SMNU: 0, read until an empty name).
std::uint8_t* LoadNames(const char (&type)[5], std::int16_t id, std::int32_t records, std::int32_t* size) {
  Handle data = nullptr;
  std::int32_t bytes = 0;
  if (LoadResourceCopy(FourCC(type), id, &data, &bytes) != noErr || !data) return nullptr;
  std::uint8_t* copy = nullptr;
  // A resource too short for its records is treated as missing, so later reads by kind stay inside
  // the copy: 10 kinds need 320 bytes, and 319 give null.
  if (bytes >= records * kShaderNameSize) {
    copy = reinterpret_cast<std::uint8_t*>(NewBlock(bytes + 1));
    if (copy) std::memcpy(copy, *data, bytes);
  }
  DisposeHandle(data);
  if (size) *size = bytes;
  return copy;
}

// Record k of a name resource as a C string (at most 31 characters).
void RecordName(const std::uint8_t* data, std::int32_t k, char* out) {
  std::memcpy(out, data + k * kShaderNameSize, kShaderNameSize - 1);
  out[kShaderNameSize - 1] = '\0';
}

std::int16_t NameIndex(const char* name, std::int16_t* index) {
  // Names are shared by all shaders: an equal name returns the index it already has. The cut to 31
  // characters comes before the comparison, so that a long name finds its own shortened copy.
  char text[kShaderNameSize];
  std::strncpy(text, name ? name : "", kShaderNameSize - 1);
  text[kShaderNameSize - 1] = '\0';
  for (std::int16_t i = 0; i < gShaderParameterNameCount; ++i)
    if (std::strcmp(gShaderParameterNames[i], text) == 0) {
      *index = i;
      return 0;
    }
  static std::int16_t capacity = 0;
  // The static capacity outlives the table, so a count of zero, as after FreeShaderTables, resets
  // it to the size of a fresh block.
  if (gShaderParameterNameCount == 0) capacity = kNamesAtFirst;
  if (gShaderParameterNameCount >= capacity) {
    // The block may move when it grows. Entries keep indices and not pointers, so they stay good.
    // The 121st name raises the capacity from 120 to 130.
    Ptr p = reinterpret_cast<Ptr>(gShaderParameterNames);
    if (ResizePtr(&p, (capacity + kNamesGrowth) * kShaderNameSize) != noErr) return LatchNoMemory();
    gShaderParameterNames = reinterpret_cast<char(*)[kShaderNameSize]>(p);
    capacity += kNamesGrowth;
  }
  std::memcpy(gShaderParameterNames[gShaderParameterNameCount], text, kShaderNameSize);
  *index = gShaderParameterNameCount++;
  return 0;
}

// The library holds a shader for (type, kind): the project colour reads "plain2"'s.
bool LibraryHolds(std::int16_t type, std::int16_t kind) {
  if (type == kShaderBackground && kind == kProjectColourKind) kind = 0;
  return LiGetLibraryShader(type, kind) != nullptr;
}

// The kernel's parameter table of a shader, read through a temporary state or instance.
struct ParameterTable {
  // The arrays belong to the kernel, so FillParameters copies what it needs before it deletes the
  // instance they came from.
  const char* component = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
};

void ReadParameterTable(std::int16_t type, std::int16_t kind, const char* name, LiState* state,
                        ParameterTable* t, LiShaderInstance** instance) {
  *instance = nullptr;
  // A kind the library lacks leaves the count at 0, and its entry gets no parameters. Surface
  // shaders are set on the shared state, while foregrounds and backgrounds come as an instance
  // that the caller must delete.
  if (!LibraryHolds(type, kind)) return;
  switch (type) {
    case kShaderColour:
      LiSetColourShader(state, name);
      LiGetColourParameterTable(state, &t->component, &t->count, &t->names, &t->types, &t->values);
      break;
    case kShaderReflectance:
      LiSetReflectanceShader(state, name);
      LiGetReflectanceParameterTable(state, &t->component, &t->count, &t->names, &t->types, &t->values);
      break;
    case kShaderTransparency:
      LiSetTransparencyShader(state, name);
      LiGetTransparencyParameterTable(state, &t->component, &t->count, &t->names, &t->types, &t->values);
      break;
    case kShaderDisplacement:
      LiSetDisplacementShader(state, name);
      LiGetDisplacementParameterTable(state, &t->component, &t->count, &t->names, &t->types, &t->values);
      break;
    case kShaderForeground:
      if ((*instance = LiCreateForeground(name)))
        LiGetForegroundParameterTable(*instance, &t->component, &t->count, &t->names, &t->types, &t->values);
      break;
    // Environment shaders come here too and are made as backgrounds.
    default:
      if ((*instance = LiCreateBackground(name)))
        LiGetBackgroundParameterTable(*instance, &t->component, &t->count, &t->names, &t->types, &t->values);
      break;
  }
  // A state keeps its old shader when the name is not registered: that table is not this shader's.
  if (!t->component || std::strcmp(t->component, name) != 0 || t->count < 0) t->count = 0;
}

std::int16_t FillParameters(ShaderTableEntry& e, std::int16_t type, std::int16_t kind, const char* name,
                            LiState* state) {
  // Packs the default values one after another into the first layer, with size, type and name
  // index in parallel arrays. A colour, a real and a point lie at offsets 0, 12 and 16, and the
  // total is 28.
  ParameterTable t;
  LiShaderInstance* instance = nullptr;
  ReadParameterTable(type, kind, name, state, &t, &instance);
  ShaderLayer& layer = e.layers[0];
  std::int16_t offset = 0;
  std::int16_t count = 0;
  std::int16_t result = 0;
  for (int i = 0; i < t.count && count < kMaxShaderParameters; ++i) {
    const int kernelType = t.types ? t.types[i] : kLiParamReal;
    // In an image shader the first parameter is stored as a whole image map reference, whatever
    // type the kernel gives it.
    const bool image = i == 0 && (e.flags & kShaderImage);
    const std::int16_t size = image                                                    ? kImageMapReferenceSize
                              : kernelType == kLiParamColour || kernelType == kLiParamPoint ? 12
                                                                                       : 4;
    // A parameter that would overrun the block ends the list; the ones before it are kept.
    if (offset + size > kShaderParameterBlockSize) break;
    std::int16_t index = 0;
    if ((result = NameIndex(t.names ? t.names[i] : "", &index)) != 0) break;
    e.sizes[count] = size;
    e.types[count] = static_cast<std::int16_t>(kernelType);
    e.nameIndex[count] = index;
    std::uint8_t* at = layer.parameters + offset;
    // A reference is not copied from the kernel: like a parameter without a default value, it
    // starts as zeros.
    if (image)
      InitDefaultImageMapReference(at);
    else if (kernelType == kLiParamReference || !t.values || !t.values[i])
      std::memset(at, 0, size);
    else
      std::memcpy(at, t.values[i], size);
    offset = static_cast<std::int16_t>(offset + size);
    ++count;
  }
  // Reached after a failure in the loop as well, so the instance is not leaked. It comes after the
  // copying because the table was read from this instance.
  if (instance) {
    if (type == kShaderForeground)
      LiDeleteForeground(instance);
    else
      LiDeleteBackground(instance);
  }
  e.count = count;
  e.totalBytes = offset;
  return result;
}

// Must directly follow the CreateKernelShader call for the same shader. That call clears both
// globals first, so an unregistered kind leaves nulls here and not the previous shader's routines.
void StoreCaptured(ShaderTableEntry& e) {
  e.evaluate = gCurrentShaderEvaluate;
  e.prepare = gCurrentShaderPrepare;
}

// One type's menu: every position makes an entry of its shader.
std::int16_t BuildTypeTables(std::int16_t type, LiState* state, const std::uint8_t* names) {
  std::int32_t menuBytes = 0;
  std::uint8_t* menu = LoadNames("SMNU", ShaderResourceId(type), 0, &menuBytes);
  std::int16_t result = 0;
  // Either resource missing is latched as fatal. The loop below is then skipped, and the menu
  // copy, if there is one, is still freed.
  if (!names || !menu) {
    RenderErrorLatch(kLatchSet, kUnsupportedShader, 1);
    result = kUnsupportedShader;
  }
  const std::int32_t records = menuBytes / kShaderNameSize;
  // Positions count from 1 and include the dividing lines. The walk ends at an empty name or after
  // the last whole record.
  for (std::int16_t p = 1; result == 0; ++p) {
    SpinBusyCursor(1);
    char name[kShaderNameSize];
    if (type == kShaderForeground && p == 1) {
      std::strcpy(name, kNoForeground);
    } else {
      // The supplied first position shifts the foregrounds by one: position 2 reads record 0,
      // while in the other types position 1 does.
      std::int32_t k = type == kShaderForeground ? p - 2 : p - 1;
      if (k >= records) break;
      RecordName(menu, k, name);
    }
    if (name[0] == '\0') break;
    // The line uses up its position, whose menu kind stays at -1.
    if (std::strcmp(name, kSeparator) == 0) continue;
    std::int16_t kind = -1;
    ShaderLookupByName(names, type, name, &kind);
    // Position 2 of the backgrounds is the project colour, whatever its name.
    if (type == kShaderBackground && p == 2) kind = kProjectColourKind;
    // Tested before anything is written, as the entry table and the menu arrays have fixed sizes.
    // Texture spaces have no menu arrays, so their position is not limited.
    if (kind < 0 || gShaderEntryCount >= kShaderTableSlots || (type != kShaderTextureSpace && p > ShaderMenuCapacity(type))) {
      RenderErrorLatch(kLatchSet, kUnsupportedShader, 1);
      result = kUnsupportedShader;
      break;
    }
    const std::int16_t index = gShaderEntryCount++;
    ShaderTableEntry& e = gShaderTable[index];
    // Registration comes before FillParameters, which sets the shader by name and would otherwise
    // not find it.
    CreateKernelShader(type, kind, name);
    StoreCaptured(e);
    gShaderEntryIndex[type][kind] = index;
    std::memcpy(e.name, name, std::strlen(name));  // a record's name, at most 31 characters
    e.dialogId = -1;
    for (ShaderLayer& layer : e.layers) {
      layer.component = type;
      layer.kind = kind;
    }
    // A texture space needs no more than its name, routines and kind; it has no menu arrays or
    // dialog row to go on with.
    if (type == kShaderTextureSpace) continue;
    // Two opposite mappings, one indexed from 0 and the other holding positions from 1: kind 7 at
    // position 3 sets element 2 to 7 and element 7 to 3.
    gShaderMenuKind[type][p - 1] = kind;
    gShaderMenuPosition[type][kind] = p;
    const KindRow& k = kKindRows[type][kind];
    e.flags = k.flags;
    e.dialogId = k.dialog;
    e.dialogProc = ProcedureOf(k.procedure);
    if ((result = FillParameters(e, type, kind, name, state)) != 0) break;
    std::int16_t version = 0;
    GetShaderParameterVersion(type, kind, &version);
    e.layers[0].version = version;
    // The second layer starts as a copy of the first, so this must come after the parameters and
    // the version are in place.
    e.layers[1] = e.layers[0];
  }
  FreeBlock(menu);
  // For the transparency type this registers "cone flare", which the glow of cone lights uses; for
  // the other types kind -1 does nothing.
  if (result == 0) CreateKernelShader(type, -1, "");
  return result;
}

// A 24-bit world of the size, black on white; null when it cannot be made.
GWorldPtr NewPreviewWorld(std::int32_t width, std::int32_t height) {
  GWorldPtr world = nullptr;
  Rect bounds{0, 0, width, height};
  if (NewGWorld(&world, 24, &bounds, nullptr, nullptr, 0) != 0) return nullptr;
  // SetBlackOnWhite works on the current port, so the caller's port and device are saved and put
  // back.
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  SetBlackOnWhite();
  SetGWorld(port, device);
  return world;
}

std::int16_t MakePreviewWorlds() {
  PicHandle picture = GetPicture(kBackdropPicture);
  if (!picture) return LatchNoMemory();
  gPreviewBackdrop = NewPreviewWorld(96, 96);
  if (gPreviewBackdrop) {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetGWorld(gPreviewBackdrop, nullptr);
    Rect r{0, 0, 96, 96};
    DrawPicture(picture, &r);
    SetGWorld(port, device);
  }
  KillPicture(picture);
  gPreviewWorlds[0] = NewPreviewWorld(96, 96);
  gPreviewWork = NewPreviewWorld(96, 96);
  // Locking keeps the pixels from moving while their address is in use.
  if (gPreviewWork) LockPixels(GetGWorldPixMap(gPreviewWork));
  gPreviewWorlds[1] = NewPreviewWorld(75, 75);
  // Tested after all four attempts. Worlds that were made stay in their globals, where
  // ReleasePreviewWorlds can find them.
  if (!gPreviewBackdrop || !gPreviewWorlds[0] || !gPreviewWork || !gPreviewWorlds[1]) return LatchNoMemory();
  return 0;
}

void ResetRenderSetUpState() {
  gRenderWindowSlot = -1;
  gShadowPassActive = 0;
  gRenderStopPending = 0;
  gPreviewWorldTop = -1;
  // The pointers are dropped, not disposed of, so this may run only before the worlds are made or
  // after they are gone.
  for (GWorldPtr& w : gPreviewWorlds) w = nullptr;
  // A hook or filter left from an earlier preview would otherwise be called in the new run.
  SetPreviewPollHook(nullptr);
  SetPreviewCursorHook(nullptr);
  gPreviewOkFinishesPass = false;
  SetPreviewDialogFilter(nullptr);
  gPreviewBlockSize = 1;
  EmptyTextureCache();
  gReflectionBackgroundSwitch = 0;
}

}  // namespace

std::int16_t BuildShaderTables(LiState* state, const std::uint8_t* const* shaderNames) {
  // The entries' parameters are read through the state: the kernel could not make one
  // for want of memory, and entries without parameters are no tables.
  if (!state) return LatchNoMemory();
  std::int16_t result = 0;
  gShaderTable = reinterpret_cast<ShaderTableEntry*>(
      NewBlock(kShaderTableSlots * static_cast<std::int64_t>(sizeof(ShaderTableEntry))));
  if (!gShaderTable) result = LatchNoMemory();
  for (int t = 0; t < kShaderTypeCount && result == 0; ++t) {
    if (!(gShaderEntryIndex[t] = NewIndexArray(ShaderKindCount(t)))) result = LatchNoMemory();
    // Texture spaces have no menu, so they get the entry index and neither menu array.
    if (result || t == kShaderTextureSpace) continue;
    if (!(gShaderMenuKind[t] = NewIndexArray(ShaderMenuCapacity(t))) ||
        !(gShaderMenuPosition[t] = NewIndexArray(ShaderKindCount(t))))
      result = LatchNoMemory();
  }
  if (result == 0) {
    // NameIndex assumes this very size when the count is 0, so both must use the same constant.
    gShaderParameterNames = reinterpret_cast<char(*)[kShaderNameSize]>(NewBlock(kNamesAtFirst * kShaderNameSize));
    if (!gShaderParameterNames) result = LatchNoMemory();
  }
  // The tables stay for an unknown shader; a shortage of memory frees what was made of them.
  for (std::int16_t t = 0; t < kShaderTypeCount && result == 0; ++t)
    result = BuildTypeTables(t, state, shaderNames ? shaderNames[t] : nullptr);
  if (result == kRenderNoMemory) FreeShaderTables();
  return result;
}

// Also works on tables built halfway, since null blocks are skipped. Pointers and counts are
// reset, so a second call does no harm and a new build can follow. The SHDR names are kept.
void FreeShaderTables() {
  FreeBlock(gShaderTable);
  gShaderTable = nullptr;
  gShaderEntryCount = 0;
  FreeBlock(gShaderParameterNames);
  gShaderParameterNames = nullptr;
  gShaderParameterNameCount = 0;
  for (int t = 0; t < kShaderTypeCount; ++t) {
    FreeBlock(gShaderEntryIndex[t]);
    FreeBlock(gShaderMenuKind[t]);
    FreeBlock(gShaderMenuPosition[t]);
    gShaderEntryIndex[t] = gShaderMenuKind[t] = gShaderMenuPosition[t] = nullptr;
  }
}

const char* ShaderKindName(std::int16_t type, std::int16_t kind) {
  // The result lies in one static buffer that the next call overwrites; a caller that needs it
  // longer must copy it.
  static char name[kShaderNameSize];
  if (type < 0 || type >= kShaderTypeCount || kind < 0 || kind >= ShaderKindCount(type) || !gShaderNameData[type])
    return nullptr;
  RecordName(gShaderNameData[type], kind, name);
  return name;
}

void ShaderLookupByName(const std::uint8_t* shaderNames, std::int16_t type, const char* name, std::int16_t* kind) {
  *kind = -1;
  // The kind is already -1 here, which is what the caller sees for bad arguments or an unknown
  // name. The names must hold a record for every kind of the type, and the first match wins.
  if (!shaderNames || !name || type < 0 || type >= kShaderTypeCount) return;
  char record[kShaderNameSize];
  for (std::int16_t k = 0; k < ShaderKindCount(type); ++k) {
    RecordName(shaderNames, k, record);
    if (std::strcmp(record, name) == 0) {
      *kind = k;
      return;
    }
  }
}

std::int16_t CreateKernelShader(std::int16_t type, std::int16_t kind, const char* name) {
  // Cleared first so that StoreCaptured cannot pick up the routines of the shader before this one.
  gCurrentShaderEvaluate = nullptr;
  gCurrentShaderPrepare = nullptr;
  // Transparency kind -1 is the one negative kind that is registered, under a fixed name whatever
  // the caller passes. The result is 1 when a registration ran and 0 otherwise.
  if (type == kShaderTransparency && kind == -1) {
    name = "cone flare";
  } else if (kind < 0 || (type == kShaderBackground && kind == kProjectColourKind) ||
             (type == kShaderDisplacement && kind == kUnregisteredDisplacement)) {
    return 0;
  }
  LiShaderRegistration registration = LiGetLibraryShader(type, kind);
  if (!registration) return 0;
  registration(name);
  return 1;
}

std::int16_t InitRenderKernel() {
  if (gRenderKernelReady) {
    // A run ended and a new one starts in this process: the set-up state of the last
    // run (its windows, its preview worlds) went with it.
    if (!gPreviewWork) {
      ResetRenderSetUpState();
      MakePreviewWorlds();
    }
    return RenderErrorLatch(kLatchQuery, 0, 0);
  }
  gRenderKernelReady = 1;
  for (std::int16_t t = 0; t < kShaderTypeCount; ++t)
    gShaderNameData[t] = LoadNames("SHDR", ShaderResourceId(t), ShaderKindCount(t), nullptr);
  const bool started = StartRenderKernelModules();
  // Must come before MakePreviewWorlds, whose worlds it would otherwise forget.
  ResetRenderSetUpState();

  std::int16_t result = 0;
  LiState* state = nullptr;
  if (!started) {
    result = RenderErrorLatch(kLatchQuery, 0, 0);
  } else if (!(gRenderScratchText = NewBlock(kScratchTextSize))) {
    result = LatchNoMemory();
  } else {
    // Serves only to read default parameters and is deleted at the end. If it could not be made,
    // BuildShaderTables reports the shortage.
    state = LiCreateState();
    gShaderLibraryVersion = kShaderVersionText;
    FreeParametricGrid();
    InitTextureMapping(&gTextureMapOptions);
    gAngleCosTable = reinterpret_cast<double*>(NewBlock(kAngleSteps * sizeof(double)));
    gAngleSinTable = reinterpret_cast<double*>(NewBlock(kAngleSteps * sizeof(double)));
    if (!gAngleCosTable || !gAngleSinTable) {
      result = LatchNoMemory();
    } else {
      // The 32 steps of pi / 16 make one full turn: step 8 is a quarter turn, with cosine 0 (up to
      // rounding) and sine 1.
      for (int k = 0; k < kAngleSteps; ++k) {
        gAngleCosTable[k] = std::cos(k * std::numbers::pi / 16.0);
        gAngleSinTable[k] = std::sin(k * std::numbers::pi / 16.0);
      }
      result = BuildShaderTables(state, gShaderNameData);
    }
  }
  // Each stage runs only if the ones before it succeeded, so the first failure is the one
  // returned.
  if (result == 0) result = MakePreviewWorlds();
  if (result == 0) result = BuildDefaultRenderScene(0);
  if (state) LiDeleteState(state);
  // When no stage failed by itself, the latch may still hold an error raised on the way, and that
  // is returned instead.
  return result ? result : RenderErrorLatch(kLatchQuery, 0, 0);
}

// Clearing gPreviewWork is also the sign by which a later InitRenderKernel knows that it must make
// the worlds again.
void ReleasePreviewWorlds() {
  auto release = [](GWorldPtr& world) {
    if (world) DisposeGWorld(world);
    world = nullptr;
  };
  release(gPreviewBackdrop);
  release(gPreviewWork);
  for (GWorldPtr& world : gPreviewWorlds) release(world);
  gPreviewWorldTop = -1;
}

std::int16_t MinimisedWindowIcon(WindowPtr) { return 2; }

void InstallMinimisedIconCallback() { SetMinimisedIconCallback(MinimisedWindowIcon); }

void GivePreviewWorldsPalette(PaletteHandle palette) {
  if (!palette) return;
  auto give = [palette](GWorldPtr world) {
    // Worlds not made yet are skipped, so the call may come before they exist.
    if (!world) return;
    // The palette has to be attached to the world before it can be activated there.
    SetPalette(world, palette, 0);
    ActivatePalette(world);
  };
  give(gPreviewBackdrop);
  for (GWorldPtr w : gPreviewWorlds) give(w);
  give(gPreviewWork);
}
