/*
 * Turns the server's field list into control ids and then into the byte block of an in-memory
 * dialog, and holds the rules by which entries are checked. MidSvAuth_BuildFieldList comes first
 * and gives each field a node with its ids; MidSvAuth_BuildTemplate then writes the items from
 * those nodes, so both use the same ids. The nodes point into the MiddleServerSetting, which must
 * outlive them. MidSvAuth_KindFromControlId maps the same id ranges back to kinds. The time-zone
 * functions share one table, built on first use, and translate between its rows and the stored
 * hours and minutes texts.
 */
#include "dialogs/midsv/midsv_template.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Upper bounds in bytes, not exact sizes. The header with its title and font takes 58 bytes, 60
// after alignment, and a label of 63 characters with " *" takes 132 as text, so both rooms leave a
// margin.
constexpr DWORD kItemRoom = 306, kHeaderRoom = 94;
constexpr WORD kButtonAtom = 0x0080, kEditAtom = 0x0081, kStaticAtom = 0x0082, kComboAtom = 0x0085;
constexpr int kTextLimit = 64;

// Descriptor offsets inside a field, by kind.
size_t DescriptorOffset(BYTE kind) {
  switch (kind) {
    case 1: return 364;
    case 2: return 624;
    case 3: return 640;
    case 4: return 706;
    case 5: return 758;
    case 6: return 1014;
    case 9: return 8411;
    case 10: return 8719;
  }
  // No descriptor lies at offset 0, so 0 can mean "none"; MidSvAuth_Descriptor turns it into null.
  return 0;
}

// Appends to a fixed block; a write past its end fails the whole build.
class Writer {
 public:
  explicit Writer(size_t capacity) : bytes_(capacity, 0) {}
  bool ok() const { return ok_; }
  size_t size() const { return at_; }
  void Put(const void* data, size_t n) {
    // at_ never passes the block's size, so the subtraction cannot wrap. Once one write has
    // failed, later and shorter ones are refused too, so the block never has a hole in it.
    if (!ok_ || n > bytes_.size() - at_) {
      ok_ = false;
      return;
    }
    std::memcpy(bytes_.data() + at_, data, n);
    at_ += n;
  }
  void Word(WORD w) { Put(&w, 2); }
  void Text(const std::u16string& text) { Put(text.c_str(), (text.size() + 1) * 2); }
  void Align() {
    while (ok_ && at_ % 4) Put("\0", 1);
  }
  // Overwrites a word already written and leaves at_ alone; needed for the item count, which is
  // known only after the last item.
  void PatchWord(size_t at, WORD w) {
    if (at + 2 <= bytes_.size()) std::memcpy(bytes_.data() + at, &w, 2);
  }
  // Moves the block out, so this must be the last call on a Writer.
  std::vector<BYTE> Take() {
    if (!ok_) return {};
    bytes_.resize(at_);
    return std::move(bytes_);
  }

 private:
  std::vector<BYTE> bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

struct Item {
  DWORD style;
  int id;
  WORD atom;               // 0: the class by name
  const char16_t* name;    // the class name when no atom
  std::u16string title;
};

// One item with WS_CHILD (and visible: the fields the list hides are hidden
// when the dialog opens), placeholder coordinates, the class as an atom or
// a name, the title as text, no creation data; then the DWORD boundary.
void DlgTmpl_AddItem(Writer& w, const Item& item) {
  DLGITEMTEMPLATE head{};
  head.style = item.style | WS_CHILD | WS_VISIBLE;
  head.cx = 10;
  head.cy = 10;
  head.id = WORD(item.id);
  w.Put(&head, sizeof head);
  if (item.atom) {
    // 0xFFFF where the class is expected says that an atom follows; otherwise the dialog manager
    // reads a class name from there.
    w.Word(0xFFFF);
    w.Word(item.atom);
  } else {
    w.Text(item.name);
  }
  w.Text(item.title);
  w.Word(0);
  w.Align();
}

Item DefaultButton(int id, const std::u16string& title) {
  return {WS_TABSTOP | BS_DEFPUSHBUTTON, id, kButtonAtom, nullptr, title};
}
Item Button(int id, const std::u16string& title) { return {WS_TABSTOP, id, kButtonAtom, nullptr, title}; }
Item CheckBox(int id, const std::u16string& title) {
  return {WS_TABSTOP | BS_AUTOCHECKBOX, id, 0, u"Button", title};
}
Item Radio(int id, const std::u16string& title) {
  return {WS_TABSTOP | BS_AUTORADIOBUTTON, id, 0, u"Button", title};
}
Item Entry(int id, bool masked) {
  return {DWORD(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL) | (masked ? DWORD(ES_PASSWORD) : 0), id, kEditAtom, nullptr, u""};
}
Item Text(int id, const std::u16string& title, bool centred = false) {
  return {centred ? DWORD(SS_CENTER) : 0, id, kStaticAtom, nullptr, title};
}
Item Group(int id, const std::u16string& title) { return {BS_GROUPBOX, id, kButtonAtom, nullptr, title}; }
Item List(int id) { return {WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, id, kComboAtom, nullptr, u""}; }
Item Separator(int id) { return {SS_ETCHEDHORZ, id, kStaticAtom, nullptr, u""}; }

// Must never be less than MidSvAuth_BuildTemplate writes for the kind, or the block runs out and
// no template results. A date field has 6 captions, 6 inputs, 3 separators and 1 group box: 16.
int ItemsOf(const MidSvFieldNode& n) {
  switch (n.kind) {
    case 1: case 2: case 5: case 6: case 9: case 10: return 2;
    case 3: return 3;
    case 4: return 16;
  }
  return 0;
}

const char16_t* const kDateCaptions[kDateParts] = {u"Year", u"Month", u"Day", u"Hour", u"Minute", u"Timezone"};

}  // namespace

