// The check of a job's overlay forms at print start, and the start folder
// the form file dialog remembers.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/formfile/form_dialog.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "testing/model_fixture.h"
#include "testsupport/form_files.h"

namespace {

// The per-user key of the printer P1, built as maker, driver name, printer name. The fixture
// writes the form list here, so the last two parts must match the names that the tests hand to
// AddPrinter and FormList_GetInitialDir.
constexpr char16_t kKey[] = u"Software\\Velmora\\QX380-2 Series\\P1";

// Each test stores a form list with Form and SharedCount, sets the printer's folder switch with
// SharedFolder, and then lets Check run CheckFormFile over those stores and the two records oem_
// and dev_. The list goes to the registry or to the INI file, depending on UseNt4.
class FormCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = std::make_unique<drvtest::OpenModel>(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
    ASSERT_NE(model_->desc, nullptr);
    SetDeviceDescription(model_->desc);
    drvtest::AddPrinter(u"P1", VLM_TEST_DRIVER_DIR);
    printer_ = drvtest::OpenAdmin(u"P1");
    // The key stays open for the whole test, as Form and SharedCount write through it; TearDown
    // closes it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    std::memset(&oem_, 0, sizeof oem_);
    oem_.nOverlay_Switch_op = 2;  // print over a host form
    // List positions count from 0 and the stored names from 1, so position 0 is the value Form1.
    // The second form starts at -1, and with bEnable2p zeroed it is out of use.
    oem_.nFormListPos = 0;
    oem_.nFormListPos2p = -1;
    std::memset(&dev_, 0, sizeof dev_);
    // The refusal's text as a model gives it.
    ASSERT_TRUE(AllocMessagePool(MessagePool::MessageStr));
    // The pool is one block of slots of equal size, and the pointer counts in WCHAR units, so text
    // 443 starts 443 slots in. The first %s takes the form ("file <path>" or "number 5 of your
    // form list") and the second the reason, which gives the sentences that
    // RefusalsNameTheFormAndTheReason expects.
    auto* units = static_cast<WCHAR*>(GlobalLock(GetMessageStrPool()));
    const std::u16string refusal = u"Form %s refused: %s.";
    std::memcpy(units + 443 * MESSAGE_POOL_SLOT_UNITS, refusal.c_str(), refusal.size() * 2);
    GlobalUnlock(GetMessageStrPool());
  }
  // The system version and the device description are global, so both are put back for the next
  // test. The description is cleared here because model_, which owns it, is destroyed only after
  // TearDown.
  void TearDown() override {
    FreeMessagePool(MessagePool::MessageStr);
    UseNt4(false);
    RegCloseKey(key_);
    ClosePrinter(printer_);
    SetDeviceDescription(nullptr);
  }
  // Windows NT 4.0 keeps the list in ZURERU.INI in the Windows folder.
  void UseNt4(bool on) {
    if (on) VlmSetSystemVersion(4, 0, VER_PLATFORM_WIN32_NT);
    else VlmResetSystemVersion();
    // ini_ must follow the reported system version: otherwise the helpers would write to one store
    // while the checked code reads the other.
    ini_ = on;
  }
  std::u16string Ini() const {
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::u16string(windows) + u"\\ZURERU.INI";
  }
  // Takes the number in the stored name, which is the list position plus one. The registry size is
  // in bytes and includes the closing NUL.
  void Form(DWORD n, const std::u16string& path) {
    std::u16string name = u"Form" + vlmtest::U16(std::to_string(n));
    if (ini_) WritePrivateProfileStringW(u"P1", name.c_str(), path.c_str(), Ini().c_str());
    else
      RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     DWORD((path.size() + 1) * 2));
  }
  // The number of shared forms at the head of the list: with 2, positions 0 and 1 are shared and
  // position 2 is the user's own. The INI file holds it as decimal text, the registry as a DWORD.
  void SharedCount(DWORD count) {
    if (ini_) WritePrivateProfileStringW(u"P1", u"SharedFormCount", vlmtest::U16(std::to_string(count)).c_str(),
                                         Ini().c_str());
    else RegSetValueExW(key_, u"SharedFormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
  }
  void SharedFolder(BOOL on, const std::u16string& folder) {
    dev_.OverlayShared = SHORT(on);
    // Cleared first because the copy below brings no NUL of its own, and a longer folder from an
    // earlier case would otherwise leave its tail.
    std::memset(dev_.OverlaySharedFolder, 0, sizeof dev_.OverlaySharedFolder);
    std::memcpy(dev_.OverlaySharedFolder, folder.c_str(), folder.size() * 2);
  }
  std::string WriteForm(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_.file(name);
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before the path is used.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path;
  }
  std::string ValidForm(const std::string& name) { return WriteForm(name, vlmtest::FormFileBytes(2)); }
  BOOL Check() {
    // A refusal puts up a message box, so an OK is queued before the call to answer it.
    VlmQueueMessageBoxAnswer(IDOK);
    return CheckFormFile(printer_, &oem_, &dev_);
  }

  // Declared first, so it is set up before the other members and taken down after them.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  std::unique_ptr<drvtest::OpenModel> model_;
  HANDLE printer_ = nullptr;
  HKEY key_ = nullptr;
  bool ini_ = false;
  OEMDEV oem_;
  DevOption dev_;
};

