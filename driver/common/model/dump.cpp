/*
 * Writes a model's DeviceDescription as text, mostly one "name = value" line per field, for
 * reading or comparing. DumpDeviceDescription goes through the fields in a fixed order and hands
 * them to small helpers by kind: numbers, number arrays, texts, margin rows, the machine list and
 * the glyph list. The option lists come last, driven by the kListFields table. The helpers append
 * to the caller's string and change nothing in the description, so the output is a plain view of
 * the stored values, with no defaults or rules applied.
 */
#include "model/dump.h"

#include "model/list_fields.h"
#include "model/option_lists.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Adds the closing newline itself, so values passed in must not bring their own; Number, Array,
// Text and DotMarginRows all end here and share its format.
void Line(std::string& out, const char* name, const std::string& value) {
  out += name;
  out += " = ";
  out += value;
  out += '\n';
}

// Widening to long long keeps the value of a 32-bit field whether signed or not: a LONG of -1
// prints as -1, a DWORD of 0xFFFFFFFF as 4294967295.
void Number(std::string& out, const char* name, long long value) { Line(out, name, std::to_string(value)); }

// The length comes from the field's declared type, so a resized array is printed in full without a
// change here, and a pointer won't compile. Three elements 1, 0 and 5 give {1, 0, 5}.
template <typename T, size_t N>
void Array(std::string& out, const char* name, const T (&values)[N]) {
  std::string text = "{";
  for (size_t i = 0; i < N; ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(static_cast<long long>(values[i]));
  }
  Line(out, name, text + "}");
}

// An 8-bit text in quotes; bytes outside printable ASCII as \xHH.
std::string Quoted(const char* text, size_t capacity) {
  // Stops at the first zero byte or at `capacity`, whichever comes first, so a fixed-size field
  // filled to its last byte is not read past its end. An empty text gives a bare pair of quotes,
  // which tells it apart from a missing line.
  std::string q = "\"";
  for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
    // Needed where char is signed: byte 0xE9 would otherwise be widened to a negative int and
    // print as a run of F digits instead of \xE9.
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The quote and the backslash are escaped as well, as \x22 and \x5C, so that a closing quote
    // or an escape in the output can't be confused with one in the text. A line feed becomes \x0A
    // and can't break the line.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      q += static_cast<char>(c);
    } else {
      // An escape takes four characters and a closing zero, so it fits with room to spare.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      q += hex;
    }
  }
  return q + "\"";
}

// Takes the field as an array, so that its declared size becomes the limit for Quoted; a char
// pointer has no such size and won't compile.
template <size_t N>
void Text(std::string& out, const char* name, const char (&text)[N]) {
  Line(out, name, Quoted(text, N));
}

// A row with dpi 600 and margins 10, 20, 30, 40 prints as {600: 10 20 30 40}, in the order left,
// top, right, bottom. Rows that hold just zeros are printed too, so the position in the output is
// the index in the array. The parameter type demands exactly six rows, so a change of that number
// in the field stops the build here.
void DotMarginRows(std::string& out, const char* name, const DotMargins (&rows)[6]) {
  std::string text = "{";
  for (size_t i = 0; i < 6; ++i) {
    if (i != 0) text += ", ";
    const DotMargins& m = rows[i];
    text += '{';
    text += std::to_string(m.dpi) + ": " + std::to_string(m.left) + " " + std::to_string(m.top) + " " +
            std::to_string(m.right) + " " + std::to_string(m.bottom) + "}";
  }
  Line(out, name, text + "}");
}

// The list has no closing row: MachineCount is the sole limit, so it must not exceed the rows that
// MachineList points to. A list with count 0 prints its heading and nothing below it, which
// differs from the "none" of a null list.
void Machines(std::string& out, const DeviceDescription& d) {
  if (d.MachineList == nullptr) {
    out += "MachineList = none\n";
    return;
  }
  out += "MachineList:\n";
  for (LONG i = 0; i < d.MachineCount; ++i) {
    const MachineRow& m = d.MachineList[i];
    // The item count is printed before the pointer is tested, so a machine with a count but no
    // items shows both facts on its line.
    out += "  [" + std::to_string(i) + "] name=" + Quoted(m.name, sizeof m.name) +
           " itemCount=" + std::to_string(m.itemCount) + (m.items == nullptr ? " items=none" : "") + "\n";
    // Without this a null `items` with a count above 0 would be read in the loop below.
    if (m.items == nullptr) continue;
    for (LONG k = 0; k < m.itemCount; ++k) {
      // Key and value are quoted with the sizes of their own fields, so neither needs a closing
      // zero in the record.
      out += "    " + Quoted(m.items[k].key, sizeof m.items[k].key) + " = " +
             Quoted(m.items[k].value, sizeof m.items[k].value) + "\n";
    }
  }
}

