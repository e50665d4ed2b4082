// The middle-server login record (`InterimUIRecord`): the user's entries for
// the intermediate authentication server's screen, one control each. The UI
// library keeps it in the user's store and a sheet's work area ("InterimUI",
// "InterimUITmp"), the printer-interface library hands it to the rendering
// core (private escape 0x40005), whose PJL writers read it. Texts are stored
// enciphered, each with its stored length word. Packed, little-endian, 4,472
// bytes; no pointers, so the layout is the same on every machine.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

#pragma pack(push, 1)

// One date part or one numeric / toggle value: at most 17 bytes of
// enciphered text and the stored length word. The year text starts one byte
// into its slot (the slot's first byte is the control's date format).
struct InterimSlot {
  char text[18];
  SHORT length;
};
static_assert(sizeof(InterimSlot) == 20);
static_assert(offsetof(InterimSlot, length) == 18);

// A selection: the chosen option's id (33 bytes of enciphered text), its
// length word and the flag that an option is chosen.
struct InterimSelection {
  char id[33];
  BYTE unused;
  SHORT length;
  BYTE chosen;
};
static_assert(sizeof(InterimSelection) == 37);
static_assert(offsetof(InterimSelection, length) == 34);
static_assert(offsetof(InterimSelection, chosen) == 36);

inline constexpr int kInterimDateParts = 7;    // year, month, day, hour, minute, zone hours, zone minutes
inline constexpr int kInterimStringSize = 401;  // a string's enciphered text
inline constexpr int kInterimSlotTextSize = 17;  // a slot's enciphered text

// The value area of a control; which member holds depends on the type.
union InterimValue {
  BYTE dateFormat;                           // date controls (type 4)
  InterimSlot slots[kInterimDateParts];      // date parts; slot 0 also numeric and toggle values
  InterimSelection selection;                // selections (type 6)
  char string[kInterimStringSize + 1];       // strings: 401 bytes, length word in the control
};
static_assert(sizeof(InterimValue) == 402);

struct InterimUIItem {
  char id[32];
  BYTE type;  // 1, 5, 9, 10 string; 2 numeric; 3 toggle; 4 date; 6 selection
  BYTE reserved[3];
  InterimValue value;
  SHORT stringLength;
};
static_assert(sizeof(InterimUIItem) == 440);
static_assert(offsetof(InterimUIItem, type) == 32);
static_assert(offsetof(InterimUIItem, value) == 36);
static_assert(offsetof(InterimUIItem, stringLength) == 438);

inline constexpr int kInterimControls = 10;

struct InterimUIRecord {
  BYTE reserved[4];
  char settingName[32];  // the server setting the entries belong to
  SHORT controlCount;
  BYTE reserved38[2];
  InterimUIItem controls[kInterimControls];
  char screenId[32];
};
static_assert(offsetof(InterimUIRecord, settingName) == 4);
static_assert(offsetof(InterimUIRecord, controlCount) == 36);
static_assert(offsetof(InterimUIRecord, controls) == 40);
static_assert(offsetof(InterimUIRecord, screenId) == 4440);

#pragma pack(pop)

inline constexpr DWORD kInterimUIRecordSize = 4472;
static_assert(sizeof(InterimUIRecord) == kInterimUIRecordSize);
