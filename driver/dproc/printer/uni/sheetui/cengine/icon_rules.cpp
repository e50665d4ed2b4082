// The stop and information icons whose conditions are written into the
// engine, one row each in a table like the icon table (sheetui/hints/stop_icons.cpp),
// and the one forced change that used to hide inside them.
#include <vlmplat/text.h>

#include <cstddef>
#include <cstring>

#include "dialog_ids.h"
#include "sheetui/cengine/engine_internal.h"
#include "stores/easyset/easyset.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/oemdev_model.h"
#include "device/qapi/qapi_version.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"

namespace {

LONG OhpInterleaveAllowed;


struct Icon {
  Run& run;
  StopIconRow& row;

  std::u16string Text(DWORD n) { return PoolText(MessagePool::ToolChipStr, n); }
  void Add(DWORD n) { AddStopReason(row, Text(n)); }
  // Text n with the shared overlay folder put in its text placeholder; the
  // text comes from the description and is never used as a format.
  void AddWithSharedFolder(DWORD n) {
    const std::u16string templ = Text(n);
    if (templ.empty() || !run.sheet.devOption) return;
    WCHAR folder[kDevOptionSharedFolderUnits + 1];
    DevOptionGetSharedFolder(*run.sheet.devOption, folder);
    const LPCWSTR texts[1] = {folder};
    WCHAR text[MESSAGE_POOL_SLOT_UNITS] = {};
    VlmSubstituteW(text, MESSAGE_POOL_SLOT_UNITS, templ.c_str(), texts, 1);
    row.shown = 1;
    AddStopReason(row, text);
  }
  void Show(DWORD n) {
    row.shown = 1;
    Add(n);
  }
  // Heading n once per run: added as a line with its last two characters cut.
  void Heading(DWORD n, DWORD bit, bool blankLine = false) {
    if (row.flags & (1u << bit)) return;
    if (blankLine && row.reason[0]) {
      size_t len = 0;
      while (row.reason[len]) ++len;
      if (len + 2 < STOP_ICON_REASON_UNITS) {
        row.reason[len] = u'\r';
        row.reason[len + 1] = u'\n';
        row.reason[len + 2] = 0;
      }
    }
    Add(n);
    size_t len = 0;
    while (row.reason[len]) ++len;
    row.reason[len >= 2 ? len - 2 : 0] = 0;
    row.flags |= 1u << bit;
  }
};

LONG TrayPaperType(Run& run) {
  const OEMDEV* d = run.sheet.oemdev;
  if (!run.desc->MediaTypeDetail) return d->nMediaType;
  if (d->nDefaultSource == AUTO_TRAY_ID) return d->PTInfoAuto.nPaperType2;
  LONG k = GetTrayRowIndex(run.desc, d->nDefaultSource);
  return k >= 0 ? d->PTInfoEach[k].nPaperType2 : d->nMediaType;
}

bool IsOhpMedia(Run& run, LONG id) {
  for (OptionRecord* row = run.desc->MediaTypeList; row && row->keyword[0]; row = OptionAt(row, 1))
    if (row->id == id && (std::strcmp(row->keyword, "OHP") == 0 || std::strcmp(row->keyword, "OHP2") == 0)) return true;
  return false;
}

// Transparencies interleaved with several uncollated copies cannot be
// printed: the icon says so, and the setting is switched off.
bool OhpInterleaveRefused(Run& run) {
  const OEMDEV* d = run.sheet.oemdev;
  if (!d || !run.desc || !run.desc->OHP_Interleave) return false;
  if (run.sheet.isCoreSheet && !run.desc->OHPPrint) return false;
  return IsOhpMedia(run, TrayPaperType(run)) && d->bCollate == 0 && d->nCopies >= 2;
}

bool HostRule(Run& run) {
  return !run.facts.isVistaOrLater && (run.host32 || run.hostExplorer) && run.facts.isConnection &&
         !PoolText(MessagePool::ToolChipStr, 311).empty();
}

// A list of the dialog, or of the page or dialog that opened it (the
// favourites list stays on the Edit dialog that opens the option dialogs).
HWND ListOfDialogOrOpener(HWND dialog, int id) {
  for (HWND w : {dialog, GetWindow(dialog, GW_OWNER), GetParent(dialog)})
    if (HWND list = w ? GetDlgItem(w, id) : nullptr) return list;
  return nullptr;
}

// The item data of a list line, or null.
const BYTE* ListLineData(HWND list, LRESULT line) {
  if (!list || line < 0) return nullptr;
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, WPARAM(line), 0);
  return data == 0 || data == LB_ERR ? nullptr : reinterpret_cast<const BYTE*>(data);
}

