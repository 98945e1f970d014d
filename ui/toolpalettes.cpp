/*
 * Holds the tool palettes as one array whose group entries refer to other palettes in it by index.
 * A text menu file is parsed into a fresh array, which replaces the old one only when it is wholly
 * valid; then availability is reset, the tools are counted and each group of the two main sets
 * gets a shown choice. An entry's state carries the highlight in its sign, while separate fields
 * hold removal and dimming. Selection, the active-tool globals and the per-window strip slots work
 * on those states. Removed tools travel to and from disk as a small binary block, and the cached
 * counts must be refreshed after availability changes.
 */
#include "ui/toolpalettes.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/appsettings.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/streams.h"
#include "files/filedialogs.h"
#include "files/supportfiles.h"
#include "model/activetool.h"
#include "model/picks.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/stdfile.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"

// Owned here and replaced as a whole by ReadIconsMenu, so a pointer to a palette or entry must not
// be kept across a reload.
ToolPalette* gToolPalettes = nullptr;
std::int16_t gToolPaletteCount = 0;
std::int16_t gWindowStripPaletteIndex = 0;
std::int16_t gMainToolPaletteIndex = kModelingToolSet;
// A last index below the first makes the range empty, so no code is locked at the start.
LockedStripCodes gLockedStripCodes = {"FGHIJOklyx", 0, -1};
std::int16_t gToolOptionsResult = 0;

