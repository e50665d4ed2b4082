// The watermark lists of a device context (the shared watermarks of the
// printer data, the user's own ones, and the order the user arranged them
// in), read by the reader the UI library reads them with, and the job's
// watermark taken from them.
#include <vlmplat/text.h>

#include <cstring>
#include <memory>

#include "intake/intake.h"
#include "coremodel/model.h"
#include "model/switches.h"
#include "spool/spool.h"
#include "watermark/watermark_lists.h"

namespace {

bool DriverNameOf(HANDLE printer, WCHAR (&driver)[260]) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
  if (info->pDriverName == nullptr) return false;
  Str_CopyWideTerm(driver, info->pDriverName, 260);
  return true;
}

bool SameTitleAndText(const OemWmkInfo& a, const OemWmkInfo& b) {
  return std::memcmp(a.szWmkTitle, b.szWmkTitle, sizeof a.szWmkTitle) == 0 &&
         std::memcmp(a.szWmkStr, b.szWmkStr, sizeof a.szWmkStr) == 0;
}

// Tells a debugger why the job prints no watermark: the listed record at
// `row` of the order, or (-1) the job's own, fails the check.
void NoteRefusedWatermark(LONG row, WatermarkFault fault) {
  WCHAR what[64] = u"The job's watermark";
  if (row >= 0) VlmFormatW(what, 64, u"The job's watermark (row %d of the list)", int(row + 1));
  NoteWatermarkFault(what, fault, u"is not printed");
}

}  // namespace

void Core_LoadWatermarkList(CorePDEV* p) {
  CoreNative& n = p->native;
  if (n.watermarks != nullptr) return;
  auto* lists = static_cast<StoredWatermarks*>(GlobalAlloc(GPTR, sizeof(StoredWatermarks)));
  // A list that memory cannot hold would leave the job's watermark out, or
  // put another in its place: the document fails instead.
  if (lists == nullptr) {
    Core_FailDocument(p, ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  // Without the driver's name there is no per-user key: the user's own
  // watermarks and order are then missing, the shared ones are read.
  WCHAR driver[260] = {};
  const bool named = DriverNameOf(CorePrinter(p), driver);
  ReadStoredWatermarks(CorePrinter(p), RegistryVendorName, p->printerName, named ? driver : nullptr, lists);
  n.watermarks = lists;
}

JobWatermark Core_SelectWatermark(CorePDEV* p, FullDMode* dm, OemWmkInfo* out) {
  const StoredWatermarks* lists = p->native.watermarks;
  OEMDEV& o = dm->oemdev;
  const DWORD rows = lists != nullptr ? lists->orderCount : 0;
  if (o.wWmkListPos >= rows) o.wWmkListPos = 0;
  if (rows == 0) return JobWatermark::None;
  if (lists->rowFault[o.wWmkListPos] != WatermarkFault::None) return JobWatermark::Damaged;
  const WatermarkRecord* record = StoredWatermarkOfRow(*lists, o.wWmkListPos);
  if (record == nullptr) return JobWatermark::None;
  std::memcpy(out, record, sizeof *out);
  return JobWatermark::Found;
}

void Core_FreeWatermarkList(CorePDEV* p) {
  GlobalFree(p->native.watermarks);
  p->native.watermarks = nullptr;
}

void Core_RefreshJobWatermark(CorePDEV* p, FullDMode* dm) {
  const StoredWatermarks* lists = p->native.watermarks;
  OEMDEV& o = dm->oemdev;
  bool changed = false;
  JobWatermark chosen = JobWatermark::None;
  if (o.bWmk && lists != nullptr && lists->listed) {
    // The watermark the settings chose, wherever the lists now hold it: one
    // no list holds any more (deleted, or its list cut short) prints
    // nothing, never the watermark that took its place in the list.
    WatermarkRecord current;
    std::memcpy(&current, &o.WmkInfo, sizeof current);
    const LONG row = FindChosenWatermarkRow(*lists, current, o.wWmkListPos);
    if (row < 0) {
      NoteWatermarkGone(u"The job's watermark", u"is not printed");
      o.bWmk = 0;
      changed = true;
    } else {
      changed = o.wWmkListPos != WORD(row);
      o.wWmkListPos = WORD(row);
      chosen = lists->rowFault[row] != WatermarkFault::None ? JobWatermark::Damaged : JobWatermark::Found;
      const WatermarkRecord* record = StoredWatermarkOfRow(*lists, DWORD(row));
      // The job's watermark follows the list when the listed record changed,
      // and a built-in one an older build stored without its key becomes
      // the listed record whole.
      if (chosen == JobWatermark::Found && record &&
          (!SameTitleAndText(*record, o.WmkInfo) || (!o.WmkInfo.szKey[0] && record->szKey[0]))) {
        std::memcpy(&o.WmkInfo, record, sizeof *record);
        changed = true;
      }
    }
  } else if (lists != nullptr && lists->orderCount != 0) {
    const WORD before = o.wWmkListPos;
    OemWmkInfo found;
    chosen = Core_SelectWatermark(p, dm, &found);
    // The job's watermark follows the list when the listed record changed.
    if (chosen == JobWatermark::Found && !SameTitleAndText(found, o.WmkInfo)) {
      std::memcpy(&o.WmkInfo, &found, sizeof found);
      changed = true;
    }
    changed = changed || before != o.wWmkListPos;
  }
  // A watermark the check refuses prints nothing, whether it is the listed
  // record the position names or the job's own.
  if (o.bWmk) {
    const bool listed = chosen == JobWatermark::Damaged;
    const WatermarkFault fault = listed ? lists->rowFault[o.wWmkListPos] : CheckWatermarkRecord(o.WmkInfo);
    if (fault != WatermarkFault::None) {
      NoteRefusedWatermark(listed ? LONG(o.wWmkListPos) : -1, fault);
      o.bWmk = 0;
      changed = true;
    }
  }
  if (changed) OemDevStoreChecksum(o);
}