TEST_F(FormCheck, SharedFolderFormsAreOpenedAndTested) {
  const std::u16string folder = vlmtest::U16(dir_.path());
  const std::u16string good = vlmtest::U16(ValidForm("good.VFO"));
  const std::u16string outside = u"/elsewhere/forms/a.VFO";
  const std::u16string missing = folder + u"/missing.VFO";
  struct Case {
    const char* what;
    BOOL folderOn;
    DWORD sharedCount;
    std::u16string form1;  // the stored path of list position 0
    SHORT position;
    BOOL accepted;
  };
  // With the folder off, the place in the list decides: position 0 of 2 shared forms is refused,
  // position 2 passes. With it on, the path decides: a form inside the folder must exist, one
  // outside passes although its file does not exist. Position 5 would be Form6, which is never
  // stored.
  const Case cases[] = {
      {"shared form chosen while the folder is off", FALSE, 2, good, 0, FALSE},
      {"own form past the shared ones, folder off", FALSE, 2, good, 2, TRUE},
      {"folder on, form outside it: not opened", TRUE, 0, outside, 0, TRUE},
      {"folder on, valid form inside it", TRUE, 0, good, 0, TRUE},
      {"folder on, form inside it is gone", TRUE, 0, missing, 0, FALSE},
      {"no stored path", TRUE, 0, u"", 5, FALSE},
  };
  // Both stores must give the same answers, so the whole table runs once on the registry and once
  // on the INI file.
  for (const bool nt4 : {false, true}) {
    UseNt4(nt4);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (nt4 ? ", NT 4.0" : ""));
      SharedFolder(c.folderOn, folder);
      SharedCount(c.sharedCount);
      Form(1, c.form1);
      // Stored for every case, but only the case with position 2 reads it.
      Form(3, good);
      oem_.nFormListPos = c.position;
      EXPECT_EQ(Check(), c.accepted);
    }
  }
}

// The form file dialog starts where the user last picked a file; with
// nothing remembered (on NT 4.0 also an empty value) at the drive root of
// the Windows folder.
TEST_F(FormCheck, StartFolderIsRememberedWhereTheListLives) {
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  // Three units hold the drive letter, the colon and the backslash, as in "C:\".
  const std::u16string root(windows, 3);
  for (const bool nt4 : {false, true}) {
    SCOPED_TRACE(nt4 ? "NT 4.0" : "registry");
    UseNt4(nt4);
    WCHAR dir[MAX_PATH] = {};
    FormList_GetInitialDir(u"Velmora", u"P1", u"QX380-2 Series", dir, MAX_PATH);
    // This holds in the second round too, because the registry round leaves nothing in the INI
    // file.
    EXPECT_EQ(std::u16string(dir), root);
    FormList_SetInitialDir(u"Velmora", u"P1", u"QX380-2 Series", u"D:\\forms\\");
    FormList_GetInitialDir(u"Velmora", u"P1", u"QX380-2 Series", dir, MAX_PATH);
    EXPECT_EQ(std::u16string(dir), u"D:\\forms\\");
    WCHAR line[MAX_PATH] = {};
    // Reads the INI file directly, past the function under test, to show that the registry round
    // did not write there.
    GetPrivateProfileStringW(u"P1", u"FormInitialDir", u"", line, MAX_PATH, Ini().c_str());
    EXPECT_EQ(std::u16string(line), nt4 ? u"D:\\forms\\" : u"");
    // An empty folder tells the stores apart: the registry gives the empty text back, while the
    // INI file treats it as nothing remembered and falls back to the drive root.
    FormList_SetInitialDir(u"Velmora", u"P1", u"QX380-2 Series", u"");
    FormList_GetInitialDir(u"Velmora", u"P1", u"QX380-2 Series", dir, MAX_PATH);
    EXPECT_EQ(std::u16string(dir), nt4 ? root : u"");
  }
}