// The watermark list of the Watermark Setting dialog: each line's data
// is a 32-bit shared flag followed by the watermark record, whose key (its
// second attribute) names a built-in watermark.
struct WatermarkList {
  HWND list = nullptr;
  LONG shared = 0, personal = 0;
  const BYTE* selected = nullptr;

  explicit WatermarkList(HWND dialog) {
    list = GetDlgItem(dialog, ctl::kWmkList);
    if (!list) return;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
      const BYTE* line = ListLineData(list, k);
      if (!line) continue;
      if (Shared(line)) shared += shared < 30 ? 1 : 0;
      else personal += personal < 20 ? 1 : 0;
    }
    selected = ListLineData(list, SendMessageW(list, LB_GETCURSEL, 0, 0));
  }
  static bool Shared(const BYTE* line) {
    DWORD flag;
    std::memcpy(&flag, line, sizeof flag);
    return flag == 1;
  }
  static bool HasKey(const BYTE* line) { return line[sizeof(DWORD) + offsetof(OemWmkInfo, szKey)] != 0; }
  const BYTE* At(LONG position) const {
    return position < 0 ? nullptr : ListLineData(list, position);
  }
};

// The favourite selected in the Edit dialog's list: each line's data
// starts with a copy of the entry's record.
const EasySetRecord* SelectedFavourite(HWND dialog) {
  HWND list = ListOfDialogOrOpener(dialog, ctl::kFavEditList);
  if (!list) return nullptr;
  return reinterpret_cast<const EasySetRecord*>(ListLineData(list, SendMessageW(list, LB_GETCURSEL, 0, 0)));
}

// The reasons of the driver-password icon: per machine of the installed
// options, the phases (or the machine) whose device API takes the password.
void AddDevicePasswordReasons(Run& run, StopIconRow& row) {
  const std::u16string perPhase = PoolText(MessagePool::ToolChipStr, 331);
  const std::u16string perMachine = PoolText(MessagePool::ToolChipStr, 330);
  const int machines = OpMachine_GetCount(run.optionTable);
  const int phases = OpMachinePhase_GetCount(run.optionTable);
  for (int i = 0; i < machines; ++i) {
    QapiVersionNode* versions = QAPI_ParseVersionList(QAPI_GetVersionText(run.desc, OpMachine_GetKeyword(run.optionTable, i)));
    const LPCWSTR machine = OpMachine_GetDisplayName(run.optionTable, i);
    WCHAR text[MESSAGE_POOL_SLOT_UNITS];
    if (versions && versions->next && phases > 0) {
      for (int p = 0; p < phases; ++p) {
        if (perPhase.empty() || !QAPI_IsNewApiVersion(QAPI_PickVersion(versions, p))) continue;
        const LPCWSTR names[2] = {machine ? machine : u"", OpMachinePhase_GetDisplayName(run.optionTable, p)};
        VlmSubstituteW(text, MESSAGE_POOL_SLOT_UNITS, perPhase.c_str(), names, 2);
        row.shown = 1;
        AddStopReason(row, text);
      }
    } else if (versions && !perMachine.empty() && QAPI_IsNewApiVersion(versions->version)) {
      const LPCWSTR names[1] = {machine ? machine : u""};
      VlmSubstituteW(text, MESSAGE_POOL_SLOT_UNITS, perMachine.c_str(), names, 1);
      row.shown = 1;
      AddStopReason(row, text);
    }
    QAPI_FreeVersionList(versions);
  }
}

}  // namespace

LONG GetOhpInterleaveAllowed() { return OhpInterleaveAllowed; }

