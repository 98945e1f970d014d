/*
 * Runs the prompts palette: a transcript of prompt lines, an input field laid over the end of the
 * last line, and four check boxes for the coordinate format and cursor tracking. AppendPromptLine
 * adds a line and moves the field behind it; while an entry is open, the readout functions write
 * the cursor's values into the field. ParseTypedCoordinates turns typed text into values kept in
 * gPrompts, TakeTypedCoordinates hands them out once, and ShowTypedInput echoes the entry into the
 * transcript and closes it. gCoordinateReadout holds the kind of the open entry, 0 when there is
 * none.
 */
#include "ui/prompts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/eventstate.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "display/lights.h"
#include "model/activetool.h"
#include "model/lines2d.h"
#include "model/picklist.h"
#include "model/picks.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/coordinates.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/toolservices.h"
#include "views/rulers.h"
#include "views/viewcontrol.h"


namespace {

constexpr std::int16_t kWords = 1027;
constexpr std::int16_t kViewToolTitles = 1028;
constexpr std::int16_t kToolTitles = 1031;
constexpr std::int16_t kPromptTexts = 1039;
constexpr std::int16_t kSelectTool = 2;
constexpr std::int16_t kBlankText = 3;
constexpr std::int16_t kJoiner = 4;
constexpr std::int16_t kTrackLabel = 1;
constexpr std::int16_t kHeaderHeight = 12;
constexpr std::int16_t kBoxColumnWidth = 40;
constexpr std::int16_t kBoxSize = 14;
constexpr std::int16_t kTextInset = 2;  // text edit's first line below its destination's top
// Leaves one byte of a title buffer for the terminating zero.
constexpr std::size_t kTitleLimit = kTitleTextSize - 1;
constexpr std::int16_t kPromptUnitsDialog = 5022;
constexpr int kKeyCtrlShift = 34;

// State shared by the palette's functions. Two units of height meet here: lines counts prompts
// ended by CR LF, while firstVisible counts rows as laid out, so a wrapped prompt is one line but
// two rows.
struct PromptsState {
  TEHandle transcript = nullptr;
  std::int16_t lines = 0;
  std::int16_t firstVisible = 0;
  std::int16_t scrollMax = 0;
  std::int16_t topOffset = kHeaderHeight;
  std::int16_t lineHeight = 12;
  ControlHandle boxes[4] = {};
  Rect column{};
  // Holds the last readout as well as parsed input, so an entry answered by a click can be echoed
  // from the same place. typedKind tells the two apart.
  double typedValues[3] = {0, 0, 0};
  // Nonzero while parsed input waits for TakeTypedCoordinates; the number is the entry kind it was
  // parsed for, which decides how many of typedValues count.
  std::uint8_t typedKind = 0;
  std::string shownText;  // what ShowCursorCoordinates wrote last
  // The kind and origin the values were read out with: a drag reads out distances and
  // factors, and its kind and the relative origin change before the entry is echoed.
  std::uint8_t shownKind = 0;
  ModelPoint shownOrigin{0, 0, 0};
  std::int32_t appended = 0;  // lines written into the transcript so far
  bool clicked = false;  // a click answered the open entry
  bool endOnly = false;  // the last typed line was a bare end letter, no point
};

PromptsState gPrompts;

// The list gives Pascal strings, whose first byte is the length. The buffer starts zeroed, so a
// string that is not written comes out empty.
std::string IndText(std::int16_t list, std::int16_t index) {
  unsigned char text[256] = {};
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

WindowPtr PaletteWindow() {
  return gFloatingPalettes ? gFloatingPalettes[kPromptsPalette].window : nullptr;
}

FloatingPalette* PaletteRecord() { return gFloatingPalettes ? &gFloatingPalettes[kPromptsPalette] : nullptr; }

// Runs fn with the prompts palette as the port (nothing without its window).
template <typename Fn>
void InPalettePort(Fn fn) {
  WindowPtr palette = PaletteWindow();
  if (!palette) return;
  GrafPtr saved = CurrentPort();
  SetPort(palette);
  fn();
  // Calls nest: an inner one finds the palette already the port and leaves it so, and the
  // outermost one restores the port it found.
  if (saved && saved != palette) SetPort(saved);
}

// The field's text read straight from its window: a copy memory could refuse would
// give typed input as empty, read as zeros. A string that cannot be made gives up the
// step with the memory alert.
std::string FieldText(TEHandle field) {
  win32::HWND window = field ? TEWindow(field) : nullptr;
  if (!window) return {};
  const int length = win32::GetWindowTextLengthA(window);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  // The count includes the terminating zero, which falls on the string's own terminator. The
  // resize then keeps what was really read, should that be less than the length announced.
  const int read = win32::GetWindowTextA(window, text.data(), length + 1);
  text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return text;
}

WindowRecord* PromptWindowRecord() {
  return gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount ? &gWindowRecords[gCurrentWindow]
                                                                                      : nullptr;
}

bool ModelingWindow() { return gCurrentWindowKind == kModelWindowKind; }

// Plane codes above 3 name the same planes shifted by 4, so 5 gives planes[1]. A code still
// outside 0 to 3 gives null, and callers then stay in world coordinates.
const ReferencePlane* CurrentPlane() {
  const WindowRecord* w = PromptWindowRecord();
  if (!w) return nullptr;
  const std::int16_t code = w->activePlane > 3 ? static_cast<std::int16_t>(w->activePlane - 4) : w->activePlane;
  return code >= 0 && code <= 3 ? &w->planes[code] : nullptr;
}

// Unlike CurrentPlane this always yields an index from 0 to 3, with 0 when there is no window
// record, so it can index a four-entry table directly.
std::int16_t PlaneCode() {
  const WindowRecord* w = PromptWindowRecord();
  return w ? static_cast<std::int16_t>(w->activePlane & 3) : 0;
}

// Maps operand kinds 0 to 6 to their entries in the word list; a kind outside that range gives 0.
std::int16_t PickKindWord(std::int16_t kind) {
  static constexpr std::int16_t kWordsByKind[7] = {27, 22, 23, 24, 28, 29, 25};
  // The area-object level picks whole objects, and is named so.
  kind = OperandKind(kind);
  return kind >= 0 && kind <= 6 ? kWordsByKind[kind] : 0;
}

// The text of one placeholder letter.
std::string Placeholder(char letter) {
  const bool modeling = ModelingWindow();
  switch (letter) {
    case 'c': {
      // Bit 4, polar, is tested before bit 1, absolute, so a format with both set reads as polar.
      // In a model window the polar word also depends on the active plane: plane 1 gives 32, plane
      // 2 gives 33, the others 31.
      const std::uint8_t format = gPromptCoordinateFormat;
      std::int16_t item;
      if (modeling)
        item = (format & 4) ? static_cast<std::int16_t>(PlaneCode() == 1 ? 32 : PlaneCode() == 2 ? 33 : 31)
                            : (format & 1) ? 34 : 35;
      else
        item = (format & 4) ? 36 : (format & 1) ? 37 : 38;
      return IndText(kWords, item);
    }
    case 'e': {
      const WindowRecord* w = PromptWindowRecord();
      const PickList* list = w ? w->pickList : nullptr;
      // Lights picked alone are what a transformation or a deletion acts on.
      if (list && list->last < 0 && AnyLightSelected(gCurrentWindow)) return IndText(kWords, 43);
      if (!list || list->last < 0) return {};
      const std::int16_t kind = OperandKind(list->entries[0].kind);
      bool mixed = false;
      // One entry of a different kind is enough for the general word 43, the same one used when
      // lights alone are selected.
      for (std::int16_t i = 1; i <= list->last; ++i)
        if (OperandKind(list->entries[i].kind) != kind) mixed = true;
      if (mixed) return IndText(kWords, 43);
      std::string text = IndText(kWords, PickKindWord(kind));
      // last is an index, not a count: 0 means a single pick, and from 1 up the ending in word 44
      // is added.
      if (list->last > 0) text += IndText(kWords, 44);
      return text;
    }
    case 'g': {
      if (!modeling) return {};
      switch (gShapeObjectType) {
        case 200: return IndText(kWords, 15);
        case 201: return IndText(kWords, 17);
        case 202: return IndText(kWords, 18);
        case 205: return IndText(kWords, 16);
        case 206: return IndText(kWords, 19);
        default: return IndText(kWords, 20);
      }
    }
    case 'i': {
      if (!modeling) return {};
      switch (gShapeObjectType) {
        case 203: return IndText(kWords, 23);
        case 204: return IndText(kWords, 24);
        case 207: return IndText(kWords, 25);
        case 208: return IndText(kWords, 22);
        case 209: return IndText(kWords, 26);
        default: return {};
      }
    }
    case 'l':
      return modeling ? IndText(kWords, 47) : std::string();
    case 'm': {
      // Tools 296 to 298 use slots 0 to 2 of the icon table. The range test guards the index, and
      // a negative slot means there is no macro to name.
      if (gActiveToolId < 296 || gActiveToolId > 298) return {};
      const std::int16_t macro = gMacroIconTable[gActiveToolId - 296];
      if (macro < 0) return {};
      char name[64] = {};
      if (auto fn = gToolServices->getTransformMacroName) fn(macro, name);
      return name;
    }
    case 'o':
      return modeling ? IndText(kWords, 28) : std::string();
    case 'p':
      return IndText(kWords, PickKindWord(gCurrentPickLevel));
    case 'r': {
      static constexpr std::int16_t kPlaneWords[4] = {40, 41, 42, 39};
      return PromptWindowRecord() ? IndText(kWords, kPlaneWords[PlaneCode()]) : std::string();
    }
    case 's':
      // Edit types 1 to 10 map onto words 5 to 14; other values leave the placeholder empty.
      return gCurveEditType >= 1 && gCurveEditType <= 10 ? IndText(kWords, static_cast<std::int16_t>(gCurveEditType + 4))
                                                         : std::string();
    case 't':
      return gTransformCopyMode >= 1 && gTransformCopyMode <= 4 ? IndText(kWords, gTransformCopyMode) : std::string();
    default:
      return IndText(kPromptTexts, kBlankText);
  }
}

// Whole lines of the transcript in its view: text edit lays the first line a little
// below the top of its destination.
std::int16_t VisibleLines() {
  if (!gPrompts.transcript || gPrompts.lineHeight <= 0) return 1;
  Rect view{};
  TEGetViewRect(gPrompts.transcript, &view);
  // With a view 100 high and lines of 12, the inset leaves 98 and 8 whole lines fit. The result is
  // never below 1, so a palette squeezed flat still gives usable scroll steps.
  return static_cast<std::int16_t>(
      std::max<std::int32_t>(1, (view.bottom - view.top - kTextInset) / gPrompts.lineHeight));
}

// Lines of the transcript as laid out, a prompt too long for the width counting twice.
std::int16_t LaidOutLines() {
  return static_cast<std::int16_t>(std::max<std::int32_t>(gPrompts.lines, TEGetLineCount(gPrompts.transcript)));
}

// The input field starts where the transcript's last text ends, on its line: its text
// then stands level with the prompt's.
void PlaceInputField() {
  if (!gPromptField || !gPrompts.transcript) return;
  Rect view{}, dest{};
  TEGetViewRect(gPrompts.transcript, &view);
  TEGetDestRect(gPrompts.transcript, &dest);
  const std::int32_t length = TEGetTextLength(gPrompts.transcript);
  // Each prompt ends in CR LF, so the last visible character ends 2 before the text's length.
  // Measuring at the full length would give the position after the line break instead.
  const std::int32_t end = gPrompts.lines > 0 ? std::max<std::int32_t>(0, length - 2) : 0;
  Point at = TEGetPoint(end, gPrompts.transcript);
  const std::int32_t lastLine = std::max<std::int32_t>(0, TEGetLineCount(gPrompts.transcript) - 1);
  // Computed from the destination rectangle, which moves with scrolling, so the field keeps to its
  // row without consulting firstVisible.
  std::int32_t top = gPrompts.lines > 0 ? dest.top + lastLine * gPrompts.lineHeight : view.top;
  std::int32_t left = gPrompts.lines > 0 ? at.h + 2 : view.left;
  // A prompt that fills its row still leaves the field 8 pixels wide at the right edge.
  left = std::min<std::int32_t>(left, view.right - 8);
  Rect field{left, top, view.right, top + gPrompts.lineHeight};
  // The transcript scrolled back past its last line: the field goes out of sight with
  // the prompt it follows rather than standing over an older line.
  if (top < view.top || top + kTextInset + gPrompts.lineHeight > view.bottom) field = Rect{0, 0, 0, 0};
  TESetViewRect(gPromptField, &field);
  TESetDestRect(gPromptField, &field);
}

void ScrollToLast() {
  const std::int16_t visible = VisibleLines();
  // With 11 rows laid out and 8 visible, the first row becomes 3. If row 1 was on top, the text
  // scrolls by 2 rows, or 24 pixels at a line height of 12.
  const std::int16_t first = static_cast<std::int16_t>(std::max(0, LaidOutLines() - visible));
  if (first != gPrompts.firstVisible) {
    ScrollPrompts(static_cast<std::int16_t>((first - gPrompts.firstVisible) * gPrompts.lineHeight));
    gPrompts.firstVisible = first;
  }
}

// Beyond this no length reads in the working units: the cursor's ray misses the plane
// (above the horizon in perspective, where the point is taken at infinity).
constexpr double kFarthestReadout = 1e15;

bool Readable(double value) { return std::isfinite(value) && std::fabs(value) < kFarthestReadout; }

// The angle flag wins over the number flag; with neither set the value is formatted as a length.
void FormatValue(double value, char* text, bool angle, bool number) {
  if (angle)
    FormatAngle(value, text, 0, 0, 0);
  else if (number)
    FormatPlainNumber(value, text, 0);
  else
    FormatLength(value, text, 0);
}

// The values of the point in the palette's format, joined for the field.
std::string CoordinatesText(std::uint8_t kind, const ModelPoint& point, const ModelPoint& origin) {
  const std::string joiner = IndText(kPromptTexts, kJoiner);
  char buffer[kUnitTextSize];
  std::string text;
  auto add = [&](double value, bool angle, bool number) {
    if (!text.empty()) text += joiner;
    FormatValue(value, buffer, angle, number);
    text += buffer;
  };
  if (kind == 1) {
    // No point of the plane under the cursor: nothing to read.
    if (!Readable(point.x) || !Readable(point.y) || !Readable(point.z)) return IndText(kPromptTexts, kBlankText);
    const std::uint8_t format = gPromptCoordinateFormat;
    const bool absolute = (format & 1) != 0;
    ModelPoint p = point, o = origin;
    // Either the plane bit (2) or the polar bit (4) asks for plane axes. Point and origin are
    // converted together, since their difference is taken along those axes; without a plane both
    // stay in world coordinates.
    if (format & 6) {
      if (const ReferencePlane* plane = CurrentPlane()) {
        WorldToPlane(plane, &p, false);
        WorldToPlane(plane, &o, false);
      }
    }
    if (format & 4) {
      const double dx = absolute ? p.x : p.x - o.x, dy = absolute ? p.y : p.y - o.y;
      // Offsets of 3 and 4 read as distance 5 and the angle whose tangent is 4/3. The third value
      // stays the height along z.
      add(std::hypot(dx, dy), false, false);
      add(std::atan2(dy, dx), true, false);
      add(absolute ? p.z : p.z - o.z, false, false);
    } else {
      add(absolute ? p.x : p.x - o.x, false, false);
      add(absolute ? p.y : p.y - o.y, false, false);
      add(absolute ? p.z : p.z - o.z, false, false);
    }
  } else if (kind == 2) {
    add(point.x, true, false);
  } else if (kind == 3) {
    add(point.x, false, true);
  } else if (kind >= 4 && kind <= 9) {
    const double values[3] = {point.x, point.y, point.z};
    const int count = kind <= 6 ? kind - 3 : kind - 6;
    for (int i = 0; i < count; ++i) add(values[i], false, kind >= 7);
  }
  return text + IndText(kPromptTexts, kBlankText);
}

// Draws in the current port, so the caller has to have made the palette the port first.
void CheckBoxLabel() {
  ControlHandle box = gPrompts.boxes[3];
  if (!box) return;
  Rect r{};
  GetControlBounds(box, &r);
  unsigned char label[256] = {};
  GetIndString(label, kPromptTexts, kTrackLabel);
  DrawingHooks.MoveTo(gCurrentPortDC, r.right + 3, r.bottom - 3, nullptr);
  DrawString(label);
}

// Parses the comma-separated values of one typed text; a value left empty is absent.
int SplitValues(const char* text, std::string values[3]) {
  int count = 0;
  std::string current;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == 0) {
      if (count < 3) values[count] = current;
      ++count;
      current.clear();
      if (*p == 0) break;
    } else {
      current += *p;
    }
  }
  return std::min(count, 3);
}

