// Loading VLMDRVXC.VPD into the process-wide constraint tables.
#include "constraint_file.h"

#include "datafile/datafile.h"
#include "state/sibling.h"

#include <cstdio>
#include <cstring>

namespace {

char g_loadError[160];

// The four tables and the header block, owned by the library from attach to detach.
ConstraintHeader g_header;
ConstraintRule* ConstraintRules;
ConstraintCondition* g_conditions;
DWORD* g_ids;
ConstraintAction* g_actions;
DWORD g_ruleCount;
DWORD g_conditionCount;
DWORD g_idCount;
DWORD g_actionCount;

void* AllocZeroed(SIZE_T bytes) { return GlobalAlloc(GPTR, bytes); }

template <typename T>
void FreeBlock(T*& block) {
  if (block) GlobalFree(static_cast<HGLOBAL>(static_cast<void*>(block)));
  block = nullptr;
}

// Rows of `rowSize` bytes of a table at `offset` that start inside a file of
// `fileSize` bytes: a header count is never trusted beyond that, so a tiny
// file cannot ask for a huge allocation. A last row that the file cuts short
// still counts; its missing tail reads as zero.
DWORD RowsStartingInFile(DWORD count, DWORD offset, DWORD rowSize, DWORD fileSize) {
  if (offset >= fileSize) return 0;
  ULONGLONG rows = (ULONGLONG(fileSize - offset) + rowSize - 1) / rowSize;
  return rows < count ? DWORD(rows) : count;
}

// Reads a table whole; a read that runs past the end is cut there. False only
// for a read error of the file. `count` is already cut to the rows that start
// inside the file, so the length stays inside both file and destination.
bool ReadTable(DataFile* file, void* destination, DWORD count, DWORD rowSize, DWORD offset, DWORD fileSize) {
  if (count == 0) return true;
  ULONGLONG length = ULONGLONG(count) * rowSize;
  if (length > fileSize - offset) length = fileSize - offset;
  return DataFile_Read(file, destination, DWORD(length), offset) >= 0;
}

}  // namespace

BOOL ValidateConstraintProgram(const ConstraintRule& rule, char* reason, DWORD reasonSize) {
  auto fail = [&](const char* what, long at) {
    if (reason && reasonSize) std::snprintf(reason, reasonSize, "%s at id %ld", what, at);
    return FALSE;
  };
  if (rule.idCount == 0) return TRUE;  // no program: the rule never holds
  int depth = 0;
  for (LONG i = 0; i < rule.idCount; ++i) {
    const DWORD id = rule.ids[i];
    if (id == CST_ID_END) return depth >= 1 ? TRUE : fail("end marker with an empty stack", i);
    if (id == CST_ID_AND || id == CST_ID_OR) {
      if (depth < 2) return fail("and/or with fewer than two results", i);
      --depth;
      continue;
    }
    if (id >= rule.conditionCount) return fail("condition index out of range", i);
    if (++depth > CST_EXPRESSION_STACK) return fail("more than 20 stack entries", i);
  }
  return fail("no end marker", rule.idCount);
}

const char* GetConstraintLoadError() { return g_loadError; }

ConstraintHeader* GetConstraintHeader() { return &g_header; }

ConstraintRule* GetConstraintRules() { return ConstraintRules; }
ConstraintCondition* GetConstraintConditions() { return g_conditions; }
DWORD* GetConstraintIds() { return g_ids; }
ConstraintAction* GetConstraintActions() { return g_actions; }
DWORD GetConstraintRuleCount() { return g_ruleCount; }
DWORD GetConstraintConditionCount() { return g_conditionCount; }
DWORD GetConstraintIdCount() { return g_idCount; }
DWORD GetConstraintActionCount() { return g_actionCount; }

DataFile* OpenConstraintFile(HMODULE module) {
  WCHAR path[MAX_PATH + 1];
  if (!BuildSiblingPath(module, CONSTRAINT_FILE_NAME, path, MAX_PATH + 1)) return nullptr;
  return DataFile_OpenW(path);
}

