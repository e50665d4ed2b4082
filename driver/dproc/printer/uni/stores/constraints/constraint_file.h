// The constraint rules of the model, loaded once when the UI procedure
// library attaches and freed when it detaches.
//
// Loading reads VLMDRVXC.VPD from the library's own folder into the header
// block and four process-wide tables. Afterwards the tables are either the
// file's rules or the empty tables (no rule, one zero row in each table so
// that every table pointer is valid): a missing, unreadable or broken file
// never fails the attach, the driver then runs without constraints.
//
// What the file says is checked once, here: each table is cut to the rows
// that start inside the file (the missing tail of a cut row reads as zero),
// and the rules are cut before the first rule whose rows would run past the
// end of a table. So a loaded rule's conditions, ids and actions always lie
// inside their tables, and behind every table lies one more zero row.
//
// The tables are written only by attach and detach (under the loader lock)
// and only read in between.
#pragma once

#include "constraint_records.h"

#include <vlmplat/windows.h>

struct DataFile;

// The process-wide header block of the UI procedure library. After a load it
// holds the header as read, with its four counts replaced by what was loaded
// (ruleCount is the number of rules in GetConstraintRules()).
ConstraintHeader* GetConstraintHeader();

// Opens VLMDRVXC.VPD in the folder of `module` (its drive and folder, with the
// file name replaced); null when the path does not fit or the file cannot be
// opened.
DataFile* OpenConstraintFile(HMODULE module);

// Loads the constraint file beside `module` into `header` and the tables.
// Frees what was loaded before. No result: afterwards the tables hold the
// file's rules or the empty tables.
void LoadConstraintTables(HMODULE module, ConstraintHeader* header);
// The same for the file at `path` (tests, tools).
void LoadConstraintTablesFromPath(LPCWSTR path, ConstraintHeader* header);
// The same for a file already open (closed by the call).
void LoadConstraintTablesFromFile(DataFile* file, ConstraintHeader* header);

// Frees what is loaded, zeroes the header and sets up the empty tables (all
// table pointers null when even those cannot be allocated).
void InitEmptyConstraintTables(ConstraintHeader* header);

// Frees the four tables (each only if present) and zeroes the 240 bytes of
// `header` (when not null).
void FreeConstraintTables(ConstraintHeader* header);

// Why the last load refused the file (a rule's program reads a condition it
// does not have, overflows the 20-entry stack, or has no end marker); empty
// when the file was taken or was missing.
const char* GetConstraintLoadError();
// The check of one rule's program; FALSE with the reason written.
BOOL ValidateConstraintProgram(const ConstraintRule& rule, char* reason, DWORD reasonSize);

// The loaded tables; null before loading and after freeing.
ConstraintRule* GetConstraintRules();
ConstraintCondition* GetConstraintConditions();
DWORD* GetConstraintIds();
ConstraintAction* GetConstraintActions();
// Number of rules in GetConstraintRules(); 0 with the empty tables.
DWORD GetConstraintRuleCount();
// Rows in each of the other tables (what the header's counts said, cut to the file).
DWORD GetConstraintConditionCount();
DWORD GetConstraintIdCount();
DWORD GetConstraintActionCount();

// The constraint file's version text: when the header's `versionKey` is
// "Ver_Cst" (any letter case), its `versionValue` converted from the ANSI code
// page into `text` (cut to 31 units and terminated), and TRUE. Otherwise FALSE
// and `text` is left as it was.
#define CST_VERSION_TEXT_UNITS 32
BOOL GetConstraintVersionText(const ConstraintHeader* header, WCHAR (&text)[CST_VERSION_TEXT_UNITS]);
