#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <string>

#include "uikit/notifyaddr/notify_address.h"

namespace {

class CodePage {
 public:
  explicit CodePage(UINT cp) {
    VlmGetLocaleSettings(&saved_);
    VlmLocaleSettings s = saved_;
    s.ansiCodePage = cp;
    VlmSetLocaleSettings(&s);
  }
  ~CodePage() { VlmSetLocaleSettings(&saved_); }

 private:
  VlmLocaleSettings saved_{};
};

struct Case {
  const char16_t* address;
  bool valid1252;
  bool valid932;
};

TEST(NotifyAddress, ValidUnderBothCodePages) {
  const Case cases[] = {
      {u"", true, true},
      {u"a@b", true, true},
      {u"user.name+tag@example.com", true, true},
      {u"@ab", false, false},
      {u"ab@", false, false},
      {u"a@@b", false, false},
      {u"a@b@c", false, false},
      {u"ab", false, false},
      // A Japanese character is a double-byte character under 932; under 1252
      // it does not convert, and is no ASCII either.
      {u"\u3042@b", false, false},
      // Latin-1 converts to one byte under 1252 and is no lead byte, but it
      // is no ASCII for the device's command line.
      {u"caf\u00e9@b", false, false},
      // What would end the PJL value or the line.
      {u"a\"@b", false, false},
      {u"a@b\r\n@PJL SET X=1", false, false},
      {u"a@b\t", false, false},
      {u"a@b\x7f", false, false},
  };
  for (UINT cp : {1252u, 932u}) {
    CodePage page(cp);
    for (const Case& c : cases)
      EXPECT_EQ(IsNotifyAddressValid(c.address) != FALSE, cp == 1252 ? c.valid1252 : c.valid932)
          << "cp " << cp << ": " << std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address));
  }
}

TEST(NotifyAddress, SafetyNeedsATerminatorWithinTheField) {
  std::u16string longest(128, u'a');
  EXPECT_TRUE(IsNotifyAddressSafe(longest.c_str()));
  char16_t unterminated[kNotifyAddressUnits];
  for (char16_t& ch : unterminated) ch = u'a';
  EXPECT_FALSE(IsNotifyAddressSafe(unterminated));
  EXPECT_TRUE(IsNotifyAddressSafe(nullptr));
}

TEST(NotifyAddress, FitNeverSplitsADoubleByteCharacter) {
  {
    CodePage page(932);
    // 127 single bytes and a double-byte character: the character would take
    // bytes 128 and 129, so the cut keeps 127 bytes.
    std::u16string text = std::u16string(127, u'a') + u"\u3042" + u"b";
    EXPECT_EQ(NotifyAddressFitUnits(text.c_str(), 128), 127);
    // 126 and the character fill 128 exactly.
    text = std::u16string(126, u'a') + u"\u3042\u3042";
    EXPECT_EQ(NotifyAddressFitUnits(text.c_str(), 128), 127);
    EXPECT_EQ(NotifyAddressFitUnits(u"a\u3042", 128), 2);
  }
  CodePage page(1252);
  const std::u16string text(130, u'x');
  EXPECT_EQ(NotifyAddressFitUnits(text.c_str(), 128), 128);
}

}  // namespace
