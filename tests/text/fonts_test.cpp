// The TrueType font list, the project font table (section 13, imports, updates,
// missing fonts) and the text builder's glyph faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/strings.h"
#include "files/projectsections.h"
#include "base/streams.h"
#include "model/optblocks.h"
#include "model/topology.h"
#include "tests/text/text_fixture.h"
#include "text/fonts/type1table.h"
#include "text/fonttable.h"
#include "model/styleruns.h"
#include "toolbox/fonts.h"
#include "tools/options/toolstate.h"

namespace texttest {
namespace {

using Bytes = std::vector<unsigned char>;

// Turns a C++ string into a length-prefixed one. The vector is first filled with the length byte
// and the characters then overwrite everything but element 0, so "abc" gives 3, 'a', 'b', 'c' and
// an empty text gives a single 0. The length is cast to one byte, so texts must stay below 256
// characters. Callers pass .data() of the temporary, which lives only until the end of the full
// expression; a callee must not keep the pointer.
std::vector<unsigned char> Pascal(const std::string& text) {
  std::vector<unsigned char> out(text.size() + 1, static_cast<unsigned char>(text.size()));
  if (!text.empty()) std::memcpy(out.data() + 1, text.data(), text.size());
  return out;
}

// Fixture for the font and glyph tests. Its helpers build text records by hand, pass the font
// section through temporary files and measure the faces of a built object. The three buffers at
// the end are filled through Build and stay owned by the fixture.
class Fonts : public TextTest {
 protected:
  void TearDown() override {
    // The buffers have different element types, so they go through void* to share one loop. Tests
    // that never build a text leave them null.
    for (void* p : {static_cast<void*>(advances_), static_cast<void*>(bearings_), static_cast<void*>(blank_)})
      if (p) DisposePtr(reinterpret_cast<Ptr>(p));
    // Some tests change these globals, and CreateTextObject derives a new text's kind from them,
    // so they go back to 2 and 0 for the next test.
    gTextPlacement = 2;
    gTextScaling = 0;
    TextTest::TearDown();
  }

  static ProjectFontTable* Table(std::int16_t slot = kSlot) { return ProjectFontTableOf(slot); }

  // The project entry of an installed TrueType family in its regular style.
  static std::int16_t Entry(const char* family, std::int16_t bits = 0) {
    // The tables have to be filled before the search, otherwise the installed families would not
    // be in the project's table yet.
    EXPECT_EQ(EnsureFontTables(kSlot), 0);
    const std::int16_t e = FindProjectFontEntry(Table(), kFontKindTrueType, bits, family);
    EXPECT_GE(e, 0) << family;
    return e;
  }

  // A text object holding the text in runs of (first character, size), all in one font.
  std::int32_t MakeText(const std::string& text, std::uint8_t fontKind, std::int16_t font,
                        std::vector<std::pair<int, int>> runs, std::uint8_t heightBase = 1) {
    // The text record is filled field by field, without the editor. Placement comes from
    // gTextPlacement at the moment of creation, so a test has to set that global before calling.
    std::int32_t o = -1;
    EXPECT_EQ(CreateTextObject(kSlot, &o), 0);
    TextObjectRecord* t = object(o).text;
    // One byte more than the count, for the closing NUL; characterCount leaves it out.
    t->characters = NewPtr(static_cast<std::uint32_t>(text.size() + 1));
    std::memcpy(t->characters, text.c_str(), text.size() + 1);
    t->characterCount = static_cast<std::int16_t>(text.size());
    t->fontKind = fontKind;
    t->heightBase = heightBase;
    // A Type 1 text names its font once in the record, while a TrueType text names it in every
    // style entry, which the loop below fills.
    if (fontKind == kFontKindType1) t->fontIndex = font;
    NewTextStyleRuns(&t->styleRuns);
    TextStyleRuns* r = t->styleRuns;
    const auto n = static_cast<std::int16_t>(runs.size());
    // There is one run more than there are styles, because the list is closed by an end marker.
    r->runs = reinterpret_cast<TextRun*>(NewPtr(sizeof(TextRun) * (n + 1)));
    r->styles = reinterpret_cast<TextStyleEntry*>(NewPtr(sizeof(TextStyleEntry) * n));
    r->runCapacity = static_cast<std::int16_t>(n + 1);
    r->styleCapacity = n;
    for (std::int16_t i = 0; i < n; ++i) {
      // Run i starts at its character and points to style i, so every run has a style entry of its
      // own and a test can change one without touching the others.
      r->runs[i] = {static_cast<std::int16_t>(runs[i].first), i};
      r->styles[i] = {static_cast<std::int16_t>(fontKind == kFontKindTrueType ? font : 0), kProjectFontStyle,
                      static_cast<std::int16_t>(runs[i].second)};
    }
    // The end marker starts at the character count and has style -1. For "AA" with {{0, 24}, {1,
    // 48}} the runs are {0, 0}, {1, 1}, {2, -1}, with lastRun 2 and lastStyle 1.
    r->runs[n] = {t->characterCount, -1};
    r->lastRun = n;
    r->lastStyle = static_cast<std::int16_t>(n - 1);
    return o;
  }