void FreeConstraintTables(ConstraintHeader* header) {
  FreeBlock(ConstraintRules);
  FreeBlock(g_conditions);
  FreeBlock(g_ids);
  FreeBlock(g_actions);
  g_ruleCount = g_conditionCount = g_idCount = g_actionCount = 0;
  if (header) std::memset(header, 0, sizeof *header);
}

void InitEmptyConstraintTables(ConstraintHeader* header) {
  FreeConstraintTables(header);
  ConstraintRules = static_cast<ConstraintRule*>(AllocZeroed(sizeof(ConstraintRule)));
  g_conditions = static_cast<ConstraintCondition*>(AllocZeroed(sizeof(ConstraintCondition)));
  g_ids = static_cast<DWORD*>(AllocZeroed(sizeof(DWORD)));
  g_actions = static_cast<ConstraintAction*>(AllocZeroed(sizeof(ConstraintAction)));
  if (!ConstraintRules || !g_conditions || !g_ids || !g_actions) {
    FreeConstraintTables(header);
    return;
  }
  // The single zero rows only make the pointers valid for code that follows
  // them before looking at the rule count (which stays 0).
  ConstraintRules->conditions = g_conditions;
  ConstraintRules->ids = g_ids;
  ConstraintRules->actions = g_actions;
}

void LoadConstraintTablesFromFile(DataFile* file, ConstraintHeader* header) {
  if (!header) {
    if (file) DataFile_Close(file);
    return;
  }
  FreeConstraintTables(header);
  g_loadError[0] = 0;
  if (!file) {
    InitEmptyConstraintTables(header);
    return;
  }

  // A header that the file cuts short reads as zero behind its end.
  if (DataFile_Read(file, header, sizeof *header, 0) < 0) {
    DataFile_Close(file);
    InitEmptyConstraintTables(header);
    return;
  }
  const DWORD fileSize = DataFile_Size(file);
  header->ruleCount = RowsStartingInFile(header->ruleCount, header->rulesOffset, CST_RULE_ROW_SIZE, fileSize);
  header->conditionCount =
      RowsStartingInFile(header->conditionCount, header->conditionsOffset, CST_CONDITION_ROW_SIZE, fileSize);
  header->idCount = RowsStartingInFile(header->idCount, header->idsOffset, CST_ID_SIZE, fileSize);
  header->actionCount = RowsStartingInFile(header->actionCount, header->actionsOffset, CST_ACTION_ROW_SIZE, fileSize);

  // Each table gets one zero row more than it holds: a rule whose rows end
  // with its table (or that has none) still points at readable memory.
  ConstraintRuleRow* scratch = static_cast<ConstraintRuleRow*>(AllocZeroed(SIZE_T(header->ruleCount + 1) * CST_RULE_ROW_SIZE));
  ConstraintRules = static_cast<ConstraintRule*>(AllocZeroed(SIZE_T(header->ruleCount + 1) * sizeof(ConstraintRule)));
  g_conditions = static_cast<ConstraintCondition*>(AllocZeroed(SIZE_T(header->conditionCount + 1) * CST_CONDITION_ROW_SIZE));
  g_ids = static_cast<DWORD*>(AllocZeroed(SIZE_T(header->idCount + 1) * CST_ID_SIZE));
  g_actions = static_cast<ConstraintAction*>(AllocZeroed(SIZE_T(header->actionCount + 1) * CST_ACTION_ROW_SIZE));
  if (!scratch || !ConstraintRules || !g_conditions || !g_ids || !g_actions) {
    FreeBlock(scratch);
    DataFile_Close(file);
    InitEmptyConstraintTables(header);
    return;
  }

  bool read =
      ReadTable(file, scratch, header->ruleCount, CST_RULE_ROW_SIZE, header->rulesOffset, fileSize) &&
      ReadTable(file, g_conditions, header->conditionCount, CST_CONDITION_ROW_SIZE, header->conditionsOffset, fileSize) &&
      ReadTable(file, g_ids, header->idCount, CST_ID_SIZE, header->idsOffset, fileSize) &&
      ReadTable(file, g_actions, header->actionCount, CST_ACTION_ROW_SIZE, header->actionsOffset, fileSize);
  DataFile_Close(file);
  if (!read) {
    FreeBlock(scratch);
    InitEmptyConstraintTables(header);
    return;
  }

  // Rules in file order; each one's rows follow those of the rules before it.
  // The first rule whose rows would run past the end of a table ends the
  // rules: the ones before it are kept.
  ULONGLONG conditionsUsed = 0, idsUsed = 0, actionsUsed = 0;
  DWORD kept = 0;
  for (; kept < header->ruleCount; ++kept) {
    const ConstraintRuleRow& row = scratch[kept];
    if (row.idCount < 0 || conditionsUsed + row.conditionCount > header->conditionCount ||
        idsUsed + DWORD(row.idCount) > header->idCount || actionsUsed + row.actionCount > header->actionCount) {
      break;
    }
    ConstraintRule& rule = ConstraintRules[kept];
    rule.ruleGroup = row.ruleGroup;
    rule.conditionCount = row.conditionCount;
    rule.idCount = row.idCount;
    rule.subject = row.subject;
    rule.target = row.target;
    rule.actionCount = row.actionCount;
    rule.conditions = g_conditions + conditionsUsed;
    rule.ids = g_ids + idsUsed;
    rule.actions = g_actions + actionsUsed;
    conditionsUsed += row.conditionCount;
    idsUsed += DWORD(row.idCount);
    actionsUsed += row.actionCount;
  }
  FreeBlock(scratch);

  // A program that reads past its conditions or its stack would corrupt the
  // engine's memory: such a file is refused as a whole.
  for (DWORD i = 0; i < kept; ++i) {
    char reason[96];
    if (!ValidateConstraintProgram(ConstraintRules[i], reason, sizeof reason)) {
      InitEmptyConstraintTables(header);
      std::snprintf(g_loadError, sizeof g_loadError, "rule %lu: %s", static_cast<unsigned long>(i), reason);
      return;
    }
  }

  header->ruleCount = kept;
  g_ruleCount = kept;
  g_conditionCount = header->conditionCount;
  g_idCount = header->idCount;
  g_actionCount = header->actionCount;
}

