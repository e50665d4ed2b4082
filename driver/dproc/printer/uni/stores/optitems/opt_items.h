// The core option items of plug-in sheets and the default settings.
//
// When the pages run as a plug-in inside a host's driver property sheet, the
// host's core driver owns option items (OPTITEM) for orientation, paper,
// tray, copies, duplex and the installable options. Every change the pages
// make is mirrored into those items and announced through the host's
// DrvUpdateUISetting; for this system's own sheets (a PropSheetData) the item
// operations do nothing.
#pragma once

#include <vlmplat/compstui.h>
#include <vlmplat/windows.h>

#include "uikit/optitem/optitem_find.h"

struct DataFile;
struct DeviceDescription;
struct DevOption;
struct DocPluginContext;
struct OEMDEV;
struct PROPSHEETPAGEW;

// ---- pushing one item to the host (document mode) --------------------------------------------
void Sheet_SetOptItemSel(const PROPSHEETPAGEW* page, BYTE pubId, LONG_PTR selection);
void Sheet_SelectOptItemParam(const PROPSHEETPAGEW* page, BYTE pubId, ULONG_PTR data);
void Sheet_SetNamedOptItemSel(const PROPSHEETPAGEW* page, ULONG_PTR name, LONG_PTR selection);
void Sheet_SelectLastOptParam(const PROPSHEETPAGEW* page, BYTE pubId);
void Sheet_SetOptItemExtChecked(const PROPSHEETPAGEW* page, BYTE pubId, BOOL checked);

// How the public dmDuplex follows when the duplex is pushed: kept in step
// whenever the host's item is (a change on the Layout page), or only when
// the public settings declare the field, and then also to simplex under the
// spreadsheet host's own job control (a favourite replacing the settings).
enum class PublicDuplex { InStep, Declared };
// The host's duplex item and the public dmDuplex follow `nDuplex` and the
// binding edge: one-sided, long-edge (duplex or booklet) or short-edge. The
// spreadsheet host whose job control is on keeps its own duplex item.
void Sheet_PushDuplex(const PROPSHEETPAGEW* page, const OEMDEV& oemdev, PublicDuplex field);

// The pages' apply: the host's OEMCUIPCallback with `reason` (6 apply now)
// and a block {poemuiobj, 0, public DEVMODE, printer name, DevOption, device
// user name} (the last two for a printer plug-in context only).
void Sheet_CallOptItemCallback(const PROPSHEETPAGEW* page, WORD reason);
// Mirrors the installed options into the core's items (printer mode).
void Sheet_SyncOptionItems(const PROPSHEETPAGEW* page, const DevOption* devOption);
// The core's printer memory amount (items named by resource 400) as printer
// data "FreeMem".
void Sheet_WriteFreeMem(const PROPSHEETPAGEW* page);
// The core memory amount for installed-memory option index `index`.
LONG CoreMemoryAmount(DWORD index);

// Poster N-up and booklet are replaced by the document defaults when the
// host's spooling cannot make them (RAW only, or no EMF spooling); TRUE when
// the block changed.
BOOL PluginFixNup(DocPluginContext* context);
BOOL PluginFixBooklet(DocPluginContext* context);
