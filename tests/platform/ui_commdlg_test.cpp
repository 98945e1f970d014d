// The common dialogs driven by injected input: choosing files to open and save, and colours.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win32/paths.h"
#include "tests/platform/ui_support.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

// Runs the file and colour dialogs with injected input and checks both the structures they fill
// and the files or colours they show. The dialog calls block until the user is done, so each test
// first registers OnIdle steps; these run in order inside the dialog's loop, inspect it and queue
// the next input. Results captured by the steps are checked after the call returns. CommonDialogs
// gives each test its own folder of sample files and a filled OPENFILENAMEA, and ColorDialog a
// CHOOSECOLORA with sixteen white custom colours. A test sets the flags it needs before the call.
class CommonDialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    folder_ = fs::temp_directory_path() / ("kelvq_commdlg_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same name may have left.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Sub Folder");
    std::ofstream(folder_ / "a.kvq") << "project";
    std::ofstream(folder_ / "b.txt") << "text";
    std::ofstream(folder_ / "Sub Folder" / "c.kvq") << "project";
    frame_ = Frame();
    Settle();
    std::memset(&ofn_, 0, sizeof ofn_);
    file_[0] = '\0';
    title_[0] = '\0';
    // Kept in a member because lpstrInitialDir points into it for the whole test.
    windowsFolder_ = WindowsPath(folder_.string());
    ofn_.lStructSize = sizeof ofn_;
    ofn_.hwndOwner = frame_;
    // Pairs of label and pattern, each closed by a NUL. The literal's own terminator supplies the
    // second NUL that ends the list.
    ofn_.lpstrFilter = "Projects (*.kvq)\0*.kvq\0All Files (*.*)\0*.*\0";
    // Filters count from 1, so this is the *.kvq entry.
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    ofn_.lpstrInitialDir = windowsFolder_.c_str();
    ofn_.lpstrDefExt = "kvq";
  }
  void TearDown() override {
    // The windows go first, then the folder they were showing.
    UiTest::TearDown();
    fs::remove_all(folder_);
  }

  static std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    // A count of 0 or an error (LB_ERR is negative) skips the loop and gives an empty result.
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char buf[MAX_PATH];
      // LB_GETTEXT takes no buffer size, so the buffer must be large enough for the longest item;
      // the items here are short file and folder names.
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }
  static POINT ItemCenter(HWND list, int index) {
    RECT r;
    // The rectangle is in client coordinates of the list, while clicks need screen coordinates.
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
  }
  // The text of the message box that is up.
  static std::string BoxText() {
    HWND box = GetActiveWindow();
    // A message box gives its text control the id 0xFFFF.
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? Text(text) : std::string();
  }

  fs::path folder_;
  std::string windowsFolder_;
  HWND frame_ = nullptr;
  OPENFILENAMEA ofn_{};
  // Goes both ways: the name proposed on entry, the full path chosen on return.
  char file_[MAX_PATH];
  char title_[MAX_PATH];
};

TEST_F(CommonDialogs, OpenPicksAFileOfTheFilterWithTheMouse) {
  // OFN_HIDEREADONLY is what hides the chx1 check box tested below.
  ofn_.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  std::vector<std::string> files, folders;
  OnIdle({[&] {
    HWND dlg = GetActiveWindow();
    ASSERT_EQ(Text(dlg), "Open");
    files = Items(GetDlgItem(dlg, lst1));
    folders = Items(GetDlgItem(dlg, lst2));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, chx1)));
    EXPECT_TRUE(host::headless::SavePng("ui_open_dialog.png"));
    // A double click on the file chooses it.
    POINT p = ItemCenter(GetDlgItem(dlg, lst1), 0);
    // Two clicks in a row at the same point make the double click.
    ClickAt(p);
    ClickAt(p);
  }});
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(files, std::vector<std::string>{"a.kvq"});
  EXPECT_EQ(folders, (std::vector<std::string>{"[..]", "[Sub Folder]"}));
  std::string expected = windowsFolder_ + "\\a.kvq";
  EXPECT_EQ(std::string(file_), expected);
  // The offset of the name skips the folder and one backslash: for a folder of 20 characters it is
  // 21.
  EXPECT_EQ(ofn_.nFileOffset, windowsFolder_.size() + 1);
  // Points just past the dot. With a folder of 20 characters the path has 26, and the extension
  // starts at 23.
  EXPECT_EQ(ofn_.nFileExtension, expected.size() - 3);
  EXPECT_EQ(std::string(title_), "a.kvq");
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogs, OpenFollowsFoldersFiltersAndTypedNames) {
  ofn_.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  std::string boxText;
  std::vector<std::string> inSub, allTypes;
  // The input queued by one step is worked off before the next step looks, so each step sees the
  // result of the one before.
  OnIdle({[&] {
            HWND dlg = GetActiveWindow();
            // The second file type lists every file.
            HWND types = GetDlgItem(dlg, cmb1);
            SetFocus(types);
            // Moves from the first file type to the second, which the dialog reports back as
            // nFilterIndex 2.
            host::headless::PressKey(VK_DOWN);
          },
          [&] {
            HWND dlg = GetActiveWindow();
            allTypes = Items(GetDlgItem(dlg, lst1));
            // Into the subfolder by a double click.
            POINT p = ItemCenter(GetDlgItem(dlg, lst2), 1);
            ClickAt(p);
            ClickAt(p);
          },
          [&] {
            HWND dlg = GetActiveWindow();
            inSub = Items(GetDlgItem(dlg, lst1));
            // A name that is not there is refused with a message.
            SetFocus(GetDlgItem(dlg, edt1));
            // Selects the old text, so that typing replaces it.
            SendDlgItemMessageA(dlg, edt1, EM_SETSEL, 0, -1);
            host::headless::Type("missing.kvq\r");
          },
          [&] {
            boxText = BoxText();
            // Closes the message box; the file dialog below it is still open.
            host::headless::PressKey(VK_RETURN);
          },
          [&] {
            // Back up with a typed relative path, then the project by name without its extension.
            host::headless::Type("..\\a\r");
          }});
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(allTypes, (std::vector<std::string>{"a.kvq", "b.txt"}));
  EXPECT_EQ(inSub, std::vector<std::string>{"c.kvq"});
  EXPECT_NE(boxText.find("missing.kvq"), std::string::npos) << boxText;
  EXPECT_NE(boxText.find("File not found"), std::string::npos) << boxText;
  // From "Sub Folder", "..\a" leads to "a" in the test folder, which becomes a.kvq.
  EXPECT_EQ(std::string(file_), windowsFolder_ + "\\a.kvq");
  EXPECT_EQ(ofn_.nFilterIndex, 2u);
  EXPECT_TRUE(ofn_.Flags & OFN_READONLY ? false : true);
}

