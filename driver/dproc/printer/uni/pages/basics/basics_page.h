// The Basics page (template 100): orientation, paper and output size, zoom,
// tray and paper type, output method, copies, collate, offset and the paper
// options, and the popups for the automatic tray, paper settings per tray,
// user settings and authentication.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "records/oemdev.h"
#include "sheetui/pagekit/page_def.h"

struct DeviceDescription;
struct PaperListEntry;

// The user-defined paper size of the paper lists.
inline constexpr LONG kUserPaperId = 256;
// The automatic tray.
inline constexpr LONG kAutoTrayId = 7;

// The page procedure (an export the printer-interface library's trampolines
// find by name), the page's description and its control map.
VLM_EXPORT INT_PTR Prc_DocPaper1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& BasicsPageDef();
extern const PageControl kBasicsControls[];

// The control-state update (My Tab calls it for the page's clones too).
void TabBasics_UpdateControls(HWND window, const PROPSHEETPAGEW* page);
// The validation of PSN_KILLACTIVE: the first control that fails, 0 when all pass.
int TabBasics_Validate(HWND window, const PROPSHEETPAGEW* page);
// The OHP interleave question after a change of copies, collate or paper
// type: FALSE when the user declined (the caller puts the field back).
BOOL TabBasics_CheckOHPInterleave(HWND window, const PROPSHEETPAGEW* page);
// The same without asking (the favourites strip): more than one copy,
// collate off and OHP interleave on turn OHP interleave off.
void TabBasics_ClearOHPIfUncollated(HWND window, const PROPSHEETPAGEW* page);

// ---- the sizes, as pure functions of the settings -------------------------------------------------
// The user size limits in 0.1 mm (GetUserPaperSizeRange).
struct UserSizeLimits {
  LONG minWidth, minLength, maxWidth, maxLength;
};
// After the rules clamped a user size (result 199): each inch field of `inch`
// is brought within the limits converted to the model's inch unit, from the
// millimetre field `mm` (0.1 mm). `thousandths`: the model measures user
// sizes in thousandths of an inch, else hundredths.
void ClampUserInchSize(const OemSizeS& mm, OemSizeL* inch, const UserSizeLimits& limits, bool thousandths);
// Thousandths of an inch to tenths of a millimetre, rounded.
inline LONG Inch1000ToMm10(LONG thousandths) { return (thousandths * 254 + 500) / 1000; }

// The apply-time sizes: sizPaper and rcMargin of the paper, sizOutPaper of
// the output paper (`outList` is the sheet's OutPaperSize list, count
// entries); FALSE when the list is missing (nothing is written).
BOOL ApplyTimePaperSizes(const DeviceDescription* desc, OEMDEV* d, const PaperListEntry* outList, LONG outCount);
// The public paper fields after the paper was read back: dmPaperSize, the
// lengths for the user size (with the three dmFields bits when
// `contextFlag` is 0) or 0 and DM_PAPERSIZE alone for every other paper.
void ReadBackPublicPaper(const OEMDEV& d, DWORD contextFlag, DEVMODEW* dm);
