// Favourite entries as files: the check of an import file against this
// printer (each message, in the order the user is told), the settings an
// import refuses, and export and import through the file dialogs.
#include <gtest/gtest.h>
#include <vlmplat/commdlg.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dialog_ids.h"
#include "model/switches.h"
#include "records/oemdev.h"
#include "sheetui/favfiles/favfiles.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/setfile/setting_file.h"
#include "stores/settings/doc_defaults.h"
#include "uikit/msgbox/msgbox.h"

namespace {

using pagetest::UiLibrary;

std::u16string U16(const std::string& s) { return vlmtest::U16(s); }

// Clears the whole field first, so a shorter text leaves nothing of the old one behind. At most N
// units are copied; the text must be shorter than N to leave a terminating zero.
template <size_t N>
void Put(WCHAR (&field)[N], const std::u16string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), N) * sizeof(WCHAR));
}

// Binary mode here and in WriteAll keeps the "\r\n" pairs as they are, which WithLine needs to
// find its lines.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
// The file with the line of `key` replaced by `line` (removed when empty).
std::string WithLine(const std::string& text, const std::string& key, const std::string& line) {
  // The line break in front ties the match to the start of a line, so "name" does not match inside
  // a longer key. A key on the very first line is not found.
  size_t at = text.find("\r\n" + key + "=");
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return text;
  size_t end = text.find("\r\n", at + 2);
  // The tail begins with the line break that closed the old line. "a\r\nnCopies=3\r\nb" with
  // "nCopies=0" gives "a\r\nnCopies=0\r\nb"; with an empty line it gives "a\r\nb".
  return text.substr(0, at) + (line.empty() ? "" : "\r\n" + line) + text.substr(end);
}
std::string Pool(LONG slot) {
  WCHAR text[MESSAGE_POOL_SLOT_UNITS] = {};
  GetPoolString(slot, text, MESSAGE_POOL_SLOT_UNITS);
  return vlmtest::U8(text);
}

// Gives each test a printer, an entry made from that printer's default settings, and the same
// entry exported to draft.VSF with its bytes in text_. The tests build their damaged files from
// text_ by way of Variant.
class FavFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_.AddPrinter(u"P1");
    // The model's document defaults: what a sheet of this printer saves.
    block_ = *GetDocumentTemplate();
    // A count of 3 that the export and import test looks for again in the settings of the imported
    // entry.
    block_.nCopies = 3;
    // All items are switched on, so the import test can show that they come back as 0.
    const BYTE restore[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    entry_ = EasySet_CreateFromSheet(u"Draft copies", u"two-sided", restore, 0, 1, 5, printer_, u"P1", &block_,
                                     nullptr);
    ASSERT_NE(entry_, nullptr);
    exported_ = dir_.file("draft.VSF");
    ASSERT_TRUE(EasySet_WriteEntryFile(entry_, U16(exported_).c_str()));
    text_ = ReadAll(exported_);
    // The records of dialogs and boxes are cleared last, so each test counts only its own.
    VlmResetFileDialogs();
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    // The script's context is a local variable of the test body, which is gone by now, so the
    // script is taken away first.
    VlmSetModalScript(nullptr, nullptr);
    EasySet_FreeRecord(entry_);
    ClosePrinter(printer_);
  }
  std::string Variant(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.file(name);
    WriteAll(path, bytes);
    return path;
  }
  // The texts of the message boxes shown since the last VlmResetMessageBoxes, in the order of
  // their index.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (DWORD i = 0; i < VlmMessageBoxCount(); ++i) {
      VLM_MESSAGEBOX_RECORD r;
      VlmGetMessageBox(i, &r);
      out.push_back(vlmtest::U8(r.text));
    }
    return out;
  }

  UiLibrary lib_;
  vlmtest::TempDir dir_;
  HANDLE printer_ = nullptr;
  OEMDEV block_;
  EasySetRecord* entry_ = nullptr;
  std::string exported_, text_;
};

