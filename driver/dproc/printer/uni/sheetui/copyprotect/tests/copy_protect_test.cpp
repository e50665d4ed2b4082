// The copy-protect lists on the driver's copy-protect editor template, over
// fixtures of the string and pattern tables.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/stampedit/tests/popup_host.h"
#include "stores/auth/password_setup.h"
#include "stores/localize/tables.h"

namespace {

// Checks the fill, select and read functions of the copy-protect lists, the picture choice and the
// password text against a real dialog and a test sheet. `TableFixture` rewrites rows of the shared
// string and pattern tables for one test, while `CopyProtectLists` supplies printer, sheet and
// window. The list tests fill a combo box, put ids into the sheet's OEMDEV, select from them, then
// choose an item and read it back into the same record. Rows must be named before the fill, since
// the items take their text at that moment.
constexpr int kTypeList = 1350;  // a drop-down list of the editor standing in for the type list

// A table of the registry, its rows editable; the built-in rows come back afterwards.
class TableFixture {
 public:
  // Restoring the built-in rows at the start as well lets a test begin from known rows, whatever
  // ran before it.
  explicit TableFixture(const char* name) : table_(FindLocalizedTable(name)) {
    EXPECT_NE(table_, nullptr) << name;
    if (table_) std::memcpy(table_->rows, table_->builtIn, size_t(table_->rowCount) * table_->rowSize);
  }
  // The tables belong to the whole process, so changed rows would otherwise reach later tests.
  ~TableFixture() {
    if (table_) std::memcpy(table_->rows, table_->builtIn, size_t(table_->rowCount) * table_->rowSize);
  }
  // The cast fits only tables made of CopyProtectRow, and `i` is not checked against the row
  // count.
  CopyProtectRow& row(LONG i) { return reinterpret_cast<CopyProtectRow*>(table_->rows)[i]; }
  // Sets the name and the defined flag only. Id and `deviceRegistered` keep their built-in values,
  // on which the expected selections rest.
  void Name(LONG i, const char16_t* name, BYTE defined) {
    lstrcpynW(row(i).displayName, name, 48);
    row(i).defined = defined;
  }

 private:
  const LocalizedTable* table_;
};

class CopyProtectLists : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_.AddPrinter(u"Office");
    sheet_ = std::make_unique<pagetest::TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{});
    // The dialog has no owner and its procedure handles nothing but WM_INITDIALOG, so the list
    // contents come from the functions under test alone.
    window_ = CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(3270), nullptr,
                                 [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
    ASSERT_NE(window_, nullptr);
  }
  // Teardown runs against the order of SetUp: the window, then the sheet made for the printer,
  // then the printer handle.
  void TearDown() override {
    DestroyWindow(window_);
    sheet_.reset();
    ClosePrinter(printer_);
  }
  OEMDEV& d() { return sheet_->oemdev(); }
  const PROPSHEETPAGEW* page() { return sheet_->context(); }
  std::vector<std::u16string> Items(int id) { return popuptest::ComboItems(window_, id); }
  // The text is looked up by the selected position, and a cleared selection gets a name of its own
  // so that it can be compared like any item.
  std::u16string Selected(int id) {
    const LRESULT at = SendDlgItemMessageW(window_, id, CB_GETCURSEL, 0, 0);
    return at < 0 ? u"(none)" : Items(id)[size_t(at)];
  }
  // CB_SETCURSEL sends no notification to the dialog, so the settings change only when the test
  // calls a read function. A text not in the list leaves the selection alone.
  void Choose(int id, const std::u16string& text) {
    const std::vector<std::u16string> items = Items(id);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) SendDlgItemMessageW(window_, id, CB_SETCURSEL, i, 0);
  }

  pagetest::UiLibrary lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<pagetest::TestSheet> sheet_;
  HWND window_ = nullptr;
};

