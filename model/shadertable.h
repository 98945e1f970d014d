// The shader table: per shader a user can pick, its kernel component, parameter
// layout, default layers and dialog, found by (shader type, kind). Style data reads
// it, the stored styles' upgrade among it, so it sits with the model's records;
// render's kernel start-up fills it.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"
#include "model/shaderlayer.h"
#include "toolbox/dialogs.h"

// Shader types: also the SHDR and SMNU resource ids, type 0 stored as 32766.
enum ShaderType : std::int16_t {
  kShaderColour = 0,
  kShaderReflectance = 1,
  kShaderTransparency = 2,
  kShaderDisplacement = 3,
  kShaderForeground = 4,
  kShaderBackground = 5,
  kShaderTextureSpace = 6,
  kShaderEnvironment = 7,
};
constexpr int kShaderTypeCount = 8;
constexpr int kShaderTableSlots = 104;
constexpr int kShaderEntryCount = 103;
constexpr int kShaderNameSize = 32;
constexpr int kMaxShaderParameters = 15;

// Entry flags.
constexpr std::int32_t kShaderSolid = 1;
constexpr std::int32_t kShaderPattern = 2;
constexpr std::int32_t kShaderImage = 4;

struct ShaderTableEntry {
  char name[kShaderNameSize];  // the kernel component's name
  std::int16_t totalBytes;
  std::int16_t count;
  std::int16_t sizes[kMaxShaderParameters];
  std::int16_t nameIndex[kMaxShaderParameters];  // into gShaderParameterNames
  std::int16_t types[kMaxShaderParameters];      // the kernel's type codes
  // [0] keeps the kernel's defaults; [1] the parameters last accepted in a dialog.
  ShaderLayer layers[2];
  DialogProcPtr dialogProc;  // null: nothing to edit
  std::int16_t dialogId;     // -1 none
  std::int32_t flags;
  LiShaderEvaluate evaluate;
  LiShaderEvaluate prepare;
};

extern ShaderTableEntry* gShaderTable;
extern std::int16_t gShaderEntryCount;
// Per type and kind: the entry, -1 none.
extern std::int16_t* gShaderEntryIndex[kShaderTypeCount];
// Per type and menu position (stored at position - 1): the kind, -1 at separators.
// Texture spaces have no menu.
extern std::int16_t* gShaderMenuKind[kShaderTypeCount];
// Per type and kind: the 1-based menu position, -1 when not in the menu.
extern std::int16_t* gShaderMenuPosition[kShaderTypeCount];
// Distinct parameter names in order of first appearance.
extern char (*gShaderParameterNames)[kShaderNameSize];
extern std::int16_t gShaderParameterNameCount;

// Per type: its SHDR kinds, the capacity of its menu arrays, its resource id.
std::int16_t ShaderKindCount(std::int16_t type);
std::int16_t ShaderMenuCapacity(std::int16_t type);
std::int16_t ShaderResourceId(std::int16_t type);
