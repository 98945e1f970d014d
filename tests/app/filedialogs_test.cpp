// The file dialogs: typed open and save through the standard dialogs, and the offer to
// rename a file to its type's extension.
#include "files/filedialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/dialogrunner.h"
#include "base/filetypes.h"
#include "platform/host/headless.h"
#include "tests/shell/dialog_hooks.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "shell/startup.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/stdfile.h"

namespace {

namespace fs = std::filesystem;

// Each test runs against a headless host with its own temporary folder, known to the toolbox as
// the working directory number folder_. A file dialog holds up the call that opens it, so its
// answer must be installed as an idle handler before the call; Answer does this, and the tests
// then read the reply and the proposed name.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    host::headless::Options options;
    options.width = 800;
    options.height = 600;
    host::headless::Start(options);
    InitToolbox("kelvQ_TestFrame");
    InstallDialogRunnerHooks();
    // The row table outlives a single test, so it is filled only when no earlier test in the
    // process has done so.
    if (gLastFileTypeRow < 0) RegisterFileTypes();
    SetAlertScript(true);
    RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    // The working directory table is likewise set up only when empty. It must be ready before the
    // folder is given its number below.
    if (CountWorkingDirEntries() == 0) {
      ASSERT_EQ(InitWorkingDirectories(), 0);
    }
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(temp_.path()) + "\\").c_str(), &folder_), noErr);
  }
  void TearDown() override {
    // The handler installed by Answer holds a pointer to this fixture, so it has to go before the
    // fixture is destroyed.
    host::headless::SetIdleHandler(nullptr);
    SetAlertScript(false);
    SetDialogScript(false);
    ShutdownToolbox();
    host::headless::Stop();
  }
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before a dialog looks for it. Its one byte is no real scene or image, which leaves the name as
  // the only clue to the type.
  void Make(const std::string& name) { std::ofstream(fs::path(temp_.path()) / name) << "x"; }
  // Answers the next file dialog: notes the name it proposes, then types text and Return
  // (empty text: Cancel).
  void Answer(const std::string& text) {
    // The handler returns false while it has nothing to do and true once it has acted. It stays
    // installed after the dialog closes; done keeps it from answering a second one.
    host::headless::SetIdleHandler([this, text, done = false]() mutable {
      win32::HWND dialog = win32::GetActiveWindow();
      if (done || !dialog || !win32::GetDlgItem(dialog, win32::edt1)) return false;
      char shown[256] = "";
      win32::GetDlgItemTextA(dialog, win32::edt1, shown, sizeof shown);
      // The proposal has to be read before the typed text replaces it in the same edit field.
      proposed_ = shown;
      done = true;
      if (text.empty()) {
        win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDCANCEL, 0);
      } else {
        win32::SetFocus(win32::GetDlgItem(dialog, win32::edt1));
        win32::SetDlgItemTextA(dialog, win32::edt1, text.c_str());
        // Posted, not sent: the dialog handles the button from its own message loop, after this
        // handler has returned.
        win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
      }
      return true;
    });
  }

  // Declared before the number that stands for it; SetUp derives folder_ from this folder's path.
  apptest::TempFolder temp_;
  std::int16_t folder_ = 0;
  std::string proposed_;
};

TEST_F(FileDialogs, OpenKeepsOnlyFilesOfTheRowsType) {
  Make("Scene.KVQ");
  Make("notes.txt");
  const struct {
    const char* typed;
    std::int16_t row;
    bool good;
  } cases[] = {
      {"Scene.KVQ", 5, true},    // upper-case extension
      {"notes.txt", 5, false},   // wrong type: as if cancelled
      {"notes.txt", -12, true},  // the plain text row
      {"", 5, false},            // cancelled
  };
  // The full path is typed, so the result does not depend on the folder in which the dialog
  // starts.
  for (const auto& c : cases) {
    const std::string path = win32::WindowsPath(temp_.path()) + "\\" + c.typed;
    Answer(c.typed[0] ? path : "");
    SFReply reply{};
    // The call returns 0 for a cancelled dialog and for a file of the wrong type too; only
    // reply.good tells these from a choice.
    EXPECT_EQ(AskOpenFileOfType(&reply, 0, "Scene", 0, 0, "Select", 0, 0, c.row, -4000), 0);
    EXPECT_EQ(reply.good != 0, c.good) << c.typed;
    if (c.good) {
      EXPECT_EQ(reply.fType, GetRowType(FindRowById(c.row))) << c.typed;
      EXPECT_EQ(reply.vRefNum, folder_);
      // fName is a Pascal string: byte 0 holds the length, 9 for "Scene.KVQ", and the text follows
      // with its case as typed.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.fName + 1), reply.fName[0]), c.typed);
    }
  }
}

