// Every dialog the dialog table serves, opened in the started program and clicked the way a
// user clicks it: each item that takes input once, each pop-up box opened and a choice made
// in it, then Cancel; and once more with OK. An item answers when its click reaches the
// dialog's procedure or filter, opens a dialog or a menu, ends the dialog or takes the focus.
// A pop-up box shown as one to click must open its menu: a filter that takes the click and
// opens nothing does not answer it. Pop-ups are clicked in item order, after their titles,
// so that what the items before chose (a custom size, a unit) may offer them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/picking.h"
#include "base/units.h"
#include "input/selectby.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "shell/dialogtable.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "shell/viewcommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/road_fixture.h"
#include "tests/ui/settings_snapshot.h"
#include "tools/materials/optionsdialogs.h"
#include "ui/dialogkit.h"

namespace {

using dialogtest::ItemKind;

struct Target {
  int item = 0;   // a dialog item, or 0 for a pop-up box
  int slot = -1;  // the pop-up's slot
  ItemKind kind = ItemKind::other;
  int after = 0;  // the item it is clicked after: its own number, or the pop-up's title
};

// What RunDialog answered for the swept dialog in each run: the level's result as the dialog
// ends. kNoAnswer when the run did not end it.
constexpr std::int32_t kNoAnswer = -1000;
struct Answers {
  std::int32_t ofCancelRun = kNoAnswer, ofOkRun = kNoAnswer;
  bool cancelClicked = false;   // the Cancel run ended on Cancel (not OK: a dialog without Cancel)
  bool okRefused = false;       // OK answered with a message first (a field to correct)
};

// Watches a dialog's procedure for its end and records the answer the runner gives its caller.
class AnswerLog {
 public:
  static void Watch(win32::HWND dialog, std::int32_t* answer) {
    auto current = reinterpret_cast<win32::DLGPROC>(win32::GetWindowLongPtrA(dialog, win32::DWLP_DLGPROC));
    Watched()[dialog] = {current, answer};
    win32::SetWindowLongPtrA(dialog, win32::DWLP_DLGPROC, reinterpret_cast<win32::LONG_PTR>(Proc));
  }

 private:
  struct Entry {
    win32::DLGPROC original;
    std::int32_t* answer;
  };
  static std::map<win32::HWND, Entry>& Watched() {
    static std::map<win32::HWND, Entry> watched;
    return watched;
  }
  static win32::INT_PTR Proc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
    auto it = Watched().find(dialog);
    if (it == Watched().end()) return 0;
    const Entry e = it->second;
    if (message == win32::WM_DESTROY) {
      // The dialog has ended: its level holds what RunDialog is about to answer.
      const std::int16_t level = GetDialogLevel(dialog);
      if (level >= 0 && e.answer) *e.answer = gDialogLevels[level].result;
    }
    const win32::INT_PTR r = e.original ? e.original(dialog, message, wParam, lParam) : 0;
    if (message == win32::WM_NCDESTROY) Watched().erase(dialog);
    return r;
  }
};

struct Outcome {
  std::int32_t id = 0;
  bool opened = false;
  int items = 0;
  std::vector<std::string> silent;    // items whose click nothing answered
  std::vector<std::string> untaken;   // pop-ups whose choice did not stay
  std::vector<std::string> menuless;  // pop-ups shown to be clicked that opened no menu
  int popups = 0;
  bool cancelEnds = true, okEnds = true;
  Answers answers;
};

// OK and Cancel are items 1 and 2 when they are push buttons; a message alert's text may be
// item 2.
bool IsButton(win32::HWND dialog, int item) {
  return dialogtest::Clickable(dialog, item) && dialogtest::KindOf(win32::GetDlgItem(dialog, item)) == ItemKind::button;
}

// Drives one run of a dialog from the idle handler: a step each time the program waits.
// What a user does in the dialogs that lead to the one swept, by dialog id, in order.
using Chain = std::map<std::int32_t, std::vector<std::function<void(win32::HWND)>>>;