TEST_F(FavFiles, ImportVerdictFollowsTheOrderTheUserIsTold) {
  EasySetImportFacts facts;
  EasySet_GetImportFacts(printer_, &facts);
  // With an empty driver name the model cases below would prove nothing, so the test stops here.
  ASSERT_NE(facts.driverName[0], 0);
  const std::u16string driver = facts.driverName;
  EasySetHeader base;
  // A header made for this printer passes unchanged, as the first case shows. Each other case
  // spoils one or two things in it, so the verdict comes from those alone.
  EasySet_InitHeader(&base, printer_, u"Draft", u"");
  struct Case {
    const char* what;
    void (*edit)(EasySetHeader&);
    const char16_t* typed;
    BOOL taken;
    LONG want;
  };
  const Case cases[] = {
      {"a file of this printer", [](EasySetHeader&) {}, u"Mine", FALSE, 0},
      {"an empty name", [](EasySetHeader&) {}, u"", FALSE, kEasyFileMsgNoName},
      {"a personal entry's name", [](EasySetHeader&) {}, u"Mine", TRUE, kEasyFileMsgNameTaken},
      {"versionnum 2", [](EasySetHeader& h) { h.versionnum = 2; }, u"Mine", FALSE, kEasyFileMsgUnreadable},
      {"no language", [](EasySetHeader& h) { Put(h.language, u""); }, u"Mine", FALSE, kEasyFileMsgUnreadable},
      {"another language", [](EasySetHeader& h) { Put(h.language, u"FR"); }, u"Mine", FALSE, kEasyFileMsgUnreadable},
      {"another model", [](EasySetHeader& h) { Put(h.model, u"QX999 Series"); }, u"Mine", FALSE, kEasyFileMsgModel},
      {"another system", [](EasySetHeader& h) { Put(h.system, u"Windows 4.0"); }, u"Mine", FALSE, kEasyFileMsgSystem},
      {"another version", [](EasySetHeader& h) { Put(h.version, u"1.2.5"); }, u"Mine", FALSE, kEasyFileMsgVersion},
      // The earlier step speaks first.
      {"empty name before a model", [](EasySetHeader& h) { Put(h.model, u"QX999"); }, u"", FALSE, kEasyFileMsgNoName},
      {"language before a model",
       [](EasySetHeader& h) {
         Put(h.model, u"QX999");
         Put(h.language, u"FR");
       },
       u"Mine", FALSE, kEasyFileMsgUnreadable},
      {"system before a version",
       [](EasySetHeader& h) {
         Put(h.system, u"X");
         Put(h.version, u"1");
       },
       u"Mine", FALSE, kEasyFileMsgSystem},
  };
  for (const Case& c : cases) {
    // Every case edits its own copy; otherwise the changes of one would carry over into the next.
    EasySetHeader h = base;
    c.edit(h);
    EXPECT_EQ(EasySet_ImportVerdict(&h, c.typed, c.taken, &facts), c.want) << c.what;
  }
  // A null header is how EasySet_CheckImportFile passes on a file it could not read.
  EXPECT_EQ(EasySet_ImportVerdict(nullptr, u"Mine", FALSE, &facts), kEasyFileMsgUnreadable);
  // The language tag is compared without case.
  EasySetHeader lower = base;
  std::u16string tag = facts.language;
  for (auto& ch : tag) ch = char16_t(std::tolower(ch));
  Put(lower.language, tag);
  EXPECT_EQ(EasySet_ImportVerdict(&lower, u"Mine", FALSE, &facts), 0);

  // A " Mono" driver takes files of the plain model and its own; the plain
  // model's driver refuses the Mono driver's files.
  struct ModelCase {
    const char16_t* driver;
    const char16_t* file;
    LONG want;
  };
  // The last row has a driver named just "Mono", without the space in front. It must not be taken
  // as a suffix on an empty name, which would then match the file's empty model.
  const ModelCase models[] = {
      {u"QX380-2 Series Mono", u"QX380-2 Series", 0},
      {u"QX380-2 Series Mono", u"QX380-2 Series Mono", 0},
      {u"QX380-2 Series", u"QX380-2 Series Mono", kEasyFileMsgModel},
      {u"QX380-2 Series Mono", u"QX380-3 Series", kEasyFileMsgModel},
      {u"Mono", u"", kEasyFileMsgModel},
  };
  for (const ModelCase& m : models) {
    EasySetImportFacts f = facts;
    lstrcpynW(f.driverName, m.driver, 261);
    EasySetHeader h = base;
    Put(h.model, m.file);
    EXPECT_EQ(EasySet_ImportVerdict(&h, u"Mine", FALSE, &f), m.want) << vlmtest::U8(m.driver) << " / "
                                                                     << vlmtest::U8(m.file);
  }
}

