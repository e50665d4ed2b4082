// The three kinds of paper a document can print on: the model's papers (its
// paper table), the custom papers stored for the printer ("CustomPaperData",
// ids 512-522) and the spooler's forms that the device can print (id 0x1000
// plus the form's 1-based place in the spooler's whole form list).
//
// Two lists are made of them. The sheet lists (PaperListEntry rows) feed the
// "PaperSize" and "OutPaperSize" setting items; their sizes round form sizes
// up, (x + 99) / 100. The capability form (CapsPaperList) answers the device
// capability queries and the settings merge; its sizes round to nearest,
// (x + 50) / 100, and it lists every custom paper whatever its length.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "layout/layout.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "records/paperlist.h"

struct DevDMode;
struct DevOption;
struct OEMDEV;
struct PaperRow;
struct OutPaperRow;

// ---- stored custom papers ------------------------------------------------------------------

// Zeroes `out` and reads the printer's "CustomPaperData" into it. 1 only when
// the value holds exactly 1,002 bytes with a count of 0-10; otherwise `out`
// stays zeroed and the result is 0 (also for a null buffer).
BOOL GetCustomPaperData(HANDLE printer, CustomPaperData* out);
// Writes the record as REG_BINARY of 1,002 bytes; 1 on success.
BOOL SetCustomPaperData(HANDLE printer, const CustomPaperData* record);

// ---- spooler forms -------------------------------------------------------------------------

// The printer's form list as level 1 records (empty when the enumeration
// fails); form k (0-based) has the paper id kServerFormIdBit + k + 1.
class SpoolerFormList {
 public:
  SpoolerFormList() = default;
  explicit SpoolerFormList(HANDLE printer);
  DWORD size() const { return count_; }
  const FORM_INFO_1W& operator[](DWORD i) const { return reinterpret_cast<const FORM_INFO_1W*>(buffer_.data())[i]; }

 private:
  std::vector<BYTE> buffer_;
  DWORD count_ = 0;
};

// The form test: 1 when the form may be offered for this model; `outFits`
// (when given) receives 1 when the form fits the custom or long-length
// range. `custom` (may be null) holds the custom papers whose names a form
// must not take; `devOption` (may be null) the installed options that set the
// maximum custom length.
BOOL IsFormUsable(const DeviceDescription* desc, const DeviceOptionTable* table, const CustomPaperData* custom,
                  const FORM_INFO_1W& form, DWORD* outFits, const DevOption* devOption);

// ---- sheet lists ---------------------------------------------------------------------------

// A list of PaperListEntry rows and the closing all-zero row, on the process
// heap; free with FreePaperList. `count` leaves the closing row out.
struct PaperList {
  PaperListEntry* entries = nullptr;
  LONG count = 0;
};

// The PaperSize list: model papers, custom papers no longer than the maximum
// custom length (when `custom` is given), then usable forms of `forms` (when
// given; the caller passes them only when UseServerForm is on). An
// allocation failure gives an empty list.
PaperList BuildSheetPaperSizeList(const DeviceDescription* desc, const DeviceOptionTable* table,
                             const DevOption* devOption, const CustomPaperData* custom, const SpoolerFormList* forms);
// The OutPaperSize list: the model's output papers, the custom papers under
// the same length test, then the usable forms of `paperSizeList` that fit the
// custom or long-length range.
PaperList BuildSheetOutPaperSizeList(const DeviceDescription* desc, const DeviceOptionTable* table,
                                const DevOption* devOption, const CustomPaperData* custom,
                                const PaperList& paperSizeList);
void FreePaperList(PaperList* list);

// ---- capability form -------------------------------------------------------------------------

struct CapsPaper {
  LONG id;
  LONG width, length;  // 0.1 mm
  WCHAR name[64];
  bool modelRow;
  LONG margins[4];
};

// Model papers, then the custom papers when a printer is known (`printer`,
// else the OEMDEV's hPrinter) and "CustomPaperData" reads, then the usable
// forms when `devDMode` is given with UseServerForm on and a printer is known.
std::vector<CapsPaper> CollectCapsPapers(const DeviceDescription* desc, const DeviceOptionTable* table,
                                         const OEMDEV* oemdev, const DevDMode* devDMode, HANDLE printer);

// The same positions as the settings merge reads them, without a document
// block: the user-size row keeps its table size (the merge takes the size
// from the application), a stored record whose count runs past its ten
// entries gives those ten, and forms join when `devOption` (may be null)
// allows them. `printer` null: model papers only.
std::vector<CapsPaper> CollectMergePapers(const DeviceDescription* desc, const DeviceOptionTable* table,
                                          const DevOption* devOption, HANDLE printer);