  // Rebuilds an existing object without opening the editor (the final 0). The result is the
  // object's own index on success and -2 when the user cancels, so tests compare it with o.
  std::int32_t Build(std::int32_t o) {
    return BuildTextObject(kSlot, o, &advances_, &bearings_, &blank_, 0);
  }

  static int OutlinesOf(const ObjectRecord& o, std::int32_t face) {
    const std::int32_t first = o.faces[face].firstOutline;
    int n = 0;
    // The outlines of a face form a ring, so the walk ends on returning to the first one. A
    // negative link also ends it, and the cap of 100 stops a ring that never comes back to its
    // start. A face without outlines gives 0.
    for (std::int32_t l = first; l >= 0 && n < 100;) {
      ++n;
      l = o.outlines[l].next;
      if (l == first) break;
    }
    return n;
  }

  // The largest y of the points of a face's outlines.
  static double TopOf(const ObjectRecord& o, std::int32_t face) {
    // A face without any points returns this start value, which fails every height comparison.
    double top = -1e30;
    for (std::int32_t l = 0; l <= o.lastOutline; ++l) {
      // Outlines are found by their face number and not by following the ring, so the result does
      // not depend on the links that OutlinesOf checks.
      if (o.outlines[l].face != face) continue;
      const std::int32_t first = o.outlines[l].firstSegment;
      // k limits the walk to the number of segments in the object, so a broken ring cannot loop
      // forever. Only start points are compared; whatever a segment reaches beyond them is not
      // seen.
      for (std::int32_t s = first, k = 0; s >= 0 && k <= o.lastSegment; ++k) {
        top = std::max(top, o.points[o.segments[s].startPoint].y);
        s = o.segments[s].next;
        if (s == first) break;
      }
    }
    return top;
  }

  Bytes WriteSection(std::int16_t slot) {
    std::FILE* f = std::tmpfile();
    // TransferFontTable serves both directions; the stream callback decides whether it writes or
    // reads.
    EXPECT_EQ(TransferFontTable(slot, 41, WriteStream, f), 0);
    // The file was empty, so the position after writing is the size of the section.
    Bytes bytes(static_cast<std::size_t>(std::ftell(f)));
    // The stream has to be repositioned between writing and reading, and the read must begin at
    // the first byte.
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
  }
  std::int16_t ReadSection(std::int16_t slot, const Bytes& bytes) {
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    // The error is returned and not checked here, so that the calling test can stop on it with
    // ASSERT_EQ.
    const std::int16_t err = TransferFontTable(slot, 41, ReadStream, f);
    std::fclose(f);
    return err;
  }
  static std::int16_t SecondProject() {
    const std::int16_t slot = 3;
    EXPECT_EQ(InitWindowRecord(slot, kModelWindowKind), 0);
    gWindowRecords[slot].slotState = kSlotHidden;
    // The highest used slot is only ever raised, so that it covers the new project's slot without
    // dropping a higher one.
    if (gHighestWindowSlot < slot) gHighestWindowSlot = slot;
    return slot;
  }
  // An entry with no counterpart in the installed list, marked by listIndex -1. All other fields
  // are zero, including the style bits. The name is copied without a length check and has to fit
  // its 32-byte field with the NUL.
  static ProjectTrueTypeFont MissingFont(const char* name) {
    ProjectTrueTypeFont f{};
    std::strcpy(f.familyName, name);
    std::strcpy(f.styleName, "Regular");
    f.listIndex = -1;
    return f;
  }

