/*
 * Works out the title of whatever tool is active and appends transcript lines to a text file. A
 * held view key decides the title first, then curve editing, then control mesh editing; after
 * those the active tool id is mapped, under its current options, to one or two entries of a string
 * list. A title that comes out empty is replaced by the select-tool text. ActiveToolName builds on
 * ActiveToolTitle and expands the placeholders in a fixed buffer. The appending half shares no
 * state with the titles and does nothing unless its preference bit is set.
 */
#include "shell/tooltitles.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/appsettings.h"
#include "base/folders.h"
#include "base/stringlists.h"
#include "base/stripicons.h"
#include "model/activetool.h"
#include "model/readout.h"
#include "shell/prefsfile.h"
#include "toolbox/resources.h"
#include "tools/edit/edittools.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/prefsdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"
#include "ui/prompts.h"

namespace {

constexpr std::int16_t kViewToolTitles = 1028;
constexpr std::int16_t kToolTitles = 1031;
constexpr std::int16_t kTitlePromptTexts = 1039;
constexpr std::int16_t kSelectTool = 2;
constexpr std::int16_t kPromptsTextName = 13;  // support-file list entry of the prompts text file

std::string ListText(std::int16_t list, std::int16_t index) { return GetIndCString(list, index); }

// The title items of a tool under its options; second is appended when not 0.
void TitleItems(std::int16_t tool, std::int16_t* first, std::int16_t* second) {
  // Gives base + value for a value from 0 to count - 1, otherwise 0, which ActiveToolTitle reads
  // as no title. For example ranged(1, 2, 27) gives 28, while ranged(2, 2, 27) gives 0.
  auto ranged = [](std::int16_t value, std::int16_t count, std::int16_t base) -> std::int16_t {
    return value >= 0 && value < count ? static_cast<std::int16_t>(base + value) : 0;
  };
  std::int16_t item = 0;
  *second = 0;
  switch (tool) {
    case 190: item = 84; break;
    case 210: item = 16; break;
    case 211: item = 17; break;
    // Types 1 to 5 have their own titles, 144 to 148; every other value keeps the general title
    // 18.
    case 212: item = gRevolutionType >= 1 && gRevolutionType <= 5 ? static_cast<std::int16_t>(143 + gRevolutionType) : 18; break;
    case 214: item = gSweepOptions.sweepType >= 1 && gSweepOptions.sweepType <= 3 ? static_cast<std::int16_t>(148 + gSweepOptions.sweepType) : 19; break;
    case 215: item = 20; break;
    case 216: item = gSectionType == 2 ? 21 : gSectionType == 1 ? 22 : 23; break;
    // Types 0 and 1 give 27 and 28. Type 2 has its title outside that run, so it is set after the
    // range check has returned 0 for it.
    case 217: item = ranged(gProjection2DType, 2, 27); if (gProjection2DType == 2) item = 158; break;
    case 218: item = 29; break;
    case 219: item = 30; break;
    case 222: item = 31; break;
    case 223: item = 32; break;
    case 224: item = 33; break;
    case 225: item = gSplitTypeOption == 1 ? 35 : 34; break;
    case 230: item = 3; break;
    case 237: item = 5; break;
    case 238: item = 4; break;
    case 250: item = 6; break;
    case 251: item = 8; break;
    case 252: item = 9; break;
    case 253: item = 10; break;
    case 254: item = 7; break;
    case 294: item = gReflectionMode >= 1 && gReflectionMode <= 3 ? static_cast<std::int16_t>(71 + gReflectionMode) : 75; break;
    case 295: item = 76; break;
    case 305: item = gSeparateMode >= 1 && gSeparateMode <= 3 ? static_cast<std::int16_t>(131 + gSeparateMode) : 41; break;
    case 311: item = 114; break;
    case 312: item = 116; break;
    case 313: item = 118; break;
    case 314: item = gColorToolOption ? 103 : 102; break;
    case 315: item = gTransparencyOption ? 104 : 105; break;
    case 316: item = (gSmoothingOption.flags & 2) ? 106 : 107; break;
    case 317: item = gShadowOption ? 154 : 153; break;
    case 318: item = 113; break;
    case 319: item = 155; break;
    case 320: item = 156; break;
    case 321: item = 157; break;
    case 322: item = 108; break;
    case 323: item = 109; break;
    case 324: item = 117; break;
    case 325: item = 110; break;
    case 326: item = 115; break;
    case 327: item = 119; break;
    case 328: item = 159; break;
    case 330: item = 112; break;
    case 332: {
      const bool copy = gTransformCopyMode != 0;
      item = gAttachEntireObject ? (copy ? 79 : 81) : (copy ? 78 : 80);
      break;
    }
    case 333: item = 82; break;
    case 336: item = 83; break;
    case 340: item = 45; break;
    case 341: item = 46; break;
    case 342:
      // The deform mode decides which option is read: 47 to 49 for the move kinds, 135 and 136 for
      // the waves, 137 to 143 for the deform kinds. Another mode leaves the item at 0.
      if (gDeformMode == 0) item = ranged(gMoveMeshKind, 3, 47);
      else if (gDeformMode == 1) item = ranged(gDisturbWave, 2, 135);
      else if (gDeformMode == 2) item = ranged(gDeformKind, 7, 137);
      break;
    case 343: item = 42; break;
    case 344: item = gTerrainModelKind == 0 ? 26 : gTerrainModelKind == 1 ? 25 : gTerrainModelKind == 2 ? 24 : 0; break;
    case 345: item = gQueryMode >= 1 && gQueryMode <= 6 ? static_cast<std::int16_t>(159 + gQueryMode) : 111; break;
    case 346: item = 63; break;
    case 347:
      // The type is tested first, so the method matters only when the type is neither 1 nor 2.
      item = gRoundingTypeOption == 1 ? 64 : gRoundingTypeOption == 2 ? 152
             : gRoundingMethodOption == 0 ? 65 : gRoundingMethodOption == 1 ? 66 : 67;
      break;
    case 348: item = 43; break;
    case 349:
      if (gTrimSplitStitchMode == 10) {
        item = 50;
      } else if (gTrimSplitStitchMode == 9) {
        item = 51;
      } else if (gTrimSplitStitchMode <= 8) {
        // Modes 0 to 8 form a three by three table: the remainder picks the first part and the
        // quotient the second. Mode 7 gives 52 + 1 = 53 and 55 + 2 = 57.
        item = static_cast<std::int16_t>(52 + gTrimSplitStitchMode % 3);
        *second = static_cast<std::int16_t>(55 + gTrimSplitStitchMode / 3);
      }
      break;
    case 350:
      item = 58;
      *second = ranged(gObjectDirectionsMode, 4, 59);
      break;
    case 351: item = 44; break;
    case 360: item = gTextPlacement <= 1 ? 85 : gTextPlacement <= 3 ? 86 : 87; break;
    case 361: item = 88; break;
    case 362: item = 89; break;
    case 363: item = gParallelOptions.kind ? 90 : 91; break;
    case 364: item = ranged(gLineEditOperation, 10, 92); break;
    case 365: item = 120; break;
    case 366: item = 121; break;
    case 372: item = 122; break;
    case 373: item = 123; break;
    case 374: item = ranged(gSphericalOptions.type, 8, 124); break;
    default:
      // Runs of consecutive ids whose titles are consecutive too: 240 becomes 11, 290 becomes 68
      // and 300 becomes 36. An id matched nowhere leaves the item at 0.
      if (tool >= 240 && tool <= 244) item = static_cast<std::int16_t>(tool - 229);
      else if (tool >= 290 && tool <= 293) item = static_cast<std::int16_t>(tool - 222);
      else if (tool >= 296 && tool <= 298) item = 77;
      else if (tool >= 300 && tool <= 304) item = static_cast<std::int16_t>(tool - 264);
      break;
  }
  *first = item;
}

}  // namespace