TEST_F(CopyProtectLists, StringsFixedAndRegisteredApart) {
  TableFixture strings("CPE_String");
  strings.Name(0, u"Invalid copy", 0);
  strings.Name(1, u"COPY", 0);
  strings.Name(8, u"Machine one", 1);   // registered and defined: starred
  strings.Name(9, u"", 1);              // defined without a name: left out
  strings.Name(10, u"Machine three", 1);
  // The remaining rows lose their built-in names so that none of them can match a text the test
  // counts.
  for (LONG i = 2; i < 8; ++i) strings.Name(i, u"", 0);
  for (LONG i = 11; i < 16; ++i) strings.Name(i, u"", 0);
  CopyProtect_FillStringCombo(window_);
  const std::vector<std::u16string> items = Items(ctl::kCopyProtectString);
  // Only a lower bound is checked, two fixed and two starred names, because an unnamed row that is
  // not defined still adds an empty item.
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[0], u"Invalid copy");
  EXPECT_EQ(items[1], u"COPY");
  EXPECT_EQ(std::count(items.begin(), items.end(), u"*Machine one"), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), u"*Machine three"), 1) << "the rows after an unnamed one still show";
  EXPECT_EQ(std::count(items.begin(), items.end(), u"*"), 0);

  // Ids repeat: the stored kind decides which row is meant.
  struct Case {
    BYTE type, fixed, record;
    const char16_t* selected;
  } cases[] = {{0, 2, 1, u"COPY"}, {1, 2, 1, u"*Machine one"}, {1, 2, 3, u"*Machine three"}, {1, 2, 9, u"(none)"}};
  // With the fixed id held at 2, kind 0 selects "COPY" although the registered id is 1, and kind 1
  // follows the registered id instead. Registered id 9 matches no row and must clear the selection
  // left by the case before.
  for (const Case& c : cases) {
    d().nStampType = c.type, d().nFixedStamp = c.fixed, d().nRecordStamp = c.record;
    CopyProtect_SelectString(window_, page());
    EXPECT_EQ(Selected(ctl::kCopyProtectString), c.selected) << int(c.type) << " " << int(c.record);
  }
  Choose(ctl::kCopyProtectString, u"*Machine three");
  EXPECT_EQ(CopyProtect_ReadString(window_, page()), 1);
  EXPECT_EQ(d().nStampType, 1);
  EXPECT_EQ(d().nRecordStamp, 3);
  Choose(ctl::kCopyProtectString, u"Invalid copy");
  EXPECT_EQ(CopyProtect_ReadString(window_, page()), 1);
  EXPECT_EQ(d().nStampType, 0);
  EXPECT_EQ(d().nFixedStamp, 1);
  // With nothing selected the read must return 0 and leave the fixed id of 1 from the step before.
  SendDlgItemMessageW(window_, ctl::kCopyProtectString, CB_SETCURSEL, WPARAM(-1), 0);
  EXPECT_EQ(CopyProtect_ReadString(window_, page()), 0);
  EXPECT_EQ(d().nFixedStamp, 1);
}

TEST_F(CopyProtectLists, PatternsAreRegisteredRowsOnly) {
  TableFixture patterns("CPE_CP_Pattern");
  patterns.Name(0, u"Dots", 1);
  patterns.Name(1, u"Waves", 0);
  patterns.row(1).deviceRegistered = 0;  // a fixed row is shown but stores nothing
  // Defined rows without a name are not offered, so exactly the two named rows remain and the
  // whole list can be compared.
  for (LONG i = 2; i < 8; ++i) patterns.Name(i, u"", 1);
  CopyProtect_FillPatternCombo(window_);
  EXPECT_EQ(Items(ctl::kCopyProtectPattern), (std::vector<std::u16string>{u"*Dots", u"Waves"}));
  // Id 2 is the row made fixed above, so the selection has to stay empty even though an item with
  // that id is in the list.
  d().nBackPattern = 2;
  CopyProtect_SelectPattern(window_, page());
  EXPECT_EQ(Selected(ctl::kCopyProtectPattern), u"(none)") << "the fixed row 2 is no pattern";
  d().nBackPattern = 1;
  CopyProtect_SelectPattern(window_, page());
  EXPECT_EQ(Selected(ctl::kCopyProtectPattern), u"*Dots");
  Choose(ctl::kCopyProtectPattern, u"Waves");
  // The read succeeds on the fixed row, yet the pattern stays at the 1 set before.
  EXPECT_EQ(CopyProtect_ReadPattern(window_, page()), 1);
  EXPECT_EQ(d().nBackPattern, 1);
}