  double* advances_ = nullptr;
  double* bearings_ = nullptr;
  std::uint8_t* blank_ = nullptr;
};

// ---------------------------------------------------------------------------
// The TrueType font list

TEST_F(Fonts, FacesGroupIntoFamiliesAndTheDefaultFollowsThePreferredNames) {
  // The list itself is local, but its entries are allocated by the first AddTrueTypeFont and have
  // to be disposed at the end of the list checks.
  TrueTypeFontList list{};
  const std::vector<std::vector<std::string>> faces = {
      {"Arial", "Regular"}, {"Arial", "Bold"}, {"Courier New", "Regular"}};
  for (const auto& f : faces)
    ASSERT_EQ(AddTrueTypeFont(&list, Pascal(f[0]).data(), Pascal(f[1]).data(), f[1] == "Bold" ? 1 : 0), 0);
  // Three faces already give room for 20, so storage is taken ahead and not face by face.
  EXPECT_EQ(list.capacity, 20);
  // Adding a face does not group it; the family stays -1 until AssignFamilies has run.
  EXPECT_EQ(list.entries[1].family, -1);
  AssignFamilies(&list);
  EXPECT_EQ(list.familyCount, 2);
  // Pairs of family and style index, in the order the faces were added: both Arial faces share
  // family 0 with styles 0 and 1, and Courier New opens family 1.
  const std::int16_t expected[3][2] = {{0, 0}, {0, 1}, {1, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.entries[i].family, expected[i][0]);
    EXPECT_EQ(list.entries[i].styleIndex, expected[i][1]);
  }
  std::int16_t number = 0;
  GetFNum(Pascal("Courier New").data(), &number);
  EXPECT_EQ(GetFontNumber(&list, 1, 0), number);
  EXPECT_EQ(GetFontStyleBits(&list, 0, 1), 1);
  // Only families 0 and 1 exist, so 2 is just past the end and gives font number 0.
  EXPECT_EQ(GetFontNumber(&list, 2, 0), 0);
  EXPECT_EQ(FindFamilyByName(&list, Pascal("Courier New").data()), 1);
  // Neither the application's font nor "Courier": "Courier New" comes before "Arial".
  ChooseDefaultTrueTypeEntry(&list, Pascal("Nowhere").data());
  // The default is an index into the entries, not a family number: Courier New is entry 2 but
  // family 1.
  EXPECT_EQ(list.defaultEntry, 2);
  ChooseDefaultTrueTypeEntry(&list, Pascal("Arial").data());
  EXPECT_EQ(list.defaultEntry, 0);
  DisposePtr(reinterpret_cast<Ptr>(list.entries));

  EXPECT_LT(ComparePStrings(Pascal("abc").data(), Pascal("abd").data()), 0);
  EXPECT_LT(ComparePStrings(Pascal("ab").data(), Pascal("abc").data()), 0);
  EXPECT_EQ(ComparePStrings(Pascal("Arial").data(), Pascal("Arial").data()), 0);
  // Characters compare as unsigned bytes: 0xE9 is 233 and 'z' is 122. As signed values 0xE9 would
  // be negative and sort first.
  EXPECT_GT(ComparePStrings(Pascal("\xE9").data(), Pascal("z").data()), 0);
}

TEST_F(Fonts, StyleSuffixesOfFontNames) {
  // The family ends at the first hyphen and the words after it add up to style bits. BoldOblique
  // gives 1 + 2 = 3 and "Underlined Shadow" gives 4 + 16 = 20. In "A-b-Italic" the unknown "b"
  // adds nothing, and a trailing hyphen is dropped without setting a bit.
  struct Case {
    const char* name;
    const char* family;
    std::int16_t bits;
  } cases[] = {
      {"Helvetica-BoldOblique", "Helvetica", 3}, {"Times", "Times", 0},
      {"Foo-Underlined Shadow", "Foo", 20},       {"A-b-Italic", "A", 2},
      {"Bar-", "Bar", 0},
  };
  for (const Case& c : cases) {
    unsigned char family[256];
    // Starting from -1 makes sure that an expected 0 was really written by the call.
    std::int16_t bits = -1;
    SplitFontStyleName(Pascal(c.name).data(), family, &bits);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(family + 1), family[0]), c.family) << c.name;
    EXPECT_EQ(bits, c.bits) << c.name;
  }
  std::int16_t number = -1, bits = -1;
  FontNameToNumberAndStyle(Pascal("").data(), &number, &bits);
  EXPECT_EQ(number, GetAppFont());
  EXPECT_EQ(bits, 1);
}

