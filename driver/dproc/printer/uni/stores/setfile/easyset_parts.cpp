/*
 * Moves settings between memory and the sections and keys of a settings file, using the same code
 * for both directions. Tables of Field entries tie a key name to a place in a record; Xchg walks
 * them, reading or writing each field and remembering whether anything failed. A section that
 * fails does not stop the ones after it, so a FALSE result can leave some parts already read. The
 * public functions choose which sections take part and hand the last error on through
 * Xchg::Result. An EasySetParts owns its lists, while its oemdev block belongs to whoever set it.
 */
#include "stores/setfile/easyset_parts.h"

#include <vlmplat/spooler.h>
#include <vlmplat/text.h>

#include <cstring>
#include <memory>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/overlay/form_lists.h"
#include "stores/settings/settings.h"
#include "state/state.h"
#include "watermark/watermark_check.h"

namespace {

// How a field is stored in its record.
enum class Kind : BYTE { U8, S16, U16, I32, Text, Ansi };

// One key of a record: the key name (or the text after a row prefix), the
// field's place and width in the record.
struct Field {
  const char16_t* name;
  size_t offset;
  Kind kind;
  size_t size;  // bytes
};

// Offset and width come from the record itself, so a table follows a change of its struct; only
// the kind has to be kept in step by hand. sizeof does not evaluate the null pointer.
#define FIELD(record, name, member, kind) \
  Field { name, offsetof(record, member), Kind::kind, sizeof(static_cast<record*>(nullptr)->member) }

// One exchange: the document, the direction and the failures so far.
struct Xchg {
  SettingFile* doc;
  bool reading;
  bool failed = false;
  DWORD error = 0;

  // Only the latest failure's code is kept, and the exchange goes on after it.
  void Fail(DWORD code) {
    failed = true;
    error = code;
  }
  void Note(BOOL ok) {
    if (!ok) Fail(GetLastError());
  }
  bool Has(LPCWSTR section, LPCWSTR key) const { return SettingFile_HasValue(doc, section, key); }

  // Reads a count key into *out (0 when missing). False when the value lies
  // outside 0..limit: the section fails and its part stays as it was.
  bool Count(LPCWSTR section, LPCWSTR key, DWORD limit, DWORD* out) {
    LONG value = 0;
    *out = 0;
    if (!Has(section, key)) return true;
    if (!SettingFile_ReadInt(doc, section, key, &value)) {
      Fail(GetLastError());
      return false;
    }
    // The limit itself is allowed: with a limit of 12, the value 12 passes while 13 and -1 fail.
    if (value < 0 || DWORD(value) > limit) {
      Fail(ERROR_INVALID_DATA);
      return false;
    }
    *out = DWORD(value);
    return true;
  }

  // Carries a DWORD as a signed number: 0xFFFFFFFF is handed to the file as -1. On reading, a
  // missing key leaves *value alone.
  void Int(LPCWSTR section, LPCWSTR key, DWORD* value) {
    if (!reading) return Note(SettingFile_WriteInt(doc, section, key, LONG(*value)));
    LONG v = 0;
    if (!Has(section, key)) return;
    if (SettingFile_ReadFieldInt(doc, section, key, 4, FALSE, &v))
      *value = DWORD(v);
    else
      Fail(GetLastError());
  }

  // One field of a record at `base`.
  void Exchange(LPCWSTR section, LPCWSTR key, BYTE* base, const Field& f) {
    BYTE* at = base + f.offset;
    if (!reading) {
      switch (f.kind) {
        case Kind::Text: {
          // The buffer has one more zeroed character than the widest field it can take, 520, so a
          // field filled to its end still gets a terminator. A Text field must therefore not be
          // wider than 1040 bytes.
          WCHAR text[521] = {};
          memcpy(text, at, f.size);
          return Note(SettingFile_WriteString(doc, section, key, text));
        }
        case Kind::Ansi: {
          char text[200] = {};
          memcpy(text, at, f.size);
          return Note(SettingFile_WriteAnsiString(doc, section, key, text));
        }
        default: {
          LONG v = 0;
          if (f.kind == Kind::U8) v = *at;
          // The kind decides how the same two bytes are understood: FE FF becomes -2 as S16 but
          // 65534 as U16.
          if (f.kind == Kind::S16) v = SHORT(at[0] | at[1] << 8);
          if (f.kind == Kind::U16) v = WORD(at[0] | at[1] << 8);
          if (f.kind == Kind::I32) memcpy(&v, at, 4);
          return Note(SettingFile_WriteInt(doc, section, key, v));
        }
      }
    }
    // A value its field cannot hold as the file gives it is refused, never
    // cut to fit: the field stays as it was and the section fails.
    if (!Has(section, key)) return;
    switch (f.kind) {
      case Kind::Text: {
        WCHAR text[521] = {};
        // The value goes to a local buffer first, so a refused text does not reach the record. The
        // limit is in characters here: a 64-byte field passes 32.
        if (!SettingFile_ReadFieldString(doc, section, key, text, DWORD(f.size / sizeof(WCHAR))))
          return Fail(GetLastError());
        // The whole field is replaced, so nothing of the old value stays behind a shorter text.
        memcpy(at, text, f.size);
        return;
      }
      case Kind::Ansi: {
        char text[200] = {};
        if (!SettingFile_ReadFieldAnsiString(doc, section, key, text, DWORD(f.size))) return Fail(GetLastError());
        memcpy(at, text, f.size);
        return;
      }
      default: {
        LONG v = 0;
        const DWORD bytes = f.kind == Kind::U8 ? 1 : f.kind == Kind::I32 ? 4 : 2;
        if (!SettingFile_ReadFieldInt(doc, section, key, bytes, f.kind == Kind::S16, &v)) return Fail(GetLastError());
        memcpy(at, &v, bytes);  // low bytes, little-endian
        return;
      }
    }
  }

