// Parsing of vlmprint's job files and settings.
#include "jobfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_io.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"

namespace vlmprint {
namespace {

// Counts the bytes of a line before trimming, with a carriage return but without the newline.
constexpr size_t kMaxLine = 4096;
// Bounds the count of one page line, not the total of the job.
constexpr DWORD kMaxPages = 100000;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Reads a whole decimal number within [low, high]. strtoll reports overflow only through errno, so
// errno is cleared first, and the test of *end refuses trailing text such as "12x". On failure
// *out keeps its old value.
bool ParseLong(const std::string& text, long long low, long long high, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < low || v > high) return false;
  *out = v;
  return true;
}

// A number in decimal or with 0x in hex, within [0, high].
bool ParseCode(const std::string& text, unsigned long long high, unsigned long long* out) {
  // strtoull accepts a minus sign and wraps the number round, so a leading sign is refused before
  // it gets there.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  // A bare "0x" is too short to count as hex: it is read as decimal, stops at the x and is
  // refused. Without the prefix the base is always 10, so "010" is ten, not eight.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (errno != 0 || *end != 0 || v > high) return false;
  *out = v;
  return true;
}

// Folds ASCII letters only, so the result does not depend on the locale. The lengths are compared
// first, which keeps b[i] within its string.
bool EqualsNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One row of a table of value names. A row with a null name ends each table, and Choose relies on
// it to stop.
struct Named {
  const char* name;
  SHORT value;
};

// Takes a name from the table in any case, else a number within [low, high]: for a paper, "a4" and
// "9" both give 9. The range is not applied to named values. Callers keep high at 0x7FFF or less,
// so that the cast to SHORT loses nothing.
bool Choose(const std::string& value, const Named* names, long long low, long long high, SHORT* out) {
  for (const Named* n = names; n->name; ++n) {
    if (EqualsNoCase(value, n->name)) {
      *out = n->value;
      return true;
    }
  }
  long long v = 0;
  if (!ParseLong(value, low, high, &v)) return false;
  *out = static_cast<SHORT>(v);
  return true;
}

// Papers without a name here can still be chosen by their number.
const Named kPapers[] = {{"Letter", 1}, {"Legal", 5}, {"A3", 8}, {"A4", 9}, {"A5", 11}, {"B5", 13}, {nullptr, 0}};
const Named kOrientations[] = {{"portrait", DMORIENT_PORTRAIT}, {"landscape", DMORIENT_LANDSCAPE}, {nullptr, 0}};
const Named kDuplex[] = {
    {"simplex", DMDUP_SIMPLEX}, {"long", DMDUP_VERTICAL}, {"short", DMDUP_HORIZONTAL}, {nullptr, 0}};
const Named kOnOff[] = {{"on", 1}, {"off", 0}, {"yes", 1}, {"no", 0}, {nullptr, 0}};
// Holds the end row alone, so Choose accepts nothing but a number.
const Named kNone[] = {{nullptr, 0}};

// Fields the driver makes from another one, and what a job sets instead.
struct Follower {
  // Matched by KeyIs: with a final dot it covers every key that starts with it, without one only
  // the key itself. That is why nResoH and nResoHV each need a row.
  const char* prefix;
  // Completes the error message after "cannot be set: ".
  const char* instead;
};
constexpr Follower kFollowers[] = {
    {"sizPaper.", "the paper's size follows the paper: set paper or nPaperSize (a custom size is nPaperSize=256 "
                  "with sizInUserDefPaperMM.cx and .cy)"},
    {"rcMargin.", "the margins follow the paper: set paper or nPaperSize"},
    {"sizServerPaper.", "the form's size follows the paper: set paper or nPaperSize"},
    {"sizOutPaper.", "the output paper's size follows it: set nOutPaperSize (a custom size is nOutPaperSize=256 "
                     "with sizOutUserDefPaperMM.cx and .cy)"},
    {"nResoH", "the resolution in dots follows the resolution chosen: set byResolution"},
    {"nResoV", "the resolution in dots follows the resolution chosen: set byResolution"},
    {"nResoHV", "the resolution in dots follows the resolution chosen: set byResolution"},
    {"nBitsPixel", "the bits per pixel follow the resolution chosen: set byResolution"},
};

// The public fields that mirror a private field, by the private field's key
// (a family by its prefix): the DEVMODE bits the driver's merge reads them by.
struct Mirror {
  const char* key;
  // Bits that SetPrivateField clears in dmFields when the private key is set. One key may clear
  // several: nPaperSize also drops the public length and width, which would otherwise still be
  // marked as set.
  DWORD fields;
};
constexpr Mirror kMirrors[] = {
    {"nOrientation", DM_ORIENTATION},
    {"nPaperSize", DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH},
    {"sizInUserDefPaperMM.", DM_PAPERLENGTH | DM_PAPERWIDTH},
    {"nCopies", DM_COPIES},
    {"nDefaultSource", DM_DEFAULTSOURCE},
    {"byResolution", DM_PRINTQUALITY | DM_YRESOLUTION},
    {"nDuplex", DM_DUPLEX},
    {"bCollate", DM_COLLATE},
    {"nMediaType", DM_MEDIATYPE},
    {"nColorMode", DM_COLOR},
};

// A name ending in a dot stands for a family: "sizPaper." matches "sizPaper.cx" but not
// "sizPaper". The name must not be empty, since its last character is read.
bool KeyIs(const std::string& key, const char* name) {
  const size_t n = std::strlen(name);
  return name[n - 1] == '.' ? key.compare(0, n, name) == 0 : key == name;
}

// Sets one field of the driver's private part by its key. The key is looked up first, so an
// unknown one is reported as such; fields that follow another are refused with a hint, and the
// field's kind then decides how the value is checked and stored.
bool SetPrivateField(DEVMODEW& dm, OEMDEV& oem, const Setting& s, std::string* error) {
  // A line cannot end in an empty value: "" stands for the empty text.
  const std::string text = s.value == "\"\"" ? std::string() : s.value;
  OemDevField field;
  if (!OemDevFindField(s.key.c_str(), &field)) {
    *error = "unknown setting \"" + s.key + "\"";
    return false;
  }
  for (const Follower& f : kFollowers)
    if (KeyIs(s.key, f.prefix)) {
      *error = "setting \"" + s.key + "\" cannot be set: " + f.instead;
      return false;
    }
  // The application sets the private field, not the public one that mirrors
  // it: the driver takes the private field and mirrors it.
  for (const Mirror& m : kMirrors)
    if (KeyIs(s.key, m.key)) dm.dmFields &= ~m.fields;
  switch (field.kind) {
    case OemDevKind::Unsigned:
    case OemDevKind::Signed: {
      // The range comes from the field's width in bytes: a signed field of 2 bytes takes -32768 to
      // 32767, an unsigned one 0 to 65535. The shifts are done in long long because the limit of a
      // 4-byte unsigned field does not fit in 32 bits.
      long long low = field.kind == OemDevKind::Signed ? -(1LL << (field.size * 8 - 1)) : 0;
      long long high = field.kind == OemDevKind::Signed ? (1LL << (field.size * 8 - 1)) - 1 : (1LL << (field.size * 8)) - 1;
      long long v = 0;
      if (!ParseLong(s.value, low, high, &v)) {
        *error = "setting \"" + s.key + "\" needs a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
      }
      // Going through DWORD keeps the low 32 bits as they are, so 4294967295 for an unsigned field
      // of 4 bytes is passed on as the LONG with the same bits, -1.
      OemDevWriteInt(oem, field, static_cast<LONG>(static_cast<DWORD>(v)));
      return true;
    }
    case OemDevKind::AnsiText: {
      // A text as long as the field is refused too, because one byte must remain for the
      // terminating zero.
      if (text.size() >= field.size) {
        *error = "setting \"" + s.key + "\" takes at most " + std::to_string(field.size - 1) + " bytes";
        return false;
      }
      BYTE* bytes = OemDevFieldBytes(oem, field);
      // Clearing the whole field terminates the new text and leaves no tail of a longer earlier
      // one behind it.
      std::memset(bytes, 0, field.size);
      std::memcpy(bytes, text.data(), text.size());
      return true;
    }
    case OemDevKind::WideText: {
      std::u16string wide;
      if (!Utf8ToUtf16(text, &wide)) {
        *error = "setting \"" + s.key + "\" is not UTF-8 text";
        return false;
      }
      // The limit counts UTF-16 units, so a character that needs a surrogate pair uses up two.
      DWORD units = field.size / 2;
      if (wide.size() >= units) {
        *error = "setting \"" + s.key + "\" takes at most " + std::to_string(units - 1) + " characters";
        return false;
      }
      BYTE* bytes = OemDevFieldBytes(oem, field);
      std::memset(bytes, 0, field.size);
      std::memcpy(bytes, wide.data(), wide.size() * 2);
      return true;
    }
    default:
      *error = "setting \"" + s.key + "\" cannot be set from a job";
      return false;
  }
}

}  // namespace