namespace {

constexpr std::int16_t kPaletteNames = 1026;
constexpr std::int16_t kSupportIconsMenu = 15;
constexpr std::int16_t kIconsMenuRow = -5;
constexpr std::int16_t kMenuFileRow = -8;
constexpr std::int16_t kSupportMenuFile = 7;
constexpr std::int16_t kMissingIconsMenuList = 1040;
constexpr std::int16_t kMissingIconsMenuIndex = 173;
constexpr std::int16_t kMessageAlert = 2000;
constexpr std::int16_t kSaveMenuFileFailed = 31;
constexpr std::int16_t kLoadMenuFileFailed = 32;
constexpr std::int16_t kMemoryFull = -108;
// The shortest entry line ("0 0 0 0 0"), for bounding counts read from the file.
constexpr std::size_t kShortestEntry = 9;

// GetIndString fills a Pascal string: the first byte is the length and the characters follow it.
std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The sign of a state is the highlight and its size the kind of entry, so negating a state
// switches the highlight without losing the kind.
bool IsHighlighted(const ToolEntry& e) { return e.state < 0; }
bool IsShownChoice(const ToolEntry& e) { return e.state == kShownEntry || e.state == -kShownEntry; }

WindowRecord* WindowAt(std::int16_t window) {
  if (window < 0 || !gWindowRecords || window >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[window];
}

// A group entry's palette, none when the entry is a tool or names nothing.
ToolPalette* GroupOf(const ToolEntry& e) { return e.state == kGroupEntry ? PaletteAt(e.toolId) : nullptr; }

// Looks at the entries themselves, not at the cached availableCount, so the answer holds even
// before a recount.
bool AnyAvailable(const ToolPalette& p) {
  for (std::int16_t i = 0; i < p.entryCount; ++i)
    if (p.entries[i].available) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Reading the icons-menu file: numbers as formatted scanning reads them, line ends CR, LF or
// CR LF; running out of file where more is needed makes the file unusable.

struct MenuReader {
  // The text needs no closing zero, because each read is checked against end first.
  const char* p;
  const char* end;

  static bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

  // Crosses line ends while searching, so any text may stand before an equals sign, but a missing
  // sign makes the search run on into later lines.
  bool SkipPast(char c) {
    while (p < end && *p != c) ++p;
    if (p == end) return false;
    ++p;
    return true;
  }
  // Past the next line end; false at the end of the file.
  bool SkipLine() {
    while (p < end && *p != '\r' && *p != '\n') ++p;
    if (p == end) return false;
    // CR LF is taken as one line end, so that one call passes exactly one line.
    if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
    ++p;
    return true;
  }
  bool AtEnd() const { return p == end; }
  std::size_t Remaining() const { return static_cast<std::size_t>(end - p); }
  // White space, an optional sign, digits; false (nothing taken but the white space and
  // the sign) when no digit follows or the value leaves the range.
  bool Number(long lowest, long highest, long* value) {
    while (p < end && Space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
      negative = *p == '-';
      ++p;
    }
    if (p == end || *p < '0' || *p > '9') return false;
    long v = 0;
    bool overflow = false;
    while (p < end && *p >= '0' && *p <= '9') {
      // Testing before the multiplication keeps v at 999999999 or less, which fits a 32-bit long.
      // With 1234567890, v is 123456789 when the tenth digit comes, so overflow is set; the loop
      // still consumes the remaining digits.
      if (v < 100000000L) v = v * 10 + (*p - '0');
      else overflow = true;
      ++p;
    }
    if (negative) v = -v;
    if (overflow || v < lowest || v > highest) return false;
    *value = v;
    return true;
  }
  // On failure the caller's value stays as it was.
  bool Short(std::int16_t* value) {
    long v = 0;
    if (!Number(-32768, 32767, &v)) return false;
    *value = static_cast<std::int16_t>(v);
    return true;
  }
};

// Also frees a half-built array: the array comes from cleared memory, so a palette not yet reached
// has a null entries pointer.
void FreePaletteArray(ToolPalette* palettes, std::int16_t count) {
  if (!palettes) return;
  for (std::int16_t i = 0; i < count; ++i)
    if (palettes[i].entries) DisposePtr(reinterpret_cast<Ptr>(palettes[i].entries));
  DisposePtr(reinterpret_cast<Ptr>(palettes));
}

// Reads the palette count, then for each palette its index, entry count, kind and optional name
// index, followed by one line per entry. The caller owns the array handed out; on any failure out
// stays null, outCount 0, and everything allocated here is freed.
std::int16_t ParseMenu(MenuReader& in, ToolPalette** out, std::int16_t* outCount) {
  *out = nullptr;
  *outCount = 0;
  std::int16_t count = 0;
  if (!in.SkipPast('=') || !in.Short(&count)) return kDamagedDataCode;
  // Each palette needs three "=" at least.
  if (count < 1 || static_cast<std::size_t>(count) * 3 > in.Remaining()) return kDamagedDataCode;
  if (!in.SkipLine()) return kDamagedDataCode;
  auto* palettes = reinterpret_cast<ToolPalette*>(NewPtrClear(sizeof(ToolPalette) * static_cast<std::size_t>(count)));
  if (!palettes) return kMemoryFull;
  // Palettes may come in any order, but an index must not repeat. With count headers and no
  // repeats, each slot of the array is filled exactly once.
  std::vector<bool> seen(static_cast<std::size_t>(count), false);
  std::int16_t code = 0;
  for (std::int16_t n = 0; n < count && !code; ++n) {
    long index = 0;
    std::int16_t entries = 0;
    std::int16_t kind = 0;
    std::int16_t nameIndex = 1;
    // The order of the tests matters: Number limits index to 0 to count - 1 before it subscripts
    // seen. The entry count is bounded by the bytes left at four bytes an entry, so with 400 bytes
    // remaining more than 100 entries are refused before memory is asked for.
    if (!in.SkipPast('=') || !in.Number(0, count - 1, &index) || seen[static_cast<std::size_t>(index)] ||
        !in.SkipPast('=') || !in.Short(&entries) || entries < 0 ||
        static_cast<std::size_t>(entries) > in.Remaining() / (kShortestEntry / 2) || !in.SkipPast('=') ||
        !in.Short(&kind)) {
      code = kDamagedDataCode;
      break;
    }
    seen[static_cast<std::size_t>(index)] = true;
    // A name index that is not there leaves the default name.
    const char* before = in.p;
    if (!in.Short(&nameIndex)) {
      nameIndex = 1;
      if (in.p > before && (in.p[-1] == '-' || in.p[-1] == '+')) --in.p;
    }
    // The file's last line may lack a line end. A palette header is that last line only when the
    // final palette has no entries.
    bool lastLine = n == count - 1 && entries == 0;
    if (!in.SkipLine() && !lastLine) {
      code = kDamagedDataCode;
      break;
    }
    ToolPalette& p = palettes[index];
    p.kind = kind;
    // Cleared memory would leave 0 here, which the redraw code would take for a real floating
    // palette; a negative value means not torn off.
    p.floatingPalette = -1;
    std::string name = ListText(kPaletteNames, nameIndex);
    // Leaves room for the closing zero, which the copy below includes.
    if (name.size() > kPaletteNameSize - 1) name.resize(kPaletteNameSize - 1);
    std::memcpy(p.name, name.c_str(), name.size() + 1);
    if (entries > 0) {
      p.entries = reinterpret_cast<ToolEntry*>(NewPtrClear(sizeof(ToolEntry) * static_cast<std::size_t>(entries)));
      if (!p.entries) {
        code = kMemoryFull;
        break;
      }
    }
    // Counts the entries kept, so that dropped ones leave no gap. If the second of three icons is
    // missing, the third entry lands at index 1 and entryCount becomes 2. Entry indexes elsewhere,
    // including those in the saved palette state, refer to this closed-up order.
    std::int16_t kept = 0;
    for (std::int16_t e = 0; e < entries; ++e) {
      std::int16_t state = 0, toolId = 0, color = 0, dialog = 0;
      long icon = 0;
      // The fields of a line are state, icon, tool id, color and options dialog. They go into
      // locals first, so a damaged line never leaves a partly filled entry.
      if (!in.Short(&state) || !in.Number(-2147483647L - 1, 2147483647L, &icon) || !in.Short(&toolId) ||
          !in.Short(&color) || !in.Short(&dialog)) {
        code = kDamagedDataCode;
        break;
      }
      bool last = n == count - 1 && e == entries - 1;
      if (!in.SkipLine() && !last) {
        code = kDamagedDataCode;
        break;
      }
      ToolEntry& entry = p.entries[kept];
      entry = ToolEntry{};
      entry.state = state;
      entry.toolId = toolId;
      entry.color = static_cast<std::uint16_t>(color);
      entry.optionsDialog = dialog;
      entry.available = 1;
      // Only the low 16 bits of the number count as the resource id: 65664 becomes 128.
      auto iconId = static_cast<std::int16_t>(icon);
      // A group entry has no icon of its own, and its toolId is a palette index.
      if (state != kGroupEntry) {
        entry.icon = GetIcon(iconId);
        // The second icon's id lies 1000 above the first, so 200 goes with 1200. Its absence does
        // not drop the entry; only a missing first icon does.
        if (kind == kStripGroupKind) entry.secondIcon = GetIcon(static_cast<std::int16_t>(iconId + 1000));
        // A tool whose icon is missing is dropped, with both its icon references.
        if (!entry.icon) {
          entry = ToolEntry{};
          continue;
        }
      }
      ++kept;
    }
    p.entryCount = kept;
  }
  // Every group names a palette of the set.
  for (std::int16_t i = 0; i < count && !code; ++i)
    for (std::int16_t e = 0; e < palettes[i].entryCount; ++e)
      if (palettes[i].entries[e].state == kGroupEntry &&
          (palettes[i].entries[e].toolId < 0 || palettes[i].entries[e].toolId >= count))
        code = kDamagedDataCode;
  // The group check has to wait until all palettes are read, since a group may name a palette that
  // comes later in the file.
  if (code) {
    FreePaletteArray(palettes, count);
    return code;
  }
  *out = palettes;
  *outCount = count;
  return 0;
}

// Replaces %s by hand instead of using the resource text as a format string, so other percent
// signs in the message come out as they are.
void ShowIconsMenuMessage(const char* name) {
  std::string message = ListText(kMissingIconsMenuList, kMissingIconsMenuIndex);
  std::string text;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 's') {
      text += name;
      ++i;
    } else {
      text += message[i];
    }
  }
  // 255 characters are the most that a Pascal string's length byte can describe.
  if (text.size() > 255) text.resize(255);
  SetAlertText(text.c_str());
  RunDialog(kMessageAlert);
  EmptyParamTexts();
}

// The redraw of one entry's cell wherever the palette is shown in a port.
void RedrawEntry(WindowPtr port, const Rect* rect, std::int16_t palette, std::int16_t entry, std::int16_t fromStart) {
  // The caller's port is put back afterwards, so a redraw in another window does not change where
  // the caller draws next.
  GrafPtr saved = CurrentPort();
  SetPort(port);
  DrawToolPalette(palette, rect, entry, fromStart);
  SetPort(saved);
}

// A torn-off palette showing the group palette, redrawn whole.
void RedrawTornOff(std::int16_t palette) {
  ToolPalette* p = PaletteAt(palette);
  if (p && p->floatingPalette >= 0) InvalidatePaletteContent(p->floatingPalette);
}

// The folder path and name are joined with no separator added, so the path has to bring its own.
// An empty result means that the folder could not be resolved.
std::string FolderFilePath(std::int16_t folder, const std::string& name) {
  char path[512];
  if (GetWorkingDirPath(path, folder) != noErr) return std::string();
  return win32::HostPath(std::string(path) + name);
}

}  // namespace

