// The printer's custom paper list as the Custom Paper Setting dialog edits
// it: the stored value read from bytes of any size, the ids (lowest free in
// 512-522, kept for life, reused after a delete), the name rules, and the
// store of an edited list with its spooler forms.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "model/device_description.h"
#include "records/paperlist.h"

// The record from a stored value: exactly 1,002 bytes with a count of 0-10;
// otherwise `out` stays zeroed and the result is 0. Names are held within
// their 36 units (a name without its end is cut at 35 characters); rows
// behind the count are zeroed.
BOOL CustomPaper_FromBytes(const BYTE* data, DWORD size, CustomPaperData* out);

// The lowest id of 512-522 that no row uses; 0 when every id is taken.
WORD CustomPaper_LowestFreeId(const std::vector<CustomPaperEntry>& rows);
// A list holds at most ten papers: Add works while it has fewer.
inline bool CustomPaper_CanAdd(size_t rows) { return rows < size_t(kCustomPaperMaxEntries); }

enum class PaperNameCheck { Free, Empty, Taken };
// Whether `name` may name row `self` of `rows`: not empty or blank, not the
// display name of a paper or output paper of the model, of another row, or
// of a spooler form (`forms`, may be none) other than the forms of the
// papers stored before (`registered`, may be none). Compared without regard
// to case.
PaperNameCheck CustomPaper_CheckName(LPCWSTR name, const std::vector<CustomPaperEntry>& rows, size_t self,
                                     const DeviceDescription* desc, const std::vector<std::u16string>* forms,
                                     const CustomPaperData* registered);

// The names of the printer's spooler forms.
std::vector<std::u16string> CustomPaper_FormNames(HANDLE printer);

// The spooler form of an entry: its name, size and printable area; with
// the model's CustomPaperType TYPE3 a paper wider than the machine prints
// gets the printable width from the left edge.
FORM_INFO_1W CustomPaper_Form(const CustomPaperEntry& entry, const DeviceDescription* desc);

// The record of the rows (the first ten).
CustomPaperData CustomPaper_Record(const std::vector<CustomPaperEntry>& rows);

// OK of the dialog: writes the list first; only when that succeeded are the
// spooler forms changed (unless `keepForms`, a host's own context): the
// user forms that the list had at open (`before`: same name and size) are
// deleted and every entry is added as a user form. FALSE when the list was
// not written: nothing else was touched.
BOOL CustomPaper_Store(HANDLE printer, const CustomPaperData& before, const std::vector<CustomPaperEntry>& rows,
                       BOOL keepForms, const DeviceDescription* desc);
