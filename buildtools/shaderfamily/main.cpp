// Writes the dialog templates of the shader parameter dialogs from the family table
// (materials/shaderfamily.h) as a resource script on standard output:
//   kelvq_shaderfamily > resources/shaderfamily.rc
// Parameter i is item 6 + i (an edit field, or a swatch for a colour), its slider
// item 6 + n + k, "Match Color Shader" after the sliders; labels take ids from 100.
#include <cstdio>

#include "materials/shaderfamily.h"

namespace {

void Member(const ShaderFamilyMember& m) {
  const int sliders = ShaderFamilySliderCount(m);
  const int rows = m.count + (m.popupItem > 0 ? 1 : 0);
  const int top = 24, pitch = 16;
  int bottom = top + rows * pitch + 8;
  if (bottom < top + 70) bottom = top + 70;
  const int height = bottom + 42;
  std::printf("%d DIALOG 0, 0, 330, %d\nSTYLE DS_MODALFRAME | WS_POPUP\nCLASS \"PrivateDlgClass\"\n", m.dialog, height);
  std::printf("FONT 8, \"MS Sans Serif\"\n{\n");
  std::printf("  DEFPUSHBUTTON \"OK\", 1, 272, %d, 50, 14\n", height - 20);
  std::printf("  PUSHBUTTON \"Cancel\", 2, 214, %d, 50, 14\n", height - 20);
  std::printf("  LTEXT \"%s\", 3, 40, 5, 200, 10\n", m.title);
  std::printf("  PUSHBUTTON \"Revert\", 4, 10, %d, 50, 14\n", height - 20);
  std::printf("  PUSHBUTTON \"Default\", 5, 66, %d, 50, 14\n", height - 20);
  for (int i = 0; i < m.count; ++i) {
    const int y = top + i * pitch;
    const int item = 6 + i;
    if (m.skipMask & (1u << i))
      std::printf("  LTEXT \"\", %d, 0, 0, 0, 0, NOT WS_VISIBLE\n", item);
    else if (m.colourMask & (1u << i))
      std::printf("  CONTROL \"\", %d, \"UserItem\", 0, 112, %d, 30, 12\n", item, y);
    else
      std::printf("  EDITTEXT %d, 112, %d, 44, 12, ES_AUTOHSCROLL\n", item, y);
    if (!(m.skipMask & (1u << i))) std::printf("  LTEXT \"\", %d, 10, %d, 98, 10\n", 100 + i, y + 2);
  }
  for (int k = 0; k < sliders; ++k) {
    const int y = top + m.sliders[k].parameter * pitch;
    std::printf("  CONTROL \"\", %d, \"UserItem\", 0, 162, %d, 84, 14\n", 6 + m.count + k, y - 1);
  }
  if (m.match)
    std::printf("  PUSHBUTTON \"Match Color Shader\", %d, 122, %d, 80, 14\n", 6 + m.count + sliders, height - 20);
  if (m.popupItem > 0) {
    const char* title = m.popupMenu == 809   ? "Use Refraction/Absorption Of :"
                        : m.popupMenu == 808 ? "Use Refraction Of :"
                                             : "Falloff :";
    std::printf("  LTEXT \"%s\", %d, 10, %d, 110, 10\n", title, m.popupItem, top + m.count * pitch + 2);
  }
  if (m.stripes) {
    std::printf("  PUSHBUTTON \"Horizontal\", 22, 254, %d, 60, 14\n", top + 84);
    std::printf("  PUSHBUTTON \"Vertical\", 23, 254, %d, 60, 14\n", top + 102);
  }
  std::printf("  CONTROL \"\", %d, \"UserItem\", 0, 258, %d, 54, 52\n", m.preview, top + 4);
  std::printf("}\n\n");
}

}  // namespace

int main() {
  std::printf("// The shader parameter dialogs, written by buildtools/shaderfamily from\n");
  std::printf("// materials/shaderfamily.h. Do not edit: change the table and run it again.\n\n");
  for (const ShaderFamilyMember& m : kShaderFamily) Member(m);
  return 0;
}