std::string ActiveToolTitle() {
  // While a view key tool is on, the title never falls through to the active tool: a key outside
  // the five letters gets the select-tool text.
  if (gViewKeyTool != -1) {
    static constexpr char kViewTools[] = "norxy";
    // A letter's position plus one is its list index, so 'o' at position 1 reads entry 2. The
    // order of the letters must match the list.
    for (std::int16_t i = 0; i < 5; ++i)
      if (gViewKeyTool == kViewTools[i]) return ListText(kViewToolTitles, static_cast<std::int16_t>(i + 1));
    return ListText(kTitlePromptTexts, kSelectTool);
  }
  if (gCurveEditActive) return ListText(kToolTitles, 1);
  if (gControlMeshEditActive) return ListText(kToolTitles, 2);
  std::int16_t first = 0, second = 0;
  TitleItems(gActiveToolId, &first, &second);
  std::string title = first ? ListText(kToolTitles, first) : std::string();
  // Catches both a tool with no item and an item whose list text is empty, before a second part
  // could be appended to nothing.
  if (title.empty()) return ListText(kTitlePromptTexts, kSelectTool);
  if (second) title += ListText(kToolTitles, second);
  return title;
}

std::string ActiveToolName() {
  char title[kTitleTextSize] = {};
  // The expansion rewrites the characters in place, so it needs a writable buffer; a longer title
  // is cut to fit, terminator included.
  std::snprintf(title, sizeof title, "%s", ActiveToolTitle().c_str());
  ExpandTitlePlaceholders(title);
  return title;
}

// Save Prompts In TEXT File: each transcript line is also appended to the prompts text
// file in the user's data folder. A file that cannot be written is passed over.
void AppendToPromptsText(const std::string& line) {
  if (!(gPreferenceFlags & kSavePromptsToText)) return;
  std::int16_t folder = 0;
  if (GetSystemFolder(&folder) != noErr) return;
  unsigned char name[256] = {};
  GetIndString(name, gSupportNameList, kPromptsTextName);
  // The list text is a Pascal string: name[0] holds the length and the characters start at
  // name[1], so the length is passed explicitly rather than looked for at a terminator.
  const std::string path =
      SettingsFilePath(folder, std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
  if (path.empty()) return;
  // The file is opened and closed for each line, so it is not held open between calls. Append mode
  // creates it when missing, and binary mode keeps the line ends as the caller gave them.
  if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
    // A line the file does not take is passed over, as a file that cannot be opened is.
    (void)std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}