// Decodes strictly: a malformed sequence fails the whole text instead of being replaced. *out is
// cleared first and after a failure holds what was decoded up to that point.
bool Utf8ToUtf16(const std::string& text, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = 0;
    int extra = 0;
    // The high bits of the lead byte tell how many continuation bytes follow, and its remaining
    // bits start the code point. A continuation byte in this place, or a byte from 0xF8 up,
    // matches no case and is refused.
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, extra = 3;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is refused before the loop reads past it.
    if (extra && i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses a code point written in more bytes than it needs (C0 80 for zero), one above the
    // Unicode range, and the surrogate values, which are no characters by themselves.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    // Splits the code point into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
    // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += 1 + extra;
  }
  return true;
}

// Splits at the first equals sign, so the value may hold more of them: "a=b=c" gives key "a" and
// value "b=c". Whether the key exists and the value fits is left to ApplySetting.
bool ParseSettingArgument(const std::string& text, Setting* out, std::string* error) {
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    *error = "a setting reads KEY=VALUE: \"" + text + "\"";
    return false;
  }
  out->key = Trim(text.substr(0, eq));
  out->value = Trim(text.substr(eq + 1));
  return true;
}

// Reads the file line by line and stops at the first mistake. Settings before the first page line
// belong to the job; later ones, and all escapes, wait until the next page line takes them into
// its step. Drawing commands go to the step last opened. Escapes left at the end become the final
// ones, while settings left over are an error. A file without a page line parses, with no steps.
bool ParseJobFile(const std::string& text, JobFile* out, std::string* error) {
  *out = JobFile();
  // Settings read since the last page line, for the next step.
  std::vector<Setting> pending;
  std::vector<JobEscape> escapes;
  // Decides where a set line goes: to the job before the first page line, to pending after it.
  bool pagesSeen = false;
  int lineNo = 0;
  // Returns false in every case, so that a caller can report and leave in one statement. It reads
  // lineNo by reference and so names the current line.
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // The number parsers work on C strings and would take a NUL for the end of the word, hiding
  // whatever follows it.
  if (text.find('\0') != std::string::npos) {
    *error = "the job file holds a NUL byte";
    return false;
  }
  size_t pos = toolio::ByteOrderMarkLength(text);
  DrawParseState draw;
  // A zeroed scratch record on which each set line is tried out. It is not handed to the caller.
  std::vector<BYTE> probe(sizeof(FullDMode), 0);
  // A path not drawn by the next page line or the end of the file is a mistake.
  auto pathUnused = [&]() {
    // A pathLine of 0 means that no path is waiting to be drawn. The message names the line kept
    // there rather than the current one, so it does not go through fail.
    if (draw.pathLine == 0) return false;
    *error = "line " + std::to_string(draw.pathLine) + ": the path is never drawn (stroke, fill, strokefill or clip path)";
    return true;
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its newline; pos then ends up one past the size, which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (raw.size() > kMaxLine) return fail("line longer than " + std::to_string(kMaxLine) + " bytes");
    std::string line = Trim(raw);
    // Only a # that starts the line makes a comment; further on it is part of the value.
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find_first_of(" \t");
    std::string command = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp));

    if (command == "document") {
      if (rest.empty()) return fail("document needs a name");
      if (!Utf8ToUtf16(rest, &out->document)) return fail("the document name is not UTF-8 text");
    } else if (command == "user") {
      if (rest.empty()) return fail("user needs a name");
      if (!Utf8ToUtf16(rest, &out->user)) return fail("the user name is not UTF-8 text");
    } else if (command == "set") {
      size_t ks = rest.find_first_of(" \t");
      if (rest.empty() || ks == std::string::npos) return fail("set needs a key and a value");
      // The value runs to the end of the line and may contain blanks. As rest is already trimmed,
      // something always follows the key, which is why an empty text has to be written as "".
      Setting s{rest.substr(0, ks), Trim(rest.substr(ks))};
      // An unknown key or a value out of range is a mistake of the file, found
      // before anything is printed.
      std::string why;
      if (!ApplySetting(probe.data(), static_cast<DWORD>(probe.size()), s, &why)) return fail(why);
      (pagesSeen ? pending : out->jobSettings).push_back(s);
    } else if (command == "image") {
      size_t ns = rest.find_first_of(" \t");
      if (rest.empty() || ns == std::string::npos) return fail("image needs a name and a PNG file");
      JobImage image;
      image.name = rest.substr(0, ns);
      // The file name is all the rest of the line, so it may contain blanks; the image's name
      // cannot.
      image.file = Trim(rest.substr(ns));
      image.line = lineNo;
      for (const JobImage& other : out->images)
        if (other.name == image.name) return fail("image \"" + image.name + "\" is named twice");
      if (out->images.size() >= 64) return fail("at most 64 images");
      out->images.push_back(std::move(image));
    } else if (IsDrawCommand(command)) {
      if (out->steps.empty()) return fail("drawing commands follow a page line");
      // A pending setting belongs to the next page, so drawing after it would land on the page
      // before, without that setting.
      if (!pending.empty()) return fail("drawing commands follow a page line, not a setting");
      DrawCommand drawn;
      std::string why;
      // draw carries the state from one drawing command to the next within a page.
      if (!ParseDrawCommand(command, rest, lineNo, &draw, &out->images, &drawn, &why)) return fail(why);
      out->steps.back().drawing.push_back(std::move(drawn));
    } else if (command == "page") {
      // Must come before the reset below, which would forget the line of the undrawn path.
      if (pathUnused()) return false;
      draw = DrawParseState();
      // A page line without a number means one page. "page 3" makes a single step with a count of
      // 3, not three steps.
      long long count = 1;
      if (!rest.empty() && !ParseLong(rest, 1, kMaxPages, &count))
        return fail("page takes a count from 1 to " + std::to_string(kMaxPages));
      JobStep step;
      // The swap hands the settings over and leaves pending empty for the page after.
      step.settings.swap(pending);
      step.escapes.swap(escapes);
      step.pages = static_cast<DWORD>(count);
      step.line = lineNo;
      out->steps.push_back(std::move(step));
      pagesSeen = true;
    } else if (command == "escape") {
      JobEscape escape;
      escape.line = lineNo;
      std::string word;
      size_t at = 0;
      bool first = true;
      while (at < rest.size()) {
        size_t stop = rest.find_first_of(" \t", at);
        if (stop == std::string::npos) stop = rest.size();
        word = rest.substr(at, stop - at);
        at = rest.find_first_not_of(" \t", stop);
        if (at == std::string::npos) at = rest.size();
        unsigned long long v = 0;
        if (first) {
          // The limit is the largest value that the int in escape.code can hold.
          if (!ParseCode(word, 0x7FFFFFFF, &v)) return fail("escape needs a code from 0 to 0x7FFFFFFF");
          escape.code = static_cast<int>(v);
          first = false;
          continue;
        }
        if (!ParseCode(word, 0xFFFFFFFF, &v)) return fail("escape values are numbers from 0 to 0xFFFFFFFF");
        // Each value takes four bytes. Tested before adding, so the 64th value passes and the 65th
        // is refused.
        if (escape.input.size() >= 64 * 4) return fail("at most 64 escape values");
        // Stores the value with its low byte first, whatever the host's byte order: 0x12345678
        // becomes 78 56 34 12.
        for (int b = 0; b < 4; ++b) escape.input.push_back(static_cast<BYTE>(v >> (8 * b)));
      }
      // Reached with first still set when the line holds no word after the command.
      if (first) return fail("escape needs a code from 0 to 0x7FFFFFFF");
      escapes.push_back(std::move(escape));
    } else if (command == "abort") {
      if (!rest.empty()) return fail("abort takes no argument");
      // Sets a flag for the whole job, so the place of the line in the file does not matter.
      out->abort = true;
    } else {
      return fail("unknown command \"" + command + "\"");
    }
  }
  // The last page has no page line after it to make this check.
  if (pathUnused()) return false;
  out->finalEscapes.swap(escapes);
  if (!pending.empty()) {
    lineNo = 0;
    *error = "settings after the last page change nothing";
    return false;
  }
  return true;
}

