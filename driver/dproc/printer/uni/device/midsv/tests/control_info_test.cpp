// The middle server's field-list cache in the user's registry.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "stores/auth/auth_store.h"
#include "device/midsv/control_info.h"
#include "testing/model_fixture.h"

namespace {

constexpr char16_t kMaker[] = u"Velmora";

// Copies through memcpy because the descriptor offsets need not be aligned for T. The explicit
// template argument fixes how many bytes are written: Put<SHORT> touches two, Put<DWORD> four.
template <typename T>
void Put(BYTE* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Each test starts with its own printer "Office" and a zeroed list that has a name and a trailer
// but no fields; the tests add fields through Field() and fill the kind-specific parts through
// Descriptor().
class ControlInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"Office", folder_.path());
    printer_ = drvtest::OpenAdmin(u"Office");
    list_ = std::make_unique<MiddleServerSetting>();
    // The zeros matter later: Field() grows the count from 0, and texts filled with memset rely on
    // the next byte being their terminator.
    std::memset(list_.get(), 0, sizeof *list_);
    std::strcpy(list_->name, "LoginForm");
    std::strcpy(list_->trailer, "trailer-7");
  }
  void TearDown() override { ClosePrinter(printer_); }

  // Raises the count to i + 1 when needed and never lowers it, so Field(3, ...) on an empty list
  // gives a count of 4. strncpy adds no terminator when the id fills the whole buffer, which lets
  // a test build an unterminated id.
  MiddleServerField& Field(int i, BYTE kind, const char* id) {
    MiddleServerField& f = list_->fields[i];
    f.kind = kind;
    std::strncpy(f.fieldId, id, sizeof f.fieldId);
    if (list_->fieldCount <= i) list_->fieldCount = SHORT(i + 1);
    return f;
  }
  // The offset counts from the start of the field, not from the start of its descriptor, and is in
  // bytes whatever the member types.
  BYTE* Descriptor(MiddleServerField& f, size_t offset) { return reinterpret_cast<BYTE*>(&f) + offset; }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<MiddleServerSetting> list_;
};

