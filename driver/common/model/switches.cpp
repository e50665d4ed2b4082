/*
 * Fills the feature switches of a DeviceDescription from the key and value rows of the description
 * file, and the vendor name used for the registry from another section. Each switch loader first
 * writes every default and then applies the rows as they are handed over, so a missing file or key
 * leaves defined values. A row goes to the keys with rules of their own first and then to a table
 * that pairs a key with a field and a common rule. LoadFeatureSetting, LoadFeatureSetting2 and
 * LoadMyTabRights go through the same section and pass over keys they do not know. A few rows
 * build on fields set by earlier rows, so row order can matter.
 */
#include "model/switches.h"

#include "model/file_access.h"

#include "datafile/datafile.h"

#include <vlmplat/base.h>

#include <cstring>

using model_io::EqualsNoCase;
using model_io::ForEachKeyValueRow;

namespace {

constexpr const char* kFeatureSetting = "FeatureSetting";
constexpr DWORD kFeatureRowSize = 64;

// How a row's value becomes a switch value.
enum class Rule {
  Enable,              // "Enable" 1, else 0
  DisableOff,          // "Disable" 0, else 1
  DisableKeeps,        // "Disable" 0, else unchanged
  EnableDisableKeeps,  // word 1, "Disable" 0, else unchanged
  EnableSets,          // "Enable" 1, else unchanged
  Driver,              // "Driver" 1, else 0
  Type,                // TYPE<n> gives n (after setting 1 first)
  TypeNoReset,         // TYPE<n> gives n, else unchanged
};

// One table entry ties a key to a LONG field through a member pointer, so a plain switch needs no
// code of its own. The last two members have defaults, which lets the SW macro leave them out.
struct Switch {
  const char* key;
  LONG DeviceDescription::*field;
  Rule rule;
  // Written before the rows are read, so it is also what the "unchanged" rules keep when a row's
  // word is not recognised.
  LONG absent;                  // the value when the key is missing
  const char* word = "Enable";  // the "on" word of EnableDisableKeeps
  LONG maxType = 255;           // highest TYPE<n> recognised
};

// The key is the field's own name turned into text, so renaming a field also changes the key
// looked for in the file. Entries that need another "on" word or a lower type limit are written
// out as Switch{...}.
#define SW(name, rule, absent) Switch{#name, &DeviceDescription::name, Rule::rule, absent}

// The switches of the first loader that follow one of the common rules.
const Switch kFirstSet[] = {
    SW(OHP_Interleave, Enable, 0), SW(PerPageSetting, Enable, 0), SW(PICover, Enable, 0),
    SW(ColorSeparation, Enable, 0), SW(TonerSave, Enable, 0), SW(Point4Character, Enable, 0),
    SW(DiminBarcode, Enable, 0), SW(ImageCompression, Enable, 0), SW(QualityOption, Enable, 0),
    SW(Dnst_TonerSave, Enable, 0), SW(Dnst_DraftPrint, Enable, 0), SW(Smoothing_op, Enable, 0),
    SW(Thinning, Enable, 0), SW(Thinning_op, Enable, 0), SW(EdgeType, Enable, 0),
    SW(EdgeType_op, Enable, 0), SW(ColorAdjustIccProf, Enable, 0), SW(PaperOption1, Enable, 0),
    SW(PaperOption2, Enable, 0), SW(Poster, Enable, 0), SW(MediaTypeDetail, Enable, 0),
    SW(MediaWeight, Enable, 0), SW(MediaColor, Enable, 0), SW(MediaPrePunched, Enable, 0),
    SW(JobOffset, Enable, 0), SW(BoxSave, Enable, 0), SW(Engine2in1, Enable, 0), SW(Chapter, Enable, 0),
    SW(BindingShift, Enable, 0), SW(ImageShift, Enable, 0), SW(ImageShift_SwitchSetup, Enable, 0),
    SW(Staple, Enable, 0), SW(HolePunch, Enable, 0), SW(CenterStaple, Enable, 0),
    SW(CenterErase, Enable, 0), SW(Folding, Enable, 0), SW(AdhesiveBind, Enable, 0), SW(Trim, Enable, 0),
    SW(DivideOutput, Enable, 0), SW(OutputTray, Enable, 0), SW(OutputOrder, Enable, 0),
    SW(PileMode, Enable, 0), SW(Tandem, Enable, 0), SW(PerfectBinding, Enable, 0),
    SW(TABImageShift, Enable, 0), SW(PaperArrangement, Enable, 0), SW(PPS_PaperSrc, Enable, 0),
    SW(PPS_MediaType, Enable, 0), SW(PPS_Staple, Enable, 0), SW(PPS_FinishStapling, Enable, 0),
    SW(PPS_HolePunch, Enable, 0), SW(PPS_TabPaper, Enable, 0), SW(PPS_TabPosition, Enable, 0),
    SW(PPS_InsertPage, Enable, 0), SW(PPS_PunchSetting, Enable, 0), SW(PPS_StapleSetting, Enable, 0),
    SW(HeaderFooter, Enable, 0), SW(NumberDlg_Type, Enable, 0), SW(NumberDlg_Color, Enable, 0),
    SW(HeaderPosition, Enable, 0), SW(FooterPosition, Enable, 0), SW(Overlay, Enable, 0),
    SW(DateTimePage, Enable, 0), SW(GlossyMode, Enable, 0), SW(EMFSpool, Enable, 0),
    SW(AccountTrack, Enable, 0), SW(PaperSourceTraySetting, Enable, 0), SW(PrintPosition, Enable, 0),
    SW(TlrxWebConnect, Enable, 0), SW(TlrxDataAdmin, Enable, 0), SW(TlrxPrnComplete, Enable, 0),
    SW(FirstSheetAll, Enable, 0), SW(ExcelJobCtrl, Enable, 0), SW(RectOutMode, Enable, 0),
    SW(EncryptionKey, Enable, 0), SW(UserData, Enable, 0), SW(AccountTrackSetting, Enable, 0),
    SW(MultiDepartmentMng, Enable, 0), SW(EmailNotify, Enable, 0), SW(TreeDomainName, Enable, 0),
    SW(ExpenseCode, Enable, 0), SW(ExpenseCodePassword, Enable, 0),
    SW(AuthenticationServerSetting, Enable, 0), SW(AuthenticationVerify, Enable, 0),
    SW(InterimAuthenticSetting, Enable, 0), SW(Paper_L_LargerThan_W, Enable, 0),
    SW(PaperMerge, Enable, 0), SW(ConfirmFaxNumber, Enable, 0), SW(UseDeviceLinkProfile, Enable, 0),

    SW(Pattern, Enable, 1), SW(Dlg_MediaType_DevStatus, Enable, 1), SW(MediaTypeInfo, Enable, 1),
    SW(VerifyAuthentic, Enable, 1),

    SW(Separator_HostName, DisableOff, 1), SW(Separator_AccessNum, DisableOff, 1),
    SW(PublicUserAuthentication, DisableOff, 1), SW(BookletCentering, DisableOff, 0),

    SW(BookletPrint, Driver, 0), SW(ImageShiftPrint, Driver, 0), SW(FCoverPrint, Driver, 0),
    SW(BCoverPrint, Driver, 0), SW(OHPPrint, Driver, 0),

    SW(Dlg_ColorSetting, TypeNoReset, 1), SW(ColorProfile_FileName, Type, 1), SW(PageNumberType, Type, 1),
    SW(PrinterOverlay_FileName, Type, 1), SW(PrinterOverlay_MgrType, Type, 0),
    SW(HeaderFooter_DlgType, Type, 0), SW(Watermark_DrawType, Type, 0), SW(Dlg_MediaType, Type, 0),
    SW(CustomPaperType, Type, 0),
};

// The switches of the second loader that follow one of the common rules.
const Switch kSecondSet[] = {
    SW(ChkBlankRatio, Enable, 0), SW(AddDevInfoToRec, Enable, 0), SW(AutoTrapping, Enable, 0),
    SW(BlackOverPrint, Enable, 0), SW(BlackOverPrint_op, Enable, 0), SW(PICover_InsertPage, Enable, 0),

    SW(PrinterOverlay_DLMgr, Enable, 1), SW(ColorSetting_DLMgr, Enable, 1),
    SW(ColorSetting_MngProf, Enable, 1), SW(ColAdj_DLMgr, Enable, 1), SW(ColAdj_MngProf, Enable, 1),

    SW(UserAuthentication_M, DisableOff, 1), SW(ColAdj_Smoothing, DisableOff, 1),

    SW(JobRetention, DisableKeeps, 1), SW(Collate, DisableKeeps, 1), SW(SaveBlankPaper, DisableKeeps, 1),

    SW(OverlayInfoColor, EnableDisableKeeps, 1), SW(DAPI_PrintSupport, EnableDisableKeeps, 0),
    SW(BlackCNRed, EnableDisableKeeps, 0), SW(Img_EdgeEnhance, EnableDisableKeeps, 1),
    SW(Text_EdgeEnhance, EnableDisableKeeps, 1), SW(Graph_EdgeEnhance, EnableDisableKeeps, 1),
    Switch{"DateTimePageColor", &DeviceDescription::DateTimePageColor, Rule::EnableDisableKeeps, 1,
           "TypeColor"},

    SW(UseLongLengthPaper, EnableSets, 0), SW(UseLargeCustomPaper, EnableSets, 0),
    SW(QAPIDriverUserPassword, EnableSets, 0),

    SW(PrintWithBlack, Driver, 0),

    SW(Dlg_EasySet, Type, 1),
    Switch{"SoftOverlay_DlgType", &DeviceDescription::SoftOverlay_DlgType, Rule::Type, 1, "Enable", 2},
};

#undef SW

// A number above the limit counts as no number at all and is not cut down. With a limit of 2,
// "TYPE3" gives 0, and SoftOverlay_DlgType then stays at the 1 that its rule sets first.
LONG ParseTypeUpTo(const char* value, LONG maxType) {
  LONG n = ParseFeatureType(value);
  return n <= maxType ? n : 0;
}

void WriteDefaults(DeviceDescription* desc, const Switch* table, size_t count) {
  for (size_t i = 0; i < count; ++i) desc->*table[i].field = table[i].absent;
}

// Turns one value into the field's new content. The rules differ mainly in what an unknown word
// does: Enable and Driver give 0, DisableOff gives 1, Type gives 1, and the others leave the field
// alone.
void ApplyRule(DeviceDescription* desc, const Switch& sw, const char* value) {
  LONG& field = desc->*sw.field;
  switch (sw.rule) {
    case Rule::Enable: field = EqualsNoCase(value, "Enable") ? 1 : 0; break;
    // Under this rule a key that is present but holds an unknown or empty word switches the
    // feature on. BookletCentering is 0 when its key is missing, yet 1 for any word other than
    // "Disable".
    case Rule::DisableOff: field = EqualsNoCase(value, "Disable") ? 0 : 1; break;
    case Rule::DisableKeeps:
      // "Enable" does nothing here, so it does not undo an earlier row: "Disable" followed by
      // "Enable" for the same key leaves 0.
      if (EqualsNoCase(value, "Disable")) field = 0;
      break;
    case Rule::EnableDisableKeeps:
      // The "on" word comes from the entry. DateTimePageColor waits for "TypeColor", so "Enable"
      // leaves it as it was.
      if (EqualsNoCase(value, sw.word)) field = 1;
      else if (EqualsNoCase(value, "Disable")) field = 0;
      break;
    case Rule::EnableSets:
      if (EqualsNoCase(value, "Enable")) field = 1;
      break;
    case Rule::Driver: field = EqualsNoCase(value, "Driver") ? 1 : 0; break;
    case Rule::Type: {
      // The reset makes a present key count as at least type 1. CustomPaperType is 0 without a
      // row, 1 for "Enable" and 3 for "TYPE3".
      field = 1;
      LONG n = ParseTypeUpTo(value, sw.maxType);
      if (n != 0) field = n;
      break;
    }
    case Rule::TypeNoReset: {
      // Without the reset, an unknown word keeps the value from the defaults or from an earlier
      // row.
      LONG n = ParseTypeUpTo(value, sw.maxType);
      if (n != 0) field = n;
      break;
    }
  }
}

// Applies the first switch of the table whose key is the row's key.
bool ApplyTable(DeviceDescription* desc, const Switch* table, size_t count, const char* key,
                const char* value) {
  for (size_t i = 0; i < count; ++i) {
    // The search ends at the first match, so a key listed twice would have its second entry
    // ignored here, although WriteDefaults would still apply that entry's default.
    if (EqualsNoCase(key, table[i].key)) {
      ApplyRule(desc, table[i], value);
      return true;
    }
  }
  // Not an error: the section also holds keys that belong to the other loaders, which is why the
  // callers ignore this result.
  return false;
}

// n of "<prefix><n>" for n 1 ... 255 written without leading zeros, else 0.
LONG ParseNumbered(const char* value, const char* prefix) {
  // The prefix is compared without regard to ASCII case, and everything behind it has to be the
  // number. 0 can stand for "no match" because the number itself starts at 1.
  size_t prefixLength = std::strlen(prefix);
  for (size_t i = 0; i < prefixLength; ++i) {
    char c = value[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char p = prefix[i];
    if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 'a' + 'A');
    if (c != p) return 0;  // also ends at the terminator of a shorter value
  }
  const char* digits = value + prefixLength;
  size_t length = std::strlen(digits);
  // At most three digits keep n below 1000, so the sum cannot overflow. "TYPE0" and "TYPE05" fail
  // on the leading zero, and "TYPE" alone on its missing digits.
  if (length == 0 || length > 3 || digits[0] == '0') return 0;
  LONG n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
    n = n * 10 + (digits[i] - '0');
  }
  // "TYPE12" builds up as 1, then 1 * 10 + 2 = 12. "TYPE256" passes the length test but gives 0
  // here.
  return n <= 255 ? n : 0;
}