// An empty string counts as blank too, because the search then finds nothing.
bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Text the user typed over the readout stays.
bool FieldHoldsTyping() {
  if (!gPromptField) return false;
  const std::string current = FieldText(gPromptField);
  return !current.empty() && current != gPrompts.shownText;
}

// Writes the readout into the input field while it tracks the cursor.
void ShowReadoutText(const std::string& text, std::int16_t update) {
  if (!gPromptTracking || !gPromptField) return;
  InPalettePort([&] {
    if (FieldHoldsTyping()) return;
    TESetText(text.data(), static_cast<std::int32_t>(text.size()), gPromptField);
    // Has to match the field exactly: otherwise the next readout would mistake this one for typing
    // and stop updating the field.
    gPrompts.shownText = text;
    if (update) {
      Rect view{};
      TEGetViewRect(gPromptField, &view);
      TEUpdate(&view, gPromptField);
      // Selects the whole readout, so the first key typed replaces it instead of adding to it.
      TESetSelect(0, static_cast<std::int32_t>(text.size()), gPromptField);
      // A field of another palette being typed into keeps the keyboard.
      if (gKeyFocus == -1 || gKeyFocus == 2) TEActivate(gPromptField);
    }
  });
}

}  // namespace

// Starts a tool afresh. An entry still open is closed first, while its readout kind and field text
// are intact; then the counters, field and click mark are reset, the relative origin moves to the
// last click, and the title and first prompt follow as new lines.
void ShowActiveToolTitle() {
  char title[kTitleTextSize] = {};
  if (gToolServices->activeToolTitle) std::snprintf(title, sizeof title, "%s", gToolServices->activeToolTitle().c_str());
  ExpandTitlePlaceholders(title);
  if (gCoordinateReadout) ShowTypedInput(nullptr, 0, nullptr);
  ForgetEntryClick();
  gCoordinateReadout = 0;
  gPromptPointNumber = 1;
  gPromptLine = 0;
  gPromptEntryShown = 0;
  if (gPromptField) InPalettePort([] { TESetText("", 0, gPromptField); });
  gPrompts.shownText.clear();
  SetRelativeOrigin(&gLastClickPoint);
  AppendPromptLine(title, 0, 1, 1);
  ShowToolPrompt(1, 1);
}

