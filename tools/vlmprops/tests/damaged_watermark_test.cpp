// Stored watermark records damaged in the system root (the right size, a
// field the watermark check refuses), met as a user meets them: the Stamp
// page shown and OK pressed (vlmprops on the build's driver folder), and the
// next job printed and read back. The sheet and the job read the lists alike:
// the position the settings store names the same watermark in both, and a
// chosen watermark that is damaged prints nothing, said once on the page.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "props_run.h"
#include "testsupport/window_controls.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"
#include "watermark/watermark_lists.h"

namespace {

constexpr char kDamagedMessage[] = "The watermark chosen for these settings is damaged";
constexpr char kGoneMessage[] = "The watermark chosen for these settings is no longer in the watermark list";

// Adds the personal watermark NAME printing TEXT in Watermark Setting.
std::string AddPersonal(const std::string& name, const std::string& text) {
  return "click ctl::kWatermarkEditButton\nclick ctl::kWmkNewAdd\ntype ctl::kWmkName " + name +
         "\ntype ctl::kWmkText " + text + "\nclick ctl::kWmkSharing\nok\n";
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DamagedWatermark : public ::testing::Test {
 protected:
  void SetUp() override { options_.driverFolder = VLM_TEST_DRIVER_DIR; }

  // Runs the user's actions on the printing preferences; vlmprops' output.
  std::string Props(const std::string& script, const std::string& options = "") {
    return vlmtest::RunVlmprops(root_.path(), dir_.file("script.txt"), script, options);
  }

  // Changes the stored shared record `number` in the printer's data.
  void DamageShared(int number, const std::function<void(WatermarkRecord&)>& damage) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = options_.printer;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    std::u16string value = u"WaterMark" + vlmtest::U16(std::to_string(number));
    WatermarkRecord r{};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, value.data(), &type, reinterpret_cast<BYTE*>(&r), sizeof r, &needed),
              DWORD(ERROR_SUCCESS));
    damage(r);
    EXPECT_EQ(SetPrinterDataW(printer, value.data(), REG_BINARY, reinterpret_cast<BYTE*>(&r), sizeof r),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(printer);
  }