// The change of icon 1154 is made as a forced change, announced like the
// others, instead of silently while the icon is drawn.
void CheckOhpInterleave(Run& run, std::vector<ChangeRecord>& changes) {
  if (!OhpInterleaveRefused(run) || !run.sheet.oemdev->bOHP) return;
  LONG item = FindItemByControl(run.items, ctl::kOhpInterleave);
  SettingItem* it = ItemAt(item);
  if (!it || !it->boundField) return;
  changes.push_back(ChangeRecord{ctl::kOhpInterleave, it->boundField, it->valueType, 0, item});
  if (!run.displayConstMsg) return;
  if (run.changeText.empty()) AppendLine(run.changeText, PoolText(MessagePool::ChgMessageStr, 1), CST_TEXT_CAPACITY);
  // The announcement says what changes; the icon's own reason (the tooltip
  // text of the same number) says why it is refused.
  AppendLine(run.changeText, PoolText(MessagePool::ChgMessageStr, 132), CST_TEXT_CAPACITY);
}

namespace {

// What a rule of the table sees: the run, the icon's row with its reasons,
// the settings and the model.
struct IconCase {
  Run& run;
  Icon icon;
  DWORD id;
  const OEMDEV* d;
  const DeviceDescription* m;
  bool core, vista, connection;