// 1 when the user's default locale is that of country 81.
bool UserLocaleIsCountry81() {
  WCHAR text[16] = {};
  // The country code comes as decimal text. If it cannot be read, the answer is false.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return false;
  text[15] = 0;
  LONG code = 0;
  // Stops at the first character that is not a digit, and once the code has reached 100000, so the
  // LONG cannot overflow.
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && code < 100000; ++p) code = code * 10 + (*p - u'0');
  return code == 81;
}

// The rows of the first loader with a rule of their own; false when the key
// is none of them.
bool ApplyFirstSpecial(DeviceDescription* d, const char* key, const char* value, ModelReader reader) {
  // One key sets two fields. "Driver" sets both, "Disable" clears both, and any other word turns
  // on SeparatePagePrint alone.
  if (EqualsNoCase(key, "SeparatePagePrint")) {
    if (EqualsNoCase(value, "Disable")) {
      d->SeparatePagePrint = 0;
      d->SeparatePageByDriver = 0;
    } else {
      d->SeparatePagePrint = 1;
      d->SeparatePageByDriver = EqualsNoCase(value, "Driver") ? 1 : 0;
    }
  } else if (EqualsNoCase(key, "OHP_Interleave_op")) {
    // Starts from OHP_Interleave as it stands at this moment, so that key's row has to come first
    // for its value to carry over. Words other than "Enable" and "Disable" keep the copied value.
    d->OHP_Interleave_op = d->OHP_Interleave;
    if (EqualsNoCase(value, "Enable")) d->OHP_Interleave_op = 1;
    else if (EqualsNoCase(value, "Disable")) d->OHP_Interleave_op = 0;
  } else if (EqualsNoCase(key, "Dlg_ColorAdjust")) {
    // Both fields are reset, so the result depends on this row alone: "Enable" gives 1 and type 1,
    // "TYPE3" gives 1 and type 3, anything else gives 0 and type 1.
    d->Dlg_ColorAdjust = 0;
    d->Dlg_ColorAdjustType = 1;
    LONG n = ParseFeatureType(value);
    if (EqualsNoCase(value, "Enable")) {
      d->Dlg_ColorAdjust = 1;
    } else if (n != 0) {
      d->Dlg_ColorAdjust = 1;
      d->Dlg_ColorAdjustType = n;
    }
  } else if (EqualsNoCase(key, "Smoothing")) {
    // "Enable_JALocale" depends on the user's locale and is understood for the UiLibrary reader
    // alone. Any other reader gets 0 for it.
    if (EqualsNoCase(value, "Enable")) d->Smoothing = 1;
    else if (reader == ModelReader::UiLibrary && EqualsNoCase(value, "Enable_JALocale"))
      d->Smoothing = UserLocaleIsCountry81() ? 1 : 0;
    else d->Smoothing = 0;
  } else if (EqualsNoCase(key, "ColorProfileSource")) {
    d->ColorProfileSource = EqualsNoCase(value, "QuorAPI") ? 1 : 0;
  } else if (EqualsNoCase(key, "ChapterMaxCnt")) {
    // Numbers outside 31 to 99 fall back to 30 and are not cut to the nearest limit, so "100"
    // gives 30, not 99.
    d->ChapterMaxCnt = 30;
    LONG n = DataFile_ParseInt(value);
    if (value[0] != 0 && n >= 31 && n <= 99) d->ChapterMaxCnt = n;
  } else if (EqualsNoCase(key, "BindingEdge")) {
    d->BindingEdge = EqualsNoCase(value, "4Bind") ? 1 : 0;
  } else if (EqualsNoCase(key, "PPS_TabPaperSetting")) {
    // "TYPE3" stores 3, and "Enable" means the same as "TYPE1".
    if (EqualsNoCase(value, "Enable")) d->PPS_TabPaperSetting = 1;
    else d->PPS_TabPaperSetting = ParseFeatureType(value);  // "Disable" and any other word: 0
  } else if (EqualsNoCase(key, "CopyProtect")) {
    // The "Driver" value 256 lies above the highest number a TYPE<n> word can give, so it cannot
    // be mistaken for a type. "TYPE2" is the one type word accepted here.
    if (EqualsNoCase(value, "Enable")) d->CopyProtect = 1;
    else if (EqualsNoCase(value, "Driver")) d->CopyProtect = 256;
    else if (EqualsNoCase(value, "TYPE2")) d->CopyProtect = 2;
    else d->CopyProtect = 0;
  } else if (EqualsNoCase(key, "HeaderFooterNumber")) {
    // The two fields exclude each other, and any other word clears both.
    d->HeaderFooterNumberHF = EqualsNoCase(value, "HeaderFooter") ? 1 : 0;
    d->HeaderFooterNumberNum = EqualsNoCase(value, "Number") ? 1 : 0;
  } else if (EqualsNoCase(key, "CopyProtect_DlgType")) {
    // A present key gives at least 1, while a missing one leaves the default 0. "DriverTYPE3"
    // stores 3 and also sets CopyProtectDriverDlg; "TYPE3" stores just the 3.
    d->CopyProtect_DlgType = 1;
    LONG n = ParseNumbered(value, "DriverTYPE");
    if (n != 0) {
      d->CopyProtect_DlgType = n;
      d->CopyProtectDriverDlg = 1;
    } else if ((n = ParseFeatureType(value)) != 0) {
      d->CopyProtect_DlgType = n;
    }
  } else if (EqualsNoCase(key, "DateTimePage_DlgType")) {
    d->DateTimePage_DlgType = 1;
    LONG n = ParseFeatureType(value);
    if (n != 0) d->DateTimePage_DlgType = n;
    // Type 2 lowers both upper limits from 99999 to 9999. Other types leave the ranges as they
    // are.
    if (d->DateTimePage_DlgType == 2) {
      d->PageNumStartPageMax = 9999;
      d->PageNumStartPageMin = 1;
      d->DPEPageNumStartNumMax = 9999;
      d->DPEPageNumStartNumMin = 1;
    }
  } else if (EqualsNoCase(key, "VLPJLVer")) {
    d->VLPJLVer = 0;
    LONG n = DataFile_ParseInt(value);
    if (value[0] != 0 && n > 0) d->VLPJLVer = n;
  } else if (EqualsNoCase(key, "PPS_LVEditLines")) {
    LONG n = DataFile_ParseInt(value);
    // Unlike ChapterMaxCnt, this value is cut to its limits: 5 becomes 20, 300 becomes 256 and 100
    // stays.
    d->PPS_LVEditLines = n < 20 ? 20 : (n > 256 ? 256 : n);
  } else if (EqualsNoCase(key, "PaperMergeSize")) {
    // The value field holds at most 32 bytes; the copy always ends in a NUL
    // because the record's field is longer and zeroed behind it.
    std::memset(d->PaperMergeSize, 0, sizeof d->PaperMergeSize);
    // The copy takes no terminator along, so the clearing before it matters: without it, "A4" over
    // the default "UserPaper" would read "A4erPaper".
    std::memcpy(d->PaperMergeSize, value, std::strlen(value) < 32 ? std::strlen(value) : 32);
    d->PaperMergeSize[sizeof d->PaperMergeSize - 1] = 0;
  } else if (EqualsNoCase(key, "PaperMergeRange")) {
    d->PaperMergeRange = DataFile_ParseInt(value);
  } else if (EqualsNoCase(key, "UserAuthentication")) {
    d->UserAuthentication = EqualsNoCase(value, "Enable") ? 1 : 0;
    // Both fields start out equal from the one row; no key handled here sets
    // UserAuthenticationSetting by itself.
    d->UserAuthenticationSetting = d->UserAuthentication;
  } else {
    return false;
  }
  return true;
}

