// The question asked at the end of a document that has nearly blank pages
// (print it anyway?), and the security settings popup that this system
// answers with a fixed result.
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "exports/vlmdrvxu.h"

// 6 (IDYES) to print, 7 (IDNO) to drop the job.
VLM_EXPORT INT Popup_ChkBlankRatioDlg(vlmdrvxu::ChkBlankRatioRequest* request);
VLM_EXPORT INT Popup_UserSettingSecurityDlg(LPVOID ignored);

INT_PTR Prc_ChkBlankRatioDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The display name of the threshold option `threshold` ("75 %"); empty when
// the model lists no such option.
std::u16string BlankRatio_ThresholdName(LONG threshold);
// The description's message with its one "%s" replaced by `name`; any other
// text shows as written.
std::u16string BlankRatio_Message(const std::u16string& pattern, const std::u16string& name);
