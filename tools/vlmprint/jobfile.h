// The job file of vlmprint and the settings it names.
//
// A job file is UTF-8 text, one command per line; blank lines and lines
// starting with '#' are ignored:
//   document NAME        the document (job) name, the rest of the line
//   user NAME            the user who prints
//   set KEY VALUE        a setting (see ApplySetting); settings before the
//                        first page make the job's settings, settings between
//                        pages change them for the pages that follow; a
//                        text field's VALUE "" is the empty text
//   page [COUNT]         COUNT pages (1 by default, at most 100000)
//   escape CODE [VALUE ...]
//                        ExtEscape CODE (decimal or 0x hex) on the printer
//                        DC with the values as its input (32 bits each,
//                        little-endian; none: no input), before the pages of
//                        the next page line or, after the last one, before
//                        the document ends
//   abort                the job ends as cancelled by the application
//   image NAME FILE      a PNG file (relative to the job file) for the
//                        image commands, loaded by LoadJobImages
// and the drawing commands of drawing.h, which draw on each page of the
// `page` line before them.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "drawing.h"

namespace vlmprint {

struct Setting {
  std::string key;
  std::string value;
};

struct JobEscape {
  int code = 0;
  std::vector<BYTE> input;
  int line = 0;
};

struct JobStep {
  std::vector<Setting> settings;  // applied before these pages (through DrvResetPDEV after the first page)
  std::vector<JobEscape> escapes;  // sent after the settings, before these pages
  DWORD pages = 0;
  int line = 0;
  std::vector<DrawCommand> drawing;  // drawn on each of these pages
};

struct JobFile {
  std::u16string document = u"vlmprint job";
  std::u16string user;  // empty: the process's user
  std::vector<Setting> jobSettings;  // before the first page
  std::vector<JobStep> steps;
  std::vector<JobEscape> finalEscapes;  // after the last page, before the document ends
  std::vector<JobImage> images;  // named by the image commands, by index
  bool abort = false;
};

// Parses the text of a job file. False with a message naming the line on any
// malformed command; `out` is then unspecified.
bool ParseJobFile(const std::string& text, JobFile* out, std::string* error);

// The decoded images a job draws may take this much (each file once, however
// many image commands name it): 64 images of 64 megapixels would take tens of
// gigabytes.
constexpr unsigned long long kMaxDecodedImageBytes = 1ull << 30;

// Checks the PNG files the job's image commands name, reading each file once
// and decoding its header only (the bytes of a file a page draws are kept for
// its decoding, JobImage::encoded); a relative file name is taken from `folder` (the job file's). False
// with "line N: what" when a file cannot be read or is not a PNG image the
// host can draw, and with a message when the images the job draws would pass
// kMaxDecodedImageBytes decoded. `shortage` (when given) is set when a file
// could not be read for want of memory or a descriptor: not the input's fault.
bool LoadJobImages(JobFile* job, const std::string& folder, std::string* error, bool* shortage = nullptr);

// Parses "KEY=VALUE" of the command line.
bool ParseSettingArgument(const std::string& text, Setting* out, std::string* error);

// Applies one setting to a settings record of the driver (the DEVMODE and
// its private part, `size` bytes). Public fields by their names:
//   paper N|A3|A4|A5|B5|Letter|Legal, orientation portrait|landscape,
//   copies N, duplex simplex|long|short, collate on|off, source N, media N
// and any private field by its name ("nCopies", "WmkInfo.crColor",
// "PTInfoEach[3].szKey"): numbers for number fields, text for text fields.
// A private field that a public field mirrors (nDuplex, nPaperSize,
// byResolution, ...) takes effect: the public field is no longer announced
// to the driver, which then mirrors it from the private one. A field the
// driver makes from another (the paper's size and margins from the paper,
// the resolution in dots from byResolution) is refused with what to set
// instead. The private part's check value is brought up to date by the
// caller.
bool ApplySetting(BYTE* record, DWORD size, const Setting& setting, std::string* error);

// A public field of the record ("paper", "copies", ...): an application's
// explicit public field wins over the private field it mirrors, so a job's
// public settings are applied after its private ones.
bool IsPublicSetting(const Setting& setting);

// The settings block's field a setting chooses and the value it gives it
// there, for the driver's check of the values the model offers: a private
// number field by its name, "paper" as nPaperSize, "source" as
// nDefaultSource, "media" as nMediaType, "copies" as nCopies. False for a
// setting the check does not concern (a text, duplex, collation).
bool OfferedField(const BYTE* record, DWORD size, const Setting& setting, std::string* key, LONG* value);

// UTF-8 to UTF-16 (invalid bytes are refused).
bool Utf8ToUtf16(const std::string& text, std::u16string* out);

}  // namespace vlmprint
