// vlmdialog --preview: the Basics template with its preview column painted
// by the UI library for a document record built from the model's defaults
// and the -s settings.
#include "preview.h"

#include <cstring>
#include <memory>

#include "file_io.h"
#include "jobfile.h"
#include "stores/normalize/normalize.h"
#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "stores/sheet/sheet_host.h"
#include "startup/peer_steps.h"
#include "state/state.h"

namespace {

constexpr int kBasics = 100;
constexpr int kPane = 1235;
constexpr int kIconGrid = 1123;

INT_PTR CALLBACK BasicsPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  Prc_PreviewPaneHandler(kBasics, page, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(page, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    const auto* context = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
    if (item && item->CtlID == UINT(kPane)) {
      DrawPreviewPane(kBasics, page, item->hDC, &item->rcItem, context, 0);
      return TRUE;
    }
    if (item && item->CtlID == UINT(kIconGrid)) {
      DrawSettingIcons(item->hDC, &item->rcItem, page, nullptr);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int PreviewPicture(const std::u16string& driverDir, const std::vector<std::string>& settings, bool printerView,
                   const std::u16string& out) {
  HMODULE dialogs = LoadLibraryW((driverDir + u"/VLMDRVXS.DLL").c_str());
  HMODULE images = LoadLibraryW((driverDir + u"/VLMDRVXR.DLL").c_str());
  if (!dialogs || !images) {
    std::fprintf(stderr, "vlmdialog: the folder holds no VLMDRVXS.DLL and VLMDRVXR.DLL\n");
    return 1;
  }
  SetUiProcInst(reinterpret_cast<HINSTANCE>(dialogs));
  SetImgResInst(images);
  SetDlgResInst(dialogs);
  RunLocalisationPass();
  OwnSheetContext s(kSheetModeDocument);
  OEMDEV& d = s.sheet->working.oemdev;
  OemDevLoadBuiltInDefaults(d);
  s.sheet->work.bPrinterView = printerView ? 1 : 0;
  for (const std::string& text : settings) {
    vlmprint::Setting setting;
    std::string error;
    if (!vlmprint::ParseSettingArgument(text, &setting, &error) ||
        !vlmprint::ApplySetting(reinterpret_cast<BYTE*>(&s.sheet->working), kWireDModeSize, setting, &error)) {
      std::fprintf(stderr, "vlmdialog: %s\n", error.c_str());
      return 2;
    }
  }
  // A four-edge model keeps the binding edge on an edge of the printed sheet,
  // as the sheet does after every change of orientation or N-up; the picture
  // shows what the page would.
  Sheet_NormBindingEdge(&s.page);
  HWND host = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1400, 1000, nullptr, nullptr, nullptr,
                              nullptr);
  HWND page = CreateDialogParamW(reinterpret_cast<HINSTANCE>(dialogs), MAKEINTRESOURCEW(kBasics), host, BasicsPage,
                                 reinterpret_cast<LPARAM>(&s.page));
  if (!page) {
    std::fprintf(stderr, "vlmdialog: the Basics template cannot be made (%s)\n", toolio::SystemErrorText(GetLastError()).c_str());
    return 1;
  }
  ShowWindow(page, SW_SHOW);
  const bool ok = VlmSaveWindowPng(page, out.c_str()) != FALSE;
  const DWORD cause = GetLastError();
  DestroyWindow(page);
  DestroyWindow(host);
  if (!ok) {
    std::fprintf(stderr, "vlmdialog: cannot write the picture: %s\n", toolio::SystemErrorText(cause).c_str());
    return 1;
  }
  return 0;
}
