// The statements of the sources and the byte writers of each resource kind.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "vrc/source.h"
#include "vrc/styles.h"
#include "vrc/vrc.h"

#include <vlmplat/resdir.h>

namespace vrc {
namespace {

constexpr WORD kRtIcon = 3, kRtMenu = 4, kRtDialog = 5, kRtString = 6, kRtGroupIcon = 14, kRtBitmap = 2;
// This style bit decides whether a template carries font fields: ReadDialog then demands a face
// and DialogBytes writes it.
constexpr DWORD kDsSetFont = 0x40;
// kMfEnd marks the last entry of a menu level. The binary form holds no entry count, so a reader
// needs the mark to find the end.
constexpr WORD kMfPopup = 0x10, kMfEnd = 0x80;

// ---- byte writers ------------------------------------------------------------------
struct Bytes {
  // Offsets and alignment count from the first byte, so a template has to start in an empty Bytes.
  std::vector<BYTE> b;
  void Byte(BYTE v) { b.push_back(v); }
  // Low byte first: 0x1234 is stored as 34 12.
  void Word(WORD v) { Byte(BYTE(v)), Byte(BYTE(v >> 8)); }
  void Short(short v) { Word(WORD(v)); }
  void Dword(DWORD v) { Word(WORD(v)), Word(WORD(v >> 16)); }
  // The units and a closing zero WORD; an empty text is just that WORD.
  void Sz(const std::u16string& s) {
    for (char16_t c : s) Word(c);
    Word(0);
  }
  // A name-or-ordinal field; none is one WORD 0.
  void SzOrOrd(const NameOrOrdinal& n) {
    // 0xFFFF announces an ordinal where a text would otherwise start. Ordinal 0 means that the
    // field holds a text.
    if (n.ordinal != 0) Word(0xFFFF), Word(n.ordinal);
    else Sz(n.text);
  }
  // Pads to a DWORD boundary counted from the start of the template.
  void AlignDword() {
    while (b.size() % 4 != 0) Byte(0);
  }
};

// ---- statement helpers -------------------------------------------------------------
struct Reader {
  // A reference, so the split lines must outlive the Reader. `at` is the next line to read, and
  // the functions that read blocks move it on.
  const std::vector<Line>& lines;
  std::string origin;
  size_t at = 0;
  std::string* error;