  void Fields(LPCWSTR section, BYTE* base, const Field* fields, size_t count) {
    for (size_t i = 0; i < count; ++i) Exchange(section, fields[i].name, base, fields[i]);
  }

  // The fields of row `n` (1-based) under keys built from `keyFormat`: one
  // %u for the row number, then %s for the field name; without a format the
  // key is the field name followed by the row number.
  void Row(LPCWSTR section, LPCWSTR keyFormat, DWORD n, BYTE* base, const Field* fields, size_t count) {
    // The format WMInfo%u.%s with row 2 and the field szKey gives WMInfo2.szKey; without a format,
    // PaperSize of row 2 gives PaperSize2.
    for (size_t i = 0; i < count; ++i) {
      WCHAR key[96];
      if (keyFormat)
        VlmFormatW(key, 96, keyFormat, n, fields[i].name);
      else
        VlmFormatW(key, 96, u"%s%u", fields[i].name, n);
      Exchange(section, key, base, fields[i]);
    }
  }

  // On success the last error is set back to the value from before the exchange, so codes left by
  // calls along the way do not show to the caller.
  BOOL Result(DWORD entryError) const {
    if (failed) {
      SetLastError(error);
      return FALSE;
    }
    SetLastError(entryError);
    return TRUE;
  }
};

template <typename T>
T* NewRows(DWORD count) {
  // Zeroed memory matters: a key the file lacks leaves its field at 0 or empty. A count of 0 still
  // asks for one row, so null means that the allocation failed.
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * (count ? count : 1)));
}

template <typename T>
void FreeRows(T*& rows) {
  // Clears the caller's pointer as well, so a second call on it does nothing.
  if (rows) GlobalFree(rows);
  rows = nullptr;
}

// ---- 1: DriverInfo, EasySetName -------------------------------------------------------

const Field kDriverInfo[] = {
    FIELD(EasySetHeader, u"model", model, Text),        FIELD(EasySetHeader, u"version", version, Text),
    FIELD(EasySetHeader, u"versionnum", versionnum, I32), FIELD(EasySetHeader, u"system", system, Text),
    FIELD(EasySetHeader, u"language", language, Text),
};
// The magic, the restore items, the icon fields and textLength are in neither header table, so
// exchanging the tables leaves them as the caller set them.
const Field kEasySetName[] = {
    FIELD(EasySetHeader, u"name", name, Text),
    FIELD(EasySetHeader, u"comment", comment, Text),
};

// ---- 4: per-page lists ----------------------------------------------------------------

const Field kInterSheetPage[] = {
    FIELD(InterSheetPage, u"szPageNumber", szPageNumber, Text),
    FIELD(InterSheetPage, u"nPrintType", nPrintType, I32),
    FIELD(InterSheetPage, u"nPaperSource", nPaperSource, I32),
    FIELD(InterSheetPage, u"nStaple", nStaple, S16),
    FIELD(InterSheetPage, u"nHolePunch", nHolePunch, S16),
    FIELD(InterSheetPage, u"fgStapleEnd", fgStapleEnd, I32),
    FIELD(InterSheetPage, u"fgUseTabPaper", fgUseTabPaper, I32),
    FIELD(InterSheetPage, u"TabText.szText", TabText.szText, Text),
    FIELD(InterSheetPage, u"TabText.nTabPos", TabText.nTabPos, I32),
    FIELD(InterSheetPage, u"TabText.nOrient", TabText.nOrient, I32),
    FIELD(InterSheetPage, u"TabText.nPositionV", TabText.nPositionV, I32),
    FIELD(InterSheetPage, u"TabText.nPositionH", TabText.nPositionH, I32),
    FIELD(InterSheetPage, u"TabText.szFontName", TabText.szFontName, Text),
    FIELD(InterSheetPage, u"TabText.nStyle", TabText.nStyle, I32),
    FIELD(InterSheetPage, u"TabText.dwSize", TabText.dwSize, I32),
    FIELD(InterSheetPage, u"TabText.nRealTabPos", TabText.nRealTabPos, I32),
    FIELD(InterSheetPage, u"nIndex", nIndex, I32),
};
// These fields belong to the list, not to a page, so they are exchanged once per section. The keys
// are file text and need not match the member: TabPaper.sizPaper.cx is kept in TabPaper.cx.
const Field kInterSheetTabPaper[] = {
    FIELD(InterSheetList, u"TabPaper.nPaperSize", TabPaper.nPaperSize, I32),
    FIELD(InterSheetList, u"TabPaper.sizPaper.cx", TabPaper.cx, I32),
    FIELD(InterSheetList, u"TabPaper.sizPaper.cy", TabPaper.cy, I32),
    FIELD(InterSheetList, u"TabPaper.ofsHorzTab", TabPaper.ofsHorzTab, I32),
    FIELD(InterSheetList, u"TabPaper.nNumberOfTab", TabPaper.nNumberOfTab, I32),
    FIELD(InterSheetList, u"TabPaper.nSpaceAbove", TabPaper.nSpaceAbove, I32),
    FIELD(InterSheetList, u"TabPaper.nSpaceBelow", TabPaper.nSpaceBelow, I32),
    FIELD(InterSheetList, u"TabPaper.nGap", TabPaper.nGap, I32),
    FIELD(InterSheetList, u"TabPaper.nTextPosition", TabPaper.nTextPosition, I32),
};
const Field kInterSheetName = FIELD(InterSheetList, u"InterSheetListName", name, Text);

