// The constraint description file VLMDRVXC.VPD: its byte layout, the loaded
// form of its rules, and the codes that the rules carry.
//
// The file is flat: a 240-byte header, then four tables (rules, conditions,
// ids, actions) at the absolute offsets the header gives. Every integer is
// little-endian. The condition, id and action tables hold the rows of all
// rules back to back in rule order; a rule finds its own rows by adding up the
// counts of the rules before it.
//
// This header only needs the fixed-width types, so the rule compiler
// (tools/vpdc-cst) writes the file from the same declarations the loader reads.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#define CONSTRAINT_FILE_NAME u"VLMDRVXC.VPD"

// ---- codes of the rules -----------------------------------------------------------
// Rule groups. The file holds its rules sorted by group; the engine walks
// 1022 to 1025 as contiguous ranges.
#define CST_GROUP_FIRST 1019
#define CST_GROUP_LEADING 1019  // not walked as such
#define CST_GROUP_FORCING 1022  // set the subject to the target value
#define CST_GROUP_MARKING 1023  // mark the target option as conflicting
#define CST_GROUP_HINT 1024     // action arguments are hint message numbers
#define CST_GROUP_LISTING 1025  // subjects take part in the enable/stop-icon pass
#define CST_GROUP_LAST 1025

// Compare codes of a condition: current value (op) condition value.
#define CST_CMP_EQUAL 1005
#define CST_CMP_NOT_EQUAL 1006
#define CST_CMP_NEVER 1007
#define CST_CMP_NEVER2 1008
#define CST_CMP_LESS 1009
#define CST_CMP_GREATER 1010
#define CST_CMP_LESS_EQUAL 1011
#define CST_CMP_LESS_EQUAL2 1012
#define CST_CMP_GREATER_EQUAL 1013
#define CST_CMP_GREATER_EQUAL2 1014

// Action codes.
#define CST_ACTION_DISABLE 1028     // disable the subject's controls while the rule holds
#define CST_ACTION_MESSAGE 1029     // arg: "ChgMessageStr" text announcing the forced change
#define CST_ACTION_MARK_WARN 1030   // arg: "CstMessageStr" text refusing a marked selection
#define CST_ACTION_STOP_ICON 1031   // arg: "ToolChipStr" reason of the subject's stop icon
#define CST_ACTION_EVALUATE 1032    // evaluate the rule's conditions

// A rule's ids are a postfix program over its conditions: these three codes,
// any other id pushes the result of the condition with that index.
#define CST_ID_AND 1003
#define CST_ID_OR 1004
#define CST_ID_END 1017
#define CST_EXPRESSION_STACK 20

// Condition and target values that name no option but a paper class.
#define CST_VALUE_DEFAULT_PAPER u"DefaultPaper"
#define CST_VALUE_USER_PAPER u"UserPaper"
#define CST_VALUE_USER_LONG_PAPER u"UserLongLengthPaper"
#define CST_VALUE_USER_LARGE_PAPER u"UserLargePaper"
#define CST_VALUE_OUT_USER_PAPER u"OutUserPaper"

// ---- records with a byte contract ----------------------------------------------------
#define CST_TEXT_UNITS 32  // keyword and value fields, NUL-terminated inside
#define CST_VERSION_KEY "Ver_Cst"
#define CST_VERSION_KEY_SIZE 64
#define CST_VERSION_VALUE_SIZE 128

#pragma pack(push, 1)

// The first 240 bytes of the file; loaded as it stands into the process-wide
// `ConstraintHeader` (all zero when no file was loaded).
struct ConstraintFileHeader {
  DWORD ruleCount;         // rule rows (292 bytes each)
  DWORD rulesOffset;
  DWORD rulesBytes;        // never read; the compiler writes the table's size
  DWORD conditionCount;    // condition rows of all rules (132 bytes each)
  DWORD conditionsOffset;
  DWORD conditionsBytes;   // never read
  DWORD idCount;           // ids of all rules (u32 each)
  DWORD idsOffset;
  DWORD idsBytes;          // never read
  DWORD actionCount;       // action rows of all rules (8 bytes each)
  DWORD actionsOffset;
  DWORD actionsBytes;      // never read
  char versionKey[CST_VERSION_KEY_SIZE];      // "Ver_Cst" when the header carries the version
  char versionValue[CST_VERSION_VALUE_SIZE];  // the version, ANSI code page
};
static_assert(sizeof(ConstraintFileHeader) == 240);
static_assert(offsetof(ConstraintFileHeader, rulesOffset) == 4);
static_assert(offsetof(ConstraintFileHeader, conditionCount) == 12);
static_assert(offsetof(ConstraintFileHeader, conditionsOffset) == 16);
static_assert(offsetof(ConstraintFileHeader, idCount) == 24);
static_assert(offsetof(ConstraintFileHeader, idsOffset) == 28);
static_assert(offsetof(ConstraintFileHeader, actionCount) == 36);
static_assert(offsetof(ConstraintFileHeader, actionsOffset) == 40);
static_assert(offsetof(ConstraintFileHeader, versionKey) == 48);
static_assert(offsetof(ConstraintFileHeader, versionValue) == 112);
using ConstraintHeader = ConstraintFileHeader;

