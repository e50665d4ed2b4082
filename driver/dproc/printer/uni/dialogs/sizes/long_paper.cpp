/*
 * Checks a paper size against the model's description and tells or asks the user in a message box.
 * Both checks let the size through silently when there is no description or the model's flag is
 * off.
 */
#include "dialogs/sizes/long_paper.h"

#include "model/device_description.h"
#include "state/state.h"
#include "uikit/msgbox/msgbox.h"

namespace sizedlg {
namespace {

// ChgMessageStr: the title, the text and the limit the width passed.
constexpr LONG kLongTitle = 0, kLongText = 1, kLongAbove = 506, kLongBelow = 507;
// MessageStr: the warning caption and the shorter-than-wide refusal.
constexpr LONG kCaptionSlot = 1, kShorterThanWideSlot = 220;

}  // namespace

bool ShorterThanWideRefused(HWND dialog, LONG width, LONG length) {
  const DeviceDescription* desc = GetDeviceDescription();
  // Equal sides pass; only a length strictly below the width is refused.
  if (!desc || !desc->Paper_L_LargerThan_W || length >= width) return false;
  PoolMessageBox(dialog, kCaptionSlot, kShorterThanWideSlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
  return true;
}

LongPaperAnswer AskLongPaperWidth(HWND dialog, LONG width, LONG length) {
  LongPaperAnswer a;
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !desc->UseLongLengthPaper) return a;
  if (length < desc->LongLengthLengthMin || length > desc->LongLengthLengthMax) return a;
  a.below = width < desc->LongLengthWidthMin;
  // The limits themselves are allowed: with a maximum of 3000, a width of 3000 returns unasked,
  // while 3001 asks with 3000 as the limit.
  if (!a.below && width <= desc->LongLengthWidthMax) return a;
  a.asked = true;
  a.limit = a.below ? desc->LongLengthWidthMin : desc->LongLengthWidthMax;
  a.accepted = ChgPoolMessageBox(dialog, kLongTitle, kLongText, a.below ? kLongBelow : kLongAbove,
                                 MB_YESNO | MB_ICONQUESTION) == IDYES;
  return a;
}

}  // namespace sizedlg
