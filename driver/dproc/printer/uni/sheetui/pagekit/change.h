// The change pattern: what every handler of a user's change does, once.
//
//   SettingChange change(c, ctl::kCopies);        // the control whose rules are tested
//   change.Keep(OEMDEV_FIELD(nCopies));            // 1. every field the change may write
//   change.Override(PaperView::Orientation);       // 2. the previews keep the old state meanwhile
//   c.oemdev->nCopies = ...;                       // 3. the new value (or change.RunPopup(...))
//   change.Test();                                 // 4. the rules; a refusal puts the kept bytes back
//   change.Finish(kPassesOfPaper);                 // 5.-8. overrides off, hints, report, passes, update
//
// Finish reports only a real change (a kept field whose bytes differ), runs
// the passes named only then, refills the page after a refusal and always
// updates the control states and repaints. A page that departs from the
// pattern calls the steps in its own order and says why beside the call.
#pragma once

#include <vlmplat/windows.h>

#include <vector>

#include "sheetui/pagekit/page_def.h"

// The override slots of the paper preview (UIWorkArea::paperView), in order.
enum class PaperView : BYTE {
  Orientation, PaperSize, OutPaperSize, Nup, NupCount, Layout, LayoutMode, Duplex, Binding, Staple, StapleMode,
  Punch, PunchNum, InUserSizeMM, InUserSizeIN, OutUserSizeMM, OutUserSizeIN, PageLayout,
};
// The override slots of the printer picture (UIWorkArea::printerView).
enum class PrinterView : BYTE { DefaultSource, OutBin, CenterStapleFold, Folding, FoldingMode };

// Sets a slot to {active, the OEMDEV's value}, or clears it.
void SetPaperViewOverride(const PROPSHEETPAGEW* page, PaperView slot, bool active);
void SetPrinterViewOverride(const PROPSHEETPAGEW* page, PrinterView slot, bool active);

class SettingChange {
 public:
  SettingChange(PageCtx& c, int controlId);
  ~SettingChange();
  SettingChange(const SettingChange&) = delete;
  SettingChange& operator=(const SettingChange&) = delete;

  SettingChange& Keep(FieldRef field);
  SettingChange& Override(PaperView slot);
  SettingChange& Override(PrinterView slot);
  // Hints after the change only when this holds (the output method's rule).
  SettingChange& HintsOnlyIf(bool allowed);
  // A change the favourite choice does not follow (a per-user switch, a
  // notification switch): reported to the sheet, never to the favourites.
  SettingChange& OutsideFavourites();

  // Step 3 for a change made in a popup: the launcher between the sheet's
  // in-update flag on and off; its result (IDOK when the user confirmed).
  INT_PTR RunPopup(INT_PTR (*launcher)(HWND owner, LPARAM param));
  // Step 4: DoConstraints for the control (0 for a test of the whole page);
  // 100 or 101 puts every kept field back. Returns the engine's result.
  LONG Test(int constraintControl = -1);
  bool Refused() const { return refused_; }
  // Puts every kept field back (a page's own refusal, a cancelled popup).
  void Restore();
  bool Changed() const;
  // Steps 5-8.
  void Finish(DWORD passes = 0);

 private:
  struct Kept {
    FieldRef field;
    BYTE bytes[16];
    std::vector<BYTE> large;
  };
  PageCtx& c_;
  int controlId_;
  std::vector<Kept> kept_;
  std::vector<PaperView> paper_;
  std::vector<PrinterView> printer_;
  bool refused_ = false;
  bool finished_ = false;
  bool hints_ = true;
  bool favourites_ = true;
  void ClearOverrides();
};

// The common parts of a refresh, for pages and their departures.
// The page's control states, then the read-only rule.
void PageKit_Update(PageCtx& c);
// Disables the read-only controls of the map while the sheet may not be edited.
void PageKit_ApplyReadOnly(PageCtx& c);
