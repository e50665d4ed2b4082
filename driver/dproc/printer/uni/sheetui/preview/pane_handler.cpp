// The window side of the preview column: the message hook every document
// page calls first, the pane's painter, the view button, the "Printer Info"
// button and the scrolling of registered panes.
#include <cstring>

#include "dialog_ids.h"
#include "stores/localize/tables.h"
#include "uikit/mdlib/model_calls.h"
#include "sheetui/preview/preview.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/uictl.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"

namespace {

bool IsQualityPage(int dialogId) {
  return dialogId == tpl::kQuality || dialogId == 196 || dialogId == tpl::kQualityMono;
}

const PROPSHEETPAGEW* PageContext(HWND page) {
  return reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
}

// The registration of a pane window (or of a page window), or -1.
int FindRow(const UIWorkArea& work, HWND window, bool byPane) {
  const DWORD value = SheetHandleValue(window);
  const DWORD count = work.nScrollRows < kScrollSubclassRows ? work.nScrollRows : kScrollSubclassRows;
  for (DWORD i = 0; i < count; ++i)
    if ((byPane ? work.ScrollRows[i].paneWindow : work.ScrollRows[i].pageWindow) == value) return int(i);
  return -1;
}

void OpenPrinterInfo(HWND page, const UIWorkArea& work) {
  char host[65] = {};
  std::memcpy(host, work.szDeviceHost, 64);
  WCHAR url[128];
  if (FormatPrinterInfoUrl(host, url, 128)) ShellOpen(page, url);
}

void Scroll(int bar, WPARAM request, HWND pane) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(pane, bar, &info)) return;
  const int pos = PreviewPane_ScrollPosition(info, request);
  const int old = info.nPos;
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(pane, bar, &info, TRUE);
  if (pos != old) InvalidateWindow(pane);
}

}  // namespace

HWND PreviewPane_GetPaneWindow(int dialogId, HWND page) {
  const int id = PreviewPane_PaneControlId(dialogId);
  return id ? GetDlgItem(page, id) : nullptr;
}

void PreviewPane_SetViewButtonText(int dialogId, HWND page, DWORD printerView) {
  const char* key = PreviewPane_ViewButtonKey(dialogId, printerView);
  const LocalizedTable* table = FindLocalizedTable("Property_0");
  if (!table || !table->rows) return;
  for (DWORD i = 0; i < table->rowCount; ++i) {
    const auto* row = reinterpret_cast<const DispStringItem*>(table->rows + size_t(i) * table->rowSize);
    if (row->controlIds[0] == DWORD(ctl::kPreviewViewButton) && strncmp(row->key, key, sizeof row->key) == 0) {
      SetWindowTextW(GetDlgItem(page, ctl::kPreviewViewButton), row->text);
      return;
    }
  }
}

void PreviewPane_Subclass(int dialogId, HWND page, const PROPSHEETPAGEW* context) {
  if (!page || !context) return;
  UIWorkArea* work = Sheet_GetWorkArea(context);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(context);
  HWND pane = PreviewPane_GetPaneWindow(dialogId, page);
  if (!work || !native || !pane || work->nScrollRows >= kScrollSubclassRows - 1) return;
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PreviewPaneSubclassProc)));
  const DWORD row = work->nScrollRows++;
  work->ScrollRows[row] = {SheetHandleValue(page), SheetHandleValue(pane), row};
  native->pfnScrollPrevProcs[row] = previous;
}

void PreviewPane_ResetScroll(HWND page, const PROPSHEETPAGEW* context) {
  const UIWorkArea* work = Sheet_GetWorkArea(context);
  if (!work) return;
  const int row = FindRow(*work, page, false);
  if (row < 0) return;
  HWND pane = static_cast<HWND>(SheetHandle(work->ScrollRows[row].paneWindow));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  SetScrollInfo(pane, SB_HORZ, &info, TRUE);
  SetScrollInfo(pane, SB_VERT, &info, TRUE);
  EnableWindow(pane, FALSE);
}