TEST_F(CommonDialogs, SaveAsksBeforeOverwriting) {
  ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // A name already in the buffer is proposed in the name field.
  std::strcpy(file_, "Untitled.kvq");
  std::string initialName, firstBox;
  int boxes = 0;
  OnIdle({[&] {
            HWND dlg = GetActiveWindow();
            ASSERT_EQ(Text(dlg), "Save As");
            initialName = Text(GetDlgItem(dlg, edt1));
            // "a" gets the default extension and so meets the existing a.kvq.
            host::headless::Type("a\r");
          },
          [&] {
            ++boxes;
            firstBox = BoxText();
            host::headless::PressKey('N');  // No: the dialog stays
          },
          [&] { host::headless::Type("\r"); },
          [&] {
            ++boxes;
            host::headless::PressKey('Y');
          }});
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(initialName, "Untitled.kvq");
  // The question comes back for the second attempt; the first No is not remembered.
  EXPECT_EQ(boxes, 2);
  EXPECT_NE(firstBox.find("a.kvq already exists"), std::string::npos) << firstBox;
  EXPECT_EQ(std::string(file_), windowsFolder_ + "\\a.kvq");
  EXPECT_EQ(ofn_.nFileOffset, windowsFolder_.size() + 1);
}

// A hook that refuses the first name confirmed: the dialog stays open.
UINT gOkMessage = 0;
// Counts how often the hook was asked, also when it let the name pass: one refusal and one
// acceptance make 2.
int gRefusals = 0;
HWND gHookDialog = nullptr;
UINT_PTR RefuseOnceHook(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    gHookDialog = dlg;
    // With WM_INITDIALOG a file dialog hook receives the OPENFILENAMEA in lParam.
    EXPECT_NE(reinterpret_cast<OPENFILENAMEA*>(lParam), nullptr);
    return TRUE;
  }
  // Nonzero keeps the dialog open. The counter is compared before it grows: 0 refuses, 1 accepts.
  if (msg == gOkMessage) return gRefusals++ == 0 ? 1 : 0;
  return 0;
}

TEST_F(CommonDialogs, TheHookCanRefuseAName) {
  // The number of a registered message is known only at run time, so it is fetched before the
  // dialog can send it.
  gOkMessage = RegisterWindowMessageA(FILEOKSTRINGA);
  gRefusals = 0;
  gHookDialog = nullptr;
  ofn_.Flags = OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  ofn_.lpfnHook = RefuseOnceHook;
  // The first name is refused and the dialog stays, so the second step needs just Return.
  OnIdle({[&] { host::headless::Type("new\r"); }, [&] { host::headless::Type("\r"); }});
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(gRefusals, 2);
  EXPECT_NE(gHookDialog, nullptr);
  EXPECT_EQ(std::string(file_), windowsFolder_ + "\\new.kvq");
}

TEST_F(CommonDialogs, CancelAndTooSmallABuffer) {
  ofn_.Flags = OFN_NOCHANGEDIR;
  OnIdle({[&] { host::headless::PressKey(VK_ESCAPE); }});
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  // Both failures return FALSE; a zero error code is what marks a cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // Only the stated size shrinks. The real buffer stays large enough to read the answer from.
  ofn_.nMaxFile = 4;
  OnIdle({[&] { host::headless::Type("a.kvq\r"); }});
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  WORD need;
  std::memcpy(&need, file_, sizeof need);
  // On this error the first two bytes hold the size needed: folder, backslash, the 5 characters of
  // "a.kvq" and the terminator, so 27 for a folder of 20.
  EXPECT_EQ(need, windowsFolder_.size() + 7);
}