// The one bounds check for palette numbers: a bad index, or no palettes loaded, gives null.
// Callers can therefore pass ids straight from entries or files, but must test the result.
ToolPalette* PaletteAt(std::int16_t palette) {
  if (!gToolPalettes || palette < 0 || palette >= gToolPaletteCount) return nullptr;
  return &gToolPalettes[palette];
}

// Clearing both pointer and count makes a second call harmless and lets PaletteAt answer null
// until a new set is in place.
void FreeToolPalettes() {
  FreePaletteArray(gToolPalettes, gToolPaletteCount);
  gToolPalettes = nullptr;
  gToolPaletteCount = 0;
}

// Parses into a new array first, so a damaged file or a lack of memory leaves the present palettes
// untouched.
std::int16_t ReadIconsMenu(const char* bytes, std::size_t size) {
  MenuReader in{bytes, bytes + size};
  ToolPalette* palettes = nullptr;
  std::int16_t count = 0;
  std::int16_t code = ParseMenu(in, &palettes, &count);
  if (code) return code;
  FreeToolPalettes();
  gToolPalettes = palettes;
  gToolPaletteCount = count;
  // Called only to mark every tool available; in this mode it returns -2, which is no error here.
  ReadPaletteState(0, nullptr);
  CountAllPaletteTools();
  EnsureVisiblePopoutChoices();
  return 0;
}

