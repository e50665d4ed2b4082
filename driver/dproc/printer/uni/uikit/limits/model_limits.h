// The numeric limits of the model that the pages and setting dialogs give
// their spin controls, edits and sliders, and the few other model-facing
// answers the pages share (maximum copies, the duplex display names, the
// check-box images of the settings summary).
//
// Three sources: fields of the model record, process-wide pairs with built-in
// values that start-up replaces when the description file has the entry, and
// fixed values. Every accessor answers the built-in value while no model
// record is loaded.
#pragma once

#include <vlmplat/windows.h>

#include <vlmplat/commctrl.h>

struct DataFile;

// Start-up: puts the limit pairs back to their built-in values, then takes
// each pair the description file gives ("BindShift_Front", "BindShift_Back",
// the four "ImgShiftPrn_*" in tenths of the file's unit, "DivideFinish",
// "TABImageShift", "PBSpinWidth" and then "TABImageShiftValue" into the same
// pair). `file` may be none.
void LoadModelLimitVariables(DataFile* file);

LONG Range_ZoomMin();
LONG Range_ZoomMax();
LONG Range_BindShiftFrontMin();
LONG Range_BindShiftFrontMax();
LONG Range_BindShiftBackMin();
LONG Range_BindShiftBackMax();
LONG Range_ImgShiftPrnFrontHMin();
LONG Range_ImgShiftPrnFrontHMax();
LONG Range_ImgShiftPrnFrontVMin();
LONG Range_ImgShiftPrnFrontVMax();
LONG Range_ImgShiftPrnBackHMin();
LONG Range_ImgShiftPrnBackHMax();
LONG Range_ImgShiftPrnBackVMin();
LONG Range_ImgShiftPrnBackVMax();
LONG Range_DivideFinishMin();
LONG Range_DivideFinishMax();
LONG Range_TabImageShiftMin();
LONG Range_TabImageShiftMax();
LONG Range_PBSpinWidthMin();
LONG Range_PBSpinWidthMax();
LONG Range_MFPBrightnessMin();
LONG Range_MFPBrightnessMax();
LONG Range_MFPContrastMin();
LONG Range_MFPContrastMax();
LONG Range_MFPSaturationMin();
LONG Range_MFPSaturationMax();
LONG Range_NMEStartNumberMin();
LONG Range_NMEStartNumberMax();
LONG Range_DensityMin();
LONG Range_DensityMax();
LONG Range_PageNumStartPageMax();
LONG Range_PageNumStartPageMin();
LONG Range_DPEPageNumStartNumMax();
LONG Range_DPEPageNumStartNumMin();
LONG Range_DPENumberingStartNumMax();
LONG Range_DPENumberingStartNumMin();
LONG Range_PageNumChapterNumMax();
LONG Range_PageNumChapterNumMin();
LONG Range_DevOvlFrontDensityMin();
LONG Range_DevOvlFrontDensityMax();
LONG Range_DevOvlBackDensityMin();
LONG Range_DevOvlBackDensityMax();
LONG Range_CPEStartNumberMin();
LONG Range_CPEStartNumberMax();

// The limit rounded toward zero to a multiple of `step` (a step of 0 leaves it).
LONG Range_BrightnessMinStep(LONG step);
LONG Range_BrightnessMaxStep(LONG step);
LONG Range_ContrastMinStep(LONG step);
LONG Range_ContrastMaxStep(LONG step);
LONG Range_DensityMinStep(LONG step);
LONG Range_DensityMaxStep(LONG step);

// The model's maximum copies (an unsigned 16-bit value); the page context is
// not consulted.
DWORD Sheet_GetMaxCopies(const PROPSHEETPAGEW* page);

// Strings 9015, 9016 and 9017 of the image and string resource library.
void LoadStr_DuplexNone(const PROPSHEETPAGEW* page, LPWSTR buffer, int capacity);
void LoadStr_DuplexNoTumble(const PROPSHEETPAGEW* page, LPWSTR buffer, int capacity);
void LoadStr_DuplexTumble(const PROPSHEETPAGEW* page, LPWSTR buffer, int capacity);

// Three 15 x 15 masked images (blank, empty box, ticked box) cut from bitmaps
// 10034 and 10035 of the image library; an empty list when either is
// missing, none when the list cannot be created.
HIMAGELIST CreateCheckBoxImageList();