TEST_F(FormCheck, SecondFormIsCheckedToo) {
  SharedFolder(TRUE, vlmtest::U16(dir_.path()));
  Form(1, vlmtest::U16(ValidForm("one.VFO")));
  // The file is never written. As its path lies inside the switched-on folder, it is refused as
  // soon as the second form counts.
  Form(2, vlmtest::U16(dir_.file("gone.VFO")));
  oem_.nFormListPos2p = 1;
  EXPECT_TRUE(Check());  // the second form is not in use
  oem_.bEnable2p = 1;
  EXPECT_FALSE(Check());
}

TEST_F(FormCheck, NoCheckWithoutAHostFormInUse) {
  // This set-up would be refused if it were checked: position 0 is one of two shared forms and the
  // folder is off. Each acceptance below therefore shows that one condition, first the overlay
  // mode and then the model's Overlay_Shared, keeps the shared folder rule from applying.
  SharedFolder(FALSE, u"");
  SharedCount(2);
  Form(1, u"/x/a.VFO");
  oem_.nOverlay_Switch_op = 1;  // capturing a form
  EXPECT_TRUE(Check());
  model_->desc->Overlay_Shared = 0;
  oem_.nOverlay_Switch_op = 2;
  EXPECT_TRUE(Check());
}

// A form file the job would print from that is there but damaged refuses
// the job on every model that prints host forms, whatever the shared folder
// says, and the message names the file; a file that is not there is left to
// the rendering core, which leaves it off the pages.
TEST_F(FormCheck, DamagedFormFilesRefuseTheJobByName) {
  // Three damaged kinds are built from a good form: one loses its last 3 bytes, one has job
  // framing between header and data, and one, made in the table below, is a header alone.
  std::vector<uint8_t> cut = vlmtest::FormFileBytes(2);
  cut.resize(cut.size() - 3);
  std::vector<uint8_t> framed = vlmtest::FormFileBytes(2, "", {});
  const std::string framing = "\x1B%-12345X@PJL SET HOLD=OFF\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  framed.insert(framed.end(), framing.begin(), framing.end());
  const std::vector<uint8_t> data = vlmtest::SmallFormData();
  framed.insert(framed.end(), data.begin(), data.end());
  struct Case {
    const char* what;
    std::string path;
    BOOL accepted;
  };
  const Case cases[] = {
      {"a whole form", ValidForm("whole.VFO"), TRUE},
      {"data cut short", WriteForm("cut.VFO", cut), FALSE},
      {"job framing before the data", WriteForm("framed.VFO", framed), FALSE},
      {"a header and no data", WriteForm("empty.VFO", vlmtest::FormFileBytes(2, "", {})), FALSE},
      {"not there", dir_.file("gone.VFO"), TRUE},
  };
  // No shared count is stored in this test, so the forms count as the user's own and only the
  // state of the file decides.
  SharedFolder(FALSE, u"");
  for (BYTE sharedModel : {1, 0}) {
    model_->desc->Overlay_Shared = sharedModel;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (sharedModel ? ", model with a shared folder" : ", model without one"));
      Form(1, vlmtest::U16(c.path));
      // Forgets the boxes of the case before, so that the count and box 0 below belong to this
      // case.
      VlmResetMessageBoxes();
      EXPECT_EQ(Check(), c.accepted);
      ASSERT_EQ(VlmMessageBoxCount(), c.accepted ? 0u : 1u);
      if (c.accepted) continue;
      VLM_MESSAGEBOX_RECORD box{};
      ASSERT_TRUE(VlmGetMessageBox(0, &box));
      EXPECT_NE(std::u16string(box.text).find(vlmtest::U16(c.path)), std::u16string::npos);
    }
  }
  // The second form of the job is held to the same test.
  model_->desc->Overlay_Shared = 0;
  // The first form is whole, so the refusal at the end can come only from the second.
  Form(1, vlmtest::U16(ValidForm("first.VFO")));
  Form(2, vlmtest::U16(WriteForm("second.VFO", cut)));
  oem_.nFormListPos2p = 1;
  oem_.bEnable2p = 1;
  EXPECT_FALSE(Check());
}

