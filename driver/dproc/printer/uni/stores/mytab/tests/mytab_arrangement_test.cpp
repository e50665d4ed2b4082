// The arrangement in memory and the rights of a caller, as tables: stored
// records read within their size, fitted into a block, the description's
// default rows, the management applied to a sheet's copy of the rights, and
// when a rights record allows editing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/device_description.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/mytab/mytab_store.h"

namespace {

// Lays entries out as a stored record and drops `cut` bytes from its end. The cut must not exceed
// the record's size: three entries with a cut of 2 give 10 bytes, which is two whole entries and a
// broken one.
std::vector<BYTE> Bytes(const std::vector<LONG>& entries, size_t cut = 0) {
  std::vector<BYTE> out(entries.size() * 4);
  if (!entries.empty()) std::memcpy(out.data(), entries.data(), out.size());
  out.resize(out.size() - cut);
  return out;
}

TEST(MyTabRecord, EntriesAreReadWithinTheRecord) {
  struct Case {
    const char* what;
    std::vector<BYTE> record;
    std::vector<LONG> entries;
  } cases[] = {
      {"up to the 0", Bytes({1008, 1063, -1, 1779, 0, 555}), {1008, 1063, -1, 1779}},
      {"no terminator: the last whole entry ends it", Bytes({1008, -1, 1779}), {1008, -1, 1779}},
      {"an odd size: the broken entry is not read", Bytes({1008, -1, 1779}, 2), {1008, -1}},
      {"empty", {}, {}},
      {"a 0 first", Bytes({0, 1008}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MyTab_RecordEntries(c.record.data(), DWORD(c.record.size())), c.entries) << c.what;
  // A null record gives no entries even when a size is claimed.
  EXPECT_TRUE(MyTab_RecordEntries(nullptr, 8).empty());
}

// The capacity 5 case shows the reserve: three left keys fill indexes 0 to 2, the break takes 3
// and the 0 takes 4, so 1779 and 1064 are dropped. In the second case the key after the dropped
// break, 1001, stays in the right column.
TEST(MyTabRecord, FittingKeepsOneBreakAndTheClosingZeroWithinTheBlock) {
  struct Case {
    const char* what;
    std::vector<LONG> entries;
    DWORD capacity;
    std::vector<LONG> block;  // up to and with the 0
  } cases[] = {
      {"as stored", {1008, -1, 1779}, 8, {1008, -1, 1779, 0}},
      {"a second break is dropped", {1008, -1, 1779, -1, 1001}, 8, {1008, -1, 1779, 1001, 0}},
      {"a missing break is added", {1008, 1063}, 8, {1008, 1063, -1, 0}},
      {"too many keys: cut in order, break and 0 kept", {1008, 1063, 1001, -1, 1779, 1064}, 5, {1008, 1063, 1001, -1, 0}},
      {"room for nothing but the frame", {1008, -1, 1779}, 2, {-1, 0}},
      {"a 0 ends the entries", {1008, 0, 1063}, 8, {1008, -1, 0}},
  };
  for (const Case& c : cases) {
    // Four extra entries behind the stated capacity keep their fill value unless the fit writes
    // too far.
    std::vector<LONG> block(c.capacity + 4, 0x7A7A7A7A);
    const DWORD n = MyTab_FitArrangement(c.entries, block.data(), c.capacity);
    // The returned count leaves out the closing 0, so one more entry is compared to check that it
    // is there.
    EXPECT_EQ(std::vector<LONG>(block.begin(), block.begin() + n + 1), c.block) << c.what;
    EXPECT_EQ(block[c.capacity], 0x7A7A7A7A) << c.what << ": wrote past the block";
  }
  // 10,000 stored entries into a block of 40.
  std::vector<LONG> many(10000, 1008);
  std::vector<LONG> block(41, 0x7A7A7A7A);
  const DWORD n = MyTab_FitArrangement(many, block.data(), 40);
  // The input has no break, so 38 keys fill indexes 0 to 37, the added break is at 38 and the 0 at
  // 39; the count of 39 includes the break.
  EXPECT_EQ(n, 39u);
  EXPECT_EQ(block[38], -1);
  EXPECT_EQ(block[39], 0);
  EXPECT_EQ(block[40], 0x7A7A7A7A);
  LONG tiny[1] = {5};
  // Capacity 1 cannot hold {-1, 0}, so the result is 0 and the block keeps its 5.
  EXPECT_EQ(MyTab_FitArrangement(many, tiny, 1), 0u);
  EXPECT_EQ(tiny[0], 5);
}

// The second case uses place 0 twice: 1779 comes first, then 1065 is inserted before it, giving
// 1065, 1779. In the third, place 5 of an empty column simply appends. Even without rows the
// result contains the break.
TEST(MyTabRecord, DefaultRowsInsertOrAppendInTheirOwnColumn) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Rows rows;
    std::vector<LONG> arrangement;
  } cases[] = {
      {"the example", {{"MyTab_Left1", "1063"}, {"MyTab_Left2", "1001"}, {"MyTab_Right1", "1779"}, {"MyTab_Left0", "1008"}},
       {1008, 1063, 1001, -1, 1779}},
      {"right rows before left rows", {{"MyTab_Right0", "1779"}, {"MyTab_Left0", "1063"}, {"MyTab_Right0", "1065"}},
       {1063, -1, 1065, 1779}},
      {"case and other rows", {{"mytab_left0", "1063"}, {"Staple", "Enable"}, {"MYTAB_RIGHT5", "1779"}},
       {1063, -1, 1779}},
      {"no rows", {}, {-1}},
  };
  for (const Case& c : cases) EXPECT_EQ(MyTab_DefaultFromRows(c.rows), c.arrangement) << c.what;
}

MyTabRightsBlock Block(BYTE open, BYTE edit, bool managed) {
  return {{open, open, open}, {edit, edit, edit}, managed};
}

// In the first case the modes {1, 2, 1} become {2, 2, 2}: both 1s take the Open byte 2 and the
// middle one was 2 already. In the last, `managed` is off, so the administrator's 0 stays while
// sharing sets user and client to 1.
TEST(MyTabRights, ManagementAppliedToASheetsCopy) {
  struct Case {
    const char* what;
    MyTabRightsBlock from;
    BYTE mngOpen, mngShare, mngEdit;
    MyTabRightsBlock to;
  } cases[] = {
      {"switch on, not shared: modes 1 take MT_MngOpen, all edits MT_MngEdit", {{1, 2, 1}, {1, 1, 2}, true}, 2, 0, 0,
       {{2, 2, 2}, {0, 0, 0}, true}},
      {"switch off: modes stay, edits still follow", {{1, 2, 0}, {1, 1, 2}, false}, 0, 0, 2,
       {{1, 2, 0}, {2, 2, 2}, false}},
      {"shared: user and client take the mode, only the administrator edits", Block(1, 1, true), 1, 1, 2,
       {{1, 1, 1}, {2, 0, 0}, true}},
      {"shared, switch off", {{0, 2, 0}, {1, 1, 1}, false}, 1, 1, 0, {{0, 1, 1}, {0, 0, 0}, false}},
  };
  for (const Case& c : cases) {
    // Starts from zeros; the guide byte is not set because MyTab_ApplyManagement does not read it.
    DevOption option{};
    MyTabMngByte(&option, kMyTabMngOpen) = c.mngOpen;
    MyTabMngByte(&option, kMyTabMngShare) = c.mngShare;
    MyTabMngByte(&option, kMyTabMngEdit) = c.mngEdit;
    MyTabRightsBlock r = c.from;
    MyTab_ApplyManagement(&r, &option);
    // Arrays would be compared by address, so they are copied into vectors to compare their
    // contents.
    EXPECT_EQ(std::vector<BYTE>(r.open, r.open + 3), std::vector<BYTE>(c.to.open, c.to.open + 3)) << c.what;
    EXPECT_EQ(std::vector<BYTE>(r.edit, r.edit + 3), std::vector<BYTE>(c.to.edit, c.to.edit + 3)) << c.what;
  }
}

// Mode 3 stands for values outside the known three and must allow editing with each right, even 0.
TEST(MyTabRights, WhenARecordAllowsEditing) {
  // rows: open mode 0..3; columns: edit right 0..2
  const bool allows[4][3] = {{false, false, false}, {false, true, true}, {false, false, true}, {true, true, true}};
  for (BYTE open = 0; open < 4; ++open)
    for (BYTE edit = 0; edit < 3; ++edit) {
      // The caller class is fixed at 1, since MyTab_AllowsEditing decides from the mode and the
      // edit right alone.
      const MyTabRights r{open, edit, 1};
      EXPECT_EQ(MyTab_AllowsEditing(&r), allows[open][edit]) << int(open) << " " << int(edit);
    }
  EXPECT_TRUE(MyTab_AllowsEditing(nullptr)) << "without a rights record";
}

// Moving to a column always means its end: 1008 sent right from {1008, 1063, -1} is erased and
// then appended, giving {1063, -1, 1008}. The cases with a key next to the break check that up and
// down stop there.
TEST(MyTabRecord, MenuCommandsAsATable) {
  struct Case {
    const char* what;
    std::vector<LONG> before;
    LONG key;
    UINT command;
    std::vector<LONG> after;  // equal to before: nothing changed
  } cases[] = {
      {"to left from the right", {1008, -1, 1779, 1001}, 1779, kMyTabMenuToLeft, {1008, 1779, -1, 1001}},
      {"to left of a left key", {1008, 1063, -1, 1779}, 1008, kMyTabMenuToLeft, {1008, 1063, -1, 1779}},
      {"to right of a new key", {1008, -1, 1779}, 1064, kMyTabMenuToRight, {1008, -1, 1779, 1064}},
      {"to right from the left", {1008, 1063, -1}, 1008, kMyTabMenuToRight, {1063, -1, 1008}},
      {"to left of a new key", {-1, 1779}, 1063, kMyTabMenuToLeft, {1063, -1, 1779}},
      {"up", {1008, 1063, -1, 1779}, 1063, kMyTabMenuUp, {1063, 1008, -1, 1779}},
      {"up of the first key", {1008, 1063, -1}, 1008, kMyTabMenuUp, {1008, 1063, -1}},
      {"up of the first right key stays", {1008, -1, 1779, 1001}, 1779, kMyTabMenuUp, {1008, -1, 1779, 1001}},
      {"down", {-1, 1779, 1001}, 1779, kMyTabMenuDown, {-1, 1001, 1779}},
      {"down of the last left key stays", {1008, 1063, -1, 1779}, 1063, kMyTabMenuDown, {1008, 1063, -1, 1779}},
      {"down of the last key", {-1, 1779}, 1779, kMyTabMenuDown, {-1, 1779}},
      {"delete", {1008, -1, 1779}, 1008, kMyTabMenuDelete, {-1, 1779}},
      {"delete of an absent key", {1008, -1, 1779}, 1001, kMyTabMenuDelete, {1008, -1, 1779}},
      {"up of an absent key", {1008, -1}, 1001, kMyTabMenuUp, {1008, -1}},
      {"help changes nothing", {1008, -1}, 1008, kMyTabMenuHelp, {1008, -1}},
  };
  for (const Case& c : cases) {
    std::vector<LONG> a = c.before;
    // The return value must be true exactly when the table expects a different arrangement, so
    // each row checks both the result and the report of a change.
    EXPECT_EQ(MyTab_ApplyMenuCommand(&a, c.key, c.command), c.after != c.before) << c.what;
    EXPECT_EQ(a, c.after) << c.what;
  }
}

}  // namespace