// Writes one setting into a record made of a DEVMODEW and the driver's private part. The short
// names set a public field together with its dmFields bit, without which the field does not count
// as set; any other key goes to SetPrivateField. As that clears the bits of mirrored fields, the
// order of settings matters: a later "paper" sets the bit again that "nPaperSize" cleared.
bool ApplySetting(BYTE* record, DWORD size, const Setting& s, std::string* error) {
  if (size < kWireDModeSize) {
    *error = "the settings record is too small";
    return false;
  }
  auto* dm = reinterpret_cast<DEVMODEW*>(record);
  SHORT v = 0;
  const std::string& k = s.key;
  // Completes the message with what the setting accepts and the value that was given.
  auto bad = [&](const char* what) {
    *error = "setting \"" + k + "\": " + what + ", not \"" + s.value + "\"";
    return false;
  };
  if (k == "paper") {
    if (!Choose(s.value, kPapers, 1, 0x7FFF, &v)) return bad("a paper number or A3, A4, A5, B5, Letter, Legal");
    dm->dmPaperSize = v;
    dm->dmFields |= DM_PAPERSIZE;
  } else if (k == "orientation") {
    if (!Choose(s.value, kOrientations, 1, 2, &v)) return bad("portrait or landscape");
    dm->dmOrientation = v;
    dm->dmFields |= DM_ORIENTATION;
  } else if (k == "copies") {
    if (!Choose(s.value, kNone, 1, 9999, &v)) return bad("a number from 1 to 9999");
    dm->dmCopies = v;
    dm->dmFields |= DM_COPIES;
  } else if (k == "duplex") {
    if (!Choose(s.value, kDuplex, 1, 3, &v)) return bad("simplex, long or short");
    dm->dmDuplex = v;
    dm->dmFields |= DM_DUPLEX;
  } else if (k == "collate") {
    if (!Choose(s.value, kOnOff, 0, 1, &v)) return bad("on or off");
    dm->dmCollate = v;
    dm->dmFields |= DM_COLLATE;
  } else if (k == "source") {
    if (!Choose(s.value, kNone, 1, 0x7FFF, &v)) return bad("a tray number");
    dm->dmDefaultSource = v;
    dm->dmFields |= DM_DEFAULTSOURCE;
  } else if (k == "media") {
    // The media type is a DWORD, too wide for the SHORT that Choose returns.
    long long m = 0;
    if (!ParseLong(s.value, 1, 0x7FFFFFFF, &m)) return bad("a media type number");
    dm->dmMediaType = static_cast<DWORD>(m);
    dm->dmFields |= DM_MEDIATYPE;
  } else {
    return SetPrivateField(*dm, reinterpret_cast<FullDMode*>(record)->oemdev, s, error);
  }
  return true;
}

