/*
 * Mirrors what the pages change into the option items of a plug-in sheet's host and announces it
 * there. Host resolves the page to its plug-in context and parameter block; an item is then found
 * by public id or by name, changed, and handed to Push, which calls the host's update function. A
 * page without such a context, or a lookup that finds nothing, ends the operation quietly. The
 * spooling fixes work in the other direction: they read the host's RAW choice and replace poster
 * or booklet settings that the host could not carry out.
 */
#include "stores/optitems/opt_items.h"

#include <cstring>
#include <strings.h>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/oemdev_model.h"
#include "model/option_lists.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/dmode/dmode.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/settings/doc_defaults.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/limits/model_limits.h"

namespace {

// Passed to the host with each announcement: document mode for the pages' own changes, printer
// mode for the installed options and the memory amount.
constexpr DWORD kModeDocument = 1;
constexpr DWORD kModePrinter = 2;
// Resource names of core items: the printer memory amount and the host's
// spooling choice (selection 1: RAW).
constexpr ULONG_PTR kCoreItemMemoryAmount = 400;
constexpr ULONG_PTR kCoreItemRawSpool = 419;

// The host's items of the page's document plug-in context; none for a
// PropSheetData or no context.
struct HostItems {
  // `param` is set only when `doc` is, so a caller that has tested `param` may go on to Push,
  // which uses `doc` without a test of its own.
  DocPluginContext* doc = nullptr;
  OEMCUIPPARAM* param = nullptr;
};

HostItems Host(const PROPSHEETPAGEW* page) {
  HostItems h;
  if (!page || Sheet_IsPropSheetData(page)) return h;
  h.doc = Sheet_GetDocPluginContext(page);
  if (h.doc) h.param = h.doc->native.oemCuipParam;
  return h;
}

// Announces a changed item: shown while the host looks at it, hidden again after.
void Push(const HostItems& h, POPTITEM item, DWORD mode) {
  item->Flags = (item->Flags | OPTIF_CHANGED) & ~static_cast<DWORD>(OPTIF_HIDE);
  IPrintOemDriverUI* ui = h.doc->native.driverUi;
  void* obj = h.doc->native.oemUipsParam ? h.doc->native.oemUipsParam->poemuiobj : nullptr;
  // A host without an update function still gets the changed item; only the announcement is
  // dropped.
  if (ui && ui->lpVtbl && ui->lpVtbl->DrvUpdateUISetting) ui->lpVtbl->DrvUpdateUISetting(ui, obj, item, 0, mode);
  item->Flags |= OPTIF_HIDE;
}

// The change is applied before Push, because the host reads the new state from the item during the
// announcement. Push runs even when `change` left the item as it was.
template <typename Change>
void ChangeByPubId(const PROPSHEETPAGEW* page, BYTE pubId, Change change) {
  HostItems h = Host(page);
  if (!h.param) return;
  POPTITEM item = FindOptItemByPubId(h.param->pDrvOptItems, h.param->cDrvOptItems, pubId);
  if (!item) return;
  change(item);
  Push(h, item, kModeDocument);
}

bool CoreRawSpool(const DocPluginContext* doc) {
  const OEMCUIPPARAM* param = doc->native.oemCuipParam;
  if (!param) return false;
  // A host without parameters or without the item counts as not RAW, which leaves imposition
  // possible as far as this test goes.
  POPTITEM item = FindOptItemByName(param->pDrvOptItems, param->cDrvOptItems, kCoreItemRawSpool);
  return item && item->Sel == 1;
}

// Whether the host's spooling can impose pages: EMF spooling (always before
// Windows 2000) and not a RAW-only printer.
bool HostCanImpose(const DocPluginContext* doc) {
  HANDLE printer = doc->native.oemUipsParam ? doc->native.oemUipsParam->hPrinter : nullptr;
  const bool raw = IsRawOnlyPrinter(printer) != 0;
  const bool emf = GetOSClass() <= 0 || !CoreRawSpool(doc);
  return emf && !raw;
}

// The installed options mirrored into core items, by the item names of the
// image and string resource library.
struct SyncedOption {
  const char* keyword;
  UINT nameId;
};
// The keyword finds the option in the device option table, and the string resource gives the
// beginning of the name the host shows for it.
constexpr SyncedOption kSyncedOptions[] = {
    {"OpMemory", 9002},  {"OpMemoryCard1", 9062}, {"OpInTray1", 9950}, {"OpInTray2", 9951},
    {"OpInTray3", 9952}, {"OpInTray4", 9953},     {"OpInTray5", 9955}, {"OpDuplex", 9004},
    {"OpManualFeed", 9005}, {"OpHDD", 9006},
};

}  // namespace

// ---- pushing one item --------------------------------------------------------------------------

void Sheet_SetOptItemSel(const PROPSHEETPAGEW* page, BYTE pubId, LONG_PTR selection) {
  ChangeByPubId(page, pubId, [selection](POPTITEM item) { item->Sel = selection; });
}

