// One change of a record the rules judge (the document's settings or the
// printer's installed options), for pages and popups alike: keep every field
// the change may write, write them, test them against the rules; a refusal
// (100 or 101) puts the kept bytes back.
//
//   SettingChange change(settings, dialog, hintOwner, ctl::kNupList);
//   change.Keep(OEMDEV_FIELD(nPageLayout));
//   settings->nPageLayout = id;
//   change.Test();
//   if (change.Refused()) reselect...
//
// A dialog that asks the rules its own way (another installable-option
// argument, a popup that is judged at OK only) hands the answer to Judge
// instead of calling Test:
//
//   SettingChange change(options, window, tooltip, ctl::kDeviceToolCombo);
//   change.Keep(options->tellarex);
//   options->tellarex = id;
//   change.Judge(DoConstraints(0, window, tooltip, control, row, 0));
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

#include <type_traits>
#include <vector>

#include "sheetui/pagekit/page_def.h"

struct DevOption;

// The override slots of the paper preview (UIWorkArea::PaperView), in order.
enum class PaperView : BYTE {
  Orientation, PaperSize, OutPaperSize, Nup, NupCount, Layout, LayoutMode, Duplex, Binding, Staple, StapleMode,
  Punch, PunchNum, InUserSizeMM, InUserSizeIN, OutUserSizeMM, OutUserSizeIN, PageLayout,
};
// The override slots of the printer picture (UIWorkArea::PrinterView).
enum class PrinterView : BYTE { DefaultSource, OutBin, CenterStapleFold, Folding, FoldingMode };

// Sets a slot to {active, the OEMDEV's value}, or clears it.
void SetPaperViewOverride(const PROPSHEETPAGEW* page, PaperView slot, bool active);
void SetPrinterViewOverride(const PROPSHEETPAGEW* page, PrinterView slot, bool active);

class SettingChange {
 public:
  // `hintOwner` is the tooltip window the rules report to (may be null).
  SettingChange(OEMDEV* settings, HWND dialog, HWND hintOwner, int controlId);
  SettingChange(DevOption* options, HWND dialog, HWND hintOwner, int controlId);
  SettingChange(const SettingChange&) = delete;
  SettingChange& operator=(const SettingChange&) = delete;

  // A field of the record (OEMDEV_FIELD, DEVOPTION_FIELD, or a FieldRef of
  // the caller's own making).
  SettingChange& Keep(FieldRef field);
  // A field given by reference; it must lie inside the record.
  template <typename T>
    requires(!std::is_same_v<T, FieldRef>)
  SettingChange& Keep(const T& field) {
    const BYTE* at = reinterpret_cast<const BYTE*>(&field);
    if (at < record_ || at + sizeof(T) > record_ + size_) return *this;
    return Keep(FieldRef{WORD(at - record_), WORD(sizeof(T))});
  }
  // The whole record: a change whose writes are not listed.
  SettingChange& KeepAll();
  // DoConstraints for the control (0 for a test of the whole dialog); 100
  // or 101 puts every kept field back. Returns the engine's result.
  LONG Test(int constraintControl = -1);
  // The rules' answer got elsewhere: a refusal puts every kept field back.
  // Returns whether it was one.
  bool Judge(LONG result);
  bool Refused() const { return refused_; }
  // Puts every kept field back (a dialog's own refusal, a cancelled popup).
  void Restore();
  bool Changed() const;

 private:
  struct Kept {
    FieldRef field;
    std::vector<BYTE> bytes;
  };
  BYTE* record_;
  size_t size_;
  HWND dialog_;
  HWND hintOwner_;
  int controlId_;
  std::vector<Kept> kept_;
  bool refused_ = false;
  BYTE* At(FieldRef f) const { return record_ + f.offset; }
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
