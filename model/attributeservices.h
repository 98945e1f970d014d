// What the model asks of the engines that own its objects' attributes: the surface styles
// and the fonts an object brings into another project, its texture mappings scaled with
// it, the symbol definitions' uses of a style. The start-up installs it
// (shell/modelinterfaces.h); empty, a copy brings neither styles nor fonts, mappings stay
// and only the model's own uses count.
#pragma once

#include <cstdint>

#include "toolbox/upward.h"

struct Matrix4;
struct TextObjectRecord;

struct ObjectAttributeServices {
  // CopySurfaceStylesOfObject (materials/attributes.h): the styles the object uses merged
  // into the target's list.
  std::int16_t (*copySurfaceStylesOfObject)(std::int16_t sourceWindow, std::int32_t object,
                                            std::int16_t targetWindow, std::int32_t targetObject);
  // CopyTextFonts (text/fonttable.h): a text's fonts entered in the target's font table.
  std::int16_t (*copyTextFonts)(std::int16_t sourceWindow, std::int16_t targetWindow, TextObjectRecord* record);
  // TransformTextureMappings (materials/mapping.h): a scaled object's mappings scale with it.
  void (*transformTextureMappings)(std::int16_t window, std::int32_t object, const Matrix4* matrix,
                                   std::int16_t scaleMode);
  // IsStyleUsedBySymbols (symbols/library/references.h): the symbol definitions' part of
  // IsColorInUse.
  bool (*isStyleUsedBySymbols)(std::int16_t window, std::int16_t mode, std::int16_t color);
};
extern UpwardInterface<ObjectAttributeServices> gObjectAttributeServices;
