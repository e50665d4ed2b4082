// The process-wide state of the UI procedure library, as its start-up builds
// it (startup/startup.h): module handles, message pools, the per-dialog hint
// blocks, the model record with the tables that hang off it, and the special
// item indexes of the item table.
//
// Everything here is written only while the library attaches or detaches
// (under the platform's loader lock) and read afterwards, so none of it has a
// lock of its own. Every piece may be missing after attach: users test for
// null handles and pointers.
#pragma once

#include <vlmplat/base.h>

#include "exports/vlmdrvxu.h"
#include "state/message_pool_layout.h"

struct DeviceDescription;
struct DeviceOptionRow;
typedef DeviceOptionRow DeviceOptionTable;
struct MediaTypeLists;

// ---- module handles --------------------------------------------------------------------------

HINSTANCE GetUiProcInst();
void SetUiProcInst(HINSTANCE instance);
// The image and string library VLMDRVXR as an integer; 0 when not loaded.
VLM_EXPORT DWORD_PTR GetImgResInst();
void SetImgResInst(HMODULE module);
// The dialog-template library VLMDRVXS; null when not loaded.
HMODULE GetDlgResInst();
void SetDlgResInst(HMODULE module);
// From the start-up on, each of the two resource libraries is loaded from
// this library's folder by the first read of its handle (once: one that
// failed to load stays null). A print job shows nothing and maps neither.
// Turned off again before the handles are freed at detach.
void LoadResourceLibrariesOnFirstUse(BOOL on);

// The full path of `fileName` in the folder of the module `own` (the library's
// own module when null). FALSE when the module path is unknown or the result
// does not fit MAX_PATH characters; `out` then holds the empty text.
BOOL BuildUiSiblingPath(HMODULE own, LPCWSTR fileName, LPWSTR out, DWORD outSize);

// ---- message pools ---------------------------------------------------------------------------

// The six pools in the order they are allocated, filled and freed.
enum class MessagePool : int {
  MessageStr,     // message boxes
  ChgMessageStr,  // change messages
  CstMessageStr,  // constraint messages
  ToolChipStr,    // tooltip texts
  ViewTipsStr,    // preview tips
  HintStr,        // hint texts
};

// The description section that fills a pool ("MessageStr", ...).
LPCSTR MessagePoolSection(MessagePool pool);
// The pool's moveable block; null before attach, after detach or when its
// allocation failed. Callers lock it for one operation at a time.
HGLOBAL GetMessagePool(MessagePool pool);
HGLOBAL GetMessageStrPool();
HGLOBAL GetChgMessageStrPool();
HGLOBAL GetCstMessageStrPool();
HGLOBAL GetToolChipStrPool();
HGLOBAL GetViewTipsStrPool();
HGLOBAL GetHintStrPool();
// Allocates the zero-filled pool (a pool that exists is kept); FALSE when out of memory.
BOOL AllocMessagePool(MessagePool pool);
// Frees the pool when it exists and clears its handle.
void FreeMessagePool(MessagePool pool);
// Leaves the filling of the pools to `fill`, run once, by the first of the
// getters above that runs after this call (most jobs never read a message);
// a null `fill` or freeing the last pool drops what is pending. `fill` may
// call the getters itself.
void FillMessagePoolsOnFirstUse(void (*fill)());

// The text of `slot` in a locked pool; the shared empty text for slots of 999
// and above or a null pool.
LPCWSTR GetPoolStringAddress(LPCWSTR lockedPool, DWORD slot);
// Its length in UTF-16 units (never more than 349).
DWORD GetPoolStringLength(LPCWSTR lockedPool, DWORD slot);

// ---- dialog hint blocks ----------------------------------------------------------------------

#define DIALOG_HINT_ROWS 29
#define DIALOG_HINT_MAX_MESSAGES 100
#define DIALOG_HINT_MESSAGE_BLOCK_BYTES 400  // DIALOG_HINT_MAX_MESSAGES u32 message numbers
#define DIALOG_HINT_EXTRA_BLOCK_BYTES 36

// One dialog that can show constraint hints. The constraint engine and the
// hint pane fill and read the blocks.
struct HintRow {
  DWORD dialogId;        // 0 ends the table
  DWORD paneState;       // state word of the hint pane
  HGLOBAL messageBlock;  // DIALOG_HINT_MESSAGE_BLOCK_BYTES
  DWORD messageCount;    // message numbers in messageBlock
  HGLOBAL extraBlock;    // DIALOG_HINT_EXTRA_BLOCK_BYTES
};

// DIALOG_HINT_ROWS rows and the closing row with dialog id 0.
extern HintRow DialogHintTable[DIALOG_HINT_ROWS + 1];

// Allocate (zero-filled, moveable) or free and clear both blocks of every row.
// A block that cannot be allocated stays null.
void AllocDialogHintBlocks();
void FreeDialogHintBlocks();

// ---- special item indexes ----------------------------------------------------------------------

// Positions in the SettingItemTable of the items the constraint engine uses
// most; 0 until the item table's builder (or the first lookup) sets them.
struct SpecialItemIndexes {
  LONG paperSize;
  LONG outPaperSize;
  LONG resolution;
  LONG stapleOp;
  LONG holePunchOp;
  LONG userPaperWidth;
  LONG userPaperLength;
  LONG outUserPaperWidth;
  LONG outUserPaperLength;
  LONG colAdjSmoothing;
  LONG headerFooter;
  LONG bindingEdge;    // found on first use (control 1046)
  LONG ohpInterleave;  // found on first use (control 1214)
};
static_assert(sizeof(SpecialItemIndexes) == 13 * sizeof(LONG));

SpecialItemIndexes& GetSpecialItemIndexes();
void ResetSpecialItemIndexes();

// The setting item table, its special indexes and the rule-to-item map are
// built by `build` when one of them is first read (the constraint engine's
// readers and GetSpecialItemIndexes call SettingItemsReady), once, under a
// lock that a reader on another thread waits for. Only the property sheets
// and dialogs read them: a print job never builds them. Null drops a build
// still pending.
void BuildSettingItemsOnFirstUse(void (*build)());
void SettingItemsReady();
// A build armed and not yet run.
BOOL SettingItemsPending();
// Gives a built table back (`release` frees it) and arms its build again, so
// the next reader builds it afresh; nothing when none is built.
void ReleaseSettingItems(void (*release)());

// ---- the model record and its tables -------------------------------------------------------------

// The model record built by the localisation pass; null when VLMDRVXD.VPD was
// missing or unreadable.
DeviceDescription* GetDeviceDescription();
void SetDeviceDescription(DeviceDescription* desc);
// The unprintable margins (left, top, right, bottom; 0.1 mm) of the model's
// "UserPaper" row, for custom sizes, custom papers and forms; zeros without a
// model record.
void GetUserPaperMargins(LONG out[4]);
// The installable-option table; null when not built.
DeviceOptionTable* GetDeviceOptionTable();
void SetDeviceOptionTable(DeviceOptionTable* table);
// The media-type lists; null when not built.
MediaTypeLists* GetMediaTypeLists();
void SetMediaTypeLists(MediaTypeLists* lists);

