// One change of the settings, for pages and popups alike: keep every field
// the change may write, write them, test them against the rules; a refusal
// (100 or 101) puts the kept bytes back.
//
//   SettingChange change(settings, dialog, hintOwner, ctl::kNupList);
//   change.Keep(OEMDEV_FIELD(nPageLayout));
//   settings->nPageLayout = id;
//   change.Test();
//   if (change.Refused()) reselect...
//
// A page's change does more (PageChange): the previews keep the old state
// meanwhile, and Finish reports the change and refreshes the page.
//
//   PageChange change(c, ctl::kCopies);            // the control whose rules are tested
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
  // `hintOwner` is the tooltip window the rules report to (may be null).
  SettingChange(OEMDEV* settings, HWND dialog, HWND hintOwner, int controlId);
  SettingChange(const SettingChange&) = delete;
  SettingChange& operator=(const SettingChange&) = delete;

  SettingChange& Keep(FieldRef field);
  // The whole settings block: a change whose writes are not listed.
  SettingChange& KeepAll();
  // DoConstraints for the control (0 for a test of the whole dialog); 100
  // or 101 puts every kept field back. Returns the engine's result.
  LONG Test(int constraintControl = -1);
  bool Refused() const { return refused_; }
  // Puts every kept field back (a dialog's own refusal, a cancelled popup).
  void Restore();
  bool Changed() const;

 protected:
  OEMDEV* settings_;

 private:
  struct Kept {
    FieldRef field;
    std::vector<BYTE> bytes;
  };
  HWND dialog_;
  HWND hintOwner_;
  int controlId_;
  std::vector<Kept> kept_;
  bool refused_ = false;
  BYTE* At(FieldRef f) const { return reinterpret_cast<BYTE*>(settings_) + f.offset; }
};

class PageChange : public SettingChange {
 public:
  PageChange(PageCtx& c, int controlId);
  ~PageChange();

  PageChange& Keep(FieldRef field) {
    SettingChange::Keep(field);
    return *this;
  }
  PageChange& Override(PaperView slot);
  PageChange& Override(PrinterView slot);
  // Hints after the change only when this holds (the output method's rule).
  PageChange& HintsOnlyIf(bool allowed);
  // A change the favourite choice does not follow (a per-user switch, a
  // notification switch): reported to the sheet, never to the favourites.
  PageChange& OutsideFavourites();

  // Step 3 for a change made in a popup: the launcher between the sheet's
  // in-update flag on and off; its result (IDOK when the user confirmed).
  INT_PTR RunPopup(INT_PTR (*launcher)(HWND owner, LPARAM param));
  // Steps 5-8.
  void Finish(DWORD passes = 0);

 private:
  PageCtx& c_;
  std::vector<PaperView> paper_;
  std::vector<PrinterView> printer_;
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