// ---------------------------------------------------------------------------
// The project font table

TEST_F(Fonts, SectionThirteenReadAndSavedAgainIsUnchanged) {
  ASSERT_EQ(EnsureFontTables(kSlot), 0);
  ProjectFontTable* table = Table();
  EXPECT_EQ(table->state, 1);
  // A table filled for the first time takes one entry per face of the installed list.
  EXPECT_EQ(table->trueTypeCount, gTrueTypeFontList->count);
  const ProjectTrueTypeFont missing = MissingFont("Nowhere Sans");
  ProjectType1Font type1{};
  std::strcpy(type1.name, "Nowhere-Regular");
  ProjectOtherFont other{};
  std::strcpy(other.name, "Elsewhere");
  // One font of each kind that is not installed goes behind the existing entries, which is why the
  // checks below look at the last entry of each array.
  ASSERT_EQ(MergeProjectFontTable(kSlot, 1, &missing, 1, &type1, 1, &other), 0);
  const Bytes first = WriteSection(kSlot);
  // The number of installed fonts varies by machine, so the size is computed from the counts. With
  // 10 TrueType entries and one Type 1 entry it is 4 + 740 + 66 + 2 + 34 = 846. The last 34 bytes
  // stand for the one other font merged above.
  const std::size_t expectedSize = 4 + 74 * table->trueTypeCount + 66 * table->type1Count + 2 + 34;
  EXPECT_EQ(first.size(), expectedSize);

  const std::int16_t slot = SecondProject();
  ASSERT_EQ(ReadSection(slot, first), 0);
  ProjectFontTable* read = Table(slot);
  EXPECT_EQ(read->state, 1);
  EXPECT_EQ(read->trueTypeFonts[read->trueTypeCount - 1].listIndex, -1);
  // State 2 marks the table as needing an update, so that resolving matches its entries against
  // the installed list.
  read->state = 2;
  ASSERT_EQ(ResolveProjectFonts(slot), 0);
  EXPECT_GE(read->trueTypeFonts[0].listIndex, 0);
  EXPECT_EQ(read->trueTypeFonts[read->trueTypeCount - 1].listIndex, -1);
  EXPECT_EQ(read->type1Fonts[read->type1Count - 1].tableIndex, -1);
  EXPECT_TRUE(AlertsOf(kMissingPlainFontAlert).empty()) << "no text uses the missing fonts";
  // Resolving may set list and table indices, but must not change anything that is saved.
  EXPECT_EQ(WriteSection(slot), first);

  // Names that fill their fields get a final NUL.
  Bytes full = first;
  // The first TrueType entry follows 4 leading bytes, and its names begin 8 bytes into it. The 64
  // bytes cover the family and style fields of 32 bytes each and leave no terminator in either, so
  // 31 characters remain after reading.
  std::memset(full.data() + 4 + 8, 'x', 64);
  const std::int16_t third = 4;
  ASSERT_EQ(InitWindowRecord(third, kModelWindowKind), 0);
  ASSERT_EQ(ReadSection(third, full), 0);
  EXPECT_EQ(std::strlen(Table(third)->trueTypeFonts[0].familyName), 31u);
  EXPECT_EQ(std::strlen(Table(third)->trueTypeFonts[0].styleName), 31u);
}