TEST_F(FavFiles, ImportRefusesValuesOutsideTheModelAndHostileTexts) {
  struct Case {
    const char* line;
    bool refused;
  };
  // Accepted and refused values stand side by side to fix the limits: nCopies=2 passes while 0 and
  // 60000 do not. For nNup=300, a byte holds at most 255 and would keep 300 - 256 = 44. An unknown
  // key is passed over, whatever its value.
  const Case cases[] = {
      {"nCopies=2", false},
      {"nCopies=0", true},
      {"nCopies=60000", true},
      {"nOrientation=2", false},
      {"nOrientation=3", true},
      {"nNup=300", true},             // does not fit its byte
      {"nDuplex=99", true},           // not one of the model's duplex choices
      {"nNup=6", true},               // no N-up of the list
      {"nOutputMode=1", true},        // Face up before it had its own id
      {"bNup=7", true},               // a check box is 0 or 1
      {"bTrim=1", true},              // a feature the model hides
      {"nCopies=12abc", true},        // no number
      {"nResoH=-1", true},            // not the dots of the resolution chosen
      {"nScale=5000", true},
      {"szChapterPage=\"1-3,5\"", false},
      {"szChapterPage=\"1-3\\\"5\"", true},  // a quote would end the job header's value
      {"WmkInfo.szWmkStr=\"Say \\\"hi\\\"\"", false},
      {"WmkInfo.szWmkStr=\"A\\nB\"", true},  // a control character
      {"nNoSuchKey=99999", false},
  };
  for (const Case& c : cases) {
    // Each case is a whole settings text with one section and one line, so a refusal can come only
    // from that line.
    const std::u16string text = u"[OEMDEV]\r\n" + U16(c.line) + u"\r\n";
    SettingFile* doc = SettingFile_ParseText(text.c_str(), DWORD(text.size()));
    ASSERT_NE(doc, nullptr);
    WCHAR key[64];
    EXPECT_EQ(EasySet_FindRefusedSetting(doc, key, 64) != 0, c.refused) << c.line;
    if (c.refused) {
      // rfind with position 0 matches only at the very start, so this checks that the key reported
      // is the one on the line: "nCopies=0" has to begin with "nCopies=".
      EXPECT_EQ(std::string(c.line).rfind(vlmtest::U8(key) + "=", 0), 0u) << c.line;
    }
    SettingFile_Free(doc);
  }
  // The exported settings of this printer pass.
  SettingFile* doc = SettingFile_Load(U16(exported_).c_str());
  ASSERT_NE(doc, nullptr);
  WCHAR key[64];
  EXPECT_FALSE(EasySet_FindRefusedSetting(doc, key, 64)) << vlmtest::U8(key);
  SettingFile_Free(doc);
}