// Expands in place and may lengthen the text, so the buffer has to hold kTitleTextSize bytes
// whatever the length of its content. Longer results are cut to fit with their terminating zero.
void ExpandTitlePlaceholders(char* text) {
  if (!text) return;
  const std::size_t length = strnlen(text, kTitleLimit);
  std::string out;
  for (std::size_t i = 0; i < length && out.size() < kTitleLimit;) {
    // A replacement is never scanned again, so a text that holds "<x>" cannot loop.
    if (text[i] == '<' && i + 2 < length && text[i + 2] == '>') {
      out += Placeholder(text[i + 1]);
      i += 3;
    } else {
      // A "<" not closed two places later is ordinary text and is copied as it stands.
      out += text[i++];
    }
  }
  if (out.size() > kTitleLimit) out.resize(kTitleLimit);
  std::memcpy(text, out.data(), out.size());
  text[out.size()] = 0;
}

// Adds one prompt at the end of the transcript, after removing up to replaceLines of the last
// ones. A positive selectFrom selects the new line from that offset; otherwise a nonzero
// selectLine selects all of it. Null text, or a transcript not yet created, adds nothing.
void AppendPromptLine(const char* text, std::int16_t selectFrom, std::int16_t, std::int16_t selectLine,
                      std::int16_t replaceLines) {
  if (!gPrompts.transcript || !text) return;
  ++gPrompts.appended;
  InPalettePort([&] {
    TEHandle t = gPrompts.transcript;
    std::string line = std::string(text) + "\r\n";
    if (auto fn = gToolServices->appendToPromptsText) fn(line);
    if (replaceLines > 0 && gPrompts.lines > 0) {
      // The last lines go, each up to the CR LF that ends the line before it.
      const std::string all = FieldText(t);
      std::size_t cut = all.size();
      for (std::int16_t k = 0; k < replaceLines && gPrompts.lines > 0 && cut > 0; ++k) {
        // Searching from cut - 3 skips the CR LF that ends the line being removed. In "ab", CR LF,
        // "cd", CR LF the size is 8, the search from 5 finds the break at 2, and the cut falls at
        // 4, leaving the first line whole. With no earlier break the cut is 0.
        const std::size_t before = cut >= 3 ? all.rfind("\r\n", cut - 3) : std::string::npos;
        cut = before == std::string::npos ? 0 : before + 2;
        --gPrompts.lines;
      }
      TESetSelect(static_cast<std::int32_t>(cut), static_cast<std::int32_t>(all.size()), t);
      TEDelete(t);
    }
    std::int32_t length = TEGetTextLength(t);
    TESetSelect(length, length, t);
    TEInsert(line.data(), static_cast<std::int32_t>(line.size()), t);
    ++gPrompts.lines;
    // Each call adds one line, so dropping one is enough to hold the transcript at its limit.
    if (gPrompts.lines > kTranscriptLines) {
      const std::string all = FieldText(t);
      const std::size_t end = all.find("\r\n");
      if (end != std::string::npos) {
        // The text below the oldest line moves up under a destination that stays: the
        // destination comes down by the rows that went, so the view shows what it showed.
        const std::int32_t before = TEGetLineCount(t);
        TESetSelect(0, static_cast<std::int32_t>(end + 2), t);
        TEDelete(t);
        --gPrompts.lines;
        // Counts rows, not lines: if the oldest prompt was wrapped over two rows and row 5 was on
        // top, 2 rows go and row 3 becomes the top. The clamp to firstVisible keeps the view from
        // moving above the first row.
        const std::int16_t gone = static_cast<std::int16_t>(
            std::clamp<std::int32_t>(before - TEGetLineCount(t), 0, gPrompts.firstVisible));
        if (gone > 0) {
          ScrollPrompts(static_cast<std::int16_t>(-gone * gPrompts.lineHeight));
          gPrompts.firstVisible = static_cast<std::int16_t>(gPrompts.firstVisible - gone);
        }
      }
    }
    const bool scrolled = gPrompts.lines > VisibleLines();
    ScrollToLast();
    length = TEGetTextLength(t);
    // Measured back from the end, because the trimming above may have shifted the text. The
    // selections below stop 2 short of the length to leave the CR LF out.
    const std::int32_t lineStart = length - static_cast<std::int32_t>(line.size());
    if (selectFrom > 0)
      TESetSelect(lineStart + selectFrom, length - 2, t);
    else if (selectLine)
      TESetSelect(lineStart, length - 2, t);
    DrawPromptSeparators();
    // With 10 lines the range ends at 9 if they overflow the view and at 8 if they do not, and it
    // never goes below 0. The scroll bar gets it in the next call.
    gPrompts.scrollMax = static_cast<std::int16_t>(std::max(0, gPrompts.lines - (scrolled ? 1 : 2)));
    SetPromptsScrollRange();
    // Comes last because the field's place depends on the final text and scroll position.
    PlaceInputField();
  });
}