class Sweeper {
 public:
  Sweeper(std::int32_t id, Outcome* outcome, bool okRun, const Chain& chain)
      : id_(id), out_(outcome), okRun_(okRun), chain_(chain) {}

  // Answers whether the run is still going.
  bool Idle() {
    if (gDialogDepth < 0) return false;
    if (++steps_ > 2000) {
      ADD_FAILURE() << "dialog " << id_ << " never settles";
      win32::PostMessageA(gDialogWindows[gDialogDepth], win32::WM_COMMAND, cancel, 0);
      return true;
    }
    win32::HWND top = gDialogWindows[gDialogDepth];
    const std::int32_t topId = gDialogLevels[gDialogDepth].dialogId;
    if (!top) return false;
    if (!dialog_ && topId == id_) Open(top);
    if (!dialog_) {
      // A dialog on the way to the one swept.
      auto it = chain_.find(topId);
      std::size_t& k = chainNext_[topId];
      if (it != chain_.end() && k < it->second.size()) {
        it->second[k++](top);
        return true;
      }
      return CloseNested(top);
    }
    if (top != dialog_) return CloseNested(top);
    if (dialogtest::ShownMenuWindow()) return MenuShown();
    if (pending_) Judge();
    return Next();
  }

 private:
  enum class Stage { click, chooseFromPopup, reopenPopup };

  void Open(win32::HWND top) {
    // Keys held to open it (an Option-click) go up first.
    for (win32::UINT vk : {win32::VK_SHIFT, win32::VK_CONTROL})
      if (win32::GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) host::headless::KeyUp(vk);
    dialog_ = top;
    level_ = gDialogDepth;
    out_->opened = true;
    dialogtest::CommandLog::Watch(top);
    dialogtest::FilterLog::Watch(level_);
    AnswerLog::Watch(top, okRun_ ? &out_->answers.ofOkRun : &out_->answers.ofCancelRun);
    if (okRun_) return;
    for (const dialogtest::ClickableItem& c : dialogtest::ClickableItems(top))
      if (c.item != ok && c.item != cancel) targets_.push_back({c.item, -1, c.kind, c.item});
    // Every pop-up, whether offered now or not: whether it is is judged when its turn comes.
    for (int slot : dialogtest::PopupSlots(top)) {
      std::int16_t title = 0;
      GetDialogPopup(top, static_cast<std::int16_t>(slot), nullptr, nullptr, &title, nullptr);
      targets_.push_back({0, slot, ItemKind::other, title});
    }
    std::stable_sort(targets_.begin(), targets_.end(), [](const Target& a, const Target& b) { return a.after < b.after; });
  }

  // A dialog or alert opened over the one swept: the click answered; it goes with Cancel,
  // else OK, else by force.
  bool CloseNested(win32::HWND nested) {
    nestedSeen_ = true;
    int& tries = closing_[nested];
    ++tries;
    if (dialogtest::ShownMenuWindow()) {
      host::headless::PressKey(win32::VK_ESCAPE);
    } else if (tries == 1 && IsButton(nested, cancel)) {
      dialogtest::ClickItem(nested, cancel);
    } else if (tries <= 2 && IsButton(nested, ok)) {
      dialogtest::ClickItem(nested, ok);
    } else {
      win32::PostMessageA(nested, win32::WM_COMMAND, cancel, 0);
    }
    return true;
  }

