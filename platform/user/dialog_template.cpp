// Reading binary dialog templates: a cursor over the bytes that refuses to
// move past the end, and the two forms of header and item.
#include "user/dialog_template.h"

#include <cstring>

namespace vlmplat::user {
namespace {

// Holds pos_ at or below size_: each move is checked against the bytes left first, so size_ - pos_
// cannot wrap. Values are copied out with memcpy because fields after a string may sit at odd
// offsets for their type.
class Cursor {
 public:
  Cursor(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool Word(WORD* v) { return Read(v, 2); }
  bool Dword(DWORD* v) { return Read(v, 4); }
  bool Short(SHORT* v) { return Read(v, 2); }
  bool Byte(BYTE* v) { return Read(v, 1); }

  bool String(std::u16string* out) {
    out->clear();
    for (;;) {
      WORD c;
      if (!Word(&c)) return false;
      if (c == 0) return true;
      out->push_back(char16_t(c));
    }
  }

  // Peeks first because the word may already be the name's first character. Only the 0xFFFF marker
  // is stepped over; a leading zero goes through String and gives an empty name.
  bool NameOrOrd(NameOrOrdinal* out) {
    *out = NameOrOrdinal{};
    WORD first;
    if (!Peek(&first)) return false;
    if (first == 0xFFFF) {
      pos_ += 2;
      out->isOrdinal = true;
      return Word(&out->ordinal);
    }
    return String(&out->name);
  }

  // Moves to the next 4-byte boundary counted from the template's start.
  bool AlignDword() {
    // Rounds up: position 27 becomes 28, and 28 stays 28.
    size_t aligned = (pos_ + 3) & ~size_t(3);
    if (aligned > size_) return false;
    pos_ = aligned;
    return true;
  }

  bool Skip(size_t n) {
    // Compares with the bytes left rather than adding n to pos_, a sum that could wrap.
    if (n > size_ - pos_) return false;
    pos_ += n;
    return true;
  }

  const BYTE* Here() const { return data_ + pos_; }

 private:
  bool Peek(WORD* v) const {
    if (size_ - pos_ < 2) return false;
    std::memcpy(v, data_ + pos_, 2);
    return true;
  }
  bool Read(void* v, size_t n) {
    if (size_ - pos_ < n) return false;
    std::memcpy(v, data_ + pos_, n);
    pos_ += n;
    return true;
  }

  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
};

bool ReadHeader(Cursor& c, DialogTemplate* t, WORD* count) {
  WORD version, signature;
  if (!c.Word(&version) || !c.Word(&signature)) return false;
  // Read as a plain style, these two words would be 0xFFFF0001; that combination is reserved for
  // the extended form.
  if (version == 1 && signature == 0xFFFF) {
    t->extended = true;
    return c.Dword(&t->helpId) && c.Dword(&t->exStyle) && c.Dword(&t->style) && c.Word(count) && c.Short(&t->x) &&
           c.Short(&t->y) && c.Short(&t->cx) && c.Short(&t->cy);
  }
  // The plain form: the two words read are the style's low and high halves.
  t->style = DWORD(version) | DWORD(signature) << 16;
  return c.Dword(&t->exStyle) && c.Word(count) && c.Short(&t->x) && c.Short(&t->y) && c.Short(&t->cx) &&
         c.Short(&t->cy);
}

// The two forms order style and extended style differently, and the plain id has 16 bits where the
// extended one has 32.
bool ReadItem(Cursor& c, bool extended, DialogItem* item) {
  if (!c.AlignDword()) return false;
  bool ok;
  if (extended) {
    ok = c.Dword(&item->helpId) && c.Dword(&item->exStyle) && c.Dword(&item->style) && c.Short(&item->x) &&
         c.Short(&item->y) && c.Short(&item->cx) && c.Short(&item->cy) && c.Dword(&item->id);
  } else {
    WORD id = 0;
    ok = c.Dword(&item->style) && c.Dword(&item->exStyle) && c.Short(&item->x) && c.Short(&item->y) &&
         c.Short(&item->cx) && c.Short(&item->cy) && c.Word(&id);
    item->id = id;
  }
  if (!ok || !c.NameOrOrd(&item->cls) || !c.NameOrOrd(&item->title)) return false;
  WORD extra;
  if (!c.Word(&extra)) return false;
  if (extra != 0) {
    // The count word has just been read, so stepping back 2 bytes points at it. The pointer leads
    // into the caller's bytes, which must outlive the item.
    item->creationData = c.Here() - 2;
    item->creationSize = extra;
    if (!c.Skip(extra)) return false;
  }
  return true;
}

}  // namespace

const char16_t* PredefinedClassName(WORD atom) {
  switch (atom) {
    case 0x0080: return u"Button";
    case 0x0081: return u"Edit";
    case 0x0082: return u"Static";
    case 0x0083: return u"ListBox";
    case 0x0084: return u"ScrollBar";
    case 0x0085: return u"ComboBox";
    default: return u"";
  }
}

// The error is set up front, so each early return reports it. The result is built in a local and
// moved out at the end, so a refused template leaves `*out` untouched.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate* out, DWORD* error) {
  *error = ERROR_INVALID_DATA;
  if (data == nullptr) return false;
  DialogTemplate t;
  Cursor c(data, size);
  WORD count = 0;
  if (!ReadHeader(c, &t, &count)) return false;
  if (!c.NameOrOrd(&t.menu) || !c.NameOrOrd(&t.cls) || !c.String(&t.title)) return false;
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    if (!c.Word(&t.pointSize)) return false;
    if (t.extended && !(c.Word(&t.weight) && c.Byte(&t.italic) && c.Byte(&t.charset))) return false;
    if (!c.String(&t.face)) return false;
  }
  // Each item needs at least its fixed part, so a count past the data is
  // refused before anything is reserved for it.
  const size_t minItem = t.extended ? 24 + 6 : 18 + 6;
  // The 6 extra bytes are the smallest class, title and data count, one word each. A plain
  // template claiming 100 items must therefore have at least 2400 bytes.
  if (size_t(count) * minItem > size) return false;
  t.items.resize(count);
  for (DialogItem& item : t.items) {
    if (!ReadItem(c, t.extended, &item)) return false;
  }
  *out = std::move(t);
  *error = 0;
  return true;
}

}  // namespace vlmplat::user