TEST(FileTitles, LastNameOfAPath) {
  char buf[32];
  EXPECT_EQ(GetFileTitleA("C:\\projects\\house.kvq", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "house.kvq");
  EXPECT_EQ(GetFileTitleA("plain", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "plain");
  // A positive answer is the size needed: 9 characters and the terminator. Zero is success, a
  // negative value an invalid name.
  EXPECT_EQ(GetFileTitleA("C:\\projects\\house.kvq", buf, 5), 10);
  for (const char* bad : {"", "C:\\projects\\", "C:\\*.kvq", "a?b"}) EXPECT_EQ(GetFileTitleA(bad, buf, sizeof buf), -1) << bad;
}

class ColorDialog : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    frame_ = Frame();
    Settle();
    std::memset(&cc_, 0, sizeof cc_);
    cc_.lStructSize = sizeof cc_;
    cc_.hwndOwner = frame_;
    cc_.lpCustColors = custom_;
    // White everywhere makes a newly added colour stand out in its slot.
    for (COLORREF& c : custom_) c = RGB(255, 255, 255);
  }
  // Gives a field the focus with its text selected and types (the keys arrive later).
  static void Enter(HWND dlg, int id, const char* text) {
    // Typed keys go to whichever window has the focus when they arrive, so the focus is moved
    // first.
    SetFocus(GetDlgItem(dlg, id));
    SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
    host::headless::Type(text);
  }
  HWND frame_ = nullptr;
  CHOOSECOLORA cc_{};
  // ChooseColorA expects room for exactly sixteen colours.
  COLORREF custom_[16];
};

TEST_F(ColorDialog, OkAnswersTheColourTypedAndAddsItToTheCustomColours) {
  cc_.Flags = CC_FULLOPEN | CC_RGBINIT;
  // 0x13 is 19 in decimal, the form in which the field shows it.
  cc_.rgbResult = RGB(0x13, 0, 0);
  std::string red;
  OnIdle({[&] {
            HWND dlg = GetActiveWindow();
            ASSERT_EQ(Text(dlg), "Color");
            red = Text(GetDlgItem(dlg, COLOR_RED));
            EXPECT_TRUE(host::headless::SavePng("ui_color_dialog.png"));
            // Tab moves on to Green and Blue, selecting what they hold.
            Enter(dlg, COLOR_RED, "18\t52\t86");
          },
          [&] {
            // A step of its own, so that the three typed values have arrived before Add is
            // pressed.
            HWND dlg = GetActiveWindow();
            ClickItem(dlg, COLOR_ADD);
            // Return would press Add again, which has the focus now.
            ClickItem(dlg, IDOK);
          }});
  ASSERT_TRUE(ChooseColorA(&cc_));
  EXPECT_EQ(red, "19");
  EXPECT_EQ(cc_.rgbResult, RGB(18, 52, 86));
  // The added colour takes the first slot and leaves the next one white.
  EXPECT_EQ(custom_[0], RGB(18, 52, 86));
  EXPECT_EQ(custom_[1], RGB(255, 255, 255));
}

TEST_F(ColorDialog, ABasicColourClickedIsAnswered) {
  cc_.Flags = 0;
  OnIdle({[&] {
    HWND dlg = GetActiveWindow();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, COLOR_RED)));
    // The basic colours are eight across and six down; the second row begins with pure red.
    RECT area{4, 14, 144, 100};
    // The rectangle is in dialog units; this turns it into pixels of the dialog's client area.
    MapDialogRect(dlg, &area);
    // A sixteenth of the width is half of one of the eight columns, and 3/12 of the height is one
    // and a half of the six rows. In dialog units that is about x 12 and y 35, the middle of the
    // first field in the second row.
    POINT p{area.left + (area.right - area.left) / 16, area.top + (area.bottom - area.top) * 3 / 12};
    ClientToScreen(dlg, &p);
    ClickAt(p);
    ClickItem(dlg, IDOK);
  }});
  ASSERT_TRUE(ChooseColorA(&cc_));
  EXPECT_EQ(cc_.rgbResult, RGB(255, 0, 0));
}

TEST_F(ColorDialog, CancelAnswersFalseAndKeepsTheColours) {
  cc_.Flags = CC_FULLOPEN | CC_RGBINIT;
  cc_.rgbResult = RGB(1, 2, 3);
  OnIdle({[&] {
    HWND dlg = GetActiveWindow();
    Enter(dlg, COLOR_BLUE, "200");
    // The colour is added inside the dialog first, so that Cancel has something to discard.
    ClickItem(dlg, COLOR_ADD);
    host::headless::PressKey(VK_ESCAPE);
  }});
  EXPECT_FALSE(ChooseColorA(&cc_));
  EXPECT_EQ(cc_.rgbResult, RGB(1, 2, 3));
  EXPECT_EQ(custom_[0], RGB(255, 255, 255));
}

}  // namespace
}  // namespace uitest