std::u16string MidSvAuth_DeviceText(const char* text, size_t width) {
  size_t n = 0;
  while (n < width && text[n]) ++n;
  if (!n) return {};
  std::u16string out(n, u'\0');
  // One UTF-16 unit per input byte is always enough room, since no UTF-8 sequence yields more
  // units than it has bytes. A failed conversion returns 0 and leaves the text empty.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, int(n), out.data(), int(n));
  out.resize(units > 0 ? size_t(units) : 0);
  return out;
}

const BYTE* MidSvAuth_Descriptor(const MiddleServerField& field) {
  const size_t at = DescriptorOffset(field.kind);
  return at ? reinterpret_cast<const BYTE*>(&field) + at : nullptr;
}

std::vector<MidSvFieldNode> MidSvAuth_BuildFieldList(const MiddleServerSetting& setting, int count) {
  if (count > kMidSvFieldLimit) count = kMidSvFieldLimit;
  std::vector<MidSvFieldNode> nodes;
  int captions = 1000, text1 = 1500, number = 2000, choice = 2500, date = 3000, list = 3500, text9 = 4500,
      text10 = 5000;
  // Captions and group boxes count past the separator's fixed id: a field
  // given that id would have its control placed as the separator.
  auto next = [&captions] {
    // A date field takes ten ids here. With ten date fields the seventh starts at 1060, and its
    // group box would get 1069, so it gets 1070.
    if (captions == kMidSvSeparator) ++captions;
    return captions++;
  };
  for (int i = 0; i < count; ++i) {
    const MiddleServerField& f = setting.fields[i];
    MidSvFieldNode n;
    n.kind = f.kind;
    n.field = &f;
    n.descriptor = MidSvAuth_Descriptor(f);
    // Reads one byte less than the array holds, so a label that fills it without a NUL loses its
    // last byte.
    n.label = MidSvAuth_DeviceText(f.label, sizeof f.label - 1);
    if (f.inputAttribute == 3 && f.kind != 5) n.label += u" *";
    const BYTE* d = n.descriptor;
    switch (f.kind) {
      case 1:
        // Any other display value leaves firstId at 0, and the template then gets no controls for
        // the field.
        if (d[256] == 1 || d[256] == 2) n.firstId = text1++, n.labelId = next(), n.masked = d[256] == 2;
        break;
      case 2:
        if (d[4] == 1 || d[4] == 2) n.firstId = number++, n.labelId = next(), n.masked = d[4] == 2;
        break;
      case 9: n.firstId = text9++, n.labelId = next(); break;
      case 10: n.firstId = text10++, n.labelId = next(); break;
      case 3:
        n.groupId = next();
        n.firstId = choice;
        choice += 2;
        break;
      case 4:
        for (int& id : n.captionIds) id = next();
        for (int& id : n.separatorIds) id = next();
        n.groupId = next();
        n.firstId = date;
        date += kDateParts;
        break;
      case 5:
        n.labelId = next();
        n.textId = next();
        break;
      case 6:
        n.firstId = list++;
        n.labelId = next();
        break;
    }
    nodes.push_back(n);
  }
  return nodes;
}