// Handles the sections InterSheet1, InterSheet2 and so on, one for each slot. Writing covers empty
// slots too, so stale content in a section is not left to stand for them; reading builds a new
// list aside and swaps it in at the end.
void XchgInterSheets(Xchg& x, EasySetParts* parts) {
  for (int n = 1; n <= kInterSheetListCount; ++n) {
    WCHAR section[16];
    VlmFormatW(section, 16, u"InterSheet%d", n);
    InterSheetList*& slot = parts->interSheets[n - 1];
    if (!x.reading) {
      InterSheetList empty{};
      InterSheetList* list = slot ? slot : &empty;
      x.Exchange(section, kInterSheetName.name, reinterpret_cast<BYTE*>(list), kInterSheetName);
      // A list without pages counts as 0 whatever its count field says, which keeps the loop below
      // off a null pointer.
      DWORD count = list->pages ? list->count : 0;
      x.Int(section, u"ISPerPageNum", &count);
      for (DWORD p = 0; p < count; ++p)
        x.Row(section, u"ISPerPage%u.%s", p + 1, reinterpret_cast<BYTE*>(&list->pages[p]), kInterSheetPage,
              std::size(kInterSheetPage));
      x.Fields(section, reinterpret_cast<BYTE*>(list), kInterSheetTabPaper, std::size(kInterSheetTabPaper));
      continue;
    }
    // Reading replaces every list; a missing section gives an empty one.
    auto* list = NewRows<InterSheetList>(1);
    if (!list) return x.Fail(GetLastError());
    x.Exchange(section, kInterSheetName.name, reinterpret_cast<BYTE*>(list), kInterSheetName);
    DWORD count = 0;
    if (x.Count(section, u"ISPerPageNum", kMaxInterSheetPages, &count) && count > 0) {
      list->pages = NewRows<InterSheetPage>(count);
      if (!list->pages) {
        // Saved before the free, which may change the last error.
        DWORD err = GetLastError();
        FreeInterSheetList(list);
        return x.Fail(err);
      }
      list->count = count;
      for (DWORD p = 0; p < count; ++p)
        x.Row(section, u"ISPerPage%u.%s", p + 1, reinterpret_cast<BYTE*>(&list->pages[p]), kInterSheetPage,
              std::size(kInterSheetPage));
    }
    x.Fields(section, reinterpret_cast<BYTE*>(list), kInterSheetTabPaper, std::size(kInterSheetTabPaper));
    // The old list goes only after its replacement is complete; a return above leaves this slot
    // and the later ones untouched, while earlier slots already have their new lists.
    FreeInterSheetList(slot);
    slot = list;
  }
}

// ---- 5: overlay forms ----------------------------------------------------------------

const Field kHostForm[] = {FIELD(OverlayFormRow, u"szPath", szPath, Text)};
const Field kDeviceForm[] = {
    FIELD(OverlayFormRow, u"szFname", Device.szFname, Ansi),
    FIELD(OverlayFormRow, u"szFormName", Device.szFormName, Ansi),
    FIELD(OverlayFormRow, u"dwSrcType", Device.dwSrcType, I32),
};