void ShowCursorCoordinates(const ModelPoint* point, const ModelPoint* origin, std::int16_t update) {
  const std::uint8_t kind = gCoordinateReadout;
  if (kind == 0) return;
  const ModelPoint p = point ? *point : gLastTrackedPoint;
  const ModelPoint o = origin ? *origin : gRelativeOrigin;
  // The echo in ShowTypedInput passes typedValues itself, cast to a point. Recognising that
  // address keeps the stored kind and origin as they were; any other point is a new readout and is
  // recorded.
  if (point != reinterpret_cast<const ModelPoint*>(gPrompts.typedValues)) {
    gPrompts.typedValues[0] = p.x;
    gPrompts.typedValues[1] = p.y;
    gPrompts.typedValues[2] = p.z;
    gPrompts.shownKind = kind;
    gPrompts.shownOrigin = o;
  }
  ShowReadoutText(CoordinatesText(kind, p, o), update);
}

namespace {

// The value read out is also what the line keeps when the entry closes, as for points,
// unless the user typed one.
void KeepReadoutValue(double value) {
  // Parsed input waiting to be taken shares typedValues, so a readout must not overwrite it.
  if (gPrompts.typedKind != 0) return;
  bool typing = false;
  InPalettePort([&] { typing = FieldHoldsTyping(); });
  if (typing) return;
  gPrompts.typedValues[0] = value, gPrompts.typedValues[1] = gPrompts.typedValues[2] = 0;
}

}  // namespace

// Reads out a single length as kind 4 whatever the kind of the open entry. A value that is not
// finite is ignored, and the previous readout stays.
void ShowReadoutLength(double length) {
  if (gCoordinateReadout == 0 || !std::isfinite(length)) return;
  KeepReadoutValue(length);
  ShowReadoutText(CoordinatesText(4, ModelPoint{length, 0, 0}, ModelPoint{0, 0, 0}), 1);
}