std::vector<BYTE> MidSvAuth_BuildTemplate(const std::vector<MidSvFieldNode>& nodes) {
  int items = 6;
  for (const MidSvFieldNode& n : nodes) items += ItemsOf(n);
  // Sized by the most items the nodes can need; fields without controls are counted here as well,
  // so the header's count comes from `written` instead.
  Writer w(size_t(items) * kItemRoom + kHeaderRoom);
  DLGTEMPLATE head{};
  head.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  head.cx = 300;
  head.cy = 200;
  w.Put(&head, sizeof head);
  const size_t countAt = offsetof(DLGTEMPLATE, cdit);
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(u"???");
  w.Word(9);
  w.Text(u"MS Shell Dlg");
  w.Align();

  WORD written = 0;
  auto add = [&](const Item& item) {
    DlgTmpl_AddItem(w, item);
    ++written;
  };
  add(CheckBox(kMidSvPublicUser, u"Public user"));
  add(Group(kMidSvOuterGroup, u""));
  for (const MidSvFieldNode& n : nodes) {
    const BYTE* d = n.descriptor;
    switch (n.kind) {
      case 1: case 2: case 9: case 10:
        if (!n.firstId) break;
        add(Entry(n.firstId, n.masked));
        add(Text(n.labelId, n.label));
        break;
      case 3:
        add(Group(n.groupId, n.label));
        // Each choice text has 32 bytes, at 1 and at 33; reading 31 keeps an unterminated first
        // text from running into the second.
        add(Radio(n.firstId, MidSvAuth_DeviceText(reinterpret_cast<const char*>(d + 1), 31)));
        add(Radio(n.firstId + 1, MidSvAuth_DeviceText(reinterpret_cast<const char*>(d + 33), 31)));
        break;
      case 4:
        // The captions go first, so the inputs follow in the order year to time zone, which is
        // also the order the Tab key takes.
        for (int p = 0; p < kDateParts; ++p) add(Text(n.captionIds[p], kDateCaptions[p]));
        add(Entry(n.firstId + kYear, false));
        add(Text(n.separatorIds[0], u"/", true));
        add(Entry(n.firstId + kMonth, false));
        add(Text(n.separatorIds[1], u"/", true));
        add(Entry(n.firstId + kDay, false));
        add(Entry(n.firstId + kHour, false));
        add(Text(n.separatorIds[2], u":", true));
        add(Entry(n.firstId + kMinute, false));
        add(List(n.firstId + kZone));
        add(Group(n.groupId, n.label));
        break;
      case 5:
        add(Text(n.labelId, n.label));
        add(Text(n.textId, u""));
        break;
      case 6:
        add(List(n.firstId));
        add(Text(n.labelId, n.label));
        break;
    }
  }
  add(DefaultButton(kMidSvVerify, u"Verify"));
  add(Separator(kMidSvSeparator));
  add(DefaultButton(IDOK, u"OK"));
  add(Button(IDCANCEL, u"Cancel"));  // as every other dialog names it
  w.PatchWord(countAt, written);
  return w.Take();
}

// The ranges follow the starting numbers in MidSvAuth_BuildFieldList. Ids from 3500, the lists of
// kind 6, give 0.
int MidSvAuth_KindFromControlId(int id) {
  if (id >= 1500 && id <= 1999) return 1;
  if (id >= 2000 && id <= 2499) return 2;
  if (id >= 2500 && id <= 2999) return 3;
  if (id >= 3000 && id <= 3499) return 4;
  if (id >= 4500 && id <= 4999) return 9;
  if (id >= 5000 && id <= 5499) return 10;
  return 0;
}