LRESULT CALLBACK PreviewPaneSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const PROPSHEETPAGEW* context = PageContext(GetParent(window));
  const UIWorkArea* work = context ? Sheet_GetWorkArea(context) : nullptr;
  const UIWorkAreaNative* native = context ? Sheet_GetWorkAreaNative(context) : nullptr;
  const int row = work ? FindRow(*work, window, true) : -1;
  WNDPROC previous = row >= 0 && native ? native->pfnScrollPrevProcs[row] : nullptr;
  if (!previous) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_HSCROLL) {
    PreviewPane_OnHScroll(wParam, window);
    return 0;
  }
  if (message == WM_VSCROLL) {
    PreviewPane_OnVScroll(wParam, window);
    return 0;
  }
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

void PreviewPane_OnHScroll(WPARAM request, HWND pane) { Scroll(SB_HORZ, request, pane); }
void PreviewPane_OnVScroll(WPARAM request, HWND pane) { Scroll(SB_VERT, request, pane); }

void UpdatePrinterInfoButton(HWND page, const PROPSHEETPAGEW* context) {
  const UIWorkArea* work = Sheet_GetWorkArea(context);
  EnableDlgItem(page, ctl::kPrinterInfoButton, work && work->szDeviceHost[0] != 0);
}

void Prc_PreviewPaneHandler(int dialogId, HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* context = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      PreviewPane_Subclass(dialogId, page, context);
      PreviewPane_ResetScroll(page, context);
      UIWorkArea* work = Sheet_GetWorkArea(context);
      if (work && !work->bDeviceHostLoaded) {
        Sheet_LoadDeviceHostName(page, context);
        work->bDeviceHostLoaded = 1;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != UINT(PSN_SETACTIVE)) break;
      const PROPSHEETPAGEW* context = PageContext(page);
      const UIWorkArea* work = Sheet_GetWorkArea(context);
      PreviewPane_ResetScroll(page, context);
      if (work) PreviewPane_SetViewButtonText(dialogId, page, work->bPrinterView);
      break;
    }
    case WM_COMMAND: {
      if (HIWORD(wParam) != 0) break;
      const PROPSHEETPAGEW* context = PageContext(page);
      UIWorkArea* work = Sheet_GetWorkArea(context);
      if (!work) break;
      if (LOWORD(wParam) == ctl::kPreviewViewButton) {
        work->bPrinterView = work->bPrinterView ? 0 : 1;
        PreviewPane_ResetScroll(page, context);
        PreviewPane_SetViewButtonText(dialogId, page, work->bPrinterView);
        InvalidateRect(page, nullptr, TRUE);
      } else if (LOWORD(wParam) == ctl::kPrinterInfoButton && work->szDeviceHost[0]) {
        OpenPrinterInfo(page, *work);
      }
      break;
    }
    default: break;
  }
}

void DrawPreviewPane(int dialogId, HWND page, HDC dc, const RECT* item, const PROPSHEETPAGEW* context, DWORD flags) {
  if (!dc || !item) return;
  const bool printerPage = dialogId == tpl::kConfigure || dialogId == tpl::kSettings;
  const UIWorkArea* work = Sheet_GetWorkArea(context);
  const DWORD printerView = work ? work->bPrinterView : 0;
  if (!printerPage && printerView == 0) {
    const BOOL fromBackup = flags == 0x10000;
    if (IsQualityPage(dialogId))
      DrawQualityPreview(dc, item, context, fromBackup);
    else
      DrawPaperPreview(dc, item, context, fromBackup);
    return;
  }
  PrinterViewInfo info{};
  HWND pane = PreviewPane_GetPaneWindow(dialogId, page);
  if (pane) SetViewportOrgEx(dc, -GetScrollPos(pane, SB_HORZ), -GetScrollPos(pane, SB_VERT), nullptr);
  BuildPrinterViewInfo(&info, printerPage ? FALSE : TRUE, context);
  const RECT area{item->left + 2, item->top + 2, item->right - 2, item->bottom - 2};
  const BOOL drawn = ModelLib_DrawPrinterView(dc, &area, &info);
  if (pane) SetViewportOrgEx(dc, 0, 0, nullptr);
  if (drawn) DrawSunkenFrame(dc, item);
}