TEST_F(FileDialogs, SaveProposesTheDefaultNameWithTheRowsExtension) {
  const struct {
    const char* given;
    std::int16_t row;
    const char* proposed;
  } cases[] = {
      {"  Shot.tga  ", 15, "Shot.tga"},
      {"Shot.bmp", 15, "Shot.tga"},  // a known extension is replaced
      {"Scene", 5, "Scene.kvq"},
      {"log.txt", 1, "log"},  // the generic row has no extension
  };
  for (const auto& c : cases) {
    // Cancelling is enough here, since the handler notes the proposed name before it answers.
    Answer("");
    SFReply reply{};
    EXPECT_EQ(AskSaveFileName(&reply, 0, c.given, 0, 0, "Save As", 0, 0, c.row), 0);
    EXPECT_EQ(proposed_, c.proposed) << c.given;
    EXPECT_EQ(reply.good, 0);
    // The filter offers the row alone, then every file.
    const FileTypeRow* row = GetFileTypeRow(-1, c.row);
    // Each filter entry is a label and a pattern, both ended by a bar; row 15 gives "Targa
    // (*.tga)|*.tga|".
    const std::string first = std::string(row->label) + " (*." + row->extension + ")|*." + row->extension + "|";
    EXPECT_EQ(FileDialogFilterText(), first + "All Files (*.*)|*.*|");
  }
  const std::string path = win32::WindowsPath(temp_.path()) + "\\Saved.kvq";
  Answer(path);
  SFReply reply{};
  AskSaveFileName(&reply, 0, "Saved", 0, 0, "Save As", 0, 0, 5);
  EXPECT_EQ(reply.good, 1);
  EXPECT_EQ(reply.vRefNum, folder_);
}

TEST_F(FileDialogs, RenameIsOfferedForAWrongExtensionAndRemembersApplyToAll) {
  const OSType project = GetRowType(FindRowById(5));
  const struct {
    const char* name;
    // The remembered answer passed in, with 0 for none. As 16 bits, -32767 is 0x8001, which is bit
    // 15 plus item 1 (rename), and -32766 is 0x8002, bit 15 plus item 2 (don't rename). An answer
    // without bit 15 is not remembered, so answerOut stays 0.
    std::int16_t answerIn;
    std::int16_t scripted;  // 0: no dialog expected
    std::int16_t renamed;
    // The name expected both in the caller's buffer and on disk. A known extension is replaced, as
    // in b.tga to b.kvq, while an unknown one is kept and extended, as in f.old to f.old.kvq.
    const char* after;
    std::int16_t answerOut;
    const char* taken = nullptr;  // a file the new name would replace
  } cases[] = {
      {"a.kvq", 0, 0, 0, "a.kvq", 0},             // proper extension: nothing asked
      {"b.tga", 0, 1, 1, "b.kvq", 0},             // Rename Now: the known extension replaced
      {"c.dat", 0, 2, 0, "c.dat", 0},             // Don't Rename
      {"d", 0, 1, 1, "d.kvq", 0},                 // no extension at all
      {"e.bmp", 0, -32767, 1, "e.kvq", -32767},   // Rename, apply to all (bit 15)
      {"f.old", -32767, 0, 1, "f.old.kvq", -32767},  // the remembered answer asks nothing
      {"g.old", -32766, 0, 0, "g.old", -32766},   // remembered Don't Rename
      {"h.tga", 0, 1, 0, "h.tga", 0, "h.kvq"},    // Rename Now, but the new name is taken: refused
  };
  SetDialogScript(true);
  for (const auto& c : cases) {
    Make(c.name);
    // The text differs from the "x" that Make writes, so a rename that overwrote this file would
    // show in its content.
    if (c.taken) std::ofstream(fs::path(temp_.path()) / c.taken) << "kept";
    // The records are emptied for each case, so the counts checked below belong to that case
    // alone.
    RecordedAlerts().clear();
    RecordedDialogs().clear();
    ScriptedDialogResults().clear();
    // The dialog answers its item, bit 15 set with Apply To All.
    if (c.scripted) ScriptedDialogResults().push_back(static_cast<std::uint16_t>(c.scripted));
    // The new name is written back into this buffer, so it needs room for an added extension.
    char name[256];
    std::strcpy(name, c.name);
    std::int16_t answer = c.answerIn;
    EXPECT_EQ(OfferRenameToExtension(name, folder_, project, &answer), c.renamed) << c.name;
    EXPECT_STREQ(name, c.after);
    EXPECT_EQ(answer, c.answerOut) << c.name;
    EXPECT_TRUE(fs::exists(fs::path(temp_.path()) / c.after)) << c.name;
    if (c.renamed) {
      EXPECT_FALSE(fs::exists(fs::path(temp_.path()) / c.name)) << c.name;
    }
    // In the refused case the dialog is still shown once; the alert comes after it, and both files
    // keep their names.
    if (c.taken) {
      std::ifstream kept(fs::path(temp_.path()) / c.taken);
      std::string text;
      kept >> text;
      EXPECT_EQ(text, "kept") << "the file of the new name stays";
      ASSERT_EQ(RecordedAlerts().size(), 1u) << "the refusal is said";
      EXPECT_EQ(RecordedAlerts()[0].texts[1], "File already exists (rename).");
    } else {
      EXPECT_TRUE(RecordedAlerts().empty()) << c.name;
    }
    ASSERT_EQ(RecordedDialogs().size(), c.scripted ? 1u : 0u) << c.name;
    if (c.scripted) {
      EXPECT_EQ(RecordedDialogs()[0], 6102);
    }
  }
  SetDialogScript(false);
}

