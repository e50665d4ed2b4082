// The paper list in the form the merge and the public-field update read it:
// positions over the model's paper rows, then the printer's stored custom
// papers, then the usable spooler forms. A snapshot is taken once per call so
// the positions stay the same while one operation works with them.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>
#include <vector>

struct DeviceDescription;
struct DeviceOptionRow;
typedef DeviceOptionRow DeviceOptionTable;
struct DevOption;
struct OEMDEV;
struct OptionRecord;
struct PaperRow;

namespace dmode {

// One position of the list. Sizes and margins in 0.1 mm.
struct PaperPosition {
  LONG id;
  LONG width, length;
  LONG margins[4];     // left, top, right, bottom
  WCHAR name[48];      // display name
};

// "CustomPaperData" printer data: count and ten 100-byte entries.
#define CUSTOM_PAPER_MAX 10
#pragma pack(push, 1)
struct CustomPaperEntry {
  WCHAR name[36];
  LONG width, length;                    // thousandths of a millimetre
  LONG printLeft, printTop, printRight, printBottom;  // printable area coordinates
  WORD id;                               // 512-522
  WORD unit;
};
struct CustomPaperData {
  SHORT count;
  CustomPaperEntry entries[10];
};
#pragma pack(pop)
static_assert(sizeof(CustomPaperEntry) == 100);
static_assert(offsetof(CustomPaperEntry, width) == 72);
static_assert(offsetof(CustomPaperEntry, printLeft) == 80);
static_assert(offsetof(CustomPaperEntry, id) == 96);
static_assert(offsetof(CustomPaperEntry, unit) == 98);
static_assert(sizeof(CustomPaperData) == 1002);
static_assert(offsetof(CustomPaperData, entries) == 2);

// Reads the printer's custom papers; false (and an empty record) when there
// are none or the value is not exactly one record. The stored count is
// bounded to the ten entries the record holds.
bool ReadCustomPapers(HANDLE printer, CustomPaperData* out);

class PaperPositions {
 public:
  // `printer` serves the custom papers and forms (none: model rows only);
  // forms join only when `devOption` is given and allows spooler forms.
  PaperPositions(const DeviceDescription* desc, const DeviceOptionTable* table, const DevOption* devOption,
                 HANDLE printer);

  // Position of the paper `id`, or -1.
  int Find(LONG id) const;
  int Count() const { return static_cast<int>(rows_.size()); }
  const PaperPosition& At(int position) const { return rows_[position]; }

 private:
  std::vector<PaperPosition> rows_;
};

// The model paper row with this id, or none.
const PaperRow* FindPaperRow(const DeviceDescription* desc, LONG id);

// True when the spooler form may be offered (custom, long-length, large or
// table fit, and no clash with a model paper or custom paper name).
// `customNames` holds `customCount` names of 36 units.
bool IsFormUsable(const DeviceDescription* desc, const DeviceOptionTable* table, const DevOption* devOption,
                  const WCHAR (*customNames)[36], int customCount, LONG formWidthUm, LONG formLengthUm,
                  LPCWSTR formName);

}  // namespace dmode