// The position of paper `id` in `papers`, or -1.
LONG FindCapsPaper(const std::vector<CapsPaper>& papers, LONG id);

// The capability form as the settings merge and the capability queries call
// it. `passThrough` is handed on and not interpreted; `printer` may be null.
// All of them need the model record of the library (none: count 0, -1).
LONG DevCaps_GetPaperCount(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode,
                           DWORD passThrough, HANDLE printer);
// The id at `position`; beyond the list the OEMDEV's nPaperSize.
LONG DevCaps_GetPaperId(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD passThrough,
                        LONG position, HANDLE printer);
// The position of paper `id`; -1 when the list has no such paper (a form that
// is not usable is not in the list).
LONG DevCaps_FindPaperIndex(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode,
                            DWORD passThrough, LONG id, HANDLE printer);
// The display name (64 units with the terminator); FALSE beyond the list.
BOOL DevCaps_GetPaperName(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode,
                          DWORD passThrough, LONG position, WCHAR (*outName)[64], HANDLE printer);
// Width and length in 0.1 mm; FALSE beyond the list.
BOOL DevCaps_GetPaperSize(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode,
                          DWORD passThrough, LONG position, LONG* outWidth, LONG* outLength, HANDLE printer);
// The unprintable margins left, top, right, bottom (0.1 mm): the model row's
// for model papers, the model's custom paper margins for every other position.
BOOL DevCaps_GetPaperMargins(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode,
                             DWORD passThrough, LONG position, LONG (*outMargins)[4], HANDLE printer);

// ---- model paper lookups -------------------------------------------------------------------

// FindPaperRow (the model paper row with that id) is the model library's.
// The id of the paper twice as large (the first complete row whose extraName
// is this paper's keyword); forms, custom papers and 256 come back unchanged;
// 0 when none.
inline LONG GetDoubleSizePaperId(LONG id, const DeviceDescription* desc) {
  return layout::DoubleSizePaperId(desc, id);
}
// The paper that comes out: kOutPaperDoubleSize the double-size paper (or the
// paper itself), kOutPaperSameAsInput and kOutPaperAuto the paper, anything
// else `outId` as it is.
inline LONG ResolveOutPaperId(const DeviceDescription* desc, LONG paperId, LONG outId) {
  return layout::ResolveOutPaperId(desc, paperId, outId);
}
LONG GetEffectiveOutPaperId(const DeviceDescription* desc, const OEMDEV* oemdev);
// 1 and the size (0.1 mm) of the paper that comes out, or 0 when its model row is missing.
BOOL GetOutPaperSize(const DeviceDescription* desc, const OEMDEV* oemdev, LONG* outWidth, LONG* outLength);

// Tenths of a millimetre to thousandths of an inch, rounded to the nearest
// and rounded up (a minimum converted up never falls below the range).
inline LONG Mm10ToInch1000(LONG tenths) { return (tenths * 1000 + 127) / 254; }
inline LONG Mm10ToInch1000Ceil(LONG tenths) { return (tenths * 1000 + 253) / 254; }

#pragma pack(push, 1)
// The page paper of a booklet or layout job (172 bytes).
struct BookletPageRecord {
  LONG width;
  LONG length;
  LONG margins[4];
  PaperDotMargins dotMargins[6];
  LONG range3[4];
  DWORD marginsPresent, dotMarginsPresent, range3Present;
};
#pragma pack(pop)
static_assert(sizeof(BookletPageRecord) == 172);
static_assert(offsetof(BookletPageRecord, margins) == 8);
static_assert(offsetof(BookletPageRecord, dotMargins) == 24);
static_assert(offsetof(BookletPageRecord, range3) == 144);
static_assert(offsetof(BookletPageRecord, marginsPresent) == 160);

// The page paper of `paperId`: for forms, custom papers and 256 half the
// sheet (sizOutPaper when `outputSide`, else sizPaper) with the custom
// paper's margins; for a model paper its complete extra values. 1 on
// success; `outKeyword` (32 bytes), `outId`, `outTail` (128 bytes) may be null.
BOOL GetBookletPageRecord(const OEMDEV* oemdev, LONG paperId, BookletPageRecord* out, const DeviceDescription* desc,
                          BOOL outputSide, char* outKeyword, LONG* outId, char* outTail);
// The page paper when the job makes half-size pages (bLayout, bMusenToji, or
// a device booklet); else 0.
BOOL GetBookletPagePaper(const DeviceDescription* desc, const OEMDEV* oemdev, char* outKeyword, LONG* outId,
                         BookletPageRecord* out, char* outTail);