TEST_F(FavFiles, ExportedEntryImportsAsAPersonalEntryWithoutIconOrRestoreItems) {
  // A rename not yet written into the entry's text still reaches the file.
  Put(entry_->header.name, u"Renamed");
  const std::string renamed = dir_.file("renamed.VSF");
  ASSERT_TRUE(EasySet_WriteEntryFile(entry_, U16(renamed).c_str()));
  EasySetHeader header;
  ASSERT_TRUE(EasySet_CheckFile(U16(renamed).c_str(), &header));
  EXPECT_EQ(std::u16string(header.name), u"Renamed");
  EXPECT_EQ(std::u16string(header.comment), u"two-sided");

  // The name and the comment given here win over the file's. The empty comment must stay empty
  // instead of falling back to the exported "two-sided".
  EasySetRecord* made = EasySet_ReadEntryFile(printer_, U16(exported_).c_str(), u"Mine", u"");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->perUser, 1);
  EXPECT_EQ(std::u16string(made->header.name), u"Mine");
  EXPECT_EQ(std::u16string(made->header.comment), u"");
  EXPECT_EQ(made->header.icon, 0);
  EXPECT_EQ(made->header.iconShown, 0);
  for (BYTE b : made->header.restoreItems) EXPECT_EQ(b, 0);
  // The settings themselves have to survive the way through the file: the 3 copies set in SetUp
  // are read back from the new entry's text.
  SettingFile* doc = SettingFile_ParseBytes(made->text, made->header.textLength);
  LONG copies = 0;
  SettingFile_ReadInt(doc, u"OEMDEV", u"nCopies", &copies);
  EXPECT_EQ(copies, 3);
  SettingFile_Free(doc);
  EasySet_FreeRecord(made);

  // A refused value or a file that is no settings file makes no entry.
  EXPECT_EQ(EasySet_ReadEntryFile(printer_, U16(Variant("c.VSF", WithLine(text_, "nCopies", "nCopies=0"))).c_str(),
                                  u"Mine", u""),
            nullptr);
  EXPECT_EQ(EasySet_ReadEntryFile(printer_, U16(Variant("t.VSF", text_.substr(0, 10))).c_str(), u"Mine", u""),
            nullptr);
}

// The user's part of the import dialog: what the script does after the
// file is selected.
struct UserEdits {
  const char16_t* name = nullptr;
  const char16_t* comment = nullptr;
  std::u16string shownName, shownComment;
  const char* picture = nullptr;
};
// The name field is not a direct child of the frame but of the extra area inside it. GetDlgItem
// looks only at direct children, so each child of the frame is tried in turn.
HWND ExtraArea(HWND frame) {
  for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgItem(c, ctl::kEasyFileName)) return c;
  return nullptr;
}
// Reads both fields before it writes to them, so the shown texts are what the dialog put there and
// not the script's own.
BOOL TypeIntoExtraArea(HWND frame, int, void* context) {
  auto* edits = static_cast<UserEdits*>(context);
  HWND area = ExtraArea(frame);
  if (!area) return FALSE;
  WCHAR text[256] = {};
  GetDlgItemTextW(area, ctl::kEasyFileName, text, 256);
  edits->shownName = text;
  GetDlgItemTextW(area, ctl::kEasyFileComment, text, 256);
  edits->shownComment = text;
  if (edits->name) SetDlgItemTextW(area, ctl::kEasyFileName, edits->name);
  if (edits->comment) SetDlgItemTextW(area, ctl::kEasyFileComment, edits->comment);
  // A picture of the dialog as the user sees it, for whoever asks for one.
  if (const char* dir = std::getenv("VLM_PICTURE_DIR"); dir && edits->picture)
    VlmSaveWindowPng(frame, U16(std::string(dir) + "/" + edits->picture).c_str());
  return FALSE;
}

