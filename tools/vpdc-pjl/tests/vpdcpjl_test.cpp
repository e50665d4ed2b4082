#include "vpdc-pjl/vpdcpjl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
std::string Str(const std::vector<uint8_t>& b, size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); }

TEST(VpdcPjl, LaysOutSectionsGroupsTemplatesRowsAndElements) {
  std::vector<uint8_t> b;
  std::string error;
  ASSERT_TRUE(vpdcpjl::Compile(R"(# comment
section PJL_EndCommand
  group Trailer
    EndJob = "@PJL EOJ\r\n"
    Other = "x"/OMIT
  end
end
section PJL_Encryption keyvalue
  EncKeyID = 7
end
section Version elements
  Ver_Command = "6"
end
)", b, error)) << error;
  uint32_t end = U32(b, 4);
  EXPECT_EQ(end, 8u + 3 * 48);
  // Section 1: one group with two chained templates.
  EXPECT_EQ(Str(b, 8), "PJL_EndCommand");
  EXPECT_EQ(U32(b, 8 + 36), 8u + 48);
  ASSERT_EQ(U32(b, 8 + 40), 1u);
  uint32_t group = U32(b, U32(b, 8 + 44));
  EXPECT_EQ(Str(b, group), "Trailer");
  ASSERT_EQ(U32(b, group + 32), 2u);
  uint32_t t1 = U32(b, group + 36);
  EXPECT_EQ(Str(b, t1), "EndJob");
  EXPECT_EQ(U32(b, t1 + 32), std::strlen("\"@PJL EOJ\\r\\n\"") + 1);
  EXPECT_EQ(Str(b, U32(b, t1 + 36)), "\"@PJL EOJ\\r\\n\"");
  uint32_t t2 = U32(b, t1 + 40);
  EXPECT_EQ(Str(b, t2), "Other");
  EXPECT_EQ(Str(b, U32(b, t2 + 36)), "\"x\"/OMIT");
  // Section 2: key/value table behind the index.
  size_t s2 = 8 + 48;
  EXPECT_EQ(Str(b, s2), "PJL_Encryption");
  uint32_t table = U32(b, U32(b, s2 + 44));
  EXPECT_EQ(U32(b, table), 1u);
  EXPECT_EQ(Str(b, U32(b, table + 4)), "EncKeyID");
  EXPECT_EQ(Str(b, U32(b, table + 4) + 32), "7");
  // Section 3: elements from firstElement, count at +40; the last "next" ends the chain.
  size_t s3 = 8 + 96;
  EXPECT_EQ(U32(b, s3 + 36), end);
  EXPECT_EQ(U32(b, s3 + 40), 1u);
  uint32_t element = U32(b, s3 + 32);
  EXPECT_EQ(Str(b, U32(b, element)), "Ver_Command");
  EXPECT_EQ(b[U32(b, element + 8)], '6');
  EXPECT_EQ(b[U32(b, element + 8) + 1], 0);
}

TEST(VpdcPjl, RejectsBadSourceWithLineNumbers) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"group X\n", "source.vpjl:1"},
      {"section A\n  group B\n    T = x\n", "source.vpjl:3: group not closed"},
      {"section A keyvalue\n  K = 0123456789012345678901234567890123\nend\n", "source.vpjl:2: value longer"},
      {"section A elements\n  K = unquoted\nend\n", "source.vpjl:2: expected a quoted text"},
      {"section ThisSectionNameIsFarTooLongForTheField\nend\n", "source.vpjl:1: bad section name"},
      {"section A strange\nend\n", "source.vpjl:1: unknown section kind"},
      {"section A\n  notgroup B\nend\n", "source.vpjl:2"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b;
    std::string error;
    EXPECT_FALSE(vpdcpjl::Compile(c.source, b, error)) << c.source;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.source << " -> " << error;
  }
}

}  // namespace