void ShowReadoutAngle(double angle) {
  if (gCoordinateReadout == 0 || !std::isfinite(angle)) return;
  KeepReadoutValue(angle);
  ShowReadoutText(CoordinatesText(2, ModelPoint{angle, 0, 0}, ModelPoint{0, 0, 0}), 1);
}


// Parses an entry by the kind in gCoordinateReadout and edits the text in place, so the buffer has
// to be writable and may need 256 bytes. Characters outside the unit table become spaces, commas
// split the values, and the results go to typedValues. False means the entry was refused; null
// text is accepted and changes nothing.
bool ParseTypedCoordinates(char* text) {
  if (!text) return true;
  gPrompts.endOnly = false;
  const std::size_t length = strnlen(text, 255);
  text[length] = 0;
  const bool openShape = gActiveToolId >= 250 && gActiveToolId <= 254;
  const UnitFormat* units = gCurrentUnitFormat;
  const bool centimetres = units && units->unitType == 1 && units->metricBase == 1;
  const bool bearings = units && units->angleDisplay == 3;
  int bearingLetters = 0;
  bool endLetter = false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (openShape && (c == 'C' || c == 'c')) {
      // Reading one past the last character is fine, since the terminator was written above. With
      // centimetres as the unit, the "c" of "5cm" is part of the unit and does not end the shape.
      const char next = text[i + 1];
      if (!(centimetres && (next == 'm' || next == 'M'))) {
        gClickCount = 3;
        text[i] = ' ';
        endLetter = true;
        continue;
      }
    }
    if (openShape && (c == 'E' || c == 'e')) {
      // In the bearing format an E after the start belongs to a bearing (at most two).
      if (bearings && i > 0 && bearingLetters < 2) {
        ++bearingLetters;
      } else {
        gClickCount = 2;
        text[i] = ' ';
        endLetter = true;
        continue;
      }
    }
    bool known = c == ',';
    for (const char* u = gCurrentUnitTable; u && *u && !known; ++u)
      if (*u == c) known = true;
    // Replaced by a space rather than removed, so the scan's index and length stay valid.
    if (!known) text[i] = ' ';
  }
  // Trim.
  std::string trimmed(text);
  const std::size_t a = trimmed.find_first_not_of(' ');
  trimmed = a == std::string::npos ? std::string() : trimmed.substr(a, trimmed.find_last_not_of(' ') - a + 1);
  std::string values[3];
  const int count = SplitValues(trimmed.c_str(), values);
  const std::uint8_t kind = gCoordinateReadout;
  double* out = gPrompts.typedValues;
  char buffer[kUnitTextSize];
  // A value no coordinate can hold refuses the whole entry.
  bool refused = false;
  // Failures add up in refused instead of returning at once; the checks after parsing then reject
  // the entry as a whole.
  auto parse = [&](const std::string& value, bool angle, bool number) {
    std::snprintf(buffer, sizeof buffer, "%s", value.c_str());
    double v = 0;
    if (angle)
      refused |= !ParseAngle(buffer, &v, 0);
    else if (number)
      refused |= !ParseNumber(buffer, &v);
    else
      refused |= !ParseLength(buffer, &v);
    return v;
  };
  // The text stays in the field, selected, so that what is typed next replaces it.
  auto refuse = [&] {
    SysBeep(1);
    gPrompts.endOnly = false;
    gPrompts.typedKind = 0;
    InPalettePort([] {
      if (gPromptField) TESetSelect(0, 32767, gPromptField);
    });
    return false;
  };
  if (kind == 1) {
    const std::uint8_t format = gPromptCoordinateFormat;
    const bool absolute = (format & 1) != 0, polar = (format & 4) != 0, plane = (format & 6) != 0;
    const ReferencePlane* reference = plane ? CurrentPlane() : nullptr;
    // A value left out keeps its start: the relative origin in relative mode, zero in absolute
    // mode. With origin 10, 20, 5, typing "3,," gives 13, 20, 5 when relative and 3, 0, 0 when
    // absolute.
    ModelPoint start{0, 0, 0};
    if (!absolute) {
      start = gRelativeOrigin;
      if (reference) WorldToPlane(reference, &start, false);
    }
    ModelPoint p = start;
    const bool typed[3] = {count > 0 && !IsBlank(values[0]), count > 1 && !IsBlank(values[1]),
                           count > 2 && !IsBlank(values[2])};
    // A "c" or "e" alone ends the shape where it stands: it is no point.
    gPrompts.endOnly = endLetter && !typed[0] && !typed[1] && !typed[2];
    if (polar) {
      // Distance and angle are kept in globals, so typing just one combines it with the last value
      // of the other. ShowCoordinatesPalettePoint refreshes both from the cursor while it shows
      // polar values.
      if (typed[0]) gTypedPolarDistance = parse(values[0], false, false);
      if (typed[1]) gTypedPolarAngle = parse(values[1], true, false);
      if (typed[0] || typed[1])
        PointOnCircle(start.x, start.y, gTypedPolarDistance, -gTypedPolarAngle, &p.x, &p.y);
      if (typed[2]) p.z = (absolute ? 0 : start.z) + parse(values[2], false, false);
    } else {
      double* coordinates[3] = {&p.x, &p.y, &p.z};
      const double starts[3] = {start.x, start.y, start.z};
      for (int i = 0; i < 3; ++i)
        if (typed[i]) *coordinates[i] = (absolute ? 0 : starts[i]) + parse(values[i], false, false);
    }
    // The values were added along the plane's axes, so the point goes back to world coordinates
    // once, when all three are in place.
    if (reference) PlaneToWorld(reference, &p);
    if (refused || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return refuse();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    // A bare end letter is no point, so it must not shift the click history. For a real one the
    // last click moves to the previous place before it is overwritten.
    if (gCoordinatesTyped && !gPrompts.endOnly) {
      gPreviousClickPoint = gLastClickPoint;
      gLastClickPoint = p;
      if (gCurrentWindow >= 0) InvalidateRulers(gCurrentWindow, 2);
    }
  } else if (kind == 2) {
    out[0] = parse(values[0], true, false);
  } else if (kind == 3) {
    out[0] = parse(values[0], false, true);
  } else if (kind >= 4 && kind <= 9) {
    const int wanted = kind <= 6 ? kind - 3 : kind - 6;
    // Missing values become 0: a lone "7" entered for kind 6 gives 7, 0, 0.
    for (int i = 0; i < 3; ++i) out[i] = i < wanted && i < count ? parse(values[i], false, kind >= 7) : 0;
  }
  if (refused) return refuse();
  // Set after the last refusal test, so a refused entry is never offered to TakeTypedCoordinates.
  gPrompts.typedKind = kind;
  gPrompts.shownKind = 0;  // typed values echo as typed, not as a readout
  return true;
}