TEST_F(FileDialogs, ACancelledFolderChooserAnswersMinus43) {
  // The folder number is passed by pointer, so the test also checks that a cancelled chooser
  // leaves it as it was.
  Answer("");
  std::int16_t folder = folder_;
  EXPECT_EQ(ChooseFolder(&folder, nullptr, 9), -43);
  EXPECT_EQ(folder, folder_);
}

TEST_F(FileDialogs, TheImageDialogOffersTheImageRowsAndTypesTheChoice) {
  // The second file is no image. It can still be chosen, and the reply then carries the type of
  // its own extension, not an image type.
  Make("Shot.TGA");
  Make("a.kvq");
  const struct {
    const char* typed;
    bool good;
    OSType type;
  } cases[] = {{"Shot.TGA", true, FourCC("TPIC")}, {"a.kvq", true, FourCC("VDAT")}, {"", false, 0}};
  for (const auto& c : cases) {
    Answer(c.typed[0] ? win32::WindowsPath(temp_.path()) + "\\" + c.typed : "");
    std::int16_t start = folder_;
    SFReply reply{};
    AskImageFile(&reply, &start);
    EXPECT_STREQ(FileDialogFilterText(),
                 "Automatic (*.bmp;*.tga)|*.bmp;*.tga|BMP (*.bmp)|*.bmp|Targa (*.tga)|*.tga|All Files (*.*)|*.*|");
    EXPECT_EQ(gFileDialogMask, kImageFileMask);
    EXPECT_EQ(reply.good != 0, c.good) << c.typed;
    if (c.good) {
      EXPECT_EQ(reply.fType, c.type) << c.typed;
    }
  }
  // The filter shows files of the current row's type or extension.
  gCurrentFileTypeRow = FindRowById(15);
  // Pascal strings with their lengths in front. The second literal is split because the a of the
  // name is also a hex digit and would otherwise be read as part of the escape.
  const unsigned char tga[] = "\x08Shot.TGA", kvq[] = "\x05" "a.kvq";
  // A result of 0 shows the file and 1 hides it. Under the Targa row the first name passes by
  // extension although its type differs, and the last call passes by type although its extension
  // differs.
  EXPECT_EQ(FileDialogFilter(tga, FourCC("TEXT")), 0);
  EXPECT_EQ(FileDialogFilter(kvq, FourCC("TEXT")), 1);
  EXPECT_EQ(FileDialogFilter(kvq, FourCC("TPIC")), 0);
}

