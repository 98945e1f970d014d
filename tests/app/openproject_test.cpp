// Projects opened and imported in the running program: a saved two-window
// project, damaged files repaired and reported, older versions brought up to
// date, settings and whole projects imported, and dropped files by their type.
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/filerefs.h"
#include "files/openproject.h"
#include "files/projectfile.h"
#include "files/readchecks.h"
#include "files/underlay.h"
#include "files/windowsetup.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/optblocks.h"
#include "model/styleruns.h"
#include "model/undo.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "shell/menucommands.h"
#include "shell/opendocument.h"
#include "tests/app/shell_fixture.h"
#include "tests/files/old_project.h"
#include "tests/files/record_bytes.h"
#include "tests/model/project_fixture.h"
#include "tests/ui/frame_road.h"
#include "model/hiddenscene.h"
#include "testpaths.h"
#include "text/fontlists.h"
#include "text/fonttable.h"
#include "toolbox/files.h"
#include "toolbox/windows.h"
#include "views/namedviews.h"

namespace apptest {
namespace {

struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
  using ProjectTest::NewNode;
};

using Bytes = std::vector<unsigned char>;

std::vector<unsigned char> Pascal(const std::string& text) {
  std::vector<unsigned char> out(text.size() + 1, static_cast<unsigned char>(text.size()));
  if (!text.empty()) std::memcpy(out.data() + 1, text.data(), text.size());
  return out;
}

std::vector<AlertCall> AlertsOf(std::int16_t id) {
  std::vector<AlertCall> out;
  for (const AlertCall& call : RecordedAlerts())
    if (call.id == id) out.push_back(call);
  return out;
}

class OpenProject : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(GetWorkingDirNumber(win32::WindowsPath(files_.path()).c_str(), &folder_), noErr);
  }

  // Saves the slot's project under the name in the test's folder.
  void Save(std::int16_t slot, const std::string& name) {
    ASSERT_EQ(SaveProjectToFile(slot, folder_, Pascal(name).data()), 0);
  }
  Bytes Contents(const std::string& name) const {
    std::ifstream in(files_.path() + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(files_.path() + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // A new project in a free slot, for a file to be read into.
  static std::int16_t FreshSlot() {
    const std::int16_t slot = FindFreeWindowSlot();
    EXPECT_GE(slot, kFirstDocumentSlot);
    EXPECT_EQ(InitWindowRecord(slot, kModelWindowKind), 0);
    gWindowRecords[slot].slotState = kSlotHidden;
    if (gHighestWindowSlot < slot) gHighestWindowSlot = slot;
    return slot;
  }
  static void Release(std::int16_t slot) {
    while (gWindowRecords[slot].nextWindow != slot) ReleaseReadWindow(gWindowRecords[slot].nextWindow);
    FreeWindowRecord(slot);
  }
  // ReadProjectFile of the named file into the slot.
  std::int16_t ReadInto(std::int16_t slot, const std::string& name, std::int16_t mode, std::int16_t import) {
    WindowTitleRecord* title = TitleRecordOf(gWindowRecords[slot]);
    WindowTitleRecord file{};
    file.folder = folder_;
    const auto pascal = Pascal(name);
    std::memcpy(file.name, pascal.data(), pascal.size());
    if (!import) *title = file;
    return ReadProjectFile(slot, import ? &file : title, mode, import);
  }

  TempFolder files_;
  std::int16_t folder_ = -1;
};

std::int16_t RingSize(std::int16_t slot) {
  std::int16_t n = 1;
  for (std::int16_t s = gWindowRecords[slot].nextWindow; s != slot && n < 20; s = gWindowRecords[s].nextWindow) ++n;
  return n;
}

TEST_F(OpenProject, ATwoWindowFileOpensIntoOneProjectAndATruncatedCopyLeavesNothing) {
  const std::int16_t source = FreshSlot();
  Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(source), source);
  Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(source), source);
  const std::int16_t other = FindFreeWindowSlot();
  ASSERT_EQ(InitSharedWindowRecord(source, other), 0);
  gWindowRecords[other].slotState = kSlotHidden;
  Save(source, "Two.kvq");
  Release(source);

  RecordedAlerts().clear();
  const std::int16_t slot = FreshSlot();
  ASSERT_EQ(ReadInto(slot, "Two.kvq", 2, 0), 1);
  EXPECT_EQ(RingSize(slot), 2);
  EXPECT_EQ(*gWindowRecords[slot].project.lastObject, 1);
  EXPECT_EQ(gWindowRecords[gWindowRecords[slot].nextWindow].kind, kModelWindowKind);
  // The journal is open again for the steps that follow.
  ASSERT_NE(gWindowRecords[slot].journal, nullptr);
  EXPECT_NE(gWindowRecords[slot].journal->stream, nullptr);
  EXPECT_TRUE(RecordedAlerts().empty());
  Release(slot);

  Bytes bytes = Contents("Two.kvq");
  bytes.resize(bytes.size() * 2 / 3);
  Put("Cut.kvq", bytes);
  const std::int16_t cut = FreshSlot();
  EXPECT_EQ(ReadInto(cut, "Cut.kvq", 2, 0), 0);
  EXPECT_EQ(*gWindowRecords[cut].project.lastObject, -1);
  EXPECT_EQ(RingSize(cut), 1);
  EXPECT_FALSE(FileAlerts().empty());
  Release(cut);

  // Through the shell, as the command line and dropped files open it.
  const std::int16_t expected = FindFreeWindowSlot();
  EXPECT_EQ(OpenDocumentByType(folder_, Pascal("Two.kvq").data()), 0);
  EXPECT_EQ(gWindowRecords[expected].slotState, kSlotShown);
  EXPECT_EQ(RingSize(expected), 2);
}