// One condition row, and the layout of a rule's subject and target blocks.
struct ConstraintCondition {
  WCHAR keyword[CST_TEXT_UNITS];  // a keyword of the setting item table
  WCHAR value[CST_TEXT_UNITS];    // option keyword or value compared
  LONG compareOp;                 // CST_CMP_*
};
static_assert(sizeof(ConstraintCondition) == 132);
static_assert(offsetof(ConstraintCondition, value) == 64);
static_assert(offsetof(ConstraintCondition, compareOp) == 128);

// One action row.
struct ConstraintAction {
  LONG actionCode;  // CST_ACTION_*
  LONG actionArg;
};
static_assert(sizeof(ConstraintAction) == 8);
static_assert(offsetof(ConstraintAction, actionArg) == 4);

// One rule row as the file holds it. The three list slots carry nothing in
// the file; the loaded form below replaces them by real pointers.
struct ConstraintRuleRow {
  LONG ruleGroup;                 // CST_GROUP_*
  BYTE conditionCount;            // this rule's condition rows
  BYTE reserved1[3];              // not read
  DWORD conditions;               // not read
  LONG idCount;                   // this rule's ids
  DWORD ids;                      // not read
  ConstraintCondition subject;
  ConstraintCondition target;
  BYTE actionCount;               // this rule's action rows
  BYTE reserved2[3];              // not read
  DWORD actions;                  // not read
};
static_assert(sizeof(ConstraintRuleRow) == 292);
static_assert(offsetof(ConstraintRuleRow, conditionCount) == 4);
static_assert(offsetof(ConstraintRuleRow, conditions) == 8);
static_assert(offsetof(ConstraintRuleRow, idCount) == 12);
static_assert(offsetof(ConstraintRuleRow, ids) == 16);
static_assert(offsetof(ConstraintRuleRow, subject) == 20);
static_assert(offsetof(ConstraintRuleRow, target) == 152);
static_assert(offsetof(ConstraintRuleRow, actionCount) == 284);
static_assert(offsetof(ConstraintRuleRow, actions) == 288);

#pragma pack(pop)

#define CST_HEADER_SIZE 240
#define CST_RULE_ROW_SIZE 292
#define CST_CONDITION_ROW_SIZE 132
#define CST_ID_SIZE 4
#define CST_ACTION_ROW_SIZE 8

// ---- the loaded rule ----------------------------------------------------------------------
// One rule of the loaded table: the file row's fields in the file row's order,
// with its three list slots turned into pointers to this rule's first
// condition, id and action. The pointers make it wider than the 292-byte row;
// on a 64-bit machine (natural alignment) the layout is:
//
//   offset size field
//        0    4 ruleGroup
//        4    1 conditionCount
//        5    3 reserved1 (zero)
//        8    8 conditions
//       16    4 idCount
//       20    4 (padding)
//       24    8 ids
//       32  132 subject
//      164  132 target
//      296    1 actionCount
//      297    3 reserved2 (zero)
//      300    4 (padding)
//      304    8 actions
//      312      size
//
// Every library reads rules through this declaration, never at numeric offsets.
struct ConstraintRule {
  LONG ruleGroup;
  BYTE conditionCount;
  BYTE reserved1[3];
  ConstraintCondition* conditions;
  LONG idCount;
  DWORD* ids;
  ConstraintCondition subject;
  ConstraintCondition target;
  BYTE actionCount;
  BYTE reserved2[3];
  ConstraintAction* actions;
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(ConstraintRule) == 312);
static_assert(offsetof(ConstraintRule, conditions) == 8);
static_assert(offsetof(ConstraintRule, ids) == 24);
static_assert(offsetof(ConstraintRule, subject) == 32);
static_assert(offsetof(ConstraintRule, target) == 164);
static_assert(offsetof(ConstraintRule, actionCount) == 296);
static_assert(offsetof(ConstraintRule, actions) == 304);
#endif