// The program cannot run without this file: every failure, from opening to parsing, ends in
// FatalError.
void LoadIconsMenuFile() {
  gMainToolPaletteIndex = kModelingToolSet;
  std::FILE* stream = nullptr;
  char name[256] = {0};
  // Binary: the lines may end in CR, LF or CR LF.
  std::int16_t code = OpenSupportFile(kIconsMenuRow, kSupportIconsMenu, gSupportFolder, kMissingIconsMenuList,
                                      kMissingIconsMenuIndex, &stream, "rb", nullptr, name, 1);
  if (code || !stream) FatalError(code ? code : kNotFoundCode, kSupportIconsMenu);
  std::vector<char> bytes;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  code = failed ? kDamagedDataCode : ReadIconsMenu(bytes.data(), bytes.size());
  if (code == kMemoryFull) {
    ReportMemoryError(-1, -1);
    FatalError(code, kSupportIconsMenu);
  }
  if (code) {
    ShowIconsMenuMessage(name);
    FatalError(code, kSupportIconsMenu);
  }
}

// Stores the count that EntryAtPosition and PositionOfEntry read for groups. It must run again
// after a change of availability, or those two would place cells by the old count.
void CountPaletteTools(std::int16_t palette) {
  if (ToolPalette* p = PaletteAt(palette)) p->availableCount = CountShownEntries(palette);
}

void CountAllPaletteTools() {
  for (std::int16_t i = 0; i < gToolPaletteCount; ++i) CountPaletteTools(i);
}

// A group takes one cell however many tools it holds, and none when all of them are removed. Three
// tools with one removed, plus a group with something available, give 3.
std::int16_t CountShownEntries(std::int16_t palette) {
  ToolPalette* p = PaletteAt(palette);
  if (!p) return 0;
  std::int16_t shown = 0;
  for (std::int16_t i = 0; i < p->entryCount; ++i) {
    const ToolEntry& e = p->entries[i];
    if (e.state != kGroupEntry) {
      if (e.available) ++shown;
    } else if (ToolPalette* g = GroupOf(e)) {
      if (AnyAvailable(*g)) ++shown;
    }
  }
  return shown;
}

// Turns a cell position, counted from 0 over the shown entries, into an entry index. With entries
// available, removed, available, position 1 gives index 2. The result is -1 when fewer cells are
// shown.
std::int16_t EntryAtPosition(std::int16_t palette, std::int16_t position) {
  ToolPalette* p = PaletteAt(palette);
  if (!p || position < 0) return -1;
  std::int16_t shown = 0;
  for (std::int16_t i = 0; i < p->entryCount; ++i) {
    const ToolEntry& e = p->entries[i];
    ToolPalette* g = GroupOf(e);
    bool counts = e.state != kGroupEntry ? e.available != 0 : (g && g->availableCount > 0);
    // The counter rises only for entries that count, because the second operand is not evaluated
    // otherwise.
    if (counts && ++shown > position) return i;
  }
  return -1;
}

// The inverse of EntryAtPosition for a shown entry. An index outside the palette is clamped to its
// ends, and a hidden entry gives the position of the last shown one before it, or -1 when there is
// none.
std::int16_t PositionOfEntry(std::int16_t palette, std::int16_t entry) {
  ToolPalette* p = PaletteAt(palette);
  if (!p || p->entryCount == 0) return -1;
  std::int16_t last = entry < 0 ? 0 : (entry >= p->entryCount ? static_cast<std::int16_t>(p->entryCount - 1) : entry);
  std::int16_t shown = 0;
  for (std::int16_t i = 0; i <= last; ++i) {
    const ToolEntry& e = p->entries[i];
    ToolPalette* g = GroupOf(e);
    if (e.state != kGroupEntry ? e.available != 0 : (g && g->availableCount > 0)) ++shown;
  }
  return static_cast<std::int16_t>(shown - 1);
}

// Compares character codes with tool ids over an inclusive range. With first 0 and last 2 the
// codes F, G and H lock the ids 70, 71 and 72. The limits in the loop keep a bad range inside the
// ten codes.
bool IsStripCodeLocked(std::int16_t toolId) {
  for (int i = gLockedStripCodes.first; i <= gLockedStripCodes.last && i >= 0 && i < 10; ++i)
    if (static_cast<unsigned char>(gLockedStripCodes.codes[i]) == toolId) return true;
  return false;
}

// Searches in palette order and one level down into groups; the first match wins. A group entry's
// own toolId is never compared, since it is a palette index that could equal a tool's id.
ToolEntry* FindPaletteEntry(std::int16_t palette, std::int16_t toolId) {
  ToolPalette* p = PaletteAt(palette);
  if (!p) return nullptr;
  for (std::int16_t i = 0; i < p->entryCount; ++i) {
    ToolEntry& e = p->entries[i];
    if (e.state != kGroupEntry) {
      if (e.toolId == toolId) return &e;
    } else if (ToolPalette* g = GroupOf(e)) {
      for (std::int16_t k = 0; k < g->entryCount; ++k)
        if (g->entries[k].toolId == toolId) return &g->entries[k];
    }
  }
  return nullptr;
}

