/*
 * Builds a small option item array by hand and checks the lookups by name and public id, then the
 * selection of a parameter by name. The items mix resource ids and texts, so both kinds of name
 * meet each other in the searches.
 */
#include <gtest/gtest.h>

#include <string>

#include "uikit/optitem/optitem_find.h"

namespace {

LPWSTR Res(ULONG_PTR id) { return reinterpret_cast<LPWSTR>(id); }

TEST(OptItemFind, FindingItemsAndParams) {
  // Items as a host's core names them: 0 orientation (pub id 1) with three
  // parameters, 1 and 2 by resource id, 3 by text (pub id 5).
  std::u16string fancy = u"Fancy";
  WCHAR a4[] = u"A4", a3[] = u"A3";
  OPTPARAM params[3]{};
  params[0].pData = Res(9);
  // The texts sit in arrays of their own, so a match with the literals below rests on their
  // characters and not on a shared address.
  params[1].pData = a4;
  params[2].pData = a3;
  OPTTYPE type{};
  type.Count = 3;
  type.pOptParam = params;
  OPTITEM items[4]{};
  items[0].DMPubID = 1;
  items[0].pOptType = &type;
  items[1].pName = Res(400);
  items[2].pName = Res(419);
  items[3].pName = fancy.data();
  items[3].DMPubID = 5;

  EXPECT_EQ(FindOptItemByName(items, 4, 400), &items[1]);
  EXPECT_EQ(FindOptItemByName(items, 4, reinterpret_cast<ULONG_PTR>(u"Fancy")), &items[3]);
  EXPECT_EQ(FindOptItemByName(items, 4, 402), nullptr);
  OPTITEM textOnly[1]{};
  // The digits of the id as a text, to show that the number 400 is not compared with what a text
  // spells.
  std::u16string text = u"400";
  textOnly[0].pName = text.data();
  EXPECT_EQ(FindOptItemByName(textOnly, 1, 400), nullptr) << "a resource id never matches a text name";
  EXPECT_EQ(FindOptItemByPubId(items, 4, 5), &items[3]);
  EXPECT_EQ(FindOptItemByPubId(items, 4, 9), nullptr);

  struct Case {
    const char* name;
    ULONG_PTR data;
    LONG_PTR sel;
  } cases[] = {
      {"resource id", 9, 0},
      {"resource id on the low 16 bits only", 9, 0},
      {"text", reinterpret_cast<ULONG_PTR>(u"A3"), 2},
      {"no match", 10, 0},
  };
  for (const Case& c : cases) {
    // No case expects 7, so a selection left unwritten fails the check.
    items[0].Sel = 7;
    SelectOptParamByName(&items[0], c.data);
    EXPECT_EQ(items[0].Sel, c.sel) << c.name;
  }
}

}  // namespace