TEST_F(FavFiles, ImportDialogRefusesEachBadFileWithItsMessageAndKeepsTheDialogOpen) {
  // The list holds one personal entry, "Taken", and one shared entry, "Office".
  // EasySet_NameTakenInList gets it as its context, so typed names are checked against both.
  EasySetList* list = EasySet_NewList();
  EasySetHeader mine;
  EasySet_InitHeader(&mine, printer_, u"Taken", u"");
  EasySetRecord* r = EasySet_NewRecord(&mine, u"", 0);
  ASSERT_TRUE(EasySet_Append(list, r, 1));
  EasySetHeader office;
  EasySet_InitHeader(&office, printer_, u"Office", u"");
  ASSERT_TRUE(EasySet_Append(list, EasySet_NewRecord(&office, u"", 0), 0));
  struct Case {
    const char* what;
    std::string file;
    const char16_t* typedName;
    LONG message;
  };
  const std::string noLanguage = WithLine(text_, "language", "");
  // A null typed name keeps the one read from the file, so the file's fault decides the message.
  // In the name cases the good export is used and only the typed name is wrong.
  const Case cases[] = {
      {"no file", dir_.file("missing.VSF"), nullptr, kEasyFileMsgUnreadable},
      // Cut before its name: the name the user types lets the language speak.
      {"cut short", Variant("short.VSF", text_.substr(0, text_.find("language="))), u"Mine", kEasyFileMsgUnreadable},
      {"no language", Variant("nolang.VSF", noLanguage), nullptr, kEasyFileMsgUnreadable},
      {"another language", Variant("lang.VSF", WithLine(text_, "language", "language=\"FR\"")), nullptr,
       kEasyFileMsgUnreadable},
      {"another model", Variant("model.VSF", WithLine(text_, "model", "model=\"QX999 Series\"")), nullptr,
       kEasyFileMsgModel},
      {"another system", Variant("sys.VSF", WithLine(text_, "system", "system=\"Windows 4.0\"")), nullptr,
       kEasyFileMsgSystem},
      {"an empty name", exported_, u"", kEasyFileMsgNoName},
      {"a personal entry's name", exported_, u"Taken", kEasyFileMsgNameTaken},
      {"a shared entry's name in another letter case", exported_, u"OFFICE", kEasyFileMsgNameTaken},
      {"the driver's own name", exported_, u"untitled", kEasyFileMsgNameTaken},
      {"an out-of-range value", Variant("range.VSF", WithLine(text_, "nCopies", "nCopies=0")), nullptr,
       kEasyFileMsgUnreadable},
      {"a quote in the chapter pages",
       Variant("quote.VSF", WithLine(text_, "szChapterPage", "szChapterPage=\"1\\\"\\r\\n@PJL\"")), nullptr,
       kEasyFileMsgUnreadable},
  };
  for (const Case& c : cases) {
    VlmResetMessageBoxes();
    UserEdits edits;
    edits.name = c.typedName;
    VlmSetModalScript(TypeIntoExtraArea, &edits);
    VlmQueueFileDialogAnswer(U16(c.file).c_str());
    // The first answer is refused and the dialog stays open, so it needs a second one to end. The
    // null answer cancels it, and the import returns null.
    VlmQueueFileDialogAnswer(nullptr);  // then the user cancels
    EasySetRecord* made =
        EasySet_ImportEntry(nullptr, printer_, u"P1", RegistryVendorName, EasySet_NameTakenInList, list);
    EXPECT_EQ(made, nullptr) << c.what;
    EasySet_FreeRecord(made);
    const std::vector<std::string> boxes = Boxes();
    // Exactly one box: the check stops at the first fault, and neither the cancel nor
    // EasySet_ImportEntry adds another message.
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    const std::string pool = Pool(c.message);
    // The pool text is compared up to its first "%", because what follows is filled in when the
    // message is made. Without a "%", find gives npos and the whole text is compared.
    EXPECT_EQ(boxes[0].substr(0, pool.find('%')), pool.substr(0, pool.find('%'))) << c.what;
    VLM_MESSAGEBOX_RECORD box;
    VlmGetMessageBox(0, &box);
    EXPECT_EQ(std::u16string(box.caption), u"Import Favourite") << c.what;
  }
  EXPECT_EQ(EasySet_Count(list), 2);  // nothing was added
  EasySet_FreeList(list);
}

TEST_F(FavFiles, AnotherVersionIsTakenOnlyAfterYes) {
  const std::string older = Variant("older.VSF", WithLine(text_, "version", "version=\"1.2.5\""));
  // With IDNO the hook keeps the dialog open and the null answer then cancels it. With IDYES the
  // first answer closes the dialog and the entry is made.
  for (int answer : {IDNO, IDYES}) {
    VlmResetMessageBoxes();
    VlmQueueMessageBoxAnswer(answer);
    VlmQueueFileDialogAnswer(U16(older).c_str());
    VlmQueueFileDialogAnswer(nullptr);
    EasySetRecord* made = EasySet_ImportEntry(nullptr, printer_, u"P1", RegistryVendorName, nullptr, nullptr);
    EXPECT_EQ(made != nullptr, answer == IDYES);
    ASSERT_EQ(VlmMessageBoxCount(), 1u);
    VLM_MESSAGEBOX_RECORD box;
    VlmGetMessageBox(0, &box);
    // The low four bits of the type hold the button set and bits 8 to 11 the default button, so
    // each is masked out before the comparison. No must be the default, so that pressing Enter
    // does not take the file.
    EXPECT_EQ(box.type & 0xFu, UINT(MB_YESNO));
    EXPECT_EQ(box.type & 0xF00u, UINT(MB_DEFBUTTON2));
    // The text has to name the version written into the file, 1.2.5, as well as 1.2.6, so that the
    // user can compare the two.
    EXPECT_NE(vlmtest::U8(box.text).find("1.2.5"), std::string::npos);
    EXPECT_NE(vlmtest::U8(box.text).find("1.2.6"), std::string::npos);
    EasySet_FreeRecord(made);
  }
}

