/*
 * Runs the modal dialog that edits the parameters of one shader layer, with fields, sliders,
 * colour swatches, presets and a live preview. WM_INITDIALOG fills the single state gShaderDialog,
 * and from then on edits go straight into the layer's packed parameter block, with a saved copy to
 * undo them. A slider writes its value into its field, and CheckShaderField turns field text into
 * the stored value. ShaderDialogFilter handles mouse, key and update events and starts the preview
 * render; ShaderDialogItem answers both WM_COMMAND and the polls made during a render. Each way of
 * closing goes through FinishShaderDialog.
 */
#include "tools/materials/shaderdialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "materials/shaderfamily.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "toolbox/colorpicker.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "ui/slider.h"

// Points at the three floats EditShaderColor works on. The dialog aims it into the layer's block,
// so it does not own them, and it has to be set before each call.
void* gShaderColor = nullptr;

namespace {

constexpr std::int16_t kShaderRevert = 4;
constexpr std::int16_t kShaderDefault = 5;
// A slot number for the pop-up calls, not an item number, so it does not clash with kShaderRevert.
constexpr std::int16_t kShaderPresetSlot = 4;
constexpr std::int16_t kStripeAngleItem = 11;
constexpr std::int16_t kStripeHorizontal = 22;
constexpr std::int16_t kStripeVertical = 23;
constexpr std::int16_t kMaxShaderSliders = kMaxShaderFamilySliders;
constexpr std::int16_t kShaderValueList = 8040;
constexpr std::int16_t kShaderValueIndex = 7;
// Passed as the lower limit of the number readers, so that negative entries are accepted.
constexpr double kShaderNoLowerBound = -1e30;

// Item numbers follow from n: parameter i has its field or swatch at 6 + i and its label at 100 +
// i, and slider k sits at 6 + n + k. With n = 5, the fields start at item 6 and the sliders at
// item 11.
struct ShaderDialogState {
  bool open = false;
  DialogPtr dialog = nullptr;
  ShaderLayer* layer = nullptr;
  ShaderTableEntry* entry = nullptr;
  const ShaderFamilyMember* member = nullptr;
  std::int16_t n = 0;
  std::int16_t sliderCount = 0;
  // Index of the parameter that slider k drives; ShaderSliderOf searches it the other way.
  std::int8_t sliderParameter[kMaxShaderSliders] = {};
  // Stored value = shown value * factor. The low and high limits are in shown units.
  double factors[kMaxShaderSliders] = {};
  double low[kMaxShaderSliders] = {}, high[kMaxShaderSliders] = {};
  bool squareRoot[kMaxShaderSliders] = {};
  SliderControl* sliders[kMaxShaderSliders] = {};
  std::int16_t preview = 0;
  // Above 0 only while the preset pop-up is installed; drawing and hit tests look at nothing else.
  std::int16_t presetItem = -1;
  std::int16_t presetMenu = 0;
  std::int16_t matchItem = 0;
  // Bit i set means parameter i has no field, label or slider fill. With menu 406 the pop-up edits
  // the parameter marked here.
  std::uint16_t skipMask = 0;
  // The field whose text currentText mirrors, 0 for none. CheckShaderField compares with that copy
  // to see whether the user typed anything.
  std::int16_t currentField = 0;
  char currentText[256] = {};
  float presets[19 * 6] = {};
  std::int16_t presetCount = 0;  // reals loaded
  // The block as it was on opening; Cancel and WM_DESTROY copy it back, and OK compares against
  // it.
  std::uint8_t saved[kShaderParameterBlockSize] = {};
  bool filled = false;
  bool background = false;
  // -1 outside ShaderDialogFilter, 0 in its outermost call and higher when a render's event poll
  // enters it again.
  std::int16_t nesting = -1;
  // Item of a click that stopped a render, posted to the dialog afterwards; -1 for none.
  std::int16_t deferredItem = -1;
};
ShaderDialogState gShaderDialog;

ShaderDialogState& SD() { return gShaderDialog; }

// Parameters lie packed one after another: with sizes 12, 4 and 4, parameter 2 starts at byte 16.
// An index past the end gives the sum of all sizes.
std::int32_t ShaderParameterOffset(const ShaderTableEntry* e, std::int16_t i) {
  std::int32_t offset = 0;
  for (std::int16_t k = 0; k < i && k < e->count; ++k) offset += e->sizes[k];
  return offset;
}

std::uint8_t* ShaderParameterAt(std::int16_t i) {
  return SD().layer->parameters + ShaderParameterOffset(SD().entry, i);
}

float ShaderRealAt(std::int16_t i) {
  float f = 0;
  // Copied bytewise, because a packed parameter need not be aligned for a float.
  std::memcpy(&f, ShaderParameterAt(i), sizeof f);
  return f;
}
void SetShaderRealAt(std::int16_t i, float f) { std::memcpy(ShaderParameterAt(i), &f, sizeof f); }
std::int32_t ShaderIntegerAt(std::int16_t i) {
  std::int32_t v = 0;
  std::memcpy(&v, ShaderParameterAt(i), sizeof v);
  return v;
}
void SetShaderIntegerAt(std::int16_t i, std::int32_t v) { std::memcpy(ShaderParameterAt(i), &v, sizeof v); }

// Type -1 is an integer and -4 a colour; the dialog reads and writes every other type as one
// float.
bool ShaderParameterIsInteger(std::int16_t i) { return SD().entry->types[i] == -1; }
bool ShaderParameterIsColour(std::int16_t i) { return SD().entry->types[i] == -4; }
bool ShaderLayerIsReflectance() { return SD().layer->component == kShaderReflectance; }
bool ShaderIsStripes() { return SD().member && SD().member->stripes; }

// The slider of parameter i, -1 none.
std::int16_t ShaderSliderOf(std::int16_t i) {
  for (std::int16_t k = 0; k < SD().sliderCount; ++k)
    if (SD().sliderParameter[k] == i) return k;
  return -1;
}

const char* ShaderParameterName(std::int16_t i) {
  const ShaderTableEntry* e = SD().entry;
  if (!gShaderParameterNames || i < 0 || i >= e->count) return "";
  return gShaderParameterNames[e->nameIndex[i]];
}

// True only for items with an editable number: colour swatches and skipped parameters are refused,
// and so are -1 and other items below 6.
bool ShaderFieldItem(std::int16_t item) {
  const std::int16_t i = static_cast<std::int16_t>(item - 6);
  return i >= 0 && i < SD().n && !(SD().skipMask & (1u << i)) && !ShaderParameterIsColour(i);
}

// Call it when the text shown agrees with the stored value: CheckShaderField takes text equal to
// this copy as already stored.
void RememberShaderField(DialogPtr d, std::int16_t item) {
  SD().currentField = item;
  if (item > 0) GetDialogTextLimited(d, item, SD().currentText, sizeof SD().currentText);
}

void SelectShaderField(DialogPtr d) {
  if (SD().currentField > 0) SelIText(d, SD().currentField, 0, 32767);
}

void MarkLayerPreviewStale() {
  // With the stop row below -1, RenderShaderPreview renders in mode 1 and does not first show the
  // kept picture. Code that needs the old stop row must read it before this call.
  gPreviewPass.stale |= 2;
  gPreviewStopRow = -2;
}

void InvalidateShaderPreview(DialogPtr d) {
  if (SD().preview > 0) InvalidateDialogItem(d, SD().preview);
}

// Fills every field and slider from the block; the sliders are made on the first fill.
bool FillShaderItems(DialogPtr d) {
  ShaderDialogState& s = SD();
  std::int16_t first = 0;
  for (std::int16_t i = 0; i < s.n; ++i) {
    if ((s.skipMask & (1u << i)) || ShaderParameterIsColour(i)) continue;
    const std::int16_t item = static_cast<std::int16_t>(6 + i);
    if (!first) first = item;
    const std::int16_t k = ShaderSliderOf(i);
    double sliderValue = 0;
    if (ShaderParameterIsInteger(i)) {
      std::int32_t v = ShaderIntegerAt(i);
      // Undoes the factor that CheckShaderField applies when storing: with a factor of 0.5, a
      // stored 30 is shown as 60.
      if (k >= 0) v = static_cast<std::int32_t>(RoundToInteger<long>(v / s.factors[k]));
      sliderValue = v;
      SetDialogNumber(d, item, &v, kValueLong);
    } else if (ShaderIsStripes() && item == kStripeAngleItem) {
      const double angle = ShaderRealAt(i);
      SetDialogNumber(d, item, &angle, kValueAngle);
      if (k >= 0) sliderValue = angle / s.factors[k];
    } else {
      double v = ShaderRealAt(i);
      // Without a slider, a real is shown as a percentage except in reflectance layers: a stored
      // 0.25 reads 25, and CheckShaderField multiplies by 0.01 on the way back.
      if (k >= 0)
        v /= s.factors[k];
      else if (!ShaderLayerIsReflectance())
        v *= 100.0;
      sliderValue = v;
      SetDialogNumber(d, item, &v, kValueRealTrimmed);
    }
    if (k < 0) continue;
    if (!s.filled) {
      const bool integer = ShaderParameterIsInteger(i);
      std::uint32_t flags = integer ? kSliderInteger : 0;
      if (s.squareRoot[k]) flags |= kSliderSquareLaw;
      const std::int16_t sliderItem = static_cast<std::int16_t>(6 + s.n + k);
      if (integer) {
        // Under kSliderInteger the limits and the value are passed as 32-bit integers, otherwise
        // as doubles.
        const std::int32_t lo = ClampToInteger<std::int32_t>(s.low[k]), hi = ClampToInteger<std::int32_t>(s.high[k]);
        const std::int32_t value = ClampToInteger<std::int32_t>(sliderValue);
        s.sliders[k] = NewSliderControl(d, sliderItem, flags, &lo, &hi, &value, nullptr, nullptr, nullptr,
                                        ShaderSliderChanged, 1);
      } else {
        s.sliders[k] = NewSliderControl(d, sliderItem, flags, &s.low[k], &s.high[k], &sliderValue, nullptr, nullptr,
                                        nullptr, ShaderSliderChanged, 1);
      }
      // The caller then ends the dialog with result -2, and FinishShaderDialog disposes of the
      // sliders made so far.
      if (!s.sliders[k]) return false;
    } else if (SliderControl* c = s.sliders[k]) {
      // A refill sets the existing controls directly. The slider stops at its range, while field
      // and block keep a value beyond it.
      if (c->flags & kSliderInteger)
        c->intValue = std::clamp(ClampToInteger<std::int32_t>(sliderValue), c->intMinimum, c->intMaximum);
      else
        c->realValue = std::clamp(sliderValue, c->realMinimum, c->realMaximum);
      InvalidateDialogItem(d, static_cast<std::int16_t>(6 + s.n + k));
    }
  }
  if (!s.filled) {
    s.currentField = first;
    if (first) RememberShaderField(d, first);
  } else if (s.currentField > 0) {
    // The fill has rewritten the current field, so its copy is taken again; otherwise the new text
    // would pass for typing.
    RememberShaderField(d, s.currentField);
  }
  s.filled = true;
  return true;
}

// Capitalised parameter names as the labels of the rows.
void LabelShaderItems(DialogPtr d) {
  for (std::int16_t i = 0; i < SD().n; ++i) {
    if (SD().skipMask & (1u << i)) continue;
    char text[64] = {};
    // At most 60 characters are taken, so " :" and the closing zero fit in the 64. A name such as
    // spot_size becomes "Spot Size :".
    std::strncpy(text, ShaderParameterName(i), 60);
    bool start = true;
    for (char* c = text; *c; ++c) {
      if (*c == '_') *c = ' ';
      if (start && *c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
      start = *c == ' ';
    }
    std::strcat(text, " :");
    SetDialogItemTitle(d, static_cast<std::int16_t>(100 + i), text);
  }
}

void DisposeShaderSliders() {
  for (SliderControl*& c : SD().sliders)
    if (c) DisposeSliderControl(&c);
}

void LoadRefractionPresets(std::int16_t id) {
  Handle data = nullptr;
  std::int32_t bytes = 0;
  SD().presetCount = 0;
  // Id 0 asks for the table of 19 rows of 6 reals (456 bytes), any other id for a single row of 6
  // (24 bytes).
  const std::int32_t wanted = id == 0 ? 19 * 6 * 4 : 6 * 4;
  if (LoadResourceCopy(FourCC("REFR"), id == 0 ? 32766 : id, &data, &bytes) != noErr || !data) return;
  if (bytes >= wanted) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(*data);
    for (std::int32_t k = 0; k < wanted / 4; ++k) {
      // The resource stores its reals with the high byte first: 3F 80 00 00 becomes 1.0.
      // Assembling the bits by shifts gives the same result on any byte order.
      const std::uint32_t bits = (std::uint32_t{p[4 * k]} << 24) | (std::uint32_t{p[4 * k + 1]} << 16) |
                                 (std::uint32_t{p[4 * k + 2]} << 8) | p[4 * k + 3];
      std::memcpy(&SD().presets[k], &bits, sizeof(float));
    }
    // Set only after a full read; a missing or short resource leaves 0, which keeps the pop-up
    // from being installed.
    SD().presetCount = static_cast<std::int16_t>(wanted / 4);
  }
  DisposeHandle(data);
}

bool PointInShaderItem(DialogPtr d, std::int16_t item, Point p) {
  const Rect r = ShaderDialogItemBox(d, item);
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// Does not touch the parameters: a caller that cancels has to copy the saved block back first.
void FinishShaderDialog(DialogPtr d, std::int16_t item, std::int32_t result) {
  ShaderDialogState& s = SD();
  DisposeShaderSliders();
  if (s.preview > 0) PopPreviewWorld(0);
  RemoveDialogPopup(d, kShaderPresetSlot);
  if (s.background) gPreviewWorldTop = -1;
  InstallRenderDialogHooks(nullptr, nullptr);
  // Cleared before the dialog ends, so the WM_DESTROY that follows neither restores the parameters
  // over an accepted edit nor finishes a second time.
  s.open = false;
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

void RenderShaderPreview(DialogPtr d) {
  ShaderDialogState& s = SD();
  const Rect r = ShaderDialogItemBox(d, s.preview);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  // Reflectance previews are drawn over the backdrop picture; the others start from an erased
  // pane.
  if (ShaderLayerIsReflectance() && gPreviewBackdrop) {
    Rect source{0, 0, 75, 75};
    CopyBits(GetPortBitMap(gPreviewBackdrop), GetPortBitMap(d), &source, &r, srcCopy, nullptr);
  } else {
    EraseRect(&r);
  }
  std::int16_t mode = 1;
  // A stop row of -1 or more means a picture is kept from an earlier render: it is shown first and
  // the render is called with mode 0.
  if (gPreviewStopRow >= -1) {
    ShowPreviewWorld(nullptr);
    mode = 0;
  }
  if (s.background)
    RenderBackgroundPreview(mode);
  else
    RenderLayerPreview(s.layer->component, mode);
  SetPort(saved);
}

}  // namespace

std::int16_t MaterialDialogUpdate(DialogPtr dialog, EventRecord* event, std::int16_t* item,
                                  void (*decorate)(DialogPtr dialog)) {
  WindowPtr window = EventWindow(*event);
  if (window == dialog) return DecoratedDialogFilter(dialog, event, item, decorate);
  // Set while an update is passed on. The filter or service called may come back here with another
  // update, and without the guard that could recurse without end.
  static bool delivering = false;
  if (item) *item = -1;
  for (std::int16_t level = 0; level <= gDialogDepth && level < kDialogLevels; ++level) {
    if (gDialogWindows[level] != window || !gDialogLevels[level].filterProc) continue;
    if (delivering) break;
    delivering = true;
    std::int16_t ignored = -1;
    // The window belongs to another open dialog, so that dialog's own filter repaints it; its item
    // answer is dropped, as it means nothing to the front dialog.
    gDialogLevels[level].filterProc(window, event, &ignored);
    delivering = false;
    return 1;
  }
  if (!delivering) {
    delivering = true;
    if (auto fn = gWindowServices->doUpdateEvent) fn(window);
    delivering = false;
  } else {
    // Nothing is drawn, but the pair clears the update region. Otherwise the same update event
    // would keep coming back.
    BeginUpdate(window);
    EndUpdate(window);
  }
  return 1;
}

void GiveDialogWindowPalette(DialogPtr dialog) {
  if (!dialog || !gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return;
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  if (w.colorTable && w.colorTable->palette) SetPalette(dialog, w.colorTable->palette, 0);
}

void LowerDialogFrames(DialogPtr dialog) {
  if (!dialog) return;
  // Collected first and moved afterwards, because SetWindowPos changes the very sibling order that
  // GW_HWNDNEXT walks.
  std::vector<win32::HWND> frames;
  for (win32::HWND child = win32::GetWindow(dialog, win32::GW_CHILD); child;
       child = win32::GetWindow(child, win32::GW_HWNDNEXT)) {
    char name[32] = {};
    win32::GetClassNameA(child, name, sizeof name);
    if (std::strcmp(name, kUserItemClass) == 0 && win32::GetWindowLongA(child, win32::GWL_USERDATA) == 0)
      frames.push_back(child);
  }
  for (win32::HWND frame : frames)
    win32::SetWindowPos(frame, win32::HWND_BOTTOM, 0, 0, 0, 0,
                        win32::SWP_NOMOVE | win32::SWP_NOSIZE | win32::SWP_NOACTIVATE | win32::SWP_NOREDRAW);
}

void DeliverDeferredItem(DialogPtr dialog, std::int16_t* item, bool field) {
  if (!dialog || !item || *item < 0) return;
  // A field item has to arrive as EN_SETFOCUS, since ShaderDialogProc ignores the other codes of
  // its fields. The message is posted, so it is handled after the current filter call has
  // returned.
  const auto code = static_cast<win32::WORD>(field ? win32::EN_SETFOCUS : 0);
  win32::PostMessageA(dialog, win32::WM_COMMAND, win32::MAKEWPARAM(static_cast<win32::WORD>(*item), code), 0);
  *item = -1;
}

bool MoveToDialogField(DialogPtr dialog, std::int16_t* current, std::int16_t item,
                       std::int16_t (*check)(DialogPtr dialog, std::int16_t item)) {
  if (item == *current) return false;
  // Any answer other than 0 keeps the user in the old field, so check has to return 0 for a field
  // it accepts.
  if (check(dialog, *current) != 0) {
    SelIText(dialog, *current, 0, 32767);
    return false;
  }
  *current = item;
  return true;
}

Rect ShaderDialogItemBox(DialogPtr dialog, std::int16_t item) {
  std::int16_t kind = 0;
  ItemHandle handle{};
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  return box;
}

Rect ResizeShaderDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t width, std::int16_t height) {
  std::int16_t kind = 0;
  ItemHandle handle{};
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  ResizeRectAroundCenter(&box, width, height);
  SetDItem(dialog, item, kind, handle, &box);
  return box;
}

std::int16_t IsShaderParameterDialog(std::int32_t dialog) {
  for (std::int16_t e = 0; gShaderTable && e < gShaderEntryCount; ++e) {
    const ShaderTableEntry& entry = gShaderTable[e];
    // The id alone is not enough: the entry must also be served by one of the two procedures named
    // here.
    if (entry.dialogId == dialog && (entry.dialogProc == ShaderDialogProc || entry.dialogProc == FogDialogProc))
      return 1;
  }
  return 0;
}

void ResetShaderDialogState() {
  ShaderDialogState& s = SD();
  // While the dialog is open the state holds the slider pointers and the only copy for Cancel, so
  // it must not be wiped.
  if (s.open) return;
  s = ShaderDialogState{};
}

std::int16_t EditShaderColor() {
  if (!gShaderColor) return 0;
  float colour[3];
  std::memcpy(colour, gShaderColor, sizeof colour);
  RGBColor in{};
  // The picker works in 16 bits per channel, so components outside 0..1 are cut for display: a
  // stored 1.5 is offered as 65535.
  in.red = ClampToInteger<std::uint16_t>(std::clamp(colour[0], 0.0f, 1.0f) * 65535.0);
  in.green = ClampToInteger<std::uint16_t>(std::clamp(colour[1], 0.0f, 1.0f) * 65535.0);
  in.blue = ClampToInteger<std::uint16_t>(std::clamp(colour[2], 0.0f, 1.0f) * 65535.0);
  RGBColor out = in;
  unsigned char prompt[256];
  const char* text = GetIndCString(1040, 117);
  const std::size_t length = std::min<std::size_t>(std::strlen(text), 255);
  // The prompt is a Pascal string: a length byte first and no closing zero, hence the limit of
  // 255.
  prompt[0] = static_cast<unsigned char>(length);
  std::memcpy(prompt + 1, text, length);
  if (!GetColor(Point{0, 0}, prompt, &in, &out)) return 0;
  // Compared in the picker's units, so confirming the same colour leaves the floats exactly as
  // they were, values beyond 1 included.
  if (out.red == in.red && out.green == in.green && out.blue == in.blue) return 0;
  colour[0] = static_cast<float>(out.red / 65535.0);
  colour[1] = static_cast<float>(out.green / 65535.0);
  colour[2] = static_cast<float>(out.blue / 65535.0);
  std::memcpy(gShaderColor, colour, sizeof colour);
  return 1;
}

// Has the signature of a dialog procedure so that it fits into the procedure table; the arguments
// are ignored and gShaderColor supplies the colour.
win32::INT_PTR EditShaderColor(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return EditShaderColor(); }

// Reads a field into the block and returns -1 when the entry is refused, 1 when the preview has to
// be rendered again and 0 otherwise. Items that are no number fields, 0 and below included, also
// give 0, so callers may pass currentField unchecked.
std::int16_t CheckShaderField(DialogPtr dialog, std::int16_t item) {
  ShaderDialogState& s = SD();
  if (item <= 0 || !s.open || !ShaderFieldItem(item)) return 0;
  char text[256];
  GetDialogTextLimited(dialog, item, text, sizeof text);
  // Unchanged text is not read back: it may show fewer digits than the stored value has, and
  // storing it would lose them.
  if (item == s.currentField && std::strcmp(text, s.currentText) == 0) return 0;
  const std::int16_t i = static_cast<std::int16_t>(item - 6);
  const std::int16_t k = ShaderSliderOf(i);
  const char* name = GetIndCString(kShaderValueList, kShaderValueIndex);
  double before = 0, after = 0;
  if (ShaderParameterIsInteger(i)) {
    // The reader hands back 16 bits: larger entries are refused, never wrapped.
    std::int16_t read = 0;
    if (GetDialogInteger(dialog, item, &read, name, -32768, 32767) != kFieldStored) return -1;
    // Integer entries are rounded to the nearest ten: 47 gives floor(4.7 + 0.5) * 10 = 50 and 44
    // gives 40. The top entry 32767 becomes 32770, which is why v has 32 bits.
    std::int32_t v = ClampToInteger<std::int32_t>(std::floor(read * 0.1 + 0.5)) * 10;
    SetDialogNumber(dialog, item, &v, kValueLong);
    before = ShaderIntegerAt(i);
    if (k >= 0) {
      if (SliderControl* c = s.sliders[k]) c->intValue = std::clamp(v, c->intMinimum, c->intMaximum);
      SetShaderIntegerAt(i, ClampToInteger<std::int32_t>(v * s.factors[k]));
    } else {
      SetShaderIntegerAt(i, v);
    }
    after = ShaderIntegerAt(i);
  } else if (ShaderIsStripes() && item == kStripeAngleItem) {
    double a = 0;
    if (GetDialogAngleAbove(dialog, item, &a, name, kShaderNoLowerBound, 0) != kFieldStored) return -1;
    constexpr double kPi = 3.14159265358979323846;
    // Brings the angle to within a quarter turn either way, since turning a line by half a turn
    // gives the same direction. 200 degrees leaves 20 after fmod, and 135 degrees becomes -45.
    a = std::fmod(a, kPi);
    if (a > kPi / 2) a -= kPi;
    if (a < -kPi / 2) a += kPi;
    SetDialogNumber(dialog, item, &a, kValueAngle);
    if (k >= 0)
      if (SliderControl* c = s.sliders[k]) c->realValue = std::clamp(a / s.factors[k], c->realMinimum, c->realMaximum);
    before = ShaderRealAt(i);
    SetShaderRealAt(i, static_cast<float>(a));
    after = ShaderRealAt(i);
  } else {
    double v = 0;
    if (GetDialogRealAbove(dialog, item, &v, name, kShaderNoLowerBound) != kFieldStored) return -1;
    SetDialogNumber(dialog, item, &v, kValueRealTrimmed);
    before = ShaderRealAt(i);
    if (k >= 0) {
      // Only the control is held to its range; the block takes the typed value times the factor.
      if (SliderControl* c = s.sliders[k]) c->realValue = std::clamp(v, c->realMinimum, c->realMaximum);
      SetShaderRealAt(i, static_cast<float>(v * s.factors[k]));
    } else if (!ShaderLayerIsReflectance()) {
      SetShaderRealAt(i, static_cast<float>(v * 0.01));
    } else {
      SetShaderRealAt(i, static_cast<float>(v));
    }
    after = ShaderRealAt(i);
  }
  // The slider shows the value at once, as it does while it is dragged.
  if (k >= 0 && s.sliders[k]) DrawSliderControl(dialog, s.sliders[k]);
  // The field was rewritten above in its normal form, so the copy has to follow or the next check
  // would see a change.
  if (item == s.currentField) GetDialogTextLimited(dialog, item, s.currentText, sizeof s.currentText);
  const char* pname = ShaderParameterName(i);
  // Changes to a parameter named scale or size are stored, but they start no new render.
  if (std::fabs(after - before) > 1e-6 && s.preview > 0 && std::strcmp(pname, "scale") != 0 &&
      std::strcmp(pname, "size") != 0) {
    // With the mouse button down a slider is being dragged, and ShaderDialogFilter invalidates the
    // preview once when the drag ends.
    if (!Button()) InvalidateShaderPreview(dialog);
    // Has to come before MarkLayerPreviewStale, which sets the stop row to -2 and would make this
    // test fail.
    if (gPreviewStopRow >= -1) gPreviewRestart = 1;
    MarkLayerPreviewStale();
    return 1;
  }
  return 0;
}

// The value goes through the field's text and CheckShaderField, so slider and keyboard share one
// conversion. The control's own value is then set from what the field gave.
void ShaderSliderChanged(DialogPtr dialog, SliderControl* slider) {
  ShaderDialogState& s = SD();
  if (!s.open) return;
  std::int16_t k = -1;
  for (std::int16_t j = 0; j < s.sliderCount; ++j)
    if (s.sliders[j] == slider) k = j;
  if (k < 0) return;
  const std::int16_t item = static_cast<std::int16_t>(6 + s.sliderParameter[k]);
  const double value = SliderValue(slider);
  if (ShaderIsStripes() && item == kStripeAngleItem) {
    const double angle = value * s.factors[k];
    SetDialogNumber(dialog, item, &angle, kValueAngle);
  } else if (s.squareRoot[k]) {
    SetDialogNumber(dialog, item, &value, kValueRealTrimmed);
  } else {
    // Sliders without the square law move in whole shown units, whatever position the mouse gives.
    const std::int32_t whole = ClampToInteger<std::int32_t>(value);
    SetDialogNumber(dialog, item, &whole, kValueLong);
  }
  CheckShaderField(dialog, item);
  RememberShaderField(dialog, item);
  SelIText(dialog, item, 0, 32767);
}

std::int16_t ResetShaderParameters(DialogPtr dialog, std::int16_t item, ShaderTableEntry* entry, std::int16_t act) {
  ShaderDialogState& s = SD();
  if (!s.layer || !entry) return 0;
  // Revert takes the entry's layer 1, Default its layer 0.
  const ShaderLayer& source = entry->layers[item == kShaderRevert ? 1 : 0];
  const std::size_t bytes = static_cast<std::size_t>(std::min<std::int32_t>(entry->totalBytes, kShaderParameterBlockSize));
  std::uint8_t before[kShaderParameterBlockSize];
  std::memcpy(before, s.layer->parameters, sizeof before);
  // With act 0 this is only a question: nothing is copied, and the answer 3 tells the render that
  // the click would change something.
  if (act == 1) std::memcpy(s.layer->parameters, source.parameters, sizeof before);
  // Only the bytes the entry uses are compared, so differences in the rest of the block do not
  // count as a change.
  if (std::memcmp(before, source.parameters, bytes) == 0) return 0;
  for (std::int16_t k = 0; k < s.sliderCount; ++k) InvalidateDialogItem(dialog, static_cast<std::int16_t>(6 + s.n + k));
  for (std::int16_t i = 0; i < s.n; ++i)
    if (ShaderParameterIsColour(i)) InvalidateDialogItem(dialog, static_cast<std::int16_t>(6 + i));
  InvalidateShaderPreview(dialog);
  MarkLayerPreviewStale();
  return 3;
}

namespace {
std::uint8_t AnswerShaderItem(std::int16_t item, std::int16_t act);
}  // namespace

// Act 0 is a poll during a render, act 1 the real command. Answers: 0 nothing to do, 1 acted or
// has to stop, 2 a poll whose click needs the real command, 3 block replaced so the fields need
// filling again; a refused field gives -1, which arrives as 255.
std::uint8_t ShaderDialogItem(std::int16_t item, std::int16_t act) {
  const std::uint8_t answer = AnswerShaderItem(item, act);
  // The poll took the click from the dialog: it is delivered once the render stops.
  if (act == 0 && answer != 0 && SD().open) SD().deferredItem = item;
  return answer;
}

namespace {

std::uint8_t AnswerShaderItem(std::int16_t item, std::int16_t act) {
  ShaderDialogState& s = SD();
  if (!s.open) return 0;
  DialogPtr d = s.dialog;
  if (item == kShaderRevert || item == kShaderDefault)
    return static_cast<std::uint8_t>(ResetShaderParameters(d, item, s.entry, act));
  if (s.matchItem > 0 && item == s.matchItem) {
    if (act == 0) return 2;
    const SurfaceStyle* style = gEditedSurfaceStyle;
    if (!style) return 0;
    ShaderTableEntry* colourEntry = nullptr;
    // Both layers must use a shader of the same name, as parameters are matched purely by
    // position.
    if (GetShaderEntry(kShaderColour, style->colour.kind, &colourEntry) < 0 || !colourEntry ||
        std::strcmp(colourEntry->name, s.entry->name) != 0)
      return 0;
    std::uint8_t before[kShaderParameterBlockSize];
    std::memcpy(before, s.layer->parameters, sizeof before);
    std::int32_t from = 0, to = 0;
    // Each block is walked with its own sizes, since the same parameter may sit at different
    // offsets: sizes 12, 4 against 4, 4 put parameter 1 at byte 12 in one and byte 4 in the other.
    // Parameters that are colours in the colour layer are stepped over.
    for (std::int16_t i = 0; i < s.n && i < colourEntry->count; ++i) {
      if (colourEntry->types[i] != -4)
        std::memcpy(s.layer->parameters + to, style->colour.parameters + from, static_cast<std::size_t>(s.entry->sizes[i]));
      from += colourEntry->sizes[i];
      to += s.entry->sizes[i];
    }
    InvalidateShaderPreview(d);
    if (std::memcmp(before, s.layer->parameters, sizeof before) == 0) return 0;
    MarkLayerPreviewStale();
    return 3;
  }
  const bool stripeButton = ShaderIsStripes() && (item == kStripeHorizontal || item == kStripeVertical);
  const bool parameterItem = item >= 6 && item < 6 + s.n;
  if (parameterItem || (s.preview > 0 && item == s.preview) || stripeButton) {
    // A restart asked for by CheckShaderField is answered once: the flag is cleared and the item
    // itself is not acted on in this call.
    if (gPreviewRestart) {
      gPreviewRestart = 0;
      return 1;
    }
    // A click into the field already in use needs no check and does not stop a render.
    if (item == s.currentField) return 0;
    if (act == 0) return 2;
    // The field being left must hold a valid entry before another item may act; on refusal it is
    // selected again.
    if (CheckShaderField(d, s.currentField) < 0) {
      SelectShaderField(d);
      return static_cast<std::uint8_t>(-1);
    }
    std::uint8_t answer = 0;
    if (stripeButton) {
      constexpr float kHalfPi = static_cast<float>(3.14159265358979323846 / 2);
      const float before = ShaderRealAt(5);
      const double angle = item == kStripeHorizontal ? 0.0 : static_cast<double>(kHalfPi);
      SetDialogNumber(d, kStripeAngleItem, &angle, kValueAngle);
      RememberShaderField(d, kStripeAngleItem);
      s.currentText[0] = 0;  // the check below reads the angle shown
      CheckShaderField(d, kStripeAngleItem);
      // Written after the check, which stored the angle as read back from the text. This puts in
      // exactly 0 or a quarter turn, free of rounding in the display.
      SetShaderRealAt(5, item == kStripeHorizontal ? 0.0f : kHalfPi);
      SelectShaderField(d);
      if (std::fabs(ShaderRealAt(5) - before) > 1e-6 && s.preview > 0) {
        MarkLayerPreviewStale();
        answer = 1;
      }
      InvalidateShaderPreview(d);
      return answer;
    }
    if (parameterItem && ShaderParameterIsColour(static_cast<std::int16_t>(item - 6))) {
      gShaderColor = (ShaderParameterAt(static_cast<std::int16_t>(item - 6)));
      if (EditShaderColor()) {
        MarkLayerPreviewStale();
        InvalidateDialogItem(d, item);
        answer = 1;
      }
    } else if (parameterItem) {
      RememberShaderField(d, item);
    } else {
      // The preview is no field, so no text is current any more and later checks have nothing to
      // read.
      s.currentField = 0;
      s.currentText[0] = 0;
    }
    if (answer == 1) InvalidateShaderPreview(d);
    return answer;
  }
  // Makes a poll stop the render; ShaderDialogItem then keeps the click, and it is posted again as
  // a command.
  if (item == ok || item == cancel) return 1;
  return 0;
}

}  // namespace

void DrawShaderDialog(DialogPtr dialog) {
  ShaderDialogState& s = SD();
  DrawDialogTitleRule(dialog);
  if (!s.open) return;
  for (std::int16_t k = 0; k < s.sliderCount; ++k)
    if (s.sliders[k]) DrawSliderControl(dialog, s.sliders[k]);
  if (s.presetItem > 0) {
    std::int16_t current = 0;
    // Menu 406 shows the present value of the parameter hidden by skipMask; other menus are lists
    // to pick from and show no current entry.
    if (s.presetMenu == 406) {
      for (std::int16_t i = 0; i < s.n; ++i)
        if (s.skipMask & (1u << i)) current = static_cast<std::int16_t>(ShaderIntegerAt(i));
    }
    DrawDialogPopup(dialog, kShaderPresetSlot, current, 0);
  }
  for (std::int16_t i = 0; i < s.n; ++i)
    if (ShaderParameterIsColour(i))
      DrawColourSwatch(dialog, ShaderParameterAt(i), static_cast<std::int16_t>(6 + i), 0);
  if (s.preview > 0) {
    const Rect r = ShaderDialogItemBox(dialog, s.preview);
    Rect frame{static_cast<std::int16_t>(r.left - 1), static_cast<std::int16_t>(r.top - 1),
               static_cast<std::int16_t>(r.right + 1), static_cast<std::int16_t>(r.bottom + 1)};
    FrameRect(&frame);
    // A stale preview is not drawn here: ShaderDialogFilter renders it once this update is
    // finished.
    if (!(gPreviewPass.stale & 2)) {
      if (s.background)
        RenderBackgroundPreview(1);
      else
        RenderLayerPreview(s.layer->component, 1);
    }
  }
}

std::int16_t ShaderDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  ShaderDialogState& s = SD();
  if (!event) return 0;
  ++s.nesting;
  gPreviewInterrupt = 0;
  std::int16_t handled = 0;
  if (event->what == updateEvt) {
    handled = MaterialDialogUpdate(dialog, event, item, DrawShaderDialog);
    // Renders only from the outermost call and for the topmost dialog. The render polls events and
    // can enter this filter again, and a second render must not begin inside the first.
    if (s.open && EventWindow(*event) == dialog && s.nesting == 0 && s.preview > 0 && (gPreviewPass.stale & 2) &&
        gDialogDepth >= 0 && gDialogWindows[gDialogDepth] == dialog) {
      RenderShaderPreview(dialog);
      DeliverDeferredItem(dialog, &s.deferredItem, ShaderFieldItem(s.deferredItem));
    }
  } else if (event->what == keyDown || event->what == autoKey) {
    handled = DialogKeyFilter(dialog, event, item);
  } else if (event->what == mouseDown && s.open) {
    const Point p = DialogEventPoint(dialog, event);
    for (std::int16_t k = 0; k < s.sliderCount && !handled; ++k) {
      if (!s.sliders[k] || !PointInShaderItem(dialog, static_cast<std::int16_t>(6 + s.n + k), p)) continue;
      const std::int16_t former = s.currentField;
      char formerText[256];
      std::strcpy(formerText, s.currentText);
      const std::int16_t field = static_cast<std::int16_t>(6 + s.sliderParameter[k]);
      // The slider's field becomes current during the drag, because CheckShaderField and the text
      // comparison work on that field.
      RememberShaderField(dialog, field);
      const std::int16_t tracked = TrackSliderControl(dialog, s.sliders[k], p);
      // The press did not take hold of this slider, so the former field is put back and the next
      // slider is tried.
      if (tracked == 0) {
        s.currentField = former;
        std::strcpy(s.currentText, formerText);
        continue;
      }
      if (tracked == 1) {
        gPreviewInterrupt = 1;
        InvalidateShaderPreview(dialog);
        MarkLayerPreviewStale();
      }
      s.currentField = former;
      std::strcpy(s.currentText, formerText);
      if (former > 0) {
        // The former field may be the slider's own, whose text the drag has changed, so the copy
        // is read again.
        GetDialogTextLimited(dialog, former, s.currentText, sizeof s.currentText);
        SelIText(dialog, former, 0, 0);
      }
      handled = 1;
      if (item) *item = -1;
    }
    if (!handled && s.presetItem > 0 && DialogPopupHit(dialog, kShaderPresetSlot, p)) {
      handled = 1;
      if (item) *item = -1;
      std::int16_t chosen = 0;
      if (s.presetMenu == 406) {
        std::int16_t falloff = 0;
        for (std::int16_t i = 0; i < s.n; ++i)
          if (s.skipMask & (1u << i)) falloff = i;
        // This pop-up edits the parameter itself: the chosen entry's number is stored as its
        // integer value, and picking the present one changes nothing.
        const std::int16_t current = static_cast<std::int16_t>(ShaderIntegerAt(falloff));
        if (TrackDialogPopup(dialog, kShaderPresetSlot, current, p, 0, 1, &chosen) && chosen > 0 && chosen != current) {
          SetShaderIntegerAt(falloff, chosen);
          InvalidateShaderPreview(dialog);
          MarkLayerPreviewStale();
          gPreviewInterrupt = 1;
        }
      } else if (TrackDialogPopup(dialog, kShaderPresetSlot, 1, p, 0, -1, &chosen) && chosen > 0) {
        ChooseShaderPreset(dialog, chosen);
      }
    }
    if (!handled && s.preview > 0 && PointInShaderItem(dialog, s.preview, p)) {
      handled = 1;
      // Reported as an item hit, so the dialog runs it through WM_COMMAND and ShaderDialogItem, as
      // it does for the swatches below.
      if (item) *item = s.preview;
    }
    for (std::int16_t i = 0; i < s.n && !handled; ++i)
      if (ShaderParameterIsColour(i) && PointInShaderItem(dialog, static_cast<std::int16_t>(6 + i), p)) {
        handled = 1;
        if (item) *item = static_cast<std::int16_t>(6 + i);
      }
  }
  --s.nesting;
  return handled;
}

void ChooseShaderPreset(DialogPtr dialog, std::int16_t chosen) {
  ShaderDialogState& s = SD();
  if (!s.open || chosen < 1) return;
  bool changed = false;
  // A change is judged by the text shown before and after: a preset that reads the same as the
  // present value starts no render. Parameters beyond n are skipped.
  auto put = [&](std::int16_t parameter, float value) {
    if (parameter >= s.n) return;
    char before[256];
    GetDialogTextLimited(dialog, static_cast<std::int16_t>(6 + parameter), before, sizeof before);
    SetShaderRealAt(parameter, value);
    const double shown = value;
    SetDialogNumber(dialog, static_cast<std::int16_t>(6 + parameter), &shown, kValueRealTrimmed);
    char after[256];
    GetDialogTextLimited(dialog, static_cast<std::int16_t>(6 + parameter), after, sizeof after);
    if (std::strcmp(before, after) != 0) changed = true;
    if (s.currentField == 6 + parameter) RememberShaderField(dialog, s.currentField);
  };
  const char* name = s.entry->name;
  if (std::strcmp(name, "conductor") == 0) {
    if (s.presetCount < 19 * 6 || chosen > 19) return;
    // chosen counts from 1: entry 3 takes presets 12 to 17 and puts them into parameters 5 to 10.
    for (std::int16_t j = 0; j < 6; ++j) put(static_cast<std::int16_t>(5 + j), s.presets[(chosen - 1) * 6 + j]);
  } else {
    if (s.presetCount < 6 || chosen > 6) return;
    // Here an entry is a single value: entry 2 takes presets[1], for parameter 6 of a dielectric
    // and parameter 4 of the others.
    put(std::strcmp(name, "dielectric") == 0 ? 6 : 4, s.presets[chosen - 1]);
  }
  if (changed) {
    InvalidateShaderPreview(dialog);
    MarkLayerPreviewStale();
    gPreviewInterrupt = 1;
  }
}

win32::INT_PTR ShaderDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  ShaderDialogState& s = SD();
  switch (message) {
    case win32::WM_INITDIALOG: {
      const auto id = static_cast<std::int32_t>(lParam);
      ShaderLayer* layer = gEditedShaderLayer;
      ShaderTableEntry* entry = nullptr;
      const ShaderFamilyMember* member = FindShaderFamilyMember(id);
      // Without a layer, a known dialog id or a table entry there is nothing to edit, and the
      // dialog ends as cancelled before any state is set up.
      if (!layer || !member || GetShaderEntry(layer->component, layer->kind, &entry) < 0 || !entry) {
        s.open = false;
        SetDialogResult(FindDialogLevel(dialog), 2);
        EndDialogOnItem(dialog, cancel);
        return win32::TRUE;
      }
      s = ShaderDialogState{};
      s.open = true;
      s.dialog = dialog;
      s.layer = layer;
      s.entry = entry;
      s.member = member;
      // The smaller count keeps later loops within both the entry's and the member's tables.
      s.n = std::min<std::int16_t>(entry->count, member->count);
      std::memcpy(s.saved, layer->parameters, sizeof s.saved);
      gPreviewRestart = 0;
      s.skipMask = member->skipMask;
      // The state holds at most six sliders, as the family's table does.
      s.sliderCount = static_cast<std::int16_t>(std::min(ShaderFamilySliderCount(*member), int{kMaxShaderSliders}));
      for (std::int16_t k = 0; k < s.sliderCount; ++k) {
        const ShaderFamilySlider& sl = member->sliders[k];
        s.sliderParameter[k] = sl.parameter;
        s.factors[k] = sl.factor;
        s.low[k] = sl.low;
        s.high[k] = sl.high;
        s.squareRoot[k] = sl.squareRoot;
      }
      s.preview = member->preview;
      s.background = layer->component == kShaderBackground || layer->component == kShaderEnvironment;
      if (member->popupItem > 0) {
        if (member->popupMenu != 406) {
          const bool conductor = std::strcmp(entry->name, "conductor") == 0;
          LoadRefractionPresets(conductor ? 0 : 1);
        }
        // Without its presets (a missing or short REFR) the pop-up stays off.
        if (member->popupMenu == 406 || s.presetCount > 0) {
          s.presetItem = member->popupItem;
          s.presetMenu = member->popupMenu;
          if (InstallDialogPopup(dialog, s.presetMenu, s.presetItem, kShaderPresetSlot) != 0) s.presetItem = -1;
        }
      }
      if (entry->flags & kShaderPattern) {
        // The match button follows the last slider: with n = 5 and 3 sliders it is item 14. It is
        // active (0) only when the colour layer uses a shader of the same name, otherwise dimmed
        // (255).
        s.matchItem = static_cast<std::int16_t>(6 + s.n + s.sliderCount);
        ShaderTableEntry* colourEntry = nullptr;
        const SurfaceStyle* style = gEditedSurfaceStyle;
        const bool same = style && GetShaderEntry(kShaderColour, style->colour.kind, &colourEntry) >= 0 &&
                          colourEntry && std::strcmp(colourEntry->name, entry->name) == 0;
        SetDialogControl(dialog, s.matchItem, -1, same ? 0 : 255);
      }
      if (s.background) gPreviewWorldTop = -1;
      const Rect r = ResizeShaderDialogItem(dialog, s.preview, 75, 75);
      PushPreviewWorld(nullptr);
      const bool flat3 = layer->component == kShaderReflectance ||
                         (layer->component == kShaderTransparency && layer->kind >= 5 && layer->kind <= 7);
      SetUpPreviewScene(75, r.left, r.top, flat3 ? 3 : 1);
      LabelShaderItems(dialog);
      if (!FillShaderItems(dialog)) {
        FinishShaderDialog(dialog, cancel, -2);
        return win32::TRUE;
      }
      GiveDialogWindowPalette(dialog);
      SelectShaderField(dialog);
      PositionDialog(dialog);
      // Installed after the sliders and the preview scene are ready, since both hooks work on
      // them.
      InstallRenderDialogHooks(ShaderDialogFilter, ShaderDialogItem);
      gPreviewPass.stale |= 2;
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): the parameters go back as Cancel puts them.
      if (s.open && s.layer) {
        std::memcpy(s.layer->parameters, s.saved, sizeof s.saved);
        FinishShaderDialog(dialog, cancel, 2);
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Controls already send notifications while the dialog is being built, and those must not be
      // taken for user input.
      if (gDialogOpening || !s.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      if (item == ok) {
        if (CheckShaderField(dialog, s.currentField) < 0) {
          SelectShaderField(dialog);
          return win32::TRUE;
        }
        // On OK the sliders decide, which keeps their parameters within range: with a range up to
        // 100 and a factor of 0.01, a typed 150 was held as 1.5 and is stored as 1.0 here.
        for (std::int16_t k = 0; k < s.sliderCount; ++k) {
          if (!s.sliders[k]) continue;
          const std::int16_t i = s.sliderParameter[k];
          const double v = SliderValue(s.sliders[k]) * s.factors[k];
          if (ShaderParameterIsInteger(i))
            SetShaderIntegerAt(i, ClampToInteger<std::int32_t>(v));
          else
            SetShaderRealAt(i, static_cast<float>(v));
        }
        // OK without any change in the block ends like Cancel with result 2, so the caller sees no
        // edit.
        const bool same = std::memcmp(s.saved, s.layer->parameters, sizeof s.saved) == 0;
        FinishShaderDialog(dialog, same ? cancel : ok, same ? 2 : 1);
        return win32::TRUE;
      }
      if (item == cancel) {
        std::memcpy(s.layer->parameters, s.saved, sizeof s.saved);
        FinishShaderDialog(dialog, cancel, 2);
        return win32::TRUE;
      }
      // A field left is checked, so that its slider follows what was typed; a field is
      // clicked into when it takes the focus.
      if (ShaderFieldItem(item) && code == win32::EN_KILLFOCUS && item == s.currentField) {
        if (CheckShaderField(dialog, item) < 0) SelectShaderField(dialog);
        return win32::TRUE;
      }
      // Text changes and other notices of a field stop here; only taking the focus counts as
      // choosing it.
      if (ShaderFieldItem(item) && code != win32::EN_SETFOCUS) return win32::TRUE;
      // The whole block was replaced, so all fields and sliders are filled from it again.
      if (ShaderDialogItem(item, 1) == 3) {
        FillShaderItems(dialog);
        win32::InvalidateRect(dialog, nullptr, win32::TRUE);
        SelectShaderField(dialog);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// The generic procedure takes its layout from the shader family by dialog id; images, plain
// colours and fog have handlers of their own.
void InstallShaderDialogProcs() {
  gShaderDialogProcs.Install({.generic = ShaderDialogProc,
                              .image = ImageDialogProc,
                              .plainColour = EditShaderColor,
                              .foreground = FogDialogProc});
}