// Hands parsed input out once and returns 0 when none waits. The count follows the kind, 3 for a
// point and 1 for an angle, so the array needs room for up to three. Passing null discards the
// input.
std::int16_t TakeTypedCoordinates(double* values) {
  const std::uint8_t kind = gPrompts.typedKind;
  if (kind == 0) return 0;
  const int count = kind == 1 ? 3 : kind <= 3 ? 1 : kind <= 6 ? kind - 3 : kind - 6;
  for (int i = 0; values && i < count; ++i) values[i] = gPrompts.typedValues[i];
  gPrompts.typedKind = 0;
  return 1;
}

std::int16_t HasTypedInput() { return gPrompts.typedKind != 0 ? 1 : 0; }

bool TypedEndOnly() { return gPrompts.typedKind != 0 && gPrompts.endOnly; }

// The buffer needs 256 bytes; longer field text is cut to 255 characters.
void ReadInputField(char* text) {
  if (!text) return;
  std::snprintf(text, 256, "%s", FieldText(gPromptField).c_str());
}

// Marks the open entry as answered by a click, so ShowTypedInput echoes its readout; the mark is
// used up by that call.
void NoteEntryClick() { gPrompts.clicked = true; }

void ForgetEntryClick() { gPrompts.clicked = false; }

// Closes the open entry. What was entered, by force or by a noted click, is copied to the end of
// its prompt line and into text, which needs 256 bytes when given; otherwise the field is just
// cleared. typedKind is left alone, so parsed values can still be taken afterwards.
void ShowTypedInput(char* text, std::int16_t force, const ModelPoint* point) {
  // A readout nobody confirmed (the tool changed, the entry was shown again, Escape)
  // is not what the user entered.
  const bool entered = force || gPrompts.clicked;
  gPrompts.clicked = false;
  InPalettePort([&] {
    // A clicked entry that was tracking already shows its readout and is echoed as it stands. A
    // bare end letter is kept as typed, having no point to format.
    if (entered && (force || !gPromptTracking) && !(gPrompts.typedKind != 0 && gPrompts.endOnly)) {
      // Put back however the readout ends, a string refused for memory too.
      struct Tracking {
        std::uint8_t saved = gPromptTracking;
        ~Tracking() { gPromptTracking = saved; }
      } tracking;
      // ShowReadoutText writes nothing unless tracking is on, and nothing over typing. Tracking is
      // therefore switched on for the moment, and the field's own text is declared the last
      // readout.
      gPromptTracking = 1;
      gPrompts.shownText = FieldText(gPromptField);
      // Echoed as they were read out, unless typed input brought values of its own.
      const std::uint8_t kind = gCoordinateReadout;
      const bool readOut = gPrompts.shownKind != 0 && !force;
      if (readOut) gCoordinateReadout = gPrompts.shownKind;
      ShowCursorCoordinates(reinterpret_cast<const ModelPoint*>(gPrompts.typedValues),
                            point ? point : readOut ? &gPrompts.shownOrigin : nullptr, 0);
      gCoordinateReadout = kind;
    }
  });
  // Read before the next step empties the field.
  const std::string typed = entered ? FieldText(gPromptField) : std::string();
  InPalettePort([&] {
    if (gPromptField) {
      TEDeactivate(gPromptField);
      TESetText("", 0, gPromptField);
    }
    gPrompts.shownText.clear();
    if (gPrompts.transcript && !typed.empty()) {
      // The typed text stays at the end of the prompt line it answered.
      TEHandle t = gPrompts.transcript;
      const std::int32_t length = TEGetTextLength(t);
      // Steps back over the final CR LF, so the answer lands on the prompt's line rather than
      // below it.
      const std::int32_t at = gPrompts.lines > 0 ? std::max<std::int32_t>(0, length - 2) : length;
      TESetSelect(at, at, t);
      TEInsert(typed.data(), static_cast<std::int32_t>(typed.size()), t);
      PlaceInputField();
    }
  });
  if (text) std::snprintf(text, 256, "%s", typed.c_str());
  // From here readouts return at once, until a new entry sets a kind.
  gCoordinateReadout = 0;
  gPrompts.shownKind = 0;
}

void RestoreCoordinateEntryMode() { gPromptTracking = gPromptTrackingDefault; }

// Null leaves the origin as it was.
void SetRelativeOrigin(const ModelPoint* point) {
  if (point) gRelativeOrigin = *point;
}

// Fills the Coordinates palette's three fields. The format comes from the unit settings, not from
// the prompts palette's check boxes, and defaults to 1, absolute world coordinates, when no unit
// format is set.
void ShowCoordinatesPalettePoint(const ModelPoint* origin, const ModelPoint* point) {
  if (!point) return;
  const std::uint8_t format = gCurrentUnitFormat ? gCurrentUnitFormat->coordinateDisplay : 1;
  const bool absolute = (format & 1) != 0;
  ModelPoint p = *point, o = origin ? *origin : ModelPoint{0, 0, 0};
  if (format & 6) {
    if (const ReferencePlane* plane = CurrentPlane()) {
      WorldToPlane(plane, &p, false);
      WorldToPlane(plane, &o, false);
    }
  }
  double values[3];
  bool angle[3] = {false, false, false};
  // No point of the plane under the cursor: the fields are left empty.
  const bool readable = Readable(point->x) && Readable(point->y) && Readable(point->z);
  if (format & 4) {
    const double dx = absolute ? p.x : p.x - o.x, dy = absolute ? p.y : p.y - o.y;
    values[0] = std::hypot(dx, dy);
    values[1] = std::atan2(dy, dx);
    values[2] = absolute ? p.z : p.z - o.z;
    angle[1] = true;
    if (readable) {
      // Remembered for a polar entry in which just one of the two is typed; an unreadable point
      // must not replace them.
      gTypedPolarDistance = values[0];
      gTypedPolarAngle = values[1];
    }
  } else {
    values[0] = absolute ? p.x : p.x - o.x;
    values[1] = absolute ? p.y : p.y - o.y;
    values[2] = absolute ? p.z : p.z - o.z;
  }
  for (std::int16_t i = 0; i < 3; ++i) {
    TEHandle field = gCoordinateFields[i];
    if (!field) continue;
    // A field being edited keeps what the user typed, with its caret at the end.
    if (gCoordinateFieldEdited && gCoordinateFieldIndex == i) {
      const std::int32_t end = TEGetTextLength(field);
      TESetSelect(end, end, field);
      continue;
    }
    char text[kUnitTextSize] = {};
    if (readable) FormatValue(values[i], text, angle[i], false);
    TESetText(text, static_cast<std::int32_t>(std::strlen(text)), field);
    // The field Tab moved to stays selected, so that typing replaces the value.
    if (gKeyFocus == 1 && gCurrentCoordinateField == &gCoordinateFields[i])
      TESetSelect(0, static_cast<std::int32_t>(std::strlen(text)), field);
    TEUpdate(nullptr, field);
  }
}

