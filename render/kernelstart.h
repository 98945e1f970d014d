// Kernel start-up and the shader tables: the kernel is started once, every
// library shader is registered under its name, and each shader a user can pick
// gets an entry with its menu position, parameter layout, default layers and
// dialog. Everything else finds shaders by (shader type, kind) through the
// tables, which model/shadertable.h declares.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"
#include "model/shadertable.h"
#include "toolbox/dialogs.h"
#include "toolbox/palettes.h"
#include "toolbox/upward.h"

extern double* gAngleCosTable;  // cos and sin of k pi / 16, k = 0 .. 31
extern double* gAngleSinTable;
extern char* gRenderScratchText;  // 256 bytes
extern std::uint8_t gRenderKernelReady;

// The dialogs that edit a kind's parameters, one per way of editing; the material tools
// install them (InstallShaderDialogProcs) before the kernel starts. Null: nothing to edit.
struct ShaderDialogProcs {
  DialogProcPtr generic = nullptr;      // the family of parameter dialogs
  DialogProcPtr image = nullptr;        // an image file's shader
  DialogProcPtr plainColour = nullptr;  // a plain colour
  DialogProcPtr foreground = nullptr;   // fog and haze
};
extern UpwardInterface<ShaderDialogProcs> gShaderDialogProcs;

// The SHDR name of a kind, null when the type or kind has none.
const char* ShaderKindName(std::int16_t type, std::int16_t kind);

// 0, or the latched render error: -1 memory, 1003 a menu name missing from SHDR,
// or the default scene's code. A second call answers the latch; after the end of an
// earlier run released the preview worlds, it also starts the set-up state afresh.
std::int16_t InitRenderKernel();
// Disposes the preview worlds with the toolbox they belong to, at the program's end; a
// program started again in the same process makes them anew.
void ReleasePreviewWorlds();
// The shader table, the index arrays and the parameter names, built from the SMNU
// menus and each type's SHDR names: 0, 1003 (latched, fatal) for a menu name the SHDR
// names lack (the tables stay), -1 (latched) when memory runs out (every table freed).
std::int16_t BuildShaderTables(LiState* state, const std::uint8_t* const* shaderNames);
void FreeShaderTables();
// Registers the library shader of (type, kind) under name; kind -1 of the
// transparency type is the "cone flare". Answers 1 when the library registered one.
std::int16_t CreateKernelShader(std::int16_t type, std::int16_t kind, const char* name);
// The kind whose SHDR record is exactly name, or -1.
void ShaderLookupByName(const std::uint8_t* shaderNames, std::int16_t type, const char* name, std::int16_t* kind);
// Minimised document windows show icon 2.
void InstallMinimisedIconCallback();
std::int16_t MinimisedWindowIcon(WindowPtr window);
// Gives the application's palette (when it has one) to every preview world.
void GivePreviewWorldsPalette(PaletteHandle palette);
