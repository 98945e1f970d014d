// Text objects made in a test's model window and placed through the layout, path
// and solid code without the editor: a text in one TrueType font, the builder's
// glyph faces, and paths made of open or closed polylines.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "model/picklist.h"
#include "model/groups.h"
#include "model/optblocks.h"
#include "model/styleruns.h"
#include "model/topology.h"
#include "tests/text/text_fixture.h"
#include "text/fonttable.h"
#include "text/textlayout.h"
#include "toolbox/memory.h"
#include "tools/options/toolstate.h"
#include "tools/text/pathcontrols.h"
#include "tools/text/pathtext.h"
#include "tools/text/solidtext.h"
#include "tools/text/texttools.h"

namespace texttest {

// A path object through the points, open or closed, picked after those picked before.
inline std::int32_t MakePathObject(std::int16_t slot, const std::vector<ModelPoint>& points, bool closed,
                                   bool pick = true) {
  ProjectModel& p = gWindowRecords[slot].project;
  EXPECT_EQ(GrowObjectArray(slot, 1), 0);
  const std::int32_t index = ++*p.lastObject;
  const auto n = static_cast<std::int32_t>(points.size());
  EXPECT_EQ(ReserveNewObjectArrays(slot, index, 1, 1, n, n), 0);
  ObjectRecord* o = &p.objects[index];
  const std::int32_t face = AppendFace(o, 0, 0, 1);
  const std::int32_t outline = AppendOutline(o, 0, face, 1);
  o->outlines[outline].previous = o->outlines[outline].next = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    AddObjectPoint(o, &points[static_cast<std::size_t>(i)]);
    AppendSegment(o, i, outline, 1);
  }
  o->segments[0].previous = closed ? n - 1 : -1;
  o->segments[n - 1].next = closed ? 0 : -1;
  if (pick) {
    std::int16_t at = -1;
    AddToPickList(slot, gWindowRecords[slot].pickList, 0, 0, 0, 0, 4, index, -1, &at);
  }
  return index;
}