// Handles the second loader's keys with rules of their own and returns false for all others, so
// that the caller goes on to the table.
bool ApplySecondSpecial(DeviceDescription* d, const char* key, const char* value) {
  if (EqualsNoCase(key, "SelectColorUI")) {
    // There is no final else, so an unknown word keeps the default 1 or what an earlier row set.
    if (EqualsNoCase(value, "ComboBox")) d->SelectColorUI = 1;
    else if (EqualsNoCase(value, "RadioButton")) d->SelectColorUI = 2;
  } else if (EqualsNoCase(key, "Overlay_DlgType")) {
    if (EqualsNoCase(value, "SoftOverlay")) d->Overlay_DlgType = 1;
    else if (EqualsNoCase(value, "PrinterOverlay")) d->Overlay_DlgType = 0;
    else if (EqualsNoCase(value, "SoftAndPrinter2Overlay")) d->Overlay_DlgType = 2;
  } else if (EqualsNoCase(key, "Overlay_Shared")) {
    // Needs both dialog types to be 2 already. They start at 1, so the rows "Overlay_DlgType" and
    // "SoftOverlay_DlgType" have to come before this one; otherwise the result is 0.
    d->Overlay_Shared =
        (EqualsNoCase(value, "Enable") && d->Overlay_DlgType == 2 && d->SoftOverlay_DlgType == 2) ? 1 : 0;
  } else if (EqualsNoCase(key, "SeparatePage_Type")) {
    // "DriverTYPE4" and "TYPE4" both store 4. Which of the two forms was used is not kept, unlike
    // with CopyProtect_DlgType.
    d->SeparatePage_Type = 1;
    LONG n = ParseNumbered(value, "DriverTYPE");
    if (n == 0) n = ParseFeatureType(value);
    if (n != 0) d->SeparatePage_Type = n;
  } else {
    return false;
  }
  return true;
}