bool ToolsShareGroup(std::int16_t palette, std::int16_t toolIdA, std::int16_t toolIdB) {
  if (toolIdA == toolIdB) return true;
  ToolPalette* p = PaletteAt(palette);
  if (!p) return false;
  for (std::int16_t i = 0; i < p->entryCount; ++i) {
    const ToolEntry& e = p->entries[i];
    if (e.state != kGroupEntry) {
      // A tool standing directly in the palette belongs to no group, so meeting either id here
      // settles the answer.
      if (e.toolId == toolIdA || e.toolId == toolIdB) return false;
      continue;
    }
    ToolPalette* g = GroupOf(e);
    if (!g) continue;
    bool a = false, b = false;
    for (std::int16_t k = 0; k < g->entryCount; ++k) {
      a = a || g->entries[k].toolId == toolIdA;
      b = b || g->entries[k].toolId == toolIdB;
    }
    if (a && b) return true;
  }
  return false;
}

// Switches the highlight of a tool, so a second call with the same shown tool turns it off again.
// A highlighted tool elsewhere in the palette is left alone; SetActiveToolsFromPalette settles
// such doubles.
void SelectPaletteTool(WindowPtr port, const Rect* rect, std::int16_t palette, std::int16_t toolId,
                       std::int16_t fromTopOrRight) {
  ToolPalette* p = PaletteAt(palette);
  if (!port || !p) return;
  // The strip is drawn in the current window, whatever port the caller had at hand.
  Rect where = rect ? *rect : Rect{0, 0, 0, 0};
  // An empty rectangle for the strip asks for the current window's own. Without such a window port
  // becomes null, and the state still changes but nothing is drawn.
  if (palette == gWindowStripPaletteIndex && (where.right <= where.left || where.bottom <= where.top)) {
    WindowRecord* w = WindowAt(gCurrentWindow);
    port = w ? w->window : nullptr;
    if (w) where = w->stripRect;
    fromTopOrRight = 0;
  }
  for (std::int16_t i = 0; i < p->entryCount; ++i) {
    ToolEntry& e = p->entries[i];
    if (e.state != kGroupEntry) {
      // A dimmed tool cannot be selected.
      if (e.dimCount || e.toolId != toolId) continue;
      e.state = static_cast<std::int16_t>(-e.state);
      if (port) RedrawEntry(port, &where, palette, i, fromTopOrRight);
      return;
    }
    ToolPalette* g = GroupOf(e);
    if (!g) continue;
    for (std::int16_t k = 0; k < g->entryCount; ++k) {
      ToolEntry& choice = g->entries[k];
      if (choice.dimCount || choice.toolId != toolId) continue;
      if (IsShownChoice(choice)) {
        choice.state = static_cast<std::int16_t>(-choice.state);
      } else {
        // Clearing the whole group first keeps a single shown choice in it, the one that the
        // group's cell stands for.
        for (std::int16_t j = 0; j < g->entryCount; ++j) g->entries[j].state = kToolEntry;
        choice.state = -kShownEntry;
      }
      // The cell to redraw is the group's own in the outer palette, hence i and not k.
      if (port) RedrawEntry(port, &where, palette, i, fromTopOrRight);
      RedrawTornOff(e.toolId);
      return;
    }
  }
}

// Derives the active-tool globals from the highlighted entries and removes surplus highlights on
// the way. The first highlighted tool in palette order becomes active, while the modifier groups
// keep one highlight each and do not compete for it.
void SetActiveToolsFromPalette(std::int16_t palette) {
  ToolPalette* p = PaletteAt(palette);
  if (!p) return;
  std::int16_t active = 0;
  bool found = false;
  std::int16_t objectType = -1, pickLevel = -1, copyMode = -1;
  for (std::int16_t i = 0; i < p->entryCount; ++i) {
    ToolEntry& e = p->entries[i];
    if (e.state == kGroupEntry) {
      ToolPalette* g = GroupOf(e);
      if (!g) continue;
      std::int16_t group = e.toolId;
      // Six palette numbers are modifier groups, in pairs: 6 and 19 set the object type, 13 and 26
      // the pick level, 15 and 28 the copy mode.
      bool modifier = group == 6 || group == 19 || group == 13 || group == 26 || group == 15 || group == 28;
      bool chosen = false;
      for (std::int16_t k = 0; k < g->entryCount; ++k) {
        ToolEntry& c = g->entries[k];
        if (!c.available || !IsHighlighted(c)) continue;
        if (modifier) {
          if (chosen) {
            c.state = static_cast<std::int16_t>(-c.state);
            continue;
          }
          chosen = true;
          c.state = -kShownEntry;
          // The object type is the tool id itself, while the other two subtract a base: id 261
          // gives pick level 1, and id 282 gives copy mode 2.
          if (group == 6 || group == 19) objectType = c.toolId;
          else if (group == 13 || group == 26) pickLevel = static_cast<std::int16_t>(c.toolId - 260);
          else copyMode = static_cast<std::int16_t>(c.toolId - 280);
        } else if (!found) {
          found = true;
          active = c.toolId;
        } else {
          // Negating instead of resetting takes off the highlight but leaves this entry the
          // group's shown choice.
          c.state = static_cast<std::int16_t>(-c.state);
        }
      }
      continue;
    }
    if (!e.available || !IsHighlighted(e)) continue;
    if (found) {
      e.state = static_cast<std::int16_t>(-e.state);
    } else {
      found = true;
      active = e.toolId;
    }
  }
  // With nothing highlighted the active tool becomes -1, whereas the three modifier globals below
  // keep their old values unless a choice was found.
  gActiveToolId = found ? active : static_cast<std::int16_t>(-1);
  if (objectType >= 0) gShapeObjectType = objectType;
  if (pickLevel >= 0) gCurrentPickLevel = pickLevel;
  if (copyMode >= 0) gTransformCopyMode = copyMode;
}

