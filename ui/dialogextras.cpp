/*
 * Runs alerts under the arrow cursor and draws the grey frame of a dialog group as one open line
 * around its title.
 */
#include "ui/dialogextras.h"

#include "toolbox/dialogs.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "ui/busy.h"
#include "views/drawhelpers.h"

std::int16_t ShowAlert(std::int16_t id, std::int16_t kind) {
  // The range check also protects the index into styles, which reverses the order: kind 0 gives
  // style 2, kind 2 gives 0.
  if (kind < 0 || kind > 2) return 0;
  std::int16_t savedKind = gCursorKind;
  gCursorKind = -1;
  SetCursorKind(kArrowCursorKind);
  const std::int16_t styles[3] = {2, 1, 0};
  std::int16_t item = RunAlert(id, nullptr, styles[kind]);
  const unsigned char empty[1] = {0};
  ParamText(empty, empty, empty, empty);
  SetCursorKind(savedKind);
  return item;
}

void DrawDialogGroupBox(DialogPtr dialog, std::int16_t boxItem, std::int16_t titleItem) {
  std::int16_t kind;
  ItemHandle handle;
  Rect box{0, 0, 0, 0}, title{0, 0, 0, 0};
  GetDItem(dialog, boxItem, &kind, &handle, &box);
  GetDItem(dialog, titleItem, &kind, &handle, &title);
  PenPat(&qd.gray);
  // The line starts 2 pixels left of the title, runs round the box and ends at the title's right
  // edge.
  HookMoveTo(title.left - 2, box.top);
  HookLineTo(box.left, box.top);
  HookLineTo(box.left, box.bottom - 1);
  HookLineTo(box.right - 1, box.bottom - 1);
  HookLineTo(box.right - 1, box.top);
  HookLineTo(title.right, box.top);
  PenNormal();
}
