// A surface style appended to a window's list as a plain record (the style dialogs
// that make them are not built): the render tests and the render benchmark build
// their scenes' styles with it.
#pragma once

#include <cstring>
#include <string>

#include "base/errorlatch.h"
#include "base/filerefs.h"
#include "materials/textures.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "platform/win32/paths.h"

// An image map reference to a BMP file of a host folder, its size and crop unknown.
inline void PointReferenceAtBmp(std::uint8_t* reference, const std::string& folder, const char* name) {
  ImageMapReference r{};
  ReadImageMapReference(reference, &r);
  InitFileRef(&r.file);
  SetFileRefFolder(&r.file, win32::WindowsPath(folder).c_str());
  SetFileRefName(&r.file, name);
  r.folder = -1;
  r.type = kBmpFileType;
  r.width = r.height = 0;
  std::memset(r.crop, 0, sizeof r.crop);
  WriteImageMapReference(r, reference);
}

// The new style, current, with default layers and 40-unit textures; null when the
// list cannot grow.
inline SurfaceStyle* AppendStyleRecord(NamedList* styles, const char* name) {
  if (GrowNamedListStorage(styles, 1, 10) != 0) return nullptr;
  const auto index = static_cast<std::int16_t>(++styles->lastIndex);
  auto* s = reinterpret_cast<SurfaceStyle*>(NamedItemAt(styles, index));
  std::memset(s, 0, sizeof *s);
  std::strncpy(s->header.name, name, 31);
  s->header.previous = s->header.next = -1;
  s->flags = 0x202;
  InitShaderLayer(&s->colour, 0, 0, 0);
  InitShaderLayer(&s->reflectance, 1, 1, 0);
  InitShaderLayer(&s->transparency, 2, 0, 0);
  InitShaderLayer(&s->displacement, 3, 0, 0);
  s->textureSizeS = s->textureSizeT = s->solidTextureSize = 40;
  RelinkNamedItem(styles, index, styles->lastItem, kRelinkAfter);
  styles->currentItem = index;
  return s;
}