  bool MenuShown() {
    if (!pending_ || stage_ == Stage::click) {
      // A menu nobody asked for (a user item's own pop-up): it answered; close it.
      if (pending_) answeredByMenu_ = true;
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    }
    MenuHandle menu = nullptr;
    GetDialogPopup(dialog_, static_cast<std::int16_t>(current_.slot), &menu, nullptr, nullptr, nullptr);
    win32::POINT at{};
    dialogtest::PopupClickPoint(dialog_, current_.slot, &at);
    const int under = dialogtest::MenuItemAt(menu, at);
    if (stage_ == Stage::chooseFromPopup) {
      chosen_ = 0;
      for (int item = 1; item <= CountMItems(menu) && !chosen_; ++item) {
        unsigned char text[256] = {};
        GetMenuItemText(menu, static_cast<std::int16_t>(item), text);
        const bool separator = text[0] == 1 && text[1] == '-';
        if (item != under && !separator && IsMenuItemEnabled(menu, static_cast<std::int16_t>(item))) chosen_ = item;
      }
      if (!chosen_) {
        host::headless::PressKey(win32::VK_ESCAPE);
        pending_ = false;
        return true;
      }
      dialogtest::ClickMenuItem(menu, chosen_);
      stage_ = Stage::reopenPopup;
      return true;
    }
    // Opened again: the item under the mouse is the one the dialog now shows.
    if (under != chosen_ && !Messaged()) out_->untaken.push_back(Describe(current_) + " chose " + std::to_string(chosen_) +
                                                  ", shows " + std::to_string(under));
    host::headless::PressKey(win32::VK_ESCAPE);
    pending_ = false;
    return true;
  }

  void Judge() {
    if (stage_ == Stage::chooseFromPopup) {
      // Clicked where it is shown to be clicked, and no menu came up.
      pending_ = false;
      out_->menuless.push_back(Describe(current_));
      return;
    }
    if (stage_ == Stage::reopenPopup) {
      // The choice closed the menu (and perhaps opened a dialog): open the pop-up again,
      // once; a pop-up its own choice greyed stays shut.
      if (!reopened_ && dialogtest::ClickPopup(dialog_, current_.slot)) {
        reopened_ = true;
        return;
      }
      pending_ = false;
      return;
    }
    pending_ = false;
    const Target& t = current_;
    bool answered = Messaged() || answeredByMenu_ || dialogtest::FilterLog::Answered();
    for (const dialogtest::CommandLog::Command& c : dialogtest::CommandLog::Commands())
      if (c.item == t.item) answered = true;
    if (t.kind == ItemKind::field && win32::GetFocus() == win32::GetDlgItem(dialog_, t.item)) answered = true;
    if (t.kind == ItemKind::scrollBar && win32::GetScrollPos(win32::GetDlgItem(dialog_, t.item), win32::SB_CTL) != scrollBefore_)
      answered = true;
    if (!answered) out_->silent.push_back(Describe(t));
  }

  bool Next() {
    if (pending_) return true;
    if (okRun_ || next_ >= targets_.size()) {
      // Last the button that ends the run; the loop ends when the dialog goes.
      // A dialog without Cancel (only OK, or Done) ends with OK in both runs.
      const int button = okRun_ || !IsButton(dialog_, cancel) ? ok : cancel;
      if (!okRun_) out_->answers.cancelClicked = button == cancel;
      if (endTries_++ > 0) {
        // Still open: fine when the button answered with a message (a field to correct).
        if (!Messaged()) (okRun_ ? out_->okEnds : out_->cancelEnds) = false;
        if (okRun_) out_->answers.okRefused = true;
        win32::PostMessageA(dialog_, win32::WM_COMMAND, cancel, 0);
        return true;
      }
      nestedSeen_ = false;
      alertsBefore_ = RecordedAlerts().size();
      if (IsButton(dialog_, button))
        dialogtest::ClickItem(dialog_, button);
      else
        host::headless::PressKey(button == ok ? win32::VK_RETURN : win32::VK_ESCAPE);
      return true;
    }
    current_ = targets_[next_++];
    dialogtest::CommandLog::Commands().clear();
    dialogtest::FilterLog::Clicks().clear();
    nestedSeen_ = answeredByMenu_ = reopened_ = false;
    alertsBefore_ = RecordedAlerts().size();
    pending_ = true;
    ++out_->items;
    host::headless::AdvanceClock(1000);  // never a double click with the last one
    if (current_.item) {
      if (!dialogtest::Clickable(dialog_, current_.item)) {  // greyed by an earlier click
        --out_->items;
        pending_ = false;
        return true;
      }
      stage_ = Stage::click;
      if (current_.kind == ItemKind::scrollBar)
        scrollBefore_ = win32::GetScrollPos(win32::GetDlgItem(dialog_, current_.item), win32::SB_CTL);
      if (current_.kind == ItemKind::list) {
        // A row other than the selected one, so that the selection changes.
        const auto selected = win32::SendDlgItemMessageA(dialog_, current_.item, win32::LB_GETCURSEL, 0, 0);
        if (dialogtest::ClickListRow(dialog_, current_.item, selected == 1 ? 0 : 1)) return true;
        if (dialogtest::ClickListRow(dialog_, current_.item, 0)) return true;
      }
      win32::POINT at{};
      if (!dialogtest::FreePoint(dialog_, current_.item, &at)) {  // wholly under other items
        --out_->items;
        pending_ = false;
        return true;
      }
      dialogtest::ClickAt(at);
      return true;
    }
    ++out_->popups;
    stage_ = Stage::chooseFromPopup;
    if (!dialogtest::PopupDrawnEnabled(dialog_, current_.slot) || !dialogtest::ClickPopup(dialog_, current_.slot)) {
      --out_->popups;
      --out_->items;
      pending_ = false;
      return true;
    }
    // When the click opens no menu, the next wait finds it still choosing.
    stage_ = Stage::chooseFromPopup;
    return true;
  }

