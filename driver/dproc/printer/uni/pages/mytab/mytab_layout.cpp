// The clone layout of My Tab: template items, offered groups, geometry.
#include "pages/mytab/mytab_layout.h"

#include <algorithm>

#include "dialog_ids.h"
#include "stores/mytab_context/mytab_context.h"

namespace {

// Reads byte by byte, low byte first, so p needs no alignment. Neither reader checks bounds;
// callers compare the offset with the size first.
WORD ReadWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE* p) { return ReadWord(p) | (DWORD(ReadWord(p + 2)) << 16); }
// Rounds an offset up to a multiple of four: 50 becomes 52, and 52 stays.
DWORD Align4(DWORD at) { return (at + 3) & ~3u; }

// Past a name-or-ordinal field; the ordinal or the name in *ordinal / *name.
bool SkipField(const BYTE* t, DWORD size, DWORD* at, WORD* ordinal = nullptr, std::u16string* name = nullptr) {
  // An empty name is a single zero word and takes two bytes. On failure *at keeps its old value,
  // though *name may already hold part of the text.
  if (*at + 2 > size) return false;
  const WORD first = ReadWord(t + *at);
  if (first == 0xFFFF) {
    if (*at + 4 > size) return false;
    if (ordinal) *ordinal = ReadWord(t + *at + 2);
    *at += 4;
    return true;
  }
  for (DWORD p = *at; p + 2 <= size; p += 2) {
    const WORD c = ReadWord(t + p);
    if (c == 0) {
      *at = p + 2;
      return true;
    }
    if (name) name->push_back(char16_t(c));
  }
  return false;
}

WORD ClassOf(WORD ordinal, const std::u16string& name) {
  // Predefined class ordinals serve as the codes themselves, so the constants from kClassButton to
  // kClassComboBox must stay equal to the ordinals used in templates.
  if (ordinal >= kClassButton && ordinal <= kClassComboBox) return ordinal;
  if (name.empty()) return kClassOther;
  static const struct {
    const char16_t* name;
    WORD code;
  } kNames[] = {{u"button", kClassButton},           {u"edit", kClassEdit},
                {u"static", kClassStatic},           {u"listbox", kClassListBox},
                {u"scrollbar", kClassScrollBar},     {u"combobox", kClassComboBox},
                {u"msctls_updown32", kClassUpDown},  {u"msctls_trackbar32", kClassTrackbar},
                {u"msctls_progress32", kClassProgress}, {u"msctls_statusbar32", kClassStatusBar},
                {u"msctls_hotkey32", kClassHotKey}};
  // Window class names ignore case, so the name is lowered before the comparison; the table
  // entries must therefore be lower case. Only A to Z are folded.
  std::u16string lower = name;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  for (const auto& n : kNames)
    if (lower == n.name) return n.code;
  return kClassOther;
}

struct Offset {
  LONG x, y;
};
// Where a group's key control sits against its column (-1: right-aligned).
const struct {
  // Looked up for the control that sets a group's origin. The offset then moves the whole group,
  // since the other controls are placed relative to that origin.
  DWORD id;
  Offset offset;
} kGroupOffsets[] = {
    {ctl::kOutPaperSizeLabel, {12, 0}}, {ctl::kCollate, {46, 5}},           {ctl::kJobOffset, {46, 5}},
    {ctl::kGlossyMode, {0, 5}},         {ctl::kGlossyModeIcon, {0, 5}},     {ctl::kTonerSave, {0, 5}},
    {ctl::kTonerSaveIcon, {0, 5}},      {ctl::kColorSeparation, {0, 5}},    {ctl::kColorSeparationIcon, {0, 5}},
    {ctl::kPoint4Char, {0, 5}},         {ctl::kPoint4CharIcon, {0, 5}},     {ctl::kDiminBarcode, {0, 5}},
    {ctl::kDiminBarcodeIcon, {0, 5}},   {ctl::kColorAdjustButton, {-1, 0}}, {ctl::kTwoColorsLabel, {-1, 0}},
    {ctl::kPrintBlack, {-1, 0}},
};
// Keys whose group offset applies only at the top of a column.
constexpr DWORD kFirstInColumn[] = {
    ctl::kGlossyMode,          ctl::kGlossyModeIcon, ctl::kColorSeparation, ctl::kTonerSave,    ctl::kTonerSaveIcon,
    ctl::kColorSeparationIcon, ctl::kPoint4Char,     ctl::kPoint4CharIcon,  ctl::kDiminBarcode, ctl::kDiminBarcodeIcon};