TEST_F(OpenProject, APlainTextInAFontThatIsNotInstalledOpensWithItsAlert) {
  const std::int16_t source = FreshSlot();
  // A plain text whose one style names entry 0 of the table, a font this system lacks.
  ASSERT_EQ(GrowObjectArray(source, 1), 0);
  const std::int32_t index = ++*gWindowRecords[source].project.lastObject;
  ObjectRecord& o = gWindowRecords[source].project.objects[index];
  ASSERT_EQ(NewTextObjectRecord(&o, true), 0);
  TextObjectRecord* t = o.text;
  t->kind = 0;
  t->fontKind = kFontKindTrueType;
  t->height = 12;
  t->characters = NewPtr(3);
  std::memcpy(t->characters, "Hi", 3);
  t->characterCount = 2;
  NewTextStyleRuns(&t->styleRuns);
  ASSERT_EQ(SetOneStyleRun(t->styleRuns, 2, 0, kProjectFontStyle, 12), 0);
  Cubes::NewNode(kNodeObject, 0, index, source);
  ProjectTrueTypeFont missing{};
  std::strcpy(missing.familyName, "Nowhere Sans");
  std::strcpy(missing.styleName, "Regular");
  ASSERT_EQ(MergeProjectFontTable(source, 1, &missing, 0, nullptr, 0, nullptr), 0);
  Save(source, "Font.kvq");
  Release(source);

  RecordedAlerts().clear();
  const std::int16_t slot = FreshSlot();
  ASSERT_EQ(ReadInto(slot, "Font.kvq", 2, 0), 1);
  const std::vector<AlertCall> alerts = AlertsOf(kMissingPlainFontAlert);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].texts[0], "TrueType");
  EXPECT_EQ(alerts[0].texts[1], "Nowhere Sans(Regular)");
  const ProjectFontTable* table = ProjectFontTableOf(slot);
  EXPECT_EQ(table->state, 1);
  EXPECT_STREQ(table->trueTypeFonts[0].familyName, "Nowhere Sans");
  EXPECT_EQ(table->trueTypeFonts[0].listIndex, -1);
  EXPECT_GT(table->trueTypeCount, 1);  // the installed fonts were added
  Release(slot);
}

// A text record whose own character count claims more than the characters stored
// after it: the project opens with the text the file holds, and drawing it, copying
// and pasting it read nothing past it.
TEST_F(OpenProject, ATextClaimingMoreCharactersThanItHoldsOpensWithWhatItHolds) {
  const std::int16_t source = FreshSlot();
  ASSERT_EQ(GrowObjectArray(source, 1), 0);
  const std::int32_t index = ++*gWindowRecords[source].project.lastObject;
  ObjectRecord& o = gWindowRecords[source].project.objects[index];
  ASSERT_EQ(NewTextObjectRecord(&o, false), 0);
  TextObjectRecord* t = o.text;
  t->kind = 0;
  t->fontKind = kFontKindTrueType;
  t->height = 12;
  t->characters = NewPtr(6);
  std::memcpy(t->characters, "Qzxjk", 6);
  t->characterCount = 5;
  NewTextStyleRuns(&t->styleRuns);
  ASSERT_EQ(SetOneStyleRun(t->styleRuns, 5, 0, kProjectFontStyle, 12), 0);
  Cubes::NewNode(kNodeObject, 0, index, source);
  ProjectTrueTypeFont sans{};
  std::strcpy(sans.familyName, "DejaVu Sans");
  std::strcpy(sans.styleName, "Book");
  ASSERT_EQ(MergeProjectFontTable(source, 1, &sans, 0, nullptr, 0, nullptr), 0);
  Save(source, "Text.kvq");
  Release(source);

  // The count is the record's 16-bit field at offset 62; the stored record starts at
  // its offset 8 and runs 142 bytes, right before the characters.
  Bytes bytes = Contents("Text.kvq");
  const std::string all(bytes.begin(), bytes.end());
  const std::size_t at = all.find("Qzxjk");
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, 142u);
  const std::size_t count = at - 142 + (62 - 8);
  ASSERT_EQ(bytes[count], 5);
  ASSERT_EQ(bytes[count + 1], 0);
  bytes[count] = 0x30;
  bytes[count + 1] = 0x75;  // 30000 characters claimed
  Put("Claims.kvq", bytes);

  RecordedAlerts().clear();
  ASSERT_EQ(OpenDocument(folder_, Pascal("Claims.kvq").data(), kProjectFileKind), 0);
  const std::int16_t slot = gCurrentWindow;
  ASSERT_GE(slot, kFirstDocumentSlot);
  ShellTest::Pump();
  const ProjectModel& p = gWindowRecords[slot].project;
  ASSERT_EQ(*p.lastObject, 0);
  const TextObjectRecord* read = p.objects[0].text;
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->characterCount, 5);
  EXPECT_EQ(std::string(read->characters, 5), "Qzxjk");

  // Select all, copy, paste: the copy holds the same five characters.
  for (win32::UINT key : {win32::UINT('A'), win32::UINT('C'), win32::UINT('V')}) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(key);
    host::headless::KeyUp(win32::VK_CONTROL);
    ShellTest::Pump();
  }
  ASSERT_EQ(*p.lastObject, 1);
  ASSERT_NE(p.objects[1].text, nullptr);
  EXPECT_EQ(p.objects[1].text->characterCount, 5);
  EXPECT_EQ(std::string(p.objects[1].text->characters, 5), "Qzxjk");
}

