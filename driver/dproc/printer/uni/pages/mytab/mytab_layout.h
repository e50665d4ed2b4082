// How My Tab lays out its clones: the items of the hosted pages' dialog
// templates, the groups the model offers, and the place of every clone in
// the child window's dialog units. Pure: nothing here makes a window.
#pragma once

#include <vlmplat/windows.h>

#include <functional>
#include <string>
#include <vector>

// Class codes of template items: the standard atoms and the common controls.
enum MyTabClass : WORD {
  kClassButton = 0x80, kClassEdit, kClassStatic, kClassListBox, kClassScrollBar, kClassComboBox,
  kClassUpDown = 0x90, kClassTrackbar, kClassProgress, kClassStatusBar, kClassHotKey,
  kClassOther = 0,
};
// The window class a code stands for; null for a class My Tab does not clone.
LPCWSTR MyTabClassName(WORD classCode);

// One control of a dialog template.
struct MyTabTemplateItem {
  DWORD id = 0;
  DWORD style = 0, exStyle = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  WORD classCode = kClassOther;
  std::u16string text;  // the template's caption: shown until the owning page sets its display string
};
// The items of a plain or extended dialog template, every field read within
// `size` bytes; false (and what was read so far) when the template is damaged.
bool MyTab_ParseTemplate(const BYTE* data, DWORD size, std::vector<MyTabTemplateItem>* items);

// The group table restricted to what the model offers, in the same format:
// page id, each group's ids and -1, -2 after the page; 0 ends it. A page
// without an offered group is left out.
std::vector<LONG> MyTab_AvailableGroups(const std::function<bool(DWORD id)>& available);

// Column geometry of the child window, in dialog units.
struct MyTabColumns {
  LONG left[2] = {17, 149};
  LONG right[2] = {132, 264};
  LONG separatorX = 139;
};
inline constexpr LONG kMyTabColumnStart = 1;
inline constexpr LONG kMyTabGuideBottom = 68;

// MyTabClone::flags
enum : BYTE { kCloneGroupKey = 0x1, kCloneRightColumn = 0x2 };

struct MyTabClone {
  DWORD id;
  WORD pageId;  // the group table's page the control belongs to
  const MyTabTemplateItem* item;  // null: the id is not on the page's template (no window)
  BYTE flags;
  RECT dlu;     // the clone's rectangle in the child's dialog units
};

struct MyTabLayout {
  std::vector<WORD> hostedPages;  // group-table page ids, in the order the arrangement first uses them
  std::vector<MyTabClone> clones;
  LONG contentHeight = 0;  // dialog units, with the 4 below the longest column
  LONG guideBottom = 0;
};

struct MyTabLayoutInput {
  std::vector<LONG> arrangement;      // left keys, -1, right keys
  std::vector<LONG> availableGroups;  // MyTab_AvailableGroups
  // The item of a control on a page's template, or null.
  std::function<const MyTabTemplateItem*(WORD pageId, DWORD id)> findItem;
  std::function<bool(DWORD id)> available;
  // The control is an information icon (its clone keeps its size; see MyTab_Layout).
  std::function<bool(DWORD id)> isStopIcon;
  bool guide = false;
  bool colourCombo = false;  // the model's dmColor is 3: the colour combo's group keeps its height
};

// The hosted pages and the clones of the arrangement, laid out in two columns.
// A clone is cut at its column's right edge, except an information icon: it
// keeps its size and, where it would pass the edge, ends at the edge, and the
// controls of its group that stood left of it on their page (in its row) give
// way as far as they stood from it there.
MyTabLayout MyTab_Layout(const MyTabLayoutInput& in, const MyTabColumns& columns = {});
