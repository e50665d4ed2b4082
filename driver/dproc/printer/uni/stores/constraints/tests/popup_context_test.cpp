// The print-time popup context.
#include "stores/constraints/popup_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int g_values[12];
// Only the addresses matter: each index gives a distinct non-null pointer, and the integers behind
// them are never read.
void* Value(int i) { return &g_values[i]; }

PopupContext Authentication() {
  PopupContext context;
  // Filled with a non-zero pattern, so that empty slots in a test come from the init and not from
  // memory that happened to be zero.
  std::memset(&context, 0xCD, sizeof context);
  // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
  EXPECT_TRUE(PopupCtx_Init(&context, POPUP_KIND_AUTHENTICATION, POPUP_AUTHENTICATION_SLOTS));
  return context;
}

TEST(PopupContext, InitClearsAndSetsOrFailsUntouched) {
  // Ten slots is the limit and eleven the first count refused. Only kind 0 is invalid, so a
  // negative kind is taken.
  struct Case {
    const char* name;
    LONG kind;
    DWORD slots;
    BOOL result;
  } cases[] = {
      {"TenSlots", 1, 10, 1}, {"OneSlot", 3, 1, 1}, {"ElevenSlots", 1, 11, 0},
      {"NoSlots", 1, 0, 0},   {"KindZero", 0, 4, 0}, {"NegativeKind", -2, 4, 1},
  };
  for (const Case& c : cases) {
    PopupContext context;
    std::memset(&context, 0xCD, sizeof context);
    PopupContext before = context;
    EXPECT_EQ(PopupCtx_Init(&context, c.kind, c.slots), c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(context.tag, POPUP_CONTEXT_TAG) << c.name;
      EXPECT_EQ(context.kind, c.kind) << c.name;
      EXPECT_EQ(context.slotCount, c.slots) << c.name;
      EXPECT_EQ(context.ownerKind, 0) << c.name;
      EXPECT_EQ(context.ownerData, nullptr) << c.name;
      // Runs over the whole array and not just the first `slotCount` entries: the slots beyond the
      // count must be cleared too.
      for (void* slot : context.slots) EXPECT_EQ(slot, nullptr) << c.name;
    } else {
      // A refused init must not have cleared the record before it checked its arguments.
      EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0) << c.name;
    }
  }
  EXPECT_FALSE(PopupCtx_Init(nullptr, 1, 4));
}

