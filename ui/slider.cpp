/*
 * Draws a horizontal slider in a dialog item and lets the mouse drag its thumb. NewSliderControl
 * makes the record together with a small offscreen world, which the record owns until
 * DisposeSliderControl frees both. Drawing turns the value into a thumb position, while tracking
 * goes the other way, from a thumb edge or a click to a travel fraction and then a value. Both
 * share the thumb rectangle and the pixels saved from under it, so a slider has to be drawn before
 * it is tracked. The callback runs after the value has been stored, so it can read it with
 * SliderValue.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "platform/checkedcasts.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/fonts.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/drawhelpers.h"

namespace {

bool SliderIsInteger(const SliderControl* s) { return (s->flags & kSliderInteger) != 0; }

double SliderMinimum(const SliderControl* s) { return SliderIsInteger(s) ? s->intMinimum : s->realMinimum; }
double SliderMaximum(const SliderControl* s) { return SliderIsInteger(s) ? s->intMaximum : s->realMaximum; }

std::int32_t SliderTravelStart(const SliderControl* s) { return s->item.left + 4; }
// The travel is the item's width less 4 pixels at each end and the thumb itself. An item from 0 to
// 119 gives 119 - 8 - 11 = 100, so the thumb's left edge runs from 4 to 104. A narrow item can
// make this zero or negative, which callers have to allow for.
std::int32_t SliderTravelLength(const SliderControl* s) {
  return s->item.right - 8 - kSliderThumbWidth - s->item.left;
}

// Sets the value for a travel fraction t in 0..1.
void SetSliderValueFromFraction(SliderControl* s, double t) {
  // This test has to come before the clamp, since a NaN passes through std::clamp unchanged.
  if (!std::isfinite(t)) t = 0;
  t = std::clamp(t, 0.0, 1.0);
  // With the square law the middle of the travel gives a quarter of the range: t = 0.5 over 0 to
  // 100 stores 25. SliderThumbRect undoes this with a square root, so the two must change
  // together.
  if (s->flags & kSliderSquareLaw) t *= t;
  const double min = SliderMinimum(s), max = SliderMaximum(s);
  double v = min + t * (max - min);
  if (SliderIsInteger(s)) {
    // Integers are cut toward zero, not rounded: over 0 to 10 a fraction of 0.99 gives 9, and 10
    // needs the full travel.
    s->intValue = ClampToInteger<std::int32_t>(std::trunc(v));
  } else {
    if (s->flags & kSliderRoundWhole) v = std::round(v);
    s->realValue = v;
  }
}

// The first byte holds the length, so 31 characters fill the 32-byte label. A null text gives
// length 0, which the drawing code treats as no label.
void CopySliderLabel(unsigned char* out, const char* text) {
  std::size_t n = text ? std::min<std::size_t>(std::strlen(text), 31) : 0;
  out[0] = static_cast<unsigned char>(n);
  if (n) std::memcpy(out + 1, text, n);
}

void DrawSliderThumbPicture(const Rect& r) {
  // A pointer-shaped thumb: a framed body and a point at the bottom.
  Rect body{r.left, r.top, r.right, static_cast<std::int16_t>(r.bottom - 5)};
  EraseRect(&body);
  FrameRect(&body);
  const std::int32_t mid = (r.left + r.right - 1) / 2;
  for (std::int32_t i = 0; i < 5; ++i) {
    const std::int32_t y = r.bottom - 5 + i;
    // For the 11-pixel thumb the half widths are 4, 3, 2, 1 and 0, so the five lines narrow to a
    // point on the rectangle's last row.
    const std::int32_t half = std::max<std::int32_t>(0, (r.right - r.left) / 2 - 1 - i);
    HookMoveTo(mid - half, y);
    HookLineTo(mid + half + 1, y);
  }
  HookMoveTo(r.left + 2, r.top + 3);
  HookLineTo(r.right - 2, r.top + 3);
}

void DrawSliderTrack(const Rect& track, bool enabled) {
  EraseRect(&track);
  // Grey while enabled; a disabled track takes the port's own pattern and is greyed later.
  if (enabled) PenPat(&qd.gray);
  PaintRoundRect(&track, 8, 8);
  PenNormal();
  FrameRoundRect(&track, 8, 8);
}

// The thumb's rectangle in the background world.
Rect SliderBackgroundBounds() { return Rect{0, 0, kSliderThumbWidth, kSliderThumbHeight}; }

// Copies the port's pixels under the thumb into the background world (save) or back.
void SliderBackground(SliderControl* s, const Rect& thumb, bool save) {
  // The two rectangles have the same size, so the pixels are copied unscaled. Saving and restoring
  // must name the same thumb rectangle, or old pixels land in the wrong place.
  GrafPtr port = CurrentPort();
  auto* world = static_cast<GWorldPtr>(s->background);
  if (!port || !world) return;
  const Rect local = SliderBackgroundBounds();
  if (save)
    CopyBits(GetPortBitMap(port), GetPortBitMap(world), &thumb, &local, srcCopy, nullptr);
  else
    CopyBits(GetPortBitMap(world), GetPortBitMap(port), &local, &thumb, srcCopy, nullptr);
}

bool SliderRectsMeet(const Rect& a, const Rect& b) {
  // Right and bottom edges are exclusive, so rectangles that merely touch do not meet.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void DrawSliderTrackAndThumb(SliderControl* s) {
  // A left and top of -1 mean that no thumb has been drawn yet. The order below matters: the track
  // is drawn first, then the pixels under the new thumb are saved, and the thumb is painted last.
  // Saving after painting would put a copy of the thumb back on the track during a drag.
  if (s->thumb.left != -1 || s->thumb.top != -1) EraseRect(&s->thumb);
  Rect track{s->item.left, static_cast<std::int16_t>(s->item.bottom - 12), s->item.right,
             static_cast<std::int16_t>(s->item.bottom - 5)};
  DrawSliderTrack(track, s->enabled != 0);
  s->thumb = SliderThumbRect(s);
  SliderBackground(s, s->thumb, true);
  DrawSliderThumbPicture(s->thumb);
}

}  // namespace

double SliderValue(const SliderControl* s) { return SliderIsInteger(s) ? s->intValue : s->realValue; }

// The inverse of the value mapping. With a travel of 100 from 4, a value of 25 in 0 to 100 puts
// the left edge at 29, or at 54 under the square law, because the root of 0.25 is 0.5. Equal
// limits put the thumb at the start instead of dividing by zero.
Rect SliderThumbRect(const SliderControl* s) {
  const double min = SliderMinimum(s), max = SliderMaximum(s);
  double t = max != min ? (SliderValue(s) - min) / (max - min) : 0.0;
  if (!std::isfinite(t)) t = 0;
  t = std::clamp(t, 0.0, 1.0);
  if (s->flags & kSliderSquareLaw) t = std::sqrt(t);
  std::int32_t left = SliderTravelStart(s) + ClampToInteger<std::int32_t>(std::trunc(t * SliderTravelLength(s)));
  if (left + kSliderThumbWidth > s->item.right - 4) left = s->item.right - 4 - kSliderThumbWidth;
  // The left limit is applied last, so it wins when the item is too narrow for both.
  if (left < s->item.left + 4) left = s->item.left + 4;
  return Rect{static_cast<std::int16_t>(left), static_cast<std::int16_t>(s->item.bottom - kSliderThumbHeight),
              static_cast<std::int16_t>(left + kSliderThumbWidth), s->item.bottom};
}

void SetSliderValueFromThumb(SliderControl* s, std::int32_t left) {
  const std::int32_t length = SliderTravelLength(s);
  SetSliderValueFromFraction(s, length > 0 ? double(left - SliderTravelStart(s)) / length : 0.0);
}

void SetSliderValueFromClick(SliderControl* s, std::int32_t x) {
  x = std::clamp<std::int32_t>(x, s->item.left + 4, s->item.right - 4);
  // A click is measured over the travel plus the thumb's width, unlike a thumb edge. For an item
  // from 0 to 119 the span is 111, so a click at fraction t falls about 11t pixels into the thumb
  // that a linear real range then places, and the thumb comes to lie under the pointer.
  const std::int32_t span = s->item.right - s->item.left - 8;
  SetSliderValueFromFraction(s, span > 0 ? double(x - (s->item.left + 4)) / span : 0.0);
}

SliderControl* NewSliderControl(DialogPtr dialog, std::int16_t item, std::uint32_t flags, const void* minimum,
                                const void* maximum, const void* value, const char* label1, const char* label2,
                                const char* label3, SliderCallback callback, std::int16_t enabled) {
  auto* s = new (std::nothrow) SliderControl;
  if (!s) {
    ReportMemoryError(-1, -1);
    return nullptr;
  }
  s->flags = flags;
  if (flags & kSliderInteger) {
    // The pointers carry no type, so the integer flag decides whether 4 or 8 bytes are read. A
    // null pointer leaves the field at 0.
    if (minimum) std::memcpy(&s->intMinimum, minimum, 4);
    if (maximum) std::memcpy(&s->intMaximum, maximum, 4);
    if (value) std::memcpy(&s->intValue, value, 4);
  } else {
    if (minimum) std::memcpy(&s->realMinimum, minimum, 8);
    if (maximum) std::memcpy(&s->realMaximum, maximum, 8);
    if (value) std::memcpy(&s->realValue, value, 8);
  }
  GWorldPtr world = nullptr;
  const Rect bounds = SliderBackgroundBounds();
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != 0 || !world) {
    delete s;
    ReportMemoryError(-1, -1);
    return nullptr;
  }
  s->background = world;
  CopySliderLabel(s->labels[0], label1);
  CopySliderLabel(s->labels[1], label2);
  CopySliderLabel(s->labels[2], label3);
  s->callback = callback;
  s->enabled = enabled;
  // Without a dialog the item rectangle stays empty, and the caller has to fill it before drawing
  // or tracking.
  if (dialog) {
    std::int16_t kind = 0;
    ItemHandle handle{};
    GetDItem(dialog, item, &kind, &handle, &s->item);
  }
  return s;
}

void DisposeSliderControl(SliderControl** slider) {
  // The caller's pointer is cleared below, so a second call returns here.
  if (!slider || !*slider) return;
  if ((*slider)->background) DisposeGWorld(static_cast<GWorldPtr>((*slider)->background));
  delete *slider;
  *slider = nullptr;
}

void DrawSliderControl(DialogPtr dialog, SliderControl* s) {
  if (!s) return;
  GrafPtr saved = CurrentPort();
  if (dialog) SetPort(dialog);
  if (dialog) {
    // The area being drawn: an update's, within the port's clip. The slider keeps its
    // thumb's place and the pixels under it, so it is drawn whole or not at all: one only
    // partly inside is drawn whole by the update that follows.
    const Rect visible = GetRegionBounds(GetPortVisRgn(dialog)), clip = GetRegionBounds(GetPortClipRgn(dialog));
    const Rect area{std::max(visible.left, clip.left), std::max(visible.top, clip.top),
                    std::min(visible.right, clip.right), std::min(visible.bottom, clip.bottom)};
    const Rect& r = s->item;
    Rect port{};
    GetPortRect(&port, dialog);
    auto inside = [&r](const Rect& a) { return r.left >= a.left && r.top >= a.top && r.right <= a.right && r.bottom <= a.bottom; };
    // (A slider that does not fit its port is drawn as far as it goes.)
    const bool whole = inside(area) || !inside(port);
    // Invalidating the whole item makes the next update cover all of it. When the area misses the
    // slider there is nothing to ask for.
    if (!whole && SliderRectsMeet(area, r)) InvalRect(&r);
    if (!whole) {
      SetPort(saved);
      return;
    }
  }
  const Rect& r = s->item;
  if ((s->flags & kSliderLabel1) && s->labels[0][0]) {
    UseBoldDialogFont();
    const std::int32_t w = StringWidth(s->labels[0]);
    const std::int32_t size = GetDefFontSize();
    std::int32_t h = (r.left + r.right - w) / 2, v = r.top - 2;
    // Below takes precedence over left, and left over right, when several of these flags are set.
    // With none of them the label is centred above the item.
    if (s->flags & kSliderLabelBelow) v = r.bottom + size + 2;
    else if (s->flags & kSliderLabelLeft) h = r.left - 2 - w, v = (r.top + r.bottom + size) / 2;
    else if (s->flags & kSliderLabelRight) h = r.right + 2, v = (r.top + r.bottom + size) / 2;
    HookMoveTo(h, v);
    DrawString(s->labels[0]);
  }
  SetTextStyle(GetAppFont(), 0, 9);
  const bool beside = (s->flags & kSliderEndLabelsBeside) != 0;
  if ((s->flags & kSliderLabel2) && s->labels[1][0]) {
    const std::int32_t w = StringWidth(s->labels[1]);
    if (beside) HookMoveTo(r.left - 2 - w, (r.top + r.bottom + 9) / 2);
    else HookMoveTo(r.left, r.top - 2);
    DrawString(s->labels[1]);
  }
  if ((s->flags & kSliderLabel3) && s->labels[2][0]) {
    const std::int32_t w = StringWidth(s->labels[2]);
    if (beside) HookMoveTo(r.right + 2, (r.top + r.bottom + 9) / 2);
    else HookMoveTo(r.right - w, r.top - 2);
    DrawString(s->labels[2]);
  }
  TextFace(0);
  DrawSliderTrackAndThumb(s);
  // Clearing every other pixel with the grey pattern dims the track and thumb. Such a slider is
  // not tracked, so the saved pixels need no dimming.
  if (!s->enabled) {
    PenPat(&qd.gray);
    PenMode(patBic);
    PaintRect(&s->item);
    PenNormal();
  }
  SetPort(saved);
}

std::int16_t TrackSliderControl(DialogPtr dialog, SliderControl* s, Point point) {
  if (!s || !s->enabled) return 0;
  const Rect& r = s->item;
  if (point.h < r.left || point.h >= r.right || point.v < r.top || point.v >= r.bottom) return 0;
  GrafPtr saved = CurrentPort();
  if (dialog) SetPort(dialog);
  const double before = SliderValue(s);
  Rect thumb = SliderThumbRect(s);
  const bool onThumb = point.h >= thumb.left && point.h < thumb.right && point.v >= thumb.top && point.v < thumb.bottom;
  if (!onThumb) {
    // A press beside the thumb makes it jump there first, and the loop then drags it from the new
    // place.
    SetSliderValueFromClick(s, point.h);
    if (s->callback) s->callback(dialog, s);
    DrawSliderTrackAndThumb(s);
    thumb = s->thumb;
  }
  std::int32_t left = thumb.left;
  const std::int32_t travelStart = SliderTravelStart(s);
  // The length is kept from going negative because std::clamp needs its limits in order.
  const std::int32_t travelEnd = travelStart + std::max<std::int32_t>(0, SliderTravelLength(s));
  Point last = point;
  while (StillDown()) {
    Point now{};
    GetMouse(&now);
    if (now.h == last.h) {
      AwaitTrackingInput();
      continue;
    }
    // Movement is added to the thumb's edge, so the thumb keeps its offset from the pointer. The
    // last position is updated even at a limit: from 100 with the end at 104, a move of 20 stops
    // at 104, and moving back 5 gives 99 at once.
    const std::int32_t moved = std::clamp<std::int32_t>(left + now.h - last.h, travelStart, travelEnd);
    last = now;
    if (moved == left) continue;
    left = moved;
    // What lay under the thumb comes back; the thumb moves over what it now covers.
    if (s->thumb.left != -1) SliderBackground(s, s->thumb, false);
    s->thumb = Rect{static_cast<std::int16_t>(left), static_cast<std::int16_t>(r.bottom - kSliderThumbHeight),
                    static_cast<std::int16_t>(left + kSliderThumbWidth), r.bottom};
    SliderBackground(s, s->thumb, true);
    DrawSliderThumbPicture(s->thumb);
    // Without a callback nobody needs the value during the drag, and it is set once after the
    // button is released.
    if (s->callback) {
      SetSliderValueFromThumb(s, left);
      s->callback(dialog, s);
    }
    // The thumb has just been drawn directly, so the item needs no update event.
    ValidRect(&r);
  }
  // The final value is read back from the thumb's edge and therefore moves in pixel steps: a
  // travel of 100 over 0 to 1000 gives steps of 10.
  SetSliderValueFromThumb(s, left);
  if (s->callback) s->callback(dialog, s);
  const double after = SliderValue(s);
  SetPort(saved);
  if (SliderIsInteger(s)) return after == before ? 2 : 1;
  return std::fabs(after - before) < 0.0001 ? 2 : 1;
}