  // A dialog or a message came up since the click.
  bool Messaged() const { return nestedSeen_ || RecordedAlerts().size() > alertsBefore_; }

  std::string Describe(const Target& t) const {
    if (!t.item) return "pop-up " + std::to_string(t.slot);
    return std::string(dialogtest::KindName(t.kind)) + " " + std::to_string(t.item) + " \"" +
           dialogtest::ItemText(dialog_, t.item) + "\"";
  }

  std::int32_t id_;
  Outcome* out_;
  bool okRun_;
  const Chain& chain_;
  std::map<std::int32_t, std::size_t> chainNext_;
  win32::HWND dialog_ = nullptr;
  std::int16_t level_ = -1;
  std::vector<Target> targets_;
  std::size_t next_ = 0;
  Target current_{};
  bool pending_ = false;
  bool nestedSeen_ = false, answeredByMenu_ = false, reopened_ = false;
  std::size_t alertsBefore_ = 0;
  int scrollBefore_ = 0;  // the program's messages (alerts are recorded, not shown)
  Stage stage_ = Stage::click;
  int chosen_ = 0;
  int steps_ = 0;
  int endTries_ = 0;
  std::map<win32::HWND, int> closing_;
};

// The dialogs the table serves: its own ids with a procedure and the render range, each
// with a dialog resource.
std::vector<std::int32_t> ServedDialogs() {
  std::vector<std::int32_t> ids;
  std::int32_t count = 0;
  const DialogProcEntry* entries = DialogTableEntries(&count);
  for (std::int32_t i = 0; i < count; ++i)
    if (entries[i].procedure && FindDialogTemplate(entries[i].id)) ids.push_back(entries[i].id);
  for (std::int32_t id = 8000; id <= 8999; ++id) {
    if (!FindDialogTemplate(id)) continue;
    DialogProcPtr procedure = nullptr;
    DialogFilterProc filter = nullptr;
    GetDialogProcs(id, &procedure, &filter);
    if (procedure) ids.push_back(id);
  }
  return ids;
}

// How a dialog is reached when it cannot open alone: what opens the first dialog, and what
// the user does in the dialogs on the way.
struct Opener {
  std::function<void()> open;
  Chain chain;
  bool byTool = false;  // a tool's click opens it: the tool dispatcher clears the redo journal
};

class DialogSweep : public roadtest::RoadWindowTest {
 protected:
  void SetUp() override {
    RoadWindowTest::SetUp();
    rectangle_ = DrawRectangle();
  }

  Outcome Sweep(std::int32_t id) {
    Outcome out;
    out.id = id;
    const Opener opener = OpenerOf(id);
    for (bool okRun : {false, true}) {
      Sweeper sweeper(id, &out, okRun, opener.chain);
      host::headless::SetIdleHandler([&] { return sweeper.Idle(); });
      opener.open();
      host::headless::SetIdleHandler(nullptr);
      Pump();
      if (!out.opened) break;
    }
    return out;
  }