TEST_F(Fonts, ImportsShiftReferencesAndUpdatesKeepIndices) {
  ASSERT_EQ(EnsureFontTables(kSlot), 0);
  ProjectFontTable* table = Table();
  // A table of five TrueType entries and two Type 1 entries.
  FreeProjectFontTable(kSlot, 0);
  std::vector<ProjectTrueTypeFont> five;
  for (int i = 0; i < 5; ++i) five.push_back(MissingFont(("Old " + std::to_string(i)).c_str()));
  ProjectType1Font two[2]{};
  ASSERT_EQ(MergeProjectFontTable(kSlot, 5, five.data(), 2, two, 0, nullptr), 0);
  // Made before the import and pointing to "Old 3". Imported entries go behind the old ones, so
  // this reference must still be 3 at the end.
  const std::int32_t before = MakeText("a", kFontKindTrueType, 3, {{0, 12}});

  // The imported project's table and a text of its own referring to its entries 0 and 1.
  const std::int16_t other = SecondProject();
  // The second project is emptied as well, so that its section holds exactly the two entries
  // merged next.
  FreeProjectFontTable(other, 1);
  const ProjectTrueTypeFont imported[2] = {MissingFont("New 0"), MissingFont("New 1")};
  ASSERT_EQ(MergeProjectFontTable(other, 2, imported, 0, nullptr, 0, nullptr), 0);
  const Bytes section = WriteSection(other);
  // Reading into a project that already has a table appends to it: 5 + 2 = 7 entries.
  ASSERT_EQ(ReadSection(kSlot, section), 0);
  EXPECT_EQ(table->trueTypeCount, 7);
  const std::int32_t first = MakeText("bc", kFontKindTrueType, 0, {{0, 12}, {1, 24}});
  // MakeText gives all runs the same font, so the second run's reference is set by hand.
  object(first).text->styleRuns->styles[1].font = 1;
  const std::int32_t type1 = MakeText("d", kFontKindType1, 1, {{0, 12}});
  // References are shifted from the given object onwards, by 5 for TrueType and 2 for Type 1.
  // Fonts 0 and 1 become 5 and 6, and the Type 1 index 1 becomes 3, while the earlier text is left
  // alone. Only the arithmetic is checked for Type 1, as the table has just two such entries.
  OffsetTextFontRefs(kSlot, first, 5, 2, 0);
  const TextStyleEntry* styles = object(first).text->styleRuns->styles;
  EXPECT_EQ(styles[0].font, 5);
  EXPECT_EQ(styles[1].font, 6);
  EXPECT_STREQ(table->trueTypeFonts[6].familyName, "New 1");
  EXPECT_EQ(object(type1).text->fontIndex, 3);
  EXPECT_EQ(object(before).text->styleRuns->styles[0].font, 3);

  // A table to be brought up to date keeps its entries and appends the fonts it lacks.
  table->state = 2;
  // A recognizable number, to show whether the update touches an entry that matches no installed
  // font.
  table->trueTypeFonts[0].fontNumber = 999;
  ASSERT_EQ(EnsureFontTables(kSlot), 0);
  EXPECT_EQ(table->state, 1);
  // One entry per family name and style bits of the list.
  std::vector<std::pair<std::string, std::int16_t>> distinct;
  for (std::int16_t i = 0; i < gTrueTypeFontList->count; ++i) {
    char family[64];
    PascalToCString(gTrueTypeFontList->entries[i].familyName, family);
    const std::pair<std::string, std::int16_t> key{family, gTrueTypeFontList->entries[i].styleBits};
    // Faces that share family and style bits count once here, because the update finds the first
    // one's entry for the second. This differs from the first filling of a table, which takes
    // every face of the list.
    if (std::find(distinct.begin(), distinct.end(), key) == distinct.end()) distinct.push_back(key);
  }
  // The seven entries already there match no installed font, so each distinct key adds one more;
  // four keys would give 11.
  const auto synced = static_cast<std::int16_t>(7 + distinct.size());
  EXPECT_EQ(table->trueTypeCount, synced);
  EXPECT_STREQ(table->trueTypeFonts[6].familyName, "New 1");
  char name[64];
  PascalToCString(gTrueTypeFontList->entries[0].familyName, name);
  EXPECT_STREQ(table->trueTypeFonts[7].familyName, name);
  EXPECT_EQ(table->trueTypeFonts[0].fontNumber, 999) << "an entry the list lacks keeps its number";
  // An entry that is present again takes the list's current number.
  table->trueTypeFonts[7].fontNumber = 999;
  table->state = 2;
  ASSERT_EQ(EnsureFontTables(kSlot), 0);
  EXPECT_EQ(table->trueTypeFonts[7].fontNumber, gTrueTypeFontList->entries[0].fontNumber);
  // A second update finds every font already present and appends nothing.
  EXPECT_EQ(table->trueTypeCount, synced);
}