TEST_F(OpenProject, DamageFoundAfterTheReadIsRepairedAndReported) {
  // A group node of an unknown kind: every object under a new root.
  {
    const std::int16_t source = FreshSlot();
    const std::int32_t group = Cubes::NewNode(kNodeGroup, 0, -1, source);
    for (int i = 0; i < 3; ++i) Cubes::NewNode(kNodeObject, group, Cubes::BuildUnitCube(source), source);
    gWindowRecords[source].project.groupNodes[2].kind = 3;
    Save(source, "Kind.kvq");
    Release(source);
    RecordedAlerts().clear();
    const std::int16_t slot = FreshSlot();
    ASSERT_EQ(ReadInto(slot, "Kind.kvq", 1, 0), 1);
    const auto alerts = AlertsOf(kReadDamageAlert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].texts[0], "Objects loaded ungrouped.");
    EXPECT_EQ(alerts[0].texts[1], "File is damaged/corrupt.");
    EXPECT_EQ(alerts[0].texts[2], "2    ");
    const ProjectModel& p = gWindowRecords[slot].project;
    EXPECT_EQ(*p.lastGroupNode, 3);
    for (std::int32_t i = 0; i <= 2; ++i) {
      const std::int32_t node = p.objects[i].groupNode;
      ASSERT_TRUE(node >= 1 && node <= 3) << i;
      EXPECT_EQ(p.groupNodes[node].parent, 0) << i;
      EXPECT_EQ(p.groupNodes[node].item, i);
    }
    EXPECT_EQ(*gWindowRecords[slot].modified, 1);
    Release(slot);
  }
  // Objects whose indices or points cannot be trusted go; shared face rings are cleared.
  {
    const std::int16_t source = FreshSlot();
    for (int i = 0; i < 5; ++i) Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(source), source);
    ObjectRecord* objects = gWindowRecords[source].project.objects;
    ASSERT_EQ(SetObjectAttributeShort(&objects[0], 3, kTagColor), 0);
    const std::int16_t color = 4;
    ASSERT_EQ(SetAttribute(&objects[0].faces[2].ring, kTagColor, &objects[0].attributes, nullptr, &color), 0);
    objects[0].faces[4].ring = objects[0].faces[2].ring;
    objects[1].points[5].y = 1e64;
    objects[2].segments[7].mate = 24;
    // Segments 4 to 7 of the second face run 4, 5, 6, 5, ...: never back to 4.
    objects[3].segments[7].next = 5;
    objects[3].segments[6].next = 5;
    // The first face's ring of outlines runs to the second face's outline and stays there.
    const std::int32_t other = objects[4].faces[1].firstOutline;
    objects[4].outlines[objects[4].faces[0].firstOutline].next = other;
    objects[4].outlines[other].next = other;
    Save(source, "Broken.kvq");
    Release(source);
    RecordedAlerts().clear();
    const std::int16_t slot = FreshSlot();
    ASSERT_EQ(ReadInto(slot, "Broken.kvq", 1, 0), 1);
    const auto alerts = AlertsOf(kReadDamageAlert);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].texts[0], "Error reading object(s). 4 corrupt object(s) deleted.");
    EXPECT_EQ(alerts[0].texts[2], "1");
    EXPECT_EQ(alerts[1].texts[0],
              "Error reading face color attribute(s). 1 face colors on 1 objects cleared. [Most likely caused by "
              "previous version of application]");
    const ProjectModel& p = gWindowRecords[slot].project;
    for (std::int32_t i = 1; i <= 4; ++i) EXPECT_FALSE(ObjectSlotInUse(&p.objects[i])) << i;
    EXPECT_NE(p.objects[0].faces[2].ring, 0);
    EXPECT_EQ(p.objects[0].faces[4].ring, 0);
    // Only the sound object's node is left under the root.
    EXPECT_EQ(p.groupNodes[0].item, p.objects[0].groupNode);
    EXPECT_EQ(p.groupNodes[p.objects[0].groupNode].next, p.objects[0].groupNode);
    Release(slot);
  }
}