// Gives each group of the two main sets that still has an available tool a shown choice among
// those tools, as the shown one may have been removed.
void EnsureVisiblePopoutChoices() {
  for (std::int16_t set : {kModelingToolSet, kDraftingToolSet}) {
    ToolPalette* p = PaletteAt(set);
    if (!p) continue;
    for (std::int16_t i = 0; i < p->entryCount; ++i) {
      ToolPalette* g = GroupOf(p->entries[i]);
      if (!g || !AnyAvailable(*g)) continue;
      bool removedWasHighlighted = false;
      bool visible = false;
      for (std::int16_t k = 0; k < g->entryCount; ++k) {
        ToolEntry& c = g->entries[k];
        if (!c.available && IsShownChoice(c)) {
          // Remembers a removed choice's highlight before its state is reset. If entry 0 was shown
          // and highlighted but is now removed, and no other is shown, the first available entry
          // takes over both.
          removedWasHighlighted = removedWasHighlighted || c.state < 0;
          c.state = kToolEntry;
        }
      }
      for (std::int16_t k = 0; k < g->entryCount; ++k)
        if (g->entries[k].available && IsShownChoice(g->entries[k])) visible = true;
      if (visible) continue;
      for (std::int16_t k = 0; k < g->entryCount; ++k) {
        if (!g->entries[k].available) continue;
        g->entries[k].state = removedWasHighlighted ? -kShownEntry : kShownEntry;
        break;
      }
    }
  }
}

// Covers every palette, both ends of the range included. Tools already dimmed keep their count, so
// repeated calls do not add up as they do in DimPaletteTool, and nothing is redrawn.
void DimToolRange(std::int16_t first, std::int16_t last) {
  for (std::int16_t i = 0; i < gToolPaletteCount; ++i) {
    ToolPalette* p = PaletteAt(i);
    if (!p) continue;
    for (std::int16_t k = 0; k < p->entryCount; ++k) {
      ToolEntry& e = p->entries[k];
      if (e.state != kGroupEntry && e.toolId >= first && e.toolId <= last && !e.dimCount) e.dimCount = 1;
    }
  }
}

// Adds delta to a dim count, so nested dimming needs as many releases. A toolId of -1 applies to
// all tools of the palette and its groups; any other id stops at its first match.
void DimPaletteTool(std::int16_t palette, std::int16_t toolId, std::int16_t delta, std::int16_t redraw) {
  ToolPalette* p = PaletteAt(palette);
  if (!p) return;
  bool changed = false;
  bool done = false;
  auto dim = [&](ToolEntry& e) {
    if (done || (toolId != -1 && e.toolId != toolId)) return false;
    // Works modulo 256 and stores 0 for results from 128 up. A release too many, 0 with delta -1,
    // gives 255 and so stays at 0 instead of wrapping to a large count.
    unsigned value = (static_cast<unsigned>(e.dimCount) + static_cast<unsigned>(delta)) & 0xFF;
    e.dimCount = static_cast<std::uint8_t>(value >= 128 ? 0 : value);
    changed = true;
    if (toolId != -1) done = true;
    return true;
  };
  for (std::int16_t i = 0; i < p->entryCount && !done; ++i) {
    ToolEntry& e = p->entries[i];
    if (e.state != kGroupEntry) {
      dim(e);
      continue;
    }
    ToolPalette* g = GroupOf(e);
    if (!g) continue;
    bool first = true;
    for (std::int16_t k = 0; k < g->entryCount && !done; ++k) {
      // Only the group's first change invalidates its torn-off palette, since one invalidation
      // covers the whole content.
      if (dim(g->entries[k]) && first) {
        first = false;
        if (redraw && g->floatingPalette >= 0) InvalidatePaletteContent(g->floatingPalette);
      }
    }
  }
  if (!redraw || !changed) return;
  if (palette == gWindowStripPaletteIndex) {
    if (WindowRecord* w = WindowAt(gCurrentWindow); w && w->window) {
      // InvalRect works on the current port, so the window has to be made current first.
      GrafPtr saved = CurrentPort();
      SetPort(w->window);
      InvalRect(&w->stripRect);
      SetPort(saved);
    }
  }
  if (palette == kModelingToolSet || palette == kDraftingToolSet) InvalidatePaletteContent(kToolsPalette);
  if (p->floatingPalette >= 0) InvalidatePaletteContent(p->floatingPalette);
}