// Must list the same names as the branches of ApplySetting, with the same exact case.
bool IsPublicSetting(const Setting& s) {
  for (const char* key : {"paper", "orientation", "copies", "duplex", "collate", "source", "media"})
    if (s.key == key) return true;
  return false;
}

// Gives the private key and the number under which a setting is checked, read from a record that
// already has it applied: "paper" set to A4 gives nPaperSize and 9. Returns false, leaving *key
// and *value alone, for a key it cannot find or a field that is not a number.
bool OfferedField(const BYTE* record, DWORD size, const Setting& s, std::string* key, LONG* value) {
  if (size < sizeof(FullDMode)) return false;
  const auto* full = reinterpret_cast<const FullDMode*>(record);
  const DEVMODEW& dm = full->dm;
  struct Public {
    const char* name;
    const char* key;
    LONG value;
  };
  // These values come from the public part because ApplySetting writes a public setting only
  // there, not into the private field whose key is reported.
  const Public publics[] = {{"paper", "nPaperSize", dm.dmPaperSize},
                            {"source", "nDefaultSource", dm.dmDefaultSource},
                            {"media", "nMediaType", LONG(dm.dmMediaType)},
                            {"copies", "nCopies", dm.dmCopies},
                            {"orientation", "nOrientation", dm.dmOrientation}};
  for (const Public& p : publics)
    if (s.key == p.name) {
      *key = p.key;
      *value = p.value;
      return true;
    }
  OemDevField field;
  if (!OemDevFindField(s.key.c_str(), &field) ||
      (field.kind != OemDevKind::Unsigned && field.kind != OemDevKind::Signed))
    return false;
  *key = s.key;
  *value = OemDevReadInt(full->oemdev, field);
  return true;
}

}  // namespace vlmprint