// Sends one list through save and load and checks both what returns unchanged and what the cache
// alters: unterminated texts are cut, a yes/no value is normalised and fields past the tenth are
// dropped.
TEST_F(ControlInfo, FieldsSurviveTheCacheCutToTheirWidths) {
  MiddleServerField& text = Field(0, 1, "user-id");
  std::memset(text.label, 'L', 63);
  std::strcpy(reinterpret_cast<char*>(Descriptor(text, 364)), "default user");
  Descriptor(text, 364)[256] = 2;  // masked
  MiddleServerField& number = Field(1, 2, "0123456789abcdef0123456789abcdef");  // 32 bytes, no NUL
  // The bits of -5 go in as an unsigned value. They must come back the same, while the cached text
  // has to read "-5" and not 4294967291.
  Put<DWORD>(Descriptor(number, 624), DWORD(-5));
  Put<LONG>(Descriptor(number, 624 + 8), -10);
  Put<LONG>(Descriptor(number, 624 + 12), 10);
  MiddleServerField& yesno = Field(2, 3, "consent");
  Descriptor(yesno, 640)[0] = 7;
  std::strcpy(reinterpret_cast<char*>(Descriptor(yesno, 641)), "Yes");
  MiddleServerField& list = Field(3, 6, "project");
  std::strcpy(reinterpret_cast<char*>(Descriptor(list, 1014)), "P2");
  // The option list follows the 33 bytes of the default text: a count byte, then entries of 168
  // bytes with a second text 32 bytes into each. The second entry's second text is thus at 1014 +
  // 33 + 1 + 168 + 32 = 1248.
  BYTE* options = Descriptor(list, 1014 + 33);
  options[0] = 2;
  std::strcpy(reinterpret_cast<char*>(options + 1), "P1");
  std::strcpy(reinterpret_cast<char*>(options + 1 + 32), "Project one");
  std::strcpy(reinterpret_cast<char*>(options + 1 + 168), "P2");
  std::strcpy(reinterpret_cast<char*>(options + 1 + 168 + 32), "Project two");
  MiddleServerField& names = Field(4, 7, "names");  // a name list: not shown, carried whole
  // A count byte is followed by twenty slots of 32 bytes, so slot 19 covers bytes 609 to 640 and
  // the next value sits at 641.
  BYTE* n = Descriptor(names, 4408);
  n[0] = 2;
  std::strcpy(reinterpret_cast<char*>(n + 1), "first name");
  std::memset(n + 1 + 19 * 32, 'N', 32);  // the last slot, full and unterminated
  n[641] = 9;
  n[642] = 1;
  std::strcpy(reinterpret_cast<char*>(n + 643), "K1");
  std::strcpy(reinterpret_cast<char*>(n + 643 + 32), "Key one");
  for (int i = 5; i < 12; ++i) Field(i, 5, "note");  // twelve fields in all

  ControlInfo_Save(printer_, kMaker, 42, list_.get());
  auto back = std::make_unique<MiddleServerSetting>();
  LONG renewal = 0;
  ASSERT_TRUE(ControlInfo_Load(printer_, kMaker, back.get(), &renewal));
  EXPECT_EQ(renewal, 42);
  EXPECT_EQ(back->fieldCount, 12);  // the count as received; ten fields kept
  // Index 10 is the first field past the cached ten. It was given kind 5 above, so a 0 here shows
  // that it was not carried over.
  EXPECT_EQ(back->fields[10].kind, 0);
  EXPECT_STREQ(back->name, "LoginForm");
  EXPECT_STREQ(back->trailer, "trailer-7");
  EXPECT_EQ(std::string(back->fields[0].label), std::string(63, 'L'));
  EXPECT_STREQ(reinterpret_cast<char*>(reinterpret_cast<BYTE*>(&back->fields[0]) + 364), "default user");
  EXPECT_EQ(reinterpret_cast<BYTE*>(&back->fields[0])[364 + 256], 2);
  EXPECT_EQ(std::string(back->fields[1].fieldId), "0123456789abcdef0123456789abcde");  // cut to 31
  DWORD value;
  std::memcpy(&value, reinterpret_cast<BYTE*>(&back->fields[1]) + 624, 4);
  EXPECT_EQ(value, DWORD(-5));
  std::string stored(kControlInfoSize, 0);  // no UI_Encryption: the texts stay plain
  ASSERT_TRUE(MidSvReg_ReadBinary(printer_, kMaker, u"ControlInfo", reinterpret_cast<BYTE*>(stored.data()),
                                  kControlInfoSize));
  // 56 bytes of record head, one whole field of 5,464 bytes, then 436 bytes to the descriptor of
  // the second field.
  EXPECT_STREQ(stored.c_str() + 56 + 5464 + 436, "-5");  // the number as the device means it
  EXPECT_EQ(reinterpret_cast<BYTE*>(&back->fields[2])[640], 1);  // a yes/no default of 7 is "yes"
  EXPECT_STREQ(reinterpret_cast<char*>(reinterpret_cast<BYTE*>(&back->fields[3]) + 1014 + 34 + 168 + 32),
               "Project two");
  const BYTE* backNames = reinterpret_cast<BYTE*>(&back->fields[4]) + 4408;
  EXPECT_EQ(back->fields[4].kind, 7);
  EXPECT_EQ(backNames[0], 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(backNames + 1), "first name");
  // The string is read up to its first NUL, so a length of 31 proves that the slot's last byte
  // became a terminator; without one the 9 at byte 641 would be read as text too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(backNames + 1 + 19 * 32)), std::string(31, 'N'));
  EXPECT_EQ(backNames[641], 9);
  EXPECT_EQ(backNames[642], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(backNames + 643), "K1");
  EXPECT_STREQ(reinterpret_cast<const char*>(backNames + 643 + 32), "Key one");
}

// Saves one good record, then writes it back with a single property changed per case, so a refusal
// can only come from that property.
TEST_F(ControlInfo, OnlyAWholeRecordOfThisFormatLoads) {
  Field(0, 1, "user-id");
  ControlInfo_Save(printer_, kMaker, 1, list_.get());
  std::string record(kControlInfoSize, 0);
  ASSERT_TRUE(MidSvReg_ReadBinary(printer_, kMaker, u"ControlInfo", reinterpret_cast<BYTE*>(record.data()),
                                  kControlInfoSize));
  struct Case {
    const char* name;
    size_t size;
    const char* tag;
    double version;
    // A record of the wrong size leaves "RenewalFlag" alone; a wrong tag or version removes it.
    bool keepsRenewal;
  } cases[] = {
      {"one byte short", kControlInfoSize - 1, "VLCI", 50.11, true},
      {"one byte long", kControlInfoSize + 1, "VLCI", 50.11, true},
      {"older version", kControlInfoSize, "VLCI", 50.1, false},
      {"other tag", kControlInfoSize, "XXXX", 50.11, false},
  };
  for (const Case& c : cases) {
    std::string v = record;
    // Shrinking drops the last byte and growing appends a zero, so the tag and version stay valid
    // in the two size cases.
    v.resize(c.size);
    std::memcpy(v.data(), c.tag, 4);
    std::memcpy(v.data() + 8, &c.version, 8);
    ASSERT_TRUE(MidSvReg_WriteBinary(printer_, kMaker, u"ControlInfo", reinterpret_cast<const BYTE*>(v.data()),
                                     DWORD(v.size())));
    // Set again in every pass, because a load in an earlier case may have deleted it.
    ASSERT_TRUE(MidSvReg_SetRenewalFlagValue(printer_, kMaker, 1));
    // With no output list the call only judges the stored record.
    EXPECT_FALSE(ControlInfo_Load(printer_, kMaker, nullptr)) << c.name;
    DWORD renewal = 0;
    EXPECT_EQ(MidSvReg_GetRenewalFlagValue(printer_, kMaker, &renewal) != FALSE, c.keepsRenewal) << c.name;
  }
}