// A refusal names the form (its file, or its place in the list) and why, in
// the box and in the debugger output a program without a user reads; a gone
// file outside the shared folder is left to the rendering core, which prints
// the job without it.
TEST_F(FormCheck, RefusalsNameTheFormAndTheReason) {
  const std::u16string folder = vlmtest::U16(dir_.path());
  const std::u16string gone = folder + u"/gone.VFO";
  struct Case {
    const char* what;
    BOOL folderOn;
    DWORD sharedCount;
    std::u16string form1;
    SHORT position;
    std::u16string box;  // empty: accepted
  };
  // Position 4 is reported as number 5, since users count from 1. The last two cases differ only
  // in the shared count: with 1, position 0 is a shared form and is refused; with 0, it is the
  // user's own and its missing file is let through.
  const Case cases[] = {
      {"shared folder form gone", TRUE, 0, gone, 0,
       u"Form file " + gone + u" refused: the file is missing or cannot be read."},
      {"shared folder entry naming a folder", TRUE, 0, folder + u"/", 0,
       u"Form file " + folder + u"/ refused: the file is missing or cannot be read."},
      {"no file stored for the position", TRUE, 0, gone, 4,
       u"Form number 5 of your form list refused: no form file is stored for it."},
      {"none chosen", TRUE, 0, gone, -1, u"Form (none chosen) refused: no form of the list is chosen."},
      {"shared form while the folder is off", FALSE, 1, gone, 0,
       u"Form file " + gone +
           u" refused: it lies in the shared overlay folder, which is switched off for this printer."},
      {"gone file, folder off: printed without it", FALSE, 0, gone, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFolder(c.folderOn, folder);
    SharedCount(c.sharedCount);
    Form(1, c.form1);
    oem_.nFormListPos = c.position;
    VlmResetMessageBoxes();
    // The debug output is not reset between cases, so its count before the call is the index of
    // the first line this call writes.
    const DWORD notes = VlmDebugOutputCount();
    EXPECT_EQ(Check(), c.box.empty());
    ASSERT_EQ(VlmMessageBoxCount(), c.box.empty() ? 0u : 1u);
    if (c.box.empty()) continue;
    VLM_MESSAGEBOX_RECORD box{};
    ASSERT_TRUE(VlmGetMessageBox(0, &box));
    EXPECT_EQ(std::u16string(box.text), c.box);
    ASSERT_GT(VlmDebugOutputCount(), notes);
    WCHAR note[1024] = {};
    VlmGetDebugOutput(notes, note, 1024);
    // The expected start is cut out of the box text: 5 units skip "Form ", and the cut ends before
    // " refused". "Form number 5 of your form list refused: ..." gives "The overlay form number 5
    // of your form list cannot be used: ". Searching with rfind from 0 matches only at the start.
    EXPECT_EQ(std::u16string(note).rfind(u"The overlay form " + c.box.substr(5, c.box.find(u" refused") - 5) +
                                             u" cannot be used: ",
                                         0),
              0u)
        << vlmtest::U8(note);
  }
}

// "Form file(*.VFO)" is 16 units, so its NUL is at 16 and the pattern starts at 17. The pattern's
// 5 units end at 21, the two closing pipes become the NULs at 22 and 23, and the string's own NUL
// is at 24.
TEST(FormFileFilter, PipesBecomeNulsWithinTheBuffer) {
  WCHAR buffer[64];
  GetFormFileFilter(buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"Form file(*.VFO)");
  EXPECT_EQ(std::u16string(buffer + 17), u"*.VFO");
  EXPECT_EQ(buffer[23], 0);
  EXPECT_EQ(buffer[24], 0);
  // Room for 5 units keeps 4 characters and the closing NUL.
  WCHAR small[5];
  GetFormFileFilter(small, 5);
  EXPECT_EQ(std::u16string(small), u"Form");
}

}  // namespace
