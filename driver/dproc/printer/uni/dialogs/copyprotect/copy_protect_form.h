// What the pieces of the copy-protect editors share: the forms a window of
// the editors takes (the one-page editor the driver draws for, the tabbed
// editor's two pages), the print items, and the steps each piece offers the
// others. Internal to this folder.
#pragma once

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "dialogs/copyprotect/copy_protect_editors.h"
#include "model/device_description.h"
#include "sheetui/pagekit/page_def.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"

struct DispStringItem;

namespace cpedit {

inline constexpr WORD kDriverEditor = tpl::kCopyProtectDriver;
inline constexpr DWORD kDriverEditorHelp = 5830;
inline constexpr WORD kTabbedEditor = tpl::kCopyProtectEditor;
inline constexpr DWORD kTabbedEditorHelp = 4700;
inline constexpr int kFreeTextUnits = 32;  // at most 31 characters are kept
// The tabbed editor asks the page on show: "leave" (the page checks what it
// shows and answers non-zero to stay) and "enter" (it shows the settings
// again).
inline constexpr UINT kLeavePage = WM_APP + 1000, kEnterPage = WM_APP + 1001;

// The model, or an empty description without one.
const DeviceDescription& Model();
UIWorkArea* Work(HWND dialog);

// What a window of the editors holds: the one-page editor the driver draws
// for holds everything, each tab page of the tabbed editor its own part. The
// rules of a window are those of its template.
enum EditorPart : unsigned { kItemsPart = 1, kCompositePart = 2, kFreeTextPart = 4 };
struct EditorForm {
  WORD rules;
  unsigned parts;
};
inline constexpr EditorForm kDriverForm{kDriverEditor, kItemsPart | kCompositePart | kFreeTextPart};
inline constexpr EditorForm kItemPageForm{tpl::kCopyProtectItems, kItemsPart};

// The second form of the composite page, for models whose copy protect
// dialog is of the second type: no share or job number, and the
// pattern and stamp lists are not the editor's to set.
bool SecondType();
EditorForm CompositePageForm();

// The five items a copy protect may print: the check box and its field.
struct PrintItem {
  int check;
  FieldRef field;
};
inline const PrintItem kItems[] = {{ctl::kCPStringCheck, OEMDEV_FIELD(bStamp)},
                                   {ctl::kCPDateCheck, OEMDEV_FIELD(bTimeDate)},
                                   {ctl::kCPSerialCheck, OEMDEV_FIELD(bSerialNo)},
                                   {ctl::kCPShareCheck, OEMDEV_FIELD(bDistributionNumber)},
                                   {ctl::kCPJobCheck, OEMDEV_FIELD(bJobNumber)}};

// ---- the print items, the composite method and the free text (copy_protect_items.cpp) --------

void ShowDateText(HWND dialog);
void ShowShareNumber(HWND dialog);
void ShowComposite(HWND dialog);
// What the form shows, from the settings.
void ShowParts(HWND dialog, const EditorForm& form);
// The enables following the settings, by the rules of template `rules`.
void Update(HWND dialog, WORD rules);
const DispStringItem* EditorTexts();
// The editor's texts; its caption by `captionKey` (the table serves both
// editors, and names each one's caption).
void ShowEditorTexts(HWND editor, const char* captionKey);
// With nothing to print, the first fixed string prints.
void TurnFirstStringOn(HWND dialog);
// Controls every form hides: the angle, and the colours and stamp placement
// a black-and-white device does not offer; the refresh button without a
// device interface to ask.
void HideUnused(HWND dialog);
// The one-page editor's opening.
void Init(HWND dialog);
void ItemClicked(HWND dialog, const PrintItem& item);
void ListChanged(HWND dialog, int id, FieldRef field);
void StringChosen(HWND dialog, WORD rules);
// Leaving the print items: at least one must print.
bool ItemsAccepted(HWND dialog, WORD rules);
// The one-page editor's OK.
bool Ok(HWND dialog);
// "Default": the fields of the parts the form shows.
void Default(HWND dialog, const EditorForm& form);
BOOL DrawItem(HWND dialog, const DRAWITEMSTRUCT* item);

// ---- the tabbed editor (2124) and its two pages (copy_protect_tabbed.cpp) --------------------

// Rows with pictures are 32 pixels high; the pattern list has pictures only
// where the driver draws the pattern.
void MeasureItem(MEASUREITEMSTRUCT* m, const EditorForm& form);
void EnterPage(HWND page, const EditorForm& form);
void OpenPage(HWND page, const EditorForm& form);
// The two pages, each under its tab. False when a page cannot be made.
bool MakePages(HWND editor, PROPSHEETPAGEW* context);
BOOL EditorNotify(HWND editor, const NMHDR* header);
bool EditorOk(const PopupCtx& c);
// Default and the buttons of the pages are the page's on show.
void ToPage(const PopupCtx& c, int id, WORD);
void EditorDefault(const PopupCtx& c);

}  // namespace cpedit