// Maps each rights key to its BYTE field. The three "Open" rights also have a second field that
// receives the same value, and code using the table has to check for a null `asRead`.
const struct {
  const char* key;
  BYTE DeviceDescription::*field;
  BYTE DeviceDescription::*asRead;  // the copy kept as read, or none
} kMyTabRights[] = {
    {"MyTab_Open", &DeviceDescription::MyTab_Open, &DeviceDescription::MyTab_OpenAsRead},
    {"MyTab_Open_Client", &DeviceDescription::MyTab_Open_Client, &DeviceDescription::MyTab_Open_ClientAsRead},
    {"MyTab_Open_User", &DeviceDescription::MyTab_Open_User, &DeviceDescription::MyTab_Open_UserAsRead},
    {"MyTab_Edit", &DeviceDescription::MyTab_Edit, nullptr},
    {"MyTab_Edit_Client", &DeviceDescription::MyTab_Edit_Client, nullptr},
    {"MyTab_Edit_User", &DeviceDescription::MyTab_Edit_User, nullptr},
};

}  // namespace

LONG ParseFeatureType(const char* value) {
  // ParseNumbered reads its argument without a check, so null is caught here. The result is 1 to
  // 255, or 0 for anything that is not TYPE<n>.
  if (value == nullptr) return 0;
  return ParseNumbered(value, "TYPE");
}