// Trees and objects that would be walked forever or out of bounds are caught
// before anything follows them.
TEST_F(OpenProject, TreesAndObjectsThatCannotBeWalkedAreCaught) {
  struct TreeCase {
    const char* what;
    void (*damage)(GroupNode* nodes);
  } trees[] = {
      {"sound", [](GroupNode*) {}},
      {"child ring that leaves the group", [](GroupNode* n) { n[3].next = 4; }},
      {"child naming another parent", [](GroupNode* n) { n[3].parent = 2; }},
      {"parents in a circle", [](GroupNode* n) { n[1].parent = 2; n[2].parent = 1; n[0].item = 3; }},
      {"sibling beyond the nodes", [](GroupNode* n) { n[4].previous = 9; }},
  };
  for (const TreeCase& c : trees) {
    const std::int16_t slot = FreshSlot();
    // Root 0; groups 1 and 2 under it; objects 3 in 1 and 4 in 2.
    const std::int32_t g1 = Cubes::NewNode(kNodeGroup, 0, -1, slot);
    const std::int32_t g2 = Cubes::NewNode(kNodeGroup, 0, -1, slot);
    Cubes::NewNode(kNodeObject, g1, Cubes::BuildUnitCube(slot), slot);
    Cubes::NewNode(kNodeObject, g2, Cubes::BuildUnitCube(slot), slot);
    c.damage(gWindowRecords[slot].project.groupNodes);
    RecordedAlerts().clear();
    EXPECT_TRUE(ValidateGroupTree(-1, slot)) << c.what;
    const bool sound = std::strcmp(c.what, "sound") == 0;
    EXPECT_EQ(AlertsOf(kReadDamageAlert).size(), sound ? 0u : 1u) << c.what;
    EXPECT_EQ(*gWindowRecords[slot].project.lastGroupNode, sound ? 4 : 2) << c.what;
    Release(slot);
  }

  struct ObjectCase {
    const char* what;
    void (*damage)(ObjectRecord& o);
  } objects[] = {
      {"sound", [](ObjectRecord&) {}},
      {"attribute ring beyond the store", [](ObjectRecord& o) { o.faces[3].ring = 40; }},
      {"outline ring beyond the store", [](ObjectRecord& o) { o.outlines[1].ring = -2; }},
      {"mate below -1", [](ObjectRecord& o) { o.segments[0].mate = -2; }},
      {"segment chain circling past its first", [](ObjectRecord& o) { o.segments[3].next = 1; }},
      {"point not a number", [](ObjectRecord& o) { o.points[2].z = std::nan(""); }},
      {"smallest normal number", [](ObjectRecord& o) { o.points[0].x = 2.2250738585072014e-308; }},
      {"group node beyond the tree", [](ObjectRecord& o) { o.groupNode = 99; }},
  };
  for (const ObjectCase& c : objects) {
    const std::int16_t slot = FreshSlot();
    const std::int32_t cube = Cubes::BuildUnitCube(slot);
    Cubes::NewNode(kNodeObject, 0, cube, slot);
    c.damage(gWindowRecords[slot].project.objects[cube]);
    RecordedAlerts().clear();
    ValidateReadObjects(-1, slot);
    const bool sound = std::strcmp(c.what, "sound") == 0;
    EXPECT_EQ(ObjectSlotInUse(&gWindowRecords[slot].project.objects[cube]), sound) << c.what;
    EXPECT_EQ(AlertsOf(kReadDamageAlert).size(), sound ? 0u : 1u) << c.what;
    Release(slot);
  }

  // A face's texture mapping on an object without one of its own goes, and is counted.
  const std::int16_t slot = FreshSlot();
  const std::int32_t cube = Cubes::BuildUnitCube(slot);
  Cubes::NewNode(kNodeObject, 0, cube, slot);
  ObjectRecord& o = gWindowRecords[slot].project.objects[cube];
  const std::uint8_t mapping[82] = {1};
  ASSERT_EQ(SetAttribute(&o.faces[1].ring, kTagTextureMapping, &o.attributes, nullptr, mapping), 0);
  RecordedAlerts().clear();
  ValidateReadObjects(-1, slot);
  const auto alerts = AlertsOf(kReadDamageAlert);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].texts[0].rfind("Error reading texture map control attribute(s). 1 corrupt", 0), 0u);
  EXPECT_EQ(o.faces[1].ring, 0);
  Release(slot);
}

TEST_F(OpenProject, OlderVersionsAreBroughtUpToDate) {
  const std::int16_t slot = FreshSlot();
  WindowRecord& w = gWindowRecords[slot];
  // Version 55 kept the ghosted state as a byte attribute; version 40 as bits of a word.
  const std::int32_t ghosted = Cubes::BuildUnitCube(slot);
  const std::uint8_t on = 1;
  ObjectRecord* o = &w.project.objects[ghosted];
  ASSERT_EQ(SetAttribute(&o->ring, kTagGhost, &o->attributes, nullptr, &on), 0);
  ASSERT_EQ(ConvertOldObjectAttributes(slot, 55, ghosted), 0);
  o = &w.project.objects[ghosted];
  EXPECT_EQ(GetObjectAttributeShort(o, kTagObjectFlags) & kObjectGhosted, kObjectGhosted);
  std::uint8_t value = 0;
  EXPECT_EQ(GetAttribute(o->ring, kTagGhost, &o->attributes, nullptr, &value), attrTagNotSet);

  const std::int32_t old = Cubes::BuildUnitCube(slot);
  o = &w.project.objects[old];
  o->ring = 0x8000 | 0x2000 | 5;
  o->faces[1].ring = 0x2000 | 7;
  ASSERT_EQ(ConvertOldObjectAttributes(slot, 40, old), 0);
  o = &w.project.objects[old];
  EXPECT_EQ(GetObjectAttributeShort(o, kTagObjectFlags), kObjectGhosted);
  EXPECT_EQ(GetObjectAttributeShort(o, kTagColor), 5);
  EXPECT_EQ(GetFaceAttributeShort(o, 1, kTagColor, 0), 7);
  EXPECT_EQ(GetFaceAttributeByte(o, 1, kTagFaceSmoothing, 0), 1);
  EXPECT_EQ(GetFaceAttributeShort(o, 0, kTagColor, 0), 0);
  std::uint8_t smoothing[12];
  EXPECT_EQ(GetAttribute(o->ring, kTagSmoothing, &o->attributes, nullptr, smoothing), 0);

  // Three views, the first two with the same further points: two lights.
  ViewListHeader* views = w.namedViews;
  ASSERT_EQ(GrowNamedViewList(views, 3), 0);
  const char* names[3] = {"North", "East", "South"};
  for (int v = 0; v < 3; ++v) {
    auto* view = static_cast<unsigned char*>(views->items) + kNamedViewSize * ++views->lastIndex;
    std::memset(view, 0, kNamedViewSize);
    std::strcpy(reinterpret_cast<char*>(view + kNamedViewNameOffset), names[v]);
    const double further[6] = {1, 2, 3, 10.0 + (v == 2 ? 5 : 0), 20, 30};
    std::memcpy(view + 188, further, sizeof further);
  }
  const std::int16_t lightsBefore = CountNamedItems(w.lights);
  gProjectSectionMask = kOpenProjectMask;
  ASSERT_EQ(CreateLightsFromViewSuns(&w, 0), 0);
  ASSERT_EQ(CountNamedItems(w.lights), lightsBefore + 2);
  const std::int16_t first = NamedItemAtPosition(w.lights, lightsBefore);
  const std::int16_t second = NamedItemAtPosition(w.lights, static_cast<std::int16_t>(lightsBefore + 1));
  EXPECT_STREQ(NamedItemAt(w.lights, first)->name, "North Light");
  EXPECT_STREQ(NamedItemAt(w.lights, second)->name, "South Light");
  double location[3];
  std::memcpy(location, reinterpret_cast<unsigned char*>(NamedItemAt(w.lights, second)) + 82, sizeof location);
  EXPECT_EQ(location[0], 15);
  EXPECT_EQ(w.lightSettings->sunLight, w.lights->firstItem);
  Release(slot);
}