// Exchanges a list section: its count key and rows of `fields`. Reading
// replaces the list only when the count key is present, or always when
// `alwaysReplace` (a missing count then gives no list).
template <typename T>
void XchgList(Xchg& x, LPCWSTR section, LPCWSTR countKey, LPCWSTR rowFormat, T*& rows, DWORD& count, DWORD limit,
              const Field* fields, size_t fieldCount, bool alwaysReplace) {
  // A null list is written as a count of 0, even when count says otherwise.
  if (!x.reading) {
    DWORD n = rows ? count : 0;
    x.Int(section, countKey, &n);
    for (DWORD i = 0; i < n; ++i) x.Row(section, rowFormat, i + 1, reinterpret_cast<BYTE*>(&rows[i]), fields, fieldCount);
    return;
  }
  if (!alwaysReplace && !x.Has(section, countKey)) return;
  DWORD n = 0;
  if (!x.Count(section, countKey, limit, &n)) return;
  T* fresh = nullptr;
  if (n > 0) {
    fresh = NewRows<T>(n);
    if (!fresh) return x.Fail(GetLastError());
    for (DWORD i = 0; i < n; ++i) x.Row(section, rowFormat, i + 1, reinterpret_cast<BYTE*>(&fresh[i]), fields, fieldCount);
  }
  // The old rows are kept until the count was valid and the memory was there. A field refused
  // within a row only sets failed, and the new rows still go in; XchgWatermarkList deals with that
  // by holding on to the old list itself.
  FreeRows(rows);
  rows = fresh;
  count = n;
}

// Host and device forms share the section, the count key and the row prefix; the model decides
// which fields of a row are exchanged. A file that lacks FormListNum leaves the current list in
// place.
void XchgOverlay(Xchg& x, EasySetParts* parts) {
  if (Overlay_ModelKeepsHostForms())
    XchgList(x, u"Overlay", u"FormListNum", u"Form%u.%s", parts->forms, parts->formCount, kMaxOverlayForms, kHostForm,
             std::size(kHostForm), false);
  else
    XchgList(x, u"Overlay", u"FormListNum", u"Form%u.%s", parts->forms, parts->formCount, kMaxOverlayForms,
             kDeviceForm, std::size(kDeviceForm), false);
}

// ---- 6-8: watermarks and their order -------------------------------------------------------

const Field kWatermark[] = {
    FIELD(WatermarkRecord, u"szKey", szKey, Ansi),
    FIELD(WatermarkRecord, u"szWmkTitle", szWmkTitle, Text),
    FIELD(WatermarkRecord, u"szWmkStr", szWmkStr, Text),
    FIELD(WatermarkRecord, u"szFontName", szFontName, Text),
    FIELD(WatermarkRecord, u"nStyle", nStyle, S16),
    FIELD(WatermarkRecord, u"wSize", wSize, U16),
    FIELD(WatermarkRecord, u"crColor", crColor, I32),
    FIELD(WatermarkRecord, u"nAngle", nAngle, S16),
    FIELD(WatermarkRecord, u"ptWmkPos.x", ptWmkPos.x, I32),
    FIELD(WatermarkRecord, u"ptWmkPos.y", ptWmkPos.y, I32),
    FIELD(WatermarkRecord, u"ptStrPOS.x", ptStrPOS.x, I32),
    FIELD(WatermarkRecord, u"ptStrPOS.y", ptStrPOS.y, I32),
    FIELD(WatermarkRecord, u"wFrame", wFrame, U16),
    FIELD(WatermarkRecord, u"bBkGrnd", bBkGrnd, U8),
    FIELD(WatermarkRecord, u"bFstPg", bFstPg, U8),
    FIELD(WatermarkRecord, u"bMultiStamp", bMultiStamp, U8),
};
const Field kOrderRow[] = {
    FIELD(WatermarkOrderEntry, u"szKey", szKey, Ansi),
    FIELD(WatermarkOrderEntry, u"bPublic", bPublic, I32),
    FIELD(WatermarkOrderEntry, u"szName", szName, Text),
};

// A watermark list section. Each record read passes the watermark check: one
// it refuses fails the section (ERROR_INVALID_DATA), with a note naming the
// record, and the list stays as it was.
void XchgWatermarkList(Xchg& x, LPCWSTR section, WatermarkRecord*& rows, DWORD& count, DWORD limit) {
  if (!x.reading)
    return XchgList(x, section, u"WMInfoCnt", u"WMInfo%u.%s", rows, count, limit, kWatermark, std::size(kWatermark),
                    true);
  WatermarkRecord* read = rows;
  DWORD n = count;
  // The list read is a copy until every record of it passed.
  rows = nullptr;
  count = 0;
  // The flag is cleared so that a failure of an earlier section is not taken for one of this list;
  // the last line of the function puts it back.
  const bool failedBefore = x.failed;
  x.failed = false;
  XchgList(x, section, u"WMInfoCnt", u"WMInfo%u.%s", rows, count, limit, kWatermark, std::size(kWatermark), true);
  bool refused = false;
  // Records are checked only when the section was read without a failure, and the first refusal
  // ends the search. The note counts from 1 as the keys do, so rows[2] is reported as WMInfo3.
  for (DWORD i = 0; !x.failed && i < count && !refused; ++i) {
    const WatermarkFault fault = CheckWatermarkRecord(rows[i]);
    if (fault == WatermarkFault::None) continue;
    WCHAR what[96];
    VlmFormatW(what, 96, u"The watermark WMInfo%u.* of the section [%s]", unsigned(i + 1), section);
    NoteWatermarkFault(what, fault, u"was not read");
    refused = true;
  }
  // A failure of either sort throws the new rows away and puts the old pointer and count back
  // together; otherwise the old rows are freed. On each path one list is released and the other
  // kept.
  if (x.failed || refused) {
    FreeRows(rows);
    rows = read;
    count = n;
    if (refused) x.Fail(ERROR_INVALID_DATA);
  } else {
    FreeRows(read);
  }
  x.failed = x.failed || failedBefore;
}