// Can be called again: the old fields are disposed of and the line count starts over. The
// transcript comes first because the input field's height is the line height measured from it. The
// final resize makes the check boxes and lays the fields out.
void CreatePromptFields(FloatingPalette* palette) {
  if (!palette || !palette->window) return;
  GrafPtr saved = CurrentPort();
  SetPort(palette->window);
  Rect port{};
  GetPortRect(&port, palette->window);
  const std::int32_t right = port.right - kBoxColumnWidth - 1;
  Rect view{port.left, port.top + gPrompts.topOffset, right, port.bottom};
  if (gPrompts.transcript) TEDispose(gPrompts.transcript);
  gPrompts.transcript = TENew(&view, &view);
  gPrompts.lines = 0;
  gPrompts.firstVisible = 0;
  if (gPrompts.transcript) {
    const std::int16_t height = TEGetLineHeight(gPrompts.transcript);
    if (height > 0) gPrompts.lineHeight = height;
  }
  Rect field{port.left, view.top, right, view.top + gPrompts.lineHeight};
  if (gPromptField) TEDispose(gPromptField);
  gPromptField = TENew(&field, &field);
  ResizePromptsPalette(palette);
  if (saved && saved != palette->window) SetPort(saved);
}

void LayoutPromptsPalette(FloatingPalette* palette) {
  if (!palette || !palette->window || !gPrompts.transcript) return;
  InPalettePort([&] {
    Rect port{};
    GetPortRect(&port, palette->window);
    Rect view{port.left, port.top + gPrompts.topOffset, gPrompts.column.left - 1, port.bottom};
    TESetViewRect(gPrompts.transcript, &view);
    Rect dest = view;
    // Raises the text by the rows scrolled away, so a new layout keeps its place: with row 3 on
    // top and lines of 12, the destination starts 36 pixels above the view.
    dest.top -= gPrompts.firstVisible * gPrompts.lineHeight;
    TESetDestRect(gPrompts.transcript, &dest);
    PlaceInputField();
    SetPromptsScrollRange();
  });
}

// Sets the clip of the current port and neither switches ports nor restores the old clip, so both
// are up to the caller. Until the check box column has been laid out, the text takes the full
// width.
void ClipToPromptsText() {
  WindowPtr palette = PaletteWindow();
  if (!palette) return;
  Rect port{};
  GetPortRect(&port, palette);
  const std::int32_t right = gPrompts.column.right > gPrompts.column.left ? gPrompts.column.left : port.right;
  Rect text{port.left, port.top + gPrompts.topOffset, right, port.bottom};
  ClipRect(&text);
}

void DrawPromptSeparators() {
  InPalettePort([] {
    if (gPrompts.column.right <= gPrompts.column.left) return;
    ForeColor(blackColor);
    DrawingHooks.MoveTo(gCurrentPortDC, gPrompts.column.left, gPrompts.column.top, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, gPrompts.column.left, gPrompts.column.bottom);
  });
}

// Points at the palette's own array of four. The handles in it are replaced at each resize, so
// they should be read afresh rather than kept.
const ControlHandle* PromptCheckBoxes() { return gPrompts.boxes; }

void DrawPromptsPalette(std::int16_t) {
  InPalettePort([] {
    if (gPrompts.transcript) {
      Rect view{};
      TEGetViewRect(gPrompts.transcript, &view);
      TEUpdate(&view, gPrompts.transcript);
    }
    // The input field lies over the transcript's last row, so it is drawn after it.
    if (gPromptField) {
      Rect view{};
      TEGetViewRect(gPromptField, &view);
      TEUpdate(&view, gPromptField);
    }
  });
  DrawPromptSeparators();
}

// Positive pixels move the text up, towards later lines. firstVisible and the scroll bar are not
// touched here; the caller updates them to match.
void ScrollPrompts(std::int16_t pixels) {
  InPalettePort([&] {
    if (gPrompts.transcript && pixels) TEScroll(0, -pixels, gPrompts.transcript);
    CheckBoxLabel();
    // The input field follows the last line.
    if (pixels) PlaceInputField();
  });
}

void TrackPromptsScroll(ControlHandle control, std::int16_t part) {
  if (!control) return;
  // A page is one line less than the view holds, so 8 visible lines move by 7 and one stays in
  // sight for orientation.
  const std::int16_t page = std::max<std::int16_t>(1, static_cast<std::int16_t>(VisibleLines() - 1));
  std::int16_t delta = 0;
  switch (part) {
    case inUpButton: delta = -1; break;
    case inDownButton: delta = 1; break;
    case inPageUp: delta = static_cast<std::int16_t>(-page); break;
    case inPageDown: delta = page; break;
    default: return;
  }
  const std::int16_t old = GetControlValue(control);
  // Held between 0 and scrollMax; at either end the value does not change and the return below
  // skips the scroll.
  const std::int16_t value = static_cast<std::int16_t>(std::clamp<int>(old + delta, 0, gPrompts.scrollMax));
  if (value == old) return;
  SetControlValue(control, value);
  ScrollPrompts(static_cast<std::int16_t>((value - old) * gPrompts.lineHeight));
  gPrompts.firstVisible = value;
}