void LoadConstraintTablesFromPath(LPCWSTR path, ConstraintHeader* header) {
  LoadConstraintTablesFromFile(path ? DataFile_OpenW(path) : nullptr, header);
}

void LoadConstraintTables(HMODULE module, ConstraintHeader* header) {
  LoadConstraintTablesFromFile(OpenConstraintFile(module), header);
}

BOOL GetConstraintVersionText(const ConstraintHeader* header, WCHAR (&text)[CST_VERSION_TEXT_UNITS]) {
  if (!header) return FALSE;
  // The file's texts need not be terminated inside their fields.
  char key[CST_VERSION_KEY_SIZE + 1] = {};
  std::memcpy(key, header->versionKey, CST_VERSION_KEY_SIZE);
  if (lstrcmpiA(key, CST_VERSION_KEY) != 0) return FALSE;
  char value[CST_VERSION_VALUE_SIZE + 1] = {};
  std::memcpy(value, header->versionValue, CST_VERSION_VALUE_SIZE);
  WCHAR wide[CST_VERSION_VALUE_SIZE + 1] = {};
  int units = MultiByteToWideChar(CP_ACP, 0, value, -1, wide, CST_VERSION_VALUE_SIZE + 1);
  if (units <= 0) return FALSE;
  int keep = units - 1 < CST_VERSION_TEXT_UNITS - 1 ? units - 1 : CST_VERSION_TEXT_UNITS - 1;
  std::memcpy(text, wide, SIZE_T(keep) * sizeof(WCHAR));
  text[keep] = 0;
  return TRUE;
}
