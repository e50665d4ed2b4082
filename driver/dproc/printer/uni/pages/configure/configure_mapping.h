// What the Configure page makes of the installed-option table and of a
// device's answer, as functions of their inputs: the paper-feeder cascade of
// the "OpInTray" rows, and the option and tray answers written into a
// DevOption.
#pragma once

#include <vlmplat/windows.h>

#include "model/device_options.h"
#include "model/trays.h"
#include "outside/vlmdrvxd.h"
#include "records/devoption.h"

// True when `text` starts with `prefix`, ignoring case.
bool HasPrefixNoCase(LPCSTR text, LPCSTR prefix);
// The tray number of an "OpInTray<n>" keyword (the digits after its first
// eight characters; 0 when there are none), or -1 for another keyword.
int InTrayRowNumber(LPCSTR keyword);

// The position of the first value of `row` whose keyword starts with
// `prefix` (ignoring case), or -1.
int FirstValueWithPrefix(const DeviceOptionRow& row, LPCSTR prefix);
// The number of values of a row.
int ValueCount(const DeviceOptionRow& row);
// The value at `position`, or none.
const OptionRecord* ValueAt(const DeviceOptionRow& row, DWORD position);

// After row `rowPos` took value `valuePos`: an installed feeder ("Ena...")
// needs every lower-numbered feeder installed, a removed one removes every
// higher-numbered one. Writes the other "OpInTray" rows of `index`.
void CascadeInTrays(const DeviceOptionTable* table, DWORD* index, int rowPos, DWORD valuePos);

// The device's option answers into `devOption`: for each entry i, the value
// of table row i whose keyword equals the answer (ignoring case). Answers the
// table lacks, empty ones and ones without a terminator leave the index.
// True when an index moved.
bool ApplyOptionAnswers(const DeviceOptionTable* table, const ModelLibOptionEntry* entries, DWORD count,
                        DevOption* devOption);

// What the tray answers may write, by the model's media dialog type.
struct TrayMediaGates {
  bool weight;      // "Dlg_MediaType" is 1
  bool colourPunch;  // "Dlg_MediaType" is not 3
};
// The device's tray answers into the DevOption's tray rows (same order, at
// most ten): each text is looked up in its media list (ignoring case); an
// empty text stands for the keyword of the template's id in the same field;
// an unknown keyword leaves the field.
void ApplyTrayAnswers(const ModelLibTrayRecord* records, DWORD count, const MediaTypeLists* lists,
                      TrayMediaGates gates, const DevOption& tmpl, DevOption* devOption);
