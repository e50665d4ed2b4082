// Applying display-string tables and filling number texts.
#include <cstring>

#include "stores/dispstr/dispstr.h"
#include "exports/export_guard.h"

namespace {

// Marks an unused slot among a record's control ids. Unlike 0, it does not end the list.
constexpr DWORD kNoControl = 0xFFFFFFFFu;

// Sets every listed control (or the caption) of one record.
void ApplyRecord(HWND dialog, const DispStringItem& row, bool caption) {
  // With no text of its own, the record leaves its controls showing what they had.
  if (row.text[0] == 0) return;
  WCHAR text[DISP_STRING_TEXT_UNITS];
  lstrcpynW(text, row.text, DISP_STRING_TEXT_UNITS);  // a full record may lack its terminator
  // The ids end at the first 0 or at the end of the array, so a full array needs no closing 0.
  for (int i = 0; i < DISP_STRING_CONTROL_IDS && row.controlIds[i] != 0; ++i) {
    if (row.controlIds[i] == kNoControl) continue;
    // For the caption the ids name no target, but one that is neither 0 nor -1 is still needed for
    // the text to be set.
    if (caption) SetWindowTextW(dialog, text);
    else SetDlgItemTextW(dialog, static_cast<int>(row.controlIds[i]), text);
  }
}

}  // namespace

// Exported with C linkage, so exceptions are caught here instead of passing to the caller. The
// table ends at a record whose first id is 0; a first id of -1 does not end it.
BOOL ReplaceDlgDispString(HWND dialog, const DispStringItem* table) try {
  if (!table) return TRUE;
  for (int r = 0; table[r].controlIds[0] != 0; ++r) ApplyRecord(dialog, table[r], r == 0);
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

// Here record 0 goes to its controls, not to the caption. There is no catch, so exceptions reach
// the caller; the exported function below wraps it for that reason.
BOOL ReplaceCmnDispString(HWND dialog, const DispStringItem* table) {
  if (!table) return TRUE;
  for (int r = 0; table[r].controlIds[0] != 0; ++r)
    if (r == 0 || r > 5) ApplyRecord(dialog, table[r], false);
  return TRUE;
}

BOOL ReplaceDlgDispStringCmnItem(HWND dialog, const DispStringItem* table, DWORD, LPVOID) try {
  return ReplaceCmnDispString(dialog, table);
} catch (...) {
  return ExportFailure(FALSE);
}

void SetDlgItemDispInt(HWND dialog, LPVOID, LPCSTR key, int keyLength, const DispStringItem* table, LONG value,
                       int controlId, BOOL noSign) {
  if (!table || !key || keyLength < 0) return;
  // Limits the comparison to the key field, which may be full without a terminator.
  const size_t length = static_cast<size_t>(keyLength) < sizeof table->key ? static_cast<size_t>(keyLength)
                                                                          : sizeof table->key;
  for (const DispStringItem* row = table; row->controlIds[0] != 0; ++row) {
    // A prefix match, so the order of records matters: "Dev" with length 3 takes the first key
    // that starts so, such as "DevOvl". Length 0 takes the first record.
    if (std::strncmp(row->key, key, length) != 0) continue;
    WCHAR format[DISP_STRING_TEXT_UNITS];
    // An empty record falls back to a plain number: 5 shows as "+5", or as "5" with `noSign`.
    lstrcpynW(format, row->text[0] ? row->text : (noSign ? u"%d" : u"+%d"), DISP_STRING_TEXT_UNITS);
    WCHAR text[DISP_STRING_TEXT_UNITS];
    VlmSubstituteNumbersW(text, DISP_STRING_TEXT_UNITS, format, &value, 1);
    SetDlgItemTextW(dialog, controlId, text);
    return;
  }
}

void FormatDlgItemRange(HWND dialog, int controlId, LONG a, LONG b) {
  WCHAR format[DISP_STRING_TEXT_UNITS] = {};
  // The control's current text is the format, so its display string must be set first. Filling
  // replaces the "%d" marks, so a second call needs that text set again.
  GetDlgItemTextW(dialog, controlId, format, DISP_STRING_TEXT_UNITS);
  const LONG values[2] = {a, b};
  WCHAR text[DISP_STRING_TEXT_UNITS];
  VlmSubstituteNumbersW(text, DISP_STRING_TEXT_UNITS, format, values, 2);
  SetDlgItemTextW(dialog, controlId, text);
}

BOOL FindDispStringText(const DispStringItem* table, LPCSTR key, LPWSTR buffer, DWORD capacity) {
  if (!table || !key) return FALSE;
  for (const DispStringItem* row = table; row->controlIds[0] != 0; ++row) {
    if (std::strncmp(row->key, key, sizeof row->key) != 0) continue;
    // A key longer than the record's field can never be equal to it.
    if (std::strlen(key) >= sizeof row->key) continue;
    // A null buffer or zero capacity still returns TRUE, so a caller can just ask whether the key
    // exists.
    if (buffer && capacity > 0) lstrcpynW(buffer, row->text, static_cast<int>(capacity));
    return TRUE;
  }
  return FALSE;
}
