/*
 * Checks how a printer's forms are added, changed, looked up, listed and deleted, and which error
 * each refused call leaves behind. The fixture sets up one printer and opens it twice, with full
 * access for changes and with use access for reading and for the access-denied cases. Listings are
 * copied into owned values, so a test can fetch the list again after a change and compare.
 * Position in the list matters: built-in forms come first, and added ones are found by counting on
 * from the number of built-in forms.
 */
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_driver.h"
#include "testsupport/sysroot.h"

using vlmtest::TempSysRoot;

namespace {

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    VlmSetUserIsAdmin(TRUE);
    // The order is fixed by what each step refers to: the printer names this driver, and the
    // handles opened afterwards name the printer.
    ASSERT_TRUE(spoolertest::InstallDriver(u"QX380-2 Series", u"/opt/drv/folder"));
    VlmPrinterSetup setup{u"Office QX", u"QX380-2 Series", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(VlmAddPrinter(&setup));
    admin_ = Open(PRINTER_ALL_ACCESS);
    user_ = Open(PRINTER_ACCESS_USE);
  }
  void TearDown() override {
    ClosePrinter(admin_);
    ClosePrinter(user_);
    VlmSetUserIsAdmin(TRUE);
  }

  // The access mask asked for here stays with the handle. It is why the same form call can succeed
  // on admin_ and end in ERROR_ACCESS_DENIED on user_.
  static HANDLE Open(ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    WCHAR name[] = u"Office QX";
    EXPECT_TRUE(OpenPrinterW(name, &h, &defaults)) << GetLastError();
    return h;
  }

  // Holds the name as its own string, because pName in a FORM_INFO_1W points into the buffer that
  // Enum releases on return.
  struct Listed {
    std::u16string name;
    DWORD flags;
    SIZEL size;
    RECTL area;
  };

  // Asks twice: the call without a buffer must fail and report the size in needed, and the second
  // call fills a buffer of exactly that size. The first failure relies on the list never being
  // empty, which the built-in forms ensure.
  std::vector<Listed> Enum(HANDLE h) {
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumFormsW(h, 1, buffer.data(), needed, &needed, &returned));
    std::vector<Listed> out;
    auto* info = reinterpret_cast<FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
      // Every name lies inside the caller's buffer.
      auto* at = reinterpret_cast<BYTE*>(info[i].pName);
      EXPECT_GE(at, buffer.data());
      EXPECT_LT(at, buffer.data() + buffer.size());
      out.push_back({info[i].pName, info[i].Flags, info[i].Size, info[i].ImageableArea});
    }
    return out;
  }

  // An area whose right and bottom are both 0 stands for the whole sheet, so a 210000 by 900000
  // form gets the area {0, 0, 210000, 900000}. A test that wants a particular area must give a
  // non-zero right or bottom.
  static FORM_INFO_1W Form(LPWSTR name, LONG cx, LONG cy, RECTL area = {0, 0, 0, 0}) {
    if (area.right == 0 && area.bottom == 0) area = {0, 0, cx, cy};
    return FORM_INFO_1W{FORM_USER, name, {cx, cy}, area};
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives both
  // printer handles.
  TempSysRoot root_;
  HANDLE admin_ = nullptr;
  HANDLE user_ = nullptr;
};

}  // namespace

