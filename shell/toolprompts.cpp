/*
 * Chooses which prompt text a tool shows at a given step, which kind of input it waits for there,
 * and whether the step can be skipped. ChooseToolPrompt tries the view key tool, curve editing,
 * control mesh editing and tool 349 in that order, then falls back to a table keyed by
 * gActiveToolId. The tables build Cells, which FromCell turns into a PromptChoice; tool 349 fills
 * its PromptChoice directly. Answers depend on the current window's pick list and the option
 * globals at the moment of the call, so the same step can give different results as picks change.
 */
#include "shell/toolprompts.h"

#include <string>

#include "base/stripicons.h"
#include "base/windowservices.h"
#include "display/lights.h"
#include "model/picklist.h"
#include "model/activetool.h"
#include "model/picks.h"
#include "model/readout.h"
#include "model/windows.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/toolstate.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/symbols/symboltools.h"
#include "views/zoomsettings.h"

namespace {

constexpr std::int16_t kPromptTexts = 1039;
constexpr std::int16_t kBlank = 3;

// The last pick index the two-path sweep remembered at its first step.
std::int16_t gRememberedPickLast = 0;

// One cell of the tables: an item of STR# 1032 with its input kind.
struct Cell {
  // 0 leaves the text empty while the kind may still be set; a negative item makes FromCell use
  // the blank text instead.
  std::int16_t item = 0;
  std::uint8_t kind = 0;
  // The step to go to at once, or 0 to stay on this one.
  std::int32_t skipTo = 0;
};

Cell C(std::int16_t item, std::uint8_t kind = 0) { return Cell{item, kind, 0}; }
Cell Empty(std::uint8_t kind = 0) { return Cell{0, kind, 0}; }

// Null outside a model window, or when there are no window records or no current window, so
// callers must test it before reading entries.
const PickList* Picks() {
  if (gCurrentWindowKind != kModelWindowKind || !gWindowRecords || gCurrentWindow < 0) return nullptr;
  return gWindowRecords[gCurrentWindow].pickList;
}

// An index rather than a count: -1 for no picks or no list, 0 for one entry, 1 for two.
std::int16_t PickLast() {
  const PickList* list = Picks();
  return list ? list->last : -1;
}

bool Picked() { return PickLast() >= 0; }

// The tools whose handlers act on the selected lights as on picked entities: a light
// picked alone is their operand too.
bool PickedOrLight() {
  // The window tests are repeated here because Picked() is also false when there is no valid model
  // window, and gCurrentWindow must not be passed on as a negative index.
  return Picked() || (gCurrentWindowKind == kModelWindowKind && gWindowRecords && gCurrentWindow >= 0 &&
                      AnyLightSelected(gCurrentWindow));
}

// Counts only entries that stand for a whole object with a valid index. With one object and two
// entries of other kinds picked, the result is 1 although PickLast() is 2.
std::int16_t ObjectEntries() {
  const PickList* list = Picks();
  std::int16_t n = 0;
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (IsObjectPick(list->entries[i].kind) && list->entries[i].object >= 0) ++n;
  return n;
}

bool Absolute() { return (gPromptCoordinateFormat & 1) != 0; }

bool Modeling() { return gCurrentWindowKind == kModelWindowKind; }

// skip->n when something is picked.
Cell SkipIfPicked(Cell c, std::int32_t n) {
  if (Picked()) c.skipTo = n;
  return c;
}

Cell SkipIfPickedOrLight(Cell c, std::int32_t n) {
  if (PickedOrLight()) c.skipTo = n;
  return c;
}

// objects->2/3: one object entry goes to step 2, more to step 3.
Cell SkipByObjects(Cell c) {
  const std::int16_t n = ObjectEntries();
  // With no object entry skipTo stays 0, so step 1 keeps asking even if entries of other kinds are
  // picked.
  if (n == 1) c.skipTo = 2;
  if (n >= 2) c.skipTo = 3;
  return c;
}

Cell SkipIfMany(Cell c, std::int32_t n) {
  // PickLast() is an index, so above 0 means at least two entries; a single pick gives 0 and the
  // step stays.
  if (PickLast() > 0) c.skipTo = n;
  return c;
}

// All four cells are built before one is chosen, so the helpers in the arguments run for every
// step; they must not change state. Any step outside 1 to 3, including those past 4, gets s4.
Cell Column(std::int32_t step, Cell s1, Cell s2, Cell s3, Cell s4) {
  switch (step) {
    case 1: return s1;
    case 2: return s2;
    case 3: return s3;
    default: return s4;
  }
}

// A tool that picks its operands and then asks for a click: first prompt, skip->2 when
// something is picked, then the click prompt.
Cell PickThenClick(std::int32_t step, std::int16_t first, std::int16_t then) {
  return Column(step, SkipIfPicked(C(first), 2), C(then), C(then), C(then));
}

Cell PickOrLightThenClick(std::int32_t step, std::int16_t first, std::int16_t then) {
  return Column(step, SkipIfPickedOrLight(C(first), 2), C(then), C(then), C(then));
}

Cell Trsform(std::int32_t step) {
  switch (gActiveToolId) {
    case 290:
      // In the relative format both points share text 126; the absolute format uses 125 for the
      // first and 127 for the second.
      return Column(step, SkipIfPickedOrLight(C(124), 2), Absolute() ? C(125, 1) : C(126, 1),
                    Absolute() ? C(127, 1) : C(126, 1), C(128));
    case 291:
      return Column(step, SkipIfPickedOrLight(C(129), 2), C(130, 1), C(131, 2), C(128));
    case 292:
      return Column(step, SkipIfPickedOrLight(C(132), 2), C(133, 1), Modeling() ? C(134, 9) : C(135, 8), C(128));
    case 293:
      return Column(step, SkipIfPickedOrLight(C(136), 2), C(137, 1), C(138, 3), C(128));
    case 294:
      // Mode 0 takes two inputs of kind 1 and accepts selected lights as operands. The other modes
      // ask for a click and skip step 1 only for picked entities, not for a light alone.
      if (gReflectionMode == 0) return Column(step, SkipIfPickedOrLight(C(143), 2), C(144, 1), C(145, 1), C(128));
      {
        // Modes 1 to 3 give items 140 to 142; anything above 3 falls back to 140.
        const std::int16_t second = static_cast<std::int16_t>(gReflectionMode <= 3 ? 139 + gReflectionMode : 140);
        return Column(step, SkipIfPicked(C(139), 2), C(second), C(second), C(second));
      }
    case 295:
      return Column(step, SkipIfPickedOrLight(C(146), 2), C(147, 1), C(128), C(128));
    default:  // 296-298
      return Column(step, SkipIfPickedOrLight(C(148), 2), C(149, 1), C(128), C(128));
  }
}

Cell Deformation(std::int32_t step) {
  switch (gDeformMode) {
    case 0: {
      // The closing prompt, at step 3 for mesh kinds 0 and 1 but at step 4 for the others, which
      // need an extra pick step.
      const Cell push = gMeshMovePush ? C(91) : C(90);
      // Step 1 is not skipped when something is picked; only its text changes, from 88 to 89.
      if (gMoveMeshKind == 0) return Column(step, Picked() ? C(89) : C(88), C(28, 4), push, Empty());
      if (gMoveMeshKind == 1) {
        return Column(step, Picked() ? C(89) : C(92), C(kPointPromptItem, 1), push, Empty());
      }
      // With two or more entries already picked, step 1 gives skipTo 2 and step 2 gives skipTo 3,
      // so both picking steps can be passed over.
      return Column(step, SkipIfPicked(C(93), 2), SkipIfMany(C(94), 3), C(95), push);
    }
    case 1:
      return PickThenClick(step, 253, 254);
    default: {
      // Indexed by gDeformKind. The texts run in order from 267 but the input kinds do not: kind 3
      // gives item 270 with input kind 8, kind 5 gives item 272 with input kind 2.
      static constexpr Cell kLast[7] = {{267, 5, 0}, {268, 8, 0}, {269, 2, 0}, {270, 8, 0},
                                        {271, 8, 0}, {272, 2, 0}, {273, 5, 0}};
      // This mode has seven steps, more than Column can hold; a gDeformKind outside 0 to 6 leaves
      // the last one empty.
      switch (step) {
        case 1: return SkipIfPicked(C(255), 2);
        case 2: return C(256);
        case 3: return C(263);
        case 4: return C(264, 4);
        case 5: return C(265, 4);
        case 6: return C(266, 2);
        default: return gDeformKind >= 0 && gDeformKind <= 6 ? kLast[gDeformKind] : Empty();
      }
    }
  }
}

// Tool 349: the text of steps 2 and 3 is put together from three items.
PromptChoice TrimSplitStitch(std::int32_t step) {
  PromptChoice p{kToolPromptList, {0, 0, 0}, 0, 0};
  const std::int16_t c = gTrimSplitStitchMode;
  if (step == 1) {
    p.items[0] = 54;
    // The throwaway Cell is built only to reuse the object-count rule for skipTo.
    p.skipTo = SkipByObjects(C(54)).skipTo;
    return p;
  }
  // Modes 0 to 8 combine a group (c / 3) with an operation (c % 3). Mode 7 is group 2, operation
  // 1: step 2 joins items 99, 101 and 103, and step 3 joins 107, 101 and 109. A negative mode uses
  // operation 100.
  const std::int16_t operation = static_cast<std::int16_t>(100 + (c >= 0 ? c % 3 : 0));
  if (step == 2) {
    // Modes 9 and 10 are single texts and must be tested before the group arithmetic. The comma
    // expressions keep all three assignments under the final else.
    if (c == 10) p.items[0] = 96;
    else if (c == 9) p.items[0] = 97;
    else p.items[0] = c / 3 == 2 ? 99 : 98, p.items[1] = operation, p.items[2] = c / 3 == 1 ? 104 : 103;
  } else if (step == 3) {
    if (c == 10) p.items[0] = 105;
    else if (c == 9) p.items[0] = 106;
    else p.items[0] = 107, p.items[1] = operation, p.items[2] = c / 3 == 2 ? 109 : 108;
  }
  return p;
}

Cell ModelingTool(std::int32_t step) {
  const std::int16_t tool = gActiveToolId;
  switch (tool) {
    case 190: return C(158);
    case 210: return Column(step, Picked() ? C(39) : C(38), C(23, 4), C(23, 4), C(23, 4));
    case 211: return Column(step, Picked() ? C(40) : C(38), C(23, 4), C(23, 4), C(23, 4));
    case 215: return Column(step, Picked() ? C(41) : C(38), C(23, 4), C(23, 4), C(23, 4));
    case 218: return PickThenClick(step, 38, 52);
    case 219: return PickThenClick(step, 38, 53);
    case 212:
      if (gRevolutionType <= 1) return PickThenClick(step, 38, 43);
      if (gRevolutionType == 3) return C(258);
      return C(42);
    case 214:
      if (gSweepOptions.sweepType == 1) return Column(step, SkipIfPicked(C(259), 2), SkipIfMany(C(260), 3), C(45), C(45));
      if (gSweepOptions.sweepType == 2) {
        if (step == 1) {
          // Stored each time step 1 is asked for, so step 2 depends on step 1 having run first.
          // With one entry picked it stores 0; adding a second makes PickLast() 1, which differs,
          // and step 2 then gives skipTo 3.
          gRememberedPickLast = Picked() ? PickLast() : 0;
          return SkipIfPicked(C(38), 2);
        }
        if (step == 2) {
          Cell c = C(261);
          if (PickLast() != gRememberedPickLast) c.skipTo = 3;
          return c;
        }
        return C(262);
      }
      // Something already picked goes straight to step 3, passing over text 44.
      return Column(step, SkipIfPicked(C(38), 3), C(44), C(45), C(45));
    case 216: return PickThenClick(step, 46, 47);
    case 217: return PickThenClick(step, 50, 51);
    case 344: return PickThenClick(step, 48, 49);
    case 346: return PickThenClick(step, 110, 111);
    case 222: return Column(step, SkipByObjects(C(54)), C(55), C(59), Empty());
    case 223: return Column(step, SkipByObjects(C(54)), C(56), C(60), Empty());
    case 224: return Column(step, SkipByObjects(C(54)), C(57), C(61), Empty());
    case 225: return Column(step, SkipByObjects(C(54)), C(58), C(62), Empty());
    case 304: return Column(step, SkipByObjects(C(72)), C(73), C(74), C(74));
    case 230: return Column(step, C(21, 1), C(22, 1), C(23, 4), C(23, 4));
    case 238: return Column(step, C(21, 1), C(22, 1), C(24, 1), C(23, 4));
    case 237:
      if (gCircleInputMethod != 0) return Column(step, C(25, 1), C(27, 1), C(23, 4), C(23, 4));
      return Column(step, C(26, 1), C(28, 4), C(23, 4), C(23, 4));
    case 240: return Column(step, C(26, 1), C(28, 4), C(23, 4), C(23, 4));
    case 241: return Column(step, C(32, 1), C(33, 1), C(23, 4), C(23, 4));
    case 242: return Column(step, C(32, 1), C(33, 1), C(34, 1), C(23, 4));
    case 243: return Column(step, C(35, 1), C(26, 1), C(37, 1), C(23, 4));
    case 244: return Column(step, C(35, 1), C(36, 1), C(37, 1), C(23, 4));
    case 250: case 251: case 254: return Column(step, C(kPointPromptItem, 1), C(23, 4), C(23, 4), C(23, 4));
    case 252: case 253: return Column(step, C(30, 1), C(26, 1), C(31, 1), C(23, 4));
    case 290: case 291: case 292: case 293: case 294: case 295: case 296: case 297: case 298:
      return Trsform(step);
    case 332: {
      Cell second = C(151);
      // Step 2 stays only while exactly one entry is picked, since PickLast() is 0 just then.
      if (PickLast() != 0) second.skipTo = 3;
      return Column(step, SkipIfPicked(C(150), 2), second, C(152), Empty());
    }
    case 333: return Column(step, SkipIfPicked(C(153), 3), C(154), C(155), C(155));
    case 336: return Column(step, SkipIfPicked(C(156), 2), C(157), C(128), C(128));
    case 300: return Column(step, SkipIfPicked(C(63), 3), C(64), C(65), C(65));
    case 301: return PickThenClick(step, 66, 67);
    case 302: return PickThenClick(step, 68, 69);
    case 303: return PickThenClick(step, 70, 71);
    case 305: {
      static constexpr std::int16_t kFirst[4] = {75, 247, 249, 251};
      // Modes above 3 are treated as 0. The second text follows the first, so mode 2 gives 249 and
      // 250.
      const std::int16_t mode = gSeparateMode <= 3 ? gSeparateMode : 0;
      return PickThenClick(step, kFirst[mode], static_cast<std::int16_t>(mode == 0 ? 76 : kFirst[mode] + 1));
    }
    case 340: return PickThenClick(step, 84, 85);
    case 341: return PickThenClick(step, 86, 87);
    case 343: return PickThenClick(step, 77, 78);
    case 348: return Column(step, SkipIfPicked(C(79), 2), SkipIfMany(C(80), 3), C(81), C(81));
    case 351: return PickThenClick(step, 82, 83);
    case 342: return Deformation(step);
    case 314: return gColorToolOption ? PickThenClick(step, 199, 200) : PickThenClick(step, 197, 198);
    case 315: return gTransparencyOption ? PickThenClick(step, 201, 202) : PickThenClick(step, 203, 204);
    case 316: return (gSmoothingOption.flags & 2) ? PickThenClick(step, 205, 206) : PickThenClick(step, 207, 208);
    // gShadowOption 1: the picked objects will not cast shadows.
    case 317: return gShadowOption ? PickThenClick(step, 274, 275) : PickThenClick(step, 276, 277);
    case 319: return PickThenClick(step, 282, 283);
    case 320: return PickThenClick(step, 278, 279);
    case 321: return PickThenClick(step, 280, 281);
    case 322: return PickThenClick(step, 209, 210);
    case 323: return PickThenClick(step, 211, 212);
    case 325: return PickThenClick(step, 213, 214);
    case 328: return PickThenClick(step, 284, 285);
    case 330: return PickOrLightThenClick(step, 217, 218);
    case 347: return gRoundingTypeOption == 0 ? PickThenClick(step, 122, 123) : PickThenClick(step, 120, 121);
    case 350: {
      // Text pairs are two apart: mode 3 gives 118 and 119. The cap matters because mode 4 would
      // reach 120 and 121, which belong to tool 347.
      const std::int16_t mode = gObjectDirectionsMode <= 3 ? gObjectDirectionsMode : 0;
      return PickThenClick(step, static_cast<std::int16_t>(112 + 2 * mode), static_cast<std::int16_t>(113 + 2 * mode));
    }
    case 363: return Column(step, Picked() ? C(171) : C(38), Empty(), Empty(), Empty());
    case 311: return PickThenClick(step, 221, 222);
    case 312: return Column(step, Absolute() ? C(224, 1) : C(225, 1), Absolute() ? C(226, 1) : C(227, 1), Empty(), Empty());
    case 313: return C(131, 2);
    case 318: return Column(step, C(219), C(220, 1), C(220, 1), C(220, 1));
    case 324: return Column(step, Absolute() ? C(230, 1) : C(231, 1), Absolute() ? C(228, 1) : C(232, 1), Empty(), Empty());
    case 326: return C(223);
    case 327: return C(233);
    case 345:
      switch (gQueryMode) {
        // The only query mode that also takes a selected light as its operand.
        case 0: return PickOrLightThenClick(step, 215, 216);
        case 1: return Column(step, SkipIfPicked(C(286), 3), C(287), C(287), C(287));
        case 2: return Column(step, C(288, 1), C(289, 4), C(289, 4), C(289, 4));
        case 3: return Column(step, SkipIfPicked(C(290), 2), SkipIfMany(C(291), 3), C(292), C(292));
        case 4: return Column(step, SkipIfPicked(C(293), 2), SkipIfMany(C(294), 3), C(295), C(295));
        case 5: return PickThenClick(step, 296, 297);
        default: return Column(step, SkipIfPicked(C(298), 2), SkipIfMany(C(299), 3), C(300), C(300));
      }
    case 360:
      switch (gTextPlacement) {
        // Steps after the first have no text but keep input kind 1.
        case 0: case 2: return Column(step, C(159, 1), Empty(1), Empty(1), Empty(1));
        // Both points are asked for within step 1, so gPromptPointNumber, not the step, selects
        // the text.
        case 1: case 3: return Column(step, gPromptPointNumber == 1 ? C(160, 1) : C(161, 1), Empty(), Empty(), Empty());
        case 4: case 5: {
          Cell first = C(162);
          // Tests object entries rather than Picked(), so a pick of another kind does not skip the
          // step.
          if (ObjectEntries() > 0) first.skipTo = 2;
          // One path is placed on, however many objects are picked.
          return Column(step, first, C(163), C(163), C(163));
        }
        // One object goes on to text 166 at step 2; several go directly to 164 at step 3.
        default: return Column(step, SkipByObjects(C(165)), C(166), C(164), C(164));
      }
    case 361: return PickThenClick(step, 167, 168);
    case 362: return PickThenClick(step, 169, 170);
    case 364: {
      struct LineEdit {
        std::int16_t first, second, third;
        bool twoPicks;
      };
      static constexpr LineEdit kModes[10] = {{172, 173, 173, false}, {174, 175, 175, false}, {176, 177, 178, true},
                                              {179, 180, 181, true},  {182, 183, 184, true},  {185, 186, 186, false},
                                              {187, 188, 189, true},  {193, 194, 194, false}, {195, 196, 196, false},
                                              {190, 191, 192, true}};
      const LineEdit& m = kModes[gLineEditOperation <= 9 ? gLineEditOperation : 0];
      Cell second = C(m.second);
      // Only in the twoPicks modes do the second and third texts differ, so only there does step 2
      // need a skip.
      if (m.twoPicks && PickLast() != 0) second.skipTo = 3;
      return Column(step, SkipIfPicked(C(m.first), 2), second, C(m.third), C(m.third));
    }
    case 365:
      if (gDefinitionOriginMode == 2) return Column(step, SkipIfPicked(C(238), 2), C(239, 1), C(239, 1), C(239, 1));
      if (gDefinitionOriginMode == 3) {
        return Column(step, SkipIfPicked(C(238), 2), gPromptPointNumber == 1 ? C(240, 1) : C(241, 1), Empty(), Empty());
      }
      return PickThenClick(step, 238, 239);
    case 366:
      if (gInstancePlacementOptions.method == 1) return Column(step, C(242, 1), C(243, 2), C(244, 3), C(244, 3));
      // Shares its texts with method 1; the difference is the input kind at step 3, here 9 in a
      // model window and 8 elsewhere, and an empty step 4.
      if (gInstancePlacementOptions.method == 2)
        return Column(step, C(242, 1), C(243, 2), Modeling() ? C(244, 9) : C(244, 8), Empty());
      return C(242, 1);
    case 372: return PickThenClick(step, 236, 237);
    case 373: return PickThenClick(step, 234, 235);
    case 374:
      // Column also hands its last cell to steps past 4, so the test on step confines text 131 to
      // step 4 and leaves later steps empty.
      if (gSphericalPlaceMode == 1) return Column(step, C(245, 1), C(246, 1), C(23, 4), step == 4 ? C(131, 2) : Empty());
      if (gSphericalPlaceMode == 2) return Column(step, C(21, 1), C(22, 1), C(23, 4), step == 4 ? C(131, 2) : Empty());
      return Column(step, C(245, 1), C(28, 4), C(131, 2), Empty());
    default:
      // Marks a tool without an entry here, which FromCell turns into the blank text.
      return Cell{-1, 0, 0};
  }
}

PromptChoice FromCell(const Cell& c, std::int16_t list) {
  PromptChoice p{list, {0, 0, 0}, c.kind, c.skipTo};
  // A blank lives in another string list, so the list must change together with the item.
  if (c.item < 0) {
    p.list = kPromptTexts;
    p.items[0] = kBlank;
  } else {
    p.items[0] = c.item;
  }
  return p;
}

PromptChoice ViewToolPrompt(std::int32_t step) {
  // An unrecognised key keeps this empty cell. For the known keys, every step other than 1 shows
  // the second text.
  Cell c = Empty();
  switch (gViewKeyTool) {
    case 'n': c = step == 1 ? C(gWindowZoomByCorners ? 1 : 2) : C(3); break;
    case 'o': c = step == 1 ? C(gWindowZoomByCorners ? 4 : 5) : C(6); break;
    case 'r': c = step == 1 ? C(7) : C(8); break;
    case 'x': c = step == 1 ? C(9) : C(10, 2); break;
    case 'y': c = step == 1 ? C(11, 1) : C(12); break;
    default: break;
  }
  return FromCell(c, kViewPromptList);
}

PromptChoice CurvePrompt(std::int32_t step) {
  if (step != 1) return FromCell(Empty(), kToolPromptList);
  struct Row {
    std::int16_t action, simple, other;
  };
  static constexpr Row kRows[11] = {{0, 1, 1},  {1, 2, 4},  {2, 3, 9},  {3, 4, 10}, {4, 5, 11}, {5, 6, 12},
                                    {6, 7, 13}, {8, 8, 5},  {12, 8, 6}, {13, 8, 7}, {15, 8, 14}};
  // Actions not in the table, such as 7, keep item 8. Action 5 gives item 6 for edit types up to 5
  // and item 12 above that.
  std::int16_t item = 8;
  for (const Row& r : kRows)
    if (r.action == gEditAction) item = gCurveEditType <= 5 ? r.simple : r.other;
  return FromCell(C(item), kToolPromptList);
}

PromptChoice NetPrompt(std::int32_t step) {
  if (step != 1) return FromCell(Empty(), kToolPromptList);
  static constexpr std::int16_t kItems[7] = {1, 15, 16, 17, 18, 19, 17};
  // Actions 3 and 6 share item 17; any action outside 0 to 6 gets item 20.
  const std::int16_t item = gEditAction >= 0 && gEditAction <= 6 ? kItems[gEditAction] : 20;
  return FromCell(C(item), kToolPromptList);
}

}  // namespace

PromptChoice ChooseToolPrompt(std::int32_t step) {
  // The view tool and the two edit modes come before the tool table because gActiveToolId may
  // still name a tool while they run.
  if (gViewKeyTool != -1) return ViewToolPrompt(step);
  if (gCurveEditActive) return CurvePrompt(step);
  if (gControlMeshEditActive) return NetPrompt(step);
  // Handled apart because a Cell carries one item and this tool needs up to three; ModelingTool
  // has no case for it and would give a blank.
  if (gActiveToolId == 349) return TrimSplitStitch(step);
  return FromCell(ModelingTool(step), kToolPromptList);
}