TEST_F(OpenProject, ImportsMergeWhatTheyBringAndOneUndoTakesAProjectBack) {
  // The file: layers "Walls" and "walls", views "Plan" and "Side", three cubes.
  const std::int16_t source = FreshSlot();
  WindowRecord& s = gWindowRecords[source];
  AddLayer(s.layers, 0, "Walls", kLayerVisible);
  AddLayer(s.layers, 0, "walls", kLayerVisible);
  ViewListHeader* views = s.namedViews;
  ASSERT_EQ(GrowNamedViewList(views, 2), 0);
  for (const char* name : {"Plan", "Side"}) {
    auto* view = static_cast<unsigned char*>(views->items) + kNamedViewSize * ++views->lastIndex;
    std::memset(view, 0, kNamedViewSize);
    std::strcpy(reinterpret_cast<char*>(view + kNamedViewNameOffset), name);
    view[60] = 0x51;
  }
  for (int i = 0; i < 3; ++i) Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(source), source);
  s.project.objects[2].layer = 2;  // "walls"
  Save(source, "Parts.kvq");
  Release(source);

  const std::int16_t slot = FreshSlot();
  WindowRecord& w = gWindowRecords[slot];
  AddLayer(w.layers, 0, "Walls", kLayerVisible);
  ASSERT_EQ(GrowNamedViewList(w.namedViews, 1), 0);
  auto* plan = static_cast<unsigned char*>(w.namedViews->items) + kNamedViewSize * ++w.namedViews->lastIndex;
  std::memset(plan, 0, kNamedViewSize);
  std::strcpy(reinterpret_cast<char*>(plan + kNamedViewNameOffset), "Plan");
  plan[60] = 0x22;

  RecordedAlerts().clear();
  ScriptedAlertItems().push_back(2);  // Cancel: the project's own "Plan" stays
  ASSERT_EQ(ImportSettingsFromFile(slot, 0x02 | 0x04, folder_, Pascal("Parts.kvq").data()), 1);
  const auto asked = AlertsOf(kViewExistsAlert);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].texts[0], "Plan");
  EXPECT_EQ(asked[0].texts[1], "Parts.kvq");
  ASSERT_EQ(w.namedViews->lastIndex, 1);
  EXPECT_EQ(plan[60], 0x22);
  auto* side = static_cast<unsigned char*>(w.namedViews->items) + kNamedViewSize;
  EXPECT_STREQ(reinterpret_cast<char*>(side + kNamedViewNameOffset), "Side");
  std::vector<std::string> live;
  for (std::int16_t l = w.layers->firstInOrder; l >= 0 && live.size() < 20; l = w.layers->layers[l].next)
    live.emplace_back(w.layers->layers[l].name);
  EXPECT_EQ(live, (std::vector<std::string>{"layer 1", "Walls", "walls"}));

  // The whole project: three objects, and one Undo.
  const std::int32_t lastBefore = *w.project.lastObject;
  ASSERT_EQ(ReadInto(slot, "Parts.kvq", 0, 1), 1);
  ASSERT_EQ(*w.project.lastObject, lastBefore + 3);
  // The third cube is on "walls" of the project.
  EXPECT_STREQ(w.layers->layers[w.project.objects[lastBefore + 3].layer].name, "walls");
  ASSERT_EQ(UndoLastStep(slot, w.journal, w.journalEnd, w.journalNewest, 0), 1);
  for (std::int32_t i = lastBefore + 1; i <= lastBefore + 3; ++i)
    EXPECT_TRUE(i > *w.project.lastObject || !ObjectSlotInUse(&w.project.objects[i])) << i;
  Release(slot);
}