// Builds the default record from a date, a list and a number field, then checks the clamping,
// matching and rounding in the resulting texts.
TEST_F(ControlInfo, DefaultEntriesFollowTheFieldsRules) {
  MiddleServerField& date = Field(0, 4, "when");
  BYTE* d = Descriptor(date, 706);
  Put<SHORT>(d, 2026);
  std::strcpy(reinterpret_cast<char*>(d + 2), "13");  // month clamped to 12
  std::strcpy(reinterpret_cast<char*>(d + 10), "5");
  // The sign has to survive in this text, since an integer zero cannot carry it: "-0" with "-20"
  // comes out as "-0" with "30".
  std::strcpy(reinterpret_cast<char*>(d + 34), "-0");
  std::strcpy(reinterpret_cast<char*>(d + 42), "-20");  // rounds to 30 below zero: "-0"
  d[50] = 4;
  MiddleServerField& list = Field(1, 6, "project");
  // Differs in case from the option "P2" on purpose. The entry must still match it and take the
  // option's own spelling.
  std::strcpy(reinterpret_cast<char*>(Descriptor(list, 1014)), "p2");
  BYTE* options = Descriptor(list, 1014 + 33);
  options[0] = 2;
  std::strcpy(reinterpret_cast<char*>(options + 1), "P1");
  std::strcpy(reinterpret_cast<char*>(options + 1 + 168), "P2");
  MiddleServerField& number = Field(2, 2, "count");
  Put<LONG>(Descriptor(number, 624), -5);  // a signed default, whatever the host's integers

  std::string record(kInterimUIRecordSize, 0);
  BYTE* r = reinterpret_cast<BYTE*>(record.data());
  MidSvAuth_StoreInterimUI(printer_, list_.get(), r);  // no UI_Encryption: texts stay plain
  // Items start at byte 40 and are 440 bytes apart, with their first text or type byte at 36. The
  // third item's text is therefore at 40 + 2 * 440 + 36 = 956.
  const BYTE* item = r + 40;
  EXPECT_EQ(item[36], 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(item + 37), "2026");
  EXPECT_STREQ(reinterpret_cast<const char*>(item + 56), "12");
  EXPECT_STREQ(reinterpret_cast<const char*>(item + 136), "-0");
  EXPECT_STREQ(reinterpret_cast<const char*>(item + 156), "30");
  const BYTE* chosen = r + 40 + 440;
  EXPECT_STREQ(reinterpret_cast<const char*>(chosen + 36), "P2");
  EXPECT_EQ(chosen[72], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 40 + 2 * 440 + 36), "-5");
  // Both ends of each range are tried here, and their nearest neighbours outside in the next loop.
  // The result is positive for negative minutes too.
  for (LONG m : {16, 45, -16, -45}) EXPECT_EQ(RoundTimezoneMinutes(m), 30) << m;
  for (LONG m : {15, 46, -15, -46, 0}) EXPECT_EQ(RoundTimezoneMinutes(m), 0) << m;

  ASSERT_TRUE(MidSvAuth_ResetInterimUI(printer_, kMaker, list_.get()));
  std::string tmp(kInterimUIRecordSize, 0);
  EXPECT_TRUE(MidSvReg_GetInterimUITmp(printer_, kMaker, reinterpret_cast<BYTE*>(tmp.data())));
  // The stored copy must equal, byte for byte, the record built directly above from the same list.
  EXPECT_EQ(tmp, record);
}

}  // namespace