// Looked up for each control by itself and added on top of the group offset, so it shifts that
// control and not its neighbours.
const struct {
  DWORD id;
  Offset offset;
} kControlOffsets[] = {{ctl::kExcelJobCtrlIcon, {5, 1}},  {ctl::kPptJobCtrlIcon, {5, 1}},
                       {ctl::kEmailNotifyIcon, {5, 1}},   {ctl::kRectOutModeIcon, {5, 1}},
                       {ctl::kChkBlankRatioIcon, {5, 1}}, {ctl::kPrintPreviewIcon, {5, 1}},
                       {ctl::kPrintBlackIcon, {0, 5}}};
constexpr LONG kTallComboHeight = 27, kComboHeight = 16;  // the Fold Mode combo is tall

template <typename Table>
const Offset* Find(const Table& table, DWORD id) {
  for (const auto& row : table)
    if (row.id == id) return &row.offset;
  return nullptr;
}

// How far down a control reaches: a combo box by its closed field, not its list.
LONG Extent(DWORD id, const MyTabTemplateItem& item) {
  // A combo box's template height includes the dropped list; counting it would leave a large gap
  // below the control.
  if (item.classCode != kClassComboBox) return item.cy;
  return id == ctl::kFoldMode || (item.style & 0x20) ? kTallComboHeight : kComboHeight;
}

// An icon pulled back to its column's edge: the controls of its group that
// stood left of it in its row on their page end as far before it as they did
// there.
void MakeRoomForIcon(std::vector<MyTabClone>& clones, size_t icon, size_t first, size_t last) {
  // Template positions in item decide who stood left of the icon; the placed rectangles in dlu are
  // what change. Layout must have placed the whole group before this runs.
  const MyTabTemplateItem& i = *clones[icon].item;
  for (size_t n = first; n < last; ++n) {
    MyTabClone& other = clones[n];
    if (n == icon || !other.item) continue;
    const MyTabTemplateItem& o = *other.item;
    const bool leftOfIcon = o.x + o.cx <= i.x;
    const bool inItsRow = o.y < i.y + i.cy && i.y < o.y + Extent(other.id, o);
    if (!leftOfIcon || !inItsRow) continue;
    // With the icon at 100 in the template and a control ending at 96, the gap is 4; if the icon
    // now starts at 80, the control ends at 76 at the latest. Only its right edge moves, and never
    // past its left one, so at worst its width becomes zero.
    const LONG end = clones[icon].dlu.left - (i.x - (o.x + o.cx));
    other.dlu.right = std::max(other.dlu.left, std::min(other.dlu.right, end));
  }
}

}  // namespace

// Null means the control cannot be cloned, and MyTab_Layout drops its item. That covers
// kClassOther and also the status bar and hot key codes, which ClassOf does recognise.
LPCWSTR MyTabClassName(WORD code) {
  switch (code) {
    case kClassButton: return u"Button";
    case kClassEdit: return u"Edit";
    case kClassStatic: return u"Static";
    case kClassListBox: return u"ListBox";
    case kClassScrollBar: return u"ScrollBar";
    case kClassComboBox: return u"ComboBox";
    case kClassUpDown: return u"msctls_updown32";
    case kClassTrackbar: return u"msctls_trackbar32";
    case kClassProgress: return u"msctls_progress32";
    default: return nullptr;
  }
}

// Reads both dialog template forms, DLGTEMPLATE and DLGTEMPLATEEX, checking the size before each
// read. Items are appended without clearing the vector, and a false return leaves those parsed so
// far in it, so callers should discard them on failure.
bool MyTab_ParseTemplate(const BYTE* t, DWORD size, std::vector<MyTabTemplateItem>* items) {
  if (!t || !items || size < 18) return false;
  // The extended form starts with version 1 and the signature 0xFFFF; its header and items are
  // longer and order their fields differently.
  const bool extended = ReadWord(t) == 1 && ReadWord(t + 2) == 0xFFFF;
  const DWORD header = extended ? 26 : 18;
  if (size < header) return false;
  const DWORD style = ReadDword(t + (extended ? 12 : 0));
  const WORD count = ReadWord(t + (extended ? 16 : 8));
  DWORD at = header;
  // Menu, window class and title, in that order; each may be a name, and the first two may be
  // ordinals.
  if (!SkipField(t, size, &at) || !SkipField(t, size, &at) || !SkipField(t, size, &at)) return false;
  // The font fields exist only with this style. Before the face name come the point size and, in
  // the extended form, weight, italic and character set: 2 or 6 bytes.
  if (style & DS_SETFONT) {
    at += extended ? 6 : 2;
    std::u16string face;
    if (at > size || !SkipField(t, size, &at, nullptr, &face)) return false;
  }
  for (WORD i = 0; i < count; ++i) {
    // Items start on four-byte boundaries counted from the start of the template, not from the
    // address in memory.
    at = Align4(at);
    const DWORD fixed = extended ? 24 : 18;
    if (at + fixed > size) return false;
    MyTabTemplateItem item;
    const BYTE* p = t + at;
    if (extended) {
      item.exStyle = ReadDword(p + 4);
      item.style = ReadDword(p + 8);
      p += 12;
    } else {
      item.style = ReadDword(p);
      item.exStyle = ReadDword(p + 4);
      p += 8;
    }
    // Coordinates are signed 16-bit values; without the cast a position of -1 would turn into
    // 65535.
    item.x = SHORT(ReadWord(p));
    item.y = SHORT(ReadWord(p + 2));
    item.cx = SHORT(ReadWord(p + 4));
    item.cy = SHORT(ReadWord(p + 6));
    item.id = extended ? ReadDword(p + 8) : ReadWord(p + 8);
    at += fixed;
    WORD ordinal = 0;
    std::u16string className;
    if (!SkipField(t, size, &at, &ordinal, &className) || !SkipField(t, size, &at, nullptr, &item.text)) return false;
    if (at + 2 > size) return false;
    // Creation data follows the text, led by its byte count; it is stepped over so that the next
    // item is found.
    const WORD extra = ReadWord(t + at);
    at += 2 + extra;
    if (at > size) return false;
    item.classCode = ClassOf(ordinal, className);
    items->push_back(item);
  }
  return true;
}