  Opener OpenerOf(std::int32_t id) {
    auto click = [](int item) { return [item](win32::HWND d) { dialogtest::ClickItem(d, item); }; };
    auto byMenu = [](std::int16_t menu, std::int16_t item) { return [menu, item] { DoMenuCommand(menu, item); }; };
    // The query tool at a pick level, on the rectangle's edge (a point level on its corner).
    auto query = [this](std::int16_t level) {
      return [this, level] {
        if (rectangle_ < 0) return;
        // Nothing picked: a Pick click on empty space first.
        const Rect& r = W().drawingRect;
        ToolClick(Point{r.right - 30, r.bottom - 30});
        Pump();
        SelectTool(static_cast<std::int16_t>(260 + level));
        SelectTool(345);
        gActiveToolId = 345;
        ToolClick(level == 0 ? CornerPoint(rectangle_) : level == 1 ? EdgePoint(rectangle_) : level < 4 ? InsidePoint(rectangle_) : EdgePoint(rectangle_));
        Pump();
        SelectTool(264);
        SelectTool(190);
        gActiveToolId = 190;
      };
    };
    // A new text placed with the text tool: its editor opens.
    auto placeText = [this] {
      const Rect& r = W().drawingRect;
      SelectTool(360);
      gActiveToolId = 360;
      ToolClick(Point{(r.left + r.right) / 2 + 150, (r.top + r.bottom) / 2 - 120});
      Pump();
      SelectTool(190);
      gActiveToolId = 190;
    };
    switch (id) {
      case 2950: return {byMenu(kViewMenu, 22), {}};
      case 2949: return {byMenu(kViewMenu, 22), {{2950, {click(7)}}}};
      case 3020: return {byMenu(kViewMenu, 22), {{2950, {click(7)}}, {2949, {click(13)}}, {2951, {click(14)}}}};
      case 2991: return {[this] { SelectByCriteria(slot_); }, {}};
      case 2992:
        return {[this] { SelectByCriteria(slot_); },
                {{2991, {[](win32::HWND d) {  // Option-click Symbols...: the keys go up once it opens
                   host::headless::KeyDown(win32::VK_CONTROL);
                   host::headless::KeyDown(win32::VK_SHIFT);
                   dialogtest::ClickItem(d, 12);
                 }}}}};
      case 5056:
        return {[] { RunDialog(2927); },
                {{2927, {click(11), click(12)}},
                 {2919, {click(4), [](win32::HWND) { dialogtest::TypeOverField("Sweep"); }, click(ok)}}}};
      case 2964: return {placeText, {}, true};
      case 2968: return {placeText, {{2964, {click(31)}}}, true};
      case 2979: return {placeText, {{2964, {click(33)}}}, true};
      case 6001: return {query(0), {}, true};
      case 6002: return {query(1), {}, true};
      case 6003: return {query(2), {}, true};
      case 6004: return {query(3), {}, true};
      case 6005: return {query(4), {}, true};
      case 6006: return {query(4), {{6005, {click(19)}}}, true};
      // A new light made a point light glows.
      case 8066: {
        auto openType = [](win32::HWND d) { dialogtest::ClickPopup(d, 1); };
        auto point = [](win32::HWND d) {
          MenuHandle menu = nullptr;
          GetDialogPopup(d, 1, &menu, nullptr, nullptr, nullptr);
          dialogtest::ClickMenuItem(menu, 2);
        };
        return {[] { RunDialog(3004); }, {{3004, {click(4)}}, {3005, {openType, point, click(63), click(64)}}}};
      }
      default:
        break;
    }
    if (const ShaderTableEntry* e = ShaderEntryOfDialog(id)) {
      const std::int16_t component = e->layers[0].component, kind = e->layers[0].kind;
      return {[this, component, kind] { RunShaderOptions(component, kind); }, {}};
    }
    return {[id] { RunDialog(id); }, {}};
  }

