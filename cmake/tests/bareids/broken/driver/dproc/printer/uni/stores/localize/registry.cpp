// A table row and a dialog-item call naming controls by number.
TABLE(gPage, DispStringItem, DROW(100, "Prop_Page"), DROW(1001, "Paper"), DEND)
void Fill(HWND dialog, WCHAR* text) { GetDlgItemTextW(dialog, 1003, text, 64); }