class Placement : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    ASSERT_EQ(EnsureFontTables(kSlot), 0);
    font_ = FindProjectFontEntry(ProjectFontTableOf(kSlot), kFontKindTrueType, 0, "DejaVu Sans");
    ASSERT_GE(font_, 0);
    gTextPlainObject = 0;
    gTextPerCharacter = 0;
  }
  void TearDown() override {
    FreeArrays();
    FreeTextLayout();
    FreePathPositions();
    gTextPlacement = 2;
    gTextScaling = 0;
    gTextPlainObject = 0;
    gTextPerCharacter = 0;
    TextTest::TearDown();
  }
  void FreeArrays() {
    for (void* p : {static_cast<void*>(advances_), static_cast<void*>(bearings_), static_cast<void*>(blank_)})
      if (p) DisposePtr(reinterpret_cast<Ptr>(p));
    advances_ = bearings_ = nullptr;
    blank_ = nullptr;
  }

  // A text object of the kind in DejaVu Sans at 12 points, height 10.
  std::int32_t MakeText(const std::string& text, std::uint8_t kind, std::uint8_t objectType = 0) {
    gTextPlacement = kind;
    std::int32_t o = -1;
    EXPECT_EQ(CreateTextObject(kSlot, &o), 0);
    TextObjectRecord* t = object(o).text;
    t->characters = NewPtr(static_cast<std::uint32_t>(text.size() + 1));
    std::memcpy(t->characters, text.c_str(), text.size() + 1);
    t->characterCount = static_cast<std::int16_t>(text.size());
    t->fontKind = kFontKindTrueType;
    t->heightBase = 1;
    t->height = 10;
    t->objectType = objectType;
    t->leadingPercentage = 20;
    t->widthPercentage = 100;
    t->justification = 0;
    t->verticalAlignment = 0;
    t->stringAngle = t->characterAngle = t->inclineAngle = 0;
    t->standing = 0;
    t->depth = 6;
    t->depthAlignment = 0;
    t->frontRounding.style = t->backRounding.style = 0;
    NewTextStyleRuns(&t->styleRuns);
    TextStyleRuns* r = t->styleRuns;
    r->runs = reinterpret_cast<TextRun*>(NewPtr(sizeof(TextRun) * 2));
    r->styles = reinterpret_cast<TextStyleEntry*>(NewPtr(sizeof(TextStyleEntry)));
    r->runCapacity = 2;
    r->styleCapacity = 1;
    r->runs[0] = {0, 0};
    r->runs[1] = {t->characterCount, -1};
    r->styles[0] = {font_, kProjectFontStyle, 12};
    r->lastRun = 1;
    r->lastStyle = 0;
    return o;
  }

  // The builder's faces for the object; the raw points are kept for comparison.
  void Build(std::int32_t o) {
    FreeArrays();
    ASSERT_EQ(BuildTextObject(kSlot, o, &advances_, &bearings_, &blank_, 0), o);
    raw_.assign(object(o).points, object(o).points + object(o).lastPoint + 1);
  }

  // Lays out and finishes a built text of kinds 2 to 6: the placement's result.
  std::int32_t Place(std::int32_t o, ModelPoint first = {0, 0, 0}, ModelPoint second = {0, 0, 0}) {
    gCurrentTextRecord = object(o).text;
    const std::uint8_t kind = object(o).text->kind & 0x3F;
    if (kind == 3) gTextLayout.stringAngle = BetweenPointsAngle(kSlot, &first, &second);
    if ((kind == 5 || kind == 6) && object(o).text->adjusted)
      FitAdvancesToGlyphs(kSlot, o, advances_, bearings_, blank_);
    double width = 0;
    EXPECT_EQ(PrepareTextLayout(kSlot, o, advances_, &width), 1);
    if (kind <= 3 && object(o).text->placement) {
      object(o).text->placement->points[0] = first;
      object(o).text->placement->points[1] = second;
    }
    if (kind >= 4 && !CopyPathsToTextControls(kSlot, o, kind)) return -1;
    width_ = width;
    return PlaceTextGeometry(kSlot, o, advances_, bearings_, blank_, width, &first, &second, 0);
  }

  std::int32_t MakePath(const std::vector<ModelPoint>& points, bool closed, bool pick = true) {
    return MakePathObject(kSlot, points, closed, pick);
  }

  // The character of every point of the built text, found without the layout's own
  // face matching: each character is built alone with the text's settings, and the
  // text's points follow its characters in order, so the counts give the ranges.
  std::vector<std::int32_t> CharacterOfPoints(std::int32_t o) {
    const TextObjectRecord* t = object(o).text;
    const std::string text(t->characters, static_cast<std::size_t>(t->characterCount));
    const std::uint8_t kind = static_cast<std::uint8_t>(t->kind & 0x3F);
    const float resolution = t->curveResolution;
    std::vector<std::int32_t> of;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '\r' || text[k] == '\n') continue;
      const std::uint8_t savedPlacement = gTextPlacement;
      const std::int32_t alone = MakeText(std::string(1, text[k]), kind);
      gTextPlacement = savedPlacement;
      object(alone).text->curveResolution = resolution;
      object(alone).text->styleRuns->styles[0] = t->styleRuns->styles[0];
      double* advances = nullptr;
      double* bearings = nullptr;
      std::uint8_t* blank = nullptr;
      // A character with no faces left fails alone, with no points.
      if (BuildTextObject(kSlot, alone, &advances, &bearings, &blank, 0) == alone)
        of.insert(of.end(), static_cast<std::size_t>(object(alone).lastPoint + 1), static_cast<std::int32_t>(k));
      for (void* a : {static_cast<void*>(advances), static_cast<void*>(bearings), static_cast<void*>(blank)})
        if (a) DisposePtr(reinterpret_cast<Ptr>(a));
      DeleteObject(kSlot, alone, 0);
    }
    EXPECT_EQ(of.size(), static_cast<std::size_t>(object(o).lastPoint + 1)) << "the text's points, character by character";
    of.resize(static_cast<std::size_t>(object(o).lastPoint + 1), -1);
    return of;
  }

  // Every point of character k; the only character of a text owns every point, also
  // those its placement added.
  std::vector<ModelPoint> CharacterPoints(std::int32_t o, std::int32_t k) {
    std::vector<ModelPoint> out;
    if (object(o).text->characterCount == 1) {
      out.assign(object(o).points, object(o).points + object(o).lastPoint + 1);
      return out;
    }
    const std::vector<std::int32_t> of = CharacterOfPoints(o);
    for (std::size_t i = 0; i < of.size(); ++i)
      if (of[i] == k) out.push_back(object(o).points[i]);
    return out;
  }

  std::int16_t font_ = -1;
  double* advances_ = nullptr;
  double* bearings_ = nullptr;
  std::uint8_t* blank_ = nullptr;
  double width_ = 0;
  std::vector<ModelPoint> raw_;
};

}  // namespace texttest