const std::vector<MidSvTimeZone>& MidSvAuth_TimeZones() {
  static const std::vector<MidSvTimeZone> rows = [] {
    std::vector<MidSvTimeZone> out;
    MidSvTimeZone blank{};
    std::snprintf(blank.key, sizeof blank.key, "InterimDATCTZNone");
    blank.value = -1;
    blank.text[0] = u' ';
    out.push_back(blank);
    // The row index is half + 25: -12:00 is row 1, -00:30 row 24, +00:00 row 25 and +13:00 row 51.
    for (int half = -24; half <= 26; ++half) {
      const int total = half * 30, hours = total / 60, minutes = total % 60;  // -00:30 is hours 0, minutes -30
      const int absolute = total < 0 ? -total : total;
      MidSvTimeZone row{};
      char text[8];
      std::snprintf(text, sizeof text, "%c%02d:%02d", total < 0 ? '-' : '+', absolute / 60, absolute % 60);
      std::snprintf(row.key, sizeof row.key, "InterimDATCTZ%c%02d%02d", text[0], absolute / 60, absolute % 60);
      // Division truncates toward zero, so hours and minutes share the sign: -90 gives -1 and -30.
      // The WORD cast keeps negative minutes from spilling into the high word; -00:30 becomes
      // 0xFFE2, or 65506.
      row.value = LONG(DWORD(WORD(SHORT(hours))) << 16 | WORD(SHORT(minutes)));
      for (int i = 0; i < 7; ++i) row.text[i] = char16_t(text[i]);
      out.push_back(row);
    }
    return out;
  }();
  return rows;
}

int MidSvAuth_FindTimeZone(const char* hours, const char* minutes) {
  if (!hours || !hours[0]) return 0;
  const LONG h = std::strtol(hours, nullptr, 10);
  // Minutes come stored with or without their sign; a zone west of UTC
  // ("-0" for -00:30) has negative minutes either way.
  LONG m = minutes ? std::labs(std::strtol(minutes, nullptr, 10)) : 0;
  // Both "-5" with "30" and "-5" with "-30" become -5 and -30, which is row 14. Testing the first
  // character is what catches "-0", whose number has no sign.
  if (h < 0 || hours[0] == '-') m = -m;
  const LONG value = LONG(DWORD(WORD(SHORT(h))) << 16 | WORD(SHORT(m)));
  const auto& rows = MidSvAuth_TimeZones();
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].value == value) return int(i);
  return 0;
}

void MidSvAuth_TimeZoneTexts(int row, std::string* hours, std::string* minutes) {
  hours->clear();
  minutes->clear();
  const auto& rows = MidSvAuth_TimeZones();
  if (row <= 0 || size_t(row) >= rows.size()) return;
  const SHORT h = SHORT(HIWORD(DWORD(rows[size_t(row)].value)));
  const SHORT m = SHORT(LOWORD(DWORD(rows[size_t(row)].value)));
  char text[16];
  // Zero hours cannot carry a sign as a number, so the text does: "-0" and "30". Other western
  // zones keep it on both parts, as in "-5" and "-30".
  if (h == 0 && m < 0)
    *hours = "-0";
  else
    std::snprintf(text, sizeof text, "%d", h), *hours = text;
  std::snprintf(text, sizeof text, "%d", h == 0 && m < 0 ? -m : m);
  *minutes = text;
}

const MidSvRule& MidSvAuth_NumberRule() {
  // Eleven characters are just enough for "-2147483648".
  static const MidSvRule rule{1, 11, LONG(-2147483647 - 1), 2147483647};
  return rule;
}

const MidSvRule& MidSvAuth_DateRule(int part) {
  static const MidSvRule rules[] = {{1, 4, 0, 9999}, {1, 2, 1, 12}, {1, 2, 1, 31}, {1, 2, 0, 23}, {1, 2, 0, 59}};
  // A part outside year to minute, such as kZone, falls back to the year's rule.
  return rules[part >= kYear && part <= kMinute ? part : kYear];
}

bool MidSvAuth_MeetsRule(const std::u16string& text, const MidSvRule& rule) {
  // Checked before the loop, so the length limit also bounds the digits and `value` cannot
  // overflow under the rules above.
  if (int(text.size()) < rule.minLength || int(text.size()) > rule.maxLength) return false;
  size_t i = text[0] == u'-' ? 1 : 0;
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  if (text[0] == u'-') value = -value;
  return value >= rule.minimum && value <= rule.maximum;
}

bool MidSvAuth_TextPasses(const std::u16string& text, BYTE charClass, BYTE minLength) {
  // The length counts bytes in the system's ANSI code page, not characters: where a character
  // takes two bytes, 33 of them make 66 and fail.
  const int bytes =
      text.empty() ? 0 : WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  const int shortest = minLength ? minLength : 1;
  if (bytes < shortest || bytes > kTextLimit) return false;
  for (char16_t c : text) {
    if (charClass == 2 && (c < 0x20 || c > 0x7E)) return false;
    if (charClass == 3 && !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
      return false;
  }
  return true;
}