TEST(PopupContext, SlotsWithinTheCountOnly) {
  PopupContext context = Authentication();
  // The context has four slots, so index 4 is refused although the array has room for it. The
  // index is unsigned, so 0xFFFFFFFF is a huge index and not -1.
  struct Case {
    const char* name;
    DWORD index;
    void* value;
    BOOL result;
  } cases[] = {
      {"First", 0, Value(0), 1},     {"Last", 3, Value(3), 1},       {"PastTheCount", 4, Value(4), 0},
      {"PastTheArray", 11, Value(5), 0}, {"NullValue", 1, nullptr, 0}, {"Huge", 0xFFFFFFFF, Value(6), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PopupCtx_SetSlot(&context, c.index, c.value), c.result) << c.name;
  EXPECT_EQ(PopupCtx_GetSlot(&context, 0), Value(0));
  EXPECT_EQ(PopupCtx_GetSlot(&context, 1), nullptr);  // the null value left it empty
  EXPECT_EQ(PopupCtx_GetSlot(&context, 3), Value(3));
  EXPECT_EQ(PopupCtx_GetSlot(&context, 4), nullptr);
  // Read directly from the array, since PopupCtx_GetSlot returns null for index 4 whatever the
  // slot holds.
  EXPECT_EQ(context.slots[4], nullptr);
  EXPECT_FALSE(PopupCtx_SetSlot(nullptr, 0, Value(0)));
  EXPECT_EQ(PopupCtx_GetSlot(nullptr, 0), nullptr);

  // A null value keeps what the slot held.
  EXPECT_FALSE(PopupCtx_SetSlot(&context, 0, nullptr));
  EXPECT_EQ(PopupCtx_GetSlot(&context, 0), Value(0));

  // A record whose count says more than the array holds is bounded by the array.
  context.slotCount = 1000;
  // Index 10 is below the claimed count of 1000 but is the first one behind the ten-entry array.
  EXPECT_FALSE(PopupCtx_SetSlot(&context, 10, Value(7)));
  EXPECT_EQ(PopupCtx_GetSlot(&context, 10), nullptr);
}

TEST(PopupContext, Owner) {
  PopupContext context = Authentication();
  // A new context has no owner, so even the request for any kind gives null.
  EXPECT_EQ(PopupCtx_GetOwner(&context, 0), nullptr);
  EXPECT_FALSE(PopupCtx_SetOwner(&context, 0, Value(8)));
  EXPECT_FALSE(PopupCtx_SetOwner(&context, POPUP_OWNER_WORK_AREA, nullptr));
  EXPECT_FALSE(PopupCtx_SetOwner(nullptr, POPUP_OWNER_WORK_AREA, Value(8)));
  EXPECT_EQ(context.ownerData, nullptr);
  // An owner kind other than POPUP_OWNER_WORK_AREA, so that asking for the work area below is a
  // mismatch.
  ASSERT_TRUE(PopupCtx_SetOwner(&context, 5, Value(8)));
  EXPECT_EQ(PopupCtx_GetOwner(&context, 0), Value(8));  // any owner kind
  EXPECT_EQ(PopupCtx_GetOwner(&context, 5), Value(8));
  EXPECT_EQ(PopupCtx_GetOwner(&context, POPUP_OWNER_WORK_AREA), nullptr);
  EXPECT_EQ(PopupCtx_GetOwner(nullptr, 0), nullptr);
}

TEST(PopupContext, FromHandleRecognisesOnlyAPopupOfTheKind) {
  PopupContext popup = Authentication();
  // The copies keep the tag, so it is the zero kind or the zero slot count that has to refuse
  // them.
  PopupContext noKind = popup;
  noKind.kind = 0;
  PopupContext noSlots = popup;
  noSlots.slotCount = 0;
  // A page context: whatever it holds, it does not start with the tag.
  std::vector<uint8_t> page(4096, 0);
  // The first byte equals the tag's lowest byte, but the u32 reads 0x00000050 and not 0x504F5050:
  // the whole tag must match.
  page[0] = 0x50;
  // The record without slots is asked for by its own kind and the one without a kind by 0, so the
  // kind comparison is not what turns them away.
  struct Case {
    const char* name;
    void* pointer;
    LONG kind;
    bool found;
  } cases[] = {
      {"KindOne", &popup, 1, true},     {"AnyKind", &popup, 0, true},    {"OtherKind", &popup, 2, false},
      {"PageContext", page.data(), 0, false}, {"Null", nullptr, 0, false}, {"KindZeroRecord", &noKind, 0, false},
      {"NoSlotsRecord", &noSlots, 1, false},
  };
  for (const Case& c : cases) {
    // A recognised context is the same pointer again, not a copy.
    EXPECT_EQ(PopupCtx_FromHandle(c.pointer, c.kind), c.found ? c.pointer : nullptr) << c.name;
  }
}

TEST(PopupContext, AuthenticationPopupAccessors) {
  // As the authentication popup opens it: the context inside its work area.
  struct WorkArea {
    // Moves the context away from the start of the work area, so that the owner's address and the
    // context's address differ and cannot be mistaken for each other.
    int before;
    PopupContext context;
  } area{};
  // A made-up value that is only stored and compared, never used as a handle.
  HANDLE printer = reinterpret_cast<HANDLE>(uintptr_t(0x1234));
  int oemdev = 0, devOption = 0, fourth = 0;
  PopupContext* context = &area.context;
  ASSERT_TRUE(PopupCtx_Init(context, POPUP_KIND_AUTHENTICATION, POPUP_AUTHENTICATION_SLOTS));
  ASSERT_TRUE(PopupCtx_SetOwner(context, POPUP_OWNER_WORK_AREA, &area));
  ASSERT_TRUE(PopupCtx_SetSlot(context, POPUP_SLOT_OEMDEV, &oemdev));
  ASSERT_TRUE(PopupCtx_SetSlot(context, POPUP_SLOT_DEVOPTION, &devOption));
  // This slot takes the address of the handle, not the handle, so the reader below has to
  // dereference once more. The variable must live as long as the context is used.
  ASSERT_TRUE(PopupCtx_SetSlot(context, POPUP_SLOT_PRINTER_HANDLE_ADDRESS, &printer));
  ASSERT_TRUE(PopupCtx_SetSlot(context, POPUP_SLOT_FOURTH_RECORD, &fourth));

  void* userSlot = context;  // what the dialog keeps
  // The user slot has lost the type; the tag and the kind are what turn it back into a context.
  PopupContext* found = PopupCtx_FromHandle(userSlot, POPUP_KIND_AUTHENTICATION);
  ASSERT_EQ(found, context);
  EXPECT_EQ(PopupCtx_GetSlot(found, POPUP_SLOT_OEMDEV), &oemdev);
  EXPECT_EQ(PopupCtx_GetSlot(found, POPUP_SLOT_DEVOPTION), &devOption);
  EXPECT_EQ(*static_cast<HANDLE*>(PopupCtx_GetSlot(found, POPUP_SLOT_PRINTER_HANDLE_ADDRESS)), printer);
  EXPECT_EQ(PopupCtx_GetSlot(found, POPUP_SLOT_FOURTH_RECORD), &fourth);
  EXPECT_EQ(PopupCtx_GetOwner(found, POPUP_OWNER_WORK_AREA), &area);
}

}  // namespace