void Sheet_SelectOptItemParam(const PROPSHEETPAGEW* page, BYTE pubId, ULONG_PTR data) {
  ChangeByPubId(page, pubId, [data](POPTITEM item) { SelectOptParamByName(item, data); });
}

// `name` is either a resource number or a pointer to text, so the lookup goes by name where the
// sibling operations use a public id.
void Sheet_SetNamedOptItemSel(const PROPSHEETPAGEW* page, ULONG_PTR name, LONG_PTR selection) {
  HostItems h = Host(page);
  if (!h.param) return;
  POPTITEM item = FindOptItemByName(h.param->pDrvOptItems, h.param->cDrvOptItems, name);
  if (!item) return;
  item->Sel = selection;
  Push(h, item, kModeDocument);
}

void Sheet_SelectLastOptParam(const PROPSHEETPAGEW* page, BYTE pubId) {
  ChangeByPubId(page, pubId, [](POPTITEM item) {
    // An item without options keeps its selection rather than going to -1.
    if (item->pOptType && item->pOptType->Count > 0) item->Sel = item->pOptType->Count - 1;
  });
}

void Sheet_SetOptItemExtChecked(const PROPSHEETPAGEW* page, BYTE pubId, BOOL checked) {
  ChangeByPubId(page, pubId, [checked](POPTITEM item) {
    if (checked) item->Flags |= OPTIF_ECB_CHECKED;
    else item->Flags &= ~static_cast<DWORD>(OPTIF_ECB_CHECKED);
  });
}

void Sheet_CallOptItemCallback(const PROPSHEETPAGEW* page, WORD reason) {
  HostItems h = Host(page);
  if (!h.param) return;
  const bool printerContext = Sheet_GetKind(page) == 2;
  // The block lives on this stack frame, so the host may use UserData only until the callback
  // returns.
  ULONG_PTR block[6] = {
      reinterpret_cast<ULONG_PTR>(h.param->poemuiobj),
      0,
      reinterpret_cast<ULONG_PTR>(h.param->pPublicDM),
      reinterpret_cast<ULONG_PTR>(h.param->pPrinterName),
      printerContext ? reinterpret_cast<ULONG_PTR>(Sheet_GetDevOption(page)) : 0,
      printerContext ? reinterpret_cast<ULONG_PTR>(Sheet_GetDevUserName(page)) : 0,
  };
  CPSUICBPARAM param;
  std::memset(&param, 0, sizeof param);
  param.cbSize = sizeof param;
  param.Reason = reason;
  param.UserData = reinterpret_cast<ULONG_PTR>(block);
  if (h.param->OEMCUIPCallback) h.param->OEMCUIPCallback(&param, h.param);
  // This depends on the context flag alone; the sheet is marked changed even when the host
  // supplied no callback.
  if (Sheet_GetContextFlag(page)) Sheet_SetChanged(page);
}

LONG CoreMemoryAmount(DWORD index) {
  if (index == 0) return 11534;
  if (index == 9) return 0;
  // Indexes 1-8 and any beyond the model's ten choices are installed memory.
  return 12582;
}

void Sheet_SyncOptionItems(const PROPSHEETPAGEW* page, const DevOption* devOption) {
  HostItems h = Host(page);
  const DeviceOptionTable* table = GetDeviceOptionTable();
  if (!h.param || !h.param->pDrvOptItems || !devOption) return;
  HINSTANCE images = reinterpret_cast<HINSTANCE>(GetImgResInst());
  for (const SyncedOption& option : kSyncedOptions) {
    WCHAR name[128] = {};
    // An option without a string is skipped. An empty name would be a prefix of every item's name
    // and so match them all.
    if (LoadStringW(images, option.nameId, name, 128) <= 0 || !name[0]) continue;
    const int nameLength = lstrlenW(name);
    const DeviceOptionRow* row = FindDeviceOption(table, option.keyword);
    if (!row) continue;
    // A row index outside the OptionIndex array is read as choice 0 and not looked up.
    const DWORD index = row->index >= 0 && row->index < DEVOPTION_MAX_OPTIONS ? devOption->OptionIndex[row->index] : 0;
    for (DWORD i = 0; i < h.param->cDrvOptItems; ++i) {
      POPTITEM item = &h.param->pDrvOptItems[i];
      // `pName` may hold a resource number in place of a pointer, so this has to be ruled out
      // before its first character is read.
      if (item->Level != 2 || IsResourceName(reinterpret_cast<ULONG_PTR>(item->pName)) || !item->pName[0]) continue;
      // The name is compared as a prefix, so an addition by the host, such as a unit in brackets,
      // does not prevent the match. The length test comes first to keep memcmp inside the item's
      // text.
      if (lstrlenW(item->pName) < nameLength || std::memcmp(item->pName, name, nameLength * sizeof(WCHAR)) != 0)
        continue;
      if (option.nameId == 9002) {
        // For memory the choice index is itself the selection, and the separate amount items
        // follow it: index 3 gives selection 3 and the amount 12582, index 0 gives 11534.
        item->Sel = index;
        Push(h, item, kModePrinter);
        for (DWORD k = 0; k < h.param->cDrvOptItems; ++k) {
          POPTITEM amount = &h.param->pDrvOptItems[k];
          if (reinterpret_cast<ULONG_PTR>(amount->pName) != kCoreItemMemoryAmount) continue;
          amount->Sel = CoreMemoryAmount(index);
          Push(h, amount, kModePrinter);
        }
      } else {
        const OptionRecord* value = OptionRowAt(row->values, static_cast<int>(index));
        // The other options are switches: a choice whose keyword begins with "Ena" in either case
        // means installed. "eNAHdd" gives 1, "DisOpDuplex" gives 0, and so does an index that has
        // no row.
        item->Sel = value && strncasecmp(value->keyword, "Ena", 3) == 0 ? 1 : 0;
        Push(h, item, kModePrinter);
      }
    }
  }
}