TEST_F(CopyProtectLists, TypesOverTheModelsKinds) {
  CopyProtect_FillTypeCombo(window_, nullptr, kTypeList);
  EXPECT_EQ(Items(kTypeList).size(), 4u);
  // Reads the id through the item data, so the check does not depend on the order or the texts of
  // the rows.
  auto selectedType = [&]() -> LONG {
    const LRESULT at = SendDlgItemMessageW(window_, kTypeList, CB_GETCURSEL, 0, 0);
    if (at < 0) return -1;
    return reinterpret_cast<const OptionRecord*>(SendDlgItemMessageW(window_, kTypeList, CB_GETITEMDATA, at, 0))->id;
  };
  for (BYTE type : {1, 2, 3, 4}) {
    d().nCSE_CopyProtectOp = type;
    CopyProtect_SelectType(window_, page(), kTypeList);
    EXPECT_EQ(selectedType(), type);
  }
  // No row has type 9, so the selection of the last loop round must be cleared, and the read that
  // follows must fail.
  d().nCSE_CopyProtectOp = 9;
  CopyProtect_SelectType(window_, page(), kTypeList);
  EXPECT_EQ(SendDlgItemMessageW(window_, kTypeList, CB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(CopyProtect_ReadType(window_, page(), kTypeList), 0);
  SendDlgItemMessageW(window_, kTypeList, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(CopyProtect_ReadType(window_, page(), kTypeList), 1);
  EXPECT_EQ(d().nCSE_CopyProtectOp, selectedType());
  // A window without the list: nothing read, and nothing wrong either.
  d().nCSE_CopyProtectOp = 2;
  EXPECT_EQ(CopyProtect_ReadType(window_, page(), 4242), 1);
  EXPECT_EQ(d().nCSE_CopyProtectOp, 2);

  // The cases take both ends of each half of the strip (0 and 3, 4 and 7) and an id just outside
  // either end.
  struct Picture {
    LONG id;
    DWORD marked;
    int picture;
  } pictures[] = {{1, 0, 0}, {4, 0, 3}, {1, 1, 4}, {4, 1, 7}, {0, 0, 0}, {5, 1, 0}};
  for (const Picture& p : pictures) {
    OptionRecord row{};
    row.id = p.id;
    row.iconShown = p.marked;
    EXPECT_EQ(CopyProtectTypePicture(&row), p.picture) << p.id << " " << p.marked;
  }
}

TEST_F(CopyProtectLists, PasswordShownAsText) {
  OEMDEV& o = d();
  BYTE stored[73] = {};
  std::memcpy(stored, "s3cret", 6);
  // The password is enciphered in place and the returned length is what the settings would keep
  // beside it.
  const LONG length = EncryptPassword(printer_, stored, sizeof stored);
  ASSERT_GT(length, 0);
  WCHAR text[73];
  // Filling the buffer with other characters shows that the terminator comes from the call and not
  // from a zeroed buffer.
  std::fill(std::begin(text), std::end(text), u'x');
  DecryptPasswordToWide(printer_, stored, length, 73, text);
  EXPECT_EQ(std::u16string(text), u"s3cret");
  DecryptPasswordToWide(printer_, o.szCopyPass, 0, 73, text);
  EXPECT_EQ(std::u16string(text), u"") << "a stored length of 0";
  // The bytes are still a valid password here; only the length of 500 against 73 makes the result
  // empty.
  DecryptPasswordToWide(printer_, stored, 500, 73, text);
  EXPECT_EQ(std::u16string(text), u"") << "a length past the field is no password";
}

}  // namespace
