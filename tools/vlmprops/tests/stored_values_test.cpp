// Settings an earlier build stored, met as a user meets them: Face up kept
// as 1 before the output-order list gave it its own id, 6 pages per sheet,
// an N-up no list offers, and a resolution in dots of -1, with which no
// device context could be made. The next job prints the model's defaults
// for them and tells a debugger so; the printing preferences open with the
// defaults, say so once, can be left page by page and store them on OK; a
// favourite saved from such settings is settled the same way when the strip
// or the command line applies it.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "props_run.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "testsupport/sysroot.h"

namespace {

constexpr char kSettled[] = "message information ok: Settings stored earlier hold choices this printer does not offer.";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class StoredValues : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }

  std::string Props(const std::string& script) {
    return vlmtest::RunVlmprops(root_.path(), dir_.file("script.txt"), script,
                                "--printer '" + vlmtest::U8(options_.printer) + "'");
  }

  // Where an earlier build stored a record: the user's printing preferences
  // (as the printers folder stores them), the printer's default DEVMODE, and
  // the printer's default settings an installer stored ("DefaultOEMDEV").
  enum class Record { UserPreferences, PrinterDevMode, PrinterDefault };

  // The record as an earlier build left it: the current settings with
  // `edit` made.
  void StoreEarlierPreferences(const std::function<void(OEMDEV&)>& edit, Record where = Record::UserPreferences) {
    HANDLE printer = nullptr;
    std::u16string name = options_.printer;
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, where == Record::UserPreferences ? nullptr : &admin));
    std::vector<BYTE> record(sizeof(FullDMode), 0);
    ASSERT_GE(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(record.data()), nullptr,
                                  DM_OUT_BUFFER),
              0);
    OEMDEV& block = reinterpret_cast<FullDMode*>(record.data())->oemdev;
    edit(block);
    OemDevStoreChecksum(block);
    PRINTER_INFO_9W user = {reinterpret_cast<DEVMODEW*>(record.data())};
    PRINTER_INFO_8W global = {reinterpret_cast<DEVMODEW*>(record.data())};
    WCHAR defaults[] = u"DefaultOEMDEV";
    switch (where) {
      case Record::UserPreferences:
        EXPECT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&user), 0));
        break;
      case Record::PrinterDevMode:
        EXPECT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&global), 0));
        break;
      case Record::PrinterDefault:
        EXPECT_EQ(SetPrinterDataW(printer, defaults, REG_BINARY, reinterpret_cast<LPBYTE>(&block), sizeof block),
                  DWORD(ERROR_SUCCESS));
        break;
    }
    ClosePrinter(printer);
  }

  // vlmsettings on this system root; its output.
  std::string Settings(const std::string& args) {
    const std::string command = std::string(VLMSETTINGS_PATH) + " --sysroot " + root_.path() + " --driver " +
                                VLM_TEST_DRIVER_DIR + " " + args + " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    return out;
  }

  // The next one-page job's PJL header, and what the driver told a debugger.
  std::string PrintHeader(std::string* notes) {
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile("document Earlier\npage 1\n", &job, &error)) << error;
    const DWORD from = VlmDebugOutputCount();
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    if (notes) {
      notes->clear();
      for (const std::string& note : vlmprint::DriverNotes(from)) *notes += note + "\n";
    }
    const std::string bytes(result.bytes.begin(), result.bytes.end());
    return bytes.substr(0, bytes.find("@PJL ENTER LANGUAGE"));
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  vlmprint::HostOptions options_;
};