// The image dialog's hook: the formats of the mask in the file-format combo, a
// typed pattern picking its type-list entry, and the rows chosen by format or file.
TEST_F(FileDialogs, TheImageDialogsHookOffersFormatsAndFollowsTypedPatterns) {
  Make("Shot.tga");
  Make("Logo.bmp");
  // Each step appends what it saw, and the whole record is compared once the dialog has closed.
  std::vector<std::string> seen;
  auto comboText = [](win32::HWND dialog, int id) {
    char text[256] = "";
    win32::HWND combo = win32::GetDlgItem(dialog, id);
    // Without a selection the index is negative, and the lambda returns an empty string.
    const win32::LRESULT at = win32::SendMessageA(combo, win32::CB_GETCURSEL, 0, 0);
    if (at >= 0)
      win32::SendMessageA(combo, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(at),
                          reinterpret_cast<win32::LPARAM>(text));
    return std::string(text);
  };
  auto files = [](win32::HWND dialog) {
    return static_cast<int>(win32::SendDlgItemMessageA(dialog, win32::lst1, win32::LB_GETCOUNT, 0, 0));
  };
  const std::string chosen = win32::WindowsPath(temp_.path()) + "\\Shot.tga";
  // Each idle call performs one step, five in all. Control 12, the file-format combo, tells this
  // dialog from other windows.
  host::headless::SetIdleHandler([&, step = 0]() mutable {
    win32::HWND dialog = win32::GetActiveWindow();
    if (step > 4 || !dialog || !win32::GetDlgItem(dialog, 12)) return false;
    const auto command = [&](int id, int code) {
      // Sent, not posted: the dialog has dealt with the command when the call returns, so its
      // effect can be read on the next line.
      win32::SendMessageA(dialog, win32::WM_COMMAND,
                          win32::MAKEWPARAM(static_cast<win32::WORD>(id), static_cast<win32::WORD>(code)),
                          reinterpret_cast<win32::LPARAM>(win32::GetDlgItem(dialog, id)));
    };
    switch (step++) {
      case 0: {  // the formats of the mask, the generic row's entry chosen; then to the test's folder
        const auto n = win32::SendDlgItemMessageA(dialog, 12, win32::CB_GETCOUNT, 0, 0);
        std::string entries;
        for (win32::LRESULT i = 0; i < n; ++i) {
          char text[64] = "";
          win32::SendDlgItemMessageA(dialog, 12, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(i),
                                     reinterpret_cast<win32::LPARAM>(text));
          entries += std::string(text) + "|";
        }
        seen.push_back(entries + " " + comboText(dialog, 12));
        // A folder typed as the name makes OK move the dialog there instead of closing it. The
        // automatic entry then lists both files.
        win32::SetDlgItemTextA(dialog, win32::edt1, win32::WindowsPath(temp_.path()).c_str());
        command(win32::IDOK, 0);
        seen.push_back(std::to_string(files(dialog)));
        break;
      }
      case 1:  // a typed pattern picks its entry and the dialog stays
        win32::SetDlgItemTextA(dialog, win32::edt1, "*.TGA");
        command(win32::IDOK, 0);
        seen.push_back(comboText(dialog, win32::cmb1) + " " + std::to_string(files(dialog)));
        break;
      case 2:  // a format chosen makes its row current
        // Setting the selection by message sends no change notice, so the notice is sent by hand.
        // Index 1 is BMP, row 19.
        win32::SendDlgItemMessageA(dialog, 12, win32::CB_SETCURSEL, 1, 0);
        command(12, win32::CBN_SELCHANGE);
        seen.push_back(std::to_string(GetRowId(gCurrentFileTypeRow)));
        break;
      case 3:  // so does a file chosen in the list, and the combo follows
        // The list still holds only Shot.tga from the typed pattern, so index 0 is that file and
        // row 15 becomes current.
        win32::SendDlgItemMessageA(dialog, win32::lst1, win32::LB_SETCURSEL, 0, 0);
        command(win32::lst1, win32::LBN_SELCHANGE);
        seen.push_back(std::to_string(GetRowId(gCurrentFileTypeRow)) + " " + comboText(dialog, 12));
        break;
      default:
        win32::SetDlgItemTextA(dialog, win32::edt1, chosen.c_str());
        win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
        break;
    }
    return true;
  });
  std::int16_t start = folder_;
  SFReply reply{};
  AskImageFile(&reply, &start);
  EXPECT_TRUE(reply.good);
  EXPECT_EQ(reply.fType, FourCC("TPIC"));
  EXPECT_STREQ(gFileDialogTypedName, chosen.c_str());
  // Step 0 adds two entries, steps 1 to 3 one each, and the last step none.
  EXPECT_EQ(seen, (std::vector<std::string>{"<Automatic>|BMP |Targa | <Automatic>", "2", "Targa (*.tga) 1", "19",
                                            "15 Targa "}));
}

}  // namespace