// The project as the writer lays it out: two reads that leave it alone write the same bytes.
Bytes ProjectBytes(std::int16_t slot) {
  std::FILE* f = std::tmpfile();
  gProjectSectionMask = kOpenProjectMask;
  EXPECT_EQ(WriteProjectModel(slot, f, 1, 1), 1);
  Bytes bytes(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

// Where the writer put a section: the offset of the first directory entry of the kind.
std::size_t SectionAt(const Bytes& file, std::int16_t kind) {
  constexpr std::size_t kDirectoryAt = 64 + 2 + 4 + 4 + 2;
  const std::size_t entries = file[kDirectoryAt - 2] | file[kDirectoryAt - 1] << 8;
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t at = kDirectoryAt + 8 * e;
    if ((file[at] | file[at + 1] << 8) == kind)
      return file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<std::size_t>(file[at + 7]) << 24;
  }
  return 0;
}

// Imports of damaged files into an open project: each is merged or refused, and a
// refused one leaves the open project exactly as it was. Indices that would leave
// 32 bits once rebased onto the project are damage.
TEST_F(OpenProject, RefusedImportsLeaveTheOpenProjectAsItWas) {
  const std::int16_t source = FreshSlot();
  const std::int32_t group = Cubes::NewNode(kNodeGroup, 0, -1, source);
  for (int i = 0; i < 3; ++i) Cubes::NewNode(kNodeObject, i ? group : 0, Cubes::BuildUnitCube(source), source);
  AddLayer(gWindowRecords[source].layers, 0, "Walls", kLayerVisible);
  Save(source, "Parts.kvq");
  Release(source);
  const Bytes good = Contents("Parts.kvq");
  const std::size_t settings = SectionAt(good, kSectionSettings);
  ASSERT_GT(settings, 0u);

  const std::int16_t slot = FreshSlot();
  ASSERT_EQ(ReadInto(slot, "Parts.kvq", 0, 0), 1);
  auto put32 = [](Bytes& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> 8 * i);
  };
  struct Crafted {
    const char* what;
    std::size_t at;
    std::int32_t value;
  } crafted[] = {{"current group at the top of 32 bits", settings, INT32_MAX},
                 {"second group at the top of 32 bits", settings + 4, INT32_MAX - 2}};
  for (const Crafted& c : crafted) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    put32(bytes, c.at, c.value);
    Put("Damaged.kvq", bytes);
    const Bytes before = ProjectBytes(slot);
    RecordedAlerts().clear();
    EXPECT_EQ(ReadInto(slot, "Damaged.kvq", 0, 1), 0);
    const auto alerts = AlertsOf(kFileErrorAlert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].texts[1], "Data missing, damaged, or corrupt.");
    EXPECT_TRUE(ProjectBytes(slot) == before);
  }

  std::mt19937 random(86);
  int merged = 0, refused = 0;
  for (int round = 0; round < 40; ++round) {
    Bytes bytes = good;
    switch (round % 4) {
      case 0:
        for (int k = 0; k < 1 + round % 7; ++k) bytes[random() % bytes.size()] ^= static_cast<unsigned char>(1 + random() % 255);
        break;
      case 1:
        bytes.resize(random() % bytes.size());
        break;
      case 2:  // a word of the project settings: the group indices and the unit format
        put32(bytes, settings + 4 * (random() % 3), random() % 2 ? INT32_MAX - static_cast<std::int32_t>(random() % 8)
                                                                 : INT32_MIN + static_cast<std::int32_t>(random() % 8));
        break;
      default: {
        const std::size_t at = 200 + random() % (bytes.size() - 202);
        bytes[at] = 0xFF;
        bytes[at + 1] = static_cast<unsigned char>(random() % 2 ? 0x7F : 0xFF);
        break;
      }
    }
    Put("Damaged.kvq", bytes);
    const Bytes before = ProjectBytes(slot);
    RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    if (ReadInto(slot, "Damaged.kvq", 0, 1)) {
      ++merged;
      // The next round starts from the project as it was opened.
      Release(slot);
      ASSERT_EQ(FreshSlot(), slot);
      ASSERT_EQ(ReadInto(slot, "Parts.kvq", 0, 0), 1);
      continue;
    }
    ++refused;
    EXPECT_FALSE(RecordedAlerts().empty()) << round;
    EXPECT_TRUE(ProjectBytes(slot) == before) << round;
  }
  EXPECT_GT(merged, 0);
  EXPECT_GT(refused, 0);
  Release(slot);
}

// A project already open, opened again: Open As proposes "name Copy.ext" in the name
// dialog and the copy opens under the title typed; an emptied field opens nothing.
TEST_F(OpenProject, OpenAsOpensTheCopyUnderTheTitleTyped) {
  const std::int16_t source = FreshSlot();
  Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(source), source);
  Save(source, "box.kvq");
  Release(source);
  ASSERT_EQ(OpenDocument(folder_, Pascal("box.kvq").data(), kProjectFileKind), 0);
  const std::int16_t first = gCurrentWindow;
  ASSERT_GE(first, kFirstDocumentSlot);
  struct Case {
    const char* typed;
    const char* title;  // none: nothing opens
  } cases[] = {{"other", "other.kvq"}, {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string proposed;
    host::headless::SetIdleHandler([&, done = false]() mutable {
      if (done || gDialogDepth < 0) return false;
      win32::HWND dialog = gDialogWindows[gDialogDepth];
      char text[256] = {};
      win32::GetDlgItemTextA(dialog, 4, text, sizeof text);
      proposed = text;
      win32::SetDlgItemTextA(dialog, 4, c.typed);
      win32::PostMessageA(dialog, win32::WM_COMMAND, static_cast<win32::WPARAM>(ok), 0);
      done = true;
      return true;
    });
    RecordedAlerts().clear();
    ScriptedAlertItems().push_back(4);  // Open As...
    const std::int16_t before = gWindowsMenuCount, current = gCurrentWindow;
    OpenDocument(folder_, Pascal("box.kvq").data(), kProjectFileKind);
    host::headless::SetIdleHandler(nullptr);
    ASSERT_EQ(AlertsOf(kProjectOpenAlert).size(), 1u);
    EXPECT_EQ(proposed, "box Copy.kvq");
    if (!c.title) {
      EXPECT_EQ(gWindowsMenuCount, before);
      EXPECT_EQ(gCurrentWindow, current);
      continue;
    }
    ASSERT_EQ(gWindowsMenuCount, before + 1);
    ASSERT_NE(gCurrentWindow, first);
    ASSERT_NE(gCurrentWindow, current);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TitleRecordOf(gWindowRecords[gCurrentWindow])->name + 1),
                          TitleRecordOf(gWindowRecords[gCurrentWindow])->name[0]),
              c.title);
  }
}