void XchgUserWatermarks(Xchg& x, EasySetParts* parts) {
  XchgWatermarkList(x, u"Watermark_Private", parts->userWatermarks, parts->userWatermarkCount, kMaxUserWatermarks);
}
void XchgSharedWatermarks(Xchg& x, EasySetParts* parts) {
  XchgWatermarkList(x, u"Watermark_Public", parts->sharedWatermarks, parts->sharedWatermarkCount,
                    kMaxSharedWatermarks);
}
// Unlike the two watermark lists, the order survives a file without its count key.
void XchgWatermarkOrder(Xchg& x, EasySetParts* parts) {
  XchgList(x, u"Watermark_Order", u"WMOrderCnt", u"WMOrder%u.%s", parts->order, parts->orderCount,
           kMaxWatermarkOrder, kOrderRow, std::size(kOrderRow), false);
}

// ---- 9-13: the printer-wide options ---------------------------------------------------------

void XchgDeviceOption(Xchg& x, DevOption& option) {
  DWORD count = option.OptionCount;
  if (x.reading) {
    if (!x.Has(u"DeviceOption", u"OptionCount")) {
      // A file may give single options without a count. The count already in memory then says how
      // many to look for, and one above the maximum means none.
      count = option.OptionCount <= DEVOPTION_MAX_OPTIONS ? option.OptionCount : 0;
    } else {
      if (!x.Count(u"DeviceOption", u"OptionCount", DEVOPTION_MAX_OPTIONS, &count)) return;
      option.OptionCount = count;
    }
  } else {
    if (count > DEVOPTION_MAX_OPTIONS) count = DEVOPTION_MAX_OPTIONS;
    x.Int(u"DeviceOption", u"OptionCount", &count);
  }
  for (DWORD u = 0; u < count; ++u) {
    WCHAR key[16];
    VlmFormatW(key, 16, u"Option%u", u + 1);
    // OptionIndex[0] goes under the key Option1; on reading, an option the file lacks keeps its
    // old value.
    x.Int(u"DeviceOption", key, &option.OptionIndex[u]);
  }
}

const Field kTrayRow[] = {
    FIELD(DevOptionTray, u"PaperSize", paperId, S16),      FIELD(DevOptionTray, u"PaperDir", trayFlag, S16),
    FIELD(DevOptionTray, u"PaperType", mediaType, S16),    FIELD(DevOptionTray, u"PaperWeight", mediaWeight, S16),
    FIELD(DevOptionTray, u"PaperColor", mediaColor, S16),  FIELD(DevOptionTray, u"PaperPrePunched", prePunched, U8),
};

void XchgTrays(Xchg& x, DevOption& option) {
  // Trays are numbered from 1 in the file and have no count key: their number is fixed, and a tray
  // the file does not mention keeps its values.
  for (DWORD d = 0; d < DEVOPTION_TRAY_COUNT; ++d)
    x.Row(u"SourceTraySetting", nullptr, d + 1, reinterpret_cast<BYTE*>(&option.InTrayInfo[d]), kTrayRow,
          std::size(kTrayRow));
}

const Field kAcquisition[] = {
    FIELD(DevOption, u"AutoAcquisition", AutoAcquisition, S16),
    FIELD(DevOption, u"CustomAcquisition", CustomAcquisition, U8),
};
// The width is spelled out as 128 bytes, that is 64 UTF-16 units; the assertion below stops the
// build if the member no longer ends where OptionCount starts.
const Field kIPAddress = Field{u"IPAddress", offsetof(DevOption, IPAddress), Kind::Text, 128};
static_assert(offsetof(DevOption, IPAddress) + 128 == offsetof(DevOption, OptionCount));

constexpr WCHAR kCredentialKey[] = u"QuorAPIDrvUserPass";

// Hexadecimal text of the stored record, written only on request.
void WriteCredential(Xchg& x, HANDLE printer, const EasySetParts* parts) {
  DrvUserPassRecord record{};
  if (!QAPI_GetDrvUserPass(printer, &record)) record = {};
  if (record.count < 0 || record.count > SHORT(kDrvUserPassBytes)) return;  // has no room in the key
  WCHAR text[2 * kDrvUserPassBytes + 1] = {};
  static const char16_t kHex[] = u"0123456789ABCDEF";
  for (int i = 0; i < record.count; ++i) {
    // High half first: the byte 4F becomes the characters 4 and F. The zeroed buffer has room for
    // two digits per byte and the terminator.
    text[2 * i] = kHex[record.password[i] >> 4];
    text[2 * i + 1] = kHex[record.password[i] & 15];
  }
  (void)parts;
  x.Note(SettingFile_WriteString(x.doc, u"AcquistionSetting", kCredentialKey, text));
}