void Sheet_WriteFreeMem(const PROPSHEETPAGEW* page) {
  HostItems h = Host(page);
  if (!h.param || !h.param->pDrvOptItems) return;
  HANDLE printer = Sheet_GetPrinter(page);
  for (DWORD i = 0; i < h.param->cDrvOptItems; ++i) {
    const OPTITEM& item = h.param->pDrvOptItems[i];
    if (reinterpret_cast<ULONG_PTR>(item.pName) != kCoreItemMemoryAmount) continue;
    // Each matching item writes the same printer data value, so with several of them the last one
    // stands.
    DWORD value = static_cast<DWORD>(item.Sel);
    WCHAR name[] = u"FreeMem";
    SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
  }
}

BOOL PluginFixNup(DocPluginContext* context) {
  OEMDEV* d = Sheet_GetPluginOEMDM(context);
  const DeviceDescription* desc = GetDeviceDescription();
  if (!d || !desc) return FALSE;
  // Ordinary N-up codes pass untouched. A poster code survives only when the model has Poster and
  // the host can impose; otherwise the N-up code of the document template replaces it.
  if (!oemval::IsPosterCode(d->nNup)) return FALSE;
  if (desc->Poster && HostCanImpose(context)) return FALSE;
  d->nNup = GetDocumentTemplate()->nNup;
  return TRUE;
}

BOOL PluginFixBooklet(DocPluginContext* context) {
  OEMDEV* d = Sheet_GetPluginOEMDM(context);
  const DeviceDescription* desc = GetDeviceDescription();
  if (!d || !oemval::DriverMakesBooklets(desc)) return FALSE;
  if (!oemval::IsBooklet(*d)) return FALSE;
  if (HostCanImpose(context)) return FALSE;
  d->nDuplex = GetDocumentTemplate()->nDuplex;
  // The public field is brought along only when the template's duplex is one-sided; for another
  // template value it keeps what it had.
  if (d->nDuplex == oemval::kDuplexOneSided && context->native.oemCuipParam && context->native.oemCuipParam->pPublicDM)
    context->native.oemCuipParam->pPublicDM->dmDuplex = 1;
  return TRUE;
}

void Sheet_PushDuplex(const PROPSHEETPAGEW* page, const OEMDEV& d, PublicDuplex field) {
  constexpr BYTE kPubDuplex = 7;
  DEVMODEW* dm = Sheet_GetPublicDevMode(page);
  // True only with a public DEVMODE, so a test of `declared` also guards the use of `dm` below.
  const bool declared = dm && (dm->dmFields & DM_DUPLEX);
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  if (IsHostExcel() && work && work->nExcelJobCtrl) {
    if (field == PublicDuplex::Declared && declared) dm->dmDuplex = DMDUP_SIMPLEX;
    return;
  }
  const DeviceDescription* desc = GetDeviceDescription();
  // Simplex stands for one-sided output, for a missing model, and for a duplex mode that none of
  // the edge queries recognises.
  short duplex = DMDUP_SIMPLEX;
  void (*text)(const PROPSHEETPAGEW*, LPWSTR, int) = LoadStr_DuplexNone;
  if (desc && d.nDuplex != oemval::kDuplexOneSided) {
    if (IsDuplexLongEdge(desc, d.nOrientation, &d) || IsBookletLongEdge(desc, d.nOrientation, &d)) {
      duplex = DMDUP_VERTICAL;
      text = LoadStr_DuplexNoTumble;
    } else if (IsDuplexShortEdge(desc, d.nOrientation, &d) || IsBookletShortEdge(desc, d.nOrientation, &d)) {
      duplex = DMDUP_HORIZONTAL;
      text = LoadStr_DuplexTumble;
    }
  }
  if (dm && (field == PublicDuplex::InStep || declared)) dm->dmDuplex = duplex;
  WCHAR name[64] = {};
  text(page, name, 64);
  // The host's duplex options are selected by their displayed text, which is why the localised
  // name is loaded and its address passed as the name.
  Sheet_SelectOptItemParam(page, kPubDuplex, reinterpret_cast<ULONG_PTR>(name));
}