  StopIconRow& row() { return icon.row; }
};

// One hand-written icon, like a row of the icon table: the icon's control id
// and the rule that shows it and adds its reasons. The rows run in order.
struct IconRule {
  DWORD icon;
  void (*decide)(IconCase& c);
};

// Booklet spreads on the layout icons (the binding edge icon the front, the binding margin icon the back).
void BookletSpread(IconCase& c) {
  if (oemval::IsDriverBooklet(c.m, *c.d)) c.icon.Show(c.id == ctl::kBindingEdgeIcon ? 73 : 74);
}

// The copy-security edit fields while the copy protect does not print them.
void CopySecurityFields(IconCase& c) {
  if (c.m->CopyProtect == oemval::kCopyProtectType2 &&
      c.d->nCSE_CopyProtectOp == oemval::kCopyProtectOpRepeatableStamp) {
    c.row().shown = 1;
    c.icon.Heading(2, 1);
    c.icon.Add(231);
  }
}

// The watermark list's icons in shared mode (rule flag 0x20 of 0x60).
bool WatermarkSharedMode(const IconCase& c) {
  return c.run.sheet.ruleFlags && (*c.run.sheet.ruleFlags & 0x60) == 0x20;
}

// clang-format off
constexpr IconRule kIconRules[] = {
  {.icon = ctl::kMediaTypeIcon, .decide = [](IconCase& c) {
     if (c.m->PaperSourceTraySetting && c.d->nDefaultSource != AUTO_TRAY_ID) c.icon.Show(40);
   }},
  {.icon = ctl::kDoubleSidesIcon, .decide = [](IconCase& c) {
     if (!c.core && oemval::IsDriverBooklet(c.m, *c.d)) c.icon.Show(154);
   }},
  {.icon = ctl::kColorDetailIcon, .decide = [](IconCase& c) {
     const LONG match = c.d->nColorMatch;
     if (c.core ? match != 8 : (match != 8 && match != 7)) c.icon.Show(c.core ? 252 : 251);
   }},
  {.icon = ctl::kOutputMethodIcon, .decide = [](IconCase& c) {
     if (c.core && EmfSpoolOn(c.run) && !c.vista && c.connection && !c.icon.Text(315).empty()) {
       c.row().shown = 1;
       c.icon.Heading(8, 7, true);
       c.icon.Add(315);
     }
   }},
  {.icon = ctl::kBackCoverTrayIcon, .decide = [](IconCase& c) {
     if (c.m->BCoverPrint && oemval::IsBooklet(*c.d) && c.d->bFrontCover && c.d->bBackCover) c.icon.Show(131);
   }},
  {.icon = ctl::kOhpInterleaveIcon, .decide = [](IconCase& c) {
     if (c.m->OHP_Interleave) {
       SettingItem* ohp = ItemAt(FindItemByControl(c.run.items, ctl::kOhpInterleave));
       OhpInterleaveAllowed = ohp && !ohp->ruleDisabled;
     }
     if (OhpInterleaveRefused(c.run)) {
       c.icon.Show(132);
       OhpInterleaveAllowed = 0;
     }
   }},
  {.icon = ctl::kSeparatorIcon, .decide = [](IconCase& c) {
     if (c.m->SeparatePagePrint && c.core && HostRule(c.run)) c.icon.Show(311);
   }},
  {.icon = ctl::kTonerSaveIcon, .decide = [](IconCase& c) {
     if (c.core && c.m->CopyProtect == oemval::kCopyProtectDriver && c.m->CopyProtectDriverDlg == 1 && c.m->CopyProtect_DlgType == 1 &&
         c.d->bCopyProtect && !c.icon.Text(332).empty()) {
       c.row().shown = 1;
       c.icon.Heading(1, 0);
       c.icon.Add(332);
     }
   }},
  {.icon = ctl::kResolutionIcon, .decide = [](IconCase& c) {
     SettingItem* reso = ItemAt(GetSpecialItemIndexes().resolution);
     if (reso && !reso->ruleDisabled && c.run.hostExcel && c.run.sheet.excelJobControl) c.icon.Show(253);
   }},
  {.icon = ctl::kBindStopIcon, .decide = [](IconCase& c) {
     if (c.d->nDuplex == oemval::kDuplexOneSided) c.icon.Show(91);
     else if (c.d->bBindingSame) c.icon.Show(90);
   }},
  {.icon = ctl::kShiftStopIcon, .decide = [](IconCase& c) {
     if (c.d->nDuplex == oemval::kDuplexOneSided) c.icon.Show(101);
   }},
  {.icon = ctl::kCustomStopIcon, .decide = [](IconCase& c) {
     if (c.run.sheet.customPaperCount == 10) c.icon.Show(292);
   }},
  {.icon = ctl::kCopyProtectIcon, .decide = [](IconCase& c) {
     if (c.m->CopyProtect == oemval::kCopyProtectDriver && c.core && HostRule(c.run)) c.icon.Show(311);
   }},
  {.icon = 2214, .decide = [](IconCase& c) {
     if (c.core && EmfSpoolOn(c.run) && !c.vista && c.connection && c.run.host32) {
       c.row().shown = 1;
       c.icon.Heading(1, 0);
       c.icon.Add(304);
     }
   }},
  {.icon = 2216, .decide = [](IconCase& c) {
     // The text comes from the description: only its number placeholders
     // are filled, whatever else it holds is shown as it stands.
     const std::u16string reduced = c.icon.Text(164);
     const WatermarkReduction r = c.run.state ? c.run.state->reduction : WatermarkReduction{};
     if (r.resolution > 0 && r.size > 0 && !reduced.empty()) {
       WCHAR text[MESSAGE_POOL_SLOT_UNITS] = {};
       const LONG values[2] = {r.resolution, r.size};
       VlmSubstituteNumbersW(text, MESSAGE_POOL_SLOT_UNITS, reduced.c_str(), values, 2);
       c.row().shown = 1;
       AddStopReason(c.row(), text);
       return;
     }
     if (!oemval::DriverMakesBooklets(c.m) && !c.run.sheet.isMonoDriver && c.d->nColorMode == oemval::kColorModeGrey) c.icon.Show(152);
     if (oemval::DriverMakesBooklets(c.m)) {
       if (!c.core && oemval::IsBooklet(*c.d)) c.icon.Show(154);
       else if (!c.run.sheet.isMonoDriver && c.d->nColorMode == oemval::kColorModeGrey) c.icon.Show(153);
     }
   }},
  {.icon = ctl::kTwoColorsIcon, .decide = [](IconCase& c) {
     if (c.m->SelectColor2Color && c.d->nColorMode != oemval::kColorModeTwoColor) c.icon.Show(250);
   }},
  {.icon = 2221, .decide = [](IconCase& c) {
     if (c.d->ColorAdjustMFP.nMatchSettings == 1 && c.d->ColorAdjustMFP.nMatchType == 0) c.icon.Show(270);
   }},
  {.icon = ctl::kConfigureIcon4, .decide = [](IconCase& c) {
     if (c.run.sheet.devOption && c.run.sheet.devOption->Tellarex == 0 && !c.run.sheet.hasDeviceHostName)
       c.icon.Show(282);
   }},
  {.icon = ctl::kBindingEdgeIcon, .decide = BookletSpread},
  {.icon = ctl::kBindingMarginIcon, .decide = BookletSpread},
  {.icon = ctl::kCopiesIcon, .decide = [](IconCase& c) {
     if (c.run.hostExcel && c.run.sheet.excelJobControl) c.icon.Show(41);
   }},
  {.icon = ctl::kPptJobCtrlIcon, .decide = [](IconCase& c) {
     if (c.core && (c.run.hostExplorer || c.run.host32) && !c.icon.Text(311).empty()) c.icon.Show(311);
   }},
  {.icon = ctl::kExcelJobCtrlIcon, .decide = [](IconCase& c) {
     c.row().shown = 1;
     if (c.run.hostExplorer || c.run.host32) c.icon.Add(311);
     c.icon.Add(c.run.hostExplorer ? 301 : 300);
   }},
  {.icon = ctl::kSelectColorIcon, .decide = [](IconCase& c) {
     if (c.m->DmColor == 3 && c.run.sheet.excelJobControl) c.icon.Show(255);
   }},
  {.icon = ctl::kPrintBlackIcon, .decide = [](IconCase& c) {
     if (c.m->PrintWithBlack && c.d->nColorMode != oemval::kColorModeGrey) {
       c.row().shown = 1;
       c.icon.Heading(1, 0);
       c.icon.Add(271);
     }
   }},
  {.icon = ctl::kEmailNotifyIcon, .decide = [](IconCase& c) {
     if (c.m->EmailNotify && IsWindowEnabled(GetDlgItem(c.run.dialog, ctl::kEmailNotify))) c.icon.Show(301);
   }},
  {.icon = ctl::kConfigureIcon5, .decide = [](IconCase& c) {
     if (c.core && EmfSpoolOn(c.run) && IsAuthOptionSelected(c.run.dialog, c.run.optionTable) &&
         !c.icon.Text(315).empty()) {
       c.row().shown = 1;
       c.icon.Heading(2, 1);
       c.icon.Add(315);
     }
   }},
  {.icon = ctl::kEmfSpoolIcon, .decide = [](IconCase& c) {
     if (!c.m->EMFSpool || !c.core) return;
     std::vector<DWORD> auth;
     if (c.m->UserAuthentication) auth = {316, 317, 318};
     if (c.m->AccountTrackSetting) auth.push_back(319);
     bool any = false;
     for (DWORD n : auth) any = any || !c.icon.Text(n).empty();
     if (any) {
       c.row().shown = 1;
       c.icon.Heading(6, 5);
       for (DWORD n : auth)
         if (!c.icon.Text(n).empty()) c.icon.Add(n);
     }
     if (!c.connection || c.vista) return;
     if (!c.icon.Text(329).empty()) {
       c.row().shown = 1;
       c.icon.Heading(9, 8, true);
       c.icon.Add(329);
     }
     const DevOption* dev = c.run.sheet.devOption;
     const bool fixed1 = c.m->FixSecurePrintMode == 1 && dev && dev->FixSecurePrint;
     const bool fixed2 = c.m->FixSecurePrintMode == 2 &&
                         IsDevOptionSet(dev, c.run.optionTable, "OpFixSecurePrint", "EnaOpFixSecurePrint");
     if (fixed1 && !c.icon.Text(326).empty()) {
       c.row().shown = 1;
       c.icon.Heading(1, 0, true);
       c.icon.Add(326);
     }
     if (fixed2 && !c.icon.Text(327).empty()) {
       c.row().shown = 1;
       c.icon.Heading(1, 0, true);
       c.icon.Add(327);
     }
   }},
  {.icon = ctl::kAuthenticationIcon, .decide = [](IconCase& c) {
     const DevOption* dev = c.run.sheet.devOption;
     const DeviceOptionTable* table = c.run.optionTable;
     const bool auth = IsDevOptionSet(dev, table, "DevUserAuthentication", "DevUserAuthentic_Engin") ||
                       IsDevOptionSet(dev, table, "DevUserAuthentication", "DevUserAuthentic_GeneralSV") ||
                       IsDevOptionSet(dev, table, "DevUserAuthentication", "DevUserAuthentic_InterSV") ||
                       IsDevOptionSet(dev, table, "DevAccountTrack", "DevAccountTrack_Ena");
     if (c.core && EmfSpoolOn(c.run) && auth && !c.icon.Text(315).empty()) {
       c.row().shown = 1;
       c.icon.Heading(2, 1);
       c.icon.Add(315);
     }
   }},
  {.icon = 2523, .decide = [](IconCase& c) {
     if (c.connection && (c.core ? HostRule(c.run) : (c.run.hostExplorer || c.run.host32) && !c.icon.Text(311).empty()))
       c.icon.Show(311);
   }},
  {.icon = ctl::kVerifyAuthenticIcon, .decide = [](IconCase& c) {
     if (c.m->VerifyAuthentic && c.core && EmfSpoolOn(c.run) && !c.icon.Text(304).empty()) {
       c.row().shown = 1;
       c.icon.Heading(1, 0);
       c.icon.Add(304);
     }
   }},
  {.icon = ctl::kCompressionIcon, .decide = [](IconCase& c) {
     if (c.core && c.m->ImageCompression && c.d->nColorMode == oemval::kColorModeGrey) {
       c.row().shown = 1;
       c.icon.Heading(2, 1);
       c.icon.Add(254);
     }
   }},
  {.icon = 2563, .decide = [](IconCase& c) {
     c.row().shown = 1;
     c.icon.Add(IsItemDisabled(tpl::kPageNumberStart, ctl::kChapterNumEdit, c.run.items) ? 170 : 171);
   }},
  {.icon = ctl::kChkBlankRatioIcon, .decide = [](IconCase& c) {
     if (!c.core) return;
     c.row().shown = 1;
     c.icon.Heading(1, 0);
     if (EmfSpoolOn(c.run)) c.icon.Add(304);
     if (c.vista && c.run.host32 && c.d->bWmk) c.icon.Add(312);
     if (c.vista && c.run.host32 && c.d->CoverPrinter.bSeparator) c.icon.Add(314);
   }},
  {.icon = ctl::kOverlayModeStopIcon, .decide = [](IconCase& c) {
     const DevOption* dev = c.run.sheet.devOption;
     if (c.m->Overlay && dev && dev->OverlayShared && !IsOvlSharedFolderReadable(dev)) c.icon.AddWithSharedFolder(336);
     if (c.m->Overlay_DlgType != 2 || c.d->nOverlay_Switch_op != 2) return;
     // Grey printing is a note beside the other reasons, never a reason to
     // show the icon; having no form file to print is.
     if (!oemval::DriverMakesBooklets(c.m) && !c.run.sheet.isMonoDriver && c.d->nColorMode == oemval::kColorModeGrey) c.icon.Add(155);
     if (c.run.sheet.overlayForms <= 0) c.icon.Show(323);
   }},
  {.icon = ctl::kCSPasswordIcon, .decide = [](IconCase& c) {
     if (c.m->CopyProtect == oemval::kCopyProtectType2 &&
         c.d->nCSE_CopyProtectOp != oemval::kCopyProtectOpPasswordCopy) {
       c.row().shown = 1;
       c.icon.Heading(1, 0);
       c.icon.Add(230);
     }
   }},
  {.icon = 3205, .decide = CopySecurityFields},
  {.icon = 3208, .decide = CopySecurityFields},
  {.icon = 3221, .decide = CopySecurityFields},
  {.icon = ctl::kOverlaySharedIcon, .decide = [](IconCase& c) {
     const DevOption* dev = c.run.sheet.devOption;
     if (c.m->Overlay && dev && dev->OverlayShared && !IsOvlSharedFolderWritable(dev)) c.icon.AddWithSharedFolder(334);
   }},
  {.icon = ctl::kFavSharingStopIcon, .decide = [](IconCase& c) {
     // Sharing a favourite needs the administrator, and room on the side it goes to.
     if (!c.run.facts.isAdmin) c.icon.Show(20);
     else if (c.run.sheet.sharedFavourites >= 30) c.icon.Show(22);
     else if (c.run.sheet.personalFavourites >= 20) c.icon.Show(21);
   }},
  {.icon = ctl::kOvlInfoInfoIcon, .decide = [](IconCase& c) {
     if (c.m->PrinterOverlay_DLMgr && c.m->Overlay_DlgType == 0 && !IsInstalledDLManager()) c.icon.Show(205);
   }},
  {.icon = 1530, .decide = [](IconCase& c) {
     if (c.m->ColorSetting_DLMgr && !IsInstalledDLManager()) c.icon.Show(205);
   }},
  {.icon = ctl::kOverlayStopIcon, .decide = [](IconCase& c) {
     // Without a form to print the overlay cannot be used.
     const bool noForm = c.m->Overlay_DlgType > 2 || c.run.sheet.overlayForms <= 0;
     const bool colour = !c.run.sheet.isMonoDriver && c.d->nColorMode == oemval::kColorModeGrey;
     if (!oemval::DriverMakesBooklets(c.m) && colour) c.icon.Add(155);
     if (oemval::DriverMakesBooklets(c.m) && colour && (!oemval::IsBooklet(*c.d) || !noForm)) c.icon.Add(156);
     if (noForm) c.icon.Show(158);
     else if (oemval::IsDriverBooklet(c.m, *c.d)) c.icon.Show(157);
   }},
  {.icon = ctl::kFavLineSharingStopIcon, .decide = [](IconCase& c) {
     const EasySetRecord* entry = SelectedFavourite(c.run.dialog);
     if (!entry) return;
     if (!c.run.facts.isAdmin) {
       if (entry->perUser) c.icon.Show(20);
     } else if (!entry->perUser && !entry->header.preset && c.run.sheet.personalFavourites >= 20) {
       c.icon.Show(21);
     } else if (entry->perUser && c.run.sheet.sharedFavourites > 29) {
       c.icon.Show(22);
     }
   }},
  {.icon = ctl::kFavImportStopIcon, .decide = [](IconCase& c) {
     if (SelectedFavourite(c.run.dialog) && c.run.sheet.personalFavourites > 19) c.icon.Show(4);
   }},
  {.icon = ctl::kWmListFullIcon, .decide = [](IconCase& c) {
     const WatermarkList marks(c.run.dialog);
     const bool admin = c.run.facts.isAdmin;
     if (admin ? marks.shared >= 30 && marks.personal >= 20 : marks.personal >= 20) c.icon.Show(admin ? 182 : 183);
   }},
  {.icon = ctl::kWmSelectedIcon, .decide = [](IconCase& c) {
     const WatermarkList marks(c.run.dialog);
     if (!marks.selected) return;
     if (!c.run.facts.isAdmin && WatermarkSharedMode(c) && !WatermarkList::HasKey(marks.selected)) c.icon.Show(184);
     else if (WatermarkList::HasKey(marks.selected)) c.icon.Show(185);
   }},
  {.icon = ctl::kWmAngleIcon, .decide = [](IconCase& c) {
     if (!c.run.facts.isAdmin) {
       c.icon.Show(20);
       return;
     }
     const WatermarkList marks(c.run.dialog);
     if (!marks.selected) return;
     if (WatermarkSharedMode(c)) {
       const BYTE* current = marks.At(c.d->wWmkListPos);
       if (current && WatermarkList::Shared(current)) {
         if (WatermarkList::HasKey(current)) c.icon.Show(186);
         else if (marks.personal >= 20) c.icon.Show(21);
       }
     } else if (marks.shared >= 30) {
       c.icon.Show(22);
     }
   }},
  {.icon = ctl::kWmColourIcon, .decide = [](IconCase& c) {
     const WatermarkList marks(c.run.dialog);
     if (!c.run.facts.isAdmin && WatermarkSharedMode(c) && marks.selected && !WatermarkList::HasKey(marks.selected))
       c.icon.Show(151);
   }},
  {.icon = ctl::kAcqStopIcon, .decide = [](IconCase& c) {
     if (c.m->QAPIDriverUserPassword && !c.run.sheet.devicePasswordUsable) AddDevicePasswordReasons(c.run, c.row());
   }},
  {.icon = ctl::kOvlInfoSharedIcon, .decide = [](IconCase& c) {
     const DevOption* dev = c.run.sheet.devOption;
     HWND list = ListOfDialogOrOpener(c.run.dialog, ctl::kOverlayFormList);
     const LRESULT line = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
     // The shared folder's forms come first in the list.
     if (c.m->Overlay && dev && dev->OverlayShared && line >= 0 && line < c.run.sheet.sharedOverlayForms)
       c.icon.AddWithSharedFolder(335);
   }},
};
// clang-format on

}  // namespace

void ComputeHandWrittenStopIcons(Run& run) {
  const OEMDEV* d = run.sheet.oemdev;
  const DeviceDescription* m = run.desc;
  if (!d || !m) return;
  for (const IconRule& rule : kIconRules) {
    if (!ControlOnDialog(run, rule.icon)) continue;
    StopIconRow* row = StopIconRowOf(run, rule.icon);
    if (!row) continue;
    IconCase c{run, Icon{run, *row}, rule.icon, d, m, run.sheet.isCoreSheet != 0, run.facts.isVistaOrLater != 0,
               run.facts.isConnection != 0};
    rule.decide(c);
  }
}