// Returns -1 for anything but a hexadecimal digit. Both cases are taken, although WriteCredential
// produces upper case only.
int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Text that is not a whole number of hexadecimal pairs fails the key and
// leaves the stored credential alone; valid text is staged in the record.
void ReadCredential(Xchg& x, EasySetParts* parts) {
  if (!x.Has(u"AcquistionSetting", kCredentialKey)) return;
  WCHAR text[148] = {};
  if (!SettingFile_ReadString(x.doc, u"AcquistionSetting", kCredentialKey, text, 148)) return x.Fail(GetLastError());
  int n = lstrlenW(text);
  // 4F5 fails for its odd length, while 4F5A gives two bytes. The record is filled locally, so
  // parts changes only after the last digit has passed.
  if (n % 2 || n / 2 > int(kDrvUserPassBytes)) return x.Fail(ERROR_INVALID_DATA);
  DrvUserPassRecord record{};
  for (int i = 0; i < n / 2; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return x.Fail(ERROR_INVALID_DATA);
    record.password[i] = BYTE(hi << 4 | lo);
  }
  record.count = SHORT(n / 2);
  parts->deviceCredential = record;
  // The flag tells EasySetParts_StoreDeviceCredential that there is something to store; nothing is
  // sent to the printer here.
  parts->deviceCredentialRead = TRUE;
}

void XchgAcquisition(Xchg& x, HANDLE printer, EasySetParts* parts) {
  BYTE* base = reinterpret_cast<BYTE*>(&parts->devOption);
  x.Fields(u"AcquistionSetting", base, kAcquisition, std::size(kAcquisition));
  x.Exchange(u"AcquistionSetting", kIPAddress.name, base, kIPAddress);
  if (x.reading)
    ReadCredential(x, parts);
  else if (parts->exportDeviceCredential)
    WriteCredential(x, printer, parts);
}

const Field kInitialSetting[] = {
    FIELD(DevOption, u"EMFSpool", EMFSpool, S16),
    FIELD(DevOption, u"DisplayConstMsg", DisplayConstMsg, S16),
    FIELD(DevOption, u"UseServerForm", UseServerForm, S16),
    FIELD(DevOption, u"FirstSheetAll", FirstSheetAll, S16),
    FIELD(DevOption, u"HardSecurityMode", HardSecurityMode, S16),
};
const Field kTellarex[] = {FIELD(DevOption, u"Tellarex", Tellarex, U8)};

// ---- 14: custom papers -----------------------------------------------------------------

const Field kCustomPaper[] = {
    FIELD(CustomPaperEntry, u"name", name, Text),
    FIELD(CustomPaperEntry, u"width", width, I32),
    FIELD(CustomPaperEntry, u"length", length, I32),
    FIELD(CustomPaperEntry, u"image%d.left", printableLeft, I32),
    FIELD(CustomPaperEntry, u"image%d.top", printableTop, I32),
    FIELD(CustomPaperEntry, u"image%d.right", printableRight, I32),
    FIELD(CustomPaperEntry, u"image%d.bottom", printableBottom, I32),
    FIELD(CustomPaperEntry, u"paper", paperId, S16),
    FIELD(CustomPaperEntry, u"unit", unit, S16),
};

void XchgCustomPapers(Xchg& x, CustomPaperData& papers) {
  DWORD count = 0;
  if (x.reading) {
    if (x.Has(u"CustomPaper", u"PaperCount")) {
      if (!x.Count(u"CustomPaper", u"PaperCount", kCustomPaperMaxEntries, &count)) return;
      papers.count = SHORT(count);
    } else {
      // Without a count key the rows are still looked for, up to the count in memory, so a file
      // can change single papers.
      count = papers.count >= 0 && papers.count <= SHORT(kCustomPaperMaxEntries) ? DWORD(papers.count) : 0;
    }
  } else {
    count = papers.count >= 0 && papers.count <= SHORT(kCustomPaperMaxEntries) ? DWORD(papers.count) : 0;
    DWORD written = DWORD(LONG(papers.count));
    x.Int(u"CustomPaper", u"PaperCount", &written);
  }
  for (DWORD d = 0; d < count; ++d) {
    BYTE* row = reinterpret_cast<BYTE*>(&papers.entries[d]);
    for (const Field& f : kCustomPaper) {
      // "image%d.left" carries the row number inside; the others end with it.
      WCHAR key[32];
      bool numberInside = false;
      // A percent sign marks a name that is itself a format. For row 2, image%d.left becomes
      // image2.left and width becomes width2.
      for (const char16_t* c = f.name; *c; ++c) numberInside |= *c == u'%';
      if (numberInside)
        VlmFormatW(key, 32, f.name, d + 1);
      else
        VlmFormatW(key, 32, u"%s%u", f.name, d + 1);
      x.Exchange(u"CustomPaper", key, row, f);
    }
  }
}