// Prints the two counts but none of the entries, so two descriptions whose glyph lists differ in
// content but not in length give the same line here.
void GlyphList(std::string& out, const DeviceDescription& d) {
  const GlyphCheckAppList* g = d.AppGlyphModeList;
  if (g == nullptr) {
    out += "AppGlyphModeList = none\n";
    return;
  }
  out += "AppGlyphModeList: modelCount=" + std::to_string(g->modelCount) +
         " userCount=" + std::to_string(g->userCount) + "\n";
}

}  // namespace

// Appends to `out` without clearing it, so several dumps can be gathered in one string; a null
// description adds a single line. A new scalar or array field of DeviceDescription shows up here
// just after a call for it is added. The name is a separate literal that the compiler doesn't
// compare with the field, so keep the two in step when copying a line.
void DumpDeviceDescription(std::string& out, const DeviceDescription* desc) {
  if (desc == nullptr) {
    out += "no model record\n";
    return;
  }
  const DeviceDescription& d = *desc;
  Number(out, "SeparatePagePrint", d.SeparatePagePrint);
  Number(out, "SeparatePageByDriver", d.SeparatePageByDriver);
  Number(out, "Separator_HostName", d.Separator_HostName);
  Number(out, "Separator_AccessNum", d.Separator_AccessNum);
  Number(out, "OHP_Interleave", d.OHP_Interleave);
  Number(out, "OHP_Interleave_op", d.OHP_Interleave_op);
  Number(out, "Dlg_ColorAdjust", d.Dlg_ColorAdjust);
  Number(out, "Dlg_ColorAdjustType", d.Dlg_ColorAdjustType);
  // Reserved fields are printed like the others, so a non-zero value in one shows up when two
  // dumps are compared.
  Number(out, "reserved1", d.reserved1);
  Number(out, "ColorSeparation", d.ColorSeparation);
  Number(out, "TonerSave", d.TonerSave);
  Number(out, "Point4Character", d.Point4Character);
  Number(out, "DiminBarcode", d.DiminBarcode);
  Number(out, "ImageCompression", d.ImageCompression);
  Number(out, "QualityOption", d.QualityOption);
  Number(out, "Dnst_TonerSave", d.Dnst_TonerSave);
  Number(out, "Dnst_DraftPrint", d.Dnst_DraftPrint);
  Number(out, "Smoothing", d.Smoothing);
  Number(out, "Smoothing_op", d.Smoothing_op);
  Number(out, "Thinning", d.Thinning);
  Number(out, "Thinning_op", d.Thinning_op);
  Number(out, "EdgeType", d.EdgeType);
  Number(out, "EdgeType_op", d.EdgeType_op);
  Number(out, "Pattern", d.Pattern);
  Number(out, "ColorProfileSource", d.ColorProfileSource);
  Number(out, "ColorAdjustIccProf", d.ColorAdjustIccProf);
  Number(out, "Dlg_ColorSetting", d.Dlg_ColorSetting);
  Number(out, "ColorSetting_DLMgr", d.ColorSetting_DLMgr);
  Number(out, "ColorSetting_MngProf", d.ColorSetting_MngProf);
  Number(out, "ColAdj_DLMgr", d.ColAdj_DLMgr);
  Number(out, "ColAdj_MngProf", d.ColAdj_MngProf);
  Number(out, "reserved2", d.reserved2);
  Number(out, "ColorProfile_FileName", d.ColorProfile_FileName);
  Number(out, "PaperOption1", d.PaperOption1);
  Number(out, "PaperOption2", d.PaperOption2);
  Number(out, "Poster", d.Poster);
  Number(out, "PerPageSetting", d.PerPageSetting);
  Number(out, "PICover", d.PICover);
  Number(out, "PICover_InsertPage", d.PICover_InsertPage);
  Number(out, "MediaTypeDetail", d.MediaTypeDetail);
  // This and the next two are the raw model fields. IsMediaWeightEnabled and its two companions
  // may still answer FALSE with a 1 printed here, depending on the Dlg_MediaType value further
  // down: type 3 turns off the three of them, type 2 just the weight.
  Number(out, "MediaWeight", d.MediaWeight);
  Number(out, "MediaColor", d.MediaColor);
  Number(out, "MediaPrePunched", d.MediaPrePunched);
  Number(out, "JobOffset", d.JobOffset);
  Number(out, "BoxSave", d.BoxSave);
  Number(out, "Engine2in1", d.Engine2in1);
  Number(out, "Chapter", d.Chapter);
  Number(out, "ChapterMaxCnt", d.ChapterMaxCnt);
  Number(out, "BookletPrint", d.BookletPrint);
  Number(out, "BindingEdge", d.BindingEdge);
  Number(out, "BindingShift", d.BindingShift);
  Number(out, "ImageShift", d.ImageShift);
  Number(out, "ImageShift_SwitchSetup", d.ImageShift_SwitchSetup);
  // Array fields need Array: passed to Number, the array would turn into a pointer, which doesn't
  // convert to long long.
  Array(out, "reserved3", d.reserved3);
  Number(out, "Staple", d.Staple);
  Number(out, "HolePunch", d.HolePunch);
  Number(out, "CenterStaple", d.CenterStaple);
  Number(out, "CenterErase", d.CenterErase);
  Number(out, "Folding", d.Folding);
  Number(out, "AdhesiveBind", d.AdhesiveBind);
  Number(out, "Trim", d.Trim);
  Number(out, "DivideOutput", d.DivideOutput);
  Number(out, "OutputTray", d.OutputTray);
  Number(out, "OutputOrder", d.OutputOrder);
  Number(out, "PileMode", d.PileMode);
  Number(out, "Tandem", d.Tandem);
  Number(out, "PerfectBinding", d.PerfectBinding);
  Number(out, "TABImageShift", d.TABImageShift);
  Number(out, "PaperArrangement", d.PaperArrangement);
  Number(out, "BookletCentering", d.BookletCentering);
  Number(out, "PPS_PaperSrc", d.PPS_PaperSrc);
  Number(out, "PPS_MediaType", d.PPS_MediaType);
  Number(out, "PPS_Staple", d.PPS_Staple);
  Number(out, "PPS_FinishStapling", d.PPS_FinishStapling);
  Number(out, "PPS_HolePunch", d.PPS_HolePunch);
  Number(out, "PPS_TabPaper", d.PPS_TabPaper);
  Number(out, "PPS_TabPosition", d.PPS_TabPosition);
  Number(out, "PPS_TabPaperSetting", d.PPS_TabPaperSetting);
  Number(out, "Dlg_MediaType_DevStatus", d.Dlg_MediaType_DevStatus);
  Number(out, "PPS_InsertPage", d.PPS_InsertPage);
  Number(out, "PPS_PunchSetting", d.PPS_PunchSetting);
  Number(out, "PPS_StapleSetting", d.PPS_StapleSetting);
  Number(out, "Overlay_DlgType", d.Overlay_DlgType);
  Number(out, "SoftOverlay_DlgType", d.SoftOverlay_DlgType);
  // LoadDevOptionDefaults takes the file's default for shared overlays just when this is exactly
  // 1; any other value leaves the template's OverlayShared as it was.
  Number(out, "Overlay_Shared", d.Overlay_Shared);
  Number(out, "PrinterOverlay_DLMgr", d.PrinterOverlay_DLMgr);
  Number(out, "HeaderFooter", d.HeaderFooter);
  Number(out, "NumberDlg_Type", d.NumberDlg_Type);
  Number(out, "NumberDlg_Color", d.NumberDlg_Color);
  Number(out, "CopyProtect", d.CopyProtect);
  Number(out, "CopyProtectDriverDlg", d.CopyProtectDriverDlg);
  Number(out, "Overlay", d.Overlay);
  Number(out, "PrinterOverlay_MgrType", d.PrinterOverlay_MgrType);
  Number(out, "PrinterOverlay_FileName", d.PrinterOverlay_FileName);
  Number(out, "DateTimePage", d.DateTimePage);
  Number(out, "HeaderFooterNumberHF", d.HeaderFooterNumberHF);
  Number(out, "HeaderFooterNumberNum", d.HeaderFooterNumberNum);
  Number(out, "CopyProtect_DlgType", d.CopyProtect_DlgType);
  Number(out, "DateTimePage_DlgType", d.DateTimePage_DlgType);
  Number(out, "HeaderFooter_DlgType", d.HeaderFooter_DlgType);
  Number(out, "PageNumberType", d.PageNumberType);
  Number(out, "HeaderPosition", d.HeaderPosition);
  Number(out, "FooterPosition", d.FooterPosition);
  Number(out, "PrintWithBlack", d.PrintWithBlack);
  Number(out, "AutoTrapping", d.AutoTrapping);
  Number(out, "BlackOverPrint", d.BlackOverPrint);
  Number(out, "BlackOverPrint_op", d.BlackOverPrint_op);
  Number(out, "SelectColor2Color", d.SelectColor2Color);
  Number(out, "GlossyMode", d.GlossyMode);
  // The model's field, not the default that LoadDevOptionDefaults stores under the same name in
  // the DevOption template; the two can differ. The same goes for EncryptionKey and
  // ConfirmFaxNumber below.
  Number(out, "EMFSpool", d.EMFSpool);
  Number(out, "UserAuthentication", d.UserAuthentication);
  Number(out, "AccountTrack", d.AccountTrack);
  Number(out, "PaperSourceTraySetting", d.PaperSourceTraySetting);
  Number(out, "PrintPosition", d.PrintPosition);
  Number(out, "TlrxWebConnect", d.TlrxWebConnect);
  Number(out, "TlrxDataAdmin", d.TlrxDataAdmin);
  Number(out, "TlrxPrnComplete", d.TlrxPrnComplete);
  Number(out, "FirstSheetAll", d.FirstSheetAll);
  Number(out, "reserved4", d.reserved4);
  Number(out, "UserData", d.UserData);
  Number(out, "ExcelJobCtrl", d.ExcelJobCtrl);
  Number(out, "RectOutMode", d.RectOutMode);
  Number(out, "reserved5", d.reserved5);
  Number(out, "ChkBlankRatio", d.ChkBlankRatio);
  Number(out, "EncryptionKey", d.EncryptionKey);
  // Tells where IsFixSecurePrint looks: 1 for the DevOption's own field, 2 for the installable
  // option OpFixSecurePrint, and any other value for no forced secure printing.
  Number(out, "FixSecurePrintMode", d.FixSecurePrintMode);
  Number(out, "reserved6", d.reserved6);
  Number(out, "MediaTypeInfo", d.MediaTypeInfo);
  Number(out, "Paper_L_LargerThan_W", d.Paper_L_LargerThan_W);
  Number(out, "PaperMerge", d.PaperMerge);
  Text(out, "PaperMergeSize", d.PaperMergeSize);
  Number(out, "PaperMergeRange", d.PaperMergeRange);
  Number(out, "VerifyAuthentic", d.VerifyAuthentic);
  Number(out, "UserAuthentication_M", d.UserAuthentication_M);
  Number(out, "ColAdj_Smoothing", d.ColAdj_Smoothing);
  Number(out, "CustomPaperType", d.CustomPaperType);
  Number(out, "ConfirmFaxNumber", d.ConfirmFaxNumber);
  Number(out, "SaveBlankPaper", d.SaveBlankPaper);
  Number(out, "reserved7", d.reserved7);
  Number(out, "ImageShiftPrint", d.ImageShiftPrint);
  Number(out, "FCoverPrint", d.FCoverPrint);
  Number(out, "BCoverPrint", d.BCoverPrint);
  Number(out, "OHPPrint", d.OHPPrint);
  Number(out, "AuthenticationServerSetting", d.AuthenticationServerSetting);
  Number(out, "AuthenticationVerify", d.AuthenticationVerify);
  Number(out, "PublicUserAuthentication", d.PublicUserAuthentication);
  Number(out, "UserAuthenticationSetting", d.UserAuthenticationSetting);
  Number(out, "AccountTrackSetting", d.AccountTrackSetting);
  Number(out, "MultiDepartmentMng", d.MultiDepartmentMng);
  Number(out, "EmailNotify", d.EmailNotify);
  Number(out, "TreeDomainName", d.TreeDomainName);
  Number(out, "ExpenseCode", d.ExpenseCode);
  Number(out, "ExpenseCodePassword", d.ExpenseCodePassword);
  Number(out, "Watermark_DrawType", d.Watermark_DrawType);
  Number(out, "Dlg_MediaType", d.Dlg_MediaType);
  // When this is 0, LoadDeviceOptionLists drops the value DevUserAuthentic_InterSV, which moves
  // the values after it up by one position.
  Number(out, "InterimAuthenticSetting", d.InterimAuthenticSetting);
  Number(out, "VLPJLVer", d.VLPJLVer);
  Number(out, "PPS_LVEditLines", d.PPS_LVEditLines);
  Number(out, "UseDeviceLinkProfile", d.UseDeviceLinkProfile);
  Number(out, "MyTabCallerClass", d.MyTabCallerClass);
  Number(out, "MyTab_Open", d.MyTab_Open);
  Number(out, "MyTab_Open_User", d.MyTab_Open_User);
  Number(out, "MyTab_Open_Client", d.MyTab_Open_Client);
  Number(out, "MyTab_Edit", d.MyTab_Edit);
  Number(out, "MyTab_Edit_User", d.MyTab_Edit_User);
  Number(out, "MyTab_Edit_Client", d.MyTab_Edit_Client);
  Number(out, "MyTab_Management", d.MyTab_Management);
  Number(out, "MyTab_OpenAsRead", d.MyTab_OpenAsRead);
  Number(out, "MyTab_Open_ClientAsRead", d.MyTab_Open_ClientAsRead);
  Number(out, "MyTab_Open_UserAsRead", d.MyTab_Open_UserAsRead);
  Number(out, "JobRetention", d.JobRetention);
  Number(out, "Collate", d.Collate);
  Number(out, "AddDevInfoToRec", d.AddDevInfoToRec);
  Number(out, "SelectColorUI", d.SelectColorUI);
  Number(out, "reserved9", d.reserved9);
  Number(out, "Dlg_EasySet", d.Dlg_EasySet);
  Number(out, "UseLongLengthPaper", d.UseLongLengthPaper);
  Number(out, "UseLargeCustomPaper", d.UseLargeCustomPaper);
  Number(out, "QAPIDriverUserPassword", d.QAPIDriverUserPassword);
  Array(out, "reserved10", d.reserved10);
  Number(out, "DateTimePageColor", d.DateTimePageColor);
  Array(out, "reserved11", d.reserved11);
  Number(out, "OverlayInfoColor", d.OverlayInfoColor);
  Number(out, "DAPI_PrintSupport", d.DAPI_PrintSupport);
  Array(out, "reserved12", d.reserved12);
  Number(out, "BlackCNRed", d.BlackCNRed);
  Number(out, "Img_EdgeEnhance", d.Img_EdgeEnhance);
  Number(out, "Text_EdgeEnhance", d.Text_EdgeEnhance);
  Number(out, "Graph_EdgeEnhance", d.Graph_EdgeEnhance);
  Number(out, "SeparatePage_Type", d.SeparatePage_Type);
  // The ends of a range don't come in one order: copies and start numbers print the maximum first,
  // the paper widths and lengths the minimum first. Go by the name, not by the position of the
  // line.
  Number(out, "CopiesMax", d.CopiesMax);
  Number(out, "CopiesMin", d.CopiesMin);
  Number(out, "UserPaperWidthMin", d.UserPaperWidthMin);
  Number(out, "UserPaperWidthMax", d.UserPaperWidthMax);
  Number(out, "UserPaperLengthMin", d.UserPaperLengthMin);
  Number(out, "UserPaperLengthMax", d.UserPaperLengthMax);
  Number(out, "LongLengthWidthMin", d.LongLengthWidthMin);
  Number(out, "LongLengthWidthMax", d.LongLengthWidthMax);
  Number(out, "LongLengthLengthMin", d.LongLengthLengthMin);
  Number(out, "LongLengthLengthMax", d.LongLengthLengthMax);
  Number(out, "LargePaperWidthMin", d.LargePaperWidthMin);
  Number(out, "LargePaperWidthMax", d.LargePaperWidthMax);
  Number(out, "LargePaperLengthMin", d.LargePaperLengthMin);
  Number(out, "LargePaperLengthMax", d.LargePaperLengthMax);
  Number(out, "NMEStartNumberMax", d.NMEStartNumberMax);
  Number(out, "NMEStartNumberMin", d.NMEStartNumberMin);
  Number(out, "PrintRatePPM", d.PrintRatePPM);
  Number(out, "PrintRate", d.PrintRate);
  Number(out, "PrintRateUnit", d.PrintRateUnit);
  Number(out, "PrintableWidth", d.PrintableWidth);
  Number(out, "DevStaple", d.DevStaple);
  Number(out, "ColorDevice", d.ColorDevice);
  Number(out, "PDLClass", d.PDLClass);
  Number(out, "PDLRevision", d.PDLRevision);
  Number(out, "MachineEncryption", d.MachineEncryption);
  // Printed apart from the list because Machines leaves the count out when the list is null; a
  // count above 0 beside "MachineList = none" can be seen just from this line.
  Number(out, "MachineCount", d.MachineCount);
  Machines(out, d);
  Number(out, "DmColor", d.DmColor);
  Number(out, "PaperSizeFigureMFP", d.PaperSizeFigureMFP);
  // These four are separate fields from UserPaperWidthMin and its neighbours above. The names
  // differ just in word order, so a search through a dump needs the exact spelling.
  Number(out, "UserPaperMinWidth", d.UserPaperMinWidth);
  Number(out, "UserPaperMaxWidth", d.UserPaperMaxWidth);
  Number(out, "UserPaperMinLength", d.UserPaperMinLength);
  Number(out, "UserPaperMaxLength", d.UserPaperMaxLength);
  Array(out, "UserPaperMargins", d.UserPaperMargins);
  DotMarginRows(out, "UserPaperDotMargins", d.UserPaperDotMargins);
  Array(out, "UserPaperRange3", d.UserPaperRange3);
  Number(out, "reserved13", d.reserved13);
  Number(out, "CountryCode", d.CountryCode);
  Number(out, "ExcelJobCtrlDefault", d.ExcelJobCtrlDefault);
  Number(out, "DensityMax", d.DensityMax);
  Number(out, "DensityMin", d.DensityMin);
  Number(out, "BrightnessMax", d.BrightnessMax);
  Number(out, "BrightnessMin", d.BrightnessMin);
  Number(out, "ContrastMax", d.ContrastMax);
  Number(out, "ContrastMin", d.ContrastMin);
  Number(out, "ZoomMax", d.ZoomMax);
  Number(out, "ZoomMin", d.ZoomMin);
  Number(out, "PageNumStartPageMax", d.PageNumStartPageMax);
  Number(out, "PageNumStartPageMin", d.PageNumStartPageMin);
  Number(out, "DPEPageNumStartNumMax", d.DPEPageNumStartNumMax);
  Number(out, "DPEPageNumStartNumMin", d.DPEPageNumStartNumMin);
  Number(out, "DPENumberingStartNumMax", d.DPENumberingStartNumMax);
  Number(out, "DPENumberingStartNumMin", d.DPENumberingStartNumMin);
  Number(out, "PageNumChapterNumMax", d.PageNumChapterNumMax);
  Number(out, "PageNumChapterNumMin", d.PageNumChapterNumMin);
  Number(out, "QualityScratchValue", d.QualityScratchValue);
  Number(out, "QualityScratchIndex", d.QualityScratchIndex);
  Number(out, "CPEStartNumberMax", d.CPEStartNumberMax);
  Number(out, "CPEStartNumberMin", d.CPEStartNumberMin);
  GlyphList(out, d);
  // Each table entry pairs a name with a pointer to a member of DeviceDescription, and
  // `d.*list.field` picks that list out of this record. A new option list therefore needs an entry
  // in kListFields and no new line here; the order of the table is the order of the output.
  for (const ListField& list : kListFields) DumpOptionList(out, list.name, d.*list.field);
}

// Starts from an empty string, so the result holds this one dump; for a null description it is the
// "no model record" line, not an empty text.
std::string DumpDeviceDescription(const DeviceDescription* desc) {
  std::string out;
  DumpDeviceDescription(out, desc);
  return out;
}
