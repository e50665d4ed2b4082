// The codes the OEMDEV fields hold, named once, and the small tests that
// several libraries make on them. Readers test these names instead of bare
// numbers, so that "which N-up codes are posters" or "which duplex codes are
// a booklet" has one answer.
//
// The predicates take the field values (the rendering core keeps some of them
// outside an OEMDEV, in its per-page settings) and, where handy, the block.
// The copy-protect kinds are the values of the model's "CopyProtect" switch
// (DeviceDescription::CopyProtect), which decides how nCSE_CopyProtectOp and
// bCopyProtect are read.
#pragma once

#include "records/oemdev.h"

namespace oemval {

// ---- nNup (with bNup) -------------------------------------------------------

// N-up codes: pages per side of the sheet.
inline constexpr int kNup2 = 1;
inline constexpr int kNup4 = 2;
inline constexpr int kNup6 = 3;
inline constexpr int kNup9 = 4;
inline constexpr int kNup16 = 5;
// Poster codes: one page enlarged over 2x2, 3x3 or 4x4 sheets. They share the
// field with the N-up codes but are no N-up.
inline constexpr int kPoster2x2 = 7;
inline constexpr int kPoster3x3 = 8;
inline constexpr int kPoster4x4 = 9;

constexpr bool IsPosterCode(int nup) { return nup >= kPoster2x2 && nup <= kPoster4x4; }

// Poster printing is on: bNup set with a poster code.
constexpr bool IsPoster(int bNup, int nup) { return bNup != 0 && IsPosterCode(nup); }
inline bool IsPoster(const OEMDEV& d) { return IsPoster(d.bNup, d.nNup); }

// Sheets across one side of the poster: 2, 3 or 4 for the poster codes, 1 for
// every other code.
constexpr int PosterSheetsPerSide(int nup) { return IsPosterCode(nup) ? nup - kPoster2x2 + 2 : 1; }

// The N-up code in effect: nNup when bNup is set and nNup is no poster code,
// else 0. Any other value passes through as it is.
constexpr int NupCode(int bNup, int nup) { return bNup != 0 && !IsPosterCode(nup) ? nup : 0; }
inline int NupCode(const OEMDEV& d) { return NupCode(d.bNup, d.nNup); }

// The N-up choice of the N-up list: nNup when bNup is set and nNup is one of
// the five N-up codes, else 0. Unlike NupCode, unlisted values count as none.
constexpr bool IsListedNupCode(int nup) { return nup >= kNup2 && nup <= kNup16; }
constexpr int ListedNup(int bNup, int nup) { return bNup != 0 && IsListedNupCode(nup) ? nup : 0; }
inline int ListedNup(const OEMDEV& d) { return ListedNup(d.bNup, d.nNup); }

// 2-up and 6-up set the pages side by side across the sheet's long edge, so
// the printed sheet is turned against the page.
constexpr bool IsSidewaysNup(int code) { return code == kNup2 || code == kNup6; }

// ---- nDuplex ----------------------------------------------------------------

inline constexpr int kDuplexOneSided = 1;
inline constexpr int kDuplexTwoSided = 2;
inline constexpr int kDuplexBooklet = 3;
inline constexpr int kDuplexBookletNoReduction = 4;  // booklet without reducing the pages

// A booklet is chosen (either kind). Whether the driver or the device makes
// it is the model's BookletPrint switch.
constexpr bool IsBookletDuplex(int duplex) { return duplex == kDuplexBooklet || duplex == kDuplexBookletNoReduction; }
inline bool IsBooklet(const OEMDEV& d) { return IsBookletDuplex(d.nDuplex); }

// ---- nBookletOrder ------------------------------------------------------------

// Where a booklet opens, by the ids of the model's "BookletBinding_Port" and
// "BookletBinding_Land" lists: left or right for a portrait page, top or
// bottom for a landscape one. Left and top pair up, as do right and bottom
// (the settings merge swaps within a pair when the page turns).
inline constexpr int kBookletLeft = 1;    // "BookletLeft"
inline constexpr int kBookletRight = 2;   // "BookletRight"
inline constexpr int kBookletTop = 3;     // "BookletTop"
inline constexpr int kBookletBottom = 4;  // "BookletBottom"

constexpr bool IsBookletOrderCode(int order) { return order >= kBookletLeft && order <= kBookletBottom; }

// ---- nBinding -------------------------------------------------------------------

// Binding edges of models with four binding positions (the model's
// BindingEdge switch), by the ids of its "BindingEdge_PRN_Portrait" and
// "BindingEdge_PRN_Landscape" lists. The pairs {0, 1}, {2, 3}, {4, 5} and
// {6, 7} each bind one edge of the sheet, seen from either orientation.
inline constexpr int kBindLongEdgeLeft = 0;
inline constexpr int kBindLongEdgeRight = 1;
inline constexpr int kBindLongEdgeTop = 2;
inline constexpr int kBindLongEdgeBottom = 3;
inline constexpr int kBindShortEdgeLeft = 4;
inline constexpr int kBindShortEdgeRight = 5;
inline constexpr int kBindShortEdgeTop = 6;
inline constexpr int kBindShortEdgeBottom = 7;
// Binding edges of the other models, by the ids of the "BindingEdge_MFP"
// list: automatic binding stands for the edge the paper and the printed
// sheet give (left or top).
inline constexpr int kBindAuto = 14;   // "AutoBinding"
inline constexpr int kBindLeft = 15;   // "LeftBinding"
inline constexpr int kBindRight = 16;  // "RightBinding"
inline constexpr int kBindTop = 17;    // "TopBinding"

// Codes no list of the sample offers, which the pictures and the long-edge
// test still read: the printed sheet's long or short edge whichever way the
// page lies (10, 11), and the long or short edge itself ("LongEdge" 12,
// "ShortEdge" 13).
inline constexpr int kBindSheetLongEdge = 10;
inline constexpr int kBindSheetShortEdge = 11;
inline constexpr int kBindLongEdge = 12;   // "LongEdge"
inline constexpr int kBindShortEdge = 13;  // "ShortEdge"

constexpr bool IsFourPositionBindingCode(int b) { return b >= kBindLongEdgeLeft && b <= kBindShortEdgeBottom; }
constexpr bool IsBindingEdgeMfpCode(int b) { return b >= kBindAuto && b <= kBindTop; }

// ---- nBindingMode (with bBinding) ---------------------------------------------

// How the binding margin is made: the page moved away from the binding edge,
// or shrunk into the space the margin leaves.
inline constexpr int kBindingMarginShift = 0;   // "Parallel"
inline constexpr int kBindingMarginShrink = 1;  // "Auto"

// ---- nStapleMode (with bStaple) ------------------------------------------------

// Staple positions, by the ids of the model's "Staple" list: one or two
// staples at the binding edge (models without the position table), then the
// rows of the finishing position table.
inline constexpr int kStapleOneAtEdge = 1;
inline constexpr int kStapleTwoAtEdge = 2;
inline constexpr int kStapleTopLeft = 3;      // "OneStapleLeftTop"
inline constexpr int kStapleTopRight = 4;     // "OneStapleRightTop"
inline constexpr int kStapleTwoLeft = 5;      // "TwoStaplesLeft"
inline constexpr int kStapleTwoRight = 6;     // "TwoStaplesRight"
inline constexpr int kStapleTwoTop = 7;       // "TwoStaplesTop"
inline constexpr int kStapleSaddle = 8;       // "TwoStaplesCenter"

constexpr bool IsTwoStaplePosition(int mode) { return mode >= kStapleTwoLeft && mode <= kStapleTwoTop; }

// ---- nPunchNum (with bPunch) ----------------------------------------------------

// Punch choices, by the ids of the model's "HolePunch" list: two, three or
// four holes at the binding edge (1-3), then the rows of the finishing
// position table, three edges for each count: two holes left, right and top
// (4-6), three holes (7-9), four holes (10-12).
inline constexpr int kPunchTwoHoles = 1;
inline constexpr int kPunchThreeHoles = 2;
inline constexpr int kPunchFourHoles = 3;
inline constexpr int kPunchTwoHolesLeft = 4;   // "TwoHolesLeft"
inline constexpr int kPunchFourHolesTop = 12;  // "FourHolesTop"
enum class PunchEdge { Binding, Left, Right, Top };

// The holes a punch choice makes (2, 3 or 4), 0 for a code of no choice.
constexpr int PunchHoles(int num) {
  if (num >= kPunchTwoHoles && num <= kPunchFourHoles) return num + 1;
  if (num >= kPunchTwoHolesLeft && num <= kPunchFourHolesTop) return 2 + (num - kPunchTwoHolesLeft) / 3;
  return 0;
}
// The edge a punch choice names: the binding edge for 1-3, else left, right or top.
constexpr PunchEdge PunchEdgeOf(int num) {
  if (num < kPunchTwoHolesLeft || num > kPunchFourHolesTop) return PunchEdge::Binding;
  const int edge = (num - kPunchTwoHolesLeft) % 3;
  return edge == 0 ? PunchEdge::Left : edge == 1 ? PunchEdge::Right : PunchEdge::Top;
}

// ---- nLayoutMode (with bLayout) ----------------------------------------------

// Two pages on one side of the sheet, by the ids of the model's "Combination"
// list: side by side, the page repeated, or the page repeated turned to one
// side. The turned repeats come in pairs, one pair for each orientation of the
// printed sheet: left and right on a landscape sheet, up and down on a
// portrait one (the settings merge swaps the pairs when the sheet turns).
inline constexpr int kLayoutTwoInOne = 0;     // "TwoInOne"
inline constexpr int kLayoutTwoRepeat = 1;    // "TwoRepeat"
inline constexpr int kLayoutRepeatLeft = 2;   // "TwoRepeatR_L"
inline constexpr int kLayoutRepeatRight = 3;  // "TwoRepeatR_R"
inline constexpr int kLayoutRepeatUp = 4;     // "TwoRepeatR_U"
inline constexpr int kLayoutRepeatDown = 5;   // "TwoRepeatR_D"

constexpr bool IsLayoutModeCode(int mode) { return mode >= kLayoutTwoInOne && mode <= kLayoutRepeatDown; }

// Two-page layout is on: bLayout set with one of the six codes.
constexpr bool IsLayout(int bLayout, int mode) { return bLayout != 0 && IsLayoutModeCode(mode); }
inline bool IsLayout(const OEMDEV& d) { return IsLayout(d.bLayout, d.nLayoutMode); }

// The turned repeats meant for a landscape printed sheet, and for a portrait one.
constexpr bool IsLandscapeSheetRepeat(int mode) { return mode == kLayoutRepeatLeft || mode == kLayoutRepeatRight; }
constexpr bool IsPortraitSheetRepeat(int mode) { return mode == kLayoutRepeatUp || mode == kLayoutRepeatDown; }

// The code divides a sheet of this orientation into two pages: side by side
// and the plain repeat on either sheet, a turned repeat on its own sheet only.
constexpr bool DividesSheet(int mode, bool landscapeSheet) {
  return mode == kLayoutTwoInOne || mode == kLayoutTwoRepeat ||
         (landscapeSheet ? IsLandscapeSheetRepeat(mode) : IsPortraitSheetRepeat(mode));
}

// ---- nOutputMethod ----------------------------------------------------------

// The output methods, by the ids of the model's output-method lists.
inline constexpr int kOutputNormal = 0;
inline constexpr int kOutputStoreJob = 1;
inline constexpr int kOutputPrintHold = 2;
inline constexpr int kOutputSecurePrint = 3;
inline constexpr int kOutputProofPrint = 4;
inline constexpr int kOutputRetentionSaveBox = 5;         // the job-retention list's box codes
inline constexpr int kOutputRetentionSaveBoxAndPrint = 6;
inline constexpr int kOutputSaveBox = 7;                  // the output-method list's box codes
inline constexpr int kOutputSaveBoxAndPrint = 8;
inline constexpr int kOutputWaitMode = 9;
inline constexpr int kOutputProofAndPrint = 10;
inline constexpr int kOutputTouchAndPrint = 11;
inline constexpr int kOutputSecuredJob = 17;

// The job goes to a box of the device (the output-method list's box codes).
constexpr bool IsBoxOutput(int method) { return method == kOutputSaveBox || method == kOutputSaveBoxAndPrint; }
// The job carries a job password (secure print, secured job).
constexpr bool IsSecuredOutput(int method) { return method == kOutputSecurePrint || method == kOutputSecuredJob; }

// ---- copy protect ------------------------------------------------------------

// Kinds of the model's "CopyProtect" switch.
inline constexpr int kCopyProtectNone = 0;
inline constexpr int kCopyProtectEnabled = 1;  // "Enable"
inline constexpr int kCopyProtectType2 = 2;    // "TYPE2": the kind is chosen in nCSE_CopyProtectOp
inline constexpr int kCopyProtectDriver = 256; // "Driver": the driver draws the pattern itself

// nCSE_CopyProtectOp on kCopyProtectType2 models.
inline constexpr int kCopyProtectOpPasswordCopy = 2;
inline constexpr int kCopyProtectOpCopyProtect = 3;
inline constexpr int kCopyProtectOpRepeatableStamp = 4;

// Password copy is chosen on a typed copy-protect model: copy protect on and
// its kind password copy.
constexpr bool IsPasswordCopy(int copyProtectSwitch, int bCopyProtect, int op) {
  return copyProtectSwitch == kCopyProtectType2 && bCopyProtect != 0 && op == kCopyProtectOpPasswordCopy;
}
inline bool IsPasswordCopy(int copyProtectSwitch, const OEMDEV& d) {
  return IsPasswordCopy(copyProtectSwitch, d.bCopyProtect, d.nCSE_CopyProtectOp);
}

// ---- nColorMode ----------------------------------------------------------------

inline constexpr int kColorModeFull = 0;
inline constexpr int kColorModeGrey = 1;
inline constexpr int kColorModeTwoColor = 2;  // black and the colour of nSelectTwoColors

// The settings pictures show colour for full colour, two colours and the
// model's further colour modes 3 and 4; grey for grey scale and anything above.
constexpr bool IsColourPictureMode(int mode) { return mode == kColorModeFull || (mode >= kColorModeTwoColor && mode <= 4); }

// ---- nUserType ------------------------------------------------------------------

inline constexpr int kUserPublic = 0;
inline constexpr int kUserRecorded = 1;  // a user recorded with name and password

}  // namespace oemval