// Sizes are in thousandths of a millimetre, so A4 is 210000 by 297000. A position is the DMPAPER
// number less one: A4 is 9 and sits at 8. The reserved numbers 48 and 49 have no entry, so from
// Letter Extra on (number 50, position 47) the difference is three.
TEST_F(Forms, BuiltInFormsComeFirstInPaperIdOrder) {
  auto forms = Enum(user_);
  ASSERT_GE(forms.size(), 70u);
  struct Row {
    size_t position;  // 0-based
    const char16_t* name;
    LONG cx, cy;
  } rows[] = {
      {0, u"Letter", 215900, 279400},  {3, u"Ledger", 431800, 279400},  {4, u"Legal", 215900, 355600},
      {8, u"A4", 210000, 297000},      {10, u"A5", 148000, 210000},     {19, u"Envelope #10", 104775, 241300},
      {26, u"Envelope DL", 110000, 220000}, {36, u"Envelope Monarch", 98425, 190500},
      {46, u"Envelope Invite", 220000, 220000}, {47, u"Letter Extra", 241300, 304800},
      {67, u"A6", 105000, 148000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.position);
    EXPECT_EQ(forms[r.position].name, r.name);
    EXPECT_EQ(forms[r.position].flags, static_cast<DWORD>(FORM_BUILTIN));
    EXPECT_EQ(forms[r.position].size.cx, r.cx);
    EXPECT_EQ(forms[r.position].size.cy, r.cy);
    EXPECT_EQ(forms[r.position].area.right, r.cx);
    EXPECT_EQ(forms[r.position].area.bottom, r.cy);
  }
}

