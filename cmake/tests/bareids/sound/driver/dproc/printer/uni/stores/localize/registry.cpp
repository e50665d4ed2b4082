// Rows keyed by named ids; a buffer size equal to an id is no control id.
TABLE(gPage, DispStringItem, DROW(tpl::kPage, "Prop_Page"), DROW(ctl::kPaperLabel, "Paper"), DEND)
void Fill(HWND dialog, WCHAR* text) { GetDlgItemTextW(dialog, ctl::kPaperName, text, 1001); }
