// What a property page is, as data: its ids, its hook chain, its control map
// and the few functions where it departs from the shape every page shares.
// RunPageProc (page_proc.h) is that shape; a page procedure is one line that
// hands its PageDef and the message to it. README.md tells how a page is
// written.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <cstddef>
#include <vector>

#include "records/oemdev.h"

// ---- fields ------------------------------------------------------------------------------------
// A field of the OEMDEV by its place, for the change pattern (which keeps and
// restores the bytes of every field a change may write) and the control map.
struct FieldRef {
  WORD offset;
  WORD size;  // 0: no field
};
#define OEMDEV_FIELD(name) FieldRef{WORD(offsetof(OEMDEV, name)), WORD(sizeof(OEMDEV::name))}
#define DEVOPTION_FIELD(name) FieldRef{WORD(offsetof(DevOption, name)), WORD(sizeof(DevOption::name))}
inline constexpr FieldRef kNoField{0, 0};

// ---- the control map ---------------------------------------------------------------------------
enum class ControlKind : BYTE {
  Label,    // a static text, a group box's caption
  Group,    // a group box
  Picture,  // an owner-drawn picture of a setting
  Icon,     // an information icon or the hint icon
  Radio,
  Check,
  Combo,
  Edit,
  Spin,     // the up-down of an edit
  Button,   // a push button (popups, Default)
  Pane,     // preview pane, settings icon grid, hint text
  Foreign,  // not on this template (a frame of a page that hosts it); help only
  List,     // a list box
};

// PageControl::flags
enum : BYTE {
  kCtlReadOnly = 0x01,    // disabled while the sheet may not be edited
  kCtlSetting = 0x02,     // its commands write settings: refused while the sheet may not be edited
  kCtlOptional = 0x04,    // hidden (and disabled) when IsControlAvailable says the model lacks it
  kCtlShownByModel = 0x08,  // shown or hidden by IsControlAvailable
  kCtlHidden = 0x10,      // always hidden on this page
};

struct PageControl {
  int id;             // 0 ends the map
  ControlKind kind;
  BYTE flags;
  FieldRef field;     // the OEMDEV field the control shows, or kNoField
  LONG helpContext;   // -1 no help; 0 not in the page's help table
};

// The rows the kit adds to a page's own control map: the controls every
// document page has in the same place with the same rule and help.
enum class CommonRows : BYTE {
  None,               // every row is the page's own
  Strip,              // the favourites strip, preview, icon grid, hint and Default
  StripAndMyTabFrames,  // the same, with the frames of My Tab that host the page (help only)
};

// ---- the hook chain ------------------------------------------------------------------------------
// The shared hooks that see a page's messages before its own switch.
enum class PageHook : BYTE {
  Empty,         // PageHook_Empty
  TabTips,       // SetupTabTooltips
  Favourites,    // EasySet_TabStripProc
  Preview,       // Prc_PreviewPaneHandler
  PaperLists,    // SheetPaperListProc
  ModelLibrary,  // DDProc_DlgProc of the model-dependent library (may take the message)
  DropDowns,     // CommonDlgPreProc
  StartNotices,  // PageHook_StartNotices
};
// Which hooks a page calls, in which order.
enum class HookChain : BYTE {
  PreviewFirst,    // Basics, Other, Cover Page, My Tab: the whole chain, preview before paper lists
  PaperListFirst,  // Layout, Finishing, Quality, Stamp
  Initialize,      // as PaperListFirst without the drop-downs
  Version,         // tab tips, model library, start notices
  Configure,       // empty, model library, drop-downs
  Settings,        // empty, model library
};
// The chain's hooks (at most 8); their number in *count.
const PageHook* HookChainHooks(HookChain chain, int* count);

enum class PassReport : BYTE;  // sheetui/mytabhooks/mytab_hooks.h

// How a page brings itself up to date when it becomes active.
enum class RefreshOrder : BYTE {
  HintsThenFill,   // constraint test, hints, correction, fill, then the passes (Basics)
  PassesThenFill,  // constraint test, passes, constraint test, hints, correction, fill (Layout)
};

// ---- the departures -------------------------------------------------------------------------------
struct PageDef;
struct PageCtx {
  HWND window;
  PROPSHEETPAGEW* page;  // the page context (DWL_USER)
  OEMDEV* oemdev;        // the sheet's working settings; never null in a handler
  const PageDef& def;
  HWND tooltip;          // the page's hint tooltip window of this sheet (null while My Tab hosts it)
};

struct PageDef {
  WORD dialogId;       // the id hints, help, preview and the constraint engine know the page by
  WORD hookDialogId;   // the id the preview hook and the model library get (My Tab passes Basics')
  HookChain chain;
  RefreshOrder refresh;
  DWORD activationPasses;  // the passes of the activation refresh (NormPass bits)
  DWORD helpContext;       // PSN_HELP
  LONG logoCode;           // DrawLogoImage's page code on WM_PAINT; 0: WM_PAINT is not handled
  INT_PTR destroyResult;   // WM_DESTROY's answer
  const char* dispTable;   // the page's own display-string table (its registry name), or null
  const PageControl* controls;  // the page's own rows
  // The kit's rows the page has besides; a row of the page's own for one of
  // their controls stands in place of the kit's.
  CommonRows commonRows = CommonRows::None;
  // Each may be null (left out).
  void (*init)(PageCtx& c) = nullptr;       // page set-up at WM_INITDIALOG (limits, buddies, ranges)
  void (*correct)(PageCtx& c) = nullptr;    // activation: a correction of the settings before the fill
  void (*fill)(PageCtx& c) = nullptr;       // every control from the settings
  void (*update)(PageCtx& c) = nullptr;     // enabled and shown states from the settings and the model
  int (*validate)(PageCtx& c) = nullptr;    // PSN_KILLACTIVE: the first failing control, 0 when all pass
  void (*apply)(PageCtx& c) = nullptr;      // PSN_APPLY upkeep of the public fields
  INT_PTR (*command)(PageCtx& c, int id, WORD code) = nullptr;  // WM_COMMAND of a control
  BOOL (*drawItem)(PageCtx& c, const DRAWITEMSTRUCT* item) = nullptr;  // the page's own owner-drawn items
  UINT (*measureItem)(int controlId) = nullptr;  // owner-drawn combo items: 16 or 32; 0 not the page's
  // WM_NOTIFY of the page's own controls (an up-down's UDN_DELTAPOS); the
  // skeleton refuses it for a setting control while the sheet may not be edited.
  INT_PTR (*notify)(PageCtx& c, const NMHDR* header) = nullptr;
  void (*prepare)(PageCtx& c) = nullptr;    // activation: before the first constraint test
  PassReport activationReport = PassReport(0);  // how the activation passes report (0: each)
  BOOL (*help)(PageCtx& c) = nullptr;       // PSN_HELP first: TRUE when the page answered it (no help shown)
  // Whether the sheet lets the user change what the page shows; null: the
  // document settings' permission (Sheet_IsEditable). The printer sheet's
  // pages name the printer's (Sheet_IsDeviceEditable).
  BOOL (*editable)(const PROPSHEETPAGEW* page) = nullptr;
};

// The permission the page's read-only rule and its guard of setting commands follow.
BOOL PageKit_IsEditable(const PageDef& def, const PROPSHEETPAGEW* page);

// The row of a control, or null.
const PageControl* FindPageControl(const PageDef& def, int id);

// Every row of the page's control map: the kit's common rows the page has,
// then the page's own.
std::vector<const PageControl*> PageControlRows(const PageDef& def);