  // The entry of the shader table whose options dialog is the id.
  static const ShaderTableEntry* ShaderEntryOfDialog(std::int32_t id) {
    for (std::int16_t i = 0; gShaderTable && i < gShaderEntryCount; ++i)
      if (gShaderTable[i].dialogId == id) return &gShaderTable[i];
    return nullptr;
  }

  // The options of a shader kind as a layer's Options... button runs them: the current
  // style's layer, or the window's depth effect, background or environment, of that kind
  // for the time of the run.
  void RunShaderOptions(std::int16_t component, std::int16_t kind) {
    WindowRecord& w = W();
    ShaderLayer* layer = nullptr;
    SurfaceStyle* style = nullptr;
    if (component >= 0 && component <= 3) {
      NamedList* styles = w.surfaceStyles;
      style = styles ? reinterpret_cast<SurfaceStyle*>(NamedItemAt(styles, styles->currentItem)) : nullptr;
      if (!style) return;
      ShaderLayer* layers[4] = {&style->colour, &style->reflectance, &style->transparency, &style->displacement};
      layer = layers[component];
    } else if (component == 4) {
      layer = &w.renderSettings.depthEffect;
    } else if (EnvironmentSettings* e = WindowEnvironment(slot_)) {
      layer = component == 5 ? &e->background : component == 7 ? &e->environment : nullptr;
    }
    if (!layer) return;
    const ShaderLayer saved = *layer;
    std::int16_t version = 0;
    GetShaderParameterVersion(component, kind, &version);
    if (InitShaderLayer(layer, component, kind, version) == 0) RunShaderLayerDialog(slot_, style, component);
    *layer = saved;
  }

  // Steps for Undo and Redo to name: a rectangle drawn beside the one the sweep queries
  // while the journal is empty, and one drawn below it and taken back with Ctrl+Z while
  // the redo journal is.
  void StepsToUndoAndRedo() {
    const Rect& r = W().drawingRect;
    const std::int16_t h = static_cast<std::int16_t>((r.left + r.right) / 2), v = static_cast<std::int16_t>((r.top + r.bottom) / 2);
    auto at = [h, v](int dh, int dv) { return Point{static_cast<std::int16_t>(h + dh), static_cast<std::int16_t>(v + dv)}; };
    if (*W().journalNewest == -1) DrawRectangle(at(90, -45), at(150, 5));
    if (gRedoLastStep != -1) return;
    DrawRectangle(at(-30, 70), at(30, 100));
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey('Z');
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
  }

  std::int32_t rectangle_ = -1;
};

// The dialogs the sweep cannot reach from a new project, and why.
struct NotDriven {
  std::int32_t id;
  const char* why;
};
constexpr NotDriven kNotDriven[] = {
    {2979, "Text Along Path Options: only for a text laid along a path"},
    {2982, "Sweep Preview: the sweep tool's, on a source and a path"},
    {2992, "Symbol Instance Selection Criteria: the project's symbols"},
    {5082, "Symbol Definition: a symbol library"},
    {5083, "Symbol Instance Parameters: a symbol instance"},
    {5084, "Symbol Instance Parameters: a symbol instance"},
    {5093, "Library Information: a symbol library"},
    {5100, "Symbol Definition: a symbol library"},
    {5108, "Overview Symbol Library: a symbol library"},
    {6003, "Query Outline: an outline picked by two of its edges"},
    {6004, "Query Face: a face picked by two of its edges"},
    {6501, "the image viewer: an image file"},
    {8008, "Texture Map Controls: the texture mapping tool on a mapped object"},
    {8019, "Phong Options: no shader kind opens it"},
    {8031, "Cubes Options: no shader kind opens it"},
    {8053, "the style update panel: shown while missing textures are made"},
    {8068, "Cubic Environment Image Options: a cube face's image file"},
    {8071, "Decals: the decals tool on an object"},
};

// Pop-ups that are lists of actions: a choice applies one, and the box keeps its first item.
constexpr std::pair<std::int32_t, int> kActionPopups[] = {{8011, 4}, {8013, 4}, {8015, 4}};