TEST_F(StoredValues, EarlierFaceUpAndNupAreSettledEverywhere) {
  StoreEarlierPreferences([](OEMDEV& d) {
    d.nOutputMode = 1;
    d.nNup = 6;
    d.nResoV = -1;
  });
  // The job, before any sheet: the defaults, and a note naming the choices.
  std::string notes;
  const std::string header = PrintHeader(&notes);
  EXPECT_NE(header.find("@PJL SET OUTPUTORDER=FACEDOWNONEN\r\n"), std::string::npos) << header;
  EXPECT_EQ(header.find("FACEDOWNNONE"), std::string::npos) << header;
  EXPECT_NE(notes.find("nOutputMode=1 (now 0)"), std::string::npos) << notes;
  EXPECT_NE(notes.find("nNup=6 (now 1)"), std::string::npos) << notes;
  // (The settings merge brings the dots in line with the resolution chosen.)
  EXPECT_NE(header.find("@PJL SET RESOLUTION=600\r\n"), std::string::npos) << header;

  // The sheet: one message naming both settings as the sheet names them;
  // every page can be left, and OK stores the defaults.
  const std::string opened = Props("tab Finish\ntab Layout\ntab Basics\nok\n");
  EXPECT_NE(opened.find("result ok\n"), std::string::npos) << opened;
  EXPECT_EQ(Count(opened, kSettled), 1u) << opened;
  EXPECT_NE(opened.find("Finish Tray Mode"), std::string::npos) << opened;
  EXPECT_NE(opened.find("Pages per Sheet"), std::string::npos) << opened;
  EXPECT_NE(opened.find("nOutputMode 0\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("nNup 1\n"), std::string::npos) << opened;
  // Stored: the next sheet says nothing, the next job has nothing to settle.
  const std::string again = Props("tab Finish\nok\n");
  EXPECT_EQ(Count(again, "message"), 0u) << again;
  PrintHeader(&notes);
  EXPECT_EQ(notes.find("Stored settings the model does not offer"), std::string::npos) << notes;
}

TEST_F(StoredValues, AnEarlierFavouriteIsSettledWhenItIsApplied) {
  StoreEarlierPreferences([](OEMDEV& d) { d.nOutputMode = 1; });
  EXPECT_NE(Settings("favourites \"QX380-2 Series\" save Earlier").find("saved"), std::string::npos);
  // The preferences are settled and stored; the favourite still holds 1.
  ASSERT_EQ(Count(Props("tab Basics\nok\n"), kSettled), 1u);

  const std::string chosen = Props("tab Basics\nselect ctl::kFavoritesCombo Earlier\ntab Finish\nok\n");
  EXPECT_NE(chosen.find("result ok\n"), std::string::npos) << chosen;
  EXPECT_EQ(Count(chosen, kSettled), 1u) << chosen;
  EXPECT_EQ(chosen.find("nOutputMode 1"), std::string::npos) << chosen;

  const std::string applied = Settings("favourites \"QX380-2 Series\" apply Earlier");
  EXPECT_NE(applied.find("result 0: applied\n"), std::string::npos) << applied;
  EXPECT_NE(applied.find("Settings stored earlier hold choices"), std::string::npos) << applied;
  std::string notes;
  EXPECT_NE(PrintHeader(&notes).find("@PJL SET OUTPUTORDER=FACEDOWNONEN\r\n"), std::string::npos);
  EXPECT_EQ(notes.find("nOutputMode"), std::string::npos) << notes;
}

// A value an earlier build stored in the user's record, in the printer's
// default DEVMODE, in the default settings an installer stored for the
// printer (what the pages' Default buttons restore), or in several of them:
// the sheet settles it once with one message, its page's Default restores
// the model's default without another, every page can be left and OK stores
// what the next job prints without settling anything.
TEST_F(StoredValues, AValueStoredInEveryRecordIsSettled) {
  const struct {
    const char* name;
    std::function<void(OEMDEV&)> edit;
    const char* tab;       // the page of the value's control, with a Default button
    const char* unoffered;  // the value as the sheet would store it unsettled
    const char* label;     // the setting as the message names it
  } values[] = {
      {"six pages per sheet", [](OEMDEV& d) { d.nNup = 6; }, "Layout", "nNup 6\n", "Pages per Sheet"},
      {"output order 7", [](OEMDEV& d) { d.nOutputMode = 7; }, "Finish", "nOutputMode 7\n", "Finish Tray Mode"},
  };
  const struct {
    const char* name;
    std::vector<Record> stored;
    bool opensWithIt;  // the sheet's own settings hold the value
  } records[] = {{"the user's record", {Record::UserPreferences}, true},
                 {"the printer's default DEVMODE", {Record::PrinterDevMode}, true},
                 {"the printer's default settings", {Record::PrinterDefault}, false},
                 {"the user's record and the default settings", {Record::PrinterDefault, Record::UserPreferences}, true},
                 {"every record", {Record::PrinterDefault, Record::PrinterDevMode, Record::UserPreferences}, true}};
  int printers = 0;
  for (const auto& v : values)
    for (const auto& r : records) {
      SCOPED_TRACE(std::string(v.name) + " in " + r.name);
      options_.printer = u"Earlier " + vlmtest::U16(std::to_string(++printers));
      std::string error;
      ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
      for (Record where : r.stored) StoreEarlierPreferences(v.edit, where);
      const std::string page = std::string("tab ") + v.tab + "\n";
      const std::string opened =
          Props("tab My TAB\n" + page + "click ctl::kDefaultButton\ntab Basics\n" + page + "tab My TAB\nok\n");
      EXPECT_NE(opened.find("result ok\n"), std::string::npos) << opened;
      EXPECT_EQ(Count(opened, kSettled), r.opensWithIt ? 1u : 0u) << opened;
      if (r.opensWithIt) {
        EXPECT_NE(opened.find(v.label), std::string::npos) << opened;
      }
      EXPECT_EQ(opened.find(v.unoffered), std::string::npos) << opened;
      std::string notes;
      PrintHeader(&notes);
      EXPECT_EQ(notes.find("Stored settings the model does not offer"), std::string::npos) << notes;
      const std::string again = Props(page + "click ctl::kDefaultButton\ntab My TAB\nok\n");
      EXPECT_EQ(Count(again, "message"), 0u) << again;
    }
}

}  // namespace