void LoadFeatureSetting(DeviceDescription* d, DataFile* file, ModelReader reader) {
  if (d == nullptr) return;
  // The defaults come before the check for a missing file, so the record is filled in even when
  // there is nothing to read.
  WriteDefaults(d, kFirstSet, sizeof kFirstSet / sizeof kFirstSet[0]);
  // Fields set by ApplyFirstSpecial are not in the table, so WriteDefaults does not reach them. A
  // new key with its own rule needs its default in this block.
  d->SeparatePagePrint = 0;
  d->SeparatePageByDriver = 0;
  d->OHP_Interleave_op = 0;
  d->Dlg_ColorAdjust = 0;
  d->Dlg_ColorAdjustType = 1;
  d->reserved1 = 0;
  d->Smoothing = 0;
  d->ColorProfileSource = 0;
  d->reserved2 = 1;
  d->ChapterMaxCnt = 30;
  d->BindingEdge = 0;
  d->PPS_TabPaperSetting = 0;
  d->CopyProtect = 0;
  d->CopyProtectDriverDlg = 0;
  d->HeaderFooterNumberHF = 0;
  d->HeaderFooterNumberNum = 0;
  // 0 marks a missing key here, because a row for it gives at least 1. The same holds for
  // DateTimePage_DlgType below.
  d->CopyProtect_DlgType = 0;
  d->DateTimePage_DlgType = 0;
  d->UserAuthentication = 0;
  d->UserAuthenticationSetting = 0;
  d->reserved4 = 0;
  d->reserved5 = 0;
  d->FixSecurePrintMode = 0;
  d->reserved6 = 0;
  d->reserved7 = 0;
  d->VLPJLVer = 0;
  d->PPS_LVEditLines = 20;
  std::memset(d->PaperMergeSize, 0, sizeof d->PaperMergeSize);
  // Copies the nine letters; the terminator is already there from the clearing above.
  std::memcpy(d->PaperMergeSize, "UserPaper", 9);
  d->PaperMergeRange = 0;
  // Ranges of page numbering that DateTimePage_DlgType narrows.
  d->PageNumStartPageMax = 99999;
  d->PageNumStartPageMin = 1;
  d->DPEPageNumStartNumMax = 99999;
  d->DPEPageNumStartNumMin = 1;
  // The numbering and chapter ranges that follow are fixed; no row read by this loader changes
  // them.
  d->DPENumberingStartNumMax = 9999;
  d->DPENumberingStartNumMin = 1;
  d->PageNumChapterNumMax = 100;
  d->PageNumChapterNumMin = 1;
  if (file == nullptr) return;

  ForEachKeyValueRow(file, kFeatureSetting, kFeatureRowSize, [&](const char* key, const char* value) {
    // Keys with their own rules are tried first, and a row taken there does not go on to the
    // table.
    if (ApplyFirstSpecial(d, key, value, reader)) return;
    ApplyTable(d, kFirstSet, sizeof kFirstSet / sizeof kFirstSet[0], key, value);
  });
}