// Filters the group table into a list of the same form: page id, groups each ended by -1, -2 after
// the page, 0 at the end. With 7 unavailable, {10, 5, 6, -1, 7, -1, -2, 0} becomes {10, 5, 6, -1,
// -2, 0}. The predicate must be set, because calling an empty std::function throws.
std::vector<LONG> MyTab_AvailableGroups(const std::function<bool(DWORD id)>& available) {
  std::vector<LONG> out;
  const LONG* v = MyTabGroupTable();
  while (*v != 0) {
    const LONG pageId = *v++;
    bool emitted = false;
    while (*v != -2) {
      const LONG* group = v;
      while (*v != -1) ++v;
      ++v;  // past the group's -1
      // The first id, the key, decides for the whole group; other ids are copied even when
      // unavailable, and MyTab_Layout closes up their space.
      if (!available(DWORD(*group))) continue;
      // The page id is written with its first surviving group, so a page without one leaves no
      // trace.
      if (!emitted) out.push_back(pageId);
      emitted = true;
      out.insert(out.end(), group, v);
    }
    ++v;  // past -2
    if (emitted) out.push_back(-2);
  }
  out.push_back(0);
  return out;
}

namespace {

// The group of `key` in the offered groups: its page and its ids, or false.
bool FindGroup(const std::vector<LONG>& groups, LONG key, WORD* pageId, std::vector<DWORD>* ids) {
  size_t i = 0;
  while (i < groups.size() && groups[i] != 0) {
    const WORD page = WORD(groups[i++]);
    bool first = true;
    for (; i < groups.size() && groups[i] != -2; ++i) {
      // Only the id right after the page id or after a -1 can match. The same id further inside
      // another group is not a key.
      if (first && groups[i] == key) {
        *pageId = page;
        for (size_t j = i; j < groups.size() && groups[j] != -1 && groups[j] != -2; ++j) ids->push_back(DWORD(groups[j]));
        return true;
      }
      first = groups[i] == -1;
    }
    ++i;
  }
  return false;
}

}  // namespace

