/*
 * Decodes the bytes of a dialog template into plain structures. A cursor moves through the bytes,
 * checks bounds at each read and remembers the first failure; after it, reads yield zeros. The
 * reader can therefore take header, font block and items in order and test for early ends once, at
 * the end. On failure the output may be partly filled.
 */
#include "testsupport/dialog_template_reader.h"

#include <cstring>

namespace vlmtest {
namespace {

struct Cursor {
  const BYTE* data;
  size_t size;
  size_t at = 0;
  bool ok = true;

  bool Need(size_t n) {
    // The subtraction wraps when alignment has moved `at` past the end; the last test catches that
    // case.
    if (!ok || size - at < n || at > size) ok = false;
    return ok;
  }
  WORD Word() {
    if (!Need(2)) return 0;
    WORD v;
    std::memcpy(&v, data + at, 2);
    at += 2;
    return v;
  }
  DWORD Dword() {
    // Read in its own statement, because the order of two calls within one expression is not
    // fixed.
    DWORD lo = Word();
    return lo | DWORD(Word()) << 16;
  }
  BYTE Byte() {
    if (!Need(1)) return 0;
    return data[at++];
  }
  std::u16string Sz() {
    std::u16string s;
    for (WORD c; ok && (c = Word()) != 0;) s.push_back(char16_t(c));
    return s;
  }
  // A name-or-ordinal field: the ordinal, or 0 and the text.
  WORD SzOrOrd(std::u16string* text) {
    // Only peeks at the first word: unless it is 0xFFFF, it is already the text's first character,
    // or the zero that ends an empty text.
    if (!Need(2)) return 0;
    WORD first;
    std::memcpy(&first, data + at, 2);
    if (first == 0xFFFF) {
      at += 2;
      return Word();
    }
    *text = Sz();
    return 0;
  }
};

}  // namespace

bool ReadDialogTemplate(const BYTE* data, size_t size, DialogTemplate* d, std::string* error) {
  Cursor c{data, size};
  *d = DialogTemplate{};
  // In a plain template these two bytes are the high half of the style.
  if (size >= 4 && data[2] == 0xFF && data[3] == 0xFF) {
    if (c.Word() != 1) {
      *error = "extended template of version other than 1";
      return false;
    }
    c.Word();
    d->extended = true;
    d->helpId = c.Dword(), d->exStyle = c.Dword(), d->style = c.Dword();
  } else {
    d->style = c.Dword(), d->exStyle = c.Dword();
  }
  const WORD count = c.Word();
  d->x = short(c.Word()), d->y = short(c.Word()), d->cx = short(c.Word()), d->cy = short(c.Word());
  d->menuOrdinal = c.SzOrOrd(&d->menu);
  d->classOrdinal = c.SzOrOrd(&d->windowClass);
  d->caption = c.Sz();
  if (d->style & 0x40) {  // DS_SETFONT
    d->hasFont = true;
    d->pointSize = c.Word();
    if (d->extended) d->weight = c.Word(), d->italic = c.Byte(), d->charset = c.Byte();
    d->face = c.Sz();
  }
  for (WORD i = 0; i < count && c.ok; ++i) {
    // Rounds up: 30 becomes 33 / 4 * 4 = 32, and 32 stays.
    c.at = (c.at + 3) / 4 * 4;  // items start on a DWORD boundary of the template
    TemplateItem item;
    if (d->extended) {
      item.helpId = c.Dword(), item.exStyle = c.Dword(), item.style = c.Dword();
    } else {
      item.style = c.Dword(), item.exStyle = c.Dword();
    }
    item.x = short(c.Word()), item.y = short(c.Word()), item.cx = short(c.Word()), item.cy = short(c.Word());
    item.id = d->extended ? c.Dword() : c.Word();
    item.classAtom = c.SzOrOrd(&item.className);
    item.textOrdinal = c.SzOrOrd(&item.text);
    const WORD extra = c.Word();
    if (c.Need(extra)) {
      item.creationData.assign(data + c.at, data + c.at + extra);
      c.at += extra;
    }
    d->items.push_back(item);
  }
  if (!c.ok) {
    *error = "template ends early";
    return false;
  }
  return true;
}

std::u16string ItemClassName(const TemplateItem& item) {
  static const char16_t* const kNames[] = {u"BUTTON", u"EDIT", u"STATIC", u"LISTBOX", u"SCROLLBAR", u"COMBOBOX"};
  // Atom 0x82 gives index 2, STATIC. Any other atom falls through to the name, which is then
  // empty.
  if (item.classAtom >= 0x80 && item.classAtom <= 0x85) return kNames[item.classAtom - 0x80];
  return item.className;
}

}  // namespace vlmtest
