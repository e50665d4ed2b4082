/*
 * Checks the pool readers and the message boxes against pools the tests fill themselves. The
 * fixture allocates both pools and clears the recorded boxes and debugger output; a test then puts
 * texts into slots, calls a box function and reads back what was recorded. Answers are queued
 * before the call that is to receive them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "uikit/msgbox/msgbox.h"
#include "state/state.h"

namespace {

class PoolBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocMessagePool(MessagePool::MessageStr));
    ASSERT_TRUE(AllocMessagePool(MessagePool::HintStr));
    VlmResetMessageBoxes();
    VlmResetDebugOutput();
  }
  void TearDown() override {
    FreeMessagePool(MessagePool::MessageStr);
    FreeMessagePool(MessagePool::HintStr);
    // The host setting outlives a test, so the user is switched back on for those that follow.
    VlmSetInteractiveHost(TRUE);
  }
  static void Put(MessagePool pool, DWORD slot, const std::u16string& text) {
    auto* p = static_cast<WCHAR*>(GlobalLock(GetMessagePool(pool)));
    // Copies the terminator too, at two bytes per unit; the text has to fit in one slot, since
    // nothing here cuts it.
    std::memcpy(p + slot * MESSAGE_POOL_SLOT_UNITS, text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(GetMessagePool(pool));
  }
  static std::u16string Shown(DWORD i, std::u16string* caption = nullptr) {
    VLM_MESSAGEBOX_RECORD r{};
    EXPECT_TRUE(VlmGetMessageBox(i, &r));
    if (caption) *caption = r.caption;
    return r.text;
  }
};

TEST_F(PoolBoxes, SlotsReadWithLineBreaksAndStayInTheirSlot) {
  // The doubled backslash puts a backslash and an "n" into the pool, as the escape is stored, not
  // a line feed.
  Put(MessagePool::MessageStr, 4, u"first\\nsecond");
  Put(MessagePool::MessageStr, 5, u"next slot");
  Put(MessagePool::HintStr, 4, u"hint");
  WCHAR buf[1000];
  GetPoolString(4, buf, 1000);  // a buffer wider than a slot reads only that slot
  EXPECT_EQ(std::u16string(buf), u"first \nsecond");
  GetHintPoolString(4, buf, 1000);
  EXPECT_EQ(std::u16string(buf), u"hint");
  GetPoolString(4, buf, 4);
  EXPECT_EQ(std::u16string(buf), u"fir");
  for (LONG bad : {-1, 999, 5000}) {
    GetPoolString(bad, buf, 1000);
    EXPECT_EQ(buf[0], 0) << bad;
  }
  EXPECT_TRUE(HasPoolString(5));
  EXPECT_FALSE(HasPoolString(6));
  Put(MessagePool::MessageStr, 7, u"%d pages");
  EXPECT_TRUE(PoolStringHasNumberArg(7));
  EXPECT_FALSE(PoolStringHasNumberArg(5));
}

TEST_F(PoolBoxes, NumbersFillOnlyTheirConversions) {
  Put(MessagePool::MessageStr, 1, u"Title");
  Put(MessagePool::MessageStr, 2, u"Copies %d of %d (%s, 100%%)");
  Put(MessagePool::MessageStr, 3, u" more");
  VlmQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(PoolMessageBox(nullptr, 1, 2, 3, MB_YESNO, 3, 9), IDYES);
  std::u16string caption;
  // The "%s" of an outside text is shown as written; the extra slot follows directly.
  EXPECT_EQ(Shown(0, &caption), u"Copies 3 of 9 (%s, 100%) more");
  EXPECT_EQ(caption, u"Title");
  // No answer is queued this time, and the box with a single button gives IDOK.
  EXPECT_EQ(PoolMessageBox(nullptr, 1, 2, 0, MB_OK, 3, 9), IDOK);
  EXPECT_EQ(Shown(1), u"Copies 3 of 9 (%s, 100%)");
  // An extra slot of 0 or below means none, so a negative number adds nothing.
  PoolMessageBox(nullptr, 1, 2, -4, MB_OK, 1, 2);
  EXPECT_EQ(Shown(2), u"Copies 1 of 2 (%s, 100%)");
}

TEST_F(PoolBoxes, LongResultIsCutAt371Units) {
  // The conversion is 80 wide, 79 blanks and the 7, making 380 units in all. The cut at 371 leaves
  // 71 of the blanks and drops the digit.
  Put(MessagePool::MessageStr, 2, std::u16string(300, u'x') + u"%80d");
  PoolMessageBox(nullptr, 1, 2, 0, MB_OK, 7, 0);
  EXPECT_EQ(Shown(0), std::u16string(300, u'x') + std::u16string(71, u' '));
}

TEST_F(PoolBoxes, TextsFillOnlyStringConversions) {
  Put(MessagePool::MessageStr, 2, u"Form %s on %s: %d");
  // The null second text counts as empty, and "%d" stays as written because this function supplies
  // no numbers.
  PoolMessageBoxText(nullptr, 1, 2, 0, MB_OK, u"A", nullptr);
  EXPECT_EQ(Shown(0), u"Form A on : %d");
  // At 500 units the name is longer than the 371 allowed for number results, which shows that the
  // limit does not apply to texts.
  const std::u16string longName(500, u'n');
  PoolMessageBoxText(nullptr, 1, 2, 0, MB_OK, longName.c_str(), u"B");
  EXPECT_EQ(Shown(1), u"Form " + longName + u" on B: %d");
}

TEST_F(PoolBoxes, HostWithoutUserAnswersCancelAndRecords) {
  Put(MessagePool::MessageStr, 1, u"Caption");
  Put(MessagePool::MessageStr, 2, u"Question %d");
  VlmSetInteractiveHost(FALSE);
  // The queued IDYES must not be used: getting IDCANCEL back proves that no box was opened.
  VlmQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(PoolMessageBox(nullptr, 1, 2, 0, MB_YESNO, 5, 0), IDCANCEL);
  EXPECT_EQ(VlmMessageBoxCount(), 0u);
  ASSERT_EQ(VlmDebugOutputCount(), 1u);
  WCHAR line[200];
  VlmGetDebugOutput(0, line, 200);
  EXPECT_EQ(std::u16string(line), u"Message box without a user, answered Cancel: Caption: Question 5\n");
}

}  // namespace