TEST_F(Fonts, MissingFontsAreReportedForPlainTextAndSubstitutedOnRebuild) {
  ASSERT_EQ(EnsureFontTables(kSlot), 0);
  const ProjectTrueTypeFont missing = MissingFont("Nowhere Sans");
  ASSERT_EQ(MergeProjectFontTable(kSlot, 1, &missing, 0, nullptr, 0, nullptr), 0);
  // The merge appends, so the missing font is the last entry. Later steps rely on this index
  // staying valid.
  const std::int16_t gone = static_cast<std::int16_t>(Table()->trueTypeCount - 1);
  const std::int16_t dejavu = Entry("DejaVu Sans");
  // Placement 2 makes the first text an object text and 0, set further down, makes the second a
  // plain one. Only the plain text leads to an alert when the fonts are resolved.
  gTextPlacement = 2;
  const std::int32_t solid = MakeText("H", kFontKindTrueType, gone, {{0, 12}});
  Table()->state = 2;
  ASSERT_EQ(ResolveProjectFonts(kSlot), 0);
  EXPECT_TRUE(AlertsOf(kMissingPlainFontAlert).empty()) << "object texts are not reported";
  gTextPlacement = 0;
  MakeText("H", kFontKindTrueType, gone, {{0, 12}});
  Table()->state = 2;
  ASSERT_EQ(ResolveProjectFonts(kSlot), 0);
  const auto alerts = AlertsOf(kMissingPlainFontAlert);
  // A single alert, although two texts use the font by now: the object text still does not count.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].texts[0], "TrueType");
  EXPECT_EQ(alerts[0].texts[1], "Nowhere Sans(Regular)");
  char fallback[64];
  PascalToCString(gTrueTypeFontList->entries[gTrueTypeFontList->defaultEntry].familyName, fallback);
  EXPECT_EQ(alerts[0].texts[2], fallback);

  // Rebuilding an object text asks (alert 160): Cancel leaves it, OK takes the default font.
  ScriptedAlertItems().push_back(2);
  EXPECT_EQ(Build(solid), -2);
  // Cancelling must leave the reference to the missing font as it was, so that the question can
  // come up again.
  EXPECT_EQ(object(solid).text->styleRuns->styles[0].font, gone);
  EXPECT_EQ(AlertsOf(kMissingFontAlert).size(), 1u);
  ASSERT_EQ(Build(solid), solid);
  const std::int16_t now = object(solid).text->styleRuns->styles[0].font;
  const TrueTypeFontEntry& d = gTrueTypeFontList->entries[gTrueTypeFontList->defaultEntry];
  PascalToCString(d.familyName, fallback);
  EXPECT_STREQ(Table()->trueTypeFonts[now].familyName, fallback);
  // The replacement has to match in style bits as well as family, since several entries can share
  // a family name.
  EXPECT_EQ(Table()->trueTypeFonts[now].styleBits, d.styleBits);
  EXPECT_GE(object(solid).lastFace, 0);
  (void)dejavu;

  // A text copied into a project that lacks its font brings the font's entry along.
  const std::int16_t other = SecondProject();
  // The successful build replaced the font, so the missing one is put back to give the copy
  // something to bring along.
  object(solid).text->styleRuns->styles[0].font = gone;
  // The plain assignment copies pointers, so the style runs are duplicated next. Otherwise
  // renumbering the fonts for the other project would change the original text too. The characters
  // stay shared, and only the duplicated runs are freed at the end.
  TextObjectRecord copy = *object(solid).text;
  copy.styleRuns = CopyTextStyleRuns(object(solid).text->styleRuns);
  ASSERT_EQ(CopyTextFonts(kSlot, other, &copy), 0);
  const ProjectFontTable* target = Table(other);
  EXPECT_EQ(copy.styleRuns->styles[0].font, target->trueTypeCount - 1);
  EXPECT_STREQ(target->trueTypeFonts[target->trueTypeCount - 1].familyName, "Nowhere Sans");
  EXPECT_EQ(target->trueTypeFonts[target->trueTypeCount - 1].listIndex, -1);
  FreeTextStyleRuns(&copy.styleRuns);
}

// ---------------------------------------------------------------------------
// Glyph faces