TEST_F(FavFiles, SelectedFileShowsItsNameAndTheUsersEditsAreKept) {
  // Typed without the extension: the file with it is found.
  const std::string typed = exported_.substr(0, exported_.size() - 4);
  UserEdits edits;
  // Only the comment is typed. The name must therefore come from the file and the comment from the
  // user, which shows that the check reads the fields and not the file's header.
  edits.comment = u"my comment";
  edits.picture = "favourite-import.png";
  VlmSetModalScript(TypeIntoExtraArea, &edits);
  VlmQueueFileDialogAnswer(U16(typed).c_str());
  EasySetRecord* made = EasySet_ImportEntry(nullptr, printer_, u"P1", RegistryVendorName, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(edits.shownName, u"Draft copies");
  EXPECT_EQ(edits.shownComment, u"two-sided");
  EXPECT_EQ(std::u16string(made->header.name), u"Draft copies");
  EXPECT_EQ(std::u16string(made->header.comment), u"my comment");
  EasySet_FreeRecord(made);
  VLM_FILEDIALOG_RECORD dlg;
  ASSERT_TRUE(VlmGetFileDialog(0, &dlg));
  EXPECT_FALSE(dlg.save);
  EXPECT_EQ(std::u16string(dlg.title), u"Import Favourite");
  EXPECT_TRUE(dlg.flags & OFN_PATHMUSTEXIST);
}

TEST_F(FavFiles, ExportAsksAgainUntilTheFileIsWritten) {
  const std::string good = dir_.file("out.VSF");
  // The folder does not exist, so the write fails and the export has to ask again; the second
  // answer can be written.
  VlmQueueFileDialogAnswer(U16(dir_.file("no/such/folder/out.VSF")).c_str());
  VlmQueueFileDialogAnswer(U16(good).c_str());
  UserEdits edits;
  edits.picture = "favourite-export.png";
  VlmSetModalScript(TypeIntoExtraArea, &edits);
  EXPECT_TRUE(EasySet_ExportEntry(nullptr, printer_, u"P1", RegistryVendorName, entry_));
  // The box must hold the pool text and nothing more. A missing folder is not ERROR_ACCESS_DENIED,
  // so no reason follows on a second line.
  EXPECT_EQ(Boxes(), std::vector<std::string>{Pool(kEasyFileMsgNotWritten)});
  EXPECT_EQ(edits.shownName, u"Draft copies");  // shown read-only
  EasySetHeader header;
  ASSERT_TRUE(EasySet_CheckFile(U16(good).c_str(), &header));
  EXPECT_EQ(std::u16string(header.name), u"Draft copies");
  // One dialog for the failed path and one for the good one; the successful write ends the loop.
  ASSERT_EQ(VlmFileDialogCount(), 2u);
  VLM_FILEDIALOG_RECORD dlg;
  VlmGetFileDialog(0, &dlg);
  EXPECT_TRUE(dlg.save);
  EXPECT_TRUE(dlg.flags & OFN_OVERWRITEPROMPT);
  // Cancel writes nothing.
  VlmQueueFileDialogAnswer(nullptr);
  // A cancel at the first dialog ends the loop before any write, and the export reports FALSE.
  EXPECT_FALSE(EasySet_ExportEntry(nullptr, printer_, u"P1", RegistryVendorName, entry_));
}

}  // namespace