// The strip palette is shared by all windows, so its states are copied into the window's record
// here and brought back by LoadWindowStripState. For a group the slot holds the index of the shown
// choice and that choice's signed state.
void SaveWindowStripState(std::int16_t window) {
  WindowRecord* w = WindowAt(window);
  ToolPalette* strip = PaletteAt(gWindowStripPaletteIndex);
  if (!w || !strip) return;
  for (std::int16_t i = 0; i < strip->entryCount && i < kStripSlots; ++i) {
    const ToolEntry& e = strip->entries[i];
    if (e.state != kGroupEntry) {
      w->stripStates[i] = e.state;
      continue;
    }
    ToolPalette* g = GroupOf(e);
    // A slot is left as it was when its group does not resolve or shows no choice.
    if (!g) continue;
    for (std::int16_t k = 0; k < g->entryCount; ++k) {
      if (!IsShownChoice(g->entries[k])) continue;
      w->stripChoices[i] = k;
      w->stripStates[i] = g->entries[k].state;
      break;
    }
  }
}

void LoadWindowStripState(std::int16_t window) {
  WindowRecord* w = WindowAt(window);
  ToolPalette* strip = PaletteAt(gWindowStripPaletteIndex);
  if (!w || !strip) return;
  for (std::int16_t i = 0; i < strip->entryCount && i < kStripSlots; ++i) {
    ToolEntry& e = strip->entries[i];
    // Slots come from project files too: only tool and shown states are taken.
    std::int16_t state = w->stripStates[i];
    if (e.state != kGroupEntry) {
      e.state = state == 1 || state == -1 || state == 2 || state == -2 ? state : kToolEntry;
      continue;
    }
    ToolPalette* g = GroupOf(e);
    if (!g) continue;
    // Resetting every choice first ensures that at most one is shown afterwards. A stored index
    // outside the group leaves none shown.
    for (std::int16_t k = 0; k < g->entryCount; ++k) g->entries[k].state = kToolEntry;
    std::int16_t choice = w->stripChoices[i];
    if (choice >= 0 && choice < g->entryCount)
      g->entries[choice].state = state == 2 || state == -2 ? state : kShownEntry;
  }
}

// ---------------------------------------------------------------------------------------------
// The palette-state block.

std::int16_t WritePaletteState(std::FILE* stream) {
  // The block is five header bytes, a 16-bit count and one byte pair for each removed tool, entry
  // before palette. Both indexes must fit a byte, which is why the loops stop at 256.
  if (!stream) return ioErr;
  std::size_t count = 0;
  for (std::int16_t p = 0; p < gToolPaletteCount && p < 256; ++p)
    for (std::int16_t e = 0; e < gToolPalettes[p].entryCount && e < 256; ++e)
      if (gToolPalettes[p].entries[e].state != kGroupEntry && !gToolPalettes[p].entries[e].available) ++count;
  // The final 1 tells the reader that the numbers after it are little-endian.
  const unsigned char head[5] = {0, 0, 0, 0, 1};
  errno = 0;
  if (std::fwrite(head, 1, sizeof head, stream) != sizeof head) return static_cast<std::int16_t>(errno ? errno : EIO);
  // The count is left out when nothing is removed; ReadPaletteState takes its absence to mean just
  // that.
  if (count == 0) return 0;
  auto* codes = reinterpret_cast<unsigned char*>(NewPtr(static_cast<std::int32_t>(2 + 2 * count)));
  if (!codes) return kMemoryFull;
  codes[0] = static_cast<unsigned char>(count & 0xFF);
  codes[1] = static_cast<unsigned char>(count >> 8);
  std::size_t at = 2;
  for (std::int16_t p = 0; p < gToolPaletteCount && p < 256; ++p) {
    for (std::int16_t e = 0; e < gToolPalettes[p].entryCount && e < 256; ++e) {
      const ToolEntry& entry = gToolPalettes[p].entries[e];
      // This must select the same entries as the counting loop above, because the buffer was sized
      // from that count.
      if (entry.state == kGroupEntry || entry.available) continue;
      codes[at++] = static_cast<unsigned char>(e);
      // Entry 3 of palette 2 is written as 3, 2, which the reader puts together as 0x0203.
      codes[at++] = static_cast<unsigned char>(p);
    }
  }
  errno = 0;
  bool written = std::fwrite(codes, 1, at, stream) == at;
  // Saved before DisposePtr, which might change errno.
  int error = errno;
  DisposePtr(reinterpret_cast<Ptr>(codes));
  return written ? 0 : static_cast<std::int16_t>(error ? error : EIO);
}