TEST_F(Fonts, LettersBecomeFacesWithTheirHolesNested) {
  const std::int16_t dejavu = Entry("DejaVu Sans");
  // Character indices are 0 for O, 1 for B, 2 for the space and 3 for i. Faces are counted
  // separately, so i owns faces 2 and 3.
  const std::int32_t o = MakeText("OB i", kFontKindTrueType, dejavu, {{0, 12}});
  ASSERT_EQ(Build(o), o);
  const ObjectRecord& r = object(o);
  // O: one face of two outlines; B: one of three; i: two faces (stem and dot).
  ASSERT_EQ(r.lastFace, 3);
  EXPECT_EQ(OutlinesOf(r, 0), 2);
  EXPECT_EQ(OutlinesOf(r, 1), 3);
  EXPECT_EQ(OutlinesOf(r, 2), 1);
  EXPECT_EQ(OutlinesOf(r, 3), 1);
  // Each character's first face is marked +n, its others -n, n counting faces.
  EXPECT_EQ(r.faces[0].faceWord, 1);
  EXPECT_EQ(r.faces[1].faceWord, 2);
  // Whether stem or dot comes first is left open. The absolute values have to be 3 and 4 in either
  // order, and the next check requires one of them to be negative.
  EXPECT_EQ(std::abs(r.faces[2].faceWord) + std::abs(r.faces[3].faceWord), 3 + 4);
  EXPECT_LT(std::min(r.faces[2].faceWord, r.faces[3].faceWord), 0);
  // The space: no face, blank, and its advance.
  EXPECT_EQ(blank_[0], 0);
  EXPECT_EQ(blank_[2], 1);
  EXPECT_GT(advances_[2], 5);
  EXPECT_LT(advances_[2], advances_[0]);
  EXPECT_EQ(blank_[3], 0);
  for (std::int32_t p = 0; p <= r.lastPoint; ++p) EXPECT_EQ(r.points[p].z, 0);
}

TEST_F(Fonts, TheReferenceCharacterIsTheTextHeight) {
  const std::int16_t dejavu = Entry("DejaVu Sans");
  // Two runs of 24 and 48 points: the first at half the height of the second.
  const std::int32_t o = MakeText("AA", kFontKindTrueType, dejavu, {{0, 24}, {1, 48}});
  ASSERT_EQ(Build(o), o);
  const ObjectRecord& r = object(o);
  ASSERT_EQ(r.lastFace, 1);
  EXPECT_NEAR(TopOf(r, 1), 48.0, 1e-3);
  EXPECT_NEAR(TopOf(r, 0), 24.0, 1e-3);
  EXPECT_NEAR(advances_[1], 2 * advances_[0], 1e-9);
}

TEST_F(Fonts, Type1FacesTurnAsTrueTypeFaces) {
  const std::string sans = std::string(kSystemType1) + "NimbusSans-Regular.pfb";
  if (!std::filesystem::exists(sans)) GTEST_SKIP() << "fonts-urw-base35 missing";
  // The font has to be added before Entry, which fills the project's tables; the Type 1 search
  // below depends on its entry being there.
  AddFont(sans, "sans.pfb");
  const std::int16_t dejavu = Entry("DejaVu Sans");
  const std::int16_t nimbus = FindProjectFontEntry(Table(), kFontKindType1, 0, "NimbusSans-Regular");
  ASSERT_GE(nimbus, 0);
  const std::int32_t t = MakeText("OA", kFontKindTrueType, dejavu, {{0, 12}});
  const std::int32_t p = MakeText("OA", kFontKindType1, nimbus, {{0, 12}});
  ASSERT_EQ(Build(t), t);
  ASSERT_EQ(Build(p), p);
  for (std::int32_t o : {t, p}) {
    const ObjectRecord& r = object(o);
    ASSERT_EQ(r.lastFace, 1) << o;
    EXPECT_EQ(OutlinesOf(r, 0), 2);
    EXPECT_NEAR(TopOf(r, 1), 48.0, 1e-3) << o;
  }
  for (std::int32_t face : {0, 1}) {
    const std::int32_t a = object(t).faces[face].firstOutline, b = object(p).faces[face].firstOutline;
    // Orientation is compared between the two font kinds and not with a fixed sign, so either
    // direction passes as long as both agree and neither is 0.
    const std::int16_t ta = OutlineOrientation(&object(t), a, 1), tb = OutlineOrientation(&object(p), b, 1);
    EXPECT_NE(ta, 0);
    EXPECT_EQ(ta, tb) << face;
    // And the hole runs the other way.
    const std::int32_t hole = object(p).outlines[b].next;
    // In a ring of one outline next leads back to the outline itself, and then there is no hole to
    // compare.
    if (hole != b) {
      EXPECT_EQ(OutlineOrientation(&object(p), hole, 1), -tb);
    }
  }
}

