// The stop and information icons whose conditions are written into the
// engine, and the one forced change that used to hide inside them.
#include <vlmplat/text.h>

#include <cstddef>
#include <cstring>

#include "sheetui/cengine/engine_internal.h"
#include "stores/easyset/easyset.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "device/qapi/qapi_version.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"

namespace {

LONG g_ohpInterleaveAllowed;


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

// The watermark list (1681) of the Watermark Setting dialog: each line's data
// is a 32-bit shared flag followed by the watermark record, whose key (its
// second attribute) names a built-in watermark.
struct WatermarkList {
  HWND list = nullptr;
  LONG shared = 0, personal = 0;
  const BYTE* selected = nullptr;

  explicit WatermarkList(HWND dialog) {
    list = GetDlgItem(dialog, 1681);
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

// The favourite selected in the Edit dialog's list (1907): each line's data
// starts with a copy of the entry's record.
const EasySetRecord* SelectedFavourite(HWND dialog) {
  HWND list = ListOfDialogOrOpener(dialog, 1907);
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

LONG GetOhpInterleaveAllowed() { return g_ohpInterleaveAllowed; }

// The change of icon 1154 is made as a forced change, announced like the
// others, instead of silently while the icon is drawn.
void CheckOhpInterleave(Run& run, std::vector<ChangeRecord>& changes) {
  if (!OhpInterleaveRefused(run) || !run.sheet.oemdev->bOHP) return;
  LONG item = FindItemByControl(run.items, 1214);
  SettingItem* it = ItemAt(item);
  if (!it || !it->boundField) return;
  changes.push_back(ChangeRecord{1214, it->boundField, it->valueType, 0, item});
  if (!run.displayConstMsg) return;
  if (run.changeText.empty()) AppendLine(run.changeText, PoolText(MessagePool::ChgMessageStr, 1), CST_TEXT_CAPACITY);
  AppendLine(run.changeText, PoolText(MessagePool::ToolChipStr, 132), CST_TEXT_CAPACITY);
}

void ComputeHandWrittenStopIcons(Run& run) {
  const OEMDEV* d = run.sheet.oemdev;
  const DeviceDescription* m = run.desc;
  if (!d || !m) return;
  const bool core = run.sheet.isCoreSheet;
  const bool vista = run.facts.isVistaOrLater, connection = run.facts.isConnection;
  static const DWORD kIcons[] = {1108, 1113, 1119, 1140, 1153, 1154, 1158, 1167, 1297, 1399, 1425, 1548,
                                 2191, 2214, 2216, 2220, 2221, 2222, 2223, 2224, 2260, 2262, 2264, 2280, 2354,
                                 2501, 2502, 2503, 2504, 2523, 2534, 2544, 2563, 2596, 3105, 3179, 3205, 3208,
                                 3221, 3286, 1995, 1192, 1530, 1219, 1927, 1929, 2217, 2218, 2219, 2547,
                                 3283, 3289};
  for (DWORD id : kIcons) {
    if (!ControlOnDialog(run, id)) continue;
    StopIconRow* row = StopIconRowOf(run, id);
    if (!row) continue;
    Icon icon{run, *row};
    switch (id) {
      case 1108:
        if (m->PaperSourceTraySetting && d->nDefaultSource != AUTO_TRAY_ID) icon.Show(40);
        break;
      case 1113:
        if (!core && m->BookletPrint && IsBooklet(d)) icon.Show(154);
        break;
      case 1119:
        if (core ? d->nColorMatch != 8 : (d->nColorMatch != 8 && d->nColorMatch != 7)) icon.Show(core ? 252 : 251);
        break;
      case 1140:
        if (core && EmfSpoolOn(run) && !vista && connection && !icon.Text(315).empty()) {
          row->shown = 1;
          icon.Heading(8, 7, true);
          icon.Add(315);
        }
        break;
      case 1153:
        if (m->BCoverPrint && IsBooklet(d) && d->bFrontCover && d->bBackCover) icon.Show(131);
        break;
      case 1154:
        if (m->OHP_Interleave) {
          SettingItem* ohp = ItemAt(FindItemByControl(run.items, 1214));
          g_ohpInterleaveAllowed = ohp && !ohp->ruleDisabled;
        }
        if (OhpInterleaveRefused(run)) {
          icon.Show(132);
          g_ohpInterleaveAllowed = 0;
        }
        break;
      case 1158:
        if (m->SeparatePagePrint && core && HostRule(run)) icon.Show(311);
        break;
      case 1167:
        if (core && m->CopyProtect == 256 && m->CopyProtectDriverDlg == 1 && m->CopyProtect_DlgType == 1 &&
            d->bCopyProtect && !icon.Text(332).empty()) {
          row->shown = 1;
          icon.Heading(1, 0);
          icon.Add(332);
        }
        break;
      case 1297: {
        SettingItem* reso = ItemAt(GetSpecialItemIndexes().resolution);
        if (reso && !reso->ruleDisabled && run.hostExcel && run.sheet.excelJobControl) icon.Show(253);
        break;
      }
      case 1399:
        if (d->nDuplex == 1) icon.Show(91);
        else if (d->bBindingSame) icon.Show(90);
        break;
      case 1425:
        if (d->nDuplex == 1) icon.Show(101);
        break;
      case 1548:
        if (run.sheet.customPaperCount == 10) icon.Show(292);
        break;
      case 2191:
        if (m->CopyProtect == 256 && core && HostRule(run)) icon.Show(311);
        break;
      case 2214:
        if (core && EmfSpoolOn(run) && !vista && connection && run.host32) {
          row->shown = 1;
          icon.Heading(1, 0);
          icon.Add(304);
        }
        break;
      case 2216: {
        // The text comes from the description: only its number placeholders
        // are filled, whatever else it holds is shown as it stands.
        const std::u16string reduced = icon.Text(164);
        if (m->QualityScratchValue > 0 && m->QualityScratchIndex > 0 && !reduced.empty()) {
          WCHAR text[MESSAGE_POOL_SLOT_UNITS] = {};
          const LONG values[2] = {LONG(m->QualityScratchValue), LONG(m->QualityScratchIndex)};
          VlmSubstituteNumbersW(text, MESSAGE_POOL_SLOT_UNITS, reduced.c_str(), values, 2);
          row->shown = 1;
          AddStopReason(*row, text);
          break;
        }
        if (!m->BookletPrint && !run.sheet.isMonoDriver && d->nColorMode == 1) icon.Show(152);
        if (m->BookletPrint) {
          if (!core && IsBooklet(d)) icon.Show(154);
          else if (!run.sheet.isMonoDriver && d->nColorMode == 1) icon.Show(153);
        }
        break;
      }
      case 2220:
        if (m->SelectColor2Color && d->nColorMode != 2) icon.Show(250);
        break;
      case 2221:
        if (d->ColorAdjustMFP.nMatchSettings == 1 && d->ColorAdjustMFP.nMatchType == 0) icon.Show(270);
        break;
      case 2222:
        if (run.sheet.devOption && run.sheet.devOption->tellarex == 0 && !run.sheet.hasDeviceHostName) icon.Show(282);
        break;
      case 2223:
      case 2224:
        if (IsBooklet(d) && m->BookletPrint) icon.Show(id == 2223 ? 73 : 74);
        break;
      case 2260:
        if (run.hostExcel && run.sheet.excelJobControl) icon.Show(41);
        break;
      case 2262:
        if (core && (run.hostExplorer || run.host32) && !icon.Text(311).empty()) icon.Show(311);
        break;
      case 2264:
        row->shown = 1;
        if (run.hostExplorer || run.host32) icon.Add(311);
        icon.Add(run.hostExplorer ? 301 : 300);
        break;
      case 2280:
        if (m->DmColor == 3 && run.sheet.excelJobControl) icon.Show(255);
        break;
      case 2354:
        if (m->PrintWithBlack && d->nColorMode != 1) {
          row->shown = 1;
          icon.Heading(1, 0);
          icon.Add(271);
        }
        break;
      case 2501:
        if (m->EmailNotify && IsWindowEnabled(GetDlgItem(run.dialog, 1218))) icon.Show(301);
        break;
      case 2503: {
        if (!m->EMFSpool || !core) break;
        std::vector<DWORD> auth;
        if (m->UserAuthentication) auth = {316, 317, 318};
        if (m->AccountTrackSetting) auth.push_back(319);
        bool any = false;
        for (DWORD n : auth) any = any || !icon.Text(n).empty();
        if (any) {
          row->shown = 1;
          icon.Heading(6, 5);
          for (DWORD n : auth)
            if (!icon.Text(n).empty()) icon.Add(n);
        }
        if (connection && !vista) {
          if (!icon.Text(329).empty()) {
            row->shown = 1;
            icon.Heading(9, 8, true);
            icon.Add(329);
          }
          const bool fixed1 = m->FixSecurePrintMode == 1 && run.sheet.devOption && run.sheet.devOption->fixSecurePrint;
          const bool fixed2 = m->FixSecurePrintMode == 2 &&
                              IsDevOptionSet(run.sheet.devOption, run.optionTable, "OpFixSecurePrint", "EnaOpFixSecurePrint");
          if (fixed1 && !icon.Text(326).empty()) {
            row->shown = 1;
            icon.Heading(1, 0, true);
            icon.Add(326);
          }
          if (fixed2 && !icon.Text(327).empty()) {
            row->shown = 1;
            icon.Heading(1, 0, true);
            icon.Add(327);
          }
        }
        break;
      }
      case 1192:
        if (m->PrinterOverlay_DLMgr && m->Overlay_DlgType == 0 && !IsInstalledDLManager()) icon.Show(205);
        break;
      case 1530:
        if (m->ColorSetting_DLMgr && !IsInstalledDLManager()) icon.Show(205);
        break;
      case 1995:
        // Sharing a favourite needs the administrator, and room on the
        // side it goes to.
        if (!run.facts.isAdmin) icon.Show(20);
        else if (run.sheet.sharedFavourites >= 30) icon.Show(22);
        else if (run.sheet.personalFavourites >= 20) icon.Show(21);
        break;
      case 2502:
        if (core && EmfSpoolOn(run) && IsAuthOptionSelected(run.dialog, run.optionTable) &&
            !icon.Text(315).empty()) {
          row->shown = 1;
          icon.Heading(2, 1);
          icon.Add(315);
        }
        break;
      case 3105: {
        const DevOption* dev = run.sheet.devOption;
        if (m->Overlay && dev && dev->overlayShared && !IsOvlSharedFolderReadable(dev)) icon.AddWithSharedFolder(336);
        if (m->Overlay_DlgType == 2 && d->nOverlay_Switch_op == 2 && !m->BookletPrint && !run.sheet.isMonoDriver &&
            d->nColorMode == 1)
          icon.Show(155);
        break;
      }
      case 1219: {
        // Without a form to print the overlay cannot be used.
        const bool noForm = m->Overlay_DlgType > 2 || run.sheet.overlayForms <= 0;
        const bool colour = !run.sheet.isMonoDriver && d->nColorMode == 1;
        if (!m->BookletPrint && colour) icon.Add(155);
        if (m->BookletPrint && colour && (!IsBooklet(d) || !noForm)) icon.Add(156);
        if (noForm) icon.Show(158);
        else if (m->BookletPrint && IsBooklet(d)) icon.Show(157);
        break;
      }
      case 1927: {
        const EasySetRecord* entry = SelectedFavourite(run.dialog);
        if (!entry) break;
        if (!run.facts.isAdmin) {
          if (entry->perUser) icon.Show(20);
        } else if (!entry->perUser && !entry->header.preset && run.sheet.personalFavourites >= 20) {
          icon.Show(21);
        } else if (entry->perUser && run.sheet.sharedFavourites > 29) {
          icon.Show(22);
        }
        break;
      }
      case 1929:
        if (SelectedFavourite(run.dialog) && run.sheet.personalFavourites > 19) icon.Show(4);
        break;
      case 2217: {
        const WatermarkList marks(run.dialog);
        if (run.facts.isAdmin ? marks.shared >= 30 && marks.personal >= 20 : marks.personal >= 20)
          icon.Show(run.facts.isAdmin ? 182 : 183);
        break;
      }
      case 2218: {
        const WatermarkList marks(run.dialog);
        if (!marks.selected) break;
        const bool sharedMode = run.sheet.ruleFlags && (*run.sheet.ruleFlags & 0x60) == 0x20;
        if (!run.facts.isAdmin && sharedMode && !WatermarkList::HasKey(marks.selected)) icon.Show(184);
        else if (WatermarkList::HasKey(marks.selected)) icon.Show(185);
        break;
      }
      case 2219: {
        if (!run.facts.isAdmin) {
          icon.Show(20);
          break;
        }
        const WatermarkList marks(run.dialog);
        if (!marks.selected) break;
        const bool sharedMode = run.sheet.ruleFlags && (*run.sheet.ruleFlags & 0x60) == 0x20;
        if (sharedMode) {
          const BYTE* current = marks.At(d->wWmkListPos);
          if (current && WatermarkList::Shared(current)) {
            if (WatermarkList::HasKey(current)) icon.Show(186);
            else if (marks.personal >= 20) icon.Show(21);
          }
        } else if (marks.shared >= 30) {
          icon.Show(22);
        }
        break;
      }
      case 2547: {
        const WatermarkList marks(run.dialog);
        const bool sharedMode = run.sheet.ruleFlags && (*run.sheet.ruleFlags & 0x60) == 0x20;
        if (!run.facts.isAdmin && sharedMode && marks.selected && !WatermarkList::HasKey(marks.selected)) icon.Show(151);
        break;
      }
      case 3283:
        if (m->QAPIDriverUserPassword && !run.sheet.devicePasswordUsable) AddDevicePasswordReasons(run, *row);
        break;
      case 3289: {
        const DevOption* dev = run.sheet.devOption;
        HWND list = ListOfDialogOrOpener(run.dialog, 1326);
        const LRESULT line = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
        // The shared folder's forms come first in the list.
        if (m->Overlay && dev && dev->overlayShared && line >= 0 && line < run.sheet.sharedOverlayForms)
          icon.AddWithSharedFolder(335);
        break;
      }
      case 3286: {
        const DevOption* dev = run.sheet.devOption;
        if (m->Overlay && dev && dev->overlayShared && !IsOvlSharedFolderWritable(dev)) icon.AddWithSharedFolder(334);
        break;
      }
      case 2504: {
        const DevOption* dev = run.sheet.devOption;
        const bool auth = IsDevOptionSet(dev, run.optionTable, "DevUserAuthentication", "DevUserAuthentic_Engin") ||
                          IsDevOptionSet(dev, run.optionTable, "DevUserAuthentication", "DevUserAuthentic_GeneralSV") ||
                          IsDevOptionSet(dev, run.optionTable, "DevUserAuthentication", "DevUserAuthentic_InterSV") ||
                          IsDevOptionSet(dev, run.optionTable, "DevAccountTrack", "DevAccountTrack_Ena");
        if (core && EmfSpoolOn(run) && auth && !icon.Text(315).empty()) {
          row->shown = 1;
          icon.Heading(2, 1);
          icon.Add(315);
        }
        break;
      }
      case 2523:
        if (connection && (core ? HostRule(run)
                                : (run.hostExplorer || run.host32) && !icon.Text(311).empty()))
          icon.Show(311);
        break;
      case 2534:
        if (m->VerifyAuthentic && core && EmfSpoolOn(run) && !icon.Text(304).empty()) {
          row->shown = 1;
          icon.Heading(1, 0);
          icon.Add(304);
        }
        break;
      case 2544:
        if (core && m->ImageCompression && d->nColorMode == 1) {
          row->shown = 1;
          icon.Heading(2, 1);
          icon.Add(254);
        }
        break;
      case 2563:
        row->shown = 1;
        icon.Add(IsItemDisabled(2551, 2555, run.items) ? 170 : 171);
        break;
      case 2596:
        if (core) {
          row->shown = 1;
          icon.Heading(1, 0);
          if (EmfSpoolOn(run)) icon.Add(304);
          if (vista && run.host32 && d->bWmk) icon.Add(312);
          if (vista && run.host32 && d->CoverPrinter.bSeparator) icon.Add(314);
        }
        break;
      case 3179:
        if (m->CopyProtect == 2 && d->nCSE_CopyProtectOp != 2) {
          row->shown = 1;
          icon.Heading(1, 0);
          icon.Add(230);
        }
        break;
      case 3205:
      case 3208:
      case 3221:
        if (m->CopyProtect == 2 && d->nCSE_CopyProtectOp == 4) {
          row->shown = 1;
          icon.Heading(2, 1);
          icon.Add(231);
        }
        break;
      default:
        break;
    }
  }
}