std::int16_t ReadPaletteState(std::int16_t mode, std::FILE* stream) {
  for (std::int16_t p = 0; p < gToolPaletteCount; ++p)
    for (std::int16_t e = 0; e < gToolPalettes[p].entryCount; ++e)
      if (gToolPalettes[p].entries[e].state != kGroupEntry) gToolPalettes[p].entries[e].available = 1;
  // Every tool is available again by now, whatever follows. Only mode -1 goes on to read; any
  // other mode is a plain reset, reported as -2.
  if (mode != -1) return -2;
  if (!stream) return 0;
  // Gives 0 for a plain end of file, so a block that stops before its count reads as nothing
  // removed, while a real read error returns its number.
  auto errorNumber = [&]() -> std::int16_t { return std::ferror(stream) ? static_cast<std::int16_t>(errno ? errno : EIO) : 0; };
  unsigned char head[5];
  errno = 0;
  if (std::fread(head, 1, sizeof head, stream) != sizeof head) return errorNumber();
  bool little = head[4] == 1;
  unsigned char countBytes[2];
  // The block ends its file: no count means that nothing is removed.
  if (std::fread(countBytes, 1, 2, stream) != 2) return errorNumber();
  std::size_t count = little ? (countBytes[0] | (countBytes[1] << 8)) : ((countBytes[0] << 8) | countBytes[1]);
  if (count == 0) return 0;
  // A count the file cannot hold is a list cut short, found before the list is allocated.
  const std::int64_t remaining = StreamBytesRemaining(stream);
  // A negative remainder skips this test, and the length check after the read then has to catch a
  // short list.
  if (remaining >= 0 && static_cast<std::int64_t>(2 * count) > remaining) return kEndOfFileCode;
  auto* codes = reinterpret_cast<unsigned char*>(NewPtr(static_cast<std::int32_t>(2 * count)));
  if (!codes) return kMemoryFull;
  if (std::fread(codes, 1, 2 * count, stream) != 2 * count) {
    std::int16_t code = errorNumber();
    DisposePtr(reinterpret_cast<Ptr>(codes));
    // The count promised more: a list cut short is not a success.
    return code ? code : kEndOfFileCode;
  }
  for (std::size_t i = 0; i < count; ++i) {
    unsigned value = little ? (codes[2 * i] | (codes[2 * i + 1] << 8)) : ((codes[2 * i] << 8) | codes[2 * i + 1]);
    ToolPalette* p = PaletteAt(static_cast<std::int16_t>(value >> 8));
    std::size_t entry = value & 0xFF;
    // Codes for palettes or entries that the loaded set does not have are passed over, so a file
    // made with another set still loads.
    if (!p || entry >= static_cast<std::size_t>(p->entryCount)) continue;
    if (p->entries[entry].state != kGroupEntry) p->entries[entry].available = 0;
  }
  DisposePtr(reinterpret_cast<Ptr>(codes));
  // The counts are renewed only on this path. Callers that may leave earlier, such as
  // LoadMenuFile, have to recount themselves.
  CountAllPaletteTools();
  return 0;
}

// Takes a Pascal string as the name and writes to a temporary file beside the target, so a failure
// part way leaves the existing file as it was.
std::int16_t WriteMenuFile(const unsigned char* name, std::int16_t folder) {
  if (!name || !name[0]) return bdNamErr;
  std::string target = FolderFilePath(folder, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  if (target.empty()) return nsvErr;
  // The old file stays until the new one is complete.
  std::string temporary = target + ".saving";
  errno = 0;
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return CodeOfErrno(errno);
  KeepReplacedFileMode(fileno(f), target.c_str());
  std::int16_t code = WritePaletteState(f);
  int error = errno;
  // fclose writes out what is still buffered, so a full disk may show only here. An earlier error
  // keeps its own code and number.
  if (std::fclose(f) != 0 && !code) {
    code = ioErr;
    error = errno;
  }
  if (!code && std::rename(temporary.c_str(), target.c_str()) != 0) {
    code = ioErr;
    error = errno;
  }
  if (code) {
    std::remove(temporary.c_str());
    // The memory error does not come from errno, so it is passed on as it is; the others are
    // translated from the saved number.
    return code == kMemoryFull ? code : CodeOfErrno(error);
  }
  return 0;
}

std::int16_t SaveMenuFile() {
  SFReply reply{};
  AskSaveFileName(&reply, 0, nullptr, gSupportNameList, kSupportMenuFile, nullptr, 2048, 7, kMenuFileRow);
  // Cancel returns 0, the same as a completed save.
  if (!reply.good) return 0;
  std::int16_t code = WriteMenuFile(reply.fName, reply.vRefNum);
  if (code) ReportFileError(kSaveMenuFileFailed, code);
  return code;
}

// A null name asks the user for a file, and folder is then replaced by the one chosen. Cancel
// returns before anything is reset.
std::int16_t LoadMenuFile(const char* name, std::int16_t folder) {
  std::string file = name ? name : "";
  if (!name) {
    SFReply reply{};
    AskOpenFileOfType(&reply, 0, nullptr, gSupportNameList, kSupportMenuFile, nullptr, 2048, 8, kMenuFileRow, -4000);
    if (!reply.good) return 0;
    file.assign(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
    folder = reply.vRefNum;
  }
  // Restores all tools before the file is opened, so a file that cannot be opened leaves every
  // tool available.
  ReadPaletteState(0, nullptr);
  std::string path = FolderFilePath(folder, file);
  errno = 0;
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  std::int16_t code = 0;
  if (!f) {
    code = path.empty() ? nsvErr : CodeOfErrno(errno);
  } else {
    code = ReadPaletteState(-1, f);
    std::fclose(f);
  }
  // Needed here because ReadPaletteState skips the recount when it fails or finds no list.
  CountAllPaletteTools();
  if (code) ReportFileError(kLoadMenuFileFailed, code);
  return code;
}