TEST_F(Forms, AddedFormsFollowInTheOrderAddedAndPersist) {
  // The number of built-in forms is also the index of the first added form.
  size_t builtIn = Enum(user_).size();
  WCHAR a[] = u"Card 100", b[] = u"Banner";
  FORM_INFO_1W fa = Form(a, 100000, 150000, {1000, 2000, 99000, 148000});
  FORM_INFO_1W fb = Form(b, 210000, 900000);
  ASSERT_TRUE(AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&fb)));
  ASSERT_TRUE(AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&fa)));
  auto forms = Enum(user_);
  ASSERT_EQ(forms.size(), builtIn + 2);
  EXPECT_EQ(forms[builtIn].name, u"Banner");
  EXPECT_EQ(forms[builtIn + 1].name, u"Card 100");
  EXPECT_EQ(forms[builtIn + 1].flags, static_cast<DWORD>(FORM_USER));
  EXPECT_EQ(forms[builtIn + 1].area.left, 1000);
  EXPECT_EQ(forms[builtIn + 1].area.bottom, 148000);

  // GetFormW finds either kind ignoring case, and asks for room first.
  WCHAR lookup[] = u"CARD 100";
  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(user_, lookup, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetFormW(user_, lookup, 1, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<FORM_INFO_1W*>(buffer.data());
  EXPECT_EQ(std::u16string(info->pName), u"Card 100");
  EXPECT_EQ(info->Size.cy, 150000);
  WCHAR a4[] = u"a4";
  // The buffer sized for "Card 100" is large enough for the shorter name, and info still points at
  // its start, so the next check reads the A4 record.
  ASSERT_TRUE(GetFormW(user_, a4, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  EXPECT_EQ(info->Flags, static_cast<DWORD>(FORM_BUILTIN));

  // Deleting the first added form moves the second up; re-adding puts it last.
  ASSERT_TRUE(DeleteFormW(admin_, b));
  // Banner now comes after Card 100, an order that sorting by name would not give.
  ASSERT_TRUE(AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&fb)));
  forms = Enum(user_);
  ASSERT_EQ(forms.size(), builtIn + 2);
  EXPECT_EQ(forms[builtIn].name, u"Card 100");
  EXPECT_EQ(forms[builtIn + 1].name, u"Banner");

  // SetFormW changes size and area in place.
  FORM_INFO_1W changed = Form(a, 120000, 160000);
  // Card 100 has been the first added form since the delete above, so finding it at builtIn
  // afterwards shows that the change did not move it.
  ASSERT_TRUE(SetFormW(admin_, a, 1, reinterpret_cast<LPBYTE>(&changed)));
  forms = Enum(user_);
  EXPECT_EQ(forms[builtIn].name, u"Card 100");
  EXPECT_EQ(forms[builtIn].size.cx, 120000);
  EXPECT_EQ(forms[builtIn].area.bottom, 160000);
}

TEST_F(Forms, RefusedCalls) {
  WCHAR name[] = u"Odd", letter[] = u"LETTER", none[] = u"Nothing", empty[] = u"";
  // Each row breaks one rule and goes through the full-access handle, so access cannot be the
  // cause. The area's right edge may equal the width but not pass it: 1000 fits a sheet 1000 wide,
  // 1001 does not. Equal left and right edges, as in 500 to 500, make the area empty.
  struct Row {
    const char* what;
    FORM_INFO_1W form;
    DWORD error;
  } adds[] = {
      {"zero width", Form(name, 0, 1000, {0, 0, 1, 1000}), ERROR_INVALID_FORM_SIZE},
      {"negative length", Form(name, 1000, -5, {0, 0, 1000, 1}), ERROR_INVALID_FORM_SIZE},
      {"area past the paper", Form(name, 1000, 1000, {0, 0, 1001, 1000}), ERROR_INVALID_FORM_SIZE},
      {"negative area", Form(name, 1000, 1000, {-1, 0, 1000, 1000}), ERROR_INVALID_FORM_SIZE},
      {"empty area", Form(name, 1000, 1000, {500, 0, 500, 1000}), ERROR_INVALID_FORM_SIZE},
      {"empty name", Form(empty, 1000, 1000), ERROR_INVALID_FORM_NAME},
      {"null name", Form(nullptr, 1000, 1000), ERROR_INVALID_FORM_NAME},
      {"built-in name", Form(letter, 1000, 1000), ERROR_FILE_EXISTS},
      {"built-in flag", FORM_INFO_1W{FORM_BUILTIN, name, {1000, 1000}, {0, 0, 1000, 1000}}, ERROR_INVALID_PARAMETER},
  };
  for (Row& r : adds) {
    SCOPED_TRACE(r.what);
    // Cleared for each row, so a code left by the row before cannot pass as this row's answer.
    SetLastError(0);
    EXPECT_FALSE(AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&r.form)));
    EXPECT_EQ(GetLastError(), r.error);
  }

  FORM_INFO_1W ok = Form(name, 1000, 1000);
  EXPECT_FALSE(AddFormW(user_, 1, reinterpret_cast<LPBYTE>(&ok)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(AddFormW(admin_, 2, reinterpret_cast<LPBYTE>(&ok)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // Comes after the refusals of the same form, which shows they stored nothing: otherwise this add
  // would meet ERROR_FILE_EXISTS.
  ASSERT_TRUE(AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&ok)));
  WCHAR upper[] = u"ODD";
  FORM_INFO_1W same = Form(upper, 2000, 2000);
  EXPECT_FALSE(AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&same)));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  // The two failures are kept apart: a built-in form cannot be deleted or changed and gives
  // ERROR_INVALID_PARAMETER, while a name that matches no form gives ERROR_INVALID_FORM_NAME.
  EXPECT_FALSE(DeleteFormW(admin_, letter));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeleteFormW(admin_, none));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  EXPECT_FALSE(DeleteFormW(user_, name));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetFormW(admin_, letter, 1, reinterpret_cast<LPBYTE>(&ok)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetFormW(admin_, none, 1, reinterpret_cast<LPBYTE>(&ok)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);

  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumFormsW(user_, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(EnumFormsW(reinterpret_cast<HANDLE>(0x12345), 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  std::vector<BYTE> buffer(64);
  EXPECT_FALSE(GetFormW(user_, none, 1, buffer.data(), 64, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);

  // A buffer one byte short is refused without a write.
  EXPECT_FALSE(EnumFormsW(user_, 1, nullptr, 0, &needed, &returned));
  // The fill pattern makes a stray write visible, since each byte must still be 0xAB after the
  // refused call.
  std::vector<BYTE> shortBuffer(needed - 1, 0xAB);
  EXPECT_FALSE(EnumFormsW(user_, 1, shortBuffer.data(), needed - 1, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 0u);
  for (BYTE c : shortBuffer) ASSERT_EQ(c, 0xAB);
}