void LoadFeatureSetting2(DeviceDescription* d, DataFile* file) {
  if (d == nullptr) return;
  // The same steps as in LoadFeatureSetting, over the same section but with other keys. The two
  // loaders share no switch, so neither overwrites a field the other has read.
  WriteDefaults(d, kSecondSet, sizeof kSecondSet / sizeof kSecondSet[0]);
  // These defaults belong to the keys of ApplySecondSpecial. The two dialog type fields have to be
  // set before the rows are read, because "Overlay_Shared" looks at them.
  d->SelectColorUI = 1;
  d->Overlay_DlgType = 1;
  d->Overlay_Shared = 0;
  d->SeparatePage_Type = 1;
  d->reserved9 = 0;
  d->reserved10[0] = d->reserved10[1] = 1;
  d->reserved11[0] = d->reserved11[1] = 1;
  d->reserved12[0] = d->reserved12[1] = 0;
  if (file == nullptr) return;

  ForEachKeyValueRow(file, kFeatureSetting, kFeatureRowSize, [&](const char* key, const char* value) {
    if (ApplySecondSpecial(d, key, value)) return;
    ApplyTable(d, kSecondSet, sizeof kSecondSet / sizeof kSecondSet[0], key, value);
  });
}

void LoadMyTabRights(DeviceDescription* d, DataFile* file) {
  if (d == nullptr) return;
  for (const auto& right : kMyTabRights) {
    // Clearing first means that a right without a row reads as 0, and that a second load does not
    // keep values from the first.
    d->*right.field = 0;
    if (right.asRead != nullptr) d->*right.asRead = 0;
  }
  d->MyTab_Management = 0;
  if (file == nullptr) return;

  ForEachKeyValueRow(file, kFeatureSetting, kFeatureRowSize, [&](const char* key, const char* value) {
    if (EqualsNoCase(key, "MyTab_Management")) {
      // This key takes "Enable", while the rights below take "on" and "only".
      d->MyTab_Management = EqualsNoCase(value, "Enable") ? 1 : 0;
      return;
    }
    for (const auto& right : kMyTabRights) {
      if (!EqualsNoCase(key, right.key)) continue;
      // Three states: "on" gives 1, "only" gives 2, and any other word, "Enable" included, gives
      // 0.
      BYTE v = EqualsNoCase(value, "on") ? 1 : (EqualsNoCase(value, "only") ? 2 : 0);
      d->*right.field = v;
      if (right.asRead != nullptr) d->*right.asRead = v;
      // Ends the work on this row alone; the walk goes on with the next one.
      return;
    }
  });
}