void XchgOemDev(Xchg& x, EasySetParts* parts, int mode, const BYTE* restoreItems, const FixSettingRecord* fix) {
  // A missing block is recorded as a failure, yet the callers still exchange the sections after
  // this one.
  if (!parts->oemdev) return x.Fail(ERROR_INVALID_PARAMETER);
  x.Note(SettingFile_XchgOEMDEV(x.doc, parts->oemdev, x.reading ? kSettingXchgRead : kSettingXchgWrite, mode,
                                restoreItems, fix));
}

void XchgHeaderSections(Xchg& x, const EasySetHeader* defaults, EasySetHeader* header, BOOL* usedDefault) {
  BYTE* base = reinterpret_cast<BYTE*>(header);
  x.Fields(u"DriverInfo", base, kDriverInfo, std::size(kDriverInfo));
  x.Fields(u"EasySetName", base, kEasySetName, std::size(kEasySetName));
  if (usedDefault) *usedDefault = FALSE;
  if (!x.reading || !defaults) return;
  // Defaults fill only texts that are still empty after reading, each on its own, and the flag
  // reports that at least one was used. The numbers 32 and 256 are the field lengths, terminator
  // included.
  if (!header->name[0] && defaults->name[0]) {
    lstrcpynW(header->name, defaults->name, 32);
    if (usedDefault) *usedDefault = TRUE;
  }
  if (!header->comment[0] && defaults->comment[0]) {
    lstrcpynW(header->comment, defaults->comment, 256);
    if (usedDefault) *usedDefault = TRUE;
  }
}

bool IsMonoPrinter(HANDLE printer) {
  DWORD needed = 0;
  // This call has no buffer and serves to learn the size; the second one fills it. When either
  // gives nothing, the printer counts as not mono.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::unique_ptr<BYTE[]> buffer(new BYTE[needed]);
  if (!GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return false;
  return IsMonoDriverName(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get())->pDriverName);
}

// The static per-page list table: rows "PerPageList1" to "PerPageList10"
// with ids 1 to 10, their names localised from the description's section of
// the same name as the Per Page Setting dialog's.
constexpr char kPerPageListTable[] = "PerPageSetting";

}  // namespace

// The zeroed block starts with no lists and no oemdev; the caller must set oemdev before an
// exchange of the parts, or that section fails.
EasySetParts* EasySetParts_New() { return static_cast<EasySetParts*>(GlobalAlloc(GPTR, sizeof(EasySetParts))); }

// Returns the lists to an empty state that can be filled again: pointers and counts are cleared
// together. The header, the device options and the oemdev pointer stay as they are.
void EasySetParts_FreeLists(EasySetParts* parts) {
  if (!parts) return;
  for (InterSheetList*& list : parts->interSheets) {
    FreeInterSheetList(list);
    list = nullptr;
  }
  FreeRows(parts->forms);
  FreeRows(parts->sharedWatermarks);
  FreeRows(parts->userWatermarks);
  FreeRows(parts->order);
  for (ColorProfileRow*& rows : parts->profiles) FreeRows(rows);
  parts->formCount = parts->sharedWatermarkCount = parts->userWatermarkCount = parts->orderCount = 0;
  for (DWORD& n : parts->profileCounts) n = 0;
}

void EasySetParts_Free(EasySetParts* parts) {
  if (!parts) return;
  EasySetParts_FreeLists(parts);
  GlobalFree(parts);
}

BOOL EasySetParts_StoreDeviceCredential(HANDLE printer, const EasySetParts* parts) {
  // Nothing staged counts as success, so this can follow a read that found no credential.
  if (!parts || !parts->deviceCredentialRead) return TRUE;
  return QAPI_SetDrvUserPass(printer, &parts->deviceCredential);
}

