#include "dialogs/layoutsets/layout_sets.h"

#include "records/oemdev_values.h"

using namespace oemval;

bool IsPosterNup(LONG nup) { return IsPosterCode(nup); }

int StylePageLayoutPictureRow(LONG layout, LONG nup, bool portrait) {
  switch (layout) {
    case 0: return 1;  // left to right
    case 1: return 3;  // right to left
    case 2: return 0;  // top to bottom
    case 3: return 2;  // bottom to top
    default: break;
  }
  if (layout < 4 || layout > 7) return 0;
  // The corner orders draw the grid as the sheet shows it: 4, 9 and 16 pages
  // on an upright page and 2 or 6 on a turned one give a grid whose rows run
  // across; the rest (a poster counts as one page) run the other way.
  const bool across = portrait ? (nup == kNup4 || nup == kNup9 || nup == kNup16) : IsSidewaysNup(int(nup));
  static const int kAcross[4] = {4, 8, 6, 10};
  return kAcross[layout - 4] + (across ? 0 : 1);
}

int StyleBorderPictureRow(LONG type, bool sheetPortrait) { return (sheetPortrait ? 0 : 1) + (type != 1 ? 2 : 0); }

PicturePair PrintPositionPicture(LONG position) {
  switch (position) {
    case 0: return {469, 470};
    case 1: return {1020, 1021};
    case 2: return {1022, 1023};
    default: return {0, 0};
  }
}
