// The Other page (template 187): the per-user spreadsheet job control, the
// presentation job control, the e-mail notification and its address, the
// rectangle output mode, two-colour gradation, the blank-ratio check and the
// version popup.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <functional>
#include <string>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"

VLM_EXPORT INT_PTR Prc_DocOtherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& OtherPageDef();
extern const PageControl kOtherControls[];

// The control states (My Tab calls it after its own changes).
void TabOther_UpdateControls(HWND window, const PROPSHEETPAGEW* page);
// The Default button.
void TabOther_OnDefault(HWND window, const PROPSHEETPAGEW* page);

// A check box caption shortened to `available` width units as My Tab's
// narrow clones show it: characters before a "(&X)" mnemonic suffix give way
// to three full stops and the suffix, and no lone "&" is left. `width`
// measures a text. The caption is taken to 96 characters.
std::u16string ShortenOtherCaption(const std::u16string& caption, int available,
                                   const std::function<int(const std::u16string&)>& width);