BOOL SettingFile_XchgHeader(int direction, SettingFile* doc, const EasySetHeader* defaults, EasySetHeader* header,
                            BOOL* usedDefault) {
  // Taken before the calls below can change it, for Result to put back on success.
  DWORD entryError = GetLastError();
  if (!doc || !header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Xchg x{doc, direction == kSettingXchgRead};
  XchgHeaderSections(x, defaults, header, usedDefault);
  return x.Result(entryError);
}

BOOL SettingFile_ReadHeader(SettingFile* doc, const EasySetHeader* defaults, EasySetHeader* header,
                            BOOL* usedDefault) {
  if (!doc || !header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The field tables have no key for the magic, so it is put in here, which makes the header
  // complete enough to be recognised later.
  memcpy(header->magic, kEasySetMagic, 4);
  return SettingFile_XchgHeader(kSettingXchgRead, doc, defaults, header, usedDefault);
}

BOOL SettingFile_WriteHeader(SettingFile* doc, EasySetHeader* header) {
  return SettingFile_XchgHeader(kSettingXchgWrite, doc, nullptr, header, nullptr);
}

// Exchanges more than a favourite does: the job control value, device options, trays, acquisition
// settings and custom papers as well. The parts must have their oemdev set, and printer is used
// only when the device credential is exported.
BOOL SettingFile_XchgAll(int direction, SettingFile* doc, HANDLE printer, EasySetParts* parts) {
  DWORD entryError = GetLastError();
  if (!doc || !parts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Xchg x{doc, direction == kSettingXchgRead};
  XchgHeaderSections(x, nullptr, &parts->header, nullptr);
  XchgOemDev(x, parts, kSettingModeInstaller, kAllRestoreItems, nullptr);
  x.Int(u"ExcelJobCtrl", u"ExcelJobCtrl", &parts->excelJobCtrl);
  XchgInterSheets(x, parts);
  XchgOverlay(x, parts);
  XchgUserWatermarks(x, parts);
  XchgSharedWatermarks(x, parts);
  XchgWatermarkOrder(x, parts);
  XchgDeviceOption(x, parts->devOption);
  XchgTrays(x, parts->devOption);
  XchgAcquisition(x, printer, parts);
  x.Fields(u"InitialSetting", reinterpret_cast<BYTE*>(&parts->devOption), kInitialSetting, std::size(kInitialSetting));
  x.Fields(u"Tellarex", reinterpret_cast<BYTE*>(&parts->devOption), kTellarex, std::size(kTellarex));
  XchgCustomPapers(x, parts->customPapers);
  return x.Result(entryError);
}

BOOL SettingFile_XchgEasySetParts(EasySetParts* parts, int direction, SettingFile* doc) {
  DWORD entryError = GetLastError();
  if (!doc || !parts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Xchg x{doc, direction == kSettingXchgRead};
  // Exchanging the header tables does not touch restoreItems, so the items tested below are those
  // the caller put in.
  const BYTE* items = parts->header.restoreItems;
  // Writing ignores these tests and stores each section; only reading is selective.
  const bool all = !x.reading;
  XchgHeaderSections(x, nullptr, &parts->header, nullptr);
  XchgOemDev(x, parts, kSettingModeEasySet, items, parts->fixSetting);
  // Item 4 governs the per-page lists, 3 the overlay forms and 5 the watermarks. Shared watermarks
  // need 5 and 6 together, so 6 without 5 reads none; a list left out keeps what parts already
  // has.
  if (all || items[4]) XchgInterSheets(x, parts);
  if (all || items[3]) XchgOverlay(x, parts);
  if (all || items[5]) XchgUserWatermarks(x, parts);
  if (all || (items[5] && items[6])) XchgSharedWatermarks(x, parts);
  if (all || items[5]) XchgWatermarkOrder(x, parts);
  return x.Result(entryError);
}

BOOL SettingFile_WriteEasySetParts(SettingFile* doc, const void*, EasySetParts* parts) {
  return SettingFile_XchgEasySetParts(parts, kSettingXchgWrite, doc);
}

// Builds parts from a stored favourite, first the header copy and then the text. The caller frees
// the result with EasySetParts_Free; block stays the caller's and is written to directly, so it
// may have changed even when the load fails.
EasySetParts* LoadSettingRecordFromText(HANDLE printer, const EasySetHeader* header, LPCWSTR text, OEMDEV* block) {
  if (!header || !text || !block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EasySetParts* parts = EasySetParts_New();
  if (!parts) return nullptr;
  parts->header = *header;
  parts->oemdev = block;
  // The length is in bytes, not characters: a text of 100 UTF-16 units has 200.
  SettingFile* doc = SettingFile_ParseBytes(text, header->textLength);
  if (!doc) {
    DWORD err = GetLastError();
    EasySetParts_Free(parts);
    SetLastError(err);
    return nullptr;
  }
  BOOL ok = SettingFile_XchgEasySetParts(parts, kSettingXchgRead, doc);
  // Saved at once, because the printer query and the frees below may change it.
  DWORD err = GetLastError();
  // Comes after the reading, so the mono defaults have the last word over what the text put into
  // the block.
  if (IsMonoPrinter(printer)) ApplyMonoDefaults(block);
  SettingFile_Free(doc);
  if (!ok) {
    EasySetParts_Free(parts);
    SetLastError(err);
    return nullptr;
  }
  SetLastError(err);
  return parts;
}

// A list that has a name is taken as set up and is left unchanged with FALSE, as is null. TRUE
// means that the name and the tab paper were both filled.
BOOL InterSheetList_SetDefaults(InterSheetList* list, int number) {
  if (!list || list->name[0]) return FALSE;
  // A row the description leaves unnamed shows its key, as every option
  // list shows such a row; the list must not stay unnamed, or each load
  // would put the tab paper back to the defaults.
  const OptionRecord* row = FindOptionById(FindOptionRows(kPerPageListTable), number);
  const LPCWSTR name = row ? OptionDisplayName(row) : nullptr;
  // The 17 counts the terminator, so 16 characters remain for a name; the fallback PerPageList10
  // needs 13.
  if (name && name[0])
    lstrcpynW(list->name, name, 17);
  else
    VlmFormatW(list->name, 17, u"PerPageList%d", number);
  list->TabPaper = GetTabPaperDefaults();
  return TRUE;
}
