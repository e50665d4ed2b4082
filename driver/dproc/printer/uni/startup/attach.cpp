// The library entry: the fixed attach sequence that builds every process-wide
// table and the detach sequence that frees them in reverse. Each step is
// marked in the platform's call trace so the order can be checked.
#include "startup/startup.h"

#include <new>

#include <vlmplat/trace.h>

#include "device/qapi/qapi_binding.h"
#include "dialogs/launch/launch.h"
#include "dialogs/popup_table.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/trays.h"
#include "sheetui/favstrip/fav_strip.h"
#include "sheetui/overlaygroup/overlay_group.h"
#include "startup/later_steps.h"
#include "startup/peer_steps.h"
#include "state/state.h"
#include "stores/setfile/offered_values.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_library.h"

namespace {

const MessagePool kPoolOrder[MESSAGE_POOL_COUNT] = {
    MessagePool::MessageStr, MessagePool::ChgMessageStr, MessagePool::CstMessageStr,
    MessagePool::ToolChipStr, MessagePool::ViewTipsStr, MessagePool::HintStr,
};

}  // namespace

BOOL UiLibraryAttach(HINSTANCE instance) {
  VlmTraceAdd("VLMDRVXU attach 1 module handle");
  SetUiProcInst(instance);
  // The strip on the pages opens the favourites' dialogs of the layer above.
  FavStrip_SetPopups(Popup_SaveEasySetDlg, Popup_EditEasySetDlg);
  // The launchers find the popups' procedures in the table above every dialog folder.
  SetPopupProcs(PopupProcTable());
  // The sheet's stored default record is held to the model's offers.
  Sheet_SetStoredRecordCheck(OemDev_SettleStoredRecord);

  // The resource and device-API libraries are bound here and loaded when
  // first used: a print job needs none of them.
  VlmTraceAdd("VLMDRVXU attach 2 resource libraries");
  LoadResourceLibrariesOnFirstUse(TRUE);

  VlmTraceAdd("VLMDRVXU attach 3 device-API library");
  QapiLock_Initialize();
  QapiLoadOnFirstUse();  // without it the device functions find no library

  VlmTraceAdd("VLMDRVXU attach 4 message pools");
  for (MessagePool pool : kPoolOrder) AllocMessagePool(pool);

  VlmTraceAdd("VLMDRVXU attach 5 dialog hint blocks");
  AllocDialogHintBlocks();

  VlmTraceAdd("VLMDRVXU attach 6 special item indexes");
  ResetSpecialItemIndexes();

  VlmTraceAdd("VLMDRVXU attach 7 localisation");
  if (!RunLocalisationPass()) return FALSE;

  VlmTraceAdd("VLMDRVXU attach 8 constraint rules");
  LoadConstraintRules();

  VlmTraceAdd("VLMDRVXU attach 9 model-dependent library");
  DDProc_Bind();

  // Built when the constraint engine first reads it: a print job never does.
  VlmTraceAdd("VLMDRVXU attach 10 setting item table");
  if (GetDeviceDescription()) BuildSettingItemsOnFirstUse(BuildSettingItemTableAtAttach);

  // The Stamp page's overlay group opens the overlay dialogs of the layer above it.
  OverlayGroup_SetPopups({Popup_OverlayInfoDlg, Popup_DevOverlayInfoDlg});

  VlmTraceAdd("VLMDRVXU attach 11 version texts");
  ReadVersionEntries();
  return TRUE;
}

void UiLibraryDetach() {
  VlmTraceAdd("VLMDRVXU detach 1 message pools");
  for (MessagePool pool : kPoolOrder) FreeMessagePool(pool);

  VlmTraceAdd("VLMDRVXU detach 2 dialog hint blocks");
  FreeDialogHintBlocks();

  VlmTraceAdd("VLMDRVXU detach 3 hint tooltip windows");
  DestroyHintToolWindowsAtDetach();

  VlmTraceAdd("VLMDRVXU detach 4 device-API library");
  QapiUnloadLibrary();
  QapiLock_Delete();

  VlmTraceAdd("VLMDRVXU detach 5 resource libraries");
  LoadResourceLibrariesOnFirstUse(FALSE);
  if (HMODULE images = reinterpret_cast<HMODULE>(GetImgResInst())) FreeLibrary(images);
  SetImgResInst(nullptr);
  // The dialog-template library is freed too, so that loading and unloading
  // this library repeatedly leaves no reference behind.
  if (HMODULE dialogs = GetDlgResInst()) FreeLibrary(dialogs);
  SetDlgResInst(nullptr);

  VlmTraceAdd("VLMDRVXU detach 6 constraint rules");
  FreeConstraintRules();

  VlmTraceAdd("VLMDRVXU detach 7 rule-to-item map");
  FreeRuleItemMapAtDetach();

  VlmTraceAdd("VLMDRVXU detach 8 model record");
  FreeDeviceDescription();

  VlmTraceAdd("VLMDRVXU detach 9 setting item table");
  FreeSettingItemTableAtDetach();

  VlmTraceAdd("VLMDRVXU detach 10 installer error messages");
  FreeInstallerMessages();

  VlmTraceAdd("VLMDRVXU detach 11 model-dependent library");
  DDProc_Unbind();

  SetUiProcInst(nullptr);
}

void FreeDeviceDescription() {
  if (DeviceDescription* desc = GetDeviceDescription()) DestroyDeviceDescription(desc);
  SetDeviceDescription(nullptr);
  if (DeviceOptionTable* table = GetDeviceOptionTable()) FreeDeviceOptionTable(table);
  SetDeviceOptionTable(nullptr);
  FreeInputRulesAtDetach();
  if (MediaTypeLists* lists = GetMediaTypeLists()) FreeMediaTypeLists(lists);
  SetMediaTypeLists(nullptr);
  FreeDeviceMessages();
}

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) UiLibraryDetach();
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  BOOL attached = FALSE;
  try {
    attached = UiLibraryAttach(instance);
  } catch (const std::bad_alloc&) {
  }
  if (attached) return TRUE;
  UiLibraryDetach();
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

LONG SetChildInfo() { return 0; }