// A project whose second window cannot be opened: every window of its ring is closed,
// the program goes on with the window current before, or with none and the menus of
// that state. The first window's underlay file is missing; while its alert is up the
// memory for the next window is refused.
TEST_F(OpenProject, AProjectWhoseSecondWindowCannotOpenLeavesTheEarlierWindowCurrent) {
  const std::int16_t source = FreshSlot();
  Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(source), source);
  const std::int16_t other = FindFreeWindowSlot();
  ASSERT_EQ(InitSharedWindowRecord(source, other), 0);
  gWindowRecords[other].slotState = kSlotHidden;
  // The window written first, and opened first, shows an underlay whose file is gone.
  CreateUnderlayRecord(&gWindowRecords[other].underlay);
  UnderlayRecord* u = WindowUnderlay(gWindowRecords[other].underlay);
  ASSERT_NE(u, nullptr);
  u->show = 1;
  u->folder = folder_;
  u->type = FourCC("BMAP");
  SetFileRefName(&u->file, "gone.bmp");
  Save(source, "Two.kvq");
  Release(source);
  for (const bool withWindow : {true, false}) {
    SCOPED_TRACE(withWindow ? "with a window current" : "without a window");
    if (!withWindow) DoFileMenu(6);
    const std::int16_t previous = gCurrentWindow;
    ASSERT_EQ(previous >= 0, withWindow);
    bool refused = false;
    ScriptedAlertObserver() = [&](const AlertCall& call) {
      if (call.id == 2001 && !refused) {
        refused = true;
        win32::SetGlobalAllocLimitForTesting(sizeof(WindowData));
      } else {
        win32::SetGlobalAllocLimitForTesting(0);
      }
    };
    ScriptedAlertItems().push_back(2);  // the underlay file is not looked for
    RecordedAlerts().clear();
    const std::int16_t result = OpenDocument(folder_, Pascal("Two.kvq").data(), kProjectFileKind);
    ScriptedAlertObserver() = nullptr;
    win32::SetGlobalAllocLimitForTesting(0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(gCurrentWindow, previous);
    EXPECT_EQ(gWindowsMenuCount, withWindow ? 1 : 0);
    for (std::int16_t s = kFirstDocumentSlot; s < gWindowSlotCount; ++s)
      if (s != previous) { EXPECT_EQ(gWindowRecords[s].slotState, kSlotFree) << s; }
    EXPECT_EQ(IsMenuItemEnabled(GetMenuHandle(kFileMenu), 6), withWindow);
    Pump();
  }
  // The program goes on: a new window opens and is current.
  DoFileMenu(1);
  EXPECT_GE(gCurrentWindow, kFirstDocumentSlot);
}

// Underlays stored with values that cannot be are dropped with the damaged-file
// report and the project opens without them; one whose image cannot be read is
// reported and stays unloaded, and zooming does not use its stored extent.
TEST_F(OpenProject, DamagedOrUnreadableUnderlaysAreReportedAndTheProjectOpens) {
  Put("bad.bmp", Bytes{'B', 'M', 1, 2, 3});
  struct Case {
    const char* what;
    double scale, origin, extent;
    const char* file;
    bool kept;
    const char* cause;  // ^1 of the file error alert; none: no alert
  } cases[] = {
      {"scale 0", 0, 0, 0, "", false, "Data missing, damaged, or corrupt."},
      {"scale -1e10", -1e10, 0, 0, "", false, "Data missing, damaged, or corrupt."},
      {"scale not a number", std::nan(""), 0, 0, "", false, "Data missing, damaged, or corrupt."},
      {"infinite origin", 192, INFINITY, 0, "", false, "Data missing, damaged, or corrupt."},
      {"huge extent", 192, 0, 1e300, "", false, "Data missing, damaged, or corrupt."},
      {"sound, not shown", 192, 10, 500, "", true, nullptr},
      {"an image that cannot be read", 192, 0, 500, "bad.bmp", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int16_t source = FreshSlot();
    Cubes::NewNode(kNodeObject, 0, Cubes::BuildUnitCube(source), source);
    CreateUnderlayRecord(&gWindowRecords[source].underlay);
    UnderlayRecord* u = WindowUnderlay(gWindowRecords[source].underlay);
    u->scale = c.scale;
    u->originH = c.origin;
    for (double& e : u->extent) e = c.extent;
    u->show = c.file[0] ? 1 : 0;
    u->views = kUnderlayInProjection;
    u->folder = folder_;
    u->type = FourCC("BMAP");
    SetFileRefName(&u->file, c.file);
    Save(source, "Under.kvq");
    Release(source);
    RecordedAlerts().clear();
    ASSERT_EQ(OpenDocument(folder_, Pascal("Under.kvq").data(), kProjectFileKind), 0);
    const std::int16_t slot = gCurrentWindow;
    ASSERT_GE(slot, kFirstDocumentSlot);
    const UnderlayRecord* read = WindowUnderlay(gWindowRecords[slot].underlay);
    EXPECT_EQ(read != nullptr, c.kept);
    const auto alerts = AlertsOf(kFileErrorAlert);
    if (!c.cause) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      if (c.cause[0]) { EXPECT_EQ(alerts[0].texts[1], c.cause); }
    }
    if (read && read->show) {
      EXPECT_NE(read->state, kUnderlayLoaded);
      gWindowRecords[slot].standardView = 1;
      double box[4] = {0, 0, 0, 0};
      EXPECT_EQ(UnderlayExtents(slot, box, 1), 0) << "no image, no extent";
    }
    DoFileMenu(6);
  }
}