  // Changes the user's stored personal record `number`.
  void DamagePersonal(int number, const std::function<void(WatermarkRecord&)>& damage) {
    HKEY key = OpenWatermarkUserKey(u"Velmora", options_.printer.c_str(), options_.driverName.c_str(), false, false);
    ASSERT_NE(key, nullptr);
    std::u16string value = u"WaterMark" + vlmtest::U16(std::to_string(number));
    WatermarkRecord r{};
    DWORD type = 0, size = sizeof r;
    ASSERT_EQ(RegQueryValueExW(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&r), &size), ERROR_SUCCESS);
    damage(r);
    EXPECT_EQ(RegSetValueExW(key, value.c_str(), 0, REG_BINARY, reinterpret_cast<BYTE*>(&r), sizeof r),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The stored shared (printer data) or personal (the user's key) value
  // `name` as its bytes; empty when it is missing.
  std::vector<BYTE> Stored(bool shared, const std::string& name) {
    std::u16string value = vlmtest::U16(name);
    std::vector<BYTE> bytes(sizeof(WatermarkRecord));
    DWORD type = 0, size = DWORD(bytes.size());
    bool read = false;
    if (shared) {
      HANDLE printer = nullptr;
      std::u16string printerName = options_.printer;
      if (!OpenPrinterW(printerName.data(), &printer, nullptr)) return {};
      read = GetPrinterDataW(printer, value.data(), &type, bytes.data(), size, &size) == ERROR_SUCCESS;
      ClosePrinter(printer);
    } else if (HKEY key = OpenWatermarkUserKey(u"Velmora", options_.printer.c_str(), options_.driverName.c_str(),
                                                false, false)) {
      read = RegQueryValueExW(key, value.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
    bytes.resize(read ? size : 0);
    return bytes;
  }

  // Cuts the stored shared record `number` to `bytes`.
  void CutShared(int number, DWORD bytes) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = options_.printer;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    std::u16string value = u"WaterMark" + vlmtest::U16(std::to_string(number));
    WatermarkRecord r{};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, value.data(), &type, reinterpret_cast<BYTE*>(&r), sizeof r, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(SetPrinterDataW(printer, value.data(), REG_BINARY, reinterpret_cast<BYTE*>(&r), bytes),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(printer);
  }

  // The texts a one-page job prints (its Text operators' TextData), blanks
  // aside.
  std::vector<std::string> PrintedTexts() {
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile("document Stamped\npage 1\n", &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    std::vector<std::string> texts;
    const pxl::Job parsed = vlmtest::ReadJob(result.bytes);
    for (const pxl::Op& op : parsed.ops) {
      const char* name = pxl::OperatorName(op.opcode);
      if (!name || std::string(name) != "Text") continue;
      for (const pxl::Attribute& a : op.attrs) {
        const char* attribute = pxl::AttributeName(a.id);
        if (!attribute || std::string(attribute) != "TextData") continue;
        // The page itself draws a blank.
        const std::string text = a.value.Text();
        if (text.find_first_not_of(' ') != std::string::npos) texts.push_back(text);
      }
    }
    return texts;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  vlmprint::HostOptions options_;
};

using Texts = std::vector<std::string>;

TEST_F(DamagedWatermark, IsLeftOutOfTheSettings) {
  // The printer is set up with the model's built-in watermarks.
  ASSERT_NE(Props("tab Overlay\ncancel\n").find("result cancel\n"), std::string::npos);
  DamageShared(1, [](WatermarkRecord& r) { std::memset(&r, 'A', sizeof r); });

  const std::string shown = Props("tab Overlay\nok\n");
  EXPECT_NE(shown.find("result ok\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("16705"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("AAAA"), std::string::npos) << shown;
  // The sheet's current watermark is the sound record that follows.
  EXPECT_NE(shown.find("WmkInfo.szKey \"WM_Draft\"\n"), std::string::npos) << shown;

  const std::string on = Props("tab Overlay\nclick ctl::kWatermarkCheck\nok\n");
  EXPECT_NE(on.find("bWmk 1\n"), std::string::npos) << on;
  EXPECT_EQ(PrintedTexts(), Texts{"DRAFT"});
}

// One flag byte of the first shared watermark set to 2, before the chosen
// "Draft" and a personal "Mine": the sheet shows "Draft" chosen, as the job
// prints it, and OK keeps it so.
TEST_F(DamagedWatermark, TheWatermarksAfterItKeepTheirPlaces) {
  const std::string chosen =
      Props("tab Overlay\nclick ctl::kWatermarkCheck\n" + AddPersonal("Mine", "MINE") +
            "select ctl::kWatermarkList Draft\nok\n");
  ASSERT_NE(chosen.find("wWmkListPos 1\n"), std::string::npos) << chosen;
  DamageShared(1, [](WatermarkRecord& r) { r.bBkGrnd = 2; });
  EXPECT_EQ(PrintedTexts(), Texts{"DRAFT"});

  const std::string shown = Props("tab Overlay\nok\n");
  EXPECT_NE(shown.find("result ok\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("WmkInfo.sz"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(kDamagedMessage), std::string::npos) << shown;
  EXPECT_EQ(PrintedTexts(), Texts{"DRAFT"});
}

// A stored record the check refuses stays stored as it is, for every user,
// through an OK that never touched the watermarks and through one that
// added a watermark after it: the sheet leaves it out, it does not delete it.
TEST_F(DamagedWatermark, OkKeepsItStored) {
  ASSERT_NE(Props("tab Overlay\nclick ctl::kWatermarkCheck\n" + AddPersonal("Mine", "MINE") + "ok\n").find("result ok\n"),
            std::string::npos);
  DamageShared(1, [](WatermarkRecord& r) { r.bBkGrnd = 2; });
  DamagePersonal(1, [](WatermarkRecord& r) { r.bFstPg = 2; });
  const std::vector<BYTE> shared = Stored(true, "WaterMark1"), personal = Stored(false, "WaterMark1");
  const std::vector<BYTE> sharedCount = Stored(true, "WMInfoCnt");
  ASSERT_EQ(shared.size(), sizeof(WatermarkRecord));
  ASSERT_EQ(personal.size(), sizeof(WatermarkRecord));
  ASSERT_EQ(sharedCount.size(), sizeof(DWORD));

  const std::string basics = Props("tab Basics\nok\n");
  EXPECT_NE(basics.find("result ok\n"), std::string::npos) << basics;
  EXPECT_EQ(Stored(true, "WMInfoCnt"), sharedCount);
  EXPECT_EQ(Stored(true, "WaterMark1"), shared);
  EXPECT_EQ(Stored(false, "WaterMark1"), personal);

  // (The chosen "Mine" is damaged: the sheet switched the watermark off.)
  const std::string added = Props("tab Overlay\nclick ctl::kWatermarkCheck\n" + AddPersonal("Later", "LATER") + "ok\n");
  EXPECT_NE(added.find("result ok\n"), std::string::npos) << added;
  EXPECT_EQ(Stored(false, "WaterMark1"), personal);
  const std::vector<BYTE> later = Stored(false, "WaterMark2");
  ASSERT_EQ(later.size(), sizeof(WatermarkRecord));
  WatermarkRecord record;
  std::memcpy(&record, later.data(), sizeof record);
  WCHAR title[32];
  std::memcpy(title, record.szWmkTitle, sizeof title);
  EXPECT_EQ(std::u16string(title), u"Later");
  EXPECT_EQ(Stored(true, "WaterMark1"), shared);
}

// The chosen personal "PRIVATE" damaged (its text loses its terminator): a
// job prints no watermark, neither the damaged text nor another watermark;
// the Stamp page says so once, and OK stores the watermark off.
TEST_F(DamagedWatermark, AChosenDamagedOnePrintsNothing) {
  const std::string chosen = Props("tab Overlay\nclick ctl::kWatermarkCheck\n" + AddPersonal("Private", "PRIVATE") + "ok\n");
  ASSERT_NE(chosen.find("WmkInfo.szWmkStr \"PRIVATE\"\n"), std::string::npos) << chosen;
  ASSERT_EQ(PrintedTexts(), Texts{"PRIVATE"});
  DamagePersonal(1, [](WatermarkRecord& r) {
    for (size_t i = 7; i < sizeof r.szWmkStr / sizeof(WCHAR); ++i) r.szWmkStr[i] = u'X';
  });
  EXPECT_EQ(PrintedTexts(), Texts{});

  const std::string shown = Props("tab Overlay\ntab Basics\ntab Overlay\nok\n");
  EXPECT_NE(shown.find("result ok\n"), std::string::npos) << shown;
  EXPECT_EQ(Count(shown, kDamagedMessage), 1u) << shown;
  EXPECT_NE(shown.find("bWmk 0\n"), std::string::npos) << shown;
  EXPECT_EQ(PrintedTexts(), Texts{});
  // Chosen again, a sound watermark prints.
  const std::string again = Props("tab Overlay\nclick ctl::kWatermarkCheck\nok\n");
  EXPECT_EQ(again.find(kDamagedMessage), std::string::npos) << again;
  EXPECT_EQ(PrintedTexts(), Texts{"CONFIDENTIAL"});
}

// A shared watermark the user chose, then deleted by the administrator
// (from an application's document sheet, which leaves the user's
// preferences as they were) or cut short in the printer's data: the job
// prints no watermark, never the one that moved into its place in the list;
// the user's sheet shows Watermark off, says so once, and OK stores it off.
class ChangedUnderTheUser : public DamagedWatermark {
 protected:
  void ChooseBoard() {
    const std::string chosen = Props(
        "tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\nclick ctl::kWmkNewAdd\n"
        "type ctl::kWmkName Board\ntype ctl::kWmkText BOARD ONLY\nok\nselect ctl::kWatermarkList Board\nok\n");
    ASSERT_NE(chosen.find("WmkInfo.szWmkTitle \"Board\"\n"), std::string::npos) << chosen;
    ASSERT_EQ(PrintedTexts(), Texts{"BOARD ONLY"});
  }
  void ExpectSwitchedOffAndToldOnce() {
    EXPECT_EQ(PrintedTexts(), Texts{});
    const std::string shots = dir_.file("shots");
    const std::string shown = Props("tab Overlay\npicture stamp\ntab Basics\ntab Overlay\nok\n", "--shots " + shots);
    EXPECT_NE(shown.find("result ok\n"), std::string::npos) << shown;
    EXPECT_EQ(Count(shown, kGoneMessage), 1u) << shown;
    EXPECT_EQ(Count(shown, kDamagedMessage), 0u) << shown;
    EXPECT_NE(shown.find("bWmk 0\n"), std::string::npos) << shown;
    std::string error;
    bool pictured = false;
    for (const vlmtest::ShownWindow& w : vlmtest::ReadShownWindows(shots, &error))
      for (const vlmtest::ShownControl& c : w.controls)
        if (w.file.find("/stamp.controls") != std::string::npos && c.id == ctl::kWatermarkCheck) {
          pictured = true;
          EXPECT_EQ(c.check, "unchecked") << "the sheet shows the watermark off, as the job prints";
        }
    EXPECT_TRUE(pictured) << error;
    EXPECT_EQ(PrintedTexts(), Texts{});
    // Opened again, nothing more is said: the stored settings agree.
    const std::string again = Props("tab Overlay\nok\n");
    EXPECT_EQ(again.find(kGoneMessage), std::string::npos) << again;
  }
};

TEST_F(ChangedUnderTheUser, TheAdministratorDeletesTheChosenSharedWatermark) {
  ChooseBoard();
  const std::string deleted = Props(
      "tab Overlay\nclick ctl::kWatermarkEditButton\nselect ctl::kWmkList Board\nanswer yes\n"
      "click ctl::kWmkDelete\nok\nok\n",
      "--sheet document");
  ASSERT_NE(deleted.find("result ok\n"), std::string::npos) << deleted;
  ExpectSwitchedOffAndToldOnce();
}

// Another watermark deleted before the chosen one moves it up the list:
// the job and the sheet still find it, and nothing is said.
TEST_F(ChangedUnderTheUser, TheChosenOneMovesUpWhenAnotherIsDeleted) {
  const std::string minutes =
      Props("tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\nclick ctl::kWmkNewAdd\n"
            "type ctl::kWmkName Minutes\ntype ctl::kWmkText MINUTES\nok\nclick ctl::kWatermarkCheck\nok\n");
  ASSERT_NE(minutes.find("result ok\n"), std::string::npos) << minutes;
  ChooseBoard();
  const std::string deleted = Props(
      "tab Overlay\nclick ctl::kWatermarkEditButton\nselect ctl::kWmkList Minutes\nanswer yes\n"
      "click ctl::kWmkDelete\nok\nok\n",
      "--sheet document");
  ASSERT_NE(deleted.find("result ok\n"), std::string::npos) << deleted;
  EXPECT_EQ(PrintedTexts(), Texts{"BOARD ONLY"});
  const std::string shown = Props("tab Overlay\nok\n");
  EXPECT_EQ(shown.find(kGoneMessage), std::string::npos) << shown;
  EXPECT_NE(shown.find("wWmkListPos 2\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("bWmk 0\n"), std::string::npos) << shown;
  EXPECT_EQ(PrintedTexts(), Texts{"BOARD ONLY"});
}

TEST_F(ChangedUnderTheUser, TheChosenSharedRecordIsCutShort) {
  ChooseBoard();
  // "Board" is the third shared record, after the model's two.
  CutShared(3, sizeof(WatermarkRecord) - 100);
  ExpectSwitchedOffAndToldOnce();
}

}  // namespace