MyTabLayout MyTab_Layout(const MyTabLayoutInput& in, const MyTabColumns& columns) {
  MyTabLayout out;
  // The clone entries: every id of every arranged group, left column first;
  // an id already cloned (a control two groups share) gets no second window.
  bool right = false;
  std::vector<DWORD> keys;
  // The arrangement lists group keys for the left column, then -1, then the right column, and ends
  // at 0. Keys that are no longer offered are skipped.
  for (LONG key : in.arrangement) {
    if (key == 0) break;
    if (key == -1) {
      right = true;
      continue;
    }
    WORD page = 0;
    std::vector<DWORD> ids;
    if (!FindGroup(in.availableGroups, key, &page, &ids)) continue;
    if (std::find(out.hostedPages.begin(), out.hostedPages.end(), page) == out.hostedPages.end()) {
      // Once the page limit is reached, groups from new pages are left out, but later groups from
      // pages already hosted still get in.
      if (out.hostedPages.size() >= kMyTabPages) continue;
      out.hostedPages.push_back(page);
    }
    for (size_t n = 0; n < ids.size(); ++n) {
      // Only an entry that has an item counts as taken. The repeated id still gets an entry,
      // without an item, so that the key flag marking the start of its group is not lost.
      const bool taken = std::any_of(out.clones.begin(), out.clones.end(),
                                     [&](const MyTabClone& c) { return c.id == ids[n] && c.item; });
      const MyTabTemplateItem* item = taken || !in.findItem ? nullptr : in.findItem(page, ids[n]);
      const BYTE flags = BYTE((n == 0 ? kCloneGroupKey : 0) | (right ? kCloneRightColumn : 0));
      out.clones.push_back({ids[n], page, item, flags, {}});
    }
  }

  const LONG start = in.guide ? kMyTabGuideBottom + 1 : kMyTabColumnStart;
  out.guideBottom = in.guide ? kMyTabGuideBottom : 0;
  // Each column keeps its own running bottom. Until a group ends, bottom holds positions as if
  // nothing were closed up, and shrink holds the height to take off.
  LONG bottom[2] = {start, start};
  LONG shrink = 0;
  int column = 0;
  LONG originX = 0, originY = 0, groupTop = 0;
  Offset group{0, 0};
  bool inGroup = false;
  std::vector<size_t> pulled;  // icons moved back into their column
  for (MyTabClone& clone : out.clones) {
    const MyTabTemplateItem* item = clone.item;
    if (clone.flags & kCloneGroupKey) inGroup = false;
    if (!item || !MyTabClassName(item->classCode)) {
      clone.item = nullptr;
      continue;
    }
    LONG dx = 0, dy = 0;
    // If the key has no usable item, the first control of the group that has one becomes the
    // origin instead. The previous group's shrink is settled before column changes, since it
    // belongs to the old column.
    if ((clone.flags & kCloneGroupKey) || !inGroup) {
      bottom[column] -= shrink;
      shrink = 0;
      column = (clone.flags & kCloneRightColumn) ? 1 : 0;
      originX = item->x;
      originY = item->y;
      groupTop = bottom[column] + 4;
      const Offset* row = Find(kGroupOffsets, clone.id);
      const bool firstOnly = std::find(std::begin(kFirstInColumn), std::end(kFirstInColumn), clone.id) !=
                             std::end(kFirstInColumn);
      // The first group in a column has groupTop equal to start + 4; anything greater means
      // another group stands above, and these keys then get no offset.
      group = row && !(firstOnly && groupTop > start + 4) ? *row : Offset{0, 0};
      inGroup = true;
    } else {
      dx = item->x - originX;
      dy = item->y - originY;
    }
    const Offset* control = Find(kControlOffsets, clone.id);
    const Offset c = control ? *control : Offset{0, 0};
    // For a right-aligned key with column 110 to 200 and width 50, gx is 40, so the control runs
    // from 150 to 200.
    const LONG colX = columns.left[column], colRight = columns.right[column];
    // Right-aligned: the key control ends at the column's edge (worked out
    // for this build's columns, never kept for the next).
    const LONG gx = group.x == -1 ? colRight - c.x - colX - item->cx : group.x;
    RECT r;
    r.left = dx + c.x + colX + gx;
    r.top = dy + c.y + groupTop + group.y;
    r.right = r.left + item->cx;
    r.bottom = r.top + item->cy;
    const LONG extent = Extent(clone.id, *item);
    // An unavailable control adds only the height by which it would lengthen the column: with
    // bottom at 20 and a reach to 44, shrink grows by 24. This must come before bottom is raised,
    // or the difference would always be zero.
    if (in.available && !in.available(clone.id)) shrink += std::max(LONG{0}, r.top + extent - bottom[column]);
    // These controls cancel the closing up gathered so far in the group, so they and what follows
    // keep their full distance.
    if ((clone.id == ctl::kSelectColor && in.colourCombo) || clone.id == ctl::kOverlayDeviceInfoButton) shrink = 0;
    bottom[column] = std::max(bottom[column], r.top + extent);
    // An icon cut at the edge would show a sliver of its picture, or none:
    // it stays whole, at the column's end when it would pass it.
    if (in.isStopIcon && in.isStopIcon(clone.id) && r.right > colRight) {
      OffsetRect(&r, colRight - r.right, 0);
      pulled.push_back(size_t(&clone - out.clones.data()));
    }
    // Other controls that pass the column's edge are cut there. The shift by shrink comes last
    // because bottom is measured in unshifted positions.
    r.right = std::min(r.right, colRight);
    r.top -= shrink;
    r.bottom -= shrink;
    clone.dlu = r;
  }
  // The loop settles shrink only when a new group begins, so the last group is settled here.
  bottom[column] -= shrink;
  out.contentHeight = std::max(bottom[0], bottom[1]) + 4;
  // Done after the main loop, because controls listed after the icon in its group had no rectangle
  // yet when it was moved. The two walks find the group's bounds by its key flags.
  for (size_t icon : pulled) {
    size_t first = icon, last = icon + 1;
    while (first > 0 && !(out.clones[first].flags & kCloneGroupKey)) --first;
    while (last < out.clones.size() && !(out.clones[last].flags & kCloneGroupKey)) ++last;
    MakeRoomForIcon(out.clones, icon, first, last);
  }
  return out;
}