void ClickPromptsPalette(const EventRecord* event) {
  FloatingPalette* record = PaletteRecord();
  if (!event || !record || !record->window) return;
  CommitActivePaletteEdit(kPromptsPalette);
  InPalettePort([&] {
    Point local = event->where;
    GlobalToLocal(&local);
    KeyMap keys;
    GetKeys(keys);
    ControlHandle control = nullptr;
    const std::int16_t part = FindControl(local, record->window, &control);
    if (control && control == record->scrollBar) {
      const std::int16_t old = GetControlValue(control);
      if (part == inThumb) {
        // The thumb is tracked without an action, so the text moves once, by the full difference,
        // after the button is released. Arrows and page areas scroll while held, through
        // TrackPromptsScroll, which updates firstVisible itself.
        TrackControl(control, local, nullptr);
        const std::int16_t value = GetControlValue(control);
        ScrollPrompts(static_cast<std::int16_t>((value - old) * gPrompts.lineHeight));
        gPrompts.firstVisible = value;
      } else {
        TrackControl(control, local, TrackPromptsScroll);
      }
      return;
    }
    int box = -1;
    for (int i = 0; i < 4; ++i)
      if (control && control == gPrompts.boxes[i]) box = i;
    if (box >= 0) {
      // A zero result means the button was released outside the box, and the click changes
      // nothing.
      if (!TrackControl(control, local, nullptr)) return;
      if (box == 3) {
        gPromptTrackingDefault = gPromptTrackingDefault ? 0 : 1;
        gPromptTracking = gPromptTracking ? 0 : 1;
        ResetPromptsCheckBoxes();
        return;
      }
      // Boxes 0, 1 and 2 flip bits 1, 2 and 4 of the format, so a click on box 2 turns polar on or
      // off.
      gPromptCoordinateFormat = static_cast<std::uint8_t>(gPromptCoordinateFormat ^ (1u << box));
      ResetPromptsCheckBoxes();
      ShowToolPrompt(-2, -2);
      if (gPromptTracking && gToolInputActive) gPromptTracking = gPromptTrackingDefault;
      char text[256] = {};
      ReadInputField(text);
      if (!IsBlank(text)) {
        const std::uint8_t kind = gCoordinateReadout;
        ParseTypedCoordinates(text);
        gCoordinateReadout = kind;
        // Declares the field's text the last readout; otherwise the call below would take it for
        // typing and leave it unchanged.
        gPrompts.shownText = FieldText(gPromptField);
        ShowCursorCoordinates(reinterpret_cast<const ModelPoint*>(gPrompts.typedValues), nullptr, 1);
      }
      // The values were parsed just to be shown again, so they must not be taken as entered input.
      gPrompts.typedKind = 0;
      return;
    }
    // Tests one bit of the key map: code 34 is bit 2 of byte 4. Clicks on the scroll bar or a
    // check box have returned before this point.
    if ((keys[kKeyCtrlShift >> 3] >> (kKeyCtrlShift & 7)) & 1) {
      RunDialog(kPromptUnitsDialog);
      return;
    }
    if (gPromptField) {
      Rect field{};
      TEGetViewRect(gPromptField, &field);
      // When the field is out of sight its rectangle is empty, so no point passes this test.
      if (local.h >= field.left && local.h < field.right && local.v >= field.top && local.v < field.bottom) {
        // A click into the field takes the keys from the Coordinates palette's field.
        ReleaseCoordinateField();
        TEActivate(gPromptField);
        if (gCoordinateReadout) TEClick(local, (event->modifiers & shiftKey) != 0, gPromptField);
      }
    }
  });
}

// Rebuilds the check box column for the window's new size and then lays out the text beside it. At
// a width of 200 the column runs from 160 to 185 and the boxes from 161 to 175.
void ResizePromptsPalette(FloatingPalette* palette) {
  if (!palette || !palette->window) return;
  InPalettePort([&] {
    Rect port{};
    GetPortRect(&port, palette->window);
    const std::int32_t width = port.right - port.left, height = port.bottom - port.top;
    const std::int32_t top = gPrompts.topOffset;
    if (height < top + 48) {
      ScrollToLast();
      Rect below{port.left, port.top + top, port.right, port.bottom};
      InvalRect(&below);
    }
    static const unsigned char kNoTitle[1] = {0};
    const std::int32_t left = width - 39;
    const std::int32_t tops[4] = {top + 2, top + 17, top + 32, top + 54};
    for (int i = 0; i < 4; ++i) {
      // The boxes are replaced, not moved. The new ones start unchecked, which is why
      // ResetPromptsCheckBoxes has to follow.
      if (gPrompts.boxes[i]) DisposeControl(gPrompts.boxes[i]);
      Rect r{left, tops[i], left + kBoxSize, tops[i] + kBoxSize};
      gPrompts.boxes[i] = NewControl(palette->window, &r, kNoTitle, true, 0, 0, 1, checkBoxProc, i);
    }
    // Has to be set before LayoutPromptsPalette, which ends the transcript one pixel left of this
    // column.
    gPrompts.column = Rect{width - kBoxColumnWidth, top, width - 15, height};
    ResetPromptsCheckBoxes();
  });
  LayoutPromptsPalette(palette);
  DrawPromptSeparators();
}

void SetPromptsScrollRange() {
  FloatingPalette* record = PaletteRecord();
  if (!record || !record->scrollBar) return;
  // The range goes in before the value, so that the value is held to the new limits and not to the
  // old ones.
  SetControlMinimum(record->scrollBar, 0);
  SetControlMaximum(record->scrollBar, gPrompts.scrollMax);
  // The thumb stands at the first line shown, wherever the transcript scrolled itself to.
  SetControlValue(record->scrollBar, gPrompts.firstVisible);
}

void ResetPromptsCheckBoxes() {
  const std::uint8_t format = gPromptCoordinateFormat;
  // Boxes 1 and 2 show their bits inverted: format 5 checks box 0 for the absolute bit, checks box
  // 1 because bit 2 is clear, and leaves box 2 empty because bit 4 is set.
  const std::int16_t values[4] = {static_cast<std::int16_t>(format & 1), static_cast<std::int16_t>((format & 2) ? 0 : 1),
                                  static_cast<std::int16_t>((format & 4) ? 0 : 1), gPromptTracking};
  for (int i = 0; i < 4; ++i)
    if (gPrompts.boxes[i]) SetControlValue(gPrompts.boxes[i], values[i]);
  // Polar values are measured in the plane whatever bit 2 says, so box 1 has no effect then and is
  // made inactive (255).
  if (gPrompts.boxes[1]) HiliteControl(gPrompts.boxes[1], (format & 4) ? 255 : 0);
}

TEHandle PromptTranscript() { return gPrompts.transcript; }

void DisposePromptFields() {
  if (gPrompts.transcript) TEDispose(gPrompts.transcript);
  if (gPromptField) TEDispose(gPromptField);
  // Returns all state to its defaults, line height and stored input included. gPromptField lives
  // outside it and is cleared separately, since the other functions test it for null before use.
  gPrompts = PromptsState{};
  gPromptField = nullptr;
}