const char* WhyNotDriven(std::int32_t id) {
  for (const NotDriven& n : kNotDriven)
    if (n.id == id) return n.why;
  return nullptr;
}

// Dialogs whose answer is not OK or Cancel: a code of their own, or whether OK changed
// anything (OK with nothing changed answers as Cancel does).
enum class Answering { items, changes, own };
constexpr std::pair<std::int32_t, Answering> kAnswering[] = {
    {2907, Answering::own},      // the help: the help item that ended it
    {2941, Answering::own},      // the missing preferences file: two choices, both go on
    {5063, Answering::changes},  // the query options of a mesh and of its smoothing
    {5064, Answering::changes},
    {6100, Answering::own},      // a name conflict: the choice of three, with "Apply To All"
    {6101, Answering::own},
    {6102, Answering::own},      // the rename prompt: the choice, with "Apply To All"
    {8047, Answering::own},      // a style chosen from the list, -1 when cancelled
    {8066, Answering::changes},  // the glow options
};

// The answers a dialog's callers read: OK gives 1; Cancel gives 0 or 2, never 1 and never
// what an earlier dialog left; a dialog without Cancel ends on OK in both runs.
void CheckAnswers(const Outcome& o, bool shader) {
  const Answers& a = o.answers;
  Answering kind = shader ? Answering::changes : Answering::items;
  for (auto [id, k] : kAnswering)
    if (id == o.id) kind = k;
  if (kind == Answering::own) return;
  const auto cancelled = [](std::int32_t answer) { return answer == 0 || answer == cancel; };
  if (a.cancelClicked) {
    EXPECT_TRUE(cancelled(a.ofCancelRun)) << "dialog " << o.id << ": Cancel answers " << a.ofCancelRun;
  } else if (o.cancelEnds) {
    EXPECT_EQ(a.ofCancelRun, ok) << "dialog " << o.id << ": OK, its only way out, answers " << a.ofCancelRun;
  }
  if (a.okRefused || !o.okEnds) return;
  if (kind == Answering::changes)
    EXPECT_TRUE(a.ofOkRun == ok || cancelled(a.ofOkRun)) << "dialog " << o.id << ": OK answers " << a.ofOkRun;
  else
    EXPECT_EQ(a.ofOkRun, ok) << "dialog " << o.id << ": OK answers " << a.ofOkRun;
}

TEST_F(DialogSweep, EveryServedDialogAnswersEachClick) {
  const std::vector<std::int32_t> ids = ServedDialogs();
  int opened = 0, items = 0, popups = 0;
  std::ostringstream notDriven;
  for (std::int32_t id : ids) {
    if (const char* why = WhyNotDriven(id)) {
      notDriven << "  " << id << " " << why << "\n";
      continue;
    }
    const Outcome o = Sweep(id);
    EXPECT_TRUE(o.opened) << "dialog " << id << " did not open";
    if (!o.opened) continue;
    ++opened;
    items += o.items;
    popups += o.popups;
    for (const std::string& s : o.silent) ADD_FAILURE() << "dialog " << id << ": nothing answered the click on the " << s;
    for (const std::string& s : o.menuless) ADD_FAILURE() << "dialog " << id << ": no menu opened from its " << s;
    for (const std::string& s : o.untaken) {
      bool action = false;
      for (auto [dialog, slot] : kActionPopups)
        action = action || (dialog == id && s.rfind("pop-up " + std::to_string(slot) + " ", 0) == 0);
      if (!action) ADD_FAILURE() << "dialog " << id << ": the choice did not stay in its " << s;
    }
    EXPECT_TRUE(o.cancelEnds) << "dialog " << id << ": Cancel does not end it";
    EXPECT_TRUE(o.okEnds) << "dialog " << id << ": OK does not end it";
    CheckAnswers(o, ShaderEntryOfDialog(id) != nullptr);
  }
  std::printf("Swept %d of the %zu dialogs the table serves: %d items clicked, %d of them pop-ups. Not reached:\n%s",
              opened, ids.size(), items, popups, notDriven.str().c_str());
}

