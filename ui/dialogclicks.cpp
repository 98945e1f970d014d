/*
 * Turns mouse-downs in a dialog filter into list item hits or pop-up tracking. Both functions
 * convert the global click to the dialog's coordinates under a temporarily changed port and ignore
 * events other than a mouse-down.
 */
#include "ui/dialogclicks.h"

#include "platform/win32/user.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"

void PostListClick(DialogPtr dialog, const EventRecord* event, std::int16_t list, std::int16_t doubleClick) {
  if (!event || event->what != mouseDown) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point p = event->where;
  GlobalToLocal(&p);
  SetPort(saved);
  Rect r{};
  GetDialogItemRect(dialog, list, &r);
  if (p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom) return;
  // The list takes the click first; the item hit follows it.
  const bool twice = event->platformMessage.message == win32::WM_LBUTTONDBLCLK;
  // Posted rather than sent, so the message waits in the queue until the click has been handled.
  win32::PostMessageA(dialog, win32::WM_COMMAND, static_cast<win32::WPARAM>(twice ? doubleClick : list), 0);
}

std::int16_t ClickDialogPopup(DialogPtr dialog, const EventRecord* event, std::int16_t slot, std::int16_t current,
                              std::int16_t* chosen) {
  *chosen = 0;
  if (!event || event->what != mouseDown) return 0;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point where = event->where;
  GlobalToLocal(&where);
  Rect box{};
  const bool inside = GetDialogPopupBox(dialog, slot, &box) && where.h >= box.left && where.h < box.right &&
                      where.v >= box.top && where.v < box.bottom;
  // The dialog stays the port while the menu is tracked. The answer is 1 even when nothing was
  // picked, so test chosen as well.
  if (inside) TrackDialogPopup(dialog, slot, current, where, 0, 1, chosen);
  SetPort(saved);
  return inside ? 1 : 0;
}