// An older big-endian project (version 6.9: 16-bit window coordinates) with two windows,
// one with a BMP underlay and one with a TARGA, as File > Open reads it: each window finds
// its image by its type and loads it, with no alert.
TEST_F(OpenProject, TheUnderlaysOfABigEndianProjectLoadTheirImages) {
  for (const char* name : {"pil_24.bmp", "pil_24.tga"}) {
    std::ifstream in(std::string(KELVQ_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    Put(name, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  const std::int16_t source = FreshSlot();
  const std::int16_t other = FindFreeWindowSlot();
  ASSERT_EQ(InitSharedWindowRecord(source, other), 0);
  gWindowRecords[other].slotState = kSlotHidden;
  struct Underlay {
    std::int16_t slot;
    const char* file;
    OSType type;
  } underlays[] = {{other, "pil_24.bmp", FourCC("BMAP")}, {source, "pil_24.tga", FourCC("TPIC")}};
  for (const Underlay& c : underlays) {
    gWindowRecords[c.slot].defaultWindowRect = Rect{40, 60, 700, 500};
    CreateUnderlayRecord(&gWindowRecords[c.slot].underlay);
    UnderlayRecord* u = WindowUnderlay(gWindowRecords[c.slot].underlay);
    ASSERT_NE(u, nullptr);
    u->show = 1;
    u->views = kUnderlayInProjection;
    u->folder = folder_;
    u->type = c.type;
    SetFileRefName(&u->file, c.file);
  }
  oldproject::FitWindowPointsIn16Bits(source);
  std::FILE* f = std::tmpfile();
  std::int32_t windows = 0;
  ASSERT_EQ(WriteWindowSetups(source, f, &windows), 0);
  const Bytes setups = FileBytes(f);
  std::fclose(f);
  ASSERT_EQ(windows, 2);
  Release(source);
  const Bytes old = SetupRewriter(setups, false, 22).Section(windows);
  Put("Old.kvq", oldproject::MakeProjectFile("6.9", true, kRealFormatDouble, 4,
                                             {{kSectionWindowSetups, static_cast<std::int16_t>(windows), old}}));

  RecordedAlerts().clear();
  ASSERT_EQ(OpenDocument(folder_, Pascal("Old.kvq").data(), kProjectFileKind), 0);
  gFileByteOrder = kLittleEndianFile;
  EXPECT_TRUE(AlertsOf(2001).empty()) << "no underlay file is looked for";
  const std::int16_t slot = gCurrentWindow;
  ASSERT_GE(slot, kFirstDocumentSlot);
  ASSERT_EQ(RingSize(slot), 2);
  int loaded = 0;
  for (std::int16_t s = slot, n = 0; n < 2; s = gWindowRecords[s].nextWindow, ++n) {
    const UnderlayRecord* u = WindowUnderlay(gWindowRecords[s].underlay);
    ASSERT_NE(u, nullptr);
    char name[kFileRefBufferSize + 1] = {};
    ASSERT_EQ(GetFileRefName(&u->file, name), 0);
    SCOPED_TRACE(name);
    const bool targa = std::string(name) == "pil_24.tga";
    EXPECT_EQ(u->type, FourCC(targa ? "TPIC" : "BMAP"));
    ASSERT_EQ(u->state, kUnderlayLoaded);
    Rect image{};
    GetPortRect(&image, u->image);
    EXPECT_EQ(image.right - image.left, 13);
    EXPECT_EQ(image.bottom - image.top, 7);
    ++loaded;
  }
  EXPECT_EQ(loaded, 2);
  DoFileMenu(6);
}

// A window let go without being closed (a project that could not be opened in full) takes
// its underlay's image with it, whether it shares its project or is its last window.
TEST_F(OpenProject, AWindowLetGoTakesItsUnderlayImageWithIt) {
  dialogtest::WriteBmp(files_.path() + "/plan.bmp");
  const std::int16_t source = FreshSlot();
  const std::int16_t other = FindFreeWindowSlot();
  ASSERT_EQ(InitSharedWindowRecord(source, other), 0);
  gWindowRecords[other].slotState = kSlotHidden;
  std::vector<GWorldPtr> images;
  for (const std::int16_t slot : {other, source}) {
    CreateUnderlayRecord(&gWindowRecords[slot].underlay);
    UnderlayRecord* u = WindowUnderlay(gWindowRecords[slot].underlay);
    ASSERT_NE(u, nullptr);
    u->show = 1;
    u->views = kUnderlayInProjection;
    u->folder = folder_;
    u->type = FourCC("BMAP");
    SetFileRefName(&u->file, "plan.bmp");
    Rect image{};
    ASSERT_EQ(LoadUnderlay(&gWindowRecords[slot], u, &image), 0);
    ASSERT_EQ(u->state, kUnderlayLoaded);
    images.push_back(u->image);
  }
  Release(source);
  for (GWorldPtr image : images) EXPECT_FALSE(win32::IsWindow(image)) << "the image world is freed";
  EXPECT_EQ(gWindowRecords[other].underlay, nullptr);
  EXPECT_EQ(gWindowRecords[source].underlay, nullptr);
}

// A new window's scene state carries the time it was made.
TEST_F(OpenProject, ANewWindowsSceneStateIsStampedWithItsTime) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  DoFileMenu(1);
  const std::int16_t slot = gCurrentWindow;
  ASSERT_GE(slot, kFirstDocumentSlot);
  ASSERT_NE(gWindowRecords[slot].sceneState, nullptr);
  EXPECT_GE(gWindowRecords[slot].sceneState->createdAt, before);
  EXPECT_LE(gWindowRecords[slot].sceneState->createdAt, static_cast<std::int64_t>(std::time(nullptr)));
}

TEST_F(OpenProject, DroppedFilesOpenByTheirType) {
  Put("Studio.qrd", Bytes(16, 1));
  Put("Wood.tga", Bytes(16, 2));
  RecordedAlerts().clear();
  EXPECT_EQ(OpenDocumentByType(folder_, Pascal("Studio.qrd").data()), 0);
  EXPECT_TRUE(AlertsOf(kUnknownFormatAlert).empty());
  EXPECT_EQ(OpenDocumentByType(folder_, Pascal("Wood.tga").data()), -1);
  const auto alerts = AlertsOf(kUnknownFormatAlert);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].texts[0], "Wood.tga");
}

}  // namespace
}  // namespace apptest