  // Returns false, so a caller can report and give up in one statement.
  bool Fail(const Line& line, const std::string& what) {
    *error = origin + ":" + std::to_string(line.number) + ": " + what;
    return false;
  }
};

// Base 0 takes 0x as hexadecimal and a leading 0 as octal, so "010" is 8. The whole text must be
// used up. A value too large for long long comes back as the limit of the type, which the range
// checks of the callers then refuse.
bool Number(const std::string& s, long long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtoll(s.c_str(), &end, 0);
  return end != nullptr && *end == 0;
}

// A style: names and numbers joined by '|'.
bool Style(const std::string& s, DWORD* v) {
  *v = 0;
  size_t at = 0;
  // Goes on up to and including the size, so an empty text or an empty part after a last '|' is
  // looked up as well and not passed over.
  while (at <= s.size()) {
    size_t bar = s.find('|', at);
    if (bar == std::string::npos) bar = s.size();
    const std::string part = s.substr(at, bar - at);
    long long n;
    DWORD named;
    // Numbers are tried before names, and the parts are combined with OR: "0x40|0x80" gives 0xC0.
    if (Number(part, &n) && n >= 0 && n <= 0xFFFFFFFFLL) *v |= DWORD(n);
    else if (StyleValue(part, &named)) *v |= named;
    else return false;
    at = bar + 1;
  }
  return true;
}

// Both bounds are included. `*v` may be overwritten even when the result is false, so it counts
// only after true.
bool Ranged(const std::string& s, long long lo, long long hi, long long* v) {
  return Number(s, v) && *v >= lo && *v <= hi;
}

// A text or "#N" ordinal (unquoted).
NameOrOrdinal TextOrOrdinal(const Token& t) {
  NameOrOrdinal n;
  long long v;
  // #12 is ordinal 12, but a quoted "#12" stays a text. A number outside 1 to 65535, such as #0,
  // also falls through to the text.
  if (!t.quoted && t.text.size() > 1 && t.text[0] == '#' && Ranged(t.text.substr(1), 1, 0xFFFF, &v)) n.ordinal = WORD(v);
  else n.text = Utf16(t.text);
  return n;
}

// A number from 1 to 65535 becomes an ordinal; otherwise the letters a to z are raised and the
// name is kept as text.
NameOrOrdinal UpperName(const std::string& s) {
  NameOrOrdinal n;
  long long v;
  if (Ranged(s, 1, 0xFFFF, &v)) {
    n.ordinal = WORD(v);
    return n;
  }
  for (char c : s) n.text += char16_t(c >= 'a' && c <= 'z' ? c - 32 : c);
  return n;
}

// The place in the table gives the atom, from 0x80 for BUTTON to 0x85 for COMBOBOX, so the order
// must stay. Case is ignored. 0 means no predefined class, and ReadControl then keeps the class as
// a name.
WORD ClassAtom(const std::string& name) {
  static const char* const kNames[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (int i = 0; i < 6; ++i)
    if (strcasecmp(name.c_str(), kNames[i]) == 0) return WORD(0x80 + i);
  return 0;
}

// Covers resources whose type and id are both numbers. The avi statement fills its Resource by
// hand because its type is a name.
Resource Make(WORD type, WORD id, WORD language, std::vector<BYTE> data) {
  Resource r;
  r.type.ordinal = type;
  r.name.ordinal = id;
  r.language = language;
  r.data = std::move(data);
  return r;
}

// ---- dialogs -----------------------------------------------------------------------
bool ReadControl(Reader& r, const Line& line, Dialog* d) {
  // control CLASS ID TEXT X Y CX CY STYLE [exstyle S] [helpid N] [data HEX]
  const auto& t = line.tokens;
  // Nine tokens: the keyword and eight fields. The options start at index 9.
  if (t.size() < 9) return r.Fail(line, "control needs CLASS ID TEXT X Y CX CY STYLE");
  DialogItem item;
  item.classAtom = ClassAtom(t[1].text);
  if (item.classAtom == 0) item.className = Utf16(t[1].text);
  long long v;
  // The id field is a WORD in a plain template and a DWORD in an extended one. The limit is taken
  // when the control is read, so the form has to be settled before it.
  const long long idMax = d->extended ? 0xFFFFFFFFLL : 0xFFFF;
  if (!Ranged(t[2].text, -1, idMax, &v)) return r.Fail(line, "bad control id " + t[2].text);
  // An id of -1 becomes all ones in the width of the form: 0xFFFF or 0xFFFFFFFF.
  item.id = v < 0 ? DWORD(idMax) : DWORD(v);
  item.text = TextOrOrdinal(t[3]);
  // The order of the pointers follows the tokens X Y CX CY, which start at index 4.
  short* box[] = {&item.x, &item.y, &item.cx, &item.cy};
  for (int i = 0; i < 4; ++i) {
    if (!Ranged(t[4 + i].text, -32768, 32767, &v)) return r.Fail(line, "bad rectangle value " + t[4 + i].text);
    *box[i] = short(v);
  }
  if (!Style(t[8].text, &item.style)) return r.Fail(line, "bad style " + t[8].text);
  // Options come as pairs of key and value. A repeated exstyle or helpid replaces the earlier one,
  // while a repeated data adds its bytes to those already there.
  for (size_t i = 9; i < t.size(); i += 2) {
    if (i + 1 >= t.size()) return r.Fail(line, "option " + t[i].text + " without a value");
    const std::string& key = t[i].text;
    const std::string& value = t[i + 1].text;
    if (key == "exstyle") {
      if (!Style(value, &item.exStyle)) return r.Fail(line, "bad exstyle " + value);
    } else if (key == "helpid") {
      if (!Ranged(value, 0, 0xFFFFFFFFLL, &v)) return r.Fail(line, "bad helpid " + value);
      item.helpId = DWORD(v);
    } else if (key == "data") {
      if (value.size() % 2 != 0) return r.Fail(line, "creation data needs whole bytes");
      for (size_t k = 0; k < value.size(); k += 2) {
        // The added 0x makes Number read each pair of digits as hexadecimal: "0a1F" gives the
        // bytes 0A and 1F.
        if (!Ranged("0x" + value.substr(k, 2), 0, 255, &v)) return r.Fail(line, "bad creation data");
        item.creationData.push_back(BYTE(v));
      }
    } else {
      return r.Fail(line, "unknown control option " + key);
    }
  }
  d->items.push_back(item);
  return true;
}

// Expects r.at on the line with the dialog keyword and leaves it behind the matching end.
bool ReadDialog(Reader& r, WORD language, Dialog* d) {
  const Line& head = r.lines[r.at++];
  long long v;
  if (head.tokens.size() != 2 || !Ranged(head.tokens[1].text, 1, 0xFFFF, &v)) return r.Fail(head, "dialog needs an id");
  d->id = WORD(v);
  // The source's current language is the default; a language line inside the dialog replaces it
  // for this dialog alone.
  d->language = language;
  bool sawRect = false, sawStyle = false;
  while (r.at < r.lines.size()) {
    const Line& line = r.lines[r.at++];
    const auto& t = line.tokens;
    // The first token is read without a check, so each Line must hold at least one.
    const std::string& key = t[0].text;
    if (key == "end") {
      // Checked at the end because the statements of a dialog may come in almost any order.
      if (!sawRect || !sawStyle) return r.Fail(line, "a dialog needs style and rect");
      if ((d->style & kDsSetFont) && d->face.empty()) return r.Fail(line, "DS_SETFONT needs a font");
      // The template stores the number of controls in a WORD.
      if (d->items.size() > 0xFFFF) return r.Fail(line, "too many controls");
      return true;
    }
    if (key == "control") {
      if (!ReadControl(r, line, d)) return false;
      continue;
    }
    if (t.size() < 2) return r.Fail(line, key + " needs a value");
    if (key == "language") {
      if (!Ranged(t[1].text, 0, 0xFFFF, &v)) return r.Fail(line, "bad language");
      d->language = WORD(v);
    } else if (key == "form") {
      if (t[1].text != "plain" && t[1].text != "extended") return r.Fail(line, "form is plain or extended");
      // Controls already read had their ids checked, and -1 widened, for the form in force at that
      // time; a later change would leave them wrong.
      if (!d->items.empty()) return r.Fail(line, "form comes before the controls");
      d->extended = t[1].text == "extended";
    } else if (key == "style") {
      if (!Style(t[1].text, &d->style)) return r.Fail(line, "bad style " + t[1].text);
      sawStyle = true;
    } else if (key == "exstyle") {
      if (!Style(t[1].text, &d->exStyle)) return r.Fail(line, "bad exstyle " + t[1].text);
    } else if (key == "helpid") {
      if (!Ranged(t[1].text, 0, 0xFFFFFFFFLL, &v)) return r.Fail(line, "bad helpid");
      d->helpId = DWORD(v);
    } else if (key == "caption") {
      d->caption = Utf16(t[1].text);
    } else if (key == "menu") {
      d->menu = TextOrOrdinal(t[1]);
    } else if (key == "class") {
      d->windowClass = TextOrOrdinal(t[1]);
    } else if (key == "rect") {
      short* box[] = {&d->x, &d->y, &d->cx, &d->cy};
      if (t.size() != 5) return r.Fail(line, "rect needs X Y CX CY");
      for (int i = 0; i < 4; ++i) {
        if (!Ranged(t[1 + i].text, -32768, 32767, &v)) return r.Fail(line, "bad rect value");
        *box[i] = short(v);
      }
      sawRect = true;
    } else if (key == "font") {
      // font POINTS "FACE" [weight N] [italic N] [charset N]
      if (t.size() < 3 || !Ranged(t[1].text, 1, 0xFFFF, &v)) return r.Fail(line, "font needs POINTS \"FACE\"");
      d->pointSize = WORD(v);
      d->face = Utf16(t[2].text);
      // The condition amounts to i < t.size(), so a last option without a value enters the loop
      // and is reported there.
      for (size_t i = 3; i + 1 < t.size() + 1; i += 2) {
        if (i + 1 >= t.size()) return r.Fail(line, "font option without a value");
        if (t[i].text == "weight" && Ranged(t[i + 1].text, 0, 0xFFFF, &v)) d->weight = WORD(v);
        else if (t[i].text == "italic" && Ranged(t[i + 1].text, 0, 255, &v)) d->italic = BYTE(v);
        else if (t[i].text == "charset" && Ranged(t[i + 1].text, 0, 255, &v)) d->charset = BYTE(v);
        else return r.Fail(line, "bad font option " + t[i].text);
      }
    } else {
      return r.Fail(line, "unknown dialog statement " + key);
    }
  }
  // Reported at the line that opened the dialog, since there is no end line to name.
  return r.Fail(head, "dialog without end");
}

// ---- menus -----------------------------------------------------------------------
struct MenuNode {
  bool popup = false, separator = false;
  std::u16string text;
  WORD id = 0;
  std::vector<MenuNode> children;
};

// Reads one level up to and including its own end; a popup calls this again for its children.
// `depth` is 0 for the entries of the menu itself.
bool ReadMenuLevel(Reader& r, std::vector<MenuNode>* level, int depth) {
  while (r.at < r.lines.size()) {
    const Line& line = r.lines[r.at++];
    const auto& t = line.tokens;
    long long v;
    // An empty level is refused: the end mark sits on a level's last entry, so without an entry
    // there would be nothing to carry it.
    if (t[0].text == "end") return level->empty() ? r.Fail(line, "an empty menu level") : true;
    MenuNode n;
    if (t[0].text == "separator" && t.size() == 1) {
      // Id 0 and an empty text stay as they are, and these are what WriteMenuLevel puts out for a
      // separator.
      n.separator = true;
    } else if (t[0].text == "item" && t.size() == 3 && Ranged(t[2].text, 1, 0xFFFF, &v)) {
      n.text = Utf16(t[1].text);
      n.id = WORD(v);
    } else if (t[0].text == "popup" && t.size() == 2) {
      n.popup = true;
      n.text = Utf16(t[1].text);
      // The depth is tested before the call, which bounds the recursion: popups at depths 0 to 8
      // are read and one at depth 9 is refused. When the inner call fails it has already set the
      // error, so false is enough.
      if (depth > 8 || !ReadMenuLevel(r, &n.children, depth + 1)) return depth > 8 ? r.Fail(line, "menu too deep") : false;
    } else {
      return r.Fail(line, "menu lines are: item \"TEXT\" ID, separator, popup \"TEXT\" ... end");
    }
    level->push_back(n);
  }
  *r.error = r.origin + ": menu without end";
  return false;
}

// Writes depth first: the children of a popup follow its text directly. A menu of one popup with
// one item gives flags 0x90 and the popup's text, then flags 0x80, the item's id and its text.
void WriteMenuLevel(const std::vector<MenuNode>& level, Bytes* out) {
  for (size_t i = 0; i < level.size(); ++i) {
    const MenuNode& n = level[i];
    WORD flags = n.popup ? kMfPopup : 0;
    if (i + 1 == level.size()) flags |= kMfEnd;
    out->Word(flags);
    // A popup entry has no id field, so its text follows the flags.
    if (!n.popup) out->Word(n.id);
    out->Sz(n.text);
    if (n.popup) WriteMenuLevel(n.children, out);
  }
}

// ---- sizes "WxHxBPP" -------------------------------------------------------------
bool PictureSize(const std::string& s, int* w, int* h, int* bpp) {
  // Width and height must be 1 to 4096. The depth is only read here; whether it can be drawn is
  // left to the function that makes the picture.
  return std::sscanf(s.c_str(), "%dx%dx%d", w, h, bpp) == 3 && *w > 0 && *h > 0 && *w <= 4096 && *h <= 4096;
}

}  // namespace

// Writes the header, the optional font and then the controls. The forms differ in more than their
// opening fields: plain has style before exstyle, extended has help id, exstyle and then style.
std::vector<BYTE> DialogBytes(const Dialog& d) {
  Bytes o;
  const bool font = (d.style & kDsSetFont) != 0;
  if (d.extended) {
    o.Word(1), o.Word(0xFFFF), o.Dword(d.helpId), o.Dword(d.exStyle), o.Dword(d.style);
  } else {
    o.Dword(d.style), o.Dword(d.exStyle);
  }
  o.Word(WORD(d.items.size()));
  o.Short(d.x), o.Short(d.y), o.Short(d.cx), o.Short(d.cy);
  o.SzOrOrd(d.menu);
  o.SzOrOrd(d.windowClass);
  o.Sz(d.caption);
  // The fields are present only with the style bit, so a reader knows from the style whether to
  // expect them. Weight, italic and charset belong to the extended form alone.
  if (font) {
    o.Word(d.pointSize);
    if (d.extended) o.Word(d.weight), o.Byte(d.italic), o.Byte(d.charset);
    o.Sz(d.face);
  }
  for (const DialogItem& item : d.items) {
    // Each control starts on a DWORD boundary. Texts and creation data can end anywhere, so the
    // padding is worked out anew before each one.
    o.AlignDword();
    if (d.extended) {
      o.Dword(item.helpId), o.Dword(item.exStyle), o.Dword(item.style);
      o.Short(item.x), o.Short(item.y), o.Short(item.cx), o.Short(item.cy);
      o.Dword(item.id);
    } else {
      o.Dword(item.style), o.Dword(item.exStyle);
      o.Short(item.x), o.Short(item.y), o.Short(item.cx), o.Short(item.cy);
      // Keeps the low half. ReadControl limits a plain dialog's ids to 0xFFFF, so nothing is cut
      // off.
      o.Word(WORD(item.id));
    }
    if (item.classAtom != 0) o.Word(0xFFFF), o.Word(item.classAtom);
    else o.Sz(item.className);
    o.SzOrOrd(item.text);
    // The count of the creation bytes that follow it.
    o.Word(WORD(item.creationData.size()));
    for (BYTE b : item.creationData) o.Byte(b);
  }
  return o.b;
}

// Reads a source that holds a single dialog, with 0 as the default language. Lines after the
// dialog's end are not looked at.
bool ParseDialog(const std::string& text, const std::string& origin, Dialog* dialog, std::string* error) {
  std::vector<Line> lines;
  if (!SplitLines(text, &lines, error)) {
    *error = origin + ":" + *error;
    return false;
  }
  Reader r{lines, origin, 0, error};
  // The test for no lines comes first, since the rest reads the first line.
  if (lines.empty() || lines[0].tokens[0].text != "dialog") {
    *error = origin + ": a dialog source starts with: dialog ID";
    return false;
  }
  return ReadDialog(r, 0, dialog);
}

// Adds the resources to `out` in source order. On failure, those of earlier statements stay in it,
// so the caller must go by the result.
bool CompileSource(const std::string& text, const std::string& origin, std::vector<Resource>* out,
                   std::string* error) {
  std::vector<Line> lines;
  if (!SplitLines(text, &lines, error)) {
    *error = origin + ":" + *error;
    return false;
  }
  Reader r{lines, origin, 0, error};
  // Holds for the statements that follow, until the next language line.
  WORD language = 0;
  long long v;
  while (r.at < lines.size()) {
    // The line is looked at but not yet taken, because ReadDialog reads the opening line itself.
    // Each other branch must move r.at on, or the loop would see the same line again.
    const Line& line = lines[r.at];
    const auto& t = line.tokens;
    const std::string& key = t[0].text;
    if (key == "language") {
      if (t.size() != 2 || !Ranged(t[1].text, 0, 0xFFFF, &v)) return r.Fail(line, "language needs a number");
      language = WORD(v);
      ++r.at;
    } else if (key == "dialog") {
      Dialog d;
      if (!ReadDialog(r, language, &d)) return false;
      out->push_back(Make(kRtDialog, d.id, d.language, DialogBytes(d)));
    } else if (key == "stringtable") {
      ++r.at;
      std::map<WORD, std::u16string> strings;
      for (;;) {
        if (r.at >= lines.size()) return r.Fail(line, "stringtable without end");
        const Line& s = lines[r.at++];
        if (s.tokens[0].text == "end") break;
        if (s.tokens.size() != 2 || !s.tokens[1].quoted || !Ranged(s.tokens[0].text, 0, 0xFFFF, &v))
          return r.Fail(s, "string lines are: ID \"TEXT\"");
        const std::u16string text16 = Utf16(s.tokens[1].text);
        // The length is stored in a WORD, and a length of 0 is how a block marks an id without a
        // string, so an empty text could not be told from a missing one.
        if (text16.empty() || text16.size() > 0xFFFF) return r.Fail(s, "a string is 1 to 65535 units");
        if (!strings.emplace(WORD(v), text16).second) return r.Fail(s, "string " + s.tokens[0].text + " twice");
      }
      // Sixteen counted strings a block; block n + 1 holds ids 16n .. 16n + 15.
      std::map<WORD, std::vector<std::u16string>> blocks;
      for (const auto& [id, s] : strings) {
        // Id 37 goes to block 3, slot 5. The resize gives a new block sixteen empty strings and
        // changes nothing on later visits.
        auto& b = blocks[WORD(id / 16 + 1)];
        b.resize(16);
        b[id % 16] = s;
      }
      for (const auto& [block, texts] : blocks) {
        Bytes o;
        for (const auto& s : texts) {
          o.Word(WORD(s.size()));
          for (char16_t c : s) o.Word(c);
        }
        // The block number is the resource id. Two string tables of one language that both touch a
        // block give two resources with the same key, which DirectoryBytes refuses.
        out->push_back(Make(kRtString, block, language, o.b));
      }
    } else if (key == "menu") {
      if (t.size() < 2 || !Ranged(t[1].text, 1, 0xFFFF, &v)) return r.Fail(line, "menu needs an id");
      const WORD id = WORD(v);
      ++r.at;
      std::vector<MenuNode> top;
      if (!ReadMenuLevel(r, &top, 0)) return false;
      Bytes o;
      // The menu header: two zero WORDS before the first entry.
      o.Word(0), o.Word(0);
      WriteMenuLevel(top, &o);
      out->push_back(Make(kRtMenu, id, language, o.b));
    } else if (key == "icon") {
      // icon ID RECIPE WxHxBPP...: a group of one image per size
      if (t.size() < 4 || !Ranged(t[1].text, 1, 0xFFFF, &v)) return r.Fail(line, "icon needs ID RECIPE WxHxBPP...");
      const WORD id = WORD(v);
      Bytes group;
      // The group header: a zero WORD, type 1 for icons, and the number of images, which is the
      // tokens left after the keyword, id and recipe.
      group.Word(0), group.Word(1), group.Word(WORD(t.size() - 3));
      for (size_t i = 3; i < t.size(); ++i) {
        int w, h, bpp;
        std::vector<BYTE> image;
        if (!PictureSize(t[i].text, &w, &h, &bpp) || w > 256 || h > 256 || !IconImage(t[2].text, w, h, bpp, &image))
          return r.Fail(line, "bad icon image " + t[2].text + " " + t[i].text);
        // Takes the number after the highest icon image in `out`, whatever its language, so images
        // from several icon statements do not clash. With images 1 and 2 present the next is 3.
        WORD imageId = 1;
        for (const Resource& res : *out)
          if (res.type.ordinal == kRtIcon && res.name.ordinal >= imageId) imageId = WORD(res.name.ordinal + 1);
        // The sizes are single bytes, so 256 is written as 0.
        group.Byte(BYTE(w == 256 ? 0 : w)), group.Byte(BYTE(h == 256 ? 0 : h));
        // The number of colours also has one byte: 4 bits give 16, and from 8 bits up it is 0.
        group.Byte(BYTE(bpp >= 8 ? 0 : 1 << bpp)), group.Byte(0);
        // One plane, the depth, the size in bytes and the id of the image, by which the group
        // refers to the separate icon resource.
        group.Word(1), group.Word(WORD(bpp)), group.Dword(DWORD(image.size())), group.Word(imageId);
        out->push_back(Make(kRtIcon, imageId, language, image));
      }
      out->push_back(Make(kRtGroupIcon, id, language, group.b));
      ++r.at;
    } else if (key == "bitmap") {
      // bitmap ID WxHxBPP RECIPE
      int w, h, bpp;
      std::vector<BYTE> dib;
      if (t.size() != 4 || !Ranged(t[1].text, 1, 0xFFFF, &v) || !PictureSize(t[2].text, &w, &h, &bpp))
        return r.Fail(line, "bitmap needs ID WxHxBPP RECIPE");
      if (!PictureDib(t[3].text, w, h, bpp, &dib)) return r.Fail(line, "unknown picture " + t[3].text + " at that depth");
      out->push_back(Make(kRtBitmap, WORD(v), language, dib));
      ++r.at;
    } else if (key == "avi") {
      if (t.size() != 2 || !Ranged(t[1].text, 1, 0xFFFF, &v)) return r.Fail(line, "avi needs an id");
      Resource res;
      // The type is the name "AVI", not a number, so it ends up among the named types in the
      // directory.
      res.type = UpperName("AVI");
      res.name.ordinal = WORD(v);
      res.language = language;
      res.data = BusyAnimation();
      out->push_back(res);
      ++r.at;
    } else if (key == "raw") {
      // raw TYPE ID "FILE": the file's bytes as they stand; a relative path
      // is taken from the source's own folder.
      long long type;
      if (t.size() != 4 || !Ranged(t[1].text, 1, 0xFFFF, &type) || !Ranged(t[2].text, 1, 0xFFFF, &v) || !t[3].quoted)
        return r.Fail(line, "raw needs TYPE ID \"FILE\"");
      std::string path = t[3].text;
      const size_t slash = origin.find_last_of('/');
      // With the source "res/a.txt", the file "x.bin" is read from "res/x.bin". A source name
      // without a slash leaves the path relative to the working directory.
      if (!path.empty() && path[0] != '/' && slash != std::string::npos) path = origin.substr(0, slash + 1) + path;
      std::ifstream f(path, std::ios::binary);
      if (!f) return r.Fail(line, "cannot read " + path);
      // The extra parentheses round the first iterator keep the line from being parsed as a
      // function declaration.
      std::vector<BYTE> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      out->push_back(Make(WORD(type), WORD(v), language, std::move(data)));
      ++r.at;
    } else {
      return r.Fail(line, "unknown statement " + key);
    }
  }
  return true;
}

// Lays out the header, the entry table, the names and then the data. The list is taken by value
// because it is sorted here, and the caller's order should stay.
bool DirectoryBytes(std::vector<Resource> resources, std::vector<BYTE>* out, std::string* error) {
  // Ordinals before names, each in order, then languages.
  auto keyOf = [](const NameOrOrdinal& n) { return std::make_tuple(n.ordinal == 0, n.ordinal, n.text); };
  // The first member of the key is false for an ordinal and true for a name, and false sorts
  // first.
  std::stable_sort(resources.begin(), resources.end(), [&](const Resource& a, const Resource& b) {
    return std::make_tuple(keyOf(a.type), keyOf(a.name), a.language) <
           std::make_tuple(keyOf(b.type), keyOf(b.name), b.language);
  });
  // After the sort, equal keys stand side by side, so comparing neighbours finds each duplicate.
  for (size_t i = 1; i < resources.size(); ++i) {
    const Resource &a = resources[i - 1], &b = resources[i];
    if (keyOf(a.type) == keyOf(b.type) && keyOf(a.name) == keyOf(b.name) && a.language == b.language) {
      *error = "two resources of type " + std::to_string(a.type.ordinal) + " and id " + std::to_string(a.name.ordinal);
      return false;
    }
  }
  Bytes o;
  const DWORD count = DWORD(resources.size());
  // Keeps room for the header and the table, whose contents are known only once the names and data
  // have been placed. Both are copied in at the end.
  o.b.resize(sizeof(VLM_RESDIR_HEADER) + count * sizeof(VLM_RESDIR_ENTRY));
  // Names, each once.
  std::map<std::u16string, DWORD> names;
  // Gives an ordinal as it is, or the offset of a name marked with VLM_RESDIR_NAMED. A name seen
  // before reuses its first offset.
  auto keyField = [&](const NameOrOrdinal& n) -> DWORD {
    if (n.ordinal != 0) return n.ordinal;
    auto it = names.find(n.text);
    if (it != names.end()) return VLM_RESDIR_NAMED | it->second;
    const DWORD at = DWORD(o.b.size());
    // A name is stored as a count and its units, with no terminator.
    o.Word(WORD(n.text.size()));
    for (char16_t c : n.text) o.Word(c);
    names.emplace(n.text, at);
    return VLM_RESDIR_NAMED | at;
  };
  std::vector<VLM_RESDIR_ENTRY> entries(count);
  // Places the names before the data loop starts, so they lie together between the table and the
  // first data block.
  for (DWORD i = 0; i < count; ++i) {
    entries[i].type = keyField(resources[i].type);
    entries[i].name = keyField(resources[i].name);
    entries[i].language = resources[i].language;
  }
  for (DWORD i = 0; i < count; ++i) {
    while (o.b.size() % 8 != 0) o.Byte(0);
    // Taken after the padding, so the offset is a multiple of 8 from the start of the output.
    entries[i].dataOffset = DWORD(o.b.size());
    entries[i].dataSize = DWORD(resources[i].data.size());
    o.b.insert(o.b.end(), resources[i].data.begin(), resources[i].data.end());
  }
  while (o.b.size() % 8 != 0) o.Byte(0);
  // The total size is read after the last padding, so it includes those bytes and is itself a
  // multiple of 8.
  const VLM_RESDIR_HEADER header{VLM_RESDIR_MAGIC, DWORD(o.b.size()), count, sizeof(VLM_RESDIR_HEADER)};
  std::memcpy(o.b.data(), &header, sizeof header);
  std::memcpy(o.b.data() + sizeof header, entries.data(), count * sizeof(VLM_RESDIR_ENTRY));
  *out = std::move(o.b);
  return true;
}

}  // namespace vrc