// The background a background shader's options preview shows belongs to the kernel:
// Display > Clear Rendering Memory starts the kernel again, and the next such preview makes
// a background of its own rather than reading the one that went with the old kernel.
TEST_F(DialogSweep, ABackgroundPreviewAfterClearRenderingMemoryMakesItsOwn) {
  const ShaderTableEntry* entry = nullptr;
  for (std::int16_t i = 0; gShaderTable && i < gShaderEntryCount && !entry; ++i)
    if (gShaderTable[i].layers[0].component == 5 && FindDialogTemplate(gShaderTable[i].dialogId))
      entry = &gShaderTable[i];
  ASSERT_NE(entry, nullptr);
  auto preview = [&] {
    int waits = 0;
    host::headless::SetIdleHandler([&] {
      if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
      // The dialog has drawn its preview by the time it waits: it is cancelled.
      if (++waits < 3)
        dialogtest::ClickItem(gDialogWindows[gDialogDepth], cancel);
      else
        win32::PostMessageA(gDialogWindows[gDialogDepth], win32::WM_COMMAND, cancel, 0);
      return true;
    });
    RunShaderOptions(entry->layers[0].component, entry->layers[0].kind);
    host::headless::SetIdleHandler(nullptr);
    Pump();
    return waits;
  };
  ASSERT_GT(preview(), 0);
  DoDisplayMenu(13);  // Clear Rendering Memory...
  Pump();
  EXPECT_GT(preview(), 0);
}

// Cancel gives back every setting: what the program writes of its settings is the same after
// a dialog was opened, clicked through and cancelled as before, and Undo and Redo read and
// would do what they did before (with a step to undo and one to redo; a dialog a tool's
// click opens leaves the redo journal to the tool, which clears it). A dialog that a click
// ended (a button that acts and closes it) is not judged.
TEST_F(DialogSweep, CancelLeavesEverySettingAsItWas) {
  // In a metric project: the settings then differ from those the program starts with.
  dialogtest::Script metric;
  metric.Add(5022, [](win32::HWND d) { dialogtest::ClickItem(d, 6); });
  metric.Add(2935, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  metric.Add(5022, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  RunScript(metric, [] { RunDialog(5022); });
  ASSERT_EQ(W().unitFormat->unitType, kMetricUnits);
  settingstest::SettingsSnapshots snapshots;
  int cancelled = 0;
  std::ostringstream endedByClick;
  for (std::int32_t id : ServedDialogs()) {
    if (WhyNotDriven(id)) continue;
    const Opener opener = OpenerOf(id);
    Outcome out;
    Sweeper sweeper(id, &out, false, opener.chain);
    StepsToUndoAndRedo();
    ASSERT_NE(*W().journalNewest, -1);
    ASSERT_NE(gRedoLastStep, -1);
    const settingstest::Snapshot before = snapshots.Take(slot_);
    dialogtest::CommandLog::Commands().clear();
    host::headless::SetIdleHandler([&] { return sweeper.Idle(); });
    opener.open();
    host::headless::SetIdleHandler(nullptr);
    Pump();
    if (!out.opened) continue;
    if (!dialogtest::CommandLog::Reached(cancel)) {
      endedByClick << " " << id;
      continue;
    }
    ++cancelled;
    std::vector<std::string> skip;
    // The Objects dialog changes the model as it is clicked (each change journalled for its
    // Cancel), and a model change leaves nothing to redo: its Cancel clears the journal.
    if (opener.byTool || id == 3006) skip.push_back(settingstest::kRedoSide);
    for (const std::string& d : settingstest::Differences(before, snapshots.Take(slot_), skip))
      ADD_FAILURE() << "Cancel in dialog " << id << ": " << d;
  }
  EXPECT_GT(cancelled, 100);
  std::printf("%d dialogs cancelled after their clicks; ended by a click:%s\n", cancelled, endedByClick.str().c_str());
}

}  // namespace