TEST_F(Fonts, SharpCornersOpenToFifteenDegreesAndNearPointsMerge) {
  // A contour whose corner at V measures 5 degrees.
  const double a = 5 * M_PI / 180;
  // The corner V is point 1 at the origin. Its neighbours lie in the directions of 5 and 0
  // degrees, both 10 away. The third value is the point's kind: 0 starts a contour, 1 continues
  // it.
  std::vector<GlyphOutlinePoint> store = {{static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 0},
                                          {0, 0, 1},
                                          {10, 0, 1},
                                          {12, 0.5f, 1}};
  // This is the index of the last point, not the count, and the call may lower it.
  std::int16_t top = 3;
  WidenSharpCorners(store.data(), &top, kGlyphMinimumAngle);
  // Two outcomes are accepted: all four points remain and the corner is opened, or one point is
  // dropped and top falls to 2.
  if (top == 3) {
    const GlyphOutlinePoint& v = store[1];
    double theta = std::atan2(store[0].y - v.y, store[0].x - v.x) - std::atan2(store[2].y - v.y, store[2].x - v.x);
    // A difference of two atan2 results can be negative, so it is brought into the range from 0 to
    // 2 pi. Before widening it is 5 degrees here.
    if (theta < 0) theta += 2 * M_PI;
    EXPECT_NEAR(theta, kGlyphMinimumAngle, 1e-5);
  } else {
    EXPECT_EQ(top, 2);
  }
  // The same corner the other way round is no spike.
  std::vector<GlyphOutlinePoint> reversed = {{12, 0.5f, 0}, {10, 0, 1}, {0, 0, 1},
                                             {static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 1}};
  top = 3;
  WidenSharpCorners(reversed.data(), &top, kGlyphMinimumAngle);
  // Run the other way, the angle at the origin is 360 - 5 = 355 degrees, far above the minimum, so
  // no point may be moved or removed.
  EXPECT_EQ(top, 3);
  EXPECT_EQ(reversed[2].x, 0.0f);

  // Near points go, the contour's closing repeat among them; a removed start passes its mark on.
  std::vector<GlyphOutlinePoint> near = {{0, 0, 0}, {0.1f, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 0, 1},
                                         {20, 20, 0}, {30, 20, 1}, {30, 30, 1}};
  top = 7;
  RemoveNearPoints(near.data(), &top, 1.0);
  // Eight points lose two: one of the first pair, which lie 0.1 apart, and the closing repeat of
  // the start. Six remain, so the last index is 5, and the second contour moves from index 5 to 3.
  ASSERT_EQ(top, 5);
  EXPECT_EQ(near[0].kind, kGlyphMoveTo);
  EXPECT_EQ(near[3].kind, kGlyphMoveTo);
  EXPECT_EQ(near[3].x, 20.0f);
}

TEST_F(Fonts, NewTextsTakeTheDefaultsAndTheirPlacementOptions) {
  gTextPlacement = 5;
  gTextScaling = 2;
  std::int32_t o = -1;
  ASSERT_EQ(CreateTextObject(kSlot, &o), 0);
  const TextObjectRecord* t = object(o).text;
  // The kind packs both options into one value, scaling times 64 plus placement, here 133.
  EXPECT_EQ(t->kind, 2 * 64 + 5);
  EXPECT_EQ(t->placement, nullptr);
  EXPECT_EQ(t->height, 48.0);
  EXPECT_EQ(t->heightBase, 1);
  EXPECT_EQ(t->baseCharacter, 36);
  EXPECT_EQ(t->curveResolution, 12.0f);
  // A count of -1 marks a text that has not been given any characters yet.
  EXPECT_EQ(t->characterCount, -1);
  EXPECT_EQ(t->backRounding.extra, 4.0);
  EXPECT_EQ(object(o).groupNode, *window().project.lastGroupNode);

  // A new text through the builder: the editor ends without a text (no dialog can open
  // here), which counts as Cancel, and the object goes again.
  const std::int32_t last = *window().project.lastObject;
  gTextPlacement = 2;
  // Object -1 asks for a new text and the final 1 opens the editor. After the cancel the project's
  // last object must be the same as before and no buffer may have been allocated.
  EXPECT_EQ(BuildTextObject(kSlot, -1, &advances_, &bearings_, &blank_, 1), -2);
  EXPECT_EQ(*window().project.lastObject, last);
  EXPECT_EQ(advances_, nullptr);
}

}  // namespace
}  // namespace texttest