// Shared by the whole process. It keeps this initial text until UdcLoadRegistryKeySetting finds a
// name that is not empty.
WCHAR RegistryVendorName[256] = u"Velmora";

void UdcLoadRegistryKeySetting(DataFile* file) {
  if (file == nullptr) return;
  // The two names are collected separately and compared after the walk, so the order of their rows
  // does not matter.
  WCHAR registryKeyVendor[256] = {};
  WCHAR vendor[256] = {};
  ForEachKeyValueRow(file, "RegistryKeySetting", 288, [&](const char* key, const char* value) {
    WCHAR* target = nullptr;
    if (EqualsNoCase(key, "RegistryKeyVendorName")) target = registryKeyVendor;
    else if (EqualsNoCase(key, "VendorName")) target = vendor;
    else return;
    // At most 255 units and a terminator; a value that does not convert counts as empty.
    WCHAR converted[256] = {};
    int length = static_cast<int>(std::strlen(value));
    if (length > 255) length = 255;
    // At most 255 bytes go in and each gives at most one unit, so the result fits. With an
    // explicit length no terminator is written, so the next line sets it. Bytes outside ASCII are
    // read by the machine's ANSI code page.
    int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, value, length, converted, 255) : 0;
    converted[n > 0 ? n : 0] = 0;
    // The whole buffer is copied, so a shorter name leaves nothing of an earlier one behind, and
    // an empty repeat of a key clears what came before.
    std::memcpy(target, converted, sizeof converted);
  });
  // "RegistryKeyVendorName" goes before "VendorName". If both are empty, the current name stays.
  const WCHAR* chosen = registryKeyVendor[0] != 0 ? registryKeyVendor : (vendor[0] != 0 ? vendor : nullptr);
  // Copies the full size of the destination, so the two local buffers have to stay as large as
  // RegistryVendorName.
  if (chosen != nullptr) std::memcpy(RegistryVendorName, chosen, sizeof RegistryVendorName);
}
