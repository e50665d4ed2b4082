// Pieces shared by the files of the settings folder.
#pragma once

#include <vlmplat/windows.h>

#include "doc_defaults.h"

// VLMDRVXD.VPD in the folder of the UI library; false when the folder is unknown.
bool GetDescriptionPath(WCHAR (&path)[MAX_PATH + 1]);

// Tenths of a millimetre in hundredths of an inch, or in thousandths for
// models whose paper figures are of the MFP type; rounds half up.
LONG Mm10ToInch(LONG tenths, bool thousandths);
// The custom paper sizes (mm and inch) take the block's paper size.
void SetCustomPaperDefaults(OEMDEV* block, bool thousandths);

DocDefaultsTableFinder GetDocDefaultsTableFinder();
PerPageListDefaults* MutablePerPageListDefaults();
WatermarkFontName* MutableWatermarkFontList();
